/*
 * Finds out which device, port and board file a command means, opens a channel to its pins, and
 * turns pin names and values into bits and levels. CSession works lazily and keeps each answer:
 * Names needs Board and Port, and both of these need Device, so the first question asked sets off
 * the choice of the device. Open then gives a CPinChannel that works either through a session
 * already holding the device or through an engine of its own, and callers set its direction and
 * driven bits before Exchange. The Early functions check names and values before a device is known
 * and put off what only the device or a board file can tell. Faults of the user end in CliExit
 * with a status and a message.
 */
#include "Session.h"

#include "HeldLink.h"

#include "board/DeviceFit.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/FastPinExchange.h"
#include "mpsse/MpsseConstants.h"
#include "mpsse/SyncMpsse.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace cli {

// Opens the device itself. Either check below may throw, so a channel that exists has an engine
// and a chip that answered its bring-up.
CPinChannel::CPinChannel(const ListedDevice& device, const PortModel& port, std::uint16_t drivable)
    // With Send Immediate after each sync byte: each answer takes one round trip, not a latency period.
    : m_engine(port::EngineFor(port, {.drivable = drivable, .fastSync = true}))
{
    if (!m_engine)
        throw CliExit{kExitUsage, port::WhyMissing(0, port)};
    if (!m_engine->BringUp(m_device, device.open.Argument(), device.open.flags))
        throw CliExit{kExitSyncFault, "MPSSE sync fault."};
    m_drivable = drivable;
    // m_port is set for this kind of port alone, and that is what sends WhyNotDriven to the
    // EEPROM; for other ports the drivable mask decides by itself.
    if (port.kind == port::PortKind::Cbus4)
        m_port = port;  // its EEPROM is read when a pin is first to be driven
}

// Works through the session that holds the device: no engine is made and m_device is not brought
// up.
CPinChannel::CPinChannel(std::unique_ptr<CHeldLink> link) : m_held(std::move(link))
{
    // Starting from the session's own state lets the first Exchange repeat what the pins already
    // do, where zeros would turn its outputs into inputs. It is read through m_held because link
    // has been moved from by now.
    direction = m_held->Direction();
    driven = m_held->Driven();
}

// Defined here, where HeldLink.h makes CHeldLink a complete type, which the unique_ptr needs to
// delete it.
CPinChannel::~CPinChannel() = default;

// An empty answer means that the pin may be driven. The first question about a CBUS pin reads the
// EEPROM and narrows m_drivable for good, so this is not a plain query.
std::string CPinChannel::WhyNotDriven(int bit)
{
    if (m_held)
        return m_held->WhyNotDriven(bit);
    if (m_port && !m_eeprom) {
        // Once per open, and only when needed: reading the pins works without it.
        m_eeprom = TryReadEepromOf(m_device, *m_port);
        // Keeps just the pins the EEPROM sets up for I/O: a mask of 0xFFFF with a cbusIo of 0x0005
        // leaves bits 0 and 2.
        m_drivable = static_cast<std::uint16_t>(m_drivable & m_eeprom->report.cbusIo);
    }
    if (((m_drivable >> bit) & 1u) != 0)
        return "";
    if (m_port)
        return cli::WhyNotDriven(bit, *m_port, *m_eeprom);
    return PinName(bit) + " cannot be driven here";
}

// Throws for the lowest set bit that may not be driven, with `where` in front of the reason. Bits
// that are clear are not asked about, so a mask of 0 reads no EEPROM.
void CPinChannel::CheckDrivable(std::uint16_t bits, const std::string& where)
{
    for (int bit = 0; bit < port::kPinBits; ++bit)
        if (((bits >> bit) & 1u) != 0)
            if (const std::string why = WhyNotDriven(bit); !why.empty())
                throw CliExit{kExitUsage, where + why};
}

