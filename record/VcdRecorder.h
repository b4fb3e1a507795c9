#pragma once
// Writes the pins' history as a Value Change Dump (IEEE 1364 VCD) that waveform viewers open.
//
// Per pin three wires: its level as read, its direction (1 = output) and the level it is driven
// to (z while it is an input), so a pin that reads back other than it drives shows as two wires
// that differ. A wire `open` is 1 while a device is open: each Open is one run of it, and
// between runs every pin wire is x. Times are microseconds of the clock seam since the
// recorder was made; only changes are written.
//
// The header is written at the first Open, so that it can name the device, and otherwise at
// Finish. Some readers (Debian's sigrok) reject comments among the value changes, so devices
// opened after the first one are not named in the file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// One pin cycle. Bit i: pin i of GPIOL, bit 8+i: pin i of GPIOH.
struct PinFrame {
    std::uint16_t direction;  // 1 = output
    std::uint16_t driven;     // the level sent for each output
    std::uint16_t levels;     // the levels read back
};

class CVcdRecorder {
public:
    static constexpr int kPins = 16;
    static constexpr int kWires = 1 + 3 * kPins;

    // Creates or empties the file. On failure returns null and sets `error` to one line
    // naming the file and the reason.
    static std::unique_ptr<CVcdRecorder> Create(const std::string& path, std::string_view driverName, std::string& error);
    ~CVcdRecorder();

    CVcdRecorder(const CVcdRecorder&) = delete;
    CVcdRecorder& operator=(const CVcdRecorder&) = delete;

    // A device was opened and its cycle starts: `open` goes to 1.
    void BeginSection(std::string_view description, std::string_view serial);
    // One cycle's directions, driven levels and levels read, at the clock's present time.
    void Record(const PinFrame& frame);
    // The device was closed: `open` goes to 0, the pins to x, and the file is flushed.
    void EndSection();
    // Ends an open section, writes the closing time and closes the file. Called by the destructor.
    void Finish();

    const std::string& Path() const { return m_path; }
    // After a write failed: what failed; nothing more is written then.
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    CVcdRecorder(std::string path, std::FILE* file, std::string_view driverName);

    std::uint64_t Now() const;
    void WriteHeader(std::string_view description, std::string_view serial);
    // Sets one wire; the time line goes out before the first change at a new time.
    void Change(int wire, char value, std::uint64_t time);
    void SetPins(const PinFrame* frame, std::uint64_t time);  // null: every pin wire to x
    void Put(std::string_view text);
    void WriteBuffer();
    void Flush();
    void Fail(const char* what, int error);

    static constexpr std::size_t kBufferBytes = 1 << 16;

    std::string m_path;
    std::FILE* m_file;
    std::string m_buffer;  // what is not yet handed to the file
    std::string m_driver;
    std::string m_date;
    std::uint64_t m_origin;
    std::uint64_t m_lastTime = 0;
    std::uint64_t m_lastFlush = 0;
    bool m_headerDone = false;
    bool m_timeWritten = false;  // a "#time" line went out for m_lastTime
    bool m_open = false;
    char m_state[kWires];
    bool m_haveFrame = false;  // m_lastFrame is what the pin wires show
    PinFrame m_lastFrame{};
    std::string m_error;
};
