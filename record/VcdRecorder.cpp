#include "VcdRecorder.h"

#include "RecordFile.h"
#include "VcdHeader.h"
#include "driver/Clock.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr int kOpenWire = 0;
constexpr int kGapWire = 1 + 3 * CVcdRecorder::kPins;
constexpr std::uint64_t kFlushPeriodMicros = 1000000;  // bounds what a crash or power cut loses
// A cycle may run late by up to one period (a slow exchange, a busy event loop); beyond two
// periods at least one whole cycle did not run, and what happened in it was not seen.
constexpr std::uint64_t kGapPeriods = 2;

// Wire k has the single-character id '!' + k.
char IdOf(int wire) { return static_cast<char>('!' + wire); }

// Pin p's three wires, after the open wire: level, direction, driven level.
int LevelWire(int pin) { return 1 + 3 * pin; }
int DirectionWire(int pin) { return 2 + 3 * pin; }
int DrivenWire(int pin) { return 3 + 3 * pin; }
int PinOfWire(int wire) { return (wire - 1) / 3; }  // for a pin's wire only

// Device strings come from the USB device: quoted, with control bytes, quotes and '$' (which
// would end the comment early) escaped.
std::string Quoted(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7f || ch == '$' || ch == '"' || ch == '\\') {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15u];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string PeriodText(std::uint64_t micros)
{
    if (micros % 1000 == 0)
        return std::to_string(micros / 1000) + " ms";
    return std::to_string(micros) + " us";
}

}  // namespace

std::unique_ptr<CVcdRecorder> CVcdRecorder::Create(const std::string& path, std::string_view driverName, std::string& error)
{
    std::unique_ptr<CRecordFile> file = CRecordFile::Create(path, error);
    if (!file)
        return nullptr;
    return std::unique_ptr<CVcdRecorder>(new CVcdRecorder(path, std::move(file), driverName));
}

CVcdRecorder::CVcdRecorder(std::string path, std::unique_ptr<CRecordFile> file, std::string_view driverName)
    : m_path(std::move(path)), m_file(std::move(file)), m_driver(driverName), m_date(CVcdHeader::DateNow()),
      m_origin(Clock().NowMicros())
{
    std::fill(std::begin(m_state), std::end(m_state), 'x');
    m_state[kOpenWire] = '0';
    m_state[kGapWire] = '1';
}

CVcdRecorder::~CVcdRecorder() { Finish(); }

void CVcdRecorder::UseMarks(std::vector<std::string> labels)
{
    if (m_headerDone)
        return;
    m_marks = true;
    m_labels = std::move(labels);
    m_state[kWires] = '0';
}

void CVcdRecorder::Mark()
{
    if (!m_marks || m_finished || !m_open)
        return;
    const std::uint64_t time = UnitsOf(NowMicros());
    if (!m_started)
        WriteStart(time);  // a mark before the first cycle: the values begin here, pins not yet read
    Change(kWires, m_state[kWires] == '1' ? '0' : '1', time);
    Commit(false);
}

bool CVcdRecorder::Failed() const { return m_file->Failed(); }
const std::string& CVcdRecorder::Error() const { return m_file->Error(); }

std::uint64_t CVcdRecorder::NowMicros() const
{
    const std::uint64_t now = Clock().NowMicros();
    return now > m_origin ? now - m_origin : 0;
}

std::uint64_t CVcdRecorder::UnitsOf(std::uint64_t micros) const
{
    return std::max(micros * 1'000'000 / m_timescale.picos, m_lastTime);
}

void CVcdRecorder::BeginSection(std::string_view description, std::string_view serial, std::uint64_t cycleMicros,
                                std::uint16_t pinsRead)
{
    if (m_finished || m_open)
        return;
    m_cycleMicros = cycleMicros;
    m_pinsRead = pinsRead;
    m_haveFrame = false;  // the first cycle sets every pin it reads, also those the last port lacked
    if (!m_headerDone) {
        m_timescale = m_chosenTimescale.value_or(VcdTimescale::Fit(cycleMicros * 1'000'000));
        WriteHeader(description, serial);
    }
    std::uint64_t time = UnitsOf(NowMicros());
    // A section that starts where the last one ended would not show as a new one.
    if (m_started && m_state[kOpenWire] == '0' && time == m_lastTime && m_timeWritten)
        ++time;
    m_sectionStart = time;
    Change(kOpenWire, '1', time);
    const std::uint32_t unread = m_present & ~pinsRead & 0xFFFFu;
    for (int pin = 0; pin < kPins; ++pin) {
        if ((unread >> pin) & 1u) {
            Change(LevelWire(pin), 'x', time);
            Change(DirectionWire(pin), 'x', time);
            Change(DrivenWire(pin), 'x', time);
        }
    }
    m_open = true;
    m_lastSample.reset();
    // The header goes out at once, so that a program that dies early leaves a file that names
    // what it recorded.
    Commit(true);
}

void CVcdRecorder::Record(const PinFrame& frame)
{
    if (m_finished || !m_open)
        return;
    const std::uint64_t micros = NowMicros();
    const std::uint64_t time = UnitsOf(micros);
    if (!m_started) {
        SetPins(frame, time);
        m_state[kGapWire] = '0';
        WriteStart(time);
    } else {
        if (m_lastSample && m_cycleMicros > 0 && micros - *m_lastSample > kGapPeriods * m_cycleMicros)
            Change(kGapWire, '1', UnitsOf(*m_lastSample + m_cycleMicros));
        SetPins(frame, time);
        Change(kGapWire, '0', time);
    }
    m_lastSample = micros;
    const bool flush = micros - m_lastFlush >= kFlushPeriodMicros;
    if (flush)
        m_lastFlush = micros;
    Commit(flush);
}

