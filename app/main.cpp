// Start-up: the command line and the driver are settled before any window exists; then the
// application object runs the main dialog.
#include "CommandLine.h"
#include "DisplayProbe.h"
#include "PinvaneApp.h"
#include "PinvaneVersion.h"
#include "QuitOnSignal.h"
#include "driver/Notice.h"
#include "record/VcdRecorder.h"
#include "ui/WindowBoard.h"
#include "ui/qt/QtPlatform.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// The one application object, alive from before main until the process ends.
CPinvaneApp theApp;

// The recording, finished by an exit handler when the program ends by exit() from inside the
// event loop, where no stack unwinds: Qt's xcb plugin calls exit(1) when the X connection
// breaks. Cleared before main's own end finishes it.
CVcdRecorder* g_recordingAtExit = nullptr;

extern "C" void FinishRecordingAtExit()
{
    if (g_recordingAtExit != nullptr)
        g_recordingAtExit->Finish();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string program = CWinApp::ExecutableName(argc > 0 && argv[0] != nullptr ? argv[0] : "pinvane");
    const CommandLine line = ParseCommandLine(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "pinvane: %s\nTry '%s --help' for more information.\n", line.error.c_str(), program.c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(UsageText(program).c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::puts("pinvane " PINVANE_VERSION_TEXT);
        return 0;
    }

    ChosenDriver chosen = ChooseDriver(line.driver);
    for (const std::string& note : chosen.notes)
        std::fprintf(stderr, "pinvane: %s\n", note.c_str());
    if (!chosen.error.empty()) {
        std::fprintf(stderr, "pinvane: %s\n", chosen.error.c_str());
        return 2;
    }
    // A board file is checked as pinvane-cli checks it, before any window.
    std::optional<CWindowBoard> board;
    if (!line.boardPath.empty()) {
        try {
            board = CWindowBoard::Read(line.boardPath, line.cbus);
        } catch (const board::CBoardError& e) {
            std::fprintf(stderr, "pinvane: %s\n", e.what());
            return 2;
        }
        theApp.m_pBoard = &*board;
    }
    if (const std::string problem = DisplayProblem([](const char* name) { return std::getenv(name); }); !problem.empty()) {
        std::fprintf(stderr, "pinvane: %s\n", problem.c_str());
        return 1;
    }
    // A recording that cannot be made is said before any window, like a wrong argument.
    std::unique_ptr<CVcdRecorder> recorder;
    if (!line.recordPath.empty()) {
        std::string error;
        recorder = CVcdRecorder::Create(line.recordPath, chosen.name, error);
        if (!recorder) {
            std::fprintf(stderr, "pinvane: %s\n", error.c_str());
            return 2;
        }
        if (line.timescale)
            recorder->SetTimescale(*line.timescale);
        theApp.m_pRecorder = recorder.get();
        g_recordingAtExit = recorder.get();
        std::atexit(FinishRecordingAtExit);
    }
    std::fprintf(stderr, "pinvane: using the %s driver\n", chosen.name.c_str());
    // What a backend tells beside a failure (the access hint) is one message after our name.
    const CScopedNoticeSink notices([](const std::string& text) { std::fprintf(stderr, "pinvane: %s\n", text.c_str()); });
    if (chosen.driver)
        SetFtDriver(chosen.driver.get());

    // Qt must not take our arguments for its own; it gets the program name only.
    int qtArgc = 1;
    static char fallbackName[] = "pinvane";
    char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    QApplication qtApp(qtArgc, qtArgv);
    theApp.m_fastExchange = line.fastExchange;
    theApp.m_watchDevices = line.watchDevices;
    theApp.m_anyPort = line.anyPort;
    theApp.m_cbus = line.cbus;
    theApp.InitApplication(QCoreApplication::applicationFilePath().toStdString());
    QApplication::setApplicationName(QString::fromStdString(theApp.m_pszAppName));
    CQtToolkit toolkit;
    CQuitOnSignal quitOnSignal;

    theApp.StartInstance();

    int status = 0;
    if (recorder) {
        g_recordingAtExit = nullptr;
        theApp.m_pRecorder = nullptr;
        recorder->Finish();
        if (recorder->Failed()) {
            std::fprintf(stderr, "pinvane: recording stopped: %s\n", recorder->Error().c_str());
            status = 1;
        }
    }
    theApp.m_pBoard = nullptr;
    SetFtDriver(nullptr);
    return status;
}
