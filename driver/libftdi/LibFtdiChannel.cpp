#include "LibFtdiChannel.h"

#include "AccessHint.h"
#include "DeviceEnumeration.h"
#include "StatusMapping.h"
#include "driver/Clock.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <sys/time.h>

namespace {

// The vendor driver's time-outs before FT_SetTimeouts is called; also what a write time-out
// of 0 stands for, so that a write can never block for good.
constexpr std::uint32_t kDefaultTimeoutMs = 300;

// One IN transfer: a multiple of both packet sizes (64 full speed, 512 high speed).
constexpr int kInTransferBytes = 4096;

// The longest a read waits in libusb before it looks at the clock again.
constexpr std::uint64_t kReadSliceMicros = 1000;

// How long a cancelled IN transfer may take to come back.
constexpr int kStopPolls = 200;
constexpr std::uint64_t kStopPollMicros = 10000;

}  // namespace

FT_STATUS CLibFtdiChannel::Open(const std::function<bool(const FtdiInterfaceEntry&)>& wanted, const std::string& what,
                                std::unique_ptr<CLibFtdiChannel>& channel, bool& denied)
{
    denied = false;
    std::unique_ptr<CLibFtdiChannel> self(new CLibFtdiChannel);
    self->m_ftdi = ftdi_new();
    if (self->m_ftdi == nullptr)
        return FT_INSUFFICIENT_RESOURCES;

    CFtdiEnumeration devices;
    if (const FT_STATUS status = devices.Enumerate(self->m_ftdi); status != FT_OK)
        return status;
    const auto& entries = devices.Entries();
    const auto match = std::find_if(entries.begin(), entries.end(), wanted);
    if (match == entries.end())
        return FT_DEVICE_NOT_FOUND;

    ftdi_set_interface(self->m_ftdi, static_cast<ftdi_interface>(INTERFACE_A + match->interfaceIndex));
    // Detach the kernel's serial driver from this interface only, and give it back on close.
    self->m_ftdi->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    const int opened = ftdi_usb_open_dev(self->m_ftdi, match->device);
    if (opened != 0) {
        // libftdi keeps libusb's reason for a failed libusb_open to itself: ask libusb again.
        int why = 0;
        if (opened == -4) {
            libusb_device_handle* probe = nullptr;
            why = libusb_open(match->device, &probe);
            if (why == LIBUSB_SUCCESS)
                libusb_close(probe);
        }
        if (why == LIBUSB_ERROR_ACCESS || opened == -8) {
            std::string detail = ftdi_get_error_string(self->m_ftdi);
            if (why != 0)
                detail += std::string(": ") + libusb_error_name(why);
            PrintAccessDeniedHint("cannot open " + what, detail);
            denied = true;
        }
        return StatusFromFtdi(FtdiCall::OpenDev, opened, why);
    }

    self->m_readTimeoutMs = kDefaultTimeoutMs;
    self->m_writeTimeoutMs = kDefaultTimeoutMs;
    self->m_ftdi->usb_write_timeout = static_cast<int>(kDefaultTimeoutMs);
    self->m_in = libusb_alloc_transfer(0);
    if (self->m_in == nullptr)
        return FT_INSUFFICIENT_RESOURCES;
    self->m_inBuffer.resize(kInTransferBytes);
    channel = std::move(self);
    return FT_OK;
}

CLibFtdiChannel::~CLibFtdiChannel() { Close(); }

void CLibFtdiChannel::Close()
{
    if (m_ftdi == nullptr)
        return;
    StopIn();
    ftdi_usb_close(m_ftdi);  // fails only when the device is gone; nothing is left to undo then
    // Closing the handle takes a transfer whose cancel never came back off libusb's list, so it
    // can be freed now in any case; the context it belongs to goes with ftdi_free.
    if (m_in != nullptr)
        libusb_free_transfer(m_in);
    m_in = nullptr;
    m_inFlight = false;
    ftdi_free(m_ftdi);
    m_ftdi = nullptr;
}

void CLibFtdiChannel::StartIn()
{
    // Not before the first read: until then the bring-up's reset and purge would only have
    // to cancel it and submit it again, two more USB round trips each.
    if (!m_inStarted) {
        m_inStarted = true;
        SubmitIn();
    }
}

