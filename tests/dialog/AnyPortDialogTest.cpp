// The main dialog with each interface opened as the port it is (--any-port, --cbus), on the fake
// window: what goes on the wire, which boxes the cycle uses and what they say, and the window
// as the template has it again after Close. Without the option an FT232R stays a sync fault.
#include "DialogFixture.h"
#include "port/Eeprom.h"
#include "port/PortModel.h"
#include "record/VcdRecorder.h"
#include "sim/Bench.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/ScratchPath.h"
#include "tests/support/VcdReader.h"
#include "ui/PinFunctions.h"
#include "ui/PinFunctionsDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class AnyPortDialog : public CDialogOnFakeWindow {
protected:
    void Use(sim::Bench& bench)
    {
        m_sim = bench.Build();
        m_useSim = std::make_unique<CScopedFtDriver>(*m_sim);
    }
    std::string Tip(int id) const { return m_window->ControlToolTip(id); }
    std::string Title(int id) const { return m_window->Text(id); }
    int EnabledBoxes(int first) const
    {
        int n = 0;
        for (int id = first; id < first + 8; ++id)
            n += m_window->IsEnabled(id) ? 1 : 0;
        return n;
    }

    std::unique_ptr<sim::CSimDriver> m_sim;
    std::unique_ptr<CScopedFtDriver> m_useSim;
};

// FT4232H A has no high byte: its boxes are off and say so, and neither 0x82 nor 0x83 is sent,
// in the four-write exchange and the batched one alike.
TEST_F(AnyPortDialog, Ft4232hALeavesTheHighByteOffTheWire)
{
    CRecordingDriver driver;
    driver.devices = {{"FT4232H A", "FT4A"}};
    driver.AnswerLikeMpsse(0x5A, 0xC3);
    CScopedFtDriver use(driver);
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "batched" : "four writes");
        m_dlg.UseAnyPort(true, false);
        m_dlg.UseFastExchange(fast);
        Show();
        m_window->Click(IDC_OPEN_BUTTON);
        ASSERT_TRUE(m_box.shown.empty()) << m_box.shown[0].text;
        ASSERT_EQ(m_dlg.m_bRunning, 1);
        EXPECT_EQ(Title(IDC_GPIOL_GROUP), "ADBUS0-7");
        EXPECT_EQ(Title(IDC_GPIOH_GROUP), "no high byte");
        EXPECT_EQ(EnabledBoxes(IDC_GPIOL_DATA0) + EnabledBoxes(IDC_GPIOL_DIR0), 16);
        EXPECT_EQ(EnabledBoxes(IDC_GPIOH_DATA0) + EnabledBoxes(IDC_GPIOH_DIR0), 0);
        EXPECT_EQ(Tip(IDC_GPIOH_DIR0 + 3), "GPIOH3\nFT4232H A has no high byte");
        EXPECT_EQ(Tip(IDC_GPIOL_DATA0 + 3), "ADBUS3\nGPIOL3 of FT4232H A's MPSSE (8 pins)");

        const std::size_t before = driver.Wire().size();
        m_window->Click(IDC_GPIOL_DIR0);
        Tick();
        const std::vector<std::uint8_t> all = driver.Wire();
        const std::vector<std::uint8_t> wire(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        const std::vector<std::uint8_t> expected =
            fast ? std::vector<std::uint8_t>{0x80, 0x00, 0x01, 0x81, 0x87} : std::vector<std::uint8_t>{0x80, 0x00, 0x01, 0x81};
        EXPECT_EQ(wire, expected);
        EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0x5A);
        EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOH_DATA0), 0x00) << "a pin the port lacks reads 0";

        // Close gives the template back: titles, no tooltips, and every box as the Part has it.
        m_window->Click(IDC_CLOSE_BUTTON);
        EXPECT_EQ(States(), kClosedState);
        EXPECT_EQ(Title(IDC_GPIOL_GROUP), "GPIOL");
        EXPECT_EQ(Title(IDC_GPIOH_GROUP), "GPIOH");
        EXPECT_EQ(Tip(IDC_GPIOH_DIR0 + 3), "");
        EXPECT_EQ(Tip(IDC_GPIOH_GROUP), "");
        driver.calls.clear();
        m_window.reset();
    }
}

