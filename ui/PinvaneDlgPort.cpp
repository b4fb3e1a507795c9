// The main dialog's side of the port it has open: which pin boxes the cycle uses, the groups'
// titles, and the Pin functions view.
#include "PinFunctions.h"
#include "PinFunctionsDlg.h"
#include "PinToolTips.h"
#include "PinvaneDlg.h"
#include "PortLayout.h"
#include "WindowBoard.h"
#include "res/DialogTemplate.h"
#include "res/Resource.h"

namespace {

std::string TemplateText(int id)
{
    for (const DialogControl& control : FindDialogTemplate(IDD_PINVANE_DIALOG)->controls)
        if (control.id == id)
            return control.text;
    return {};
}

}  // namespace

bool CPinvaneDlg::PinBoxInUse(int id) const
{
    const int bit = BitOfPinBox(id);
    if (!m_openPort.Chosen() || bit < 0)
        return true;
    const std::uint16_t bits = IsDirBox(id) ? m_openPort.Drivable() : m_openPort.Present();
    return ((bits >> bit) & 1u) != 0;
}

void CPinvaneDlg::ShowPortLayout()
{
    if (!m_openPort.Chosen() || !m_device.IsOpen()) {
        ShowTemplateLayout();
        return;
    }
    const port::PortModel& port = m_openPort.Port();
    SetDlgItemText(IDC_GPIOL_GROUP, GroupTitle(port, false));
    SetDlgItemText(IDC_GPIOH_GROUP, GroupTitle(port, true));
    // A pin that cannot be an output shows as an input, whatever an earlier device left checked.
    for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOH_DIR0 + 8; ++id)
        if (IsDirBox(id) && !PinBoxInUse(id))
            CheckDlgButton(id, kUnchecked);
    m_portShown = true;
    ShowPinToolTips();
}

void CPinvaneDlg::ShowTemplateLayout()
{
    if (!m_device.IsOpen())
        m_openPort.Forget();  // the next Open chooses again
    ShowPinToolTips();        // the device's lines go with it
    if (!m_portShown)
        return;
    SetDlgItemText(IDC_GPIOL_GROUP, TemplateText(IDC_GPIOL_GROUP));
    SetDlgItemText(IDC_GPIOH_GROUP, TemplateText(IDC_GPIOH_GROUP));
    m_portShown = false;
}

void CPinvaneDlg::ShowPinFunctions()
{
    // Read here on the first ask after an Open, unless the Open read it already.
    const port::EepromReport* eeprom = m_openPort.Eeprom(m_device);
    ShowPinToolTips();
    const port::PortModel& port = m_openPort.Port();
    CPinFunctionsDlg view(PinFunctionsText(port.chip.description, eeprom != nullptr ? &port : nullptr, eeprom));
    view.DoModal();
}

void CPinvaneDlg::ShowPinToolTips()
{
    // The one place that sets the pin boxes' tooltips: each source's line goes into the box's
    // PinToolTipLines here, so that no source overwrites another's. Under the option every box
    // tells its pin; without it only the board's nets and what the EEPROM says, once read.
    const bool anyPort = m_openPort.Chosen() && m_device.IsOpen();
    const port::EepromReport* eeprom = m_device.IsOpen() ? m_openPort.EepromRead() : nullptr;
    if (!anyPort && eeprom == nullptr && !m_pinToolTipsShown && m_pBoard == nullptr)
        return;
    const port::PortModel& port = m_openPort.Port();
    for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOH_DIR0 + 8; ++id) {
        const int bit = BitOfPinBox(id);
        PinToolTipLines lines;
        lines.pin = anyPort ? PinBoxName(port, bit) : port::GroupPinName(bit);
        if (anyPort) {
            std::string line = PortLine(port, bit);
            if (const std::string kept = IsDirBox(id) ? NotDrivableLine(port, bit, m_openPort.Drivable(), eeprom) : "";
                !kept.empty())
                line += "\n" + kept;
            lines.port = line;
        }
        if (m_pBoard != nullptr)
            lines.net = m_pBoard->NetLine(bit, anyPort ? &port : nullptr);  // while the device is the board file's
        if (eeprom != nullptr && port.Has(bit))
            if (std::string line = EepromLine(port, bit, *eeprom); !line.empty())
                lines.eeprom = line;
        const std::string text = PinToolTip(lines);
        SetDlgItemToolTip(id, text);
    }
    SetDlgItemToolTip(IDC_GPIOL_GROUP, anyPort ? GroupNote(port, false) : "");
    SetDlgItemToolTip(IDC_GPIOH_GROUP, anyPort ? GroupNote(port, true) : "");
    m_pinToolTipsShown = anyPort || eeprom != nullptr || m_pBoard != nullptr;
}
