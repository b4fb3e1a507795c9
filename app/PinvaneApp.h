#pragma once
// The application object: runs the main dialog once and ends the program when it closes.
#include "ui/WinApp.h"

class CVcdRecorder;
class CWindowBoard;

class CPinvaneApp : public CWinApp {
public:
    CPinvaneApp();
    ~CPinvaneApp() override;

    bool StartInstance() override;

    bool m_fastExchange = false;          // the dialog exchanges the pins in one write and one read
    CVcdRecorder* m_pRecorder = nullptr;  // handed to the main dialog (not owned)
    bool m_watchDevices = false;          // the dialog's list follows devices as they come and go
    bool m_anyPort = false;               // each interface opened as the port it is
    bool m_cbus = false;                  // its CBUS bit-bang port instead of its data pins
    CWindowBoard* m_pBoard = nullptr;     // the board file, handed to the main dialog (not owned)
};
