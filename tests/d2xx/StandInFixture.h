#pragma once
// The stand-in library on the search path, loaded, with its chip on the test's virtual clock.
#include "driver/FtDriver.h"
#include "driver/VirtualClock.h"
#include "driver/d2xx/LoadD2xxDriver.h"
#include "tests/support/StandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class D2xxStandIn : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_loaded = LoadD2xxDriver(whyNot);
        ASSERT_NE(m_loaded, nullptr) << whyNot;
        StandInUseClock(&m_clock);
    }
    void TearDown() override
    {
        if (m_loaded != nullptr)
            StandInUseClock(nullptr);
    }

    CVirtualClock m_clock;
    CScopedClock m_useClock{m_clock};
    std::unique_ptr<IFtDriver> m_loaded;
};

// The same with the library that lacks the pin read and the EEPROM read.
class D2xxPortless : public D2xxStandIn {};
