#include "PinvaneDlg.h"

#include "AboutDlg.h"
#include "DeviceEntries.h"
#include "driver/Clock.h"
#include "driver/FtDriver.h"
#include "driver/FtException.h"
#include "driver/MessageBox.h"
#include "held/SessionPlace.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/FastPinExchange.h"
#include "mpsse/MpsseConstants.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"
#include "record/VcdRecorder.h"
#include "res/Resource.h"
#include "res/StringTable.h"

#include <memory>
#include <optional>

namespace {

// Sets a flag for one scope, and clears it however the scope ends.
class CFlagScope {
public:
    explicit CFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CFlagScope() { m_flag = false; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    bool& m_flag;
};

}  // namespace

CPinvaneDlg::CPinvaneDlg(CDialog* parent)
    : CDialog(IDD_PINVANE_DIALOG, parent), m_hIcon(WindowPlatform().LoadAppIcon(IDR_MAINFRAME)), m_bRunning(0)
{
}

CPinvaneDlg::~CPinvaneDlg()
{
    // Esc and the close box end the program with the device open: its section ends here. A
    // failure to write it is the program's to report as it ends.
    if (m_pRecorder != nullptr)
        m_pRecorder->EndSection();
}

void CPinvaneDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DEVICE_COMBO, m_cbDevice);
}

bool CPinvaneDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The About item. Where the toolkit has no system menu the window offers it elsewhere.
    IDialogWindow* window = Window();
    if (window != nullptr && window->HasSystemMenu()) {
        const std::string about = LoadResString(IDS_ABOUTBOX);
        window->AppendSystemMenuSeparator();
        // What the EEPROM does to the pins; reads nothing until chosen with a device open.
        window->AppendSystemMenuItem(IDM_PIN_FUNCTIONS, "&Pin functions...");
        if (!about.empty())
            window->AppendSystemMenuItem(IDM_ABOUTBOX, about);
        // Lists the devices again while none is open (F5 as well).
        window->AppendSystemMenuItem(IDM_RESCAN, "&Rescan devices\tF5");
    }

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    ListIntoTable();
    FillDeviceList();
    m_cbDevice.SetCurSel(FirstItem());
    ShowListStatus();

    UpdateControls();
    return true;
}

bool CPinvaneDlg::ListMustWait() const
{
    // Items refer to entries: no refill while an open device, a message about it or the
    // user's dropped-down list may still use them.
    return m_device.IsOpen() || m_opening || m_reporting || m_cbDevice.GetDroppedState();
}

std::optional<CPinvaneDlg::Chosen> CPinvaneDlg::Selected() const
{
    const std::intptr_t data = m_cbDevice.GetItemData(m_cbDevice.GetCurSel());
    if (data == kComboError || data == 0)
        return std::nullopt;
    const auto* entry = reinterpret_cast<const FtDeviceInfo*>(data);
    const FtOpenName& name = m_openNames[entry - m_devices];
    return Chosen{entry->szDescription, entry->szSerialNumber, name.flags == FT_OPEN_BY_LOCATION ? name.location : 0};
}

int CPinvaneDlg::ItemOf(const Chosen& chosen)
{
    // By its texts; a twin by its place, which a device that was told by its texts has not
    // recorded: then none rather than a guess.
    std::vector<int> same;
    for (int i = 0; i < m_cbDevice.GetCount(); ++i) {
        const auto* entry = reinterpret_cast<const FtDeviceInfo*>(m_cbDevice.GetItemData(i));
        if (chosen.serial == entry->szSerialNumber && chosen.description == entry->szDescription)
            same.push_back(i);
    }
    if (same.empty() || (same.size() > 1 && chosen.location == 0))
        return -1;
    if (chosen.location == 0)
        return same.front();
    for (const int i : same) {
        const auto* entry = reinterpret_cast<const FtDeviceInfo*>(m_cbDevice.GetItemData(i));
        const FtOpenName& name = m_openNames[entry - m_devices];
        // A twin that has become the only one is opened by its texts now: ask where it is.
        const std::uint32_t location = name.flags == FT_OPEN_BY_LOCATION ? name.location : ListedLocation(entry->nIndex);
        if (location == chosen.location)
            return i;
    }
    return -1;
}

void CPinvaneDlg::OnRefresh()
{
    if (ListMustWait()) {
        RescanDevices();
        return;
    }
    // F5 that finds what was there says so, so that the key is seen to have worked.
    std::vector<std::pair<std::string, std::string>> before;
    for (int k = 0; k < kDeviceCount && m_devices[k].nIndex != -1; ++k)
        before.emplace_back(m_devices[k].szDescription, m_devices[k].szSerialNumber);
    const std::uint32_t attachedBefore = m_attached;
    RescanDevices();
    std::vector<std::pair<std::string, std::string>> after;
    for (int k = 0; k < kDeviceCount && m_devices[k].nIndex != -1; ++k)
        after.emplace_back(m_devices[k].szDescription, m_devices[k].szSerialNumber);
    m_noChange = before == after && attachedBefore == m_attached;
    ShowListStatus();
}