// One round of driving and reading: a set bit in direction makes the pin an output, driven gives
// its level, and the result holds the levels read.
std::uint16_t CPinChannel::Exchange()
{
    std::uint16_t levels = 0;
    if (m_held) {
        levels = m_held->Exchange(direction, driven);
    } else {
        // The verbs refuse such a pin before they make it an output; this is the last guard.
        CheckDrivable(direction);
        levels = m_engine->Exchange(m_device, direction, driven);
    }
    // Called after either path with the very values exchanged, so a listener sees held and direct
    // channels alike; an exchange that throws is not reported.
    if (onExchange)
        onExchange(direction, driven, levels);
    return levels;
}

namespace {

bool MultiInterface(const ChipInfo& chip) { return chip.type == "FT2232H" || chip.type == "FT4232H" || chip.type == "FT2232D"; }

using board::NamingOf;
using board::SpecText;

}  // namespace

bool DeviceFits(const ListedDevice& device, const board::DeviceSpec& spec)
{
    return board::DeviceFits({device.description, device.serial, device.usbLocation, device.chip}, spec);
}

namespace {

std::string& BoardFolderInPlace()
{
    // Made at the first call, so it is there however early a caller sets it. While it is empty,
    // UserBoardFolder goes by the environment.
    static std::string folder;
    return folder;
}

}  // namespace

std::string SetUserBoardFolder(std::string folder)
{
    // After the swap the parameter holds the former folder, so a caller can restore it by passing
    // the result back. An empty string brings back the choice by environment.
    std::swap(folder, BoardFolderInPlace());
    return folder;
}

// The first source that applies wins: the folder set by the program, XDG_CONFIG_HOME, HOME, then
// APPDATA. A relative XDG_CONFIG_HOME is passed over, and an empty result means that there is no
// folder at all.
std::string UserBoardFolder()
{
    if (!BoardFolderInPlace().empty())
        return BoardFolderInPlace();
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
        xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute())
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        base = std::filesystem::path(home) / ".config";
    else if (const char* appData = std::getenv("APPDATA"); appData != nullptr && *appData != '\0')
        base = appData;
    else
        return {};
    return (base / "pinvane" / "boards").string();
}

CSession::CSession(const Options& options, COutput& output, std::istream& input) : options(options), out(output), in(input) {}

CSession::~CSession() = default;

// Chooses the device once; later calls return the same object. The choice comes from a held
// session, from the board file when no device option is given, or from the device option with the
// board file as a check.
const ListedDevice& CSession::Device()
{
    if (m_chosen)
        return *m_chosen;
    // serial:TEXT of a held device: the session says what the device is, and nothing is listed.
    const auto spec = options.Text("device");
    if (spec && spec->starts_with("serial:") && !options.Text("board") && options.verb != "hold" && options.verb != "detect") {
        // substr(7) drops the seven characters of "serial:", so serial:AB12 asks for AB12. The
        // link stays in m_held for Open to take over; if nobody holds the device, the choice goes
        // on by listing.
        if ((m_held = CHeldLink::IfHeld(spec->substr(7)))) {
            m_chosen = m_held->Device();
            return *m_chosen;
        }
    }
    m_devices = ListAll();
    std::optional<board::Board> given;
    if (options.Text("board")) {
        try {
            given = board::ReadBoardFile(*options.Text("board"));
        } catch (const board::CBoardError& e) {
            throw CliExit{kExitUsage, e.what()};
        }
    }
    DeviceChoice choice;
    if (given && !options.Has("device")) {
        // The board file says which device it is on.
        std::vector<ListedDevice> fitting;
        for (const ListedDevice& d : m_devices)
            if (DeviceFits(d, given->device))
                fitting.push_back(d);
        if (fitting.empty())
            throw CliExit{kExitNoDevice, "no device is the one " + PrintableText(*options.Text("board")) + " describes (" +
                                             PrintableText(SpecText(given->device)) + "; see 'pinvane-cli detect')"};
        choice = ChooseDevice(fitting, std::nullopt);
        // Builds on the wording of ChooseDevice's error: the part before the first ';' and the
        // part from the first ':' on are kept, and the advice between them is replaced. "2
        // devices; use -d: X, Y" becomes "FILE fits 2 devices; choose one with -d: X, Y". The
        // error must therefore contain a ':', since substr throws when the start is npos.
        if (choice.device == nullptr)
            throw CliExit{choice.status, PrintableText(*options.Text("board")) + " fits " +
                                             choice.error.substr(0, choice.error.find(';')) + "; choose one with -d" +
                                             choice.error.substr(choice.error.find(':'))};
        // Copied, because the choice was made from `fitting`, which ends with this block.
        m_chosen = *choice.device;
    } else {
        choice = ChooseDevice(m_devices, options.Text("device"));
        if (choice.device == nullptr)
            throw CliExit{choice.status, choice.error};
        m_chosen = *choice.device;
        if (given && !DeviceFits(*m_chosen, given->device))
            throw CliExit{kExitNoDevice, "the device chosen with -d is not the one " + PrintableText(*options.Text("board")) +
                                             " describes (" + PrintableText(SpecText(given->device)) + ")"};
    }
    // Kept only after the device has been accepted. Its names are not resolved yet, since that
    // takes the port; Board does it.
    if (given)
        m_board = std::move(given);
    return *m_chosen;
}

