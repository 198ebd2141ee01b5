// Start-up of the viewer on the sample text up to its first finished paint,
// beside a minimal Qt 6 widget program that shows one window, both as
// processes on the same private X server. And the viewer's start on a text
// of 1 GiB up to its first paint, beside the whole run of a plain program
// that reads the file and counts its newlines, and beside the start on the
// sample (the first page shows while the count goes on).
//
// The two programs of a benchmark are started in turns (turns.h).
#include <benchmark/benchmark.h>

#include <poll.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gbtext.h"
#include "turns.h"
#include "support/xsession.h"

namespace fs = std::filesystem;

namespace {

xsession::Server* Display = nullptr;
// The viewer timed: this tree's, or another build's first-paint program
// named by ORVANE_FIRSTPAINT (an earlier build, to compare with).
std::string FirstPaint = ORVANE_BENCH_DIR "/orvane_firstpaint";
std::vector<std::string> Env;
fs::path Home;

// Seconds from starting the process to the byte it writes once its first
// paint is on the screen (its shutdown is not counted); negative when it
// did not paint and end normally. peakKiB, when given, receives the
// process's peak resident set.
double TimeToFirstPaint(const std::vector<std::string>& argv, long* peakKiB = nullptr,
                        const std::vector<std::string>& extraEnv = {}, char* signal = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::vector<std::string> env = Env;
    // A later entry of a name wins over the earlier one in the child.
    for (const std::string& e : extraEnv) {
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&](const std::string& old) { return old.compare(0, name.size(), name) == 0; });
        env.push_back(e);
    }
    env.push_back("FIRSTPAINT_FD=" + std::to_string(fds[1]));
    auto start = std::chrono::steady_clock::now();
    pid_t pid = xsession::Spawn(argv, env, "/dev/null");
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char byte = 0;
    bool painted = poll(&p, 1, 30000) == 1 && read(fds[0], &byte, 1) == 1;
    auto end = std::chrono::steady_clock::now();
    close(fds[0]);
    rusage usage{};
    int code = xsession::WaitFor(pid, 30, &usage);
    if (!painted || code != 0) return -1;
    if (peakKiB) *peakKiB = usage.ru_maxrss;
    if (signal) *signal = byte;
    return std::chrono::duration<double>(end - start).count();
}

// Seconds from starting the process to its end, and its peak resident set;
// negative when it did not end normally.
double TimeToExit(const std::vector<std::string>& argv, long* peakKiB) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = xsession::Spawn(argv, Env, "/dev/null");
    int status = 0;
    rusage usage{};
    pid_t r;
    do r = wait4(pid, &status, 0, &usage);
    while (r < 0 && errno == EINTR);
    auto end = std::chrono::steady_clock::now();
    if (r != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    *peakKiB = usage.ru_maxrss;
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
    const std::vector<std::string> viewer{FirstPaint, ORVANE_SAMPLE_GB};
    Turns turns;
    for (auto _ : state) {
        if (!turns.Round(
                state, [&] { return TimeToFirstPaint(viewer); }, [&] { return TimeToFirstPaint(minimal); })) {
            state.SkipWithError("a program did not paint and end normally");
            return;
        }
    }
    turns.Report(state, "viewer", "minimal");
}

// The 1 GiB text both large-file benchmarks open, written once for the run;
// null, with the benchmark marked as failed, when there is no X server to
// start the programs on or no room for the text.
const std::string* GigabyteText(benchmark::State& state) {
    if (!Display || !Display->Ok()) {
        state.SkipWithError("no X server (Xvfb) to start the programs on");
        return nullptr;
    }
    static const std::string path = gbtext::WriteFile(Home.string(), size_t{1} << 30);
    if (path.empty()) {
        state.SkipWithError("no room for the text");
        return nullptr;
    }
    return &path;
}

