#pragma once
// The vendor's D2XX functions as this program calls them, declared here from their documented
// signatures: every function returns a 32-bit status; handles are pointer-sized; counts, flags
// and time-outs are 32-bit unsigned; latency, pin mask and mode are bytes.
#include "driver/FtTypes.h"

#include <cstdint>

#if defined(_WIN32)
#define PINVANE_D2XX_API __stdcall  // WINAPI: stdcall on 32-bit x86, the only convention on x64
#else
#define PINVANE_D2XX_API
#endif

namespace d2xx {

using DWORD = std::uint32_t;
using UCHAR = std::uint8_t;

// The library takes its input buffers as plain pointers but never writes them; const here
// changes nothing in the calling convention.
using OpenExFn = FT_STATUS(PINVANE_D2XX_API*)(const void* name, DWORD flags, FT_HANDLE* handle);
using CloseFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle);
using ResetDeviceFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle);
using SetLatencyTimerFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle, UCHAR latencyMs);
using SetBitModeFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle, UCHAR mask, UCHAR mode);
using PurgeFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle, DWORD mask);
using SetTimeoutsFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle, DWORD readMs, DWORD writeMs);
using WriteFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle, const void* buffer, DWORD length, DWORD* written);
using ReadFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle, void* buffer, DWORD length, DWORD* read);
using GetQueueStatusFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle, DWORD* queued);
using ListDevicesFn = FT_STATUS(PINVANE_D2XX_API*)(void* first, void* second, DWORD flags);
// Beyond the eleven: the pins' levels and one EEPROM word.
using GetBitModeFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle, UCHAR* pins);
using ReadEeFn = FT_STATUS(PINVANE_D2XX_API*)(FT_HANDLE handle, DWORD wordOffset, std::uint16_t* value);

static_assert(sizeof(FT_STATUS) == 4 && sizeof(DWORD) == 4 && sizeof(FT_HANDLE) == sizeof(void*));

}  // namespace d2xx
