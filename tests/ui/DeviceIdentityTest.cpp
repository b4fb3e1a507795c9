// Which device is which: the open text and flag for each entry, the tooltips and accessible
// texts on the real widgets, and two boards of one kind each opening its own chip.
#include "UiTestSupport.h"
#include "sim/Bench.h"
#include "ui/DeviceEntries.h"
#include "ui/qt/DropDownList.h"
#include "ui/qt/QtPlatform.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QMessageBox>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using DeviceIdentity = CDialogTest;

struct OpenedAs {
    std::string text;
    std::uint32_t flags;  // 0: nothing opened, the user is told why
    std::uint32_t location = 0;
    bool operator==(const OpenedAs&) const = default;
};

std::ostream& operator<<(std::ostream& os, const OpenedAs& o)
{
    return os << '"' << o.text << "\" flags " << o.flags << " location " << o.location;
}

struct IdentityCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> devices;  // in the driver's order
    std::vector<std::uint32_t> locations;                      // the driver's location ids, if it has them
    std::vector<OpenedAs> opened;                              // per item, in sorted order
    std::vector<bool> indistinct;                              // per item
};

class OpenFlags : public CDialogTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(OpenFlags, EachItemOpensByWhatSinglesItOut)
{
    const IdentityCase& c = GetParam();
    m_driver.devices = c.devices;
    m_driver.locations = c.locations;
    m_driver.AnswerLikeMpsse();
    Show();
    ASSERT_EQ(Combo()->count(), static_cast<int>(c.opened.size()));
    for (int item = 0; item < Combo()->count(); ++item) {
        Combo()->setCurrentIndex(item);
        m_driver.calls.clear();
        CBoxAnswerer answerer;
        ClickOpen(&answerer);
        const QString tip = Combo()->itemData(item, Qt::ToolTipRole).toString();
        EXPECT_EQ(tip.contains("cannot be told apart"), c.indistinct[item]) << tip.toStdString();
        if (c.opened[item].flags == 0) {
            EXPECT_FALSE(m_dlg->m_device.IsOpen());
            EXPECT_EQ(m_driver.Count("FT_OpenEx"), 0) << "item " << item;
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_EQ(answerer.boxes[0].text.toStdString(), kIndistinctDeviceMessage);
            continue;
        }
        ASSERT_TRUE(m_dlg->m_device.IsOpen());
        ASSERT_FALSE(m_driver.calls.empty());
        const RecordedCall& open = m_driver.calls.front();
        ASSERT_EQ(open.function, "FT_OpenEx");
        EXPECT_EQ((OpenedAs{std::string(open.bytes.begin(), open.bytes.end()), open.first, open.second}), c.opened[item])
            << "item " << item;
        ClickClose();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OpenFlags,
    ::testing::Values(
        IdentityCase{"Unique",
                     {{"Board B", "S2"}, {"Board A", "S1"}},
                     {1, 2},
                     {{"Board A", FT_OPEN_BY_DESCRIPTION}, {"Board B", FT_OPEN_BY_DESCRIPTION}},
                     {false, false}},
        IdentityCase{
            "SameDescription",
            {{"Single RS232-HS", "FT111"}, {"Other", "X"}, {"Single RS232-HS", "FT222"}},
            {},
            // Equal texts keep the order they were added in.
            {{"Other", FT_OPEN_BY_DESCRIPTION}, {"FT111", FT_OPEN_BY_SERIAL_NUMBER}, {"FT222", FT_OPEN_BY_SERIAL_NUMBER}},
            {false, false, false}},
        // A serial number that another device with another description has too.
        IdentityCase{"SharedSerial",
                     {{"Twin", "S"}, {"Twin", "T"}, {"Other", "T"}},
                     {},
                     {{"Other", FT_OPEN_BY_DESCRIPTION}, {"S", FT_OPEN_BY_SERIAL_NUMBER}, {"", 0}},
                     {false, false, true}},
        IdentityCase{"BlankEepromsWhereTheDriverHasLocations",
                     {{"FT232H", ""}, {"FT232H", ""}},
                     {0x1121, 0x1122},
                     {{"", FT_OPEN_BY_LOCATION, 0x1121}, {"", FT_OPEN_BY_LOCATION, 0x1122}},
                     {false, false}},
        IdentityCase{"BlankEepromsWithoutLocations", {{"FT232H", ""}, {"FT232H", ""}}, {}, {{"", 0}, {"", 0}}, {true, true}},
        IdentityCase{"LocationsTheDriverGivesTwice", {{"FT232H", ""}, {"FT232H", ""}}, {7, 7}, {{"", 0}, {"", 0}}, {true, true}}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceIdentity, TooltipsAndTheAccessibleTextTellTheWholeDescription)
{
    const std::string longName = "Pinvane Sim FT232R without MPSSE on the bench";
    m_driver.devices = {{longName, "PV3"}, {"Dual RS232-HS A", "FT2A"}};
    Show();
    // Item 0 is "Dual RS232-HS A" in sorted order.
    const QString first = Combo()->itemData(0, Qt::ToolTipRole).toString();
    const QString second = Combo()->itemData(1, Qt::ToolTipRole).toString();
    EXPECT_EQ(first, "Dual RS232-HS A\nSerial number: FT2A");
    EXPECT_EQ(second, QString::fromStdString(longName + "\nSerial number: PV3"));

    // The closed box: the selected item's text, for the eye and for assistive tools, also
    // while the list is greyed.
    EXPECT_EQ(Combo()->toolTip(), first);
    EXPECT_TRUE(Combo()->accessibleDescription().startsWith("Dual RS232-HS A"));
    Combo()->setCurrentIndex(1);
    EXPECT_EQ(Combo()->toolTip(), second);
    EXPECT_TRUE(Combo()->accessibleDescription().startsWith(QString::fromStdString(longName)));

    // The closed box keeps the template's width; the dropped-down list fits the longest item.
    const int textWidth = Combo()->fontMetrics().horizontalAdvance(QString::fromStdString(longName));
    EXPECT_LT(Combo()->width(), textWidth) << "the case needs a text wider than the box";
    EXPECT_GE(Combo()->view()->minimumWidth(), textWidth);

    // The closed box cuts a long name in its middle, so that its start and its end both show.
    const QString shown = dynamic_cast<CDropDownList*>(Combo())->ShownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Pinvane")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("bench")) << shown.toStdString();
}

// A driver failure's message is one line: laid out whole, never broken before its " :".
TEST(MessageBoxLayout, AOneLineMessageIsNotWrapped)
{
    bool wrapped = true;
    QString text;
    CModalStep step([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            // Whole: the label is as wide as its text on one line.
            wrapped = label->width() < label->fontMetrics().horizontalAdvance(label->text());
            text = label->text();
        }
        box->accept();
        return true;
    });
    CQtMessageBox messages;
    const std::string failure = "FT_GetQueueStatus (no answer to 0x81 within 200 ms) : FT_OTHER_ERROR (Sta=18)";
    messages.Show(failure, 0);
    EXPECT_TRUE(step.Done());
    EXPECT_FALSE(wrapped);
    EXPECT_EQ(text.toStdString(), failure);
}

TEST(DeviceIdentityOnSim, TwoBoardsOfOneKindEachOpenTheirOwnChip)
{
    // Serial numbers of their own, and blank EEPROMs (the simulated driver names each by its entry).
    for (const auto& [serial1, serial2] : {std::pair{"LB1", "LB2"}, std::pair{"SAME", "SAME"}}) {
        SCOPED_TRACE(serial2);
        CVirtualClock clock;
        CScopedClock scopedClock(clock);
        auto sim = sim::Bench().Ft232h("Lab board", serial1).Loopback().Ft232h("Lab board", serial2).Build();
        CScopedFtDriver scopedDriver(*sim);
        CPinvaneDlg dlg;
        CQtDialogWindow window(*FindDialogTemplate(IDD_PINVANE_DIALOG), dlg, nullptr);
        window.Initialize();
        auto* combo = qobject_cast<QComboBox*>(window.Control(IDC_DEVICE_COMBO));
        ASSERT_EQ(combo->count(), 2);
        for (int item = 0; item < 2; ++item) {
            combo->setCurrentIndex(item);
            CBoxAnswerer answerer;
            dlg.OnOpenButton();
            EXPECT_TRUE(answerer.boxes.empty());
            ASSERT_EQ(dlg.m_bRunning, 1);
            EXPECT_EQ(sim->Device(item).IsOpen(), true) << "item " << item;
            EXPECT_EQ(sim->Device(1 - item).IsOpen(), false) << "item " << item;
            // The simulated driver tells the chip; it sits on no USB.
            const QString tip = combo->itemData(item, Qt::ToolTipRole).toString();
            EXPECT_TRUE(tip.startsWith(QString("Lab board\nSerial number: %1\nChip: FT232H").arg(item == 0 ? serial1 : serial2)))
                << tip.toStdString();
            EXPECT_EQ(tip.contains("Open tells the two apart"), std::string(serial1) == serial2) << tip.toStdString();
            dlg.OnCloseButton();
        }
    }
}

}  // namespace
