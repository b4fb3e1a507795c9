#pragma once
// Every libusb and libftdi failure of this backend becomes an FT_STATUS here and nowhere else,
// so that the message box names the driver call and the nearest vendor status.
#include "driver/FtTypes.h"

// The libftdi calls whose results the backend maps. Each has its own return codes.
enum class FtdiCall {
    FindAll,  // ftdi_usb_find_all
    OpenDev,  // ftdi_usb_open_dev
    Reset,    // ftdi_usb_reset
    Latency,  // ftdi_set_latency_timer
    BitMode,  // ftdi_set_bitmode
    Flush,    // ftdi_tciflush, ftdi_tcoflush
    Pins,     // ftdi_read_pins, ftdi_read_eeprom
};

// A libusb_error code (negative). LIBUSB_SUCCESS gives FT_OK.
FT_STATUS StatusFromLibUsb(int error);

// The status of a finished libusb transfer (enum libusb_transfer_status).
FT_STATUS StatusFromTransfer(int transferStatus);

// A libftdi result (0 or negative). For OpenDev's -4 (libusb_open failed) the libusb error
// that libftdi does not pass on is given as libusbError, when known.
FT_STATUS StatusFromFtdi(FtdiCall call, int result, int libusbError = 0);
