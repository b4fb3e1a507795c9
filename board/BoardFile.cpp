/*
 * Turns the TOML text of a board file into a Board, then ties its pin names to the pin numbers of
 * a chip. CBoardParser hands each top-level key to its own handler and sets the [nets] lists
 * aside; ParseBoardText orders everything by line and appends those lists to the pins as marked
 * entries. ResolveBoard has to run next: it numbers and merges the entries, then rebuilds the nets
 * as indices into the sorted pins. Lookups by pin number mean something after that step, not
 * before. Faults found in the file at either step are thrown as CBoardError.
 */
#include "BoardFile.h"

#include "driver/PrintableText.h"
#include "tomltext/TomlPrecheck.h"
#include "tomltext/TomlReader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <map>

namespace board {

CBoardError::CBoardError(const std::string& what) : std::runtime_error(PrintableText(what)) {}

// The pointer goes straight into the pins vector, so it is good until that vector changes. Null
// means the file says nothing about the pin.
const PinEntry* Board::PinAt(int pin) const
{
    for (const PinEntry& entry : pins)
        if (entry.pin == pin)
            return &entry;
    return nullptr;
}

const Net* Board::NetNamed(std::string_view name) const
{
    for (const Net& net : nets)
        if (net.name == name)
            return &net;
    return nullptr;
}

// Null both for a pin the file does not mention and for one described without a net. A net with a
// single pin is returned too, so a result does not prove that the pin is joined to another.
const Net* Board::NetOf(int pin) const
{
    const PinEntry* entry = PinAt(pin);
    return entry == nullptr || entry->net.empty() ? nullptr : NetNamed(entry->net);
}

namespace {

// A net of [nets] as written, until its pins are resolved.
struct ListedNet {
    std::string name;
    int line;
    std::vector<std::pair<std::string, int>> pins;  // as written, with their lines
};

class CBoardParser : tomltext::CTomlReader<CBoardError> {
public:
    // The file name is kept as the board's path as well, because ResolveBoard needs it for its
    // messages long after the parser is gone.
    explicit CBoardParser(const std::string& fileName) : CTomlReader(fileName) { m_board.path = fileName; }

    Board Parse(std::string_view text, std::vector<ListedNet>& listed)
    {
        std::string checked;
        try {
            checked = tomltext::PrecheckTomlText(text, m_file);
        } catch (const tomltext::CTomlTextError& e) {
            // Rethrown as the board's own error type, so callers have one type to catch.
            throw CBoardError(e.what());
        }
        toml::table root;
        try {
            root = toml::parse(checked, m_file);
        } catch (const toml::parse_error& e) {
            throw CBoardError(Where(e.source().begin.line) + std::string(e.description()));
        }
        for (auto&& [key, node] : root) {
            const std::string_view name = key.str();
            if (name == "name")
                m_board.name = Text(node, name);
            else if (name == "device")
                Device(Table(node, name));
            else if (name == "pins")
                Pins(Table(node, name));
            else if (name == "nets")
                Nets(Table(node, name), listed);
            else
                Error(node, "unknown key \"" + std::string(name) + "\" (a board file holds name, [device], [pins], [nets])");
        }
        // The board is moved out, so a parser object is good for one Parse.
        return std::move(m_board);
    }

private:
    static int Line(const toml::node& at) { return static_cast<int>(at.source().begin.line); }

    // Being noreturn matters to the callers: Nets, for one, dereferences its array pointer right
    // after the null check that ends here.
    [[noreturn]] void Error(const toml::node& at, const std::string& what) const { Fail(at, what); }

    // "low" or "high".
    bool Level(const toml::node& node, std::string_view key, const char* low, const char* high) const
    {
        const std::string& value = Text(node, key);
        if (value != low && value != high)
            Error(node, "\"" + std::string(key) + "\" is \"" + low + "\" or \"" + high + "\", not \"" + value + "\"");
        // True stands for the second word of the pair: "out" of in/out, "up" of down/up, "high" of
        // low/high. Swapping the arguments at a call would silently turn the meaning round.
        return value == high;
    }

    // A net name stands where a pin name does on a command line and in a script.
    void CheckNetName(const toml::node& at, const std::string& name) const
    {
        if (name.empty())
            Error(at, "a net name must not be empty");
        if (name.size() > 64)
            Error(at, "a net name has at most 64 characters");
        for (const char c : name) {
            const auto u = static_cast<unsigned char>(c);
            // Refuses spaces, control characters and every byte from 0x7F up, so a name with an
            // accented letter in UTF-8 fails here.
            if (u <= ' ' || u >= 0x7F || c == '=' || c == ',' || c == '#' || c == '"' || c == '\'')
                Error(at, "the net name \"" + name +
                              "\" may hold letters, digits and punctuation other than = , # and quotes, and no spaces");
        }
    }

