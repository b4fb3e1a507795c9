// The main dialog's logic on the fake window, through libftdi1 and libusb on the emulated chips:
// a board pulled out while its cycle runs leaves no other board selected, and a device this
// user may not open is told on the line under the list, with the help for it.
#include "DeniedNode.h"
#include "LibFtdiFixture.h"
#include "res/DialogTemplate.h"
#include "res/Resource.h"
#include "tests/dialog/FakeWindow.h"
#include "tests/support/CapturingMessageBox.h"
#include "ui/PinvaneDlg.h"

#include <memory>

namespace {

class DialogOverUsb : public CLibFtdiFixture {
protected:
    void Show()
    {
        m_window = std::make_unique<CFakeWindow>(*FindDialogTemplate(IDD_PINVANE_DIALOG), *m_dlg);
        m_window->Initialize();
    }
    void TearDown() override
    {
        m_window.reset();
        m_dlg.reset();
        CLibFtdiFixture::TearDown();
    }

    CCapturingMessageBox m_box;
    CScopedMessageBox m_useBox{m_box};
    CFakeWindowPlatform m_platform;
    std::unique_ptr<CPinvaneDlg> m_dlg = std::make_unique<CPinvaneDlg>();
    std::unique_ptr<CFakeWindow> m_window;
};

TEST_F(DialogOverUsb, ABoardPulledOutWhileItRunsLeavesNoOtherSelected)
{
    m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Alpha board", .serial = "A1"});
    CEmulatedFtdi& zeta = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Zeta board", .serial = "Z1"});
    Show();
    ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "Zeta board"));
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_dlg->m_bRunning, 1) << (m_box.shown.empty() ? "" : m_box.shown[0].text);
    m_window->Fire(CPinvaneDlg::kCycleTimer);

    std::string selectedWhileShown;
    m_box.whileShown = [&](const std::string&) {
        const int selected = m_window->ComboGetCurSel(IDC_DEVICE_COMBO);
        selectedWhileShown = selected < 0 ? "(none)" : m_window->Items(IDC_DEVICE_COMBO).at(static_cast<std::size_t>(selected));
    };
    m_testbed->Unplug(zeta);
    m_dlg->OnDevicesChanged();  // as the hot-plug watch tells it
    m_window->Fire(CPinvaneDlg::kCycleTimer);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(selectedWhileShown, "Zeta board");
    EXPECT_EQ(m_window->Items(IDC_DEVICE_COMBO), std::vector<std::string>{"Alpha board"});
    EXPECT_EQ(m_window->ComboGetCurSel(IDC_DEVICE_COMBO), kComboError);
    EXPECT_FALSE(m_window->IsEnabled(IDC_OPEN_BUTTON));
}

TEST_F(DialogOverUsb, ADeniedDeviceIsToldOnTheLineAndTheMessageKeepsItsText)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    DenyDeviceNode(m_testbed->DeviceNode(chip));
    Show();
    EXPECT_EQ(m_window->Text(IDC_DEVICE_STATUS), CPinvaneDlg::kAccessDeniedLine);
    m_window->Click(IDC_OPEN_BUTTON);
    DenyDeviceNode("");
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text, "FT_OpenEx : FT_DEVICE_NOT_OPENED (Sta=3)");
    EXPECT_EQ(m_window->Text(IDC_DEVICE_STATUS), CPinvaneDlg::kAccessDeniedLine);
    // What F1 adds: the rule's install step.
    EXPECT_NE(m_driver.AccessHowTo().find("70-pinvane.rules"), std::string::npos);
    EXPECT_NE(m_driver.AccessHowTo().find("udevadm control --reload-rules"), std::string::npos);
}

}  // namespace
