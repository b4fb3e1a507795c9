#pragma once
// One row of the driver table: a backend's name, what it is in one line, and its factory. Each
// backend defines its row in a source of its own; the build collects the rows into the table.
#include "driver/FtDriver.h"

#include <memory>
#include <string>

// What a program asks of the backend beyond its name.
struct DriverRequest {
    std::string scenarioPath;  // the simulated chip's scenario file; empty for the built-in one
};

// Why a factory gave no driver.
struct DriverRefusal {
    std::string why;
    // Nothing of the backend is installed: the usual case for an optional library, which a
    // default choice passes over without a word.
    bool absent = false;
    // The why is a message of its own (a scenario file's line and fault), said as it stands.
    bool whole = false;
};

struct DriverRow {
    const char* name;     // as --driver takes it
    const char* summary;  // one line for --help
    bool byDefault;       // tried, in table order, when no driver is asked for
    // The driver, or null with refusal filled in. Never prints.
    std::unique_ptr<IFtDriver> (*create)(const DriverRequest& request, DriverRefusal& refusal);
};