    void Device(const toml::table& device)
    {
        m_board.device.line = Line(device);
        for (auto&& [key, node] : device) {
            const std::string_view name = key.str();
            if (name == "serial") {
                m_board.device.serial = Text(node, name);
            } else if (name == "description") {
                m_board.device.description = Text(node, name);
            } else if (name == "usb") {
                m_board.device.usb = Text(node, name);
            } else if (name == "chip") {
                m_board.device.chip = Text(node, name);
            } else if (name == "interface") {
                const std::string& letter = Text(node, name);
                // Either case is accepted and the capital is stored: "b" becomes 'B'. The casts
                // are needed because toupper is undefined for negative char values.
                if (letter.size() != 1 || std::toupper(static_cast<unsigned char>(letter[0])) < 'A' ||
                    std::toupper(static_cast<unsigned char>(letter[0])) > 'D')
                    Error(node, "\"interface\" is \"A\", \"B\", \"C\" or \"D\", not \"" + letter + "\"");
                m_board.device.interfaceLetter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
            } else {
                Error(node, "unknown key \"" + std::string(name) + "\" in [device] (serial, description, usb, interface, chip)");
            }
        }
    }

    void Pins(const toml::table& pins)
    {
        for (auto&& [key, node] : pins) {
            PinEntry entry;
            entry.written = std::string(key.str());
            entry.line = Line(node);
            if (node.is_string()) {
                entry.net = node.as_string()->get();
                CheckNetName(node, entry.net);
            } else if (node.is_table()) {
                Pin(*node.as_table(), entry);
            } else {
                Error(node, "pin " + entry.written + " is a net name in quotes or a table such as { net = \"LED1\" }");
            }
            // The entry keeps pin -1 for now. Two spellings of one pin are different TOML keys and
            // both get this far; ResolveBoard finds the clash once they have numbers.
            m_board.pins.push_back(std::move(entry));
        }
    }

    void Pin(const toml::table& table, PinEntry& entry)
    {
        for (auto&& [key, node] : table) {
            const std::string_view name = key.str();
            if (name == "net") {
                entry.net = Text(node, name);
                CheckNetName(node, entry.net);
            } else if (name == "active_low") {
                entry.activeLow = Flag(node, name);
            } else if (name == "direction") {
                entry.direction = Level(node, name, "in", "out") ? Direction::Out : Direction::In;
            } else if (name == "safe") {
                entry.safeHigh = Level(node, name, "low", "high");
            } else if (name == "pull") {
                entry.pullHigh = Level(node, name, "down", "up");
            } else if (name == "tie") {
                entry.tieHigh = Level(node, name, "low", "high");
            } else if (name == "leave_alone") {
                entry.leaveAlone = Flag(node, name);
            } else {
                Error(node, "unknown key \"" + std::string(name) + "\" for pin " + entry.written +
                                " (net, active_low, direction, safe, pull, tie, leave_alone)");
            }
        }
        // The checks across keys wait until the loop is done, since the keys do not come in the
        // file's order. They ask whether an optional is set, not what it holds: tie = "low" stores
        // false and still counts as tied.
        if (entry.tieHigh && entry.pullHigh)
            Error(table, "pin " + entry.written + " is either tied to a rail or pulled, not both");
        if (entry.tieHigh && (entry.direction == Direction::Out || entry.safeHigh))
            Error(table,
                  "pin " + entry.written + " is tied to a rail: it is never driven, so it has no output direction or safe level");
        // A safe level with no direction given passes, as the direction is then Any and not In.
        if (entry.safeHigh && entry.direction == Direction::In)
            Error(table, "pin " + entry.written + " is an input: a safe level is the level an output rests at");
    }

    void Nets(const toml::table& nets, std::vector<ListedNet>& listed)
    {
        for (auto&& [key, node] : nets) {
            ListedNet net{std::string(key.str()), Line(node), {}};
            CheckNetName(node, net.name);
            const toml::array* pins = node.as_array();
            if (pins == nullptr)
                Error(node, "net " + net.name + " is a list of the pins it joins, as in [\"L0\", \"H0\"]");
            // A list may run over several lines, so each pin keeps its own line; the net's line
            // stands in where the parser gives none.
            for (auto&& pin : *pins)
                net.pins.emplace_back(Text(pin, "a pin of net " + net.name), Line(pin) != 0 ? Line(pin) : net.line);
            listed.push_back(std::move(net));
        }
    }

