// Start-up of the viewer on the sample text up to its first finished paint,
// beside a minimal Qt 6 widget program that shows one window, both as
// processes on the same private X server in one run.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <chrono>
#include <filesystem>

#include "xsession.h"

namespace fs = std::filesystem;

namespace {

xsession::Server* Display = nullptr;
std::vector<std::string> Env;

// Time from starting the process to the byte it writes once its first
// paint is on the screen; its shutdown is not counted.
void RunProgram(benchmark::State& state, const std::vector<std::string>& argv) {
    if (!Display || !Display->Ok()) {
        state.SkipWithError("no X server (Xvfb) to start the programs on");
        return;
    }
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::vector<std::string> env = Env;
        env.push_back("FIRSTPAINT_FD=" + std::to_string(fds[1]));
        auto start = std::chrono::steady_clock::now();
        pid_t pid = xsession::Spawn(argv, env, "/dev/null");
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        char byte = 0;
        bool painted = poll(&p, 1, 30000) == 1 && read(fds[0], &byte, 1) == 1;
        auto end = std::chrono::steady_clock::now();
        close(fds[0]);
        int code = xsession::WaitFor(pid, 30);
        if (!painted || code != 0) {
            state.SkipWithError("the program did not paint and end normally");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_MinimalQtWindow(benchmark::State& state) { RunProgram(state, {ORVANE_BENCH_DIR "/minimal_qt"}); }
void BM_ViewerFirstPaint(benchmark::State& state) {
    RunProgram(state, {ORVANE_BENCH_DIR "/orvane_firstpaint", ORVANE_SAMPLE_GB});
}

// Medians of several runs: the machine is shared, and single runs wander.
BENCHMARK(BM_MinimalQtWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ViewerFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    xsession::Server server("1280x1024x24");
    Display = &server;
    fs::path home = fs::temp_directory_path() / ("orvane-bench-" + std::to_string(getpid()));
    fs::create_directories(home / "config");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    Env = xsession::EnvironmentWith({{"DISPLAY", server.Display()},
                                     {"QT_QPA_PLATFORM", "xcb"},
                                     {"XDG_CONFIG_HOME", (home / "config").string()},
                                     {"XDG_RUNTIME_DIR", (home / "run").string()}});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(home);
    return 0;
}