// Gives the board file in use, or null without one. Device comes first because it may already have
// filled m_board from the command line.
const board::Board* CSession::Board()
{
    const ListedDevice& device = Device();
    if (m_boardLooked)
        return m_board ? &*m_board : nullptr;
    // Set before the search so that the folder is looked through, and the message printed, once
    // per session.
    m_boardLooked = true;
    if (!m_board && !options.Text("board") && options.verb != "detect") {
        // A board file kept for this device's serial, by the serial as listed, then by the
        // chip's serial for one interface of a two-interface chip.
        const std::string folder = UserBoardFolder();
        std::vector<std::string> serials = {device.serial};
        // A serial of FT1234A on interface A is tried as FT1234A and then as FT1234, so a file for
        // the one interface goes before a file for the whole chip.
        if (MultiInterface(device.chip) && device.serial.size() > 1 && device.serial.back() == device.chip.interfaceLetter)
            serials.push_back(device.serial.substr(0, device.serial.size() - 1));
        for (const std::string& serial : serials) {
            // The serial becomes a file name, so one with a path separator or a leading dot ends
            // the search, as an empty serial or folder does.
            if (folder.empty() || serial.empty() || serial.find_first_of("/\\") != std::string::npos || serial[0] == '.')
                break;
            const std::filesystem::path path = std::filesystem::path(folder) / (serial + ".toml");
            // With an error code, a path that cannot be looked at counts as not there and does not
            // throw.
            std::error_code error;
            if (!std::filesystem::exists(path, error))
                continue;
            try {
                board::Board found = board::ReadBoardFile(path.string());
                if (!DeviceFits(device, found.device))
                    continue;  // kept for the other interface
                m_board = std::move(found);
            } catch (const board::CBoardError& e) {
                // A kept file that cannot be read as a board stops the command; going on without
                // it would leave net names and pins to be left alone unknown.
                throw CliExit{kExitUsage, e.what()};
            }
            out.Message("board file " + PrintableText(path.string()) + " (kept for serial " + PrintableText(serial) + ")");
            break;
        }
    }
    if (m_board) {
        try {
            // Resolving needs the port's pin names, so it waits until here, for a file from the
            // command line and a kept one alike.
            board::PinNaming naming = NamingOf(Port());
            // As the command line says it: why the name is no pin here, and the port's names.
            naming.unknown = [port = Port()](std::string_view name) {
                // May be empty, in which case the message is the list of the port's pins alone.
                std::string why = port::WhyNotPin(name, port);
                if (why.find("CBUS bit-bang") != std::string::npos)
                    why += " (--cbus)";
                return (why.empty() ? "" : why + "; ") + port::PinList(port);
            };
            board::ResolveBoard(*m_board, naming);
        } catch (const board::CBoardError& e) {
            throw CliExit{kExitUsage, e.what()};
        }
    }
    return m_board ? &*m_board : nullptr;
}

