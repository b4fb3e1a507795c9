// Whole processes on the emulated FT232H (umockdev answering the usbdevfs ioctls of every
// process that carries its preload library, the simulated chip's port behind them, latency
// timer in real time): `pinvane-cli get` through libftdi1 beside two peers doing the least a
// program does to read the pins once (open, MPSSE mode, one read with Send Immediate, close),
// one in Python on libftdi1's own binding and one in C on libftdi1. Wall time from the spawn to
// the exit, as a shell script pays it; the counter child_cpu_ms is the child's own CPU time.
// The programs are the build's; variables of the same names as the macros below replace them:
//   PINVANE_BENCH_CLI     the pinvane-cli to run
//   PINVANE_BENCH_C_PEER  the C peer
//   PINVANE_BENCH_PYTHON  an interpreter with libftdi1's binding, PINVANE_BENCH_PY_PEER its script
#include "EmulatedUsbMain.h"
#include "UsbTestbed.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string Env(const char* name, const char* built)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : built;
}

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// Runs the command with stdout on the file (/dev/null when none) and stderr on /dev/null.
// False when it could not be run or failed.
bool RunOnce(const std::vector<std::string>& command, double& wallSeconds, double& cpuMs, const char* out = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpuMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WholeProcess(benchmark::State& state, const std::vector<std::string>& command)
{
    if (command.empty() || command[0].empty()) {
        state.SkipWithError("not configured");
        return;
    }
    double cpuMs = 0;
    for (auto _ : state) {
        double wall = 0;
        double cpu = 0;
        if (!RunOnce(command, wall, cpu)) {
            state.SkipWithError((command[0] + " failed").c_str());
            return;
        }
        state.SetIterationTime(wall);
        cpuMs += cpu;
    }
    state.counters["child_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

void BM_PinvaneCliGet(benchmark::State& state)
{
    WholeProcess(state, {Env("PINVANE_BENCH_CLI", PINVANE_BENCH_CLI), "get", "--driver=libftdi", "--numeric", "L0"});
}
BENCHMARK(BM_PinvaneCliGet)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PythonPeer(benchmark::State& state)
{
    WholeProcess(state, {Env("PINVANE_BENCH_PYTHON", PINVANE_BENCH_PYTHON), Env("PINVANE_BENCH_PY_PEER", PINVANE_BENCH_PY_PEER)});
}
BENCHMARK(BM_PythonPeer)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CPeer(benchmark::State& state) { WholeProcess(state, {Env("PINVANE_BENCH_C_PEER", PINVANE_BENCH_C_PEER)}); }
BENCHMARK(BM_CPeer)->UseManualTime()->Unit(benchmark::kMillisecond);

// mon without --period on pins that do not move, until its idle time-out: the share of one core
// it takes (child CPU over wall time).
void MonQuiet(benchmark::State& state, const std::vector<std::string>& command)
{
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        if (!RunOnce(command, wall, cpu)) {
            state.SkipWithError("mon failed");
            return;
        }
        state.SetIterationTime(wall);
    }
    state.counters["core_share"] = cpu / 1e3 / wall;
}

void BM_MonQuiet_LibFtdi(benchmark::State& state)
{
    MonQuiet(state, {Env("PINVANE_BENCH_CLI", PINVANE_BENCH_CLI), "mon", "--driver=libftdi", "--idle-timeout=3s"});
}
BENCHMARK(BM_MonQuiet_LibFtdi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MonQuiet_SimulatedChip(benchmark::State& state)
{
    MonQuiet(state, {Env("PINVANE_BENCH_CLI", PINVANE_BENCH_CLI), "mon", "--driver=sim", "-d", "0", "--idle-timeout=3s"});
}
BENCHMARK(BM_MonQuiet_SimulatedChip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// mon without --period on a 1 ms square wave of the simulated chip (2000 edges a second): the
// share of the wave's edges it prints, counted between its first and its last edge, and the
// share of a core it takes.
void BM_MonSquareWave_SimulatedChip(benchmark::State& state)
{
    std::string scratch = (std::filesystem::temp_directory_path() / "pinvane-mon-XXXXXX").string();
    const int fd = mkstemp(scratch.data());
    if (fd < 0) {
        state.SkipWithError("no scratch file");
        return;
    }
    close(fd);
    const char* out = scratch.c_str();
    const std::string scenario = std::string("--simulate=") + PINVANE_BENCH_WAVE;
    double wall = 0;
    double cpu = 0;
    double share = 0;
    for (auto _ : state) {
        if (!RunOnce({Env("PINVANE_BENCH_CLI", PINVANE_BENCH_CLI), "mon", scenario, "L0", "-n", "8000"}, wall, cpu, out)) {
            state.SkipWithError("mon failed");
            break;
        }
        state.SetIterationTime(wall);
        // Lines "SECONDS\tEDGE\t\"L0\"": edges every 0.5 ms from the first to the last.
        FILE* lines = std::fopen(out, "r");
        double first = -1;
        double last = -1;
        long count = 0;
        for (double t = 0; lines != nullptr && std::fscanf(lines, "%lf%*[^\n]", &t) == 1; ++count) {
            if (first < 0)
                first = t;
            last = t;
        }
        if (lines != nullptr)
            std::fclose(lines);
        share = count > 1 ? static_cast<double>(count) / ((last - first) / 0.0005 + 1) : 0;
    }
    unlink(out);
    state.counters["edge_share"] = share;
    state.counters["core_share"] = wall > 0 ? cpu / 1e3 / wall : 0;
}
BENCHMARK(BM_MonSquareWave_SimulatedChip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::UnderUmockdev(argv))
        return 1;
    CUsbTestbed testbed;  // its directory is in the environment the children inherit
    testbed.Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    return bench::RunBenchmarks(argc, argv);
}
