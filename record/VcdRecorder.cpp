#include "VcdRecorder.h"

#include "driver/Clock.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>

namespace {

constexpr int kOpenWire = 0;
constexpr std::uint64_t kFlushPeriodMicros = 1000000;  // bounds what a crash or power cut loses

// Wire k has the single-character id '!' + k.
char IdOf(int wire) { return static_cast<char>('!' + wire); }

// Pin p's three wires, after the open wire: level, direction, driven level.
int LevelWire(int pin) { return 1 + 3 * pin; }
int DirectionWire(int pin) { return 2 + 3 * pin; }
int DrivenWire(int pin) { return 3 + 3 * pin; }

std::string PinName(int pin) { return (pin < 8 ? "GPIOL" : "GPIOH") + std::to_string(pin % 8); }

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

std::string UtcNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char text[32] = "";
    if (const std::tm* utc = std::gmtime(&now))
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
    return text;
}

}  // namespace

std::unique_ptr<CVcdRecorder> CVcdRecorder::Create(const std::string& path, std::string_view driverName, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<CVcdRecorder>(new CVcdRecorder(path, file, driverName));
}

CVcdRecorder::CVcdRecorder(std::string path, std::FILE* file, std::string_view driverName)
    : m_path(std::move(path)), m_file(file), m_driver(driverName), m_date(UtcNow()), m_origin(Clock().NowMicros())
{
    m_buffer.reserve(kBufferBytes);
    std::fill(std::begin(m_state), std::end(m_state), 'x');
    m_state[kOpenWire] = '0';
}

CVcdRecorder::~CVcdRecorder() { Finish(); }

std::uint64_t CVcdRecorder::Now() const
{
    const std::uint64_t now = Clock().NowMicros();
    return std::max(now > m_origin ? now - m_origin : 0, m_lastTime);
}

void CVcdRecorder::BeginSection(std::string_view description, std::string_view serial)
{
    if (m_file == nullptr)
        return;
    if (!m_headerDone)
        WriteHeader(description, serial);
    std::uint64_t time = Now();
    // A section that starts where the last one ended would not show as a new one.
    if (m_state[kOpenWire] == '0' && time == m_lastTime && m_timeWritten)
        ++time;
    Change(kOpenWire, '1', time);
    m_open = true;
}

void CVcdRecorder::Record(const PinFrame& frame)
{
    if (m_file == nullptr || !m_open)
        return;
    const std::uint64_t time = Now();
    SetPins(&frame, time);
    if (time - m_lastFlush >= kFlushPeriodMicros) {
        m_lastFlush = time;
        Flush();
    }
}

void CVcdRecorder::EndSection()
{
    if (m_file == nullptr || !m_open)
        return;
    const std::uint64_t time = Now();
    Change(kOpenWire, '0', time);
    SetPins(nullptr, time);
    m_open = false;
    Flush();
}

void CVcdRecorder::Finish()
{
    if (m_file == nullptr)
        return;
    if (!m_headerDone)
        WriteHeader({}, {});
    EndSection();
    // A closing time after the last change, so that readers that sample the file keep it.
    const std::uint64_t end = std::max(Now(), m_lastTime + 1);
    Put("#" + std::to_string(end) + "\n");
    Flush();
    if (std::fclose(m_file) != 0 && !Failed())
        Fail("closing", errno);
    m_file = nullptr;
}

void CVcdRecorder::WriteHeader(std::string_view description, std::string_view serial)
{
    m_headerDone = true;
    std::string h;
    h += "$date\n  " + m_date + "\n$end\n";
    h += "$version\n  Pinvane " PINVANE_VERSION "\n$end\n";
    if (!description.empty() || !serial.empty())
        h += "$comment\n  device " + Quoted(description) + " serial " + Quoted(serial) + "\n$end\n";
    h += "$comment\n  driver " + m_driver + "\n$end\n";
    h += "$comment\n  one sample per pin cycle: pulses shorter than the cycle may be missed\n$end\n";
    h += "$timescale\n  1 us\n$end\n";
    h += "$scope module pinvane $end\n";
    h += "$var wire 1 ";
    h += IdOf(kOpenWire);
    h += " open $end\n$upscope $end\n";
    for (int group = 0; group < 2; ++group) {
        h += group == 0 ? "$scope module GPIOL $end\n" : "$scope module GPIOH $end\n";
        for (int pin = 8 * group; pin < 8 * group + 8; ++pin) {
            const std::string name = PinName(pin);
            for (const auto& [wire, suffix] :
                 {std::pair{LevelWire(pin), ""}, std::pair{DirectionWire(pin), "_dir"}, std::pair{DrivenWire(pin), "_drive"}}) {
                h += "$var wire 1 ";
                h += IdOf(wire);
                h += " " + name + suffix + " $end\n";
            }
        }
        h += "$upscope $end\n";
    }
    h += "$enddefinitions $end\n#0\n$dumpvars\n";
    for (int wire = 0; wire < kWires; ++wire) {
        h += m_state[wire];
        h += IdOf(wire);
        h += '\n';
    }
    h += "$end\n";
    Put(h);
    m_lastTime = 0;
    m_timeWritten = true;
}

void CVcdRecorder::Change(int wire, char value, std::uint64_t time)
{
    if (m_state[wire] == value)
        return;
    m_state[wire] = value;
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

void CVcdRecorder::SetPins(const PinFrame* frame, std::uint64_t time)
{
    // Most cycles repeat the last one: only the pins whose bits moved are looked at.
    std::uint32_t pins = 0xFFFF;
    if (frame != nullptr && m_haveFrame)
        pins = (frame->direction ^ m_lastFrame.direction) | (frame->driven ^ m_lastFrame.driven) |
               (frame->levels ^ m_lastFrame.levels);
    m_haveFrame = frame != nullptr;
    if (frame != nullptr)
        m_lastFrame = *frame;
    for (int pin = 0; pins != 0; ++pin, pins >>= 1) {
        if ((pins & 1u) == 0)
            continue;
        char level = 'x', direction = 'x', driven = 'x';
        if (frame != nullptr) {
            const bool output = (frame->direction >> pin) & 1u;
            level = (frame->levels >> pin) & 1u ? '1' : '0';
            direction = output ? '1' : '0';
            driven = !output ? 'z' : (frame->driven >> pin) & 1u ? '1' : '0';
        }
        Change(LevelWire(pin), level, time);
        Change(DirectionWire(pin), direction, time);
        Change(DrivenWire(pin), driven, time);
    }
}

void CVcdRecorder::Put(std::string_view text)
{
    if (m_file == nullptr || Failed())
        return;
    m_buffer.append(text);
    if (m_buffer.size() >= kBufferBytes)
        WriteBuffer();
}

void CVcdRecorder::WriteBuffer()
{
    if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
        Fail("writing", errno);
    m_buffer.clear();
}

void CVcdRecorder::Flush()
{
    if (m_file == nullptr || Failed())
        return;
    WriteBuffer();
    if (!Failed() && std::fflush(m_file) != 0)
        Fail("writing", errno);
}

void CVcdRecorder::Fail(const char* what, int error) { m_error = std::string(what) + " " + m_path + ": " + std::strerror(error); }