// FT2232D A has ACBUS0-3 only: ACBUS4-7 stay inputs, driven low, even should their Dir boxes be
// checked (the window keeps them off), and read as 0.
TEST_F(AnyPortDialog, Ft2232dAKeepsAcbus4To7Inputs)
{
    CRecordingDriver driver;
    driver.devices = {{"FT2232D A", "FT2DA"}};
    driver.AnswerLikeMpsse(0x00, 0xFF);
    CScopedFtDriver use(driver);
    m_dlg.UseAnyPort(true, false);
    Show();
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_dlg.m_bRunning, 1);
    EXPECT_EQ(Title(IDC_GPIOH_GROUP), "ACBUS0-3");
    EXPECT_EQ(EnabledBoxes(IDC_GPIOH_DIR0), 4);
    EXPECT_EQ(Tip(IDC_GPIOH_DATA0 + 6), "GPIOH6\nFT2232D A has ACBUS0-3 only");
    Tick();
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOH_DATA0), 0x0F);
    m_window->SetCheck(IDC_GPIOH_DIR0 + 6, kChecked);
    m_window->Click(IDC_GPIOH_DIR0 + 1);
    Tick();
    EXPECT_EQ(driver.LastWrite(0x82), (std::vector<std::uint8_t>{0x82, 0x0F, 0x02}));
}

// FT232R: asynchronous bit-bang with the directions as the mask, levels written as bytes and
// read by the pin-read request; D0-D7 with their UART names.
TEST_F(AnyPortDialog, Ft232rDrivesAndReadsItsEightDataPins)
{
    sim::Bench bench;
    bench.Ft232r("Sim R", "R1").Wire("TXD", "RXD").Hold("RI#", sim::Low);
    Use(bench);
    m_dlg.UseAnyPort(true, false);
    Show();
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_TRUE(m_box.shown.empty()) << m_box.shown[0].text;
    ASSERT_EQ(m_dlg.m_bRunning, 1);
    EXPECT_EQ(m_sim->FindDevice("Sim R")->Port().Mode(), 0x01);
    EXPECT_EQ(Title(IDC_GPIOL_GROUP), "D0-D7");
    EXPECT_EQ(Title(IDC_GPIOH_GROUP), "no pins");
    EXPECT_EQ(EnabledBoxes(IDC_GPIOH_DATA0) + EnabledBoxes(IDC_GPIOH_DIR0), 0);
    EXPECT_EQ(Tip(IDC_GPIOL_DATA0 + 1), "D1\nRXD: bit-bang port of FT232R (8 pins)");
    EXPECT_TRUE(Contains(Tip(IDC_GPIOH_DATA0), "FT232R has no MPSSE: its bit-bang port is 8 pins"));

    Tick();  // all inputs: high, but the one held low
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0x7F);
    m_window->Click(IDC_GPIOL_DIR0);   // TXD an output, at the level read (high)
    m_window->Click(IDC_GPIOL_DATA0);  // then low
    Tick();
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0x7C) << "TXD low, and RXD with it through the wire";
    m_window->Click(IDC_GPIOL_DATA0);
    Tick();
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0x7F);
}

