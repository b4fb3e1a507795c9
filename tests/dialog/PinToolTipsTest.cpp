// One pin's tooltip from its lines, and the window port's tooltip and description of a control.
#include "ui/PinToolTips.h"
#include "FakeWindow.h"
#include "res/DialogTemplate.h"
#include "res/Resource.h"
#include "ui/PinvaneDlg.h"

#include <gtest/gtest.h>

namespace {

// Checks how a pin's lines are joined into one tooltip, and that the fake window stores tooltips
// and descriptions separately for each control. Neither test runs OnInitDialog: the joining needs
// no window, and the controls exist once the window is constructed.
TEST(PinToolTip, JoinsTheKnownLinesUnderThePinAndIsEmptyWithoutAny)
{
    struct Case {
        PinToolTipLines lines;
        const char* expected;
    };
    // A pin name alone gives no tooltip. With a function it reads "GPIOL1: SDA"; without one the
    // name heads the other lines, and without a name the function does.
    const Case cases[] = {
        {{"GPIOL1", {}, {}, {}}, ""},
        {{"GPIOL1", "SDA (active low)", {}, {}}, "GPIOL1: SDA (active low)"},
        {{"GPIOL1", "SDA", "port line", {}}, "GPIOL1: SDA\nport line"},
        {{"GPIOH7", {}, "port line", "eeprom line"}, "GPIOH7\nport line\neeprom line"},
        {{"ADBUS3", "LED1", "port line", "eeprom line"}, "ADBUS3: LED1\nport line\neeprom line"},
        {{"GPIOH7", {}, {}, "eeprom line"}, "GPIOH7\neeprom line"},
        {{"", "SDA", {}, "eeprom line"}, "SDA\neeprom line"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinToolTip(c.lines), c.expected);
}

TEST(FakeWindowToolTips, KeepsEachControlsOwnAndIgnoresAMissingControl)
{
    CFakeWindowPlatform platform;
    CPinvaneDlg dlg;
    CFakeWindow window(*FindDialogTemplate(IDD_PINVANE_DIALOG), dlg);
    // The setters are called through the port, as a dialog calls them; the getters exist only on
    // the fake.
    IDialogWindow& port = window;
    port.SetControlToolTip(IDC_GPIOL_DIR0 + 1, "GPIOL1: SDA");
    port.SetControlDescription(IDC_GPIOL_DATA0 + 1, "GPIOL1: SDA (active low)");
    // The template has no such control, so the text is dropped and reads back empty.
    port.SetControlToolTip(4242, "nowhere");
    EXPECT_EQ(window.ControlToolTip(IDC_GPIOL_DIR0 + 1), "GPIOL1: SDA");
    EXPECT_EQ(window.ControlDescription(IDC_GPIOL_DIR0 + 1), "");
    EXPECT_EQ(window.ControlDescription(IDC_GPIOL_DATA0 + 1), "GPIOL1: SDA (active low)");
    EXPECT_EQ(window.ControlToolTip(4242), "");
}

}  // namespace
