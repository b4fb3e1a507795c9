#pragma once
// --vcd on the verbs that drive pins (run, set, probe): every exchange recorded, as mon and the
// window record their cycles, the wires named by the board's nets.
#include "Session.h"
#include "record/VcdRecorder.h"

#include <array>
#include <memory>
#include <string>

namespace cli {

// The wire name of each pin: its net name where the board file gives one (a net of several
// pins names its output so, the others NET_PIN), else empty (the pin's own name).
std::array<std::string, CVcdRecorder::kPins> WireNames(const CPinNamer& names);

class CVerbRecording {
public:
    // Without --vcd, nothing. Made before the device is opened, so that a file that cannot be
    // made changes nothing: CliExit(usage) then.
    explicit CVerbRecording(CSession& session);

    // The device is open: its section starts, and each exchange on the channel is recorded.
    void Attach(CPinChannel& channel);
    // Writes the file out; CliExit(driver failed) when writing failed. The destructor finishes
    // it too, however the verb ends.
    void Finish();

private:
    CSession& m_session;
    std::unique_ptr<CVcdRecorder> m_recorder;
};

}  // namespace cli
