// The window with each interface opened as the port it is: the boxes of pins the port lacks are
// off and say why, the groups' frames name the pins; and the Pin functions view from the window
// menu shows the EEPROM's text read only.
#include "SystemMenuReader.h"
#include "UiTestSupport.h"
#include "port/Eeprom.h"
#include "ui/PinFunctions.h"

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Drives the dialog through its real widgets against a scripted driver. Each test first sets the
// devices and answers in m_driver, then shows the window and opens the device, since the window
// fills its list from what the driver reports. The pin view is modal, so a CModalStep set up
// beforehand reads its text and closes it with Escape while the menu choice is being handled.
// Results are read back from the widgets, from the dialog's running flag and from the driver's
// call counts.
class AnyPortWindow : public CDialogTest {
protected:
    // The any-port setting reaches the dialog before the window is built and initialized. A failed
    // ASSERT here returns from this helper only, not from the test that called it.
    void ShowWithAnyPort()
    {
        m_dlg = std::make_unique<CPinvaneDlg>();
        m_dlg->UseAnyPort(true, false);
        m_window = std::make_unique<CQtDialogWindow>(*FindDialogTemplate(IDD_PINVANE_DIALOG), *m_dlg, nullptr);
        m_window->Initialize();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    QGroupBox* Group(int id) const { return qobject_cast<QGroupBox*>(m_window->Control(id)); }
};

TEST_F(AnyPortWindow, Ft4232hAShowsItsPinsAndTheHighByteOff)
{
    m_driver.devices = {{"FT4232H A", "FT4A"}};
    m_driver.AnswerLikeMpsse(0x5A, 0xC3);
    ShowWithAnyPort();
    ClickOpen();
    ASSERT_EQ(m_dlg->m_bRunning, 1);
    EXPECT_EQ(Group(IDC_GPIOL_GROUP)->title(), "ADBUS0-7");
    EXPECT_EQ(Group(IDC_GPIOH_GROUP)->title(), "no high byte");
    EXPECT_TRUE(Group(IDC_GPIOH_GROUP)->toolTip().contains("FT4232H A has no high byte"));
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Check(IDC_GPIOL_DIR0 + i)->isEnabled()) << i;
        EXPECT_FALSE(Check(IDC_GPIOH_DIR0 + i)->isEnabled()) << i;
        EXPECT_FALSE(Check(IDC_GPIOH_DATA0 + i)->isEnabled()) << i;
    }
    // The pointer is kept across Close: the same widget must lose its tooltip there, so that the
    // reason for being off does not outlast the open device.
    const QCheckBox* off = Check(IDC_GPIOH_DATA0 + 2);
    EXPECT_EQ(off->toolTip(), "GPIOH2\nFT4232H A has no high byte");
    EXPECT_EQ(off->accessibleDescription(), off->toolTip());
    ASSERT_TRUE(WaitForTicks(2));
    EXPECT_EQ(m_dlg->GetCheckByte(IDC_GPIOL_DATA0), 0x5A);

    ClickClose();
    EXPECT_EQ(Group(IDC_GPIOL_GROUP)->title(), "GPIOL");
    EXPECT_EQ(Group(IDC_GPIOH_GROUP)->title(), "GPIOH");
    EXPECT_EQ(off->toolTip(), "");
    EXPECT_EQ(States(), kClosedState);
}

