// Opening and laying out large GB2312 texts, beside the cheapest possible
// pass over the same bytes: a plain read() into fresh memory and a memchr
// newline count.
//
// The first open is timed in a new process per sample, as a user meets it:
// the document block is memory no earlier open touched, so its pages fault
// in. The yardstick program runs in turns with it on the same cached file.
// The other benchmarks work on a document opened once in this process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout.h"
#include "document/viewsettings.h"
#include "gbtext.h"
#include "turns.h"
#include "wintest/answerer.h"
#include "support/xsession.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kTextBytes = 8u << 20;

// Generated texts of the sizes the benchmarks ask for, in one temporary
// folder for the run.
class Texts {
public:
    ~Texts() {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    const std::string& Of(size_t bytes) {
        std::string& path = paths_[bytes];
        if (path.empty()) {
            if (dir_.empty()) {
                std::string pattern = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
                if (!mkdtemp(pattern.data())) std::abort();
                dir_ = pattern;
            }
            path = gbtext::WriteFile(dir_, bytes);
            if (path.empty()) std::abort();
        }
        return path;
    }

private:
    std::string dir_;
    std::map<size_t, std::string> paths_;
};

Texts& Files() {
    static Texts t;
    return t;
}

struct Fixture {
    std::string path = Files().Of(kTextBytes);
};

const Fixture& Data() {
    static Fixture f;
    return f;
}

// Runs a program that prints "<nanoseconds> <lines>"; the seconds, or a
// negative value when it failed.
double ReportedSeconds(const std::vector<std::string>& argv, long* lines) {
    std::string out;
    if (xsession::Run(argv, xsession::EnvironmentWith({}), &out, 120) != 0) return -1;
    long long ns = 0;
    if (std::sscanf(out.c_str(), "%lld %ld", &ns, lines) != 2) return -1;
    return static_cast<double>(ns) * 1e-9;
}

// Argument: the text's size in MiB. The time of a sample is the viewer's
// open and count, beside the plain program's read and count.
void BM_FirstOpenBesidePlainRead(benchmark::State& state) {
    const std::string& path = Files().Of(static_cast<size_t>(state.range(0)) << 20);
    const std::vector<std::string> viewer{ORVANE_BENCH_DIR "/document_firstopen", path};
    const std::vector<std::string> plain{ORVANE_BENCH_DIR "/plain_read", path};
    long viewerLines = 0, newlines = 0;
    Turns turns;
    for (auto _ : state) {
        if (!turns.Round(
                state, [&] { return ReportedSeconds(viewer, &viewerLines); },
                [&] { return ReportedSeconds(plain, &newlines); })) {
            state.SkipWithError("a program failed");
            return;
        }
    }
    turns.Report(state, "viewer", "plain");
    state.SetBytesProcessed(turns.rounds() * static_cast<int64_t>(fs::file_size(path)));
    state.counters["lines"] = static_cast<double>(viewerLines);
    state.counters["newlines"] = static_cast<double>(newlines);
}

// Opening again the file that is open: the block of the last open has just
// been given back, so this times an open into recently freed memory.
// Argument: the code in use. The same GB bytes opened as GBK are laid out
// with the wider lead range and must cost about the same.
void BM_ReopenDocumentAndCountLines(benchmark::State& state) {
    ViewSettings = kDefaultViewSettings;
    ViewSettings.CodeUsed = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        if (OpenDocument(Data().path.c_str()) != 1) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(TextDocument.LineCount);
        PlatformTest_ClearRecorded();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TextDocument.Size);
    state.counters["lines"] = TextDocument.LineCount;
    ReleaseDocument();
    ViewSettings = kDefaultViewSettings;
}

// Arguments: width, wide vectors, and the pieces counted side by side (0:
// as many as the size calls for, 1: one walk).
void BM_CountLines(benchmark::State& state) {
    ViewSettings = kDefaultViewSettings;
    ViewSettings.BytePerLine = static_cast<int16_t>(state.range(0));
    LayoutTest_UseWideInstructions(state.range(1) != 0);
    LayoutTest_CountInPieces(static_cast<int32_t>(state.range(2)), INT32_MAX);
    OpenDocument(Data().path.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(TextDocument.LineCount = CountLines());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TextDocument.Size);
    ReleaseDocument();
    PlatformTest_ClearRecorded();
    LayoutTest_UseWideInstructions(true);
    LayoutTest_CountInPieces(0, 0);
}

// The count of a big text of the given MiB (the 8 MiB one over and over,
// cut at a line end), in as many pieces as the size calls for (argument
// 0), or in the given number of pieces of equal size (1: one walk). It
// decides where counting in pieces starts to pay.
void BM_CountLinesOfABigText(benchmark::State& state) {
    static std::string big;
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    if (big.size() < bytes) {
        const std::string part = gbtext::Make(kTextBytes);
        big.reserve(bytes + part.size());
        while (big.size() < bytes) big += part;
    }
    const size_t size = big.rfind('\n', bytes - 1) + 1;
    ViewSettings = kDefaultViewSettings;
    const auto pieces = static_cast<int32_t>(state.range(1));
    LayoutTest_CountInPieces(pieces, pieces > 0 ? static_cast<int32_t>(size / static_cast<size_t>(pieces)) : 0);
    const TextDocumentRecord saved = TextDocument;
    const char kept = big[size];
    big[size] = '\0';
    TextDocument.Text = big.data();
    TextDocument.Size = static_cast<int32_t>(size);
    for (auto _ : state) benchmark::DoNotOptimize(TextDocument.LineCount = CountLines());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TextDocument.Size);
    state.counters["lines"] = TextDocument.LineCount;
    ForgetLineIndex();
    big[size] = kept;
    TextDocument = saved;
    LayoutTest_CountInPieces(0, 0);
}

void BM_MemchrNewlineCount(benchmark::State& state) {
    OpenDocument(Data().path.c_str());
    const char* p0 = TextDocument.Text;
    const size_t size = static_cast<size_t>(TextDocument.Size);
    for (auto _ : state) {
        size_t lines = 0;
        const char* p = p0;
        const char* end = p0 + size;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    ReleaseDocument();
    PlatformTest_ClearRecorded();
}

void BM_LineOffsetOfLastLine(benchmark::State& state) {
    ViewSettings = kDefaultViewSettings;
    OpenDocument(Data().path.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(LineOffset(TextDocument.LineCount - 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TextDocument.Size);
    ReleaseDocument();
    PlatformTest_ClearRecorded();
}

}  // namespace

// Medians of several runs: the machine is shared, and single runs wander.
BENCHMARK(BM_FirstOpenBesidePlainRead)
    ->ArgName("MiB")
    ->Arg(8)
    ->Arg(64)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReopenDocumentAndCountLines)->Arg(CODE_GB)->Arg(CODE_GBK)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrNewlineCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLines)
    ->Args({80, 1, 1})
    ->Args({80, 0, 1})
    ->Args({253, 1, 1})
    ->Args({253, 0, 1})
    ->Args({80, 1, 0})
    ->Args({253, 1, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLinesOfABigText)
    ->ArgsProduct({{8, 16, 32}, {1, 2, 4, 8}})
    ->ArgsProduct({{64, 1024}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineOffsetOfLastLine)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
