// Start-up of the viewer on the sample text up to its first finished paint,
// beside a minimal Qt 6 widget program that shows one window, both as
// processes on the same private X server.
//
// The two programs are started in turns, the order swapped every round, so
// a machine that gets busier or quieter during the run weighs on both alike;
// the ratio is that of their total times over the same rounds.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <chrono>
#include <filesystem>

#include "xsession.h"

namespace fs = std::filesystem;

namespace {

xsession::Server* Display = nullptr;
std::vector<std::string> Env;

// Seconds from starting the process to the byte it writes once its first
// paint is on the screen (its shutdown is not counted); negative when it
// did not paint and end normally.
double TimeToFirstPaint(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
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
    if (!painted || code != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

// Argument 1: the yardstick's window covers the screen like the viewer's
// maximised one (the fair comparison); 0: it keeps the size Qt gives it.
void BM_ViewerFirstPaintBesideMinimalQt(benchmark::State& state) {
    if (!Display || !Display->Ok()) {
        state.SkipWithError("no X server (Xvfb) to start the programs on");
        return;
    }
    std::vector<std::string> minimal{ORVANE_BENCH_DIR "/minimal_qt"};
    if (state.range(0) == 1) minimal.push_back("--screen-sized");
    const std::vector<std::string> viewer{ORVANE_BENCH_DIR "/orvane_firstpaint", ORVANE_SAMPLE_GB};
    double minimalTotal = 0, viewerTotal = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        bool viewerFirst = rounds % 2 == 1;
        double a = TimeToFirstPaint(viewerFirst ? viewer : minimal);
        double b = TimeToFirstPaint(viewerFirst ? minimal : viewer);
        double tv = viewerFirst ? a : b, tm = viewerFirst ? b : a;
        if (tv < 0 || tm < 0) {
            state.SkipWithError("a program did not paint and end normally");
            return;
        }
        viewerTotal += tv;
        minimalTotal += tm;
        ++rounds;
        state.SetIterationTime(tv);
    }
    if (rounds == 0) return;
    state.counters["viewer_ms"] = 1000 * viewerTotal / static_cast<double>(rounds);
    state.counters["minimal_ms"] = 1000 * minimalTotal / static_cast<double>(rounds);
    state.counters["ratio"] = viewerTotal / minimalTotal;
}

// Medians of several runs: the machine is shared, and single runs wander.
BENCHMARK(BM_ViewerFirstPaintBesideMinimalQt)
    ->ArgName("screen_sized_minimal")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