    Board m_board;
};

}  // namespace

Board ParseBoardText(std::string_view text, const std::string& fileName)
{
    std::vector<ListedNet> listed;
    Board board = CBoardParser(fileName).Parse(text, listed);
    // The parser gives a table's keys in their order, not the file's; a fault is named where the
    // file meets it.
    const auto byLine = [](const auto& a, const auto& b) { return a.line < b.line; };
    // Sorted before the [nets] pins are appended, so that all entries of [pins] stay in front.
    // ResolveBoard relies on that order to merge.
    std::stable_sort(board.pins.begin(), board.pins.end(), byLine);
    std::stable_sort(listed.begin(), listed.end(), byLine);
    // Unresolved nets stay on the entries: a [nets] pin becomes an entry of its own, marked by
    // a negative pin until ResolveBoard finds its number.
    for (ListedNet& net : listed) {
        // Counts names as written, not distinct pins: ["L0", "L0"] passes here and is refused by
        // ResolveBoard as a pin named twice.
        if (net.pins.size() < 2)
            throw CBoardError(fileName + ":" + std::to_string(net.line) + ": net " + net.name + " has " +
                              (net.pins.empty() ? "no pins" : "one pin") +
                              "; a net of [nets] joins two or more pins (name a lone pin in [pins])");
        // Recorded with no pins yet; the indices can be known only when the pins are merged and
        // sorted.
        board.nets.push_back(Net{net.name, {}, net.line});
        for (auto& [written, line] : net.pins) {
            PinEntry entry;
            entry.written = written;
            entry.line = line;
            entry.net = net.name;
            entry.pin = -2;  // from [nets]: merged into the [pins] entry of the same pin, if any
            board.pins.push_back(std::move(entry));
        }
    }
    return board;
}

Board ReadBoardFile(const std::string& path)
{
    constexpr std::size_t kLargestBoardFile = 1u << 20;
    std::string text;
    try {
        text = tomltext::ReadTomlText(path, kLargestBoardFile);
    } catch (const tomltext::CTomlTextError& e) {
        throw CBoardError(e.what());
    }
    return ParseBoardText(text, path);
}

// Works on the board in place and moves entries out as it goes, so after a throw the board is half
// changed and should be dropped. Of the naming functions only unknown is tested before use; the
// others must be set.
void ResolveBoard(Board& board, const PinNaming& naming)
{
    const auto fault = [&](int line, const std::string& what) {
        return CBoardError(board.path + ":" + std::to_string(line) + ": " + what);
    };
    // The entries of [pins] come first, those of [nets] after them. A pin may be described in
    // [pins] and listed once in [nets], with the same net name or none; any other second
    // naming is refused.
    std::vector<PinEntry> resolved;
    std::vector<bool> listedByNet;
    for (PinEntry& entry : board.pins) {
        const bool fromNets = entry.pin == -2;
        const std::optional<int> pin = naming.parse(entry.written);
        if (!pin) {
            const std::string more = naming.unknown ? naming.unknown(entry.written) : std::string();
            throw fault(entry.line, "unknown pin \"" + entry.written + "\"" + (more.empty() ? "" : " (" + more + ")"));
        }
        if (!naming.present(*pin))
            throw fault(entry.line, "the " + naming.chip + " has no pin " + entry.written + " (" + naming.name(*pin) +
                                        " is not brought out)");
        entry.pin = *pin;
        // Compared by number, so different spellings of one pin meet here.
        const auto same = std::find_if(resolved.begin(), resolved.end(), [&](const PinEntry& e) { return e.pin == *pin; });
        if (same == resolved.end()) {
            resolved.push_back(std::move(entry));
            listedByNet.push_back(fromNets);
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(same - resolved.begin());
        // With L0 = { net = "LOOP0" } in [pins] and LOOP0 = ["L0", "H0"] in [nets], the second L0
        // has the same net and was not listed before, so it merges. A further net listing L0 finds
        // listedByNet set and is refused, as is a second [pins] entry for it.
        if (!fromNets || listedByNet[at] || (!same->net.empty() && same->net != entry.net))
            throw fault(entry.line, "pin " + entry.written + " is named twice (also as " + same->written + " at line " +
                                        std::to_string(same->line) + (same->net.empty() ? "" : ", net " + same->net) + ")");
        // Only the net is taken over; direction, levels and line stay as [pins] gave them.
        same->net = entry.net;
        listedByNet[at] = true;
    }
    board.pins = std::move(resolved);
    // Must come before the nets are filled, because they hold indices into this vector and a later
    // sort would make them point at the wrong pins.
    std::sort(board.pins.begin(), board.pins.end(), [](const PinEntry& a, const PinEntry& b) { return a.pin < b.pin; });

    std::vector<Net> nets = std::move(board.nets);  // [nets] first, in their order
    board.nets.clear();
    for (Net& net : nets)
        board.nets.push_back(Net{net.name, {}, net.line});
    for (std::size_t i = 0; i < board.pins.size(); ++i) {
        const PinEntry& entry = board.pins[i];
        if (entry.net.empty())
            continue;
        // A pin may carry its own name as its net, but not that of another pin, which would make
        // the name ambiguous. A net joining two pins therefore cannot be named after either of
        // them.
        if (const std::optional<int> other = naming.parse(entry.net); other && *other != entry.pin)
            throw fault(entry.line, "the net name " + entry.net + " is the name of pin " + naming.name(*other));
        auto net = std::find_if(board.nets.begin(), board.nets.end(), [&](const Net& n) { return n.name == entry.net; });
        if (net == board.nets.end()) {
            board.nets.push_back(Net{entry.net, {}, entry.line});
            // Taken afresh because push_back may have moved the vector's storage.
            net = board.nets.end() - 1;
        }
        net->pins.push_back(i);
        net->line = std::min(net->line, entry.line);
    }
    std::stable_sort(board.nets.begin(), board.nets.end(), [](const Net& a, const Net& b) { return a.line < b.line; });
}

}  // namespace board
