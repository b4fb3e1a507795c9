# The same as ftdi_get.c on libftdi1's own Python binding (Debian's python3-ftdi1): open the first
# FT232H, MPSSE mode, read the low pins with Send Immediate, close.
import sys

import ftdi1

ftdi = ftdi1.new()
status = 1
if ftdi1.usb_open(ftdi, 0x0403, 0x6014) == 0:
    if ftdi1.set_bitmode(ftdi, 0, ftdi1.BITMODE_MPSSE) == 0 and ftdi1.write_data(ftdi, b"\x81\x87") == 2:
        for _ in range(1000):
            got, pins = ftdi1.read_data(ftdi, 1)
            if got < 0:
                break
            if got == 1:
                print(pins[0] & 1)
                status = 0
                break
    ftdi1.usb_close(ftdi)
ftdi1.free(ftdi)
sys.exit(status)