void CPinvaneDlg::RescanDevices()
{
    if (ListMustWait()) {
        m_devicesChanged = true;
        return;
    }
    m_devicesChanged = false;
    const std::optional<Chosen> selected = m_gone ? m_gone : Selected();

    // Cleared before the table is written again, so that no item points at a moved entry.
    m_cbDevice.ResetContent();
    ListIntoTable();
    FillDeviceList();

    if (!selected) {
        m_cbDevice.SetCurSel(FirstItem());  // nothing was chosen: as at start
    } else if (const int item = ItemOf(*selected); item >= 0) {
        m_cbDevice.SetCurSel(item);
        m_gone.reset();
    } else {
        // Gone: no other device takes its place, and Open waits for the user's choice.
        m_cbDevice.SetCurSel(-1);
        m_gone = selected;
    }
    ShowListStatus();
    UpdateControls();
}

void CPinvaneDlg::OnDevicesChanged() { RescanDevices(); }

void CPinvaneDlg::OnControlNotify(int id, unsigned code)
{
    if (id != IDC_DEVICE_COMBO)
        return;
    if (code == kComboSelChange && m_gone) {
        m_gone.reset();  // the user's own choice
        ShowListStatus();
        UpdateControls();
    } else if (code == kComboCloseUp && m_devicesChanged) {
        RescanDevices();
    }
    if (code == kComboSelChange && m_pBoard != nullptr)
        ShowListStatus();  // the board's names follow the choice
}

const char* const CPinvaneDlg::kNoDeviceLine = "No device found. Plug one in, check the cable, press F5; no access? F1.";
const char* const CPinvaneDlg::kAccessDeniedLine = "Access to the device was denied: F1 says how to fix it.";
const char* const CPinvaneDlg::kNoChangeLine = "F5: no change in the attached devices.";

void CPinvaneDlg::ShowListStatus()
{
    ShowBoard();
    std::string line;
    if (m_cbDevice.GetCount() == 0)
        line = kNoDeviceLine;
    else if (m_accessDenied)
        line = kAccessDeniedLine;
    else if (m_gone)
        line = "Unplugged: " + m_gone->description + (m_gone->serial.empty() ? "" : " (" + m_gone->serial + ")") +
               ". Choose a device.";
    else if (m_attached > kDeviceCount)
        line = std::to_string(m_attached) + " devices attached; the list shows the first " + std::to_string(kDeviceCount) + ".";
    else if (m_noChange)
        line = kNoChangeLine;
    else if (m_pBoard != nullptr)
        line = BoardLine();
    SetDlgItemText(IDC_DEVICE_STATUS, line);
}

void CPinvaneDlg::ListIntoTable()
{
    m_noChange = false;
    // A failing enumeration is reported once; the entries read before it are whole and are listed.
    m_attached = 0;
    try {
        CFtDevice::ListDevices(m_devices, kDeviceCount, &m_attached);
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> e(raised);
        e->ReportError(kMessageBoxOk);
    }
    for (int k = 0; k < kDeviceCount; ++k)
        m_details[k] = m_devices[k].nIndex != -1 ? ListedDetailsOf(m_devices[k].nIndex) : FtListedDetails{};
    const std::vector<FtOpenName> names = OpenNamesFor(m_devices, kDeviceCount, m_attached <= kDeviceCount);
    // A device this user may not open is told on the line, whether or not Open was tried.
    m_accessDenied = false;
    for (int k = 0; k < kDeviceCount; ++k)
        m_accessDenied = m_accessDenied || m_details[k].openable == std::optional<bool>(false);
    for (int k = 0; k < kDeviceCount; ++k)
        m_openNames[k] = k < static_cast<int>(names.size()) ? names[k] : FtOpenName{};
}

void CPinvaneDlg::FillDeviceList()
{
    for (int k = 0; k < kDeviceCount && m_devices[k].nIndex != -1; ++k) {
        // Twins show what tells them apart in the row itself, for the keyboard as for the pointer.
        const int index =
            m_cbDevice.AddString(DeviceRowText(m_devices, kDeviceCount, m_devices[k], m_details[k], m_openNames[k]));
        m_cbDevice.SetItemDataPtr(index, &m_devices[k]);
    }
    // Set once all are in: each add may move the items before it.
    for (int i = 0; i < m_cbDevice.GetCount(); ++i) {
        const auto* entry = reinterpret_cast<const FtDeviceInfo*>(m_cbDevice.GetItemData(i));
        const std::ptrdiff_t k = entry - m_devices;
        m_cbDevice.SetItemToolTip(i,
                                  DeviceToolTip(*entry, m_details[k], HasTwin(m_devices, kDeviceCount, *entry), m_openNames[k]));
    }
}

