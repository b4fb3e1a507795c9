#include "Verbs.h"

namespace cli {

int Detect(CSession& session)
{
    for (const ListedDevice& d : ListAll()) {
        std::string line = std::to_string(d.index) + "\t\"" + PrintableText(d.description) +
                           "\"\tserial=" + PrintableText(d.serial) + "\tchip=" + d.chip.type;
        if (!d.usbLocation.empty())
            line += "\tusb=" + d.usbLocation;
        if (d.openable)
            line += std::string("\taccess=") + (*d.openable ? "yes" : "denied");
        session.out.Line(line);

        nlohmann::json object = {{"index", d.index}, {"description", d.description}, {"serial", d.serial}, {"chip", d.chip.type}};
        object["usb"] = d.usbLocation.empty() ? nlohmann::json() : nlohmann::json(d.usbLocation);
        object["openable"] = d.openable ? nlohmann::json(*d.openable) : nlohmann::json();
        session.out.Object(object);
    }
    return kExitDone;
}

}  // namespace cli
