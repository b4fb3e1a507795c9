/*
 * Creates a VCD recorder when a path was given and feeds it each exchange through the channel's
 * onExchange callback. Without a path the recorder pointer stays null and every method returns at
 * once, so the verbs need not ask.
 */
#include "Recording.h"

#include "Devices.h"

namespace cli {

std::array<std::string, CVcdRecorder::kPins> WireNames(const CPinNamer& names)
{
    std::array<std::string, CVcdRecorder::kPins> wires;
    for (int pin = 0; pin < CVcdRecorder::kPins; ++pin) {
        const std::string net = names.Net(pin);
        if (net.empty())
            continue;
        // Find gives the one pin that the net's name stands for. If RESET joins L1 and L2 and Find
        // gives L1, the wires are RESET and RESET_L2.
        const std::optional<int> main = names.Find(net);
        wires[pin] = main && *main == pin ? net : net + "_" + PinName(pin);
    }
    return wires;
}

CVerbRecording::CVerbRecording(CSession& session) : m_session(session)
{
    const auto path = session.options.Text("vcd");
    if (!path)
        return;
    session.Device();  // no such device: no file either
    std::string error;
    m_recorder = CVcdRecorder::Create(*path, session.driverName, error);
    if (!m_recorder)
        throw CliExit{kExitUsage, error};
    m_recorder->SetPinNames(WireNames(session.Names()));
    m_recorder->SetPresentPins(session.Port().mask);
}

void CVerbRecording::Attach(CPinChannel& channel, std::uint64_t cycleMicros)
{
    if (!m_recorder)
        return;
    m_recorder->BeginSection(m_session.Device().description, m_session.Device().serial, cycleMicros);
    // The callback keeps this bare pointer, so the recording must outlive the channel's last
    // exchange; the verbs declare it before the channel.
    CVcdRecorder* recorder = m_recorder.get();
    channel.onExchange = [recorder](std::uint16_t direction, std::uint16_t driven, std::uint16_t levels) {
        recorder->Record({direction, driven, levels});
    };
}

void CVerbRecording::UseMarks(std::vector<std::string> labels)
{
    if (m_recorder)
        m_recorder->UseMarks(std::move(labels));
}

void CVerbRecording::Mark()
{
    if (m_recorder)
        m_recorder->Mark();
}

void CVerbRecording::Finish()
{
    if (!m_recorder)
        return;
    m_recorder->Finish();
    if (m_recorder->Failed())
        throw CliExit{kExitDriverFailed, "recording stopped: " + m_recorder->Error()};
}

}  // namespace cli
