/*
 * Forwards each driver call to a function pointer taken from the loaded library. ResolveFunctions
 * fills the table of required pointers first; the constructor then copies that table and looks up
 * two optional functions itself. FT_OpenEx records the handles the library gives out and FT_Close
 * drops them, and a call on a handle outside that set returns FT_INVALID_HANDLE without entering
 * the library.
 */
#include "D2xxDriver.h"

#include "driver/Notice.h"

#include <string>

namespace d2xx {

namespace {

// Fn is deduced from the slot, so the cast always matches the member's own type. The slot is
// written even when binding fails, so callers must go by the returned kind.
template <class Fn>
BindFailure::Kind Bind(const CD2xxLibrary& library, Function which, Fn& slot)
{
    const Proc proc = library.Resolve(kFunctions[which]);
    slot = reinterpret_cast<Fn>(proc);
    // Must come before NameAgrees: with a null address and a name that is not exported, the
    // Windows check would report agreement and the gap would pass as kNone.
    if (proc == nullptr)
        return BindFailure::kMissing;
    return library.NameAgrees(kFunctions[which], proc) ? BindFailure::kNone : BindFailure::kNameElsewhere;
}

}  // namespace

BindFailure ResolveFunctions(const CD2xxLibrary& library, Functions& functions)
{
    Functions found{};
    // Keep this list in the order of the Function enum, since a position here names the entry in
    // kFunctions: a null FT_Close gives bound[1] == kMissing and the result {kMissing,
    // &kFunctions[1]}. A forgotten line would leave a trailing zero, which reads as kNone.
    const BindFailure::Kind bound[kFunctionCount] = {
        Bind(library, kOpenEx, found.openEx),
        Bind(library, kClose, found.close),
        Bind(library, kResetDevice, found.resetDevice),
        Bind(library, kSetLatencyTimer, found.setLatencyTimer),
        Bind(library, kSetBitMode, found.setBitMode),
        Bind(library, kPurge, found.purge),
        Bind(library, kSetTimeouts, found.setTimeouts),
        Bind(library, kWrite, found.write),
        Bind(library, kRead, found.read),
        Bind(library, kGetQueueStatus, found.getQueueStatus),
        Bind(library, kListDevices, found.listDevices),
    };
    for (std::size_t i = 0; i < kFunctionCount; ++i) {
        if (bound[i] != BindFailure::kNone)
            return {bound[i], &kFunctions[i]};
    }
    // Reached only when all are bound, so after a failure the caller's table is unchanged.
    functions = found;
    return {};
}

}  // namespace d2xx

// The lookups go through m_library because the parameter is empty once moved from; this relies on
// m_library being declared before the two pointers. The library must not be null.
CD2xxDriver::CD2xxDriver(std::unique_ptr<d2xx::CD2xxLibrary> library, const d2xx::Functions& functions)
    : m_library(std::move(library)), m_fn(functions),
      m_getBitMode(reinterpret_cast<d2xx::GetBitModeFn>(m_library->ResolveName("FT_GetBitMode"))),
      m_readEe(reinterpret_cast<d2xx::ReadEeFn>(m_library->ResolveName("FT_ReadEE")))
{
}

FT_STATUS CD2xxDriver::FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins)
{
    if (!Knows(handle))
        return FT_INVALID_HANDLE;
    if (m_getBitMode == nullptr) {
        Notice(std::string(d2xx::CD2xxLibrary::FileName()) +
               " has no FT_GetBitMode: the ports other than the MPSSE cannot read their pins through it\n"
               "  (the MPSSE ports work without it)");
        return FT_NOT_SUPPORTED;
    }
    return m_getBitMode(handle, pins);
}

FT_STATUS CD2xxDriver::ReadEeprom(FT_HANDLE handle, std::vector<std::uint8_t>& image)
{
    if (!Knows(handle))
        return FT_INVALID_HANDLE;
    if (m_readEe == nullptr) {
        Notice(std::string(d2xx::CD2xxLibrary::FileName()) + " has no FT_ReadEE: the EEPROM cannot be read through it\n"
                                                             "  (the MPSSE ports work without it)");
        return FT_NOT_SUPPORTED;
    }
    // 128 words, as far as the largest EEPROM goes; a smaller one repeats (the decoder sees it).
    image.clear();
    // Each word is stored low byte first, so 0x0403 becomes 03 04 and a full read gives 256 bytes.
    // A failure at word 5 returns its status with the first 10 bytes left in image.
    for (std::uint32_t word = 0; word < 128; ++word) {
        std::uint16_t value = 0;
        if (const FT_STATUS status = m_readEe(handle, word, &value); status != FT_OK)
            return status;
        image.push_back(static_cast<std::uint8_t>(value & 0xFF));
        image.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return FT_OK;
}

FT_STATUS CD2xxDriver::FT_OpenEx(const void* name, std::uint32_t flags, FT_HANDLE* handle)
{
    if (handle == nullptr)
        return FT_INVALID_PARAMETER;
    // The caller relies on its storage staying as it was when the open fails, whatever the
    // library writes there meanwhile.
    FT_HANDLE opened = nullptr;
    const FT_STATUS status = m_fn.openEx(name, flags, &opened);
    if (status == FT_OK) {
        m_open.insert(opened);
        *handle = opened;
    }
    return status;
}

FT_STATUS CD2xxDriver::FT_Close(FT_HANDLE handle)
{
    if (!Knows(handle))
        return FT_INVALID_HANDLE;
    const FT_STATUS status = m_fn.close(handle);
    // A failed close keeps the handle known, so it can still be used or closed again.
    if (status == FT_OK)
        m_open.erase(handle);
    return status;
}

FT_STATUS CD2xxDriver::FT_ResetDevice(FT_HANDLE handle) { return Knows(handle) ? m_fn.resetDevice(handle) : FT_INVALID_HANDLE; }

FT_STATUS CD2xxDriver::FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs)
{
    return Knows(handle) ? m_fn.setLatencyTimer(handle, latencyMs) : FT_INVALID_HANDLE;
}

FT_STATUS CD2xxDriver::FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode)
{
    return Knows(handle) ? m_fn.setBitMode(handle, mask, mode) : FT_INVALID_HANDLE;
}

FT_STATUS CD2xxDriver::FT_Purge(FT_HANDLE handle, std::uint32_t mask)
{
    return Knows(handle) ? m_fn.purge(handle, mask) : FT_INVALID_HANDLE;
}

FT_STATUS CD2xxDriver::FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    return Knows(handle) ? m_fn.setTimeouts(handle, readMs, writeMs) : FT_INVALID_HANDLE;
}

// For an unknown handle, written is not touched, so check the status before using the count.
// FT_Read and FT_GetQueueStatus behave alike.
FT_STATUS CD2xxDriver::FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t length, std::uint32_t* written)
{
    return Knows(handle) ? m_fn.write(handle, buffer, length, written) : FT_INVALID_HANDLE;
}

FT_STATUS CD2xxDriver::FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t length, std::uint32_t* read)
{
    return Knows(handle) ? m_fn.read(handle, buffer, length, read) : FT_INVALID_HANDLE;
}

FT_STATUS CD2xxDriver::FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued)
{
    return Knows(handle) ? m_fn.getQueueStatus(handle, queued) : FT_INVALID_HANDLE;
}

// No handle is involved, so there is nothing to check; flags decide how the library interprets
// both pointers.
FT_STATUS CD2xxDriver::FT_ListDevices(void* first, void* second, std::uint32_t flags)
{
    return m_fn.listDevices(first, second, flags);
}
