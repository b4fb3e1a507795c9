#pragma once
// A board file in the main dialog. It only adds: the board's net names beside the pins' rows
// and in their boxes' tooltips and accessible descriptions, while the selected device is the
// one the file describes (another board's pins are never labelled), and a question before a
// pin the board leaves alone becomes an output. The boxes keep showing electrical levels.
#include "board/BoardFile.h"
#include "driver/FtDeviceInfo.h"
#include "driver/ListedDetails.h"
#include "port/PortModel.h"

#include <optional>
#include <string>

class CDialog;

class CWindowBoard {
public:
    // Reads the file and checks it as pinvane-cli does, against the ports the window can take
    // for the chip and interface the file names (any chip's where it names none). cbus: the
    // window opens CBUS ports, whose pins the file then names. Throws board::CBoardError
    // ("FILE:LINE: what").
    static CWindowBoard Read(const std::string& path, bool cbus = false);
    explicit CWindowBoard(board::Board file, bool cbus = false) : m_file(std::move(file)), m_cbus(cbus) {}

    const board::Board& File() const { return m_file; }
    // Whether a listed device is the one the file describes.
    bool Fits(const FtDeviceInfo& entry, const FtListedDetails& details) const;

    // The selected device changed (null: none): the board is resolved against its chip when it
    // fits, and forgotten when it does not.
    void Select(const FtDeviceInfo* entry, const FtListedDetails& details);
    // The board's entry of a pin (0-15) while the selected device is the board's; else null.
    const board::PinEntry* EntryOf(int pin) const;
    bool Fitting() const { return m_fitted.has_value(); }
    // What the line under the list says while the selected device is not the board's; empty
    // while it is, or while nothing is selected.
    const std::string& Line() const { return m_line; }

    // The texts below name pins as the window shows them: by the shown port's names where it
    // shows one ("ADBUS3"), else by the template's rows ("GPIOL3").
    // The net line of a pin's tooltip, "SDA (active low)", while the device fits; else none.
    std::optional<std::string> NetLine(int pin, const port::PortModel* shown = nullptr) const;
    // The note beside a pin's row: its net name, or empty.
    std::string Note(int pin) const;

    // The question before a pin the board leaves alone becomes an output; empty for any other pin.
    std::string LeaveAloneQuestion(int pin, const port::PortModel* shown = nullptr) const;
    // The question at Open when Dir boxes of such pins are checked (a bit per pin); empty for none.
    std::string OpenQuestion(std::uint16_t outputs, const port::PortModel* shown = nullptr) const;
    // The pins of the fitting board that are to be left alone, a bit per pin.
    std::uint16_t LeaveAlonePins() const;

private:
    std::string FileName() const;  // without its folder, for the dialog's short texts

    board::Board m_file;                   // as read
    bool m_cbus = false;                   // the window opens CBUS ports
    std::optional<board::Board> m_fitted;  // resolved against the selected device's chip while it fits
    std::string m_line;
};