// Recorded, a pin the open port lacks is unknown, not the 0 the cycle keeps in its bit: x on its
// three wires from the Open until a port that has it is read. The wires stay all sixteen pins',
// as the file spans Opens of any device.
TEST_F(AnyPortDialog, TheRecordingHasThePinsTheOpenPortLacksUnknown)
{
    const struct {
        const char* name;
        const char* device;
        void (*plug)(sim::Bench&);
        bool cbus;
        std::uint16_t lacking;
    } kCases[] = {
        {"FT4232H A", "Quad A", [](sim::Bench& b) { b.Ft4232h("Quad", "Q1"); }, false, 0xFF00},
        {"FT232R", "Sim R", [](sim::Bench& b) { b.Ft232r("Sim R", "R1"); }, false, 0xFF00},
        {"FT232R CBUS", "Sim R", [](sim::Bench& b) { b.Ft232r("Sim R", "R1").EepromPreset("typical"); }, true, 0xFFF0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = ScratchPath("pinvane-dialog-any-port.vcd").string();
        std::filesystem::remove(path);
        {
            std::string error;
            const std::unique_ptr<CVcdRecorder> recorder = CVcdRecorder::Create(path, "sim", error);
            ASSERT_NE(recorder, nullptr) << error;
            sim::Bench bench;
            c.plug(bench);
            bench.Ft232h("Sim H", "H1");
            Use(bench);
            m_dlg.m_pRecorder = recorder.get();
            const struct Detach {
                CPinvaneDlg& dlg;
                ~Detach() { dlg.m_pRecorder = nullptr; }  // before the recorder goes, whatever failed
            } detach{m_dlg};
            m_dlg.UseAnyPort(true, c.cbus);
            Show();
            ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, c.device));
            m_window->Click(IDC_OPEN_BUTTON);
            ASSERT_TRUE(m_box.shown.empty()) << m_box.shown[0].text;
            ASSERT_EQ(m_dlg.m_bRunning, 1);
            for (int tick = 0; tick < 3; ++tick) {
                m_clock.AdvanceMs(50);
                Tick();
            }
            m_window->Click(IDC_CLOSE_BUTTON);
            m_clock.AdvanceMs(500);

            // A port with all sixteen pins, in the same file: its high byte is read again.
            m_dlg.UseAnyPort(true, false);
            ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "Sim H"));
            m_window->Click(IDC_OPEN_BUTTON);
            ASSERT_EQ(m_dlg.m_bRunning, 1);
            m_clock.AdvanceMs(50);
            Tick();
            m_window->Click(IDC_CLOSE_BUTTON);
            m_window.reset();
            m_useSim.reset();
        }
        const VcdFile file = ReadVcd(path);
        std::filesystem::remove(path);
        ASSERT_EQ(file.error, "");
        ASSERT_EQ(file.names.size(), 50u);
        const auto& open = file.changes.at("open");
        ASSERT_EQ(open.size(), 4u);
        // The first port's last cycle went out with its Close; so did the second's.
        const std::uint64_t firstClose = open[1].first, lastClose = open[3].first;
        for (int pin = 0; pin < 16; ++pin) {
            const std::string name = port::GroupPinName(pin);
            const bool lacking = (c.lacking >> pin) & 1u;
            for (const std::string& wire : {name, name + "_dir", name + "_drive"}) {
                const char opened = ValueAt(file, wire, firstClose), closed = ValueAt(file, wire, open[2].first);
                if (lacking) {
                    EXPECT_EQ(opened, 'x') << wire;
                    EXPECT_EQ(closed, 'x') << wire << " at the next Open: nothing was read of it since";
                } else {
                    EXPECT_NE(opened, 'x') << wire;
                }
                EXPECT_NE(ValueAt(file, wire, lastClose), 'x') << wire << " on the 16-pin port";
            }
        }
    }
}

// CBUS bit-bang: the pins the EEPROM sets up as I/O may be outputs; the others keep their Dir box
// off and unchecked, whatever it showed before, and say what the EEPROM made of them.
TEST_F(AnyPortDialog, CbusDrivesOnlyThePinsTheEepromSetsUpAsIo)
{
    std::vector<std::uint8_t> image(128, 0x00);
    image[0x14] = 0xAA;  // CBUS0, CBUS1: IOMODE
    image[0x15] = 0x13;  // CBUS2: TXLED#, CBUS3: PWREN#
    image[0x16] = 0x05;  // CBUS4: SLEEP#
    sim::Bench bench;
    bench.Ft232r("Sim R", "R1").Eeprom(port::SealEeprom(image, false));
    Use(bench);
    m_dlg.UseAnyPort(true, true);
    Show();
    m_window->SetCheck(IDC_GPIOL_DIR0 + 2, kChecked);  // left over from an earlier Open
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_TRUE(m_box.shown.empty()) << m_box.shown[0].text;
    ASSERT_EQ(m_dlg.m_bRunning, 1);
    EXPECT_EQ(m_sim->FindDevice("Sim R")->Port().Mode(), 0x20);
    EXPECT_EQ(Title(IDC_GPIOL_GROUP), "CBUS0-3");
    EXPECT_EQ(EnabledBoxes(IDC_GPIOL_DATA0), 4);
    EXPECT_EQ(EnabledBoxes(IDC_GPIOL_DIR0), 2);
    EXPECT_EQ(m_window->GetCheck(IDC_GPIOL_DIR0 + 2), kUnchecked);
    EXPECT_EQ(Tip(IDC_GPIOL_DIR0 + 2), "CBUS2\nCBUS bit-bang port of FT232R (4 pins)\n"
                                       "CBUS2 is not set up as I/O in the EEPROM: kept an input\n"
                                       "EEPROM: TXLED# - an LED output, not a GPIO");
    EXPECT_EQ(Tip(IDC_GPIOL_DATA0 + 0), "CBUS0\nCBUS bit-bang port of FT232R (4 pins)\n"
                                        "EEPROM: IOMODE - I/O mode: a GPIO in CBUS bit-bang");

    m_window->Click(IDC_GPIOL_DIR0 + 2);  // off: nothing happens
    EXPECT_EQ(m_window->GetCheck(IDC_GPIOL_DIR0 + 2), kUnchecked);
    Tick();
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0x0F) << "inputs read high";
    m_window->Click(IDC_GPIOL_DIR0 + 1);
    m_window->Click(IDC_GPIOL_DATA0 + 1);
    Tick();
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0x0D);
}

