// A board file's text through the parser and, when it parses, resolved against an FT232H's pin
// names: every fault names the file, and a resolved board names each pin once, in its nets.
#include "FuzzCheck.h"

#include "board/BoardFile.h"
#include "driver/PrintableText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Maps "L0" to "L7" or "ADBUS0" to "ADBUS7" to pins 0 to 7, and "H0" to "H7" or "ACBUS0" to
// "ACBUS7" to pins 8 to 15: "H2" gives 8 + 2 = 10, and name(10) gives "ACBUS2" back.
board::PinNaming Naming()
{
    board::PinNaming naming;
    naming.chip = "FT2232D";
    naming.parse = [](std::string_view name) -> std::optional<int> {
        for (int pin = 0; pin < 16; ++pin) {
            const std::string group = pin < 8 ? "L" : "H";
            const std::string chip = pin < 8 ? "ADBUS" : "ACBUS";
            if (name == group + std::to_string(pin % 8) || name == chip + std::to_string(pin % 8))
                return pin;
        }
        return std::nullopt;
    };
    // Narrower than parse on purpose of the two callbacks: "H5" parses to pin 13, yet pin 13 is
    // not present, so the resolver also meets names that are known but have no pin.
    naming.present = [](int pin) { return pin < 12; };
    naming.name = [](int pin) { return (pin < 8 ? "ADBUS" : "ACBUS") + std::to_string(pin % 8); };
    return naming;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Built once and const, so no input can change the naming that the next one sees.
    static const board::PinNaming naming = Naming();
    board::Board board;
    try {
        board = board::ParseBoardText(text, "fuzz.toml");
        board::ResolveBoard(board, naming);
    } catch (const board::CBoardError& e) {
        const std::string what = e.what();
        FUZZ_CHECK(what.rfind("fuzz.toml:", 0) == 0);
        FUZZ_CHECK(PrintableText(what) == what);
        return 0;
    }
    std::size_t inNets = 0;
    for (std::size_t i = 0; i < board.pins.size(); ++i) {
        const board::PinEntry& pin = board.pins[i];
        FUZZ_CHECK(pin.pin >= 0 && pin.pin < 12);
        // Strictly rising, which proves the order and the absence of duplicates in one comparison.
        FUZZ_CHECK(i == 0 || board.pins[i - 1].pin < pin.pin);
        FUZZ_CHECK(!(pin.tieHigh && pin.pullHigh));
        inNets += pin.net.empty() ? 0 : 1;
    }
    std::size_t listed = 0;
    for (const board::Net& net : board.nets) {
        FUZZ_CHECK(!net.pins.empty());
        // Compares addresses, not names: of two nets with the same name the lookup could return
        // just one, and the other would fail here.
        FUZZ_CHECK(board.NetNamed(net.name) == &net);
        for (const std::size_t i : net.pins)
            FUZZ_CHECK(i < board.pins.size() && board.pins[i].net == net.name);
        listed += net.pins.size();
    }
    // The loop above shows that listed pins carry their net's name; equal totals add that no pin
    // with a net was left out.
    FUZZ_CHECK(listed == inNets);
    return 0;
}
