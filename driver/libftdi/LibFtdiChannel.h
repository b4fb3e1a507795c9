#pragma once
// One opened interface of an FTDI chip: its libftdi context, a bulk IN transfer that is always
// outstanding from the first read or queue query on and feeds the receive queue, and the
// time-outs of the vendor driver's calls.
#include "ReceiveQueue.h"
#include "driver/FtTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ftdi_context;
struct FtdiInterfaceEntry;
struct libusb_transfer;

class CLibFtdiChannel {
public:
    ~CLibFtdiChannel();
    CLibFtdiChannel(const CLibFtdiChannel&) = delete;
    CLibFtdiChannel& operator=(const CLibFtdiChannel&) = delete;

    // Opens the first listed interface that `wanted` accepts: claims it, detaching the kernel's
    // serial driver from it alone until Close. what: the device as the access hint names it.
    // denied: whether the failure was a refusal of access (the hint is printed then).
    static FT_STATUS Open(const std::function<bool(const FtdiInterfaceEntry&)>& wanted, const std::string& what,
                          std::unique_ptr<CLibFtdiChannel>& channel, bool& denied);

    // Releases the interface (the kernel driver re-attaches) and frees everything.
    void Close();

    FT_STATUS Reset();
    FT_STATUS SetLatencyTimer(std::uint8_t latencyMs);
    FT_STATUS SetBitMode(std::uint8_t mask, std::uint8_t mode);
    FT_STATUS Purge(std::uint32_t mask);
    FT_STATUS SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs);
    FT_STATUS Write(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& written);
    FT_STATUS Read(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& read);
    FT_STATUS QueueStatus(std::uint32_t& queued);
    // The pin-read request (READ_PINS), and the EEPROM word by word as libftdi reads it.
    FT_STATUS ReadPins(std::uint8_t& pins);
    FT_STATUS ReadEeprom(std::vector<std::uint8_t>& image);

private:
    CLibFtdiChannel() = default;

    static void OnInTransfer(libusb_transfer* transfer);
    void StartIn();
    void SubmitIn();
    // Cancels the IN transfer and waits for it to finish. False when it does not come back:
    // libusb still holds it, so it is not submitted again and the channel has failed.
    bool StopIn();
    void Poll(std::uint64_t micros);  // handles finished transfers, waiting at most micros

    ftdi_context* m_ftdi = nullptr;
    libusb_transfer* m_in = nullptr;
    std::vector<std::uint8_t> m_inBuffer;
    bool m_inStarted = false;  // the IN transfer has been submitted once: resubmit it after a reset or purge
    bool m_inFlight = false;
    bool m_stopping = false;      // the IN transfer is being cancelled: do not resubmit
    FT_STATUS m_failure = FT_OK;  // sticky: the IN side has failed (device gone, cancel lost)
    CReceiveQueue m_queue;
    std::uint32_t m_readTimeoutMs = 0;
    std::uint32_t m_writeTimeoutMs = 0;
};