// An EEPROM that cannot be read says nothing about which CBUS pins are I/O: none may be made an
// output (a checked Dir box would claim a drive the chip does not do), and the box says why.
TEST_F(AnyPortDialog, CbusWithAnUnreadEepromDrivesNothing)
{
    sim::Bench bench;
    bench.Ft232r("Sim R", "R1").EepromPreset("typical").Fail("FT_ReadEE", FT_IO_ERROR);
    Use(bench);
    m_dlg.UseAnyPort(true, true);
    Show();
    m_window->SetCheck(IDC_GPIOL_DIR0, kChecked);
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_TRUE(m_box.shown.empty()) << m_box.shown[0].text;
    ASSERT_EQ(m_dlg.m_bRunning, 1);
    EXPECT_EQ(EnabledBoxes(IDC_GPIOL_DATA0), 4);
    EXPECT_EQ(EnabledBoxes(IDC_GPIOL_DIR0), 0);
    EXPECT_EQ(m_window->GetCheck(IDC_GPIOL_DIR0), kUnchecked);
    EXPECT_TRUE(Contains(Tip(IDC_GPIOL_DIR0), "CBUS0 kept an input: only the EEPROM sets up I/O pins (EEPROM not read: "
                                              "FT_ReadEE : FT_IO_ERROR"))
        << Tip(IDC_GPIOL_DIR0);
    Tick();
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0x0F) << "inputs read high";
}

TEST_F(AnyPortDialog, CbusOfAChipThatHasNoneIsRefusedBeforeAnythingIsSent)
{
    CRecordingDriver driver;
    driver.devices = {{"FT2232H A", "FT2A"}};
    CScopedFtDriver use(driver);
    m_dlg.UseAnyPort(false, true);
    Show();
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text, "FT2232H A has no CBUS bit-bang port (FT232R, FT-X and FT232H have one).");
    EXPECT_EQ(driver.Count("FT_OpenEx"), 0);
    EXPECT_EQ(States(), kClosedState);
}

// Without the option the window is as it always was: an FT232R does not answer the MPSSE sync.
TEST_F(AnyPortDialog, WithoutItAnFt232rIsStillTheSyncFault)
{
    sim::Bench bench;
    bench.Ft232r("Sim R", "R1");
    Use(bench);
    Show();
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text, "MPSSE sync fault.");
    EXPECT_EQ(Title(IDC_GPIOL_GROUP), "");  // never set: the template's own
    EXPECT_EQ(Tip(IDC_GPIOL_DATA0), "");
    EXPECT_EQ(m_dlg.m_bRunning, 0);
}

// The Pin functions view on the fake window: the text it shows, and when the EEPROM is read.
class PinFunctionsView : public CDialogOnFakeWindow {
protected:
    void SetUp() override
    {
        m_driver.devices = {{"FT232H", "H1"}};
        m_driver.AnswerLikeMpsse();
        m_platform.onModalRun = [this](CDialog& dialog) {
            if (auto* view = dynamic_cast<CPinFunctionsDlg*>(&dialog)) {
                CFakeWindow window(*FindDialogTemplate(IDD_PIN_FUNCTIONS), *view);
                window.Initialize();
                m_shownText = window.Text(IDC_PIN_FUNCTIONS_TEXT);
            }
        };
    }
    std::string Choose()
    {
        m_shownText.clear();
        m_dlg.OnSysCommand(IDM_PIN_FUNCTIONS, 0);
        return m_shownText;
    }

    CRecordingDriver m_driver;
    CScopedFtDriver m_useDriver{m_driver};
    std::string m_shownText;
};

std::vector<std::uint8_t> Ft232hImage()
{
    std::vector<std::uint8_t> image(256, 0x00);
    image[0x0C] = 0x01;  // drive of one group: 8 mA
    image[0x1A] = 0x80;  // ACBUS5: IOMODE
    image[0x1B] = 0x01;  // ACBUS6: TXLED#
    image[0x1C] = 0x8A;  // ACBUS8: CLK30, ACBUS9: IOMODE
    return port::SealEeprom(image, false);
}

