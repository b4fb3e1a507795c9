// The main dialog with a board file: what it adds to the dialog, apart from the dialog's own
// handlers. Without a board file none of it changes anything.
#include "PinvaneDlg.h"
#include "PortLayout.h"
#include "WindowBoard.h"
#include "driver/MessageBox.h"
#include "port/PortModel.h"
#include "res/Resource.h"

namespace {

// The Dir and Data boxes of a pin (0-15).
int DirBox(int pin) { return pin < 8 ? IDC_GPIOL_DIR0 + pin : IDC_GPIOH_DIR0 + pin - 8; }
int DataBox(int pin) { return pin < 8 ? IDC_GPIOL_DATA0 + pin : IDC_GPIOH_DATA0 + pin - 8; }

}  // namespace

int CPinvaneDlg::FirstItem() const
{
    // The board's device where it is listed, so that no other board's pins are shown as its.
    if (m_pBoard != nullptr) {
        for (int i = 0; i < m_cbDevice.GetCount(); ++i) {
            const auto* entry = reinterpret_cast<const FtDeviceInfo*>(m_cbDevice.GetItemData(i));
            if (m_pBoard->Fits(*entry, m_details[entry - m_devices]))
                return i;
        }
    }
    return 0;
}

void CPinvaneDlg::ShowBoard()
{
    if (m_pBoard == nullptr)
        return;
    const std::intptr_t data = m_cbDevice.GetItemData(m_cbDevice.GetCurSel());
    const auto* entry = data != kComboError && data != 0 ? reinterpret_cast<const FtDeviceInfo*>(data) : nullptr;
    m_pBoard->Select(entry, entry != nullptr ? m_details[entry - m_devices] : FtListedDetails{});
    for (int pin = 0; pin < port::kPinBits; ++pin)
        SetDlgItemNote(DataBox(pin), m_pBoard->Note(pin));
    ShowPinToolTips();  // with the board's net lines
}

std::string CPinvaneDlg::BoardLine() const { return m_pBoard != nullptr ? m_pBoard->Line() : std::string(); }

bool CPinvaneDlg::OnPinBoxClicked(int id)
{
    const int pin = BitOfPinBox(id);
    if (pin < 0)
        return false;
    if (!IsDirBox(id) || m_pBoard == nullptr || IsDlgButtonChecked(id) == kUnchecked)
        return true;
    const std::string question = m_pBoard->LeaveAloneQuestion(pin, m_portShown ? &m_openPort.Port() : nullptr);
    if (question.empty())
        return true;
    // Back to an input while the question shows, so that no tick drives it before the answer.
    CheckDlgButton(id, kUnchecked);
    const bool yes = AppMessageBox(question, kMessageBoxYesNo) == kMessageBoxResultYes;
    // A failing tick may have closed the device meanwhile: the answer was about that one.
    if (yes && m_bRunning != 0)
        CheckDlgButton(id, kChecked);
    return true;
}

void CPinvaneDlg::ConfirmLeaveAloneAtOpen()
{
    // The boxes keep their states over Close and another choice of device: pins made outputs
    // for another device would be driven on this board's without a word.
    if (m_pBoard == nullptr)
        return;
    std::uint16_t outputs = 0;
    for (int pin = 0; pin < port::kPinBits; ++pin)
        if (IsDlgButtonChecked(DirBox(pin)) != kUnchecked)
            outputs = static_cast<std::uint16_t>(outputs | 1u << pin);
    const std::uint16_t asked = outputs & m_pBoard->LeaveAlonePins();
    // Named as the port about to be opened names them, where the option chose one.
    const std::string question = m_pBoard->OpenQuestion(asked, m_openPort.Chosen() ? &m_openPort.Port() : nullptr);
    if (asked == 0 || AppMessageBox(question, kMessageBoxYesNo) == kMessageBoxResultYes)
        return;
    for (int pin = 0; pin < port::kPinBits; ++pin)
        if ((asked >> pin) & 1u)
            CheckDlgButton(DirBox(pin), kUnchecked);
}
