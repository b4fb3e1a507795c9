#include "PinvaneApp.h"

#include "ui/PinvaneDlg.h"

CPinvaneApp::CPinvaneApp() = default;

CPinvaneApp::~CPinvaneApp() = default;

bool CPinvaneApp::StartInstance()
{
    // Qt needs no common-control or control-hosting set-up.
    CWinApp::StartInstance();

    CPinvaneDlg dlg;
    dlg.UseFastExchange(m_fastExchange);
    dlg.m_pRecorder = m_pRecorder;
    m_pMainWnd = &dlg;
    dlg.DoModal();  // Esc, the close box and Close all end the program alike
    m_pMainWnd = nullptr;
    return false;
}