void CLibFtdiChannel::SubmitIn()
{
    libusb_fill_bulk_transfer(m_in, m_ftdi->usb_dev, static_cast<unsigned char>(m_ftdi->out_ep), m_inBuffer.data(),
                              static_cast<int>(m_inBuffer.size()), &CLibFtdiChannel::OnInTransfer, this, 0);
    const int submitted = libusb_submit_transfer(m_in);
    if (submitted == LIBUSB_SUCCESS)
        m_inFlight = true;
    else
        m_failure = StatusFromLibUsb(submitted);
}

void CLibFtdiChannel::OnInTransfer(libusb_transfer* transfer)
{
    auto* self = static_cast<CLibFtdiChannel*>(transfer->user_data);
    self->m_inFlight = false;
    switch (transfer->status) {
    case LIBUSB_TRANSFER_COMPLETED:
        self->m_queue.AppendPackets(transfer->buffer, static_cast<std::size_t>(transfer->actual_length),
                                    static_cast<std::size_t>(self->m_ftdi->max_packet_size));
        if (!self->m_stopping)
            self->SubmitIn();
        break;
    case LIBUSB_TRANSFER_TIMED_OUT:
        if (!self->m_stopping)
            self->SubmitIn();
        break;
    case LIBUSB_TRANSFER_CANCELLED:
        break;  // StopIn asked for it
    default:
        self->m_failure = StatusFromTransfer(transfer->status);
        break;
    }
}

void CLibFtdiChannel::Poll(std::uint64_t micros)
{
    timeval wait{};
    wait.tv_sec = static_cast<time_t>(micros / 1000000u);
    wait.tv_usec = static_cast<suseconds_t>(micros % 1000000u);
    libusb_handle_events_timeout_completed(m_ftdi->usb_ctx, &wait, nullptr);
}

bool CLibFtdiChannel::StopIn()
{
    if (m_inFlight) {
        // The transfer may still complete with data that arrived before the cancel; the caller
        // drops it with the queue. A cancel asked for before (an earlier StopIn that gave up)
        // is only waited for again.
        m_stopping = true;
        libusb_cancel_transfer(m_in);
        for (int i = 0; i < kStopPolls && m_inFlight; ++i)
            Poll(kStopPollMicros);
        if (m_inFlight) {
            // Resubmitting it would fail as busy; a late return must not resubmit it either.
            m_failure = FT_IO_ERROR;
            return false;
        }
    }
    m_stopping = false;
    return true;
}

FT_STATUS CLibFtdiChannel::Reset()
{
    if (!StopIn())
        return m_failure;
    const int result = ftdi_usb_reset(m_ftdi);
    m_queue.Clear();
    m_failure = FT_OK;
    if (m_inStarted)
        SubmitIn();
    if (result != 0)
        return StatusFromFtdi(FtdiCall::Reset, result);
    return m_failure;
}

FT_STATUS CLibFtdiChannel::SetLatencyTimer(std::uint8_t latencyMs)
{
    return StatusFromFtdi(FtdiCall::Latency, ftdi_set_latency_timer(m_ftdi, latencyMs));
}

FT_STATUS CLibFtdiChannel::SetBitMode(std::uint8_t mask, std::uint8_t mode)
{
    return StatusFromFtdi(FtdiCall::BitMode, ftdi_set_bitmode(m_ftdi, mask, mode));
}

FT_STATUS CLibFtdiChannel::ReadPins(std::uint8_t& pins)
{
    unsigned char levels = 0;
    const FT_STATUS status = StatusFromFtdi(FtdiCall::Pins, ftdi_read_pins(m_ftdi, &levels));
    if (status == FT_OK)
        pins = levels;
    return status;
}

