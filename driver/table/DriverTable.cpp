#include "DriverTable.h"

const DriverRow* FindDriverRow(std::string_view name)
{
    for (const DriverRow* row : DriverRows()) {
        if (name == row->name)
            return row;
    }
    return nullptr;
}

std::string DriverNameList()
{
    const auto rows = DriverRows();
    std::string list;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            list += i + 1 == rows.size() ? " or " : ", ";
        list += rows[i]->name;
    }
    return list;
}

ChosenDriver ChooseDriver(const DriverChoice& choice)
{
    ChosenDriver chosen;
    DriverRequest request;
    request.scenarioPath = choice.scenarioPath;

    if (choice.name.empty()) {
        // A backend that is not installed is the common case and goes unmentioned; one that is
        // installed but unusable is worth a line even where the next one takes over.
        for (const DriverRow* row : DriverRows()) {
            if (!row->byDefault)
                continue;
            DriverRefusal refusal;
            chosen.driver = row->create(request, refusal);
            if (chosen.driver != nullptr) {
                chosen.name = row->name;
                return chosen;
            }
            if (!refusal.absent)
                chosen.notes.push_back(refusal.why + "; the " + row->name + " driver is not available");
        }
        chosen.name = "none";  // no backend to be had: the no-device driver lists nothing
        return chosen;
    }

    const DriverRow* row = FindDriverRow(choice.name);
    if (row == nullptr) {
        chosen.error = "unknown driver '" + choice.name + "' (use " + DriverNameList() + ")";
        return chosen;
    }
    DriverRefusal refusal;
    chosen.driver = row->create(request, refusal);
    if (chosen.driver != nullptr)
        chosen.name = row->name;
    else
        chosen.error = refusal.whole ? refusal.why : "cannot use the " + std::string(row->name) + " driver: " + refusal.why;
    return chosen;
}
