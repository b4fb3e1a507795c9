// The main dialog with a board file, on the fake window and the recording driver: the net names
// beside the rows and in the boxes' texts only for the device the file describes, the device it
// selects, and the question before a pin to be left alone becomes an output.
#include "DialogFixture.h"
#include "board/BoardFile.h"
#include "port/Eeprom.h"
#include "sim/Bench.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/ScratchPath.h"
#include "ui/WindowBoard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kBoardText = R"(name = "Test fixture"
[device]
serial = "FT0002"
[pins]
L1 = { net = "SDA", active_low = true }
L2 = { net = "RESET_N", direction = "out", safe = "high", active_low = true }
L7 = { net = "PWR_EN", leave_alone = true }
H3 = { leave_alone = true }
[nets]
LOOP = ["H0", "H1"]
)";

class BoardDialog : public CDialogOnFakeWindow {
protected:
    void SetUp() override
    {
        // The board's device sorts second.
        m_driver.devices = {{"FT232H B", "FT0002"}, {"FT232H A", "FT0001"}};
        m_driver.AnswerLikeMpsse(0x00, 0x00);
    }
    void UseBoard(const char* text = kBoardText)
    {
        m_board.emplace(board::ParseBoardText(text, "fixture.toml"));
        m_dlg.m_pBoard = &*m_board;
    }
    void OpenRunning()
    {
        m_window->Click(IDC_OPEN_BUTTON);
        ASSERT_EQ(m_dlg.m_bRunning, 1);
        Tick();
    }
    std::uint8_t LowDirection() const { return m_driver.LastWrite(0x80).at(2); }
    std::uint8_t HighDirection() const { return m_driver.LastWrite(0x82).at(2); }

    CRecordingDriver m_driver;
    CScopedFtDriver m_useDriver{m_driver};
    std::optional<CWindowBoard> m_board;
};

TEST_F(BoardDialog, NamesShowForTheBoardsDeviceOnlyAndFollowTheChoice)
{
    UseBoard();
    Show();
    // The board's device is selected, though it is not the first item.
    EXPECT_EQ(m_window->ComboGetCurSel(IDC_DEVICE_COMBO), 1);
    EXPECT_EQ(m_window->Text(IDC_DEVICE_STATUS), "");
    EXPECT_EQ(m_window->Note(IDC_GPIOL_DATA0 + 1), "SDA");
    EXPECT_EQ(m_window->Note(IDC_GPIOL_DATA0 + 7), "PWR_EN");
    EXPECT_EQ(m_window->Note(IDC_GPIOH_DATA0 + 0), "LOOP");
    EXPECT_TRUE(m_window->HasNote(IDC_GPIOL_DATA0 + 0));
    EXPECT_EQ(m_window->Note(IDC_GPIOL_DATA0 + 0), "");
    for (const int id : {IDC_GPIOL_DIR0 + 2, IDC_GPIOL_DATA0 + 2}) {
        EXPECT_EQ(m_window->ControlToolTip(id), "GPIOL2: RESET_N (active low, output, safe high)");
        EXPECT_EQ(m_window->ControlDescription(id), "GPIOL2: RESET_N (active low, output, safe high)");
    }
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOL_DATA0 + 1), "GPIOL1: SDA (active low)");
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOH_DIR0 + 1), "GPIOH1: LOOP, joined to GPIOH0");
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOH_DIR0 + 3), "GPIOH3: no net name (leave alone)");
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOL_DATA0 + 0), "") << "a pin the board does not describe";

    // Another board's device: none of these names, and the line says why.
    ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "FT232H A"));
    EXPECT_EQ(m_window->Text(IDC_DEVICE_STATUS), "Not the device fixture.toml describes: no net names.");
    for (int pin = 0; pin < 8; ++pin) {
        for (const int id : {IDC_GPIOL_DATA0 + pin, IDC_GPIOL_DIR0 + pin, IDC_GPIOH_DATA0 + pin, IDC_GPIOH_DIR0 + pin}) {
            EXPECT_EQ(m_window->Note(id), "");
            EXPECT_EQ(m_window->ControlToolTip(id), "");
            EXPECT_EQ(m_window->ControlDescription(id), "");
        }
    }
    ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "FT232H B"));
    EXPECT_EQ(m_window->Note(IDC_GPIOL_DATA0 + 1), "SDA");
    EXPECT_EQ(m_window->Text(IDC_DEVICE_STATUS), "");
}

