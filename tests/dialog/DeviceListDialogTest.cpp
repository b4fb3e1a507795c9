// The device list as devices come and go, on the fake window and the simulated chip: the
// selection never moves to another board by itself, a message about a device shows the list
// as it was, and a refill waits while the list is dropped down.
#include "DialogFixture.h"
#include "sim/Bench.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/ScratchPath.h"
#include "ui/DeviceEntries.h"
#include "ui/HelpFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class DeviceListDialog : public CDialogOnFakeWindow {
protected:
    void Use(sim::Bench& bench)
    {
        m_sim = bench.Build();
        m_useSim = std::make_unique<CScopedFtDriver>(*m_sim);
    }
    std::vector<std::string> Items() const { return m_window->Items(IDC_DEVICE_COMBO); }
    std::string SelectedText() const
    {
        const int selected = m_window->ComboGetCurSel(IDC_DEVICE_COMBO);
        return selected < 0 ? "(none)" : Items().at(static_cast<std::size_t>(selected));
    }
    std::string Status() const { return m_window->Text(IDC_DEVICE_STATUS); }

    std::unique_ptr<sim::CSimDriver> m_sim;
    std::unique_ptr<CScopedFtDriver> m_useSim;
};

// The chosen board leaves while its cycle runs. Whether the device watch speaks before the
// failing tick or after its message, the list shows the board while the message is about
// it, and then selects no other in its place.
class ChosenBoardLeaves : public DeviceListDialog, public ::testing::WithParamInterface<bool> {};

TEST_P(ChosenBoardLeaves, TheSelectionNeverMovesToAnotherBoard)
{
    const bool watchFirst = GetParam();
    {
        sim::Bench bench;
        bench.Ft232h("Alpha board", "A1").Loopback().Ft232h("Zeta board", "Z1").Loopback();
        Use(bench);
        Show();
        ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "Zeta board"));
        m_window->Click(IDC_OPEN_BUTTON);
        ASSERT_EQ(m_dlg.m_bRunning, 1);
        Tick();

        std::vector<std::string> itemsWhileShown;
        std::string selectedWhileShown;
        m_box.whileShown = [&](const std::string&) {
            itemsWhileShown = Items();
            selectedWhileShown = SelectedText();
            m_dlg.OnDevicesChanged();  // the watch may speak while the box is up, too
        };
        m_sim->Device(1).Unplug();
        if (watchFirst)
            m_dlg.OnDevicesChanged();
        Tick();
        if (!watchFirst)
            m_dlg.OnDevicesChanged();
        m_box.whileShown = nullptr;

        ASSERT_EQ(m_box.shown.size(), 1u);
        EXPECT_EQ(itemsWhileShown, (std::vector<std::string>{"Alpha board", "Zeta board"}));
        EXPECT_EQ(selectedWhileShown, "Zeta board");
        // Afterwards: the board is gone, nothing is selected, and Open waits for a choice.
        EXPECT_EQ(Items(), std::vector<std::string>{"Alpha board"});
        EXPECT_EQ(SelectedText(), "(none)");
        EXPECT_FALSE(m_window->IsEnabled(IDC_OPEN_BUTTON));
        EXPECT_EQ(Status(), "Unplugged: Zeta board (Z1). Choose a device.");
        m_window->Click(IDC_OPEN_BUTTON);  // Enter on a greyed button does nothing
        EXPECT_FALSE(m_sim->Device(0).IsOpen());

        // It comes back: selected again, and Open works.
        m_sim->Device(1).Replug();
        m_dlg.OnDevicesChanged();
        EXPECT_EQ(SelectedText(), "Zeta board");
        EXPECT_TRUE(m_window->IsEnabled(IDC_OPEN_BUTTON));
        EXPECT_EQ(Status(), "");

        // Or the user picks another one: that is theirs to do.
        m_sim->Device(1).Unplug();
        m_dlg.OnDevicesChanged();
        EXPECT_FALSE(m_window->IsEnabled(IDC_OPEN_BUTTON));
        ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "Alpha board"));
        EXPECT_TRUE(m_window->IsEnabled(IDC_OPEN_BUTTON));
        EXPECT_EQ(Status(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Watch, ChosenBoardLeaves, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BeforeTheTick" : "AfterTheMessage");
                         });