const CPinNamer& CSession::Names()
{
    if (!m_names) {
        // The namer keeps this pointer into m_board, so m_board must not be replaced once the
        // names are made.
        const board::Board* board = Board();
        m_names.emplace(Port(), board);
    }
    return *m_names;
}

namespace {

// A session has one port of its device open: a command that means the other one (--cbus or not)
// would drive and read pins other than those it names.
void CheckHeldPort(const CHeldLink& link, const PortModel& port)
{
    // The greeting is JSON from another process, so each level is checked before it is used.
    // Without a port given as a string, `held` stays empty, matches nothing and is refused with a
    // wording of its own.
    const auto device = link.Hello().find("device");
    std::string held;
    if (device != link.Hello().end() && device->is_object())
        if (const auto kind = device->find("port"); kind != device->end() && kind->is_string())
            held = kind->get<std::string>();
    const std::string wanted = port::KindName(port.kind);
    if (held == wanted)
        return;
    const std::string serial = PrintableText(link.Device().serial);
    const std::string pid = link.HolderPid() != 0 ? " (pid " + std::to_string(link.HolderPid()) + ")" : "";
    const std::string cbus = port.kind == port::PortKind::Cbus4 ? " (--cbus)" : "";
    throw CliExit{kExitHeld, "the session holding " + serial + pid +
                                 (held.empty() ? " does not say which port it has open"
                                               : " has its " + PrintableText(held) + " port open, not the " + wanted + " port" +
                                                     cbus + " this command uses") +
                                 "; pinvane-cli release -d serial:" + serial + " ends it"};
}

}  // namespace

CPinChannel CSession::Open()
{
    // Takes the link that Device found, if there is one, and leaves m_held empty, so a second Open
    // has to attach anew.
    std::unique_ptr<CHeldLink> link = std::move(m_held);
    if (!link) {
        Board();  // a faulty board file stops the verb before it opens anything
        link = CHeldLink::Attach(Device(), out, options.Has("session"));
    }
    // No session holds the device, so this process opens it.
    if (!link)
        return OpenDirect();
    // Checked before the channel exists, so that no pin is driven through the wrong port.
    CheckHeldPort(*link, Port());
    return CPinChannel(std::move(link));
}

// All sixteen bits start as drivable; on a CBUS port, WhyNotDriven cuts them down later.
CPinChannel CSession::OpenDirect()
{
    const ListedDevice& device = Device();
    // By what opens exactly the listed device: the choice has refused one that nothing does.
    return CPinChannel(device, Port(), 0xFFFF);
}

// Without names, gives every pin of the port in the port's order; otherwise the pins in the order
// named. One pin under two names is refused.
std::vector<int> CSession::PinsOf(const std::vector<std::string>& names)
{
    std::vector<int> pins;
    if (names.empty()) {
        for (const port::PortPin& pin : Port().pins)
            pins.push_back(pin.bit);
        return pins;
    }
    // Comes before Names, which has to find the device, so a misspelt pin is reported even with
    // nothing plugged in.
    CheckPinsEarly(names);
    const CPinNamer& namer = Names();
    for (const std::string& name : names)
        pins.push_back(namer.Pin(name));
    if (const std::string repeated = RepeatedPin(pins, names); !repeated.empty())
        throw CliExit{kExitUsage, repeated};
    return pins;
}

void CSession::CheckPinsEarly(const std::vector<std::string>& names) const
{
    if (DeviceKnown())
        return;  // the device's own names say more
    // Names that nothing can give, and pins named twice by their chip names.
    const bool nets = NetNamesPossible();
    // These two lists grow together, because RepeatedPin pairs them by index; a name whose pin is
    // not known yet goes into neither.
    std::vector<int> known;
    std::vector<std::string> spellings;
    for (const std::string& name : names) {
        if (const auto pin = EarlyPin(name, nets)) {
            known.push_back(*pin);
            spellings.push_back(name);
        }
    }
    if (const std::string repeated = RepeatedPin(known, spellings); !repeated.empty())
        throw CliExit{kExitUsage, repeated};
}