// The viewer from its start to the first paint of a 1 GiB text, beside the
// whole run of the plain read() and memchr program on the same cached file,
// in turns as above; with both programs' peak resident sets.
void BM_ViewerFirstPaintOfLargeFileBesidePlainRead(benchmark::State& state) {
    const std::string* text = GigabyteText(state);
    if (!text) return;
    const std::string& path = *text;
    const std::vector<std::string> viewer{FirstPaint, path};
    const std::vector<std::string> plain{ORVANE_BENCH_DIR "/plain_read", path};
    long viewerPeak = 0, plainPeak = 0;
    Turns turns;
    for (auto _ : state) {
        if (!turns.Round(
                state, [&] { return TimeToFirstPaint(viewer, &viewerPeak); },
                [&] { return TimeToExit(plain, &plainPeak); })) {
            state.SkipWithError("a program did not end normally");
            return;
        }
    }
    turns.Report(state, "viewer", "plain");
    state.counters["viewer_peak_MiB"] = static_cast<double>(viewerPeak) / 1024;
    state.counters["plain_peak_MiB"] = static_cast<double>(plainPeak) / 1024;
}

// The same text in UTF-8 (made with iconv), and settings folders whose
// files have the viewer read UTF-8 and GBK; null, the benchmark failed,
// without them.
const std::string* Utf8GigabyteText(benchmark::State& state) {
    const std::string* gb = GigabyteText(state);
    if (!gb) return nullptr;
    static const std::string path = [gb] {
        const std::string out = *gb + ".utf8";
        const std::string command = "iconv -c -f GBK -t UTF-8 '" + *gb + "' > '" + out + "'";
        if (std::system(command.c_str()) != 0) return std::string();
        fs::create_directories(Home / "config-utf8");
        std::ofstream(Home / "config-utf8" / "Orvane.ini") << "[setting]\nEncoding=UTF-8\n";
        fs::create_directories(Home / "config-gbk");
        std::ofstream(Home / "config-gbk" / "Orvane.ini") << "[setting]\nEncoding=GBK\n";
        return out;
    }();
    if (path.empty()) {
        state.SkipWithError("iconv could not write the UTF-8 text");
        return nullptr;
    }
    return &path;
}

// The nanoseconds a program printed first on its output; negative when it
// did not end normally.
double PrintedSeconds(const std::vector<std::string>& argv) {
    const fs::path out = Home / "printed.txt";
    pid_t pid = xsession::Spawn(argv, Env, out.string());
    if (xsession::WaitFor(pid, 60) != 0) return -1;
    std::ifstream in(out);
    long long ns = -1;
    in >> ns;
    return ns < 0 ? -1 : static_cast<double>(ns) / 1e9;
}

// The viewer from its start to the first page of a 1 GiB text on the
// screen, while its lines are still being counted, beside its start on the
// sample; in turns as above. Also the share of the rounds whose first page
// came before the count ended, and the first page less the sample's start
// beside mapping the cached file and touching every page with 8 threads
// (the limit of any open), as "over_map_touch".
void BM_ViewerFirstPageOfAGigabyteBesideTheSample(benchmark::State& state) {
    const std::string* text = GigabyteText(state);
    if (!text) return;
    const std::string& path = *text;
    const std::vector<std::string> big{FirstPaint, path};
    const std::vector<std::string> sample{FirstPaint, ORVANE_SAMPLE_GB};
    Turns turns;
    std::vector<double> bigTimes, sampleTimes, touchTimes;
    int64_t counting = 0;
    for (auto _ : state) {
        char signal = 0;
        double tb = -1, ts = -1;
        if (!turns.Round(
                state, [&] { return tb = TimeToFirstPaint(big, nullptr, {}, &signal); },
                [&] { return ts = TimeToFirstPaint(sample); })) {
            state.SkipWithError("a program did not paint and end normally");
            return;
        }
        counting += signal == 2;
        bigTimes.push_back(tb);
        sampleTimes.push_back(ts);
        const double touch = PrintedSeconds({ORVANE_BENCH_DIR "/map_touch", path});
        if (touch > 0) touchTimes.push_back(touch);
    }
    turns.Report(state, "gigabyte", "sample");
    state.counters["counting_at_paint"] = static_cast<double>(counting) / static_cast<double>(turns.rounds());
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double touch = median(touchTimes);
    state.counters["map_touch_ms"] = 1000 * touch;
    if (touch > 0) state.counters["over_map_touch"] = (median(bigTimes) - median(sampleTimes)) / touch;
}

