#pragma once
// The exit statuses of pinvane-cli, for scripts to tell outcomes apart.
#include <string>

namespace cli {

enum ExitStatus : int {
    kExitDone = 0,
    kExitDriverFailed = 1,  // a driver call failed, or output could not be written
    kExitUsage = 2,         // the command line or a script was not understood
    kExitDifference = 3,    // an expect, a read-back or the probe found a difference
    kExitNoDevice = 4,      // no such device, or more than one fits
    kExitAccessDenied = 5,  // this user may not open the device
    kExitSyncFault = 6,     // the MPSSE did not answer the sync
    kExitHeld = 7,          // another program holds the device (hold), or its session does not answer
    // 128 + the signal's number, as a shell reports a program that signal ended: a run (or a
    // timed hold) that SIGHUP, SIGINT or SIGTERM cut short, and output to a pipe nobody reads.
    kExitSignalBase = 128,
    kExitHangUp = 129,      // SIGHUP
    kExitInterrupt = 130,   // SIGINT
    kExitBrokenPipe = 141,  // SIGPIPE: standard output's reader went away
    kExitTerminate = 143,   // SIGTERM
};

// An outcome other than a driver failure that ends the verb: its message (may be empty) and status.
struct CliExit {
    ExitStatus status;
    std::string message;
};

}  // namespace cli
