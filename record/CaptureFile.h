#pragma once
// The file a capture streams to: a sigrok session (.sr, PulseView's own format: a zip of a
// version, the metadata and raw logic chunks at one fixed rate) or a Value Change Dump (.vcd).
//
// Both carry one wire per pin captured, named as asked, and a wire `gap`: 1 where the engine
// stood still (a stall the capture found), the pins keeping their last level. In a VCD the gap
// takes its time between two samples; in a .sr, whose rate is fixed, it is that many samples
// of the last level with `gap` high, so the time after it stays true.
#include "mpsse/Capture.h"
#include "record/VcdTimescale.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CaptureHeader {
    std::string description;  // the device's, for the file's header (VCD)
    std::string serial;
    std::string driver;
    std::vector<int> pins;           // bit numbers in the sample (0-7 GPIOL, 8-15 GPIOH), in order
    std::vector<std::string> names;  // one per pin: the wires' names
    mpsse::CapturePlan plan;
};

class CCaptureFile : public mpsse::ICaptureSink {
public:
    // By the name's extension: .sr or .vcd. Null with `error` set (one line naming the file)
    // when it cannot be made, or for another extension. `timescale`: the VCD's, else fitted.
    static std::unique_ptr<CCaptureFile> Create(const std::string& path, const CaptureHeader& header,
                                                std::optional<VcdTimescale> timescale, std::string& error);
    // Whether this build writes .sr files (it needs libzip).
    static bool WritesSigrokSessions();

    // Writes what is left and closes the file; called by the destructor too.
    virtual void Finish() = 0;
    // After a write failed: what failed; nothing more is written then.
    virtual bool Failed() const = 0;
    virtual const std::string& Error() const = 0;
};

// The .sr writer of this build, or null with `error` saying why there is none.
std::unique_ptr<CCaptureFile> CreateSigrokSession(const std::string& path, const CaptureHeader& header, std::string& error);