// Errs towards yes: one .toml file in the folder is enough, whichever device it is for. A yes only
// delays the complaint about an unknown name, whereas a wrong no would refuse a valid net name.
bool CSession::NetNamesPossible() const
{
    if (options.Text("board"))
        return true;
    const std::string folder = UserBoardFolder();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return false;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".toml")
            return true;
    return false;
}

// Tells an unplugged device from another failure. The status alone does not settle it: the device
// must also be absent from a fresh listing, by serial and description. Before a device is chosen
// the answer is false.
bool CSession::DeviceLeft(const CFtException& failure)
{
    // Not found from FT_OpenEx is left out, since there it is a failure to open and not the loss
    // of a device in use.
    const bool lost =
        failure.m_status == FT_IO_ERROR || (failure.m_status == FT_DEVICE_NOT_FOUND && failure.m_function != "FT_OpenEx");
    if (!lost || !m_chosen)
        return false;
    try {
        for (const ListedDevice& d : ListAll())
            if (d.serial == m_chosen->serial && d.description == m_chosen->description)
                return false;
    } catch (CFtException* raised) {
        // The exception is thrown as a pointer, so the catcher has to delete it; the unique_ptr
        // does.
        const std::unique_ptr<CFtException> owned(raised);  // no listing at all: gone as well
    }
    return true;
}

namespace {

// The MPSSE pins of an interface A and of an interface B, whose chip's names differ.
const PortModel& AnyPort(char letter)
{
    // Both models are built once and live until the program ends, so the reference returned stays
    // valid.
    static const PortModel a = port::Mpsse16PortOf(ChipInfo{"unknown", 'A', ""});
    static const PortModel b = port::Mpsse16PortOf(ChipInfo{"unknown", 'B', ""});
    return letter == 'A' ? a : b;
}

// A name that no MPSSE pin has but another kind of port does (D0, RXD, CBUS2, ACBUS8): only the
// device tells whether it is a pin, so it is checked once the device is known.
bool SomePortHasPin(const std::string& name)
{
    // Each chip is tried with all four letters, whichever interfaces it has. A yes merely puts the
    // question off until the device can answer it.
    for (const port::ChipRow& row : port::Chips())
        for (const char letter : {'A', 'B', 'C', 'D'}) {
            const ChipInfo chip{row.name, letter, ""};
            if (port::ParsePin(name, port::PortOf(chip)) || port::ParsePin(name, port::CbusPortOf(chip)))
                return true;
        }
    return false;
}

}  // namespace

// Has three outcomes: the pin, nothing when the name has to wait for the device, or CliExit when
// nothing could give the name. A pin returned with chipOnly set is provisional and must be looked
// up again on the real port.
std::optional<int> EarlyPin(const std::string& name, bool netsPossible, bool* chipOnly)
{
    const auto a = port::ParsePin(name, AnyPort('A'));
    const auto b = port::ParsePin(name, AnyPort('B'));
    // True when just one of the two interfaces knows the name: ADBUS2 belongs to A alone, while a
    // plain 2 fits both.
    if (chipOnly != nullptr)
        *chipOnly = a.has_value() != b.has_value();
    if (a || b)
        return a ? a : b;
    // The name may be a net. chipOnly stays false here, so a caller must test for a missing pin as
    // well.
    if (netsPossible)
        return std::nullopt;
    if (SomePortHasPin(name)) {
        if (chipOnly != nullptr)
            *chipOnly = true;
        return std::nullopt;
    }
    throw CliExit{kExitUsage, "unknown pin '" + PrintableText(name) + "' (" + port::PinList(AnyPort('A')) + ", " +
                                  port::ChipPinName(0, AnyPort('B')) + "-7, " + port::ChipPinName(8, AnyPort('B')) +
                                  "-7, 0-15; other ports: CDBUS0-7, DDBUS0-7, D0-D7, CBUS0-3)"};
}