// Twins with one serial number: when the chosen one leaves, the other is not taken for it;
// when it comes back, its place tells it from the other.
TEST_F(DeviceListDialog, ATwinThatLeavesIsNotReplacedByTheOther)
{
    Use(sim::Bench().Ft232h("Twin", "SAME").Loopback().Ft232h("Twin", "SAME").Loopback());
    Show();
    ASSERT_EQ(Items().size(), 2u);
    ASSERT_TRUE(m_window->SelectItem(IDC_DEVICE_COMBO, 1));  // equal texts keep the driver's order
    m_sim->Device(1).Unplug();
    m_dlg.OnDevicesChanged();
    EXPECT_EQ(Items().size(), 1u);
    EXPECT_EQ(m_window->ComboGetCurSel(IDC_DEVICE_COMBO), kComboError);
    EXPECT_FALSE(m_window->IsEnabled(IDC_OPEN_BUTTON));

    m_sim->Device(1).Replug();
    m_dlg.OnDevicesChanged();
    ASSERT_EQ(m_window->ComboGetCurSel(IDC_DEVICE_COMBO), 1);
    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_TRUE(m_sim->Device(1).IsOpen());
    EXPECT_FALSE(m_sim->Device(0).IsOpen());
}

TEST_F(DeviceListDialog, ARefillWaitsWhileTheListIsDroppedDown)
{
    Use(sim::Bench().Ft232h("Zeta board", "Z1").Ft232h("Alpha board", "A1"));
    m_sim->Device(1).Unplug();
    Show();
    ASSERT_EQ(Items(), std::vector<std::string>{"Zeta board"});
    m_window->DropDown(IDC_DEVICE_COMBO, true);
    m_sim->Device(1).Replug();
    m_dlg.OnDevicesChanged();
    EXPECT_EQ(Items(), std::vector<std::string>{"Zeta board"}) << "the rows under the pointer stay";
    m_window->DropDown(IDC_DEVICE_COMBO, false);
    EXPECT_EQ(Items(), (std::vector<std::string>{"Alpha board", "Zeta board"}));
    EXPECT_EQ(SelectedText(), "Zeta board");
}

// Rows that would read alike show what tells them apart.
TEST(DeviceRowText, TwinsShowWhatTellsThemApart)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> devices;  // the first is the one shown
        std::string usbLocation;
        FtOpenName open;
        std::string row;
    };
    const Case cases[] = {
        {"unique", {{"Board", "S1"}, {"Other", "S1"}}, "1-1", {FT_OPEN_BY_DESCRIPTION, "Board"}, "Board"},
        {"serial",
         {{"Single RS232-HS", "FT1ABC2D"}, {"Single RS232-HS", "FT9"}},
         "1-1",
         {FT_OPEN_BY_SERIAL_NUMBER, "FT1ABC2D"},
         "Single RS232-HS  [FT1ABC2D]"},
        {"no serial", {{"Board", ""}, {"Board", "S2"}}, "", {FT_OPEN_BY_SERIAL_NUMBER, ""}, "Board  [no serial number]"},
        {"USB location", {{"Board", "SAME"}, {"Board", "SAME"}}, "1-4.2", {FT_OPEN_BY_LOCATION, {}, 7}, "Board  [USB 1-4.2]"},
        {"location id",
         {{"Board", "SAME"}, {"Board", "SAME"}},
         "",
         {FT_OPEN_BY_LOCATION, {}, 0x1121},
         "Board  [location 0x1121]"},
        {"indistinct", {{"Board", "SAME"}, {"Board", "SAME"}}, "", {}, "Board  [SAME]"},
    };
    for (const Case& c : cases) {
        std::vector<FtDeviceInfo> entries(c.devices.size());
        for (std::size_t k = 0; k < entries.size(); ++k) {
            entries[k] = FtDeviceInfo{static_cast<std::int32_t>(k), {}, {}};
            std::snprintf(entries[k].szDescription, kFtTextFieldSize, "%s", c.devices[k].first.c_str());
            std::snprintf(entries[k].szSerialNumber, kFtTextFieldSize, "%s", c.devices[k].second.c_str());
        }
        FtListedDetails details;
        details.usbLocation = c.usbLocation;
        EXPECT_EQ(DeviceRowText(entries.data(), static_cast<int>(entries.size()), entries[0], details, c.open), c.row) << c.name;
    }
}

