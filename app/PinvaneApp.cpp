#include "PinvaneApp.h"

#include "driver/DeviceWatch.h"
#include "ui/PinvaneDlg.h"
#include "ui/qt/QtDeviceWatcher.h"

#include <memory>

CPinvaneApp::CPinvaneApp() = default;

CPinvaneApp::~CPinvaneApp() = default;

bool CPinvaneApp::StartInstance()
{
    // Qt needs no common-control or control-hosting set-up.
    CWinApp::StartInstance();

    CPinvaneDlg dlg;
    dlg.UseFastExchange(m_fastExchange);
    dlg.UseAnyPort(m_anyPort, m_cbus);
    dlg.m_pRecorder = m_pRecorder;
    dlg.m_pBoard = m_pBoard;
    // The watch runs only inside the dialog's modal run, on its thread.
    std::unique_ptr<IDeviceWatch> watch;
    std::unique_ptr<CQtDeviceWatcher> watcher;
    if (m_watchDevices) {
        watch = CreateDeviceWatch();
        watcher = std::make_unique<CQtDeviceWatcher>(
            *watch, [&dlg] { dlg.OnDevicesChanged(); }, [&dlg] { return !dlg.m_device.IsOpen(); });
    }
    m_pMainWnd = &dlg;
    dlg.DoModal();  // Esc, the close box and Close all end the program alike
    m_pMainWnd = nullptr;
    return false;
}
