#pragma once
// What the ports other than the MPSSE need from a backend beyond the eleven calls: the pins'
// levels read by a control request (the vendor's FT_GetBitMode, libftdi's ftdi_read_pins) and
// the EEPROM read as it is. A backend offers this beside IFtDriver, as it offers a device
// watch; one that lacks a call says so by FT_NOT_SUPPORTED, and only what needs that call fails.
#include "FtTypes.h"

#include <cstdint>
#include <vector>

class IFtPortAccess {
public:
    // The instantaneous levels of the interface's data pins; in CBUS mode the CBUS pins in the
    // low nibble.
    virtual FT_STATUS FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins) = 0;
    // The whole EEPROM as bytes (each 16-bit word low byte first). FT_EEPROM_NOT_PRESENT when
    // the chip has none; a blank EEPROM is read as what it holds (all 0xFF).
    virtual FT_STATUS ReadEeprom(FT_HANDLE handle, std::vector<std::uint8_t>& image) = 0;

protected:
    ~IFtPortAccess() = default;
};

// The bit modes the ports use, as FT_SetBitMode takes them.
constexpr std::uint8_t FT_BITMODE_ASYNC_BITBANG = 0x01;
constexpr std::uint8_t FT_BITMODE_SYNC_BITBANG = 0x04;
constexpr std::uint8_t FT_BITMODE_CBUS_BITBANG = 0x20;
