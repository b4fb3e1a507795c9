#pragma once
// The main dialog: the device list, Open and Close, and the 50 ms pin cycle shown in 32 check
// boxes. The channel and the table of listed devices live as long as the dialog.
#include "ComboBox.h"
#include "Dialog.h"
#include "MismatchMarks.h"
#include "driver/FtDevice.h"
#include "driver/FtDeviceInfo.h"
#include "driver/ListedDetails.h"
#include "driver/OpenName.h"

#include <cstdint>
#include <string>

class CVcdRecorder;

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
    void OnRefresh() override { RescanDevices(); }

    // Lists the devices again and refills the list, keeping the selected device (by serial
    // number) where it is still there; does nothing while a device is open.
    void RescanDevices();
    // The attached devices may have changed (a device watch says so): rescan now, or once
    // the open device is closed.
    void OnDevicesChanged();

    // The batched exchange (one write with Send Immediate, one read) in place of the four-write one.
    void UseFastExchange(bool fast) { m_fastExchange = fast; }

    static constexpr int kDeviceCount = 16;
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

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnOKCommand() {}  // Enter must not end the dialog
    // Lists the devices into the table and the drop-down list.
    void ListIntoTable();
    void FillDeviceList();
    void ShowListStatus();  // the line under the list: says when it is empty
    void ShowMarks(std::uint16_t pins);
    void EndRecordedSection();
    void ReportRecordingFailure();

    bool m_fastExchange = false;
    bool m_recordingFailureShown = false;
    bool m_devicesChanged = false;  // while open: rescan once closed
    bool m_opening = false;         // inside OnOpenButton
};
