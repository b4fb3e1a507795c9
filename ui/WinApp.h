#pragma once
// The application base: the one application object, its names, its main window and the
// standard help handler.
#include <string>

class CDialog;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();

    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Derives the executable name, the application name and the help file path from the
    // running executable's full path. Runs before StartInstance.
    void InitApplication(const std::string& executablePath);

    // The start-up step. The base does nothing and returns true; false ends the program.
    virtual bool StartInstance();

    // The standard help handler: the help viewer for one topic of the help file.
    virtual void OnHelp(unsigned topic);

    // The file name without directory and extension: "/usr/bin/pinvane" gives "pinvane".
    static std::string ExecutableName(const std::string& path);

    std::string m_pszExeName;
    std::string m_pszAppName;
    std::string m_pszHelpFilePath;
    CDialog* m_pMainWnd = nullptr;
};

// The application object, or null when there is none.
CWinApp* AfxGetApp();