void CPinvaneDlg::OnCommand(int id)
{
    switch (id) {
    case IDOK_COMMAND:
        OnOKCommand();
        break;
    case IDC_OPEN_BUTTON:
        OnOpenButton();
        break;
    case IDC_CLOSE_BUTTON:
        OnCloseButton();
        break;
    default:
        if (!OnPinBoxClicked(id))
            CDialog::OnCommand(id);
        break;
    }
}

void CPinvaneDlg::UpdateControls()
{
    const bool open = m_device.IsOpen();
    // Once the selected device has gone, Open waits for the user's choice.
    EnableDlgItem(IDC_OPEN_BUTTON, !open && !m_gone);
    EnableDlgItem(IDC_CLOSE_BUTTON, open);
    EnableDlgItem(IDC_DEVICE_COMBO, !open);
    if (IDialogWindow* window = Window(); window != nullptr && window->HasSystemMenu())
        window->EnableSystemMenuItem(IDM_RESCAN, !open);  // the list is read again only while closed
    for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOH_DIR0 + 8; ++id)
        EnableDlgItem(id, m_bRunning != 0 && PinBoxInUse(id));
}

std::uint8_t CPinvaneDlg::GetCheckByte(int firstId) const
{
    std::uint8_t value = 0;
    for (int i = 0; i < 8; ++i)
        if (IsDlgButtonChecked(firstId + i) != kUnchecked)
            value = static_cast<std::uint8_t>(value | (1u << i));
    return value;
}

void CPinvaneDlg::SetCheckByte(int firstId, std::uint8_t value)
{
    for (int i = 0; i < 8; ++i)
        CheckDlgButton(firstId + i, (value >> i) & 1u ? kChecked : kUnchecked);
}

void CPinvaneDlg::OnOpenButton()
{
    // A message shown here runs the event loop; the list must not be rewritten under the entry.
    m_opening = true;
    if (UpdateData(true) && !m_device.IsOpen()) {
        const std::intptr_t data = m_cbDevice.GetItemData(m_cbDevice.GetCurSel());
        if (data != kComboError) {
            const auto* entry = reinterpret_cast<const FtDeviceInfo*>(data);
            const FtOpenName& name = m_openNames[entry - m_devices];
            const std::string refusal = m_openPort.Choose(port::ChipOf(m_details[entry - m_devices].chip, entry->szDescription));
            if (!name.Exact()) {
                // Opening by a text that two devices share would take either of them.
                AppMessageBox(kIndistinctDeviceMessage, kMessageBoxOk);
            } else if (!refusal.empty()) {
                AppMessageBox(refusal, kMessageBoxOk);
            } else if (const std::optional<long> holder = held::HolderOf(entry->szSerialNumber)) {
                // Found in the session's files, before any driver call: the driver would only say busy.
                AppMessageBox(HeldDeviceMessage(*entry, *holder), kMessageBoxOk);
            } else {
                ConfirmLeaveAloneAtOpen();
                BeginWaitCursor();
                try {
                    std::int32_t synced = 0;
                    if (m_openPort.Chosen()) {
                        synced = m_openPort.BringUp(m_device, name, m_fastExchange) ? 1 : 0;
                        m_accessDenied = false;
                    } else {
                        // By description; by serial number or location where that does not single it out.
                        BringUpMpsse(m_device, name);
                        m_accessDenied = false;
                        synced = m_fastExchange ? SyncMpsseFast(m_device, mpsse::kSyncTimeoutMs)
                                                : SyncMpsse(m_device, mpsse::kSyncTimeoutMs);
                    }
                    if (synced != 0) {
                        SetTimer(kCycleTimer, kCyclePeriodMs);
                        m_bRunning = 1;
                        if (m_pRecorder != nullptr)
                            m_pRecorder->BeginSection(entry->szDescription, entry->szSerialNumber, kCyclePeriodMs * 1000,
                                                      m_openPort.Chosen() ? m_openPort.Present() : 0xFFFF);
                    } else {
                        AppMessageBox("MPSSE sync fault.", kMessageBoxOk);
                    }
                    EndWaitCursor();
                } catch (CFtException* raised) {
                    const std::unique_ptr<CFtException> e(raised);
                    EndWaitCursor();
                    // Said on the line as well: from the desktop menu no terminal shows the hint.
                    const auto* denial = dynamic_cast<const IFtOpenDenial*>(&FtDriver());
                    if (e->m_function == "FT_OpenEx" && denial != nullptr && denial->LastOpenDenied()) {
                        m_accessDenied = true;
                        ShowListStatus();
                    }
                    e->ReportError(kMessageBoxOk);
                }
            }
        }
    }
    m_opening = false;
    ShowPortLayout();
    UpdateControls();
    if (m_devicesChanged && !m_device.IsOpen())
        RescanDevices();
}