std::string AssignedName(const std::string& text)
{
    // Without '=' find gives npos and the whole text is the name. One pair of quotes around the
    // name is dropped, so "DATA"=1 gives DATA; the size test keeps a lone quote from counting as
    // both ends.
    std::string name = text.substr(0, text.find('='));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return name;
}

std::optional<std::pair<int, PinValue>> EarlyAssignment(const std::string& text, bool netsPossible, bool* later)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw CliExit{kExitUsage, "'" + PrintableText(text) + "' is not PIN=VALUE"};
    bool chipOnly = false;
    const auto pin = EarlyPin(AssignedName(text), netsPossible, &chipOnly);
    // Parsed even when the pin is unknown, so a bad value is refused before any device is opened.
    // No net's polarity is applied here; ParseAssignment reads the value again with it.
    const auto value = ParsePinValue(text.substr(equals + 1));
    if (!value)
        throw CliExit{kExitUsage, "invalid value '" + PrintableText(text.substr(equals + 1)) +
                                      "' (1/0, high/low, on/off, active/inactive, in)"};
    // Wider than the empty result below: a pin that only some chips have is returned and still
    // marked as waiting.
    if (later != nullptr)
        *later = !pin || chipOnly;
    if (!pin)
        return std::nullopt;
    return std::pair<int, PinValue>{*pin, *value};
}

