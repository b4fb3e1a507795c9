#pragma once
// The exit statuses of pinvane-cli, for scripts to tell outcomes apart.
namespace cli {

enum ExitStatus : int {
    kExitDone = 0,
    kExitDriverFailed = 1,  // a driver call failed
    kExitUsage = 2,         // the command line or a script was not understood
    kExitDifference = 3,    // an expect or the probe found a difference
    kExitNoDevice = 4,      // no such device, or more than one fits
    kExitAccessDenied = 5,  // this user may not open the device
    kExitSyncFault = 6,     // the MPSSE did not answer the sync
    kExitHeld = 7,          // another program holds the device (hold), or its session does not answer
};

}  // namespace cli