void CPinvaneDlg::OnCloseButton()
{
    if (m_device.IsOpen()) {
        m_bRunning = 0;
        KillTimer(kCycleTimer);
        m_device.Close();
        if (!m_device.IsOpen())
            ShowTemplateLayout();
        EndRecordedSection();
        ShowMarks(m_marks.Clear());  // nothing is driven any more
    }
    UpdateControls();
    if (m_devicesChanged && !m_device.IsOpen())
        RescanDevices();
}

void CPinvaneDlg::ShowMarks(std::uint16_t pins)
{
    for (int pin = 0; pin < CMismatchMarks::kPins; ++pin) {
        if ((pins >> pin) & 1u)
            SetDlgItemMark(pin < 8 ? IDC_GPIOL_DATA0 + pin : IDC_GPIOH_DATA0 + pin - 8, m_marks.Mark(pin));
    }
}

void CPinvaneDlg::EndRecordedSection()
{
    if (m_pRecorder != nullptr) {
        m_pRecorder->EndSection();
        ReportRecordingFailure();
    }
}

void CPinvaneDlg::ReportRecordingFailure()
{
    // Once: the cycle goes on without the recording, and a tick may run while the box shows.
    if (m_pRecorder->Failed() && !m_recordingFailureShown) {
        m_recordingFailureShown = true;
        AppMessageBox("Recording stopped: " + m_pRecorder->Error(), kMessageBoxOk);
    }
}

void CPinvaneDlg::OnTimer(std::uintptr_t id)
{
    if (id != kCycleTimer) {
        CDialog::OnTimer(id);
        return;
    }
    if (m_bRunning == 0)
        return;

    std::uint8_t lowDir = GetCheckByte(IDC_GPIOL_DIR0);
    std::uint8_t highDir = GetCheckByte(IDC_GPIOH_DIR0);
    std::uint8_t lowData = GetCheckByte(IDC_GPIOL_DATA0);
    std::uint8_t highData = GetCheckByte(IDC_GPIOH_DATA0);
    try {
        PinBytes pins{};
        if (m_openPort.Chosen()) {
            // Only what the port has is driven, recorded and marked.
            const std::uint16_t direction = static_cast<std::uint16_t>((lowDir | highDir << 8) & m_openPort.Drivable());
            const std::uint16_t driven = static_cast<std::uint16_t>((lowData | highData << 8) & m_openPort.Present());
            const std::uint16_t levels = m_openPort.Exchange(m_device, direction, driven);
            pins = PinBytes{static_cast<std::uint8_t>(levels & 0xFF), static_cast<std::uint8_t>(levels >> 8)};
            lowDir = static_cast<std::uint8_t>(direction & 0xFF);
            highDir = static_cast<std::uint8_t>(direction >> 8);
            lowData = static_cast<std::uint8_t>(driven & 0xFF);
            highData = static_cast<std::uint8_t>(driven >> 8);
        } else {
            pins = m_fastExchange ? ExchangePinsFast(m_device, lowData, lowDir, highData, highDir)
                                  : ExchangePins(m_device, lowData, lowDir, highData, highDir);
        }
        SetCheckByte(IDC_GPIOL_DATA0, pins.lowPins);
        SetCheckByte(IDC_GPIOH_DATA0, pins.highPins);
        const PinFrame frame{static_cast<std::uint16_t>(lowDir | highDir << 8),
                             static_cast<std::uint16_t>(lowData | highData << 8),
                             static_cast<std::uint16_t>(pins.lowPins | pins.highPins << 8)};
        ShowMarks(m_marks.Update(frame.direction, frame.driven, frame.levels, Clock().NowMicros()));
        if (m_pRecorder != nullptr) {
            m_pRecorder->Record(frame);
            ReportRecordingFailure();
        }
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> e(raised);
        {
            // Stop the cycle before the message, so that no tick runs while it is shown; the
            // list keeps the device it is about until the user has read it.
            const CFlagScope reporting(m_reporting);
            OnCloseButton();
            e->ReportError(kMessageBoxOk);
        }
        if (m_devicesChanged)
            RescanDevices();
    }
}

void CPinvaneDlg::OnSysCommand(unsigned id, std::intptr_t param)
{
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else if ((id & 0xFFF0u) == IDM_RESCAN) {
        OnRefresh();
    } else if ((id & 0xFFF0u) == IDM_PIN_FUNCTIONS) {
        ShowPinFunctions();
    } else {
        CDialog::OnSysCommand(id, param);
    }
}
