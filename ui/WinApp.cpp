/*
 * Keeps a global pointer to the application object and derives that object's names and help path
 * from the executable's path, which OnHelp later hands to the installed window platform.
 */
#include "WinApp.h"

#include "WindowPort.h"

namespace {

CWinApp* g_app = nullptr;

// The directory part of the path, separator included.
std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp()
{
    // Only the object still registered clears the pointer, so destroying an older one leaves a
    // newer one reachable.
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

std::string CWinApp::ExecutableName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot starts a hidden file's name, not an extension.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

void CWinApp::InitApplication(const std::string& executablePath)
{
    m_pszExeName = ExecutableName(executablePath);
    m_pszAppName = m_pszExeName;
    // "/opt/tool.bin" gives "/opt/tool.HLP"; a bare "tool.bin" has no directory part and gives the
    // relative "tool.HLP".
    m_pszHelpFilePath = DirectoryOf(executablePath) + m_pszExeName + ".HLP";
}

bool CWinApp::StartInstance() { return true; }

void CWinApp::OnHelp(unsigned topic) { WindowPlatform().ShowHelp(m_pszHelpFilePath, topic); }
