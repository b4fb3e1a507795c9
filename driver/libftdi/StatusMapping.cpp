#include "StatusMapping.h"

#include <libusb.h>

FT_STATUS StatusFromLibUsb(int error)
{
    switch (error) {
    case LIBUSB_SUCCESS:
        return FT_OK;
    case LIBUSB_ERROR_NO_DEVICE:  // unplugged while open
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_PIPE:
    case LIBUSB_ERROR_OVERFLOW:
    case LIBUSB_ERROR_TIMEOUT:
    case LIBUSB_ERROR_INTERRUPTED:
        return FT_IO_ERROR;
    case LIBUSB_ERROR_NOT_FOUND:
        return FT_DEVICE_NOT_FOUND;
    case LIBUSB_ERROR_ACCESS:  // no permission on the device node
    case LIBUSB_ERROR_BUSY:    // another program or a kernel driver holds the interface
        return FT_DEVICE_NOT_OPENED;
    case LIBUSB_ERROR_INVALID_PARAM:
        return FT_INVALID_PARAMETER;
    case LIBUSB_ERROR_NO_MEM:
        return FT_INSUFFICIENT_RESOURCES;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return FT_NOT_SUPPORTED;
    default:
        return FT_OTHER_ERROR;
    }
}

FT_STATUS StatusFromTransfer(int transferStatus)
{
    switch (transferStatus) {
    case LIBUSB_TRANSFER_COMPLETED:
        return FT_OK;
    case LIBUSB_TRANSFER_NO_DEVICE:
    case LIBUSB_TRANSFER_ERROR:
    case LIBUSB_TRANSFER_STALL:
    case LIBUSB_TRANSFER_OVERFLOW:
    case LIBUSB_TRANSFER_TIMED_OUT:
    case LIBUSB_TRANSFER_CANCELLED:
        return FT_IO_ERROR;
    default:
        return FT_OTHER_ERROR;
    }
}

FT_STATUS StatusFromFtdi(FtdiCall call, int result, int libusbError)
{
    if (result >= 0)
        return FT_OK;
    switch (call) {
    case FtdiCall::FindAll:
        // -3 out of memory, -5 libusb_get_device_list, -6 libusb_get_device_descriptor
        return result == -3 ? FT_INSUFFICIENT_RESOURCES : FT_IO_ERROR;
    case FtdiCall::OpenDev:
        // -4 libusb_open failed: why is libusb's to say (gone, no permission, ...).
        if (result == -4 && libusbError != 0) {
            const FT_STATUS status = StatusFromLibUsb(libusbError);
            return status == FT_IO_ERROR ? FT_DEVICE_NOT_FOUND : status;
        }
        // -3 configuration, -5 claim (busy), -8 permissions, -6 reset, -7 baud rate, others:
        // the vendor driver reports every one of these as a device it could not open.
        return FT_DEVICE_NOT_OPENED;
    case FtdiCall::Latency:
        // -1 out of range, -2 transfer failed, -3 no device handle
        return result == -1 ? FT_INVALID_PARAMETER : result == -3 ? FT_INVALID_HANDLE : FT_IO_ERROR;
    case FtdiCall::Reset:
    case FtdiCall::BitMode:
    case FtdiCall::Flush:
    case FtdiCall::Pins:
        // -1 the control transfer failed, -2 no device handle
        return result == -2 ? FT_INVALID_HANDLE : FT_IO_ERROR;
    }
    return FT_OTHER_ERROR;
}
