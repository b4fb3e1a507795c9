#pragma once
// --vcd on mon, run, set and probe: every exchange recorded, as the window records its cycles,
// the wires named by the board's nets.
#include "Session.h"
#include "record/VcdRecorder.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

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
    // `cycleMicros`: the period the exchanges are meant to come at (0: as fast as they go).
    void Attach(CPinChannel& channel, std::uint64_t cycleMicros = 0);
    // run's marks: a wire that turns at each, the labels in the header. Before Attach.
    void UseMarks(std::vector<std::string> labels);
    void Mark();
    // Writes the file out; CliExit(driver failed) when writing failed. The destructor finishes
    // it too, however the verb ends.
    void Finish();

private:
    CSession& m_session;
    std::unique_ptr<CVcdRecorder> m_recorder;
};

}  // namespace cli
