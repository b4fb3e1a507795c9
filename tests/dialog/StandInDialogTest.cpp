// The main dialog over the stand-in D2XX library, loaded as the program loads the vendor's: by
// name on Linux, by ordinal from the system directory on Windows. Its chip is the default
// simulated bench, among them a loopback FT232H and an FT232R, which has no MPSSE.
#include "DialogFixture.h"
#include "driver/d2xx/LoadD2xxDriver.h"
#include "tests/support/StandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr const char* kLoopback = "FT232H loop";
constexpr const char* kWithoutMpsse = "FT232R";

// Picks the first listed device whose description holds the text.
bool SelectHolding(CFakeWindow& window, const std::string& part)
{
    for (const std::string& item : window.Items(IDC_DEVICE_COMBO))
        if (item.find(part) != std::string::npos)
            return window.Select(IDC_DEVICE_COMBO, item);
    return false;
}

class DialogOnStandIn : public CDialogOnFakeWindow {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_loaded = LoadD2xxDriver(whyNot);
        ASSERT_NE(m_loaded, nullptr) << whyNot;
        ASSERT_TRUE(StandInLoaded()) << "the library found is not the stand-in";
        StandInUseClock(&m_clock);
        m_use = std::make_unique<CScopedFtDriver>(*m_loaded);
    }
    void TearDown() override
    {
        m_window.reset();
        if (m_dlg.m_device.IsOpen())
            m_dlg.OnCloseButton();
        m_use.reset();
        if (m_loaded != nullptr)
            StandInUseClock(nullptr);
    }

    std::unique_ptr<IFtDriver> m_loaded;
    std::unique_ptr<CScopedFtDriver> m_use;
};

TEST_F(DialogOnStandIn, OpenCycleAndCloseOnTheLoopbackChip)
{
    Show();
    ASSERT_TRUE(SelectHolding(*m_window, kLoopback));
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_TRUE(m_box.shown.empty()) << m_box.shown[0].text;
    EXPECT_EQ(States(), kRunningState);

    // GPIOL driven as outputs, 0xA5; the board wires them to GPIOH, which reads them back.
    for (int bit = 0; bit < 8; ++bit)
        m_window->Click(IDC_GPIOL_DIR0 + bit);
    m_dlg.SetCheckByte(IDC_GPIOL_DATA0, 0xA5);
    Tick();
    Tick();
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0xA5);
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOH_DATA0), 0xA5);
    EXPECT_TRUE(m_box.shown.empty());

    m_window->Click(IDC_CLOSE_BUTTON);
    EXPECT_EQ(States(), kClosedState);
    EXPECT_FALSE(m_dlg.m_device.IsOpen());
    EXPECT_EQ(StandInForeignHandles(), 0u);
}

TEST_F(DialogOnStandIn, AChipWithoutMpsseIsASyncFault)
{
    Show();
    ASSERT_TRUE(SelectHolding(*m_window, kWithoutMpsse));
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text, "MPSSE sync fault.");
    EXPECT_EQ(States(), kIdleState);
    m_window->Click(IDC_CLOSE_BUTTON);
    EXPECT_EQ(States(), kClosedState);
}

// A second window over a device the first one holds: the library refuses the open.
TEST_F(DialogOnStandIn, ADeviceHeldElsewhereFailsTheOpen)
{
    Show();
    ASSERT_TRUE(SelectHolding(*m_window, kLoopback));
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(States(), kRunningState);

    CPinvaneDlg second;
    CFakeWindow secondWindow(*FindDialogTemplate(IDD_PINVANE_DIALOG), second);
    secondWindow.Initialize();
    ASSERT_TRUE(SelectHolding(secondWindow, kLoopback));
    secondWindow.Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text, "FT_OpenEx : FT_DEVICE_NOT_OPENED (Sta=3)");
    EXPECT_FALSE(second.m_device.IsOpen());
    EXPECT_TRUE(secondWindow.IsEnabled(IDC_OPEN_BUTTON));

    // The first window's cycle is untouched.
    Tick();
    EXPECT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(States(), kRunningState);
}

}  // namespace
