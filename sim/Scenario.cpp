/*
 * Builds a Bench from the TOML text of a scenario, checking keys and values as it goes. The text
 * passes a precheck, then toml++, and the resulting tree is walked device by device; every
 * accepted key becomes a call on one shared Bench. Those calls name neither device nor interface,
 * so their order matters: a device is created before its settings, and an interface is selected
 * before its own. Faults in the text, in toml++'s parse and in arguments the Bench refuses with
 * std::invalid_argument all leave as ScenarioError.
 */
#include "Scenario.h"

#include "CreateDriver.h"
#include "EepromImages.h"
#include "driver/FtException.h"
#include "port/Chips.h"
#include "tomltext/TomlPrecheck.h"
#include "tomltext/TomlReader.h"

#include <toml++/toml.h>

#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

// Good for one Parse: the Bench collects across the walk and is moved out at the end. The reader's
// helpers are inherited privately, so callers see only the constructor and Parse.
class CScenarioParser : tomltext::CTomlReader<ScenarioError> {
public:
    explicit CScenarioParser(const std::string& fileName) : CTomlReader(fileName) {}

    // Text without any device gives the Bench as default-constructed, not an error. A fault ends
    // the walk with an exception, so a half-filled Bench never reaches the caller.
    Bench Parse(std::string_view text)
    {
        std::string checked;
        try {
            checked = tomltext::PrecheckTomlText(text, m_file);
        } catch (const tomltext::CTomlTextError& e) {
            throw ScenarioError(e.what());
        }
        toml::table root;
        try {
            // Parses the text the precheck returned, not the argument, so the lines reported from
            // here on count in that text.
            root = toml::parse(checked, m_file);
        } catch (const toml::parse_error& e) {
            throw ScenarioError(Where(e.source().begin.line) + std::string(e.description()));
        }
        for (auto&& [key, node] : root) {
            if (key.str() != "device")
                Error(node, "unknown key \"" + std::string(key.str()) + "\" (a scenario holds [[device]] tables)");
            // as_array gives null for anything but an array, which catches a single [device]
            // table. toml++ also answers false for an empty array, so "device = []" is refused as
            // well. After this check the as_table below cannot be null.
            const toml::array* devices = node.as_array();
            if (devices == nullptr || !devices->is_array_of_tables())
                Error(node, "\"device\" must be written as [[device]] tables");
            for (auto&& device : *devices)
                Device(*device.as_table());
        }
        return std::move(m_bench);
    }

private:
    // Being noreturn is what lets callers test a pointer for null, call this, and dereference the
    // pointer on the next line.
    [[noreturn]] void Error(const toml::node& at, const std::string& what) const { Fail(at, what); }

    // Runs one bench step; its complaint is reported at the node.
    template <typename Step>
    void Apply(const toml::node& at, Step&& step)
    {
        // Only std::invalid_argument is translated. A ScenarioError is a runtime_error, so one
        // thrown inside the step would pass through with its own position.
        try {
            step();
        } catch (const std::invalid_argument& e) {
            Error(at, e.what());
        }
    }

    void Device(const toml::table& device)
    {
        const toml::node* chip = device.get("chip");
        const toml::node* description = device.get("description");
        if (chip == nullptr)
            Error(device, "a device needs a \"chip\" (" + ChipNames() + ")");
        if (description == nullptr)
            Error(device, "a device needs a \"description\"");
        const std::string& chipName = Text(*chip, "chip");
        const std::string& text = Text(*description, "description");
        std::string serial;
        if (const toml::node* node = device.get("serial"))
            serial = Text(*node, "serial");

        const toml::node& at = description->source().begin.line != 0 ? *description : device;
        int interfaces = 0;
        // The count stays 0 when no row bears the name, so 0 doubles as "unknown chip" below.
        for (const port::ChipRow& row : port::Chips())
            interfaces = chipName == row.name ? row.interfaces : interfaces;
        if (interfaces == 0)
            Error(*chip, "unknown chip \"" + chipName + "\" (" + ChipNames() + ")");
        // Must precede the other bench calls for this device, since they carry no device of their
        // own. The lambda runs before Apply returns, so capturing locals by reference is fine.
        Apply(at, [&] { m_bench.Chip(chipName, text, serial); });

        // True for four interfaces as well: it separates chips whose settings need a [device.a]
        // table from those that take them directly.
        const bool twoInterfaces = interfaces > 1;
        // The plug events belong to the whole chip, in the order they happen.
        for (const char* event : {"plug_at_ms", "unplug_at_ms", "replug_at_ms"}) {
            // Looked up from a fixed list because a toml++ table iterates in key order, which
            // would put "replug_at_ms" before "unplug_at_ms".
            if (const toml::node* node = device.get(event)) {
                const std::uint32_t ms = Number(*node, event);
                const std::string_view name = event;
                Apply(*node, [&] {
                    if (name == "plug_at_ms")
                        m_bench.PlugAtMs(ms);
                    else if (name == "unplug_at_ms")
                        m_bench.UnplugAtMs(ms);
                    else
                        m_bench.ReplugAtMs(ms);
                });
            }
        }
        for (auto&& [key, node] : device) {
            const std::string_view name = key.str();
            if (name == "chip" || name == "description" || name == "serial" || name == "plug_at_ms" || name == "unplug_at_ms" ||
                name == "replug_at_ms")
                continue;
            if (name == "eeprom") {
                Eeprom(node);
                continue;
            }
            // With 2 interfaces "a" and "b" pass; "c" falls through to the unknown key error,
            // while with 4 it is accepted.
            if (twoInterfaces && name.size() == 1 && name[0] >= 'a' && name[0] < 'a' + interfaces) {
                // Selects the interface first, as Setting applies to whichever one is current.
                m_bench.Interface(name[0] - 'a');
                for (auto&& [innerKey, inner] : Table(node, name)) {
                    if (!Setting(innerKey.str(), inner))
                        Error(inner, "unknown key \"" + std::string(innerKey.str()) + "\" in an interface");
                }
                continue;
            }
            // Asks IsSetting rather than Setting, which would already apply the value to whichever
            // interface happens to be current.
            if (twoInterfaces && IsSetting(name)) {
                Error(node, "on an " + chipName + ", \"" + std::string(name) +
                                "\" belongs to one interface: put it under [device.a], [device.b], ...");
            }
            // The short circuit keeps Setting from running on a chip with several interfaces; with
            // one interface the setting is applied right here.
            if (twoInterfaces || !Setting(name, node))
                Error(node, "unknown key \"" + std::string(name) + "\" in a device");
        }
    }

