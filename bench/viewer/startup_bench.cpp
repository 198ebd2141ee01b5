// Start-up of the viewer on the sample text up to its first finished paint,
// beside a minimal Qt 6 widget program that shows one window, both as
// processes on the same private X server in one run.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "xsession.h"

namespace fs = std::filesystem;

namespace {

xsession::Server* Display = nullptr;
std::vector<std::string> Env;

void RunProgram(benchmark::State& state, const std::vector<std::string>& argv) {
    if (!Display || !Display->Ok()) {
        state.SkipWithError("no X server (Xvfb) to start the programs on");
        return;
    }
    for (auto _ : state) {
        std::string out;
        int code = xsession::Run(argv, Env, &out, 30);
        if (code != 0) {
            state.SkipWithError(("the program failed: " + out).c_str());
            return;
        }
    }
}

void BM_MinimalQtWindow(benchmark::State& state) { RunProgram(state, {ORVANE_BENCH_DIR "/minimal_qt"}); }
void BM_ViewerFirstPaint(benchmark::State& state) {
    RunProgram(state, {ORVANE_BENCH_DIR "/orvane_firstpaint", ORVANE_SAMPLE_GB});
}

BENCHMARK(BM_MinimalQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ViewerFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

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