// Needs a spelling for each pin at the same index. Pins 3, 5, 3 give a message with the first and
// third spellings; an empty result means no repeat.
std::string RepeatedPin(const std::vector<int>& pins, const std::vector<std::string>& spellings)
{
    for (std::size_t i = 0; i < pins.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (pins[k] == pins[i])
                return "'" + PrintableText(spellings[k]) + "' and '" + PrintableText(spellings[i]) + "' are the same pin";
    return "";
}

const PortModel& CSession::Port()
{
    if (!m_port) {
        const ChipInfo& chip = Device().chip;
        // Tested before m_port is set, so a refused option leaves no port behind.
        if (options.Has("cbus") && !port::HasCbusPort(chip))
            throw CliExit{kExitUsage,
                          port::PortOf(chip).Label() + " has no CBUS bit-bang port (FT232R, FT-X and FT232H have one)"};
        m_port = options.Has("cbus") ? port::CbusPortOf(chip) : port::PortOf(chip);
    }
    return *m_port;
}

// The port's own names come first, so a net that shares a pin's name cannot redirect it. Nothing
// is returned for an unknown name and also for a net without a single clear driver.
std::optional<int> CPinNamer::Find(const std::string& name) const
{
    if (const auto pin = port::ParsePin(name, m_port))
        return pin;
    if (m_board == nullptr)
        return std::nullopt;
    const board::Net* net = m_board->NetNamed(name);
    if (net == nullptr)
        return std::nullopt;
    // With one pin there is nothing to choose, so its direction does not matter.
    if (net->pins.size() == 1)
        return m_board->pins[net->pins.front()].pin;
    // A net that joins several pins stands for the one meant to drive it.
    std::optional<int> driver;
    for (const std::size_t i : net->pins) {
        if (m_board->pins[i].direction != board::Direction::Out)
            continue;
        // A second output makes the net ambiguous. Directions In, Out, In give the middle pin; two
        // outputs, or none, give nothing.
        if (driver)
            return std::nullopt;
        driver = m_board->pins[i].pin;
    }
    return driver;
}

int CPinNamer::Pin(const std::string& name) const
{
    if (const auto pin = Find(name))
        return *pin;
    if (m_board != nullptr) {
        // Find failed although the net exists, so it joins several pins without exactly one
        // output; listing them tells the user what to name instead.
        if (const board::Net* net = m_board->NetNamed(name)) {
            std::string pins;
            for (const std::size_t i : net->pins)
                pins += (pins.empty() ? "" : ", ") + PinName(m_board->pins[i].pin);
            throw CliExit{kExitUsage, "net " + PrintableText(name) + " joins " + pins +
                                          " and none alone is its output (direction = \"out\"); name one of the pins"};
        }
    }
    std::string why = port::WhyNotPin(name, m_port);
    if (why.find("CBUS bit-bang") != std::string::npos)
        why += " (--cbus)";
    throw CliExit{kExitUsage, "unknown pin '" + PrintableText(name) + "' (" + (why.empty() ? "" : why + "; ") +
                                  port::PinList(m_port) + (m_board != nullptr ? ", or a net of the board file" : "") + ")"};
}

std::string CPinNamer::Net(int pin) const
{
    const board::PinEntry* entry = m_board != nullptr ? m_board->PinAt(pin) : nullptr;
    return entry != nullptr ? entry->net : std::string();
}

// A pin without a board entry counts as active high.
bool CPinNamer::ActiveLow(int pin) const
{
    const board::PinEntry* entry = m_board != nullptr ? m_board->PinAt(pin) : nullptr;
    return entry != nullptr && entry->activeLow;
}

bool CPinNamer::LeaveAlone(int pin) const
{
    const board::PinEntry* entry = m_board != nullptr ? m_board->PinAt(pin) : nullptr;
    return entry != nullptr && entry->leaveAlone;
}

std::string CPinNamer::Label(int pin, const std::string& typed) const { return Labelled(pin, typed, false); }

std::string CPinNamer::Quoted(int pin, const std::string& typed) const { return Labelled(pin, typed, true); }

// Shows what the user typed, else the net, else the pin's name, and adds the other half in
// brackets if the pin has a net. For a pin on net RESET, typing 3 gives 3(RESET), while typing
// RESET or nothing gives RESET with the pin's name in brackets. Quotes go around the first part
// only.
std::string CPinNamer::Labelled(int pin, const std::string& typed, bool quoted) const
{
    const std::string net = Net(pin);
    const std::string shown = PrintableText(!typed.empty() ? typed : !net.empty() ? net : PinName(pin));
    const std::string name = quoted ? "\"" + shown + "\"" : shown;
    if (net.empty())
        return name;
    return name + "(" + PrintableText(typed.empty() || typed == net ? PinName(pin) : net) + ")";
}

// activeLow turns the logical words round and leaves high and low as they are: on an active-low
// pin 1 gives Low, yet high still gives High. Matching is exact, so High with a capital is no
// value.
std::optional<PinValue> ParsePinValue(const std::string& text, bool activeLow)
{
    // high and low are electrical; the others logical, as gpioset reads them.
    if (text == "high")
        return PinValue::High;
    if (text == "low")
        return PinValue::Low;
    if (text == "in")
        return PinValue::Input;
    for (const char* word : {"1", "on", "active", "true"})
        if (text == word)
            return activeLow ? PinValue::Low : PinValue::High;
    for (const char* word : {"0", "off", "inactive", "false"})
        if (text == word)
            return activeLow ? PinValue::High : PinValue::Low;
    return std::nullopt;
}

std::pair<int, PinValue> ParseAssignment(const std::string& text, const CPinNamer& names)
{
    // The first '=' splits the text, so A=1=0 has the value 1=0 and is refused.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw CliExit{kExitUsage, "'" + PrintableText(text) + "' is not PIN=VALUE"};
    // The pin has to be found first, because its polarity decides what the value means.
    const int pin = names.Pin(AssignedName(text));
    const auto value = ParsePinValue(text.substr(equals + 1), names.ActiveLow(pin));
    if (!value)
        throw CliExit{kExitUsage, "invalid value '" + PrintableText(text.substr(equals + 1)) +
                                      "' (1/0, high/low, on/off, active/inactive, in)"};
    return {pin, *value};
}

}  // namespace cli