void CVcdRecorder::EndSection()
{
    if (m_finished || !m_open)
        return;
    const std::uint64_t time = UnitsOf(NowMicros());
    if (!m_started)
        WriteStart(m_sectionStart);  // a section without a cycle: nothing but its run of `open`
    Change(kOpenWire, '0', time);
    Change(kGapWire, '1', time);
    m_open = false;
    m_lastSample.reset();
    Commit(true);
}

void CVcdRecorder::Finish()
{
    if (m_finished)
        return;
    if (!m_headerDone) {
        m_timescale = m_chosenTimescale.value_or(VcdTimescale{});
        WriteHeader({}, {});
    }
    EndSection();
    if (!m_started)
        WriteStart(0);
    // A closing time after the last change, so that readers that sample the file keep it.
    const std::uint64_t end = std::max(UnitsOf(NowMicros()), m_lastTime + 1);
    Put("#" + std::to_string(end) + "\n");
    Commit(true);
    m_file->Close();
    m_finished = true;
}

void CVcdRecorder::WriteHeader(std::string_view description, std::string_view serial)
{
    m_headerDone = true;
    CVcdHeader h(m_date);
    if (!description.empty() || !serial.empty())
        h.Comment("device " + Quoted(description) + " serial " + Quoted(serial));
    h.Comment("driver " + m_driver);
    std::string cycle = "one sample per pin cycle";
    if (m_cycleMicros > 0)
        cycle += " of " + PeriodText(m_cycleMicros);
    h.Comment(cycle + ": pulses shorter than the cycle may be missed");
    h.Comment("gap is 1 where the pins were not sampled; their wires keep the last level read");
    if (m_marks) {
        // Comments go in the header only: Debian's sigrok drops a file with one among the changes.
        std::string marks = "mark turns at each label, in this order:";
        for (std::size_t i = 0; i < m_labels.size(); ++i)
            marks += "\n  " + std::to_string(i + 1) + " " + Quoted(m_labels[i]);
        h.Comment(marks);
    }
    h.Timescale(m_timescale);
    h.Scope("pinvane");
    h.Wire(IdOf(kOpenWire), "open");
    h.Wire(IdOf(kGapWire), "gap");
    if (m_marks)
        h.Wire(IdOf(kWires), "mark");
    h.Upscope();
    for (int group = 0; group < 2; ++group) {
        if (((m_present >> (8 * group)) & 0xFFu) == 0)
            continue;
        h.Scope(group == 0 ? "GPIOL" : "GPIOH");
        for (int pin = 8 * group; pin < 8 * group + 8; ++pin) {
            if (((m_present >> pin) & 1u) == 0)
                continue;
            const std::string name = m_names[pin].empty() ? port::GroupPinName(pin) : m_names[pin];
            h.Wire(IdOf(LevelWire(pin)), name);
            h.Wire(IdOf(DirectionWire(pin)), name + "_dir");
            h.Wire(IdOf(DrivenWire(pin)), name + "_drive");
        }
        h.Upscope();
    }
    Put(h.Finish());
}

void CVcdRecorder::WriteStart(std::uint64_t time)
{
    m_started = true;
    std::string text = "#" + std::to_string(time) + "\n$dumpvars\n";
    for (int wire = 0; wire < kWires + (m_marks ? 1 : 0); ++wire) {
        if (wire != kOpenWire && wire != kGapWire && wire < kWires && ((m_present >> PinOfWire(wire)) & 1u) == 0)
            continue;
        text += m_state[wire];
        text += IdOf(wire);
        text += '\n';
    }
    text += "$end\n";
    Put(text);
    m_lastTime = time;
    m_timeWritten = true;
}

void CVcdRecorder::Change(int wire, char value, std::uint64_t time)
{
    if (m_state[wire] == value)
        return;
    m_state[wire] = value;
    if (!m_started)
        return;  // the $dumpvars block will carry it
    if (!m_timeWritten || time != m_lastTime) {
        m_lastTime = time;
        m_timeWritten = true;
        char line[24] = "#";
        char* end = std::to_chars(line + 1, line + sizeof line - 1, time).ptr;
        *end++ = '\n';
        Put(std::string_view(line, static_cast<std::size_t>(end - line)));
    }
    const char line[3] = {value, IdOf(wire), '\n'};
    Put(std::string_view(line, 3));
}

void CVcdRecorder::SetPins(const PinFrame& frame, std::uint64_t time)
{
    // Most cycles repeat the last one: only the pins whose bits moved are looked at.
    std::uint32_t pins = 0xFFFF;
    if (m_haveFrame)
        pins =
            (frame.direction ^ m_lastFrame.direction) | (frame.driven ^ m_lastFrame.driven) | (frame.levels ^ m_lastFrame.levels);
    m_haveFrame = true;
    m_lastFrame = frame;
    pins &= m_present & m_pinsRead;
    for (int pin = 0; pins != 0; ++pin, pins >>= 1) {
        if ((pins & 1u) == 0)
            continue;
        const bool output = (frame.direction >> pin) & 1u;
        const char level = (frame.levels >> pin) & 1u ? '1' : '0';
        Change(LevelWire(pin), level, time);
        Change(DirectionWire(pin), output ? '1' : '0', time);
        Change(DrivenWire(pin), !output ? level : (frame.driven >> pin) & 1u ? '1' : '0', time);
    }
}

void CVcdRecorder::Put(std::string_view text) { m_file->Append(text); }

void CVcdRecorder::Commit(bool writeNow)
{
    m_file->Commit();
    m_file->Write(!writeNow);
}
