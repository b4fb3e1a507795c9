#pragma once
// Writes the pins' history as a Value Change Dump (IEEE 1364 VCD) that waveform viewers open.
//
// Per pin three wires: its level as read, its direction (1 = output) and the level it is driven
// to, so a pin that reads back other than it drives shows as two wires that differ; an input's
// drive wire follows its level, so that viewers that know only 0 and 1 do not draw it as driven
// low. A wire `open` is 1 while a device is open: each Open is one run of it. A wire `gap` is 1
// wherever the pins were not sampled: between a Close and the next Open's first cycle, and
// where the cycle did not run for more than two of its periods. There the pin wires keep the
// last level read, so that a decoder reading a pin wire meets no edge that never happened. A
// pin the open device's port lacks has all three wires at x from its Open until the first cycle
// of the next Open that has it: nothing was read of it in between.
// Only changes are written; times count from the recorder's making, in the file's timescale.
//
// The header is written out at the first Open, so that it can name the device, and otherwise at
// Finish; the values start at the first cycle. Some readers (Debian's sigrok) reject comments
// among the value changes, so devices opened after the first one are not named in the file. The
// file is written in whole records: a disk that fills up leaves it valid up to the last cycle
// that went out whole.
#include "port/PortModel.h"
#include "record/VcdTimescale.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRecordFile;

// One pin cycle. Bit i: pin i of GPIOL, bit 8+i: pin i of GPIOH.
struct PinFrame {
    std::uint16_t direction;  // 1 = output
    std::uint16_t driven;     // the level sent for each output
    std::uint16_t levels;     // the levels read back
};

class CVcdRecorder {
public:
    static constexpr int kPins = port::kPinBits;
    static constexpr int kWires = 2 + 3 * kPins;

    // Creates or empties the file. On failure returns null and sets `error` to one line
    // naming the file and the reason.
    static std::unique_ptr<CVcdRecorder> Create(const std::string& path, std::string_view driverName, std::string& error);
    ~CVcdRecorder();

    CVcdRecorder(const CVcdRecorder&) = delete;
    CVcdRecorder& operator=(const CVcdRecorder&) = delete;

    // The file's timescale, before the header is written. Without it the first section's
    // cycle chooses one (VcdTimescale::Fit), or 1 us when it has none.
    void SetTimescale(VcdTimescale timescale) { m_chosenTimescale = timescale; }
    // The pins' wire names, before the header is written (a board's net names, say); an empty
    // name keeps the pin's own (GPIOL0).
    void SetPinNames(const std::array<std::string, kPins>& names) { m_names = names; }
    // The bits the port has, before the header is written: a pin it lacks gets no wires, so that
    // no level stands for one that was never read (FT4232H A has no high byte). Default: all.
    void SetPresentPins(std::uint16_t mask) { m_present = mask; }
    // A wire `mark` (scope pinvane) that turns at each Mark, and the labels it will carry, in
    // their order, listed in the header; before the header is written. Without it, no wire.
    void UseMarks(std::vector<std::string> labels);
    // The next label's moment: the mark wire turns now.
    void Mark();

    // A device was opened and its cycle starts: `open` goes to 1. `cycleMicros` is the period
    // the cycle is meant to run at (0: as fast as it goes, no gaps are marked). `pinsRead` are
    // the bits its port has; the others' wires go to x, whatever the cycles say of them.
    void BeginSection(std::string_view description, std::string_view serial, std::uint64_t cycleMicros = 0,
                      std::uint16_t pinsRead = 0xFFFF);
    // One cycle's directions, driven levels and levels read, at the clock's present time.
    void Record(const PinFrame& frame);
    // The device was closed: `open` goes to 0, `gap` to 1, and the file is written out.
    void EndSection();
    // Ends an open section, writes the closing time and closes the file. Called by the destructor.
    void Finish();

    const std::string& Path() const { return m_path; }
    // After a write failed: what failed; nothing more is written then.
    bool Failed() const;
    const std::string& Error() const;
    VcdTimescale Timescale() const { return m_timescale; }

private:
    CVcdRecorder(std::string path, std::unique_ptr<CRecordFile> file, std::string_view driverName);

    std::uint64_t NowMicros() const;
    std::uint64_t UnitsOf(std::uint64_t micros) const;
    void WriteHeader(std::string_view description, std::string_view serial);
    void WriteStart(std::uint64_t time);  // the $dumpvars block: the values begin
    // Sets one wire; the time line goes out before the first change at a new time.
    void Change(int wire, char value, std::uint64_t time);
    void SetPins(const PinFrame& frame, std::uint64_t time);
    void Put(std::string_view text);
    void Commit(bool writeNow);

    std::string m_path;
    std::unique_ptr<CRecordFile> m_file;
    std::string m_driver;
    std::string m_date;
    std::uint64_t m_origin;
    std::optional<VcdTimescale> m_chosenTimescale;
    VcdTimescale m_timescale;
    std::uint64_t m_cycleMicros = 0;  // the open section's
    std::uint64_t m_lastTime = 0;     // in units of the timescale
    std::uint64_t m_lastFlush = 0;    // microseconds
    std::uint64_t m_sectionStart = 0;
    std::optional<std::uint64_t> m_lastSample;  // microseconds; in the open section
    bool m_headerDone = false;
    bool m_started = false;      // the $dumpvars block went out
    bool m_timeWritten = false;  // a "#time" line went out for m_lastTime
    bool m_open = false;
    bool m_finished = false;
    char m_state[kWires + 1];  // and the mark wire, where there is one
    bool m_marks = false;
    std::vector<std::string> m_labels;
    bool m_haveFrame = false;  // m_lastFrame is what the pin wires show
    PinFrame m_lastFrame{};
    std::array<std::string, kPins> m_names;
    std::uint16_t m_present = 0xFFFF;
    std::uint16_t m_pinsRead = 0xFFFF;  // the open section's
};
