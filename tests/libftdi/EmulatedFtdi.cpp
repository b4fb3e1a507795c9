/*
 * Answers USB traffic as a chip would, from descriptors built on demand and one simulated port per
 * interface. Setup packets come in through Control, which configures a port by the channel in the
 * request's index; bulk transfers find theirs by endpoint number. Bytes written by BulkOut go into
 * the port, and BulkIn later takes the port's answers out, framed in packets with status bytes.
 * One mutex guards the ports, the request log and the EEPROM. The private helpers do not lock, so
 * their callers hold it, and it is not recursive: a locking method must not call another one.
 */
#include "EmulatedFtdi.h"

#include "driver/Clock.h"
#include "port/PortModel.h"
#include "sim/EepromImages.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kModemStatus[2] = {0x32, 0x60};  // what an idle H-series chip reports

// Low byte first, the order of USB descriptor fields: 0x0403 becomes 03 04.
void Put16(std::vector<std::uint8_t>& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

CEmulatedFtdi::Interface::Interface(bool hasMpsse, const sim::CChipPort::Ability& ability) : port(hasMpsse, &SteadyClock())
{
    port.SetAbility(ability);
    port.Board().Loopback();
}

CEmulatedFtdi::CEmulatedFtdi(EmulatedChip chip, EmulatedStrings strings) : m_chip(chip), m_strings(std::move(strings))
{
    // With the room reserved, adding an interface moves none of those before it. The vector keeps
    // its size after the constructor, so references and pointers into it stay valid for the
    // object's life.
    m_interfaces.reserve(static_cast<std::size_t>(chip.interfaces));
    // Each interface has what the chip its release number names has there.
    for (int i = 0; i < chip.interfaces; ++i) {
        const port::ChipInfo info{port::ChipOfRelease(chip.bcdDevice), static_cast<char>('A' + i), m_strings.product};
        const port::PortModel model = port::PortOf(info);
        sim::CChipPort::Ability ability;
        ability.highByte = model.kind != port::PortKind::Mpsse8;
        if (!port::IsMpsse(model.kind))
            ability.dataPins = static_cast<std::uint8_t>(model.mask & 0xFF);
        ability.cbus = port::HasCbusPort(info);
        ability.cbusIo = 0;  // a blank EEPROM: the chip's defaults, no CBUS pin I/O
        // Both must hold: the chip has an MPSSE, and the port model gives one to this very
        // interface, since a chip may have channels without it.
        m_interfaces.emplace_back(chip.hasMpsse && port::IsMpsse(model.kind), ability);
    }
}

std::vector<std::uint8_t> CEmulatedFtdi::Descriptors() const
{
    std::vector<std::uint8_t> d = {18, 1};
    Put16(d, 0x0200);                           // bcdUSB
    d.insert(d.end(), {0x00, 0x00, 0x00, 64});  // class, subclass, protocol, bMaxPacketSize0
    Put16(d, 0x0403);
    Put16(d, m_chip.productId);
    Put16(d, m_chip.bcdDevice);
    // String indices for manufacturer, product and serial, then the number of configurations.
    // Index 0 tells the host that there is no serial string, so an empty serial is never offered
    // as string 3.
    d.insert(d.end(), {1, 2, static_cast<std::uint8_t>(m_strings.serial.empty() ? 0 : 3), 1});

    // The configuration's total length: 9 bytes for its own header, then for each interface 9 plus
    // two endpoint descriptors of 7. One interface gives 32, two give 55, four give 101. It must
    // change along with anything added below, because hosts read as many bytes as it says.
    const auto total = static_cast<std::uint16_t>(9 + m_chip.interfaces * (9 + 2 * 7));
    d.insert(d.end(), {9, 2});
    Put16(d, total);
    d.insert(d.end(), {static_cast<std::uint8_t>(m_chip.interfaces), 1, 0, 0x80, 50});
    for (int i = 0; i < m_chip.interfaces; ++i) {
        d.insert(d.end(), {9, 4, static_cast<std::uint8_t>(i), 0, 2, 0xFF, 0xFF, 0xFF, 2});
        // Interface i gets IN endpoint 0x81 + 2i and OUT endpoint 0x02 + 2i: 0x81 and 0x02 for the
        // first, 0x83 and 0x04 for the second. ForEndpoint reverses this numbering, so the two
        // must change together.
        for (const std::uint8_t endpoint : {static_cast<std::uint8_t>(0x81 + 2 * i), static_cast<std::uint8_t>(0x02 + 2 * i)}) {
            d.insert(d.end(), {7, 5, endpoint, 0x02});
            Put16(d, static_cast<std::uint16_t>(m_chip.packetSize));
            d.push_back(0);
        }
    }
    return d;
}

std::vector<std::uint8_t> CEmulatedFtdi::StringDescriptor(int index) const
{
    if (index == 0)
        return {4, 3, 0x09, 0x04};  // English (United States)
    const std::string& text = index == 1 ? m_strings.manufacturer : index == 2 ? m_strings.product : m_strings.serial;
    // The length byte counts the 2 header bytes and 2 per character: 126 characters give 254,
    // while 127 would give 256 and no longer fit.
    const std::size_t chars = std::min<std::size_t>(text.size(), 126);
    std::vector<std::uint8_t> d = {static_cast<std::uint8_t>(2 + 2 * chars), 3};
    // Each byte becomes one UTF-16 unit. The cast to unsigned comes first so that a byte above
    // 0x7F is not sign-extended into the high half.
    for (std::size_t i = 0; i < chars; ++i)
        Put16(d, static_cast<std::uint8_t>(text[i]));
    return d;
}

bool CEmulatedFtdi::Control(const std::uint8_t setup[8], const std::uint8_t* out, std::vector<std::uint8_t>& in)
{
    (void)out;
    const std::uint8_t type = setup[0];
    const std::uint8_t request = setup[1];
    // Setup fields are little-endian: bytes FF 02 here give 0x02FF, which SET_BITMODE below splits
    // into mode 2 and mask 0xFF.
    const auto value = static_cast<std::uint16_t>(setup[2] | setup[3] << 8);
    const auto index = static_cast<std::uint16_t>(setup[4] | setup[5] << 8);
    const auto length = static_cast<std::size_t>(setup[6] | setup[7] << 8);
    std::lock_guard lock(m_mutex);
    in.clear();

    if (type == 0x80 && request == 6) {  // GET_DESCRIPTOR
        const int kind = value >> 8;
        if (kind == 1 || kind == 2) {
            const std::vector<std::uint8_t> all = Descriptors();
            // Descriptors() is one blob: the first 18 bytes are the device descriptor, the rest is
            // the configuration.
            in.assign(kind == 1 ? all.begin() : all.begin() + 18, kind == 1 ? all.begin() + 18 : all.end());
        } else if (kind == 3 && m_strings.readable && (value & 0xFF) <= 3) {
            in = StringDescriptor(value & 0xFF);
        } else {
            return false;
        }
    } else if (type == 0x80 && request == 0) {  // GET_STATUS
        in = {0, 0};
    } else if (type == 0x80 && request == 8) {  // GET_CONFIGURATION
        in = {1};
    } else if (type == 0x00 && request == 9) {  // SET_CONFIGURATION
    } else if (type == 0x40) {                  // vendor requests to the chip
        // Logged before it is carried out, so a request that then stalls is in the log too. Reads
        // (0xC0) are not logged.
        m_requests.push_back({request, value, index});
        Interface& chosen = ForIndex(index);
        if (request == 0x00) {  // SIO reset (0) empties both ways; tcoflush (1) and tciflush (2) one each
            if (value == 0 || value == 1)
                chosen.port.PurgeTransmit();
            if (value == 0 || value == 2)
                chosen.port.PurgeReceive();
        } else if (request == 0x09) {  // SET_LATENCY_TIMER: ms in the low byte
            chosen.port.SetLatency(static_cast<std::uint8_t>(value & 0xFF));
        } else if (request == 0x0B) {  // SET_BITMODE: mode << 8 | mask
            chosen.bitMode = static_cast<std::uint8_t>(value >> 8);
            if (!chosen.port.SetBitMode(static_cast<std::uint8_t>(value & 0xFF), chosen.bitMode))
                return false;
        }
    } else if (type == 0xC0) {  // vendor requests from the chip
        if (request == 0x0A)    // GET_LATENCY_TIMER
            in = {ForIndex(index).port.Latency()};
        else if (request == 0x0C)  // READ_PINS
            in = {ForIndex(index).port.ReadPins()};
        else if (request == 0x90) {  // READ_EEPROM: the word at index
            // An EEPROM smaller than the address wraps round, as the serial EEPROMs do.
            if (m_eeprom.size() < 2) {
                in = {0xFF, 0xFF};
            } else {
                // The word address is doubled to a byte address and wrapped at the even part of
                // the size: with 128 bytes, word 0x40 is byte 128 and reads byte 0 again. The size
                // check above keeps the divisor from being zero.
                const std::size_t at = (2u * index) % (m_eeprom.size() & ~std::size_t{1});
                in = {m_eeprom[at], m_eeprom[at + 1]};
            }
        } else if (request == 0x05)
            in.assign(std::begin(kModemStatus), std::end(kModemStatus));
        else
            in.assign(length, 0xFF);
    } else {
        return false;
    }
    // The host must not get more than it asked for; a shorter answer is left as it is. This also
    // serves hosts that read only the 9-byte configuration header first to learn the total length.
    if (in.size() > length)
        in.resize(length);
    return true;
}

CEmulatedFtdi::Interface& CEmulatedFtdi::ForIndex(std::uint16_t index)
{
    // The low byte names the channel from 1 (A); 0 means the one interface of a single chip.
    const std::size_t which = (index & 0xFF) >= 1 ? (index & 0xFF) - 1u : 0u;
    // A channel past the last one falls back to the last: index 5 on a two-interface chip reaches
    // B.
    return m_interfaces[std::min(which, m_interfaces.size() - 1)];
}

CEmulatedFtdi::Interface* CEmulatedFtdi::ForEndpoint(std::uint8_t endpoint)
{
    // Drops the direction bit, then pairs the numbers: 0x81 and 0x02 give 0, 0x83 and 0x04 give 1.
    // Endpoint 0 wraps round to a huge unsigned value and so yields null, as does a number past
    // the last interface.
    const std::size_t which = ((endpoint & 0x7F) - 1u) / 2u;
    return which < m_interfaces.size() ? &m_interfaces[which] : nullptr;
}

void CEmulatedFtdi::BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length)
{
    std::lock_guard lock(m_mutex);
    if (Interface* target = ForEndpoint(endpoint); target != nullptr) {
        // Kept whole, one entry per transfer, so a later purge of the port does not remove it from
        // what BulkOutTransfers returns.
        target->bulkOut.emplace_back(data, data + length);
        target->port.Write(data, length);  // outside MPSSE mode they leave as UART data nobody listens to
    }
}

