#pragma once
// How a port's pins are driven and read, one engine per kind of port:
// - MPSSE (16, 12 or 8 pins): the window's bring-up and sync, then 0x80/0x82 set and 0x81/0x83
//   read in one round trip; the 8-pin port sends no 0x82/0x83, the 12-pin one keeps ACBUS4-7
//   inputs and reads them as 0.
// - Bit-bang (8 or 4 pins): asynchronous bit-bang (mode 0x01) with the directions as the mask;
//   levels are written as bulk bytes and read by the pin-read request (FT_GetBitMode), which
//   gives the pins as they are, not a sample queued at some earlier clock tick. The synchronous
//   mode (0x04) would answer every byte with the pins as they were before it, one byte behind.
// - CBUS bit-bang (4 pins): mode 0x20 with the directions in the high nibble of the mask and the
//   levels in the low nibble, so every change is one control request; read by FT_GetBitMode.
//   Only the pins the EEPROM sets up as I/O can be driven; the others are kept inputs.
// Every engine raises CFtException from the channel. Bits the port lacks are neither driven nor
// read (they read 0).
#include "PortModel.h"

#include <cstdint>
#include <memory>

class CFtDevice;

namespace port {

class CPortEngine {
public:
    virtual ~CPortEngine() = default;

    // Opens the device by the FT_OpenEx text and flag and sets the port up with every pin an
    // input. False when the port does not answer as its kind should (the MPSSE sync fails);
    // the device then stays open.
    virtual bool BringUp(CFtDevice& device, const void* name, std::uint32_t openFlags) = 0;

    // Drives the outputs (direction bit 1) at the given levels and returns the levels read.
    virtual std::uint16_t Exchange(CFtDevice& device, std::uint16_t direction, std::uint16_t driven) = 0;
};

struct EngineChoices {
    std::uint16_t drivable = 0xFFFF;  // the bits that may be outputs (the CBUS pins in I/O mode)
    bool fastSync = false;            // the MPSSE sync with Send Immediate after each byte
};

// The engine of the port's kind; null for a port of kind None.
std::unique_ptr<CPortEngine> EngineFor(const PortModel& port, const EngineChoices& choices = {});

// The bulk byte and mask bytes the engines send, for tests and the simulated chip.
constexpr std::uint8_t CbusMask(std::uint8_t directions, std::uint8_t levels)
{
    return static_cast<std::uint8_t>(((directions & 0x0F) << 4) | (levels & 0x0F));
}

}  // namespace port
