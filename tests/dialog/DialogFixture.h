#pragma once
// The main dialog on the fake window, with a capturing message box and a virtual clock; the
// driver is the test's.
#include "FakeWindow.h"
#include "driver/VirtualClock.h"
#include "res/DialogTemplate.h"
#include "res/Resource.h"
#include "tests/support/CapturingMessageBox.h"
#include "tests/support/ControlStates.h"
#include "ui/PinvaneDlg.h"

#include <gtest/gtest.h>

#include <memory>

class CDialogOnFakeWindow : public ::testing::Test {
protected:
    // Builds the window and runs OnInitDialog, which lists the devices.
    void Show()
    {
        m_window = std::make_unique<CFakeWindow>(*FindDialogTemplate(IDD_PINVANE_DIALOG), m_dlg);
        m_window->Initialize();
    }
    ControlStates States() const
    {
        ControlStates s{m_window->IsEnabled(IDC_OPEN_BUTTON), m_window->IsEnabled(IDC_CLOSE_BUTTON),
                        m_window->IsEnabled(IDC_DEVICE_COMBO), 0};
        for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOH_DIR0 + 8; ++id)
            s.enabledChecks += m_window->IsEnabled(id) ? 1 : 0;
        return s;
    }
    // One period of the cycle's timer.
    void Tick() { m_window->Fire(CPinvaneDlg::kCycleTimer); }

    CVirtualClock m_clock;
    CScopedClock m_useClock{m_clock};
    CCapturingMessageBox m_box;
    CScopedMessageBox m_useBox{m_box};
    CFakeWindowPlatform m_platform;  // before the dialog, which loads its icon
    CPinvaneDlg m_dlg;
    std::unique_ptr<CFakeWindow> m_window;
};