bool CEmulatedFtdi::BulkIn(std::uint8_t endpoint, std::size_t capacity, std::vector<std::uint8_t>& packet)
{
    std::lock_guard lock(m_mutex);
    Interface* source = ForEndpoint(endpoint);
    packet.clear();
    if (source == nullptr || capacity < 2)
        return false;
    // Read under the lock, so it is not earlier than the lastPacketMicros another call stored, and
    // the unsigned difference below cannot wrap.
    const std::uint64_t now = SteadyClock().NowMicros();
    if (source->port.Ready() == 0) {
        // At least a millisecond apart, so that latency 0 does not flood the host.
        const std::uint64_t period = std::max<std::uint64_t>(source->port.Latency(), 1) * 1000u;
        if (now - source->lastPacketMicros < period)
            return false;
        packet.assign(std::begin(kModemStatus), std::end(kModemStatus));
        source->lastPacketMicros = now;
        return true;
    }
    // Data restarts the latency period too: with latency 16, the next bare status packet comes no
    // sooner than 16000 microseconds after this one.
    source->lastPacketMicros = now;
    const auto packetSize = static_cast<std::size_t>(m_chip.packetSize);
    // Goes on only if there is room for more than the status bytes, so room below is at least 1.
    // With 512-byte packets, a capacity of 4096 and 600 bytes ready, the first packet carries 2 +
    // 510 and the second 2 + 90, 604 bytes in all.
    while (capacity - packet.size() > 2 && (packet.empty() || source->port.Ready() > 0)) {
        const std::size_t start = packet.size();
        const std::size_t room = std::min(packetSize, capacity - start) - 2;
        packet.resize(start + 2 + room);
        std::copy(std::begin(kModemStatus), std::end(kModemStatus), packet.begin() + static_cast<std::ptrdiff_t>(start));
        const std::size_t taken = source->port.Take(packet.data() + start + 2, room);
        packet.resize(start + 2 + taken);
        if (taken < packetSize - 2)
            break;  // a short packet ends the transfer
    }
    return true;
}

