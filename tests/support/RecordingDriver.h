#pragma once
// A driver that records every call, answers from a script, and fails where it is told to.
// It charges each call a little time on the current clock, so that busy polls move on under a
// virtual clock as they do against real hardware.
#include "driver/FtDriver.h"
#include "driver/PortAccess.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct RecordedCall {
    std::string function;
    FT_HANDLE handle = nullptr;
    std::vector<std::uint8_t> bytes;  // FT_Write's buffer, FT_OpenEx's name
    std::uint32_t first = 0;          // latency, mask, read time-out, flags, length, list index
    std::uint32_t second = 0;         // mode, write time-out, FT_OpenEx's location id

    bool operator==(const RecordedCall&) const = default;
};

class CRecordingDriver final : public IFtDriver, public IFtPortAccess {
public:
    FT_STATUS FT_OpenEx(const void* name, std::uint32_t flags, FT_HANDLE* handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;
    FT_STATUS FT_ResetDevice(FT_HANDLE handle) override;
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) override;
    FT_STATUS FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode) override;
    FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t length, std::uint32_t* written) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t length, std::uint32_t* read) override;
    FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued) override;
    FT_STATUS FT_ListDevices(void* first, void* second, std::uint32_t flags) override;
    FT_STATUS FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins) override;
    FT_STATUS ReadEeprom(FT_HANDLE handle, std::vector<std::uint8_t>& image) override;

    std::uint8_t pinsToRead = 0;       // what FT_GetBitMode answers
    std::vector<std::uint8_t> eeprom;  // what ReadEeprom answers; empty: FT_EEPROM_NOT_PRESENT

    // The n-th call (1-based) of the function returns the status; n = 0 fails every call from now on.
    void Fail(const std::string& function, FT_STATUS status, int nth = 1);

    // Bytes waiting in the receive queue.
    void Queue(std::vector<std::uint8_t> bytes) { m_rx.insert(m_rx.end(), bytes.begin(), bytes.end()); }
    // Bytes that reach the receive queue once the clock shows the given time.
    void QueueAt(std::uint64_t micros, std::vector<std::uint8_t> bytes) { m_later.push_back({micros, std::move(bytes)}); }
    // Called with every written buffer; may queue answers.
    void OnWrite(std::function<void(const std::vector<std::uint8_t>&)> hook) { m_onWrite = std::move(hook); }
    // Answers like the MPSSE: bad opcodes with 0xFA and the byte, pin reads with the given levels,
    // Send Immediate with nothing.
    void AnswerLikeMpsse(std::uint8_t lowPins = 0xFF, std::uint8_t highPins = 0xFF);

    // Called after each call has been recorded, before it is answered.
    std::function<void(const RecordedCall&)> onCall;

    std::vector<RecordedCall> calls;
    std::vector<std::pair<std::string, std::string>> devices;  // description, serial number
    // Each device's location id, in the order of devices; without them location requests are refused.
    std::vector<std::uint32_t> locations;
    FT_HANDLE handleToGive = reinterpret_cast<FT_HANDLE>(std::uintptr_t{0x5150});
    std::uint32_t shortWrite = 0;        // when non-zero, every write reports at most this count
    bool readDeliversNothing = false;    // FT_Read succeeds but hands back no byte
    std::uint64_t callCostMicros = 100;  // clock time each call takes
    std::uint64_t queryCostMicros = 0;   // extra clock time each queue query takes
    int dirtyOutValues = 0;              // out values that reached the driver other than 0

    // Every byte written, in order, across all writes.
    std::vector<std::uint8_t> Wire() const;
    std::vector<std::string> Functions() const;
    // Calls made to the function.
    int Count(const std::string& function) const;
    // Pin exchanges written: writes that start with the low group's set command.
    int Exchanges() const;
    // The bytes of the last write that starts with the opcode; empty when there is none.
    std::vector<std::uint8_t> LastWrite(std::uint8_t opcode) const;

private:
    FT_STATUS Enter(const std::string& function);
    void Deliver();

    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> m_later;

    std::deque<std::uint8_t> m_rx;
    std::function<void(const std::vector<std::uint8_t>&)> m_onWrite;
    struct Failure {
        FT_STATUS status;
        int nth;
    };
    std::map<std::string, Failure> m_failures;
    std::map<std::string, int> m_counts;
};
