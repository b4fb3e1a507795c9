/*
 * Plays the FTDI driver for tests: each entry point appends its call to calls, passes through
 * Enter, and answers from what the test has set up. Enter hands the newest entry of calls to the
 * test's hook, so recording has to come first. Received bytes leave from m_rx, which Queue fills
 * at once and Deliver fills as the current clock moves on. The query methods work from calls
 * alone, so clearing calls resets them, while the counts behind Fail run on.
 */
#include "RecordingDriver.h"

#include "driver/Clock.h"

#include <algorithm>
#include <cstring>

// Returns the status scripted for this call, or FT_OK. Failed calls are counted and cost time too.
// A failure set for a single call stays stored after it strikes, but the count has then moved past
// it.
FT_STATUS CRecordingDriver::Enter(const std::string& function)
{
    if (onCall)
        onCall(calls.back());
    Clock().Spend(callCostMicros);
    const int count = ++m_counts[function];
    const auto it = m_failures.find(function);
    if (it == m_failures.end())
        return FT_OK;
    if (it->second.nth == 0 || it->second.nth == count)
        return it->second.status;
    return FT_OK;
}

// Due batches join m_rx in the order they were added, not by their times: at 300, batches set for
// 200 and then 100 arrive in that order.
void CRecordingDriver::Deliver()
{
    const std::uint64_t now = Clock().NowMicros();
    for (auto it = m_later.begin(); it != m_later.end();) {
        if (it->first <= now) {
            Queue(it->second);
            it = m_later.erase(it);
        } else {
            ++it;
        }
    }
}

// Turns nth into an absolute call number, as m_counts is never reset: after 3 writes, nth = 2 is
// stored as 5 and strikes the fifth. A negative nth acts like 0. A second Fail for the same
// function replaces the first.
void CRecordingDriver::Fail(const std::string& function, FT_STATUS status, int nth)
{
    m_failures[function] = Failure{status, nth <= 0 ? 0 : nth + m_counts[function]};
}

FT_STATUS CRecordingDriver::FT_OpenEx(const void* name, std::uint32_t flags, FT_HANDLE* handle)
{
    RecordedCall call{"FT_OpenEx", nullptr, {}, flags, 0};
    // By location, the pointer argument carries the id itself and must not be read as text.
    if (flags == FT_OPEN_BY_LOCATION) {
        call.second = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(name));
    } else if (const char* text = static_cast<const char*>(name); text != nullptr) {
        call.bytes.assign(text, text + std::strlen(text));
    }
    calls.push_back(call);
    const FT_STATUS status = Enter("FT_OpenEx");
    if (status == FT_OK)
        *handle = handleToGive;
    return status;
}

FT_STATUS CRecordingDriver::FT_Close(FT_HANDLE handle)
{
    calls.push_back({"FT_Close", handle, {}, 0, 0});
    return Enter("FT_Close");
}

FT_STATUS CRecordingDriver::FT_ResetDevice(FT_HANDLE handle)
{
    calls.push_back({"FT_ResetDevice", handle, {}, 0, 0});
    return Enter("FT_ResetDevice");
}

FT_STATUS CRecordingDriver::FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs)
{
    calls.push_back({"FT_SetLatencyTimer", handle, {}, latencyMs, 0});
    return Enter("FT_SetLatencyTimer");
}

FT_STATUS CRecordingDriver::FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode)
{
    calls.push_back({"FT_SetBitMode", handle, {}, mask, mode});
    return Enter("FT_SetBitMode");
}

FT_STATUS CRecordingDriver::FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins)
{
    calls.push_back({"FT_GetBitMode", handle, {}, 0, 0});
    const FT_STATUS status = Enter("FT_GetBitMode");
    if (status == FT_OK)
        *pins = pinsToRead;
    return status;
}

FT_STATUS CRecordingDriver::ReadEeprom(FT_HANDLE handle, std::vector<std::uint8_t>& image)
{
    // Recorded and counted as FT_ReadEE, so Fail and Count need that name, not ReadEeprom.
    calls.push_back({"FT_ReadEE", handle, {}, 0, 0});
    const FT_STATUS status = Enter("FT_ReadEE");
    if (status != FT_OK)
        return status;
    if (eeprom.empty())
        return FT_EEPROM_NOT_PRESENT;
    image = eeprom;
    return FT_OK;
}

FT_STATUS CRecordingDriver::FT_Purge(FT_HANDLE handle, std::uint32_t mask)
{
    calls.push_back({"FT_Purge", handle, {}, mask, 0});
    return Enter("FT_Purge");
}

FT_STATUS CRecordingDriver::FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    calls.push_back({"FT_SetTimeouts", handle, {}, readMs, writeMs});
    return Enter("FT_SetTimeouts");
}

FT_STATUS CRecordingDriver::FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t length, std::uint32_t* written)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> data(bytes, bytes + length);
    dirtyOutValues += *written != 0 ? 1 : 0;
    calls.push_back({"FT_Write", handle, data, length, 0});
    const FT_STATUS status = Enter("FT_Write");
    if (status != FT_OK)
        return status;
    *written = shortWrite != 0 ? std::min(shortWrite, length) : length;
    // With shortWrite = 2, a write of 5 bytes reports 2, yet the hook and calls get all 5. A
    // failed write does not reach the hook.
    if (m_onWrite)
        m_onWrite(data);
    return FT_OK;
}