bool CEmulatedFtdi::KernelDriverBound(int interface) const
{
    std::lock_guard lock(m_mutex);
    // at() throws std::out_of_range for an interface the chip lacks; a negative number becomes a
    // huge index and throws as well. The other accessors by interface number do the same.
    return m_interfaces.at(static_cast<std::size_t>(interface)).kernelDriver;
}

void CEmulatedFtdi::SetKernelDriverBound(int interface, bool bound)
{
    std::lock_guard lock(m_mutex);
    m_interfaces.at(static_cast<std::size_t>(interface)).kernelDriver = bound;
}

std::vector<VendorRequest> CEmulatedFtdi::VendorRequests() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock, so the caller can walk it while the worker thread adds
    // requests.
    return m_requests;
}

std::vector<std::vector<std::uint8_t>> CEmulatedFtdi::BulkOutTransfers(int interface) const
{
    std::lock_guard lock(m_mutex);
    return m_interfaces.at(static_cast<std::size_t>(interface)).bulkOut;
}

std::uint16_t CEmulatedFtdi::Outputs(int interface) const
{
    std::lock_guard lock(m_mutex);
    return m_interfaces.at(static_cast<std::size_t>(interface)).port.Processor().Outputs();
}

void CEmulatedFtdi::SetBoard(int interface, const sim::CBoard& board)
{
    std::lock_guard lock(m_mutex);
    m_interfaces.at(static_cast<std::size_t>(interface)).port.Board() = board;
}

