// Finding a string in a big text beside grep -F -c of the same string over
// the same file, from the page cache, in turns: the search for a string
// whose only hit is the last line, and the count of its hits ("N").
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/search.h"
#include "document/viewsettings.h"
#include "gbtext.h"
#include "support/xsession.h"
#include "turns.h"
#include "wintest/answerer.h"

namespace fs = std::filesystem;

namespace {

// ★find me☆: the generated text has no A1 lead but the full stop's A1 A3,
// so this stands only in the last line.
const std::string kNeedle = "\xA1\xEE" "find me" "\xA1\xEF";

struct BigText {
    std::string dir, path;
    bool ok = false;
    BigText() {
        std::string pattern = (fs::temp_directory_path() / "orvane-search-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        dir = pattern;
        path = gbtext::WriteFile(dir, size_t{1} << 30);
        if (path.empty()) return;
        std::ofstream(path, std::ios::app | std::ios::binary) << "last line: " << kNeedle << "\n";
        ViewSettings = kDefaultViewSettings;
        ok = OpenDocument(path.c_str()) == 1;
        PlatformTest_ClearRecorded();
    }
    ~BigText() {
        ReleaseDocument();
        if (!dir.empty()) fs::remove_all(dir);
    }
};

BigText& Text() {
    static BigText t;
    return t;
}

template <class F>
double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// grep's whole run, its count checked.
double GrepSeconds(const std::string& path) {
    std::string out;
    const std::vector<std::string> argv{"grep", "-F", "-c", kNeedle, path};
    const std::vector<std::string> env = xsession::EnvironmentWith({{"LC_ALL", "C"}});
    double s = Seconds([&] {
        if (xsession::Run(argv, env, &out, 120) != 0) out.clear();
    });
    return std::atoi(out.c_str()) == 1 ? s : -1;
}

void Compare(benchmark::State& state, bool count) {
    BigText& t = Text();
    if (!t.ok) {
        state.SkipWithError("no text");
        return;
    }
    const SearchKey key{kNeedle.data(), static_cast<int32_t>(kNeedle.size()), true};
    int32_t result = 0;
    Turns turns;
    for (auto _ : state) {
        const bool ran = turns.Round(
            state,
            [&] {
                return Seconds([&] {
                    result = count ? CountHits(key, 0, TextDocument.Size) : FindForward(key, 0);
                });
            },
            [&] { return GrepSeconds(t.path); });
        if (!ran) {
            state.SkipWithError("grep failed");
            return;
        }
    }
    const int32_t want = count ? 1 : TextDocument.Size - static_cast<int32_t>(kNeedle.size()) - 1;
    if (result != want) state.SkipWithError("wrong result");
    turns.Report(state, count ? "count" : "find", "grep");
    state.SetBytesProcessed(turns.rounds() * static_cast<int64_t>(TextDocument.Size));
}

void BM_FindTheLastLineBesideGrep(benchmark::State& state) { Compare(state, false); }
void BM_CountHitsBesideGrep(benchmark::State& state) { Compare(state, true); }

}  // namespace

BENCHMARK(BM_FindTheLastLineBesideGrep)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountHitsBesideGrep)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