// The viewer from its start to the first page of the 1 GiB text in UTF-8,
// its head converted while the rest waits, beside its start on the same
// text as GBK, the GB path on the same bytes; both while the count runs.
void BM_ViewerFirstPageOfAUtf8GigabyteBesideGbk(benchmark::State& state) {
    const std::string* utf8 = Utf8GigabyteText(state);
    if (!utf8) return;
    const std::vector<std::string> coded{FirstPaint, *utf8};
    const std::vector<std::string> gbk{FirstPaint, *GigabyteText(state)};
    const std::vector<std::string> codedEnv{"XDG_CONFIG_HOME=" + (Home / "config-utf8").string()};
    const std::vector<std::string> gbkEnv{"XDG_CONFIG_HOME=" + (Home / "config-gbk").string()};
    Turns turns;
    for (auto _ : state) {
        if (!turns.Round(
                state, [&] { return TimeToFirstPaint(coded, nullptr, codedEnv); },
                [&] { return TimeToFirstPaint(gbk, nullptr, gbkEnv); })) {
            state.SkipWithError("a program did not paint and end normally");
            return;
        }
    }
    turns.Report(state, "utf8", "gbk");
}

// The viewer's start on the sample with a state file holding everything it
// keeps (a window place, nine recent files, the view, the open dialog's
// folder), beside its start with no state file at all; both in turns.
void BM_ViewerFirstPaintWithAFullStateFileBesideNone(benchmark::State& state) {
    if (!Display || !Display->Ok()) {
        state.SkipWithError("no X server (Xvfb) to start the programs on");
        return;
    }
    // Both windows show maximised, as a first run with a file shows it.
    const fs::path full = Home / "state-full", none = Home / "state-none";
    std::string text = "[window]\nLeft=40\nTop=40\nRight=840\nBottom=640\nMaximized=1\n[recent]\n";
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        text += "File" + n + "=" + (i == 1 ? std::string(ORVANE_SAMPLE_GB) : (Home / ("gone" + n + ".gb")).string());
        text += "\nLine" + n + "=" + n + "\nCode" + n + "=0\n";
    }
    text += "[view]\nZoom=1\nFitWindow=0\n[open]\nFilter=1\nFolder=" + Home.string() + "\n";
    const std::vector<std::string> viewer{FirstPaint, ORVANE_SAMPLE_GB};
    Turns turns;
    for (auto _ : state) {
        // Each run starts from the same state: the exit writes its own.
        fs::remove_all(full);
        fs::remove_all(none);
        fs::create_directories(full / "orvane");
        fs::permissions(full, fs::perms::owner_all, fs::perm_options::replace);
        fs::permissions(full / "orvane", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(full / "orvane" / "state.ini") << text;
        if (!turns.Round(
                state, [&] { return TimeToFirstPaint(viewer, nullptr, {"XDG_STATE_HOME=" + full.string()}); },
                [&] { return TimeToFirstPaint(viewer, nullptr, {"XDG_STATE_HOME=" + none.string()}); })) {
            state.SkipWithError("a run did not paint and end normally");
            return;
        }
    }
    turns.Report(state, "full_state", "no_state");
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
BENCHMARK(BM_ViewerFirstPaintWithAFullStateFileBesideNone)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ViewerFirstPageOfAGigabyteBesideTheSample)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ViewerFirstPageOfAUtf8GigabyteBesideGbk)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ViewerFirstPaintOfLargeFileBesidePlainRead)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (const char* other = std::getenv("ORVANE_FIRSTPAINT")) FirstPaint = other;
    xsession::Server server("1280x1024x24");
    Display = &server;
    Home = fs::temp_directory_path() / ("orvane-bench-" + std::to_string(getpid()));
    const fs::path& home = Home;
    fs::create_directories(home / "config");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    Env = xsession::EnvironmentWith({{"DISPLAY", server.Display()},
                                     {"QT_QPA_PLATFORM", "xcb"},
                                     {"XDG_CONFIG_HOME", (home / "config").string()},
                                     {"XDG_STATE_HOME", (home / "state").string()},
                                     {"XDG_RUNTIME_DIR", (home / "run").string()}});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(home);
    return 0;
}