TEST_F(AnyPortWindow, PinFunctionsItemShowsTheEepromReadOnly)
{
    std::vector<std::uint8_t> image(256, 0x00);
    image[0x1C] = 0x0A;  // ACBUS8: CLK30
    m_driver.devices = {{"FT232H", "H1"}};
    m_driver.AnswerLikeMpsse();
    m_driver.eeprom = port::SealEeprom(image, false);
    Show();
    ClickOpen();
    ASSERT_EQ(m_dlg->m_bRunning, 1);
    bool offered = false;
    // Text, command and enabled state must match on one and the same item; the "or" keeps an
    // earlier match while the loop runs on.
    for (const AddedMenuItem& item : AddedSystemMenuItems(*m_window))
        offered = offered || (item.text == "&Pin functions..." && item.command == IDM_PIN_FUNCTIONS && item.enabled);
    EXPECT_TRUE(offered);

    QString shown;
    bool readOnly = false;
    // Set up before the menu item is chosen, so that it is already waiting when the view comes up.
    // Returning false keeps it waiting, for instance while the window is not yet visible; true
    // ends it.
    CModalStep view([&](QWidget* modal) {
        auto* window = dynamic_cast<CQtDialogWindow*>(modal);
        if (window == nullptr || window->TemplateId() != IDD_PIN_FUNCTIONS || !window->isVisible())
            return false;
        auto* text = qobject_cast<QPlainTextEdit*>(window->Control(IDC_PIN_FUNCTIONS_TEXT));
        if (text != nullptr) {
            // Copied out here, because the Escape below closes the view and the checks on the text
            // run after that.
            shown = text->toPlainText();
            readOnly = text->isReadOnly();
        }
        EXPECT_EQ(window->windowTitle(), "Pin functions");
        QTest::keyClick(window, Qt::Key_Escape);
        return true;
    });
    ChooseSystemMenuItem(*m_window, "&Pin functions...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.Done(); }, 5000));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(shown.contains("ACBUS8: CLK30 - a clock output, not a GPIO")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("never writes the EEPROM"));
    EXPECT_EQ(m_dlg->m_bRunning, 1) << "the cycle goes on under the view";
    // One read in the whole test, counted over Open, the cycles and the view together.
    EXPECT_EQ(m_driver.Count("FT_ReadEE"), 1);
}

// The view open when the EEPROM could not be read, and the device failing under it: the view says
// why it says nothing, the failure shows once with the window already closed, and the view chosen
// again says no device is open rather than what the gone device's read said.
TEST_F(AnyPortWindow, TheViewOutlivesItsDevicesFailureWithoutStaleText)
{
    m_driver.devices = {{"FT232H", "H1"}};
    m_driver.AnswerLikeMpsse();
    m_driver.Fail("FT_ReadEE", FT_IO_ERROR);
    ShowWithAnyPort();
    ClickOpen();
    ASSERT_EQ(m_dlg->m_bRunning, 1);
    ASSERT_TRUE(WaitForTicks(1));

    // Lives across both views and notes the controls' states as a box shows. readView watches its
    // list to learn that the failure has been reported.
    CBoxAnswerer answerer([&] { return States(); });
    std::vector<QString> shown;
    auto readView = [&](QWidget* modal, bool failUnder) {
        auto* window = dynamic_cast<CQtDialogWindow*>(modal);
        if (window == nullptr || window->TemplateId() != IDD_PIN_FUNCTIONS || !window->isVisible())
            return false;
        // Taken before the failure is provoked, so shown[0] is what the view said while the device
        // was still open.
        shown.push_back(qobject_cast<QPlainTextEdit*>(window->Control(IDC_PIN_FUNCTIONS_TEXT))->toPlainText());
        if (failUnder) {
            // The cycle running under the view meets this error. The wait handles events inside
            // the modal step, so the timer, the message and its answer all happen with the view
            // still open.
            m_driver.Fail("FT_Read", FT_IO_ERROR);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, 10000));
            EXPECT_TRUE(window->isVisible()) << "the view stays until it is closed";
        }
        QTest::keyClick(window, Qt::Key_Escape);
        return true;
    };
    {
        // The braces end this step before the next one, which looks for the same kind of window,
        // is set up.
        CModalStep view([&](QWidget* modal) { return readView(modal, true); });
        ChooseSystemMenuItem(*m_window, "&Pin functions...");
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.Done(); }, 10000));
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("EEPROM not read: FT_ReadEE : FT_IO_ERROR")) << shown[0].toStdString();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "FT_Read : FT_IO_ERROR (Sta=4)");
    EXPECT_EQ(answerer.boxes[0].states, kClosedState);
    EXPECT_EQ(States(), kClosedState);
    EXPECT_EQ(Group(IDC_GPIOL_GROUP)->title(), "GPIOL");

    {
        CModalStep view([&](QWidget* modal) { return readView(modal, false); });
        ChooseSystemMenuItem(*m_window, "&Pin functions...");
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.Done(); }, 10000));
    }
    ASSERT_EQ(shown.size(), 2u);
    // Compared whole, so that no part of the earlier "EEPROM not read" text can remain.
    EXPECT_EQ(shown[1].toStdString(), kPinFunctionsClosedText);
    EXPECT_EQ(m_driver.Count("FT_ReadEE"), 1) << "nothing read without a device";
}

}  // namespace
