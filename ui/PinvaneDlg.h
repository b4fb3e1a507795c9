#pragma once
// The main dialog: the device list, Open and Close, and the 50 ms pin cycle shown in 32 check
// boxes. The channel and the table of listed devices live as long as the dialog.
#include "ComboBox.h"
#include "Dialog.h"
#include "MismatchMarks.h"
#include "OpenPort.h"
#include "driver/FtDevice.h"
#include "driver/FtDeviceInfo.h"
#include "driver/ListedDetails.h"
#include "driver/OpenName.h"

#include <cstdint>
#include <optional>
#include <string>

class CVcdRecorder;
class CWindowBoard;

class CPinvaneDlg : public CDialog {
public:
    explicit CPinvaneDlg(CDialog* parent = nullptr);
    ~CPinvaneDlg() override;

    void UpdateControls();
    std::uint8_t GetCheckByte(int firstId) const;
    void SetCheckByte(int firstId, std::uint8_t value);
    void OnOpenButton();
    void OnCloseButton();

    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnSysCommand(unsigned id, std::intptr_t param) override;
    void OnTimer(std::uintptr_t id) override;
    // F5 and the window menu: lists again, and says so on the line when nothing has changed.
    void OnRefresh() override;
    void OnControlNotify(int id, unsigned code) override;

    // Lists the devices again and refills the list, keeping the selected device where it is
    // still there and selecting no other in its place. Waits while a device is open, while a
    // message about it shows and while the list is dropped down.
    void RescanDevices();
    // The attached devices may have changed (a device watch says so): rescan now, or as soon
    // as nothing makes the list wait.
    void OnDevicesChanged();

    // The batched exchange (one write with Send Immediate, one read) in place of the four-write one.
    void UseFastExchange(bool fast) { m_fastExchange = fast; }
    // Each interface opened as the port it is (its engine, its pins), or its CBUS port; without
    // it every device is driven as the 16-pin MPSSE.
    void UseAnyPort(bool anyPort, bool cbus) { m_openPort.UseAnyPort(anyPort, cbus); }
    // The window menu's Pin functions: the open device's EEPROM, read once per Open.
    void ShowPinFunctions();

    static constexpr int kDeviceCount = 16;
    // The line under the list.
    static const char* const kNoDeviceLine;
    static const char* const kAccessDeniedLine;
    static const char* const kNoChangeLine;
    static constexpr int kCycleTimer = 1;
    static constexpr unsigned kCyclePeriodMs = 50;

    IconHandle m_hIcon;
    CFtDevice m_device;
    std::int32_t m_bRunning;
    CComboBox m_cbDevice;
    FtDeviceInfo m_devices[kDeviceCount];
    FtListedDetails m_details[kDeviceCount];  // what the driver tells beside each entry's texts
    FtOpenName m_openNames[kDeviceCount];     // what opens exactly each entry
    std::uint32_t m_attached = 0;             // the driver's count at the latest listing
    // Where every cycle of every Open is recorded, when the program was asked to (not owned).
    CVcdRecorder* m_pRecorder = nullptr;
    CMismatchMarks m_marks;
    // The board file the program was given (not owned), or null: its net names and questions.
    CWindowBoard* m_pBoard = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // A listed device as the user chose it: its texts and, for one that only its place tells
    // from a twin, its location id.
    struct Chosen {
        std::string description;
        std::string serial;
        std::uint32_t location = 0;
    };

    void OnOKCommand() {}  // Enter must not end the dialog
    bool ListMustWait() const;
    std::optional<Chosen> Selected() const;
    int ItemOf(const Chosen& chosen);  // the item of that device in the list, or -1
    // Lists the devices into the table and the drop-down list.
    void ListIntoTable();
    void FillDeviceList();
    void ShowListStatus();  // the line under the list: says when it is empty
    void ShowMarks(std::uint16_t pins);
    void EndRecordedSection();
    // With a board file (PinvaneDlgBoard.cpp): the item to select when nothing was chosen, the
    // names and tooltips of the selected device's pins, a box's click, the check before Open.
    int FirstItem() const;
    void ShowBoard();
    std::string BoardLine() const;  // the line under the list when the device is not the board's
    bool OnPinBoxClicked(int id);  // false for a control that is no pin box
    void ConfirmLeaveAloneAtOpen();
    void ReportRecordingFailure();
    // The port's side of the dialog (PinvaneDlgPort.cpp): the pin groups' titles and boxes as
    // the open port has them, and back to the template's at Close.
    bool PinBoxInUse(int id) const;
    void ShowPortLayout();
    void ShowTemplateLayout();
    void ShowPinToolTips();

    bool m_fastExchange = false;
    COpenPort m_openPort;
    bool m_portShown = false;         // the pin groups show a port other than the template's
    bool m_pinToolTipsShown = false;  // the pin boxes have tooltips of the open device
    bool m_recordingFailureShown = false;
    bool m_devicesChanged = false;  // while the list must wait: rescan once it need not
    bool m_opening = false;         // inside OnOpenButton
    bool m_reporting = false;       // a failure of the open device is being shown
    bool m_accessDenied = false;    // the latest listing or Open found a device this user may not open
    bool m_noChange = false;        // F5 found the devices it had
    // The selected device has gone: nothing is selected and Open waits until the user picks
    // one, or until this one comes back.
    std::optional<Chosen> m_gone;
};
