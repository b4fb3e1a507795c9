// A command through a held session beside the same command opening the device itself, and the
// interactive mode's answer to one request, on the simulated chip on the real clock (wall time:
// the bring-up's waits and the sync are what a session saves). The holder runs in a child
// process of its own, as pinvane-cli hold would; the commands run in-process, so that starting
// a program costs neither side.
#include "cli/Cli.h"
#include "tests/session/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int Command(const std::vector<std::string>& args)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    return cli::RunCli(args, in, out, err);
}

// A runtime folder of this run's own, so that the bench never meets a user's session.
class CRuntimeFolder {
public:
    CRuntimeFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pinvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
        setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
    ~CRuntimeFolder()
    {
        unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(m_path);
    }

private:
    std::string m_path;
};

const std::vector<std::string> kGet = {"--simulate", "-d", "serial:PVSIM01", "get", "L0"};

void BM_Get_DirectOpen(benchmark::State& state)
{
    const CRuntimeFolder runtime;
    for (auto _ : state) {
        if (Command(kGet) != 0) {
            state.SkipWithError("get failed");
            return;
        }
    }
}
BENCHMARK(BM_Get_DirectOpen)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Get_HeldSession(benchmark::State& state)
{
    const CRuntimeFolder runtime;
    CChildProcess holder({PINVANE_CLI, "--simulate", "-d", "0", "hold"});
    if (!holder.ReadLine()) {
        state.SkipWithError("the holder did not start");
        return;
    }
    for (auto _ : state) {
        if (Command(kGet) != 0) {
            state.SkipWithError("get failed");
            return;
        }
    }
    Command({"--simulate", "-d", "0", "release"});
    holder.Wait();
}
BENCHMARK(BM_Get_HeldSession)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One request written to pinvane-cli run -i and its answer read back, through pipes.
void BM_InteractiveAnswer(benchmark::State& state)
{
    const CRuntimeFolder runtime;
    CChildProcess cli({PINVANE_CLI, "--simulate", "-d", "0", "--json", "run", "-i"});
    if (!cli.ReadLine()) {
        state.SkipWithError("no hello");
        return;
    }
    for (auto _ : state) {
        cli.Send("expect H0=1\n");
        if (!cli.ReadLine()) {
            state.SkipWithError("no answer");
            return;
        }
    }
    cli.CloseInput();
    cli.Wait();
}
BENCHMARK(BM_InteractiveAnswer)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same request to the line runner with no pipe between: what the pipes and the process add.
void BM_InteractiveAnswer_InProcess(benchmark::State& state)
{
    const CRuntimeFolder runtime;
    std::string requests;
    for (int i = 0; i < 1000; ++i)
        requests += "expect H0=1\n";
    for (auto _ : state) {
        std::istringstream in(requests);
        std::ostringstream out;
        std::ostringstream err;
        cli::RunCli({"--simulate", "-d", "0", "--json", "run", "-i"}, in, out, err);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_InteractiveAnswer_InProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
