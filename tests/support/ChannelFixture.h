#pragma once
// A channel opened on the recording driver under a virtual clock, its calls cleared: the start
// of every test of an operation on one open channel.
#include "driver/FtDevice.h"
#include "driver/VirtualClock.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

class CChannelFixture : public ::testing::Test {
protected:
    CChannelFixture()
    {
        device.OpenEx("Sim", FT_OPEN_BY_DESCRIPTION);
        driver.calls.clear();
    }

    CVirtualClock clock;
    CScopedClock clockScope{clock};
    CRecordingDriver driver;
    CScopedFtDriver driverScope{driver};
    CFtDevice device;
};
