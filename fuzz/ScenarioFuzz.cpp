// A scenario text through the parser and, when it parses, through the simulated driver: the
// device list, bring-up, the EEPROM's decoding, sync and a few pin exchanges on every listed
// device, on a virtual clock.
#include "FuzzCheck.h"

#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/PrintableText.h"
#include "driver/VirtualClock.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"
#include "port/Eeprom.h"
#include "sim/CreateDriver.h"
#include "sim/Scenario.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs one step and ends only that step when it raises a CFtException, so the caller goes on with
// whatever the step had set by then. Any other exception type passes through to the fuzzer.
template <typename Step>
void Guarded(Step&& step)
{
    try {
        step();
    } catch (CFtException* raised) {
        // The exception is thrown as a pointer, so the handler owns it and has to free it.
        const std::unique_ptr<CFtException> failure(raised);
        FUZZ_CHECK(!failure->GetErrorText().empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<sim::CSimDriver> driver;
    try {
        driver = sim::ParseScenario(text, "fuzz.toml").Build();
    } catch (const sim::ScenarioError& e) {
        const std::string what = e.what();
        // rfind with position 0 looks at the start only, which makes this a prefix test: the
        // message has to begin with the name given to ParseScenario.
        FUZZ_CHECK(what.rfind("fuzz.toml:", 0) == 0);
        // A message may quote the scenario's own bytes, so it has to be printable already: another
        // pass through PrintableText changes nothing.
        FUZZ_CHECK(PrintableText(what) == what);
        return 0;
    }

    // Declared after the driver, so both scopes end before the clock and the driver they refer to
    // are destroyed.
    CVirtualClock clock;
    CScopedClock useClock(clock);
    CScopedFtDriver useDriver(*driver);
    FtDeviceInfo entries[16];
    std::int32_t listed = 0;
    // When the listing raises, listed stays 0 and the loop below does nothing.
    Guarded([&] { listed = CFtDevice::ListDevices(entries, 16); });
    FUZZ_CHECK(listed >= 0 && listed <= 16);
    for (std::int32_t i = 0; i < listed && i < 4; ++i) {
        if (entries[i].nIndex < 0)
            continue;
        CFtDevice device;
        Guarded([&] {
            BringUpMpsse(device, entries[i].szDescription);
            // The EEPROM, whatever bytes the file gave, decoded for the interface's ports.
            std::vector<std::uint8_t> image;
            if (device.ReadEeprom(image) == FT_OK) {
                FtListedDetails details;
                driver->ListedDetails(static_cast<std::uint32_t>(i), details);
                const port::ChipInfo chip = port::ChipOf(details.chip, entries[i].szDescription);
                for (const port::PortModel& port : {port::PortOf(chip), port::CbusPortOf(chip)}) {
                    const port::EepromReport report = port::DecodeEeprom(port, image);
                    FUZZ_CHECK(!report.summary.empty());
                    // Only a Valid image may name CBUS pins as I/O; in every other state cbusIo
                    // has to be 0.
                    FUZZ_CHECK(report.state == port::EepromState::Valid || report.cbusIo == 0);
                }
            }
            if (SyncMpsse(device, 2000) != 1)
                return;
            // The first value differs each round: 0x5A, 0x5B, then 0x58.
            for (std::uint8_t k = 0; k < 3; ++k)
                ExchangePins(device, static_cast<std::uint8_t>(0x5A ^ k), 0xF0, k, 0x0F);
        });
        // Reached after a full run, an early return and a caught exception alike, so the device
        // may be open or closed here.
        if (device.IsOpen())
            device.Close();
    }
    return 0;
}
