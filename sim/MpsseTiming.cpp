/*
 * Sets FIFO sizes by exact chip name; a name other than FT2232H or FT4232H keeps the 1024-byte
 * defaults.
 */
#include "MpsseTiming.h"

namespace sim {

MpsseTiming MpsseTiming::ForChip(std::string_view chipName)
{
    MpsseTiming timing;
    if (chipName == "FT2232H") {
        timing.commandFifoBytes = 4096;
        timing.answerFifoBytes = 4096;
    } else if (chipName == "FT4232H") {
        timing.commandFifoBytes = 2048;
        timing.answerFifoBytes = 2048;
    }
    return timing;
}

}  // namespace sim