TEST_F(DeviceListDialog, TwinRowsOnTheSimulatedChipCanBeToldApartByTheKeyboard)
{
    sim::Bench bench;
    bench.Ft232h("Twin", "SAME").Ft232h("Twin", "SAME").Ft232h("Twin", "T3");
    Use(bench);
    Show();
    EXPECT_EQ(Items(), (std::vector<std::string>{"Twin  [T3]", "Twin  [location 0x1]", "Twin  [location 0x2]"}));
    ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "Twin  [location 0x2]"));
    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_TRUE(m_sim->Device(1).IsOpen());
}

// What the line under the list says where the list alone cannot.
TEST(DeviceListLine, SaysWhatTheListCannot)
{
    CVirtualClock clock;
    CScopedClock useClock(clock);
    CCapturingMessageBox box;
    CScopedMessageBox useBox(box);
    CFakeWindowPlatform platform;
    CRecordingDriver driver;
    CScopedFtDriver useDriver(driver);
    for (int i = 0; i < 17; ++i)
        driver.devices.emplace_back("Board " + std::to_string(i), "S" + std::to_string(i));
    CPinvaneDlg dlg;
    CFakeWindow window(*FindDialogTemplate(IDD_PINVANE_DIALOG), dlg);
    window.Initialize();
    EXPECT_EQ(window.Items(IDC_DEVICE_COMBO).size(), 16u);
    EXPECT_EQ(window.Text(IDC_DEVICE_STATUS), "17 devices attached; the list shows the first 16.");

    driver.devices.resize(2);
    dlg.OnRefresh();
    EXPECT_EQ(window.Text(IDC_DEVICE_STATUS), "");
    dlg.OnRefresh();  // nothing has changed: F5 says so
    EXPECT_EQ(window.Text(IDC_DEVICE_STATUS), CPinvaneDlg::kNoChangeLine);
    driver.devices.clear();
    dlg.OnRefresh();
    EXPECT_EQ(window.Text(IDC_DEVICE_STATUS), CPinvaneDlg::kNoDeviceLine);
    EXPECT_TRUE(box.shown.empty());
}

// F1 names the guide and the manual page that are there: a build tree's own, or the installed ones.
TEST(HelpFiles, NameWhatExistsForTheWayTheProgramWasStarted)
{
    namespace fs = std::filesystem;
    const fs::path root = ScratchPath("pinvane-help");
    const fs::path source = root / "src";
    const fs::path build = root / "build";
    fs::create_directories(source);
    fs::create_directories(build / "bin");
    fs::create_directories(build / "generated");
    fs::create_directories(root / "doc");
    std::ofstream(source / "README.md") << "guide";
    std::ofstream(build / "generated" / "pinvane.1") << ".TH";
    std::ofstream(build / "CMakeCache.txt") << "FOO:BOOL=ON\nCMAKE_HOME_DIRECTORY:INTERNAL=" << source.string() << "\n";
    std::ofstream(root / "doc" / "README.md") << "installed guide";
    std::ofstream(root / "pinvane.1.gz") << "page";
    const std::vector<std::string> guides{(root / "nowhere" / "README.md").string(), (root / "doc" / "README.md").string()};
    const std::vector<std::string> pages{(root / "pinvane.1.gz").string()};

    const HelpFiles fromBuild = FindHelpFiles((build / "bin").string(), guides, pages);
    EXPECT_EQ(fromBuild.guide, (source / "README.md").string());
    EXPECT_EQ(fromBuild.manual, "man -l " + (build / "generated" / "pinvane.1").string());

    fs::create_directories(root / "usr" / "bin");
    const HelpFiles installed = FindHelpFiles((root / "usr" / "bin").string(), guides, pages);
    EXPECT_EQ(installed.guide, (root / "doc" / "README.md").string());
    EXPECT_EQ(installed.manual, "man pinvane");

    const HelpFiles nothing = FindHelpFiles((root / "usr" / "bin").string(), {guides.front()}, {});
    EXPECT_EQ(nothing.guide, "");
    EXPECT_EQ(nothing.manual, "");
    fs::remove_all(root);
}

}  // namespace