TEST_F(BoardDialog, WithoutTheBoardsDeviceTheFirstItemIsSelectedAndNamesNothing)
{
    UseBoard(R"([device]
serial = "ELSEWHERE"
[pins]
L0 = "CLK"
)");
    Show();
    EXPECT_EQ(m_window->ComboGetCurSel(IDC_DEVICE_COMBO), 0);
    EXPECT_EQ(m_window->Text(IDC_DEVICE_STATUS), "Not the device fixture.toml describes: no net names.");
    EXPECT_EQ(m_window->Note(IDC_GPIOL_DATA0), "");
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOL_DIR0), "");
}

TEST_F(BoardDialog, TheDefaultWindowSetsNoNotesNorTexts)
{
    Show();
    EXPECT_EQ(m_window->ComboGetCurSel(IDC_DEVICE_COMBO), 0);
    for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOH_DIR0 + 8; ++id) {
        EXPECT_FALSE(m_window->HasNote(id));
        EXPECT_EQ(m_window->ControlToolTip(id), "");
    }
}

TEST_F(BoardDialog, AChipThatLacksANamedPinNamesNoneAndSaysWhere)
{
    m_driver.devices = {{"Quad RS232-HS A", "FT0002A"}};
    UseBoard(R"([device]
serial = "FT0002"
[pins]
L0 = "CLK"
H0 = "HIGH"
)");
    Show();
    EXPECT_EQ(m_window->Text(IDC_DEVICE_STATUS).rfind("fixture.toml:5: ", 0), 0u) << m_window->Text(IDC_DEVICE_STATUS);
    EXPECT_EQ(m_window->Note(IDC_GPIOL_DATA0), "");
}

TEST_F(BoardDialog, ALeaveAlonePinBecomesAnOutputOnlyOnYes)
{
    UseBoard();
    Show();
    OpenRunning();
    int writesBefore = m_driver.Count("FT_Write");
    Tick();
    const int perTick = m_driver.Count("FT_Write") - writesBefore;
    writesBefore = m_driver.Count("FT_Write");
    std::vector<std::uint8_t> directionsWhileAsked;
    m_box.whileShown = [&](const std::string&) {
        Tick();  // the cycle goes on while the question shows
        directionsWhileAsked.push_back(LowDirection());
    };
    m_box.result = kMessageBoxResultNo;
    m_window->Click(IDC_GPIOL_DIR0 + 7);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].type, kMessageBoxYesNo);
    EXPECT_EQ(m_box.shown[0].text.rfind("GPIOL7 (PWR_EN) is to be left alone: fixture.toml says so", 0), 0u)
        << m_box.shown[0].text;
    EXPECT_NE(m_box.shown[0].text.find("Make GPIOL7 an output all the same?"), std::string::npos);
    EXPECT_EQ(directionsWhileAsked, (std::vector<std::uint8_t>{0x00}));
    EXPECT_EQ(m_window->GetCheck(IDC_GPIOL_DIR0 + 7), kUnchecked);
    // No: nothing was sent for the click itself, and the cycle keeps it an input.
    EXPECT_EQ(m_driver.Count("FT_Write"), writesBefore + perTick) << "only the tick inside the question";
    Tick();
    EXPECT_EQ(LowDirection(), 0x00);

    m_box.whileShown = nullptr;
    m_box.result = kMessageBoxResultYes;
    m_window->Click(IDC_GPIOL_DIR0 + 7);
    EXPECT_EQ(m_box.shown.size(), 2u);
    EXPECT_EQ(m_window->GetCheck(IDC_GPIOL_DIR0 + 7), kChecked);
    Tick();
    EXPECT_EQ(LowDirection(), 0x80);

    // Making it an input again, and any pin the board does not leave alone, asks nothing.
    m_window->Click(IDC_GPIOL_DIR0 + 7);
    m_window->Click(IDC_GPIOL_DIR0 + 2);
    m_window->Click(IDC_GPIOL_DATA0 + 7);
    EXPECT_EQ(m_box.shown.size(), 2u);
    Tick();
    EXPECT_EQ(LowDirection(), 0x04);
    // A pin without a net name is asked about by its pin alone.
    m_box.result = kMessageBoxResultNo;
    m_window->Click(IDC_GPIOH_DIR0 + 3);
    ASSERT_EQ(m_box.shown.size(), 3u);
    EXPECT_EQ(m_box.shown[2].text.rfind("GPIOH3 is to be left alone", 0), 0u) << m_box.shown[2].text;
    Tick();
    EXPECT_EQ(HighDirection(), 0x00);
}

