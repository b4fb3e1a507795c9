/* The least a program on libftdi1 does to read the pins once: open the first FT232H, MPSSE mode,
   read the low pins with Send Immediate, close. The baseline of pinvane-cli's whole-process
   benchmark; it prints the level of pin 0 as "get --numeric L0" does. */
#include <ftdi.h>
#include <stdio.h>

int main(void)
{
    struct ftdi_context* ftdi = ftdi_new();
    if (ftdi == NULL)
        return 1;
    int status = 1;
    if (ftdi_usb_open(ftdi, 0x0403, 0x6014) == 0) {
        unsigned char ask[2] = {0x81, 0x87}; /* read the low pins, send immediate */
        unsigned char pins = 0;
        if (ftdi_set_bitmode(ftdi, 0, BITMODE_MPSSE) == 0 && ftdi_write_data(ftdi, ask, 2) == 2) {
            /* A read may come back with the status bytes alone: ask again, a bounded number of times. */
            for (int tries = 0; tries < 1000; ++tries) {
                const int got = ftdi_read_data(ftdi, &pins, 1);
                if (got < 0)
                    break;
                if (got == 1) {
                    printf("%u\n", pins & 1u);
                    status = 0;
                    break;
                }
            }
        }
        ftdi_usb_close(ftdi);
    }
    ftdi_free(ftdi);
    return status;
}
