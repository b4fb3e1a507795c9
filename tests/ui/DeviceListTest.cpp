// The device list in the sorted drop-down list: which items, in which order, and which entry
// each item opens.
#include "UiTestSupport.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using DeviceList = CDialogTest;

// Texts come back in index order, so comparing the result with a list checks the order as well as
// the content.
QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

TEST_F(DeviceList, ItemsAreSortedAndEachOpensItsOwnEntry)
{
    // Given out of order and in mixed case: a sort by character code would put "Mid FT2232H" and
    // "Zeta board" before "alpha probe".
    m_driver.devices = {{"Zeta board", "Z1"}, {"alpha probe", "A1"}, {"Mid FT2232H", "M1"}};
    m_driver.AnswerLikeMpsse();
    Show();
    EXPECT_EQ(Items(Combo()), (QStringList{"alpha probe", "Mid FT2232H", "Zeta board"}));
    EXPECT_EQ(Combo()->currentIndex(), 0);

    // Pick each item with the keyboard, as a user would, and open it.
    for (int item = 0; item < 3; ++item) {
        Combo()->setFocus();
        // Home undoes the selection of the pass before, so the count of Down keys equals the
        // index: item 2 is Home, Down, Down.
        QTest::keyClick(Combo(), Qt::Key_Home);
        for (int i = 0; i < item; ++i)
            QTest::keyClick(Combo(), Qt::Key_Down);
        ASSERT_EQ(Combo()->currentIndex(), item);
        ClickOpen();
        ASSERT_TRUE(m_dlg->m_device.IsOpen());
        // Row and driver position differ: row 0 is "alpha probe", driver entry 1. Opening by row
        // number would give "Zeta board".
        EXPECT_EQ(Opened().back(), Items(Combo())[item].toStdString());
        ClickClose();
    }
}

TEST_F(DeviceList, NoDeviceLeavesOpenDoingNothing)
{
    Show();
    EXPECT_EQ(Combo()->count(), 0);
    EXPECT_EQ(Combo()->currentIndex(), -1);
    const std::size_t calls = m_driver.calls.size();
    CBoxAnswerer answerer;
    ClickOpen(&answerer);
    QTest::qWait(50);
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(m_driver.calls.size(), calls);
    EXPECT_EQ(States(), kClosedState);
}

TEST_F(DeviceList, TwentyDevicesGiveTheFirstSixteen)
{
    for (int i = 0; i < 20; ++i) {
        // The leading zero makes text order equal number order; without it "Dev 10" would sort
        // before "Dev 2".
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        m_driver.devices.push_back({"Dev " + n, "S" + n});
    }
    Show();
    ASSERT_EQ(Combo()->count(), 16);
    EXPECT_EQ(Combo()->itemText(0), "Dev 00");
    EXPECT_EQ(Combo()->itemText(15), "Dev 15");
}

TEST_F(DeviceList, EnumerationFailureIsShownAndTheWholeEntriesListed)
{
    m_driver.devices = {{"First", "1"}, {"Second", "2"}, {"Third", "3"}};
    // The count, entry 0's two texts, then entry 1's description fails.
    m_driver.Fail("FT_ListDevices", FT_IO_ERROR, 4);
    // The box comes up inside Show, so the answerer has to exist before it.
    CBoxAnswerer answerer;
    Show();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "FT_ListDevices : FT_IO_ERROR (Sta=4)");
    // "Second" lacks a text and is dropped; "Third" is missing too, as the listing ends at the
    // failure.
    EXPECT_EQ(Items(Combo()), QStringList{"First"});
    EXPECT_EQ(States(), kClosedState);
}

}  // namespace
