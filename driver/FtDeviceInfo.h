#pragma once
// One entry of the device list.
#include "FtTypes.h"

struct FtDeviceInfo {
    std::int32_t nIndex;                    // the device's index in the driver's list; -1 = empty
    char szDescription[kFtTextFieldSize];   // NUL-terminated
    char szSerialNumber[kFtTextFieldSize];  // NUL-terminated
};
