/*
 * Hands session.out a tab-separated line and a JSON object for each listed device, leaving out
 * those that a given board file does not fit. The board file is read before the devices are
 * listed, so an unreadable one ends the verb with the usage status before anything is printed.
 */
#include "Verbs.h"

namespace cli {

int Detect(CSession& session)
{
    // With a board file, only the devices it fits.
    std::optional<board::Board> board;
    if (session.options.Text("board")) {
        try {
            board = board::ReadBoardFile(*session.options.Text("board"));
        } catch (const board::CBoardError& e) {
            throw CliExit{kExitUsage, e.what()};
        }
    }
    for (const ListedDevice& d : ListAll()) {
        if (board && !DeviceFits(d, board->device))
            continue;
        std::string line = std::to_string(d.index) + "\t\"" + PrintableText(d.description) +
                           "\"\tserial=" + PrintableText(d.serial) + "\tchip=" + d.chip.type;
        const PortModel port = port::PortOf(d.chip);
        line += std::string("\tport=") + port::KindName(port.kind) + "\tpins=" + std::to_string(port.Count());
        if (!d.usbLocation.empty())
            line += "\tusb=" + d.usbLocation;
        // An empty optional means the backend cannot tell. It leaves access out of the line and
        // gives null in the object, so that unknown is not taken for denied.
        if (d.openable)
            line += std::string("\taccess=") + (*d.openable ? "yes" : "denied");
        session.out.Line(line);

        nlohmann::json object = {{"index", d.index}, {"description", d.description}, {"serial", d.serial}, {"chip", d.chip.type}};
        object["port"] = port::KindName(port.kind);
        object["pins"] = port.Count();
        object["usb"] = d.usbLocation.empty() ? nlohmann::json() : nlohmann::json(d.usbLocation);
        object["openable"] = d.openable ? nlohmann::json(*d.openable) : nlohmann::json();
        session.out.Object(object);
    }
    return kExitDone;
}

}  // namespace cli