    static std::string ChipNames()
    {
        std::string names;
        for (const port::ChipRow& row : port::Chips())
            names += (names.empty() ? "\"" : ", \"") + std::string(row.name) + "\"";
        return names;
    }

    // Has to list the same keys as the chain in Setting. A key missing here would still work
    // inside [device.a], but at device level it would be called unknown instead of misplaced.
    static bool IsSetting(std::string_view key)
    {
        for (std::string_view known : {"loopback", "wires", "hold", "square", "square_us", "timed_mpsse", "mute", "mute_after_ms",
                                       "unplug_after_ms", "stray", "fail"}) {
            if (key == known)
                return true;
        }
        return false;
    }

    // One board or fault setting of the current interface; false for a key that is none.
    bool Setting(std::string_view key, const toml::node& node)
    {
        if (key == "loopback") {
            // A false flag makes no bench call, so it equals leaving the key out; the same goes
            // for "timed_mpsse" and "mute".
            if (Flag(node, key))
                m_bench.Loopback();
        } else if (key == "wires") {
            for (auto&& wire : Array(node, key)) {
                const toml::array* ends = wire.as_array();
                // The size is checked first because get() returns null past the end of the array,
                // and both ends are dereferenced below.
                if (ends == nullptr || ends->size() != 2)
                    Error(wire, "each wire is a pair of pins, as in [\"GPIOL0\", \"GPIOH0\"]");
                const std::string& a = Text(*ends->get(0), "wire end");
                const std::string& b = Text(*ends->get(1), "wire end");
                Apply(wire, [&] { m_bench.Wire(a, b); });
            }
        } else if (key == "hold") {
            for (auto&& [pin, level] : Table(node, key)) {
                const std::string& value = Text(level, pin.str());
                if (value != "low" && value != "high")
                    Error(level, "a held pin is \"low\" or \"high\", not \"" + value + "\"");
                // Only "low" and "high" get this far, so whatever is not "low" is High.
                Apply(level, [&] { m_bench.Hold(pin.str(), value == "low" ? Low : High); });
            }
        } else if (key == "square") {
            for (auto&& [pin, period] : Table(node, key)) {
                const std::uint32_t ms = Number(period, pin.str(), 1);
                Apply(period, [&] { m_bench.SquareWave(pin.str(), ms); });
            }
        } else if (key == "square_us") {
            for (auto&& [pin, period] : Table(node, key)) {
                const std::uint32_t us = Number(period, pin.str(), 1);
                // Widened to 64 bits before multiplying: 250 us becomes 250000 ns, but from
                // 4294968 us on a 32-bit product would wrap.
                Apply(period, [&] { m_bench.SquareWaveNanos(pin.str(), std::uint64_t{us} * 1000u); });
            }
        } else if (key == "timed_mpsse") {
            if (Flag(node, key))
                m_bench.TimedMpsse();
        } else if (key == "mute") {
            if (Flag(node, key))
                m_bench.Mute();
        } else if (key == "mute_after_ms") {
            m_bench.MuteAfterMs(Number(node, key));
        } else if (key == "unplug_after_ms") {
            m_bench.UnplugAfterMs(Number(node, key));
        } else if (key == "stray") {
            for (auto&& entry : Array(node, key))
                Stray(Table(entry, key));
        } else if (key == "fail") {
            for (auto&& entry : Array(node, key))
                Failure(Table(entry, key));
        } else {
            // False means only that the key is unknown; a bad value under a known key throws
            // instead. The caller words the error, since it knows whether it is in a device or an
            // interface.
            return false;
        }
        return true;
    }

