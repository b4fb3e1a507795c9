#pragma once
// What several verbs share. Each verb is one function `int Foo(CSession&)` in FooVerb.cpp, declared
// with its options in Commands.cpp; it returns the exit status. Driver failures are raised
// (CFtException), other ends thrown as CliExit; RunCli reports both.
#include "Session.h"

namespace cli {

// run -i: opens, then runs each line of standard input as it arrives and answers it at once.
int RunInteractive(CSession& session, std::istream& standardInput);

// hold: keeps the device open and serves its session until release or a signal.
int Hold(CSession& session);
int Release(CSession& session);

// The probe on an open channel: prints each pin's result and the summary; returns the faults.
// junit, when given, gets one case per pin.
class CJUnitReport;
int ProbePins(CSession& session, CPinChannel& channel, const std::vector<int>& pins, CJUnitReport* junit = nullptr);

// Shared by get, set, run: the levels of the pins in gpioget's shape and as one JSON object.
void PrintLevels(CSession& session, const std::vector<int>& pins, const std::vector<std::string>& names, std::uint16_t levels,
                 std::uint64_t micros);

// CliExit(usage) when the board file says to leave the pin alone and VALUE would drive it.
void RefuseLeaveAlone(const CPinNamer& names, int pin, PinValue value);

// Reports every output that reads other than it drives; returns how many.
int ReportMismatches(CSession& session, const CPinChannel& channel, std::uint16_t levels);

}  // namespace cli
