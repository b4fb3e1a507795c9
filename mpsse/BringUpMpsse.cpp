/*
 * Brings a device from closed to MPSSE mode; two overloads only translate their name argument for
 * the third, which does the steps in order.
 */
#include "BringUpMpsse.h"

#include "MpsseConstants.h"
#include "driver/FtDevice.h"
#include "driver/OpenName.h"

void BringUpMpsse(CFtDevice& device, const char* description) { BringUpMpsse(device, description, FT_OPEN_BY_DESCRIPTION); }

void BringUpMpsse(CFtDevice& device, const FtOpenName& name) { BringUpMpsse(device, name.Argument(), name.flags); }

void BringUpMpsse(CFtDevice& device, const void* name, std::uint32_t openFlags)
{
    device.OpenEx(name, openFlags);
    device.ResetDevice();
    device.SetLatencyTimer(mpsse::kLatencyMs);
    device.SetBitMode(0, FT_BITMODE_RESET);
    device.SetBitMode(0, FT_BITMODE_MPSSE);
    // Purged after the mode switch, so that bytes from before it are not read as answers.
    device.Purge(mpsse::kPurgeBoth);
    device.SetTimeouts(mpsse::kReadTimeoutMs, mpsse::kWriteTimeoutMs);
}