    // The chip's EEPROM: a preset's name or its bytes, each 16-bit word low byte first.
    void Eeprom(const toml::node& node)
    {
        constexpr std::size_t kLargest = 256;  // what the backends read
        if (node.is_string()) {
            const std::string& name = Text(node, "eeprom");
            Apply(node, [&] { m_bench.EepromPreset(name); });
            return;
        }
        if (!node.is_array())
            Error(node, "\"eeprom\" is a name (" + EepromPresetNames() + ") or an array of bytes");
        std::vector<std::uint8_t> bytes;
        for (auto&& byte : Array(node, "eeprom")) {
            // Tested before the push, so the error points at the 257th byte itself and the vector
            // never outgrows the limit.
            if (bytes.size() == kLargest)
                Error(byte, "an EEPROM holds at most " + std::to_string(kLargest) + " bytes here");
            bytes.push_back(static_cast<std::uint8_t>(Number(byte, "eeprom", 0, 255)));
        }
        // Two bytes pass, three do not. An empty array is refused rather than taken as a chip
        // without EEPROM, which has the preset "none".
        if (bytes.empty() || bytes.size() % 2 != 0)
            Error(node, "an EEPROM is whole 16-bit words: an even number of bytes, at least 2 (\"none\" for no EEPROM)");
        m_bench.Eeprom(std::move(bytes));
    }

    void Stray(const toml::table& stray)
    {
        std::vector<std::uint8_t> bytes;
        std::uint32_t afterMs = 0;
        // Kept apart from bytes.empty(): "bytes = []" is accepted and passed on as an empty stray,
        // while a missing key is an error.
        bool haveBytes = false;
        for (auto&& [key, node] : stray) {
            if (key.str() == "bytes") {
                haveBytes = true;
                for (auto&& byte : Array(node, "bytes"))
                    bytes.push_back(static_cast<std::uint8_t>(Number(byte, "bytes", 0, 255)));
            } else if (key.str() == "after_ms") {
                afterMs = Number(node, "after_ms");
            } else {
                Error(node, "unknown key \"" + std::string(key.str()) + "\" in a stray (bytes, after_ms)");
            }
        }
        if (!haveBytes)
            Error(stray, "a stray needs its \"bytes\"");
        m_bench.Stray(std::move(bytes), afterMs);
    }

    void Failure(const toml::table& fail)
    {
        // The two required keys are fetched ahead of the loop, so their absence is reported before
        // any unknown key; the loop then only has to let them pass.
        const toml::node* call = fail.get("call");
        const toml::node* status = fail.get("status");
        if (call == nullptr || status == nullptr)
            Error(fail, "a failure needs a \"call\" and a \"status\"");
        std::uint32_t nth = 1;
        bool fromThenOn = false;
        for (auto&& [key, node] : fail) {
            const std::string_view name = key.str();
            if (name == "nth")
                nth = Number(node, name, 1);
            else if (name == "from_then_on")
                fromThenOn = Flag(node, name);
            else if (name != "call" && name != "status")
                Error(node, "unknown key \"" + std::string(name) + "\" in a failure (call, status, nth, from_then_on)");
        }
        // Resolved outside Apply, so a bad status is reported at its own node, and a refusal by
        // the Bench at the "call" node.
        const FT_STATUS code = Status(*status);
        const std::string& function = Text(*call, "call");
        Apply(*call, [&] { m_bench.Fail(function, code, nth, fromThenOn); });
    }

    // Takes a number from 1 up, as 0 is FT_OK and no failure. Numbers have no upper limit set
    // here, so they can give codes beyond FT_OTHER_ERROR that the name search does not reach.
    FT_STATUS Status(const toml::node& node) const
    {
        if (node.is_integer()) {
            const FT_STATUS code = Number(node, "status", 1);
            return code;
        }
        const std::string& name = Text(node, "status");
        // Tries the name of each code in turn, which leaves CFtException the one source of names;
        // starting at 1 leaves out FT_OK.
        for (FT_STATUS code = 1; code <= FT_OTHER_ERROR; ++code) {
            if (name == CFtException::StatusName(code))
                return code;
        }
        Error(node, "unknown status \"" + name + "\" (a name such as \"FT_IO_ERROR\", or a number)");
    }

    Bench m_bench;
};

}  // namespace

// A fresh parser for each text, so no devices carry over from an earlier one.
Bench ParseScenario(std::string_view text, const std::string& fileName) { return CScenarioParser(fileName).Parse(text); }

std::string ReadScenarioText(const std::string& path, std::size_t limit)
{
    // Translates the reader's exception, so a file that cannot be read and one that cannot be
    // understood reach the caller as the same type.
    try {
        return tomltext::ReadTomlText(path, limit);
    } catch (const tomltext::CTomlTextError& e) {
        throw ScenarioError(e.what());
    }
}

Bench ReadScenario(const std::string& path)
{
    // A scenario is a small text file.
    constexpr std::size_t kLargestScenario = 1u << 20;
    // The path also serves as the file name in error messages.
    return ParseScenario(ReadScenarioText(path, kLargestScenario), path);
}

}  // namespace sim
