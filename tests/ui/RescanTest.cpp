// Listing again while the program runs: F5 and the window menu's item, the selection kept by
// serial number, nothing pointing at a moved entry, the line under an empty list, and changes
// that a device watch reports while a device is open.
#include "SystemMenuReader.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class Rescan : public CDialogTest {
protected:
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < Combo()->count(); ++i)
            items << Combo()->itemText(i);
        return items;
    }
    QString Status() const { return qobject_cast<QLabel*>(m_window->Control(IDC_DEVICE_STATUS))->text(); }
    int Listings() const
    {
        return static_cast<int>(std::count_if(m_driver.calls.begin(), m_driver.calls.end(), [](const RecordedCall& c) {
            return c.function == "FT_ListDevices" && c.second == FT_LIST_NUMBER_ONLY;
        }));
    }
    void PressF5() { QTest::keyClick(m_window.get(), Qt::Key_F5); }
};

TEST_F(Rescan, F5ListsAgainAndKeepsTheSelectedDeviceBySerial)
{
    m_driver.devices = {{"Board", "B1"}, {"Board", "B2"}};
    m_driver.AnswerLikeMpsse();
    Show();
    Combo()->setCurrentIndex(1);  // B2
    // A device that sorts first arrives, and the order of the driver's list changes.
    m_driver.devices = {{"Another", "A1"}, {"Board", "B2"}, {"Board", "B1"}};
    PressF5();
    // Rows with one description show what tells them apart, and sort by it.
    EXPECT_EQ(Items(), (QStringList{"Another", "Board  [B1]", "Board  [B2]"}));
    ASSERT_EQ(Combo()->currentIndex(), 2) << "B2 stays selected where it now is";
    EXPECT_TRUE(Combo()->toolTip().contains("Serial number: B2")) << Combo()->toolTip().toStdString();
    EXPECT_TRUE(Combo()->itemData(0, Qt::ToolTipRole).toString().startsWith("Another"));

    // The items point at the new entries: Open takes the device the item shows.
    m_driver.calls.clear();
    ClickOpen();
    ASSERT_TRUE(m_dlg->m_device.IsOpen());
    EXPECT_EQ(Opened(), std::vector<std::string>{"B2"});
}

TEST_F(Rescan, TheWindowMenuItemDoesWhatF5Does)
{
    m_driver.devices = {{"First", "1"}};
    Show();
    m_driver.devices = {{"First", "1"}, {"Second", "2"}};
    ChooseSystemMenuItem(*m_window, "&Rescan devices\tF5");
    EXPECT_EQ(Items(), (QStringList{"First", "Second"}));
    EXPECT_EQ(Combo()->currentIndex(), 0);
}

TEST_F(Rescan, NothingIsListedAgainWhileADeviceIsOpen)
{
    m_driver.devices = {{"First", "1"}};
    m_driver.AnswerLikeMpsse();
    Show();
    ClickOpen();
    ASSERT_EQ(States(), kRunningState);
    m_driver.devices = {{"First", "1"}, {"Second", "2"}};
    // The menu item is greyed while open, and choosable again once closed.
    const auto rescanEnabled = [&] {
        for (const AddedMenuItem& item : AddedSystemMenuItems(*m_window))
            if (item.command == IDM_RESCAN)
                return item.enabled;
        ADD_FAILURE() << "no Rescan devices item";
        return false;
    };
    EXPECT_FALSE(rescanEnabled());
    const int listings = Listings();
    PressF5();
    m_dlg->OnSysCommand(IDM_RESCAN, 0);
    EXPECT_EQ(Listings(), listings);
    EXPECT_EQ(Items(), QStringList{"First"});
    EXPECT_EQ(States(), kRunningState);
    ClickClose();
    EXPECT_TRUE(rescanEnabled());
}

TEST_F(Rescan, ALineTooLongForItsBoxIsShortenedWithTheWholeInItsTooltip)
{
    Show();
    auto* line = qobject_cast<QLabel*>(m_window->Control(IDC_DEVICE_STATUS));
    const std::string longLine = "Unplugged: " + std::string(120, 'W') + " (SERIAL). Choose a device.";
    m_window->SetControlText(IDC_DEVICE_STATUS, longLine);
    EXPECT_EQ(Status().toStdString(), longLine) << "the text itself is kept whole";
    EXPECT_EQ(line->toolTip().toStdString(), longLine);
    EXPECT_EQ(line->accessibleDescription().toStdString(), longLine);

    m_window->SetControlText(IDC_DEVICE_STATUS, "F5: no change");
    EXPECT_EQ(line->toolTip(), QString()) << "a line that fits needs no tooltip";
}

TEST_F(Rescan, AnEmptyListSaysSoUnderItUntilADeviceComes)
{
    Show();
    EXPECT_EQ(Status(), CPinvaneDlg::kNoDeviceLine);
    EXPECT_TRUE(m_window->Control(IDC_DEVICE_STATUS)->isVisible());

    m_driver.devices = {{"Plugged in", "P1"}};
    PressF5();
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Combo()->currentIndex(), 0) << "the new device is selected";

    // It leaves again: the list is emptied, nothing is selected, and Open does nothing.
    m_driver.devices.clear();
    PressF5();
    EXPECT_EQ(Status(), CPinvaneDlg::kNoDeviceLine);
    EXPECT_EQ(Combo()->count(), 0);
    EXPECT_EQ(Combo()->currentIndex(), -1);
    m_driver.calls.clear();
    CBoxAnswerer answerer;
    ClickOpen(&answerer);
    QTest::qWait(20);
    EXPECT_TRUE(m_driver.calls.empty());
    EXPECT_TRUE(answerer.boxes.empty());
}

TEST_F(Rescan, AFailingListingIsShownOnceAndItsWholeEntriesListed)
{
    m_driver.devices = {{"First", "1"}};
    Show();
    m_driver.devices = {{"First", "1"}, {"Second", "2"}};
    // The count, entry 0's two texts, then entry 1's description fails.
    m_driver.Fail("FT_ListDevices", FT_IO_ERROR, 4);
    CBoxAnswerer answerer;
    PressF5();
    QTest::qWait(20);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "FT_ListDevices : FT_IO_ERROR (Sta=4)");
    EXPECT_EQ(Items(), QStringList{"First"});
}

TEST_F(Rescan, AChangeReportedWhileOpenIsListedOnceClosed)
{
    m_driver.devices = {{"First", "1"}};
    m_driver.AnswerLikeMpsse();
    Show();
    ClickOpen();
    m_driver.devices = {{"First", "1"}, {"Second", "2"}};
    m_dlg->OnDevicesChanged();
    EXPECT_EQ(Items(), QStringList{"First"}) << "the list stays while open";
    ClickClose();
    EXPECT_EQ(Items(), (QStringList{"First", "Second"}));
    EXPECT_EQ(Combo()->currentIndex(), 0) << "the device that was open stays selected";
    EXPECT_EQ(States(), kClosedState);

    // Without a reported change, Close lists nothing again.
    const int listings = Listings();
    ClickOpen();
    ClickClose();
    EXPECT_EQ(Listings(), listings);
}

}  // namespace