FT_STATUS CRecordingDriver::FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t length, std::uint32_t* read)
{
    calls.push_back({"FT_Read", handle, {}, length, 0});
    dirtyOutValues += *read != 0 ? 1 : 0;
    // Reads all length bytes of the caller's buffer, so it must be initialised; each non-zero byte
    // adds one.
    for (std::uint32_t i = 0; i < length; ++i)
        dirtyOutValues += static_cast<const std::uint8_t*>(buffer)[i] != 0 ? 1 : 0;
    const FT_STATUS status = Enter("FT_Read");
    // Here *read and the buffer stay as the caller left them, and queued bytes wait for a later
    // read.
    if (status != FT_OK || readDeliversNothing)
        return status;
    // Comes after Enter, so bytes falling due within this call's own cost are handed out. Nothing
    // waits for more: 3 queued bytes for a length of 5 give *read = 3 and FT_OK.
    Deliver();
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t n = 0;
    while (n < length && !m_rx.empty()) {
        out[n++] = m_rx.front();
        m_rx.pop_front();
    }
    *read = n;
    return FT_OK;
}

FT_STATUS CRecordingDriver::FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued)
{
    calls.push_back({"FT_GetQueueStatus", handle, {}, 0, 0});
    dirtyOutValues += *queued != 0 ? 1 : 0;
    Clock().Spend(queryCostMicros);
    const FT_STATUS status = Enter("FT_GetQueueStatus");
    // Both costs are spent by now: starting at 1000, with 50 for the query and 100 for the call,
    // bytes due at 1150 are counted.
    Deliver();
    if (status == FT_OK)
        *queued = static_cast<std::uint32_t>(m_rx.size());
    return status;
}

FT_STATUS CRecordingDriver::FT_ListDevices(void* first, void* second, std::uint32_t flags)
{
    // An index in pointer form, unless only the number is asked for: then first points to the
    // count, and 0 is recorded instead of an address.
    const auto index = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(first));
    calls.push_back({"FT_ListDevices", nullptr, {}, flags == FT_LIST_NUMBER_ONLY ? 0 : index, flags});
    const FT_STATUS status = Enter("FT_ListDevices");
    if (status != FT_OK)
        return status;
    if (flags == FT_LIST_NUMBER_ONLY) {
        std::uint32_t before = 0;
        std::memcpy(&before, first, sizeof before);
        dirtyOutValues += before != 0 ? 1 : 0;
        const auto count = static_cast<std::uint32_t>(devices.size());
        std::memcpy(first, &count, sizeof count);
        return FT_OK;
    }
    if (index >= devices.size())
        return FT_DEVICE_NOT_FOUND;
    if ((flags & ~FT_LIST_BY_INDEX) == FT_OPEN_BY_LOCATION) {
        if (index >= locations.size())
            return FT_NOT_SUPPORTED;
        std::memcpy(second, &locations[index], sizeof locations[index]);
        return FT_OK;
    }
    const std::string& text = (flags & 3u) == FT_OPEN_BY_DESCRIPTION ? devices[index].first : devices[index].second;
    // Like the vendor driver, a text that fills the field comes without its terminator.
    std::memcpy(second, text.c_str(), std::min<std::size_t>(text.size() + 1, kFtTextFieldSize));
    return FT_OK;
}

// Replaces any earlier OnWrite hook. Each buffer is parsed from its first byte, so a command split
// over two writes is not joined up.
void CRecordingDriver::AnswerLikeMpsse(std::uint8_t lowPins, std::uint8_t highPins)
{
    OnWrite([this, lowPins, highPins](const std::vector<std::uint8_t>& data) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            const std::uint8_t b = data[i];
            if (b == 0x80 || b == 0x82) {
                // Skips the value and direction bytes, which could pass for opcodes: 0x80 0x88
                // 0x8B 0x81 queues just one byte, lowPins.
                i += 2;
            } else if (b == 0x81) {
                Queue({lowPins});
            } else if (b == 0x83) {
                Queue({highPins});
            } else if (b == 0x87) {
                // Send Immediate: valid, and answers nothing of its own.
            } else if (b & 0x80) {
                Queue({0xFA, b});
            }
        }
    });
}

// Includes writes that failed or were reported short, since their bytes are recorded before the
// outcome is known.
std::vector<std::uint8_t> CRecordingDriver::Wire() const
{
    std::vector<std::uint8_t> wire;
    for (const auto& call : calls)
        if (call.function == "FT_Write")
            wire.insert(wire.end(), call.bytes.begin(), call.bytes.end());
    return wire;
}

std::vector<std::string> CRecordingDriver::Functions() const
{
    std::vector<std::string> names;
    for (const auto& call : calls)
        names.push_back(call.function);
    return names;
}

int CRecordingDriver::Count(const std::string& function) const
{
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const RecordedCall& call) { return call.function == function; }));
}

int CRecordingDriver::Exchanges() const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const RecordedCall& call) {
        return call.function == "FT_Write" && !call.bytes.empty() && call.bytes[0] == 0x80;
    }));
}

std::vector<std::uint8_t> CRecordingDriver::LastWrite(std::uint8_t opcode) const
{
    // Searches from the newest call and compares only a buffer's first byte; the opcode further in
    // does not match.
    const auto last = std::find_if(calls.rbegin(), calls.rend(), [&](const RecordedCall& call) {
        return call.function == "FT_Write" && !call.bytes.empty() && call.bytes[0] == opcode;
    });
    return last != calls.rend() ? last->bytes : std::vector<std::uint8_t>{};
}
