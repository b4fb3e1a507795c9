#pragma once
// What the benchmarks on umockdev's emulated USB devices do before and after their own set-up.

namespace bench {

// umockdev's preload library must be in the process, and in every child it starts, before
// libusb first looks for devices: starts the program again with it where it is missing. Returns
// only with it loaded; false when the program could not be started again.
bool UnderUmockdev(char** argv);

// Google Benchmark's own main: the benchmarks the command line asks for; the exit status.
int RunBenchmarks(int argc, char** argv);

}  // namespace bench
