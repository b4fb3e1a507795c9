#pragma once
// The testbed and the backend installed as the current driver, for tests that run the
// program's own operations through libftdi1 and libusb against emulated devices.
#include "UsbTestbed.h"
#include "driver/FtDriver.h"
#include "driver/libftdi/LibFtdiDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

class CLibFtdiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CUsbTestbed::Available()) {
            // Under CTest the preload is always set up, so its absence is a broken test set-up
            // that a skip would count as passed.
            if (std::getenv("PINVANE_REQUIRE_UMOCKDEV") != nullptr)
                FAIL() << "umockdev's preload library is not in the process";
            GTEST_SKIP() << "needs umockdev's preload library in the process (run under umockdev-wrapper)";
        }
        m_testbed = std::make_unique<CUsbTestbed>();
        m_scoped = std::make_unique<CScopedFtDriver>(m_driver);
    }

    void TearDown() override
    {
        m_scoped.reset();
        m_testbed.reset();
    }

    CLibFtdiDriver m_driver;
    std::unique_ptr<CUsbTestbed> m_testbed;
    std::unique_ptr<CScopedFtDriver> m_scoped;
};