FT_STATUS CLibFtdiChannel::ReadEeprom(std::vector<std::uint8_t>& image)
{
    constexpr int kMaxEeprom = 256;  // what ftdi_read_eeprom reads (libftdi's FTDI_MAX_EEPROM_SIZE)
    // ftdi_read_eeprom only reads (one control request per word) and guesses the size from
    // repeats: -1 for a blank EEPROM, whose bytes are all read all the same. Its decoder is not
    // used: it prints to the standard error, reads before its buffer for a blank one and keys
    // off libftdi's chip type, which the HP/HA chips do not set.
    if (const FT_STATUS status = StatusFromFtdi(FtdiCall::Pins, ftdi_read_eeprom(m_ftdi)); status != FT_OK)
        return status;
    int size = 0;
    if (ftdi_get_eeprom_value(m_ftdi, CHIP_SIZE, &size) != 0 || size <= 0 || size > kMaxEeprom)
        size = kMaxEeprom;
    image.assign(static_cast<std::size_t>(kMaxEeprom), 0);
    if (ftdi_get_eeprom_buf(m_ftdi, image.data(), kMaxEeprom) != 0)
        return FT_EEPROM_READ_FAILED;
    image.resize(static_cast<std::size_t>(size));
    return FT_OK;
}

FT_STATUS CLibFtdiChannel::Purge(std::uint32_t mask)
{
    // FT_PURGE_RX is the chip's receive side, data on its way to us: libftdi's tciflush (its
    // old ftdi_usb_purge_rx_buffer had the two swapped).
    int result = 0;
    if (mask & FT_PURGE_TX)
        result = ftdi_tcoflush(m_ftdi);
    if (result == 0 && (mask & FT_PURGE_RX)) {
        if (!StopIn())
            return m_failure;
        result = ftdi_tciflush(m_ftdi);
        m_queue.Clear();
        m_failure = FT_OK;
        if (m_inStarted)
            SubmitIn();
        if (result == 0)
            return m_failure;
    }
    return StatusFromFtdi(FtdiCall::Flush, result);
}

FT_STATUS CLibFtdiChannel::SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs)
{
    m_readTimeoutMs = readMs;
    m_writeTimeoutMs = writeMs != 0 ? writeMs : kDefaultTimeoutMs;
    // libftdi's control requests wait as long as a write may.
    m_ftdi->usb_write_timeout = static_cast<int>(std::min<std::uint32_t>(m_writeTimeoutMs, 0x7fffffff));
    return FT_OK;
}

FT_STATUS CLibFtdiChannel::Write(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& written)
{
    written = 0;
    if (m_failure != FT_OK)
        return m_failure;
    const auto chunkMax = static_cast<std::uint32_t>(std::max(m_ftdi->writebuffer_chunksize, 64u));
    while (written < length) {
        const std::uint32_t chunk = std::min(length - written, chunkMax);
        int done = 0;
        // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
        const int result =
            libusb_bulk_transfer(m_ftdi->usb_dev, static_cast<unsigned char>(m_ftdi->in_ep),
                                 const_cast<std::uint8_t*>(buffer + written), static_cast<int>(chunk), &done, m_writeTimeoutMs);
        written += static_cast<std::uint32_t>(std::max(done, 0));
        // A time-out is a failure too: the bytes that did not go out would otherwise be lost
        // without a word, and an answer awaited for them would never come.
        if (result != LIBUSB_SUCCESS)
            return StatusFromLibUsb(result);
    }
    return FT_OK;
}

FT_STATUS CLibFtdiChannel::Read(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& read)
{
    read = 0;
    StartIn();
    Poll(0);
    read = m_queue.Take(buffer, length);
    const std::uint64_t start = Clock().NowMicros();
    const std::uint64_t limit = std::uint64_t{m_readTimeoutMs} * 1000u;
    while (read < length) {
        if (m_failure != FT_OK)
            return m_failure;
        const std::uint64_t elapsed = Clock().NowMicros() - start;
        if (elapsed >= limit)
            break;  // the vendor driver's time-out: FT_OK with fewer bytes
        const std::uint64_t slice = std::min(limit - elapsed, kReadSliceMicros);
        Poll(slice);
        const std::uint32_t got = m_queue.Take(buffer + read, length - read);
        read += got;
        if (got == 0)
            Clock().Spend(slice);  // a virtual clock moves on by the wait; real time passed by itself
    }
    return FT_OK;
}

FT_STATUS CLibFtdiChannel::QueueStatus(std::uint32_t& queued)
{
    queued = 0;
    StartIn();
    Poll(0);
    if (m_queue.Size() == 0 && m_failure != FT_OK)
        return m_failure;
    queued = m_queue.Size();
    return FT_OK;
}