TEST_F(BoardDialog, AnotherBoardsPinsAreNotAskedAbout)
{
    UseBoard();
    Show();
    ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "FT232H A"));
    OpenRunning();
    m_window->Click(IDC_GPIOL_DIR0 + 7);
    EXPECT_TRUE(m_box.shown.empty());
    Tick();
    EXPECT_EQ(LowDirection(), 0x80);
}

TEST_F(BoardDialog, OutputsChosenForAnotherDeviceAreAskedAboutAtOpen)
{
    UseBoard();
    Show();
    ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "FT232H A"));
    OpenRunning();
    m_window->Click(IDC_GPIOL_DIR0 + 7);
    m_window->Click(IDC_GPIOH_DIR0 + 3);
    m_window->Click(IDC_GPIOL_DIR0 + 2);
    m_window->Click(IDC_CLOSE_BUTTON);
    ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "FT232H B"));

    bool openWhileAsked = true;
    m_box.whileShown = [&](const std::string&) { openWhileAsked = m_dlg.m_device.IsOpen(); };
    m_box.result = kMessageBoxResultNo;
    OpenRunning();
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_FALSE(openWhileAsked) << "asked before the device is opened";
    EXPECT_EQ(m_box.shown[0].text.rfind("GPIOL7 (PWR_EN), GPIOH3 are to be left alone (fixture.toml says so), but "
                                        "their Dir boxes are checked",
                                        0),
              0u)
        << m_box.shown[0].text;
    EXPECT_EQ(LowDirection(), 0x04) << "No made them inputs before the first tick";
    EXPECT_EQ(HighDirection(), 0x00);

    // Yes keeps them outputs.
    m_window->Click(IDC_CLOSE_BUTTON);
    m_box.result = kMessageBoxResultYes;
    m_dlg.CheckDlgButton(IDC_GPIOL_DIR0 + 7, kChecked);
    OpenRunning();
    EXPECT_EQ(m_box.shown.size(), 2u);
    EXPECT_EQ(LowDirection(), 0x84);
}

// A failing tick while the question shows closes the device: a Yes then is about a device that
// has gone, and the box stays an input.
TEST_F(BoardDialog, AYesAfterTheDeviceWentLeavesThePinAnInput)
{
    UseBoard();
    Show();
    OpenRunning();
    int shown = 0;
    m_box.whileShown = [&](const std::string&) {
        if (++shown == 1) {  // the question; the failure's message comes inside it
            m_driver.Fail("FT_Write", FT_IO_ERROR, 0);
            Tick();
        }
    };
    m_box.result = kMessageBoxResultYes;
    m_window->Click(IDC_GPIOL_DIR0 + 7);
    ASSERT_EQ(m_box.shown.size(), 2u);
    EXPECT_EQ(m_box.shown[1].text.rfind("FT_Write", 0), 0u) << m_box.shown[1].text;
    EXPECT_EQ(States(), kClosedState);
    EXPECT_EQ(m_window->GetCheck(IDC_GPIOL_DIR0 + 7), kUnchecked);
}

// With --any-port the texts name the pins as the frames do once the port is shown; with --cbus
// the file names the CBUS pins, beside the rows the CBUS port has them in.
TEST_F(BoardDialog, UnderAnyPortTheQuestionAndTooltipsNameThePortsPins)
{
    m_driver.devices = {{"FT4232H A", "Q1A"}};
    UseBoard(R"([device]
serial = "Q1A"
[pins]
ADBUS0 = { net = "SCK" }
ADBUS1 = { net = "SCK" }
ADBUS3 = { net = "PWR_EN", leave_alone = true }
)");
    m_dlg.UseAnyPort(true, false);
    Show();
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOL_DATA0), "GPIOL0: SCK, joined to GPIOL1") << "the template's names until Open";
    OpenRunning();
    EXPECT_EQ(m_window->Note(IDC_GPIOL_DATA0 + 3), "PWR_EN");
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOL_DATA0).rfind("ADBUS0: SCK, joined to ADBUS1\n", 0), 0u)
        << m_window->ControlToolTip(IDC_GPIOL_DATA0);
    m_box.result = kMessageBoxResultNo;
    m_window->Click(IDC_GPIOL_DIR0 + 3);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text.rfind("ADBUS3 (PWR_EN) is to be left alone", 0), 0u) << m_box.shown[0].text;
    EXPECT_NE(m_box.shown[0].text.find("Make ADBUS3 an output"), std::string::npos);
    EXPECT_EQ(m_window->GetCheck(IDC_GPIOL_DIR0 + 3), kUnchecked);
}