void CEmulatedFtdi::SetTiming(int interface, const sim::MpsseTiming& timing)
{
    std::lock_guard lock(m_mutex);
    m_interfaces.at(static_cast<std::size_t>(interface)).port.SetTiming(timing);
}

std::uint16_t CEmulatedFtdi::DrivenLevels(int interface) const
{
    std::lock_guard lock(m_mutex);
    return m_interfaces.at(static_cast<std::size_t>(interface)).port.Processor().Data();
}

void CEmulatedFtdi::SetEeprom(std::vector<std::uint8_t> image)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_eeprom = std::move(image);
    // The chip reads which CBUS pins are I/O from it at power-up.
    for (std::size_t i = 0; i < m_interfaces.size(); ++i) {
        const port::ChipInfo info{port::ChipOfRelease(m_chip.bcdDevice), static_cast<char>('A' + i), m_strings.product};
        // Runs after m_eeprom is replaced, since the pins are worked out from the new image. It
        // takes effect at once, without a new plug-in.
        m_interfaces[i].port.SetCbusIo(sim::CbusIoOf(info, m_eeprom));
    }
}

std::uint8_t CEmulatedFtdi::BitMode(int interface) const
{
    std::lock_guard lock(m_mutex);
    return m_interfaces.at(static_cast<std::size_t>(interface)).bitMode;
}
