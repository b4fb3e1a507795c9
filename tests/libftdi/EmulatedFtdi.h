#pragma once
// An emulated FTDI chip at the USB level: its descriptors and strings, the vendor requests,
// per interface the simulated chip's port (MPSSE, latency timer, board with every GPIOL pin
// wired to its GPIOH pin) whose answers go IN in packets that start with the two modem-status
// bytes (the two alone once per latency period while there is nothing to send, as a real chip
// does), and which interfaces the kernel's serial driver holds. The USB plumbing lives in
// CUsbTestbed; this is the chip.
// Thread-safe: the testbed's worker thread drives it while the test reads it. The ports keep
// real time (the steady clock), whatever clock the test installs for the program.
#include "sim/ChipPort.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct EmulatedChip {
    std::uint16_t productId;
    std::uint16_t bcdDevice;
    int interfaces;
    int packetSize;
    bool hasMpsse;

    static EmulatedChip Ft232h() { return {0x6014, 0x0900, 1, 512, true}; }
    static EmulatedChip Ft2232h() { return {0x6010, 0x0700, 2, 512, true}; }
    static EmulatedChip Ft4232ha() { return {0x6048, 0x3600, 4, 512, true}; }
    static EmulatedChip Ft232r() { return {0x6001, 0x0600, 1, 64, false}; }
    static EmulatedChip Ft4232h() { return {0x6011, 0x0800, 4, 512, true}; }
};

struct EmulatedStrings {
    std::string manufacturer = "FTDI";
    std::string product;
    std::string serial;
    bool readable = true;  // false: every string request stalls
};

// One vendor request as the device received it.
struct VendorRequest {
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
};

class CEmulatedFtdi {
public:
    CEmulatedFtdi(EmulatedChip chip, EmulatedStrings strings);

    const EmulatedChip& Chip() const { return m_chip; }
    const EmulatedStrings& Strings() const { return m_strings; }

    // The sysfs "descriptors" blob: the device descriptor followed by the configuration.
    std::vector<std::uint8_t> Descriptors() const;

    // A control transfer. in receives the answer of an IN request. False: the request stalls.
    bool Control(const std::uint8_t setup[8], const std::uint8_t* out, std::vector<std::uint8_t>& in);

    // A bulk OUT transfer to the interface of the endpoint.
    void BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length);

    // Fills one bulk IN transfer of capacity bytes from the interface of the endpoint: answers,
    // or the status bytes alone when a latency period has passed since its last packet. Returns
    // false while it has nothing to send (the transfer stays pending).
    bool BulkIn(std::uint8_t endpoint, std::size_t capacity, std::vector<std::uint8_t>& packet);

    // The kernel's serial driver per interface: bound at plug-in, detached and re-attached by usbfs.
    bool KernelDriverBound(int interface) const;
    void SetKernelDriverBound(int interface, bool bound);

    std::vector<VendorRequest> VendorRequests() const;
    // The bulk OUT transfers the interface received, one entry each, since it was plugged in.
    std::vector<std::vector<std::uint8_t>> BulkOutTransfers(int interface) const;
    std::uint8_t BitMode(int interface) const;
    // The EEPROM that the read requests (0x90, one word each) answer from, wrapping round; empty:
    // all 0xFF. Its CBUS functions set which CBUS pins are I/O.
    void SetEeprom(std::vector<std::uint8_t> image);
    // The MPSSE's pin directions and driven levels (bit i: GPIOL i, bit 8+i: GPIOH i).
    std::uint16_t Outputs(int interface) const;
    std::uint16_t DrivenLevels(int interface) const;
    // The board around the interface's pins, in place of the loopback it starts with.
    void SetBoard(int interface, const sim::CBoard& board);
    // The interface's MPSSE runs in clock time (the steady clock, as the emulator's thread).
    void SetTiming(int interface, const sim::MpsseTiming& timing);

private:
    struct Interface {
        Interface(bool hasMpsse, const sim::CChipPort::Ability& ability);

        std::uint8_t bitMode = 0;
        sim::CChipPort port;
        std::uint64_t lastPacketMicros = 0;  // steady clock
        bool kernelDriver = true;
        std::vector<std::vector<std::uint8_t>> bulkOut;
    };

    Interface& ForIndex(std::uint16_t index);
    Interface* ForEndpoint(std::uint8_t endpoint);
    std::vector<std::uint8_t> StringDescriptor(int index) const;

    const EmulatedChip m_chip;
    const EmulatedStrings m_strings;
    mutable std::mutex m_mutex;
    std::vector<Interface> m_interfaces;
    std::vector<VendorRequest> m_requests;
    std::vector<std::uint8_t> m_eeprom;
};