TEST_F(BoardDialog, UnderCbusTheFileNamesTheCbusPins)
{
    std::vector<std::uint8_t> image(128, 0x00);
    image[0x14] = 0xAA;  // CBUS0, CBUS1: IOMODE
    sim::Bench bench;
    bench.Ft232r("Sim R", "R1").Eeprom(port::SealEeprom(image, false));
    const std::unique_ptr<sim::CSimDriver> sim = bench.Build();
    CScopedFtDriver useSim(*sim);
    m_board.emplace(board::ParseBoardText(R"([device]
serial = "R1"
[pins]
CBUS0 = { net = "LED_A" }
CBUS1 = { net = "PWR_EN", leave_alone = true }
)",
                                          "fixture.toml"),
                    true);
    m_dlg.m_pBoard = &*m_board;
    m_dlg.UseAnyPort(true, true);
    Show();
    EXPECT_EQ(m_window->Text(IDC_DEVICE_STATUS), "");
    EXPECT_EQ(m_window->Note(IDC_GPIOL_DATA0 + 0), "LED_A");
    EXPECT_EQ(m_window->Note(IDC_GPIOL_DATA0 + 1), "PWR_EN");
    m_box.result = kMessageBoxResultNo;
    m_window->SetCheck(IDC_GPIOL_DIR0 + 1, kChecked);  // left from another device
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_dlg.m_bRunning, 1);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text.rfind("CBUS1 (PWR_EN) is to be left alone (fixture.toml says so)", 0), 0u)
        << m_box.shown[0].text;
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOL_DIR0 + 1).rfind("CBUS1: PWR_EN (leave alone)\n", 0), 0u)
        << m_window->ControlToolTip(IDC_GPIOL_DIR0 + 1);
    m_window->Click(IDC_GPIOL_DIR0 + 1);
    ASSERT_EQ(m_box.shown.size(), 2u);
    EXPECT_EQ(m_box.shown[1].text.rfind("CBUS1 (PWR_EN) is to be left alone: fixture.toml", 0), 0u) << m_box.shown[1].text;
    EXPECT_EQ(m_window->GetCheck(IDC_GPIOL_DIR0 + 1), kUnchecked);
    Tick();
    EXPECT_EQ(sim->FindDevice("Sim R")->Port().Mode(), 0x20);
}

TEST(WindowBoardFile, IsRefusedWithItsLineAsTheCliRefusesIt)
{
    struct Case {
        const char* text;
        const char* error;  // what() begins with it; empty: accepted
        bool cbus = false;  // the window opens CBUS ports
    };
    const Case cases[] = {
        {"[pins]\nL1 = \"SDA\"\nGPIOL1 = \"SCL\"\n", ":3: "},                              // a pin named twice
        {"[nets]\nLONE = [\"L0\"]\n", ":2: "},                                             // a net of one pin
        {"[device]\nchip = \"FT4232H\"\n[pins]\nH0 = \"HIGH\"\n", ":4: "},                 // a pin the chip lacks
        {"[pins]\nL9 = \"X\"\n", ":2: "},                                                  // no such pin
        {"[device]\ninterface = \"B\"\n[pins]\nBDBUS0 = \"B0\"\nBCBUS7 = \"B15\"\n", ""},  // its interface's names
        {"[pins]\nBDBUS0 = \"B0\"\n", ""},                                                 // no interface: any
        {"[device]\ninterface = \"A\"\n[pins]\nBDBUS0 = \"B0\"\n", ":4: "},                // another interface's
        {"[device]\nserial = \"R1\"\n[pins]\nD0 = \"TX\"\nRXD = \"RX\"\n", ""},            // no chip: any chip's
        {"[device]\nchip = \"FT232R\"\n[pins]\nCBUS1 = \"LED\"\n", ":4: "},                // CBUS without --cbus
        {"[device]\nchip = \"FT232R\"\n[pins]\nCBUS1 = \"LED\"\n", "", true},              // and with it
        {"[device]\nchip = \"FT232R\"\n[pins]\nD0 = \"TX\"\n", ":4: ", true},              // data pins with it
    };
    const std::filesystem::path path = ScratchPath("pinvane-window-board.toml");
    for (const Case& c : cases) {
        std::ofstream(path) << c.text;
        try {
            const CWindowBoard board = CWindowBoard::Read(path.string(), c.cbus);
            EXPECT_STREQ(c.error, "") << c.text;
        } catch (const board::CBoardError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(path.string() + c.error, 0), 0u) << c.text << " -> " << what;
            EXPECT_STRNE(c.error, "") << c.text << " -> " << what;
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