TEST_F(PinFunctionsView, SaysWhatTheEepromDoesOrWhyItSaysNothing)
{
    std::vector<std::uint8_t> bad = Ft232hImage();
    bad[0x20] ^= 0x01;
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;
        FT_STATUS failure;
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    } cases[] = {
        {"valid",
         Ft232hImage(),
         FT_OK,
         {"FT232H (FT232H)\nMode in use: MPSSE; pins L0-L7, H0-H7, ADBUS0-7, ACBUS0-7\n", "EEPROM 256 bytes, checksum good.",
          "Pin functions in MPSSE mode:", "  ACBUS6: GPIOH6 in MPSSE (outside it: TXLED#)",
          "  ACBUS8: CLK30 - a clock output, not a GPIO; not an MPSSE pin: only CBUS bit-bang reaches it",
          "  ACBUS9: IOMODE - I/O mode: a GPIO in CBUS bit-bang", "only the CBUS port reaches them (pinvane --cbus)",
          "drive, raw 0x0C=0x01 0x0D=0x00", "(the sources disagree which byte sets which group)",
          "Bytes as read (256):\n  00: 00 00", "  10: 00 00 00 00 00 00 00 00 00 00 80 01 8A 00", "never writes the EEPROM"},
         {}},
        {"blank",
         std::vector<std::uint8_t>(256, 0xFF),
         FT_OK,
         {"EEPROM blank (every byte 0xFF): the chip runs on its defaults, and no CBUS pin is I/O.", "  00: FF FF"},
         {"Pin functions in", "Settings:"}},
        {"bad sum", bad, FT_OK, {"EEPROM checksum bad (stored 0x"}, {"Pin functions in", "Settings:"}},
        {"none", {}, FT_OK, {"EEPROM not read: the chip has no EEPROM (FT_EEPROM_NOT_PRESENT)."}, {"Bytes as read"}},
        {"unsupported", {}, FT_NOT_SUPPORTED, {"EEPROM not read: FT_ReadEE : FT_NOT_SUPPORTED (Sta=17)."}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver.eeprom = c.image;
        m_driver.calls.clear();
        if (c.failure != FT_OK)
            m_driver.Fail("FT_ReadEE", c.failure);
        Show();
        m_window->Click(IDC_OPEN_BUTTON);
        ASSERT_EQ(m_dlg.m_bRunning, 1);
        EXPECT_EQ(m_driver.Count("FT_ReadEE"), 0) << "Open reads nothing beyond the Part's calls";
        const std::string text = Choose();
        for (const std::string& part : c.said)
            EXPECT_TRUE(Contains(text, part)) << part << "\n--- in ---\n" << text;
        for (const std::string& part : c.unsaid)
            EXPECT_FALSE(Contains(text, part)) << part << "\n--- in ---\n" << text;
        // Once per Open; a failure to read is the view's to say, not a message that closes.
        EXPECT_EQ(Choose(), text);
        EXPECT_EQ(m_driver.Count("FT_ReadEE"), 1);
        EXPECT_TRUE(m_box.shown.empty());
        EXPECT_EQ(m_dlg.m_bRunning, 1);
        m_window->Click(IDC_CLOSE_BUTTON);
        m_window.reset();
    }
}

TEST_F(PinFunctionsView, PinBoxesTellTheFunctionOnceReadAndForgetItAtClose)
{
    m_driver.eeprom = Ft232hImage();
    Show();
    EXPECT_EQ(Choose(), kPinFunctionsClosedText);
    EXPECT_EQ(m_driver.Count("FT_ReadEE"), 0);
    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOH_DATA0 + 6), "") << "nothing read yet";
    Choose();
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOH_DATA0 + 6), "GPIOH6\nEEPROM: GPIOH6 in MPSSE (outside it: TXLED#)");
    EXPECT_EQ(m_window->ControlDescription(IDC_GPIOH_DIR0 + 6), "GPIOH6\nEEPROM: GPIOH6 in MPSSE (outside it: TXLED#)");
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOL_DATA0), "") << "the EEPROM says nothing of ADBUS0";
    m_window->Click(IDC_CLOSE_BUTTON);
    EXPECT_EQ(m_window->ControlToolTip(IDC_GPIOH_DATA0 + 6), "");
    EXPECT_EQ(Choose(), kPinFunctionsClosedText);

    // With the option the EEPROM is read at Open, once, and the view reads nothing more.
    m_dlg.UseAnyPort(true, false);
    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_EQ(m_driver.Count("FT_ReadEE"), 2);
    EXPECT_TRUE(Contains(m_window->ControlToolTip(IDC_GPIOH_DATA0 + 6), "EEPROM: GPIOH6 in MPSSE (outside it: TXLED#)"));
    EXPECT_TRUE(Contains(m_window->ControlToolTip(IDC_GPIOH_GROUP), "ACBUS8 and ACBUS9 are no MPSSE pins"));
    EXPECT_TRUE(Contains(Choose(), "ACBUS8: CLK30"));
    EXPECT_EQ(m_driver.Count("FT_ReadEE"), 2);
}

}  // namespace
