#pragma once
// A small model of the MPSSE command processor, for the emulated USB device: the four GPIO
// commands, the bad-command answer, and a board that wires every GPIOL pin to the GPIOH pin of
// the same number. A pin reads what drives it: its own output, else its partner's output, else
// high (the chip's pull-ups).
#include <cstdint>
#include <vector>

class CMpsseModel {
public:
    // The engine is held in reset while the bit mode is not MPSSE.
    void Reset();

    // Takes command bytes (a command may be split over several writes) and appends the answers.
    void Feed(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& answers);

    std::uint8_t Pins(bool high) const;

private:
    std::vector<std::uint8_t> m_command;  // a command still waiting for its argument bytes
    std::uint8_t m_data[2] = {0, 0};
    std::uint8_t m_direction[2] = {0, 0};
};
