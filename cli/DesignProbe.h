#pragma once
// The probe against a board file: what the board's wiring says each net should do, judged from
// the levels read while each pin was driven in turn.
#include "Session.h"
#include "board/BoardFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cli {

// What was read: every pin's level with all pins inputs, and for each pin driven alone, every
// pin's level while it drove high and while it drove low.
struct ProbeReadings {
    std::uint16_t rest = 0;
    struct Driven {
        std::uint16_t whenHigh;
        std::uint16_t whenLow;
    };
    std::map<int, Driven> driven;
};

enum class Verdict { Pass, Fail, Skipped };

struct NetReport {
    std::string net;        // "-" for a pin the board file does not name
    std::vector<int> pins;  // the net's pins
    std::string expected;
    std::string seen;
    Verdict verdict = Verdict::Pass;
    std::vector<std::string> faults;  // each one named by its pins and nets
};

// The pins to drive: those chosen that the board lets be driven (neither left alone nor tied).
std::vector<int> PinsToDrive(const board::Board& board, const std::vector<int>& chosen);

// One report per net that holds a chosen pin, in the board's order, then one per chosen pin the
// board does not name. Every pin of the chip is read, so a chosen pin reaching one outside the
// chosen set is seen as well.
std::vector<NetReport> JudgeNets(const board::Board& board, const std::vector<int>& chosen, const ProbeReadings& readings,
                                 int pinCount);

}  // namespace cli
