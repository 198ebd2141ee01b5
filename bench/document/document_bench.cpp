// Opening and laying out large GB2312 texts, beside the cheapest possible
// pass over the same bytes: a plain read() into fresh memory and a memchr
// newline count.
//
// The first open is timed in a new process per sample, as a user meets it:
// the document block is memory no earlier open touched, so its pages fault
// in. The yardstick program runs in turns with it on the same cached file.
// The other benchmarks work on a document opened once in this process.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout.h"
#include "document/testing/walktest.h"
#include "document/utf8.h"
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

// What a first open reports: its seconds (negative when it failed), the
// lines, and the kilobytes of the process's own memory with the text open.
struct OpenReport {
    double seconds = -1;
    long lines = 0;
    long privateDirtyKb = 0;
    long anonymousKb = 0;
    double wholeSeconds = -1;  // with --aside: until the count has ended
};

OpenReport Reported(const std::vector<std::string>& argv) {
    OpenReport r;
    std::string out;
    if (xsession::Run(argv, xsession::EnvironmentWith({}), &out, 120) != 0) return r;
    long long ns = 0, wholeNs = -1;
    if (std::sscanf(out.c_str(), "%lld %ld %ld %ld %lld", &ns, &r.lines, &r.privateDirtyKb, &r.anonymousKb, &wholeNs) <
        2)
        return r;
    r.seconds = static_cast<double>(ns) * 1e-9;
    r.wholeSeconds = static_cast<double>(wholeNs) * 1e-9;
    return r;
}

// The viewer's first open, by default the one of this build; ORVANE_FIRSTOPEN
// names another build's program, so today's main can be timed the same way.
std::string FirstOpenProgram() {
    const char* other = std::getenv("ORVANE_FIRSTOPEN");
    return other && *other ? other : ORVANE_BENCH_DIR "/document_firstopen";
}

// The same text in other codes, as files beside the GB one: `code` holds the
// text in that code, `gb` the same text as the GB path reads it.
struct CodedText {
    std::string code, gb;
    int16_t gbCode = CODE_GB;
};

// The generated GB text of about 1 GiB written as HZ: each line of Chinese
// between "~{" and "~}", its bytes without their high bits.
const CodedText& HzText() {
    static CodedText t = [] {
        CodedText c;
        c.gb = Files().Of(size_t{1} << 30);
        c.code = c.gb + ".hz";
        std::ifstream in(c.gb, std::ios::binary);
        std::ofstream out(c.code, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && static_cast<unsigned char>(line[0]) >= 0xA1) {
                for (char& ch : line) ch = static_cast<char>(ch & 0x7F);
                out << "~{" << line << "~}\n";
            } else {
                out << line << '\n';
            }
        }
        return c;
    }();
    return t;
}

// About 1 GiB of UTF-8 Chinese text (the ideographs GBK holds, full-width
// punctuation, a line of ASCII now and then), and the same text in GBK, as
// the viewer's own conversion makes it.
const CodedText& Utf8Text() {
    static CodedText t = [] {
        CodedText c;
        c.gbCode = CODE_GBK;
        c.code = Files().Of(size_t{1} << 30) + ".utf8";
        c.gb = c.code + ".gbk";
        std::ofstream utf8(c.code, std::ios::binary), gbk(c.gb, std::ios::binary);
        std::mt19937 rng(23);
        std::string chunk;
        for (size_t written = 0; written < (size_t{1} << 30);) {
            chunk.clear();
            while (chunk.size() < (size_t{8} << 20)) {
                if (rng() % 16 == 0) chunk += "Chapter " + std::to_string(rng() % 1000) + "\n";
                const size_t chars = 20 + rng() % 380;
                for (size_t i = 0; i < chars; ++i)
                    AppendUtf8(chunk, rng() % 12 == 0 ? 0xFF0C : 0x4E00 + rng() % 0x51A6);
                AppendUtf8(chunk, 0x3002);
                chunk += '\n';
            }
            utf8 << chunk;
            written += chunk.size();
            chunk.resize(static_cast<size_t>(Utf8ToGbk(chunk.data(), static_cast<int32_t>(chunk.size()))));
            gbk << chunk;
        }
        return c;
    }();
    return t;
}

// Touches and frees about 1.4 GiB, so the fresh pages a program then takes
// are as cheap for all of them.
void WarmMemory() {
    const size_t bytes = size_t{1434} << 20;
    char* p = static_cast<char*>(std::malloc(bytes));
    if (!p) return;
    for (size_t i = 0; i < bytes; i += 4096) p[i] = 1;
    benchmark::DoNotOptimize(p);
    std::free(p);
}

// Runs a program after the warming; its seconds, as ReportedSeconds.
double WarmedSeconds(const std::vector<std::string>& argv, long* lines) {
    WarmMemory();
    return ReportedSeconds(argv, lines);
}

// Runs a first open after the warming; its report, also kept in *last.
const OpenReport& WarmedReport(const std::vector<std::string>& argv, OpenReport* last) {
    WarmMemory();
    *last = Reported(argv);
    return *last;
}

// Times two programs in turns, each after the warming, for every iteration;
// false (the run marked as failed) when either failed.
bool WarmedTurns(benchmark::State& state, Turns& turns, const std::vector<std::string>& measured,
                 const std::vector<std::string>& yardstick, long* measuredLines, long* yardstickLines) {
    for (auto _ : state) {
        if (!turns.Round(
                state, [&] { return WarmedSeconds(measured, measuredLines); },
                [&] { return WarmedSeconds(yardstick, yardstickLines); })) {
            state.SkipWithError("a program failed");
            return false;
        }
    }
    return true;
}

// 1 GiB of GB text: the viewer's open and count beside mapping the cached
// file and touching every page with 8 threads, the limit of any open.
// Also reports the open's own memory beside that of an open of 4 KiB, its
// base: the dirty private pages and the anonymous ones.
void BM_FirstOpenBesideMapAndTouch(benchmark::State& state) {
    const std::string& path = Files().Of(size_t{1} << 30);
    const std::vector<std::string> viewer{FirstOpenProgram(), path};
    const std::vector<std::string> limit{ORVANE_BENCH_DIR "/map_touch", path};
    long lines = 0, pages = 0;
    OpenReport last;
    Turns turns;
    for (auto _ : state) {
        if (!turns.Round(
                state,
                [&] {
                    lines = WarmedReport(viewer, &last).lines;
                    return last.seconds;
                },
                [&] { return WarmedSeconds(limit, &pages); })) {
            state.SkipWithError("a program failed");
            return;
        }
    }
    turns.Report(state, "viewer", "map_touch");
    const OpenReport base = Reported({FirstOpenProgram(), Files().Of(4096)});
    state.counters["private_dirty_MiB"] = static_cast<double>(last.privateDirtyKb) / 1024;
    state.counters["anonymous_MiB"] = static_cast<double>(last.anonymousKb) / 1024;
    state.counters["base_private_dirty_MiB"] = static_cast<double>(base.privateDirtyKb) / 1024;
    state.counters["base_anonymous_MiB"] = static_cast<double>(base.anonymousKb) / 1024;
    state.counters["lines"] = static_cast<double>(lines);
}

// Argument: the code. The open and count of 1 GiB of text in that code,
// converted as it is read, beside the GB path's on the same text.
void BM_FirstOpenOfACodeBesideGb(benchmark::State& state) {
    const auto code = static_cast<int16_t>(state.range(0));
    const CodedText& t = code == CODE_HZ ? HzText() : Utf8Text();
    const std::vector<std::string> coded{FirstOpenProgram(), "--code=" + std::to_string(code), t.code};
    const std::vector<std::string> gb{FirstOpenProgram(), "--code=" + std::to_string(t.gbCode), t.gb};
    long codedLines = 0, gbLines = 0;
    Turns turns;
    if (!WarmedTurns(state, turns, coded, gb, &codedLines, &gbLines)) return;
    turns.Report(state, "coded", "gb");
    state.counters["lines"] = static_cast<double>(codedLines);
    state.counters["gb_lines"] = static_cast<double>(gbLines);
    // What the machine asks for the fresh memory the result needs, which
    // the GB path never takes: as many MiB as the GB text, touched after
    // the same warming on 8 threads, in turns with the GB path again.
    const std::vector<std::string> fresh{ORVANE_BENCH_DIR "/map_touch",
                                         "--fresh=" + std::to_string(fs::file_size(t.gb) >> 20)};
    std::vector<double> freshSeconds;
    long pages = 0;
    for (int round = 0; round < 5; ++round) {
        freshSeconds.push_back(WarmedSeconds(fresh, &pages));
        WarmedSeconds(gb, &gbLines);
    }
    std::sort(freshSeconds.begin(), freshSeconds.end());
    state.counters["fresh_pages_ms"] = 1000 * freshSeconds[freshSeconds.size() / 2];
}

// Argument: the code. The first page of 1 GiB of text in that code opened
// as the viewer opens it, the rest converted and counted aside, beside the
// GB path's first page on the same text; also the time until the count has
// ended, for each.
void BM_FirstPageOfACodeBesideGb(benchmark::State& state) {
    const auto code = static_cast<int16_t>(state.range(0));
    const CodedText& t = code == CODE_HZ ? HzText() : Utf8Text();
    const std::vector<std::string> coded{FirstOpenProgram(), "--aside", "--code=" + std::to_string(code), t.code};
    const std::vector<std::string> gb{FirstOpenProgram(), "--aside", "--code=" + std::to_string(t.gbCode), t.gb};
    OpenReport codedLast, gbLast;
    std::vector<double> codedWhole, gbWhole;
    Turns turns;
    for (auto _ : state) {
        if (!turns.Round(
                state,
                [&] {
                    codedWhole.push_back(WarmedReport(coded, &codedLast).wholeSeconds);
                    return codedLast.seconds;
                },
                [&] {
                    gbWhole.push_back(WarmedReport(gb, &gbLast).wholeSeconds);
                    return gbLast.seconds;
                })) {
            state.SkipWithError("a program failed");
            return;
        }
    }
    turns.Report(state, "coded", "gb");
    std::sort(codedWhole.begin(), codedWhole.end());
    std::sort(gbWhole.begin(), gbWhole.end());
    state.counters["coded_counted_ms"] = 1000 * codedWhole[codedWhole.size() / 2];
    state.counters["gb_counted_ms"] = 1000 * gbWhole[gbWhole.size() / 2];
    state.counters["lines"] = static_cast<double>(codedLast.lines);
    state.counters["gb_lines"] = static_cast<double>(gbLast.lines);
}

// The processors the benchmark lends the programs it times: the first two
// it may use, while it keeps itself (its warming, its waiting) to the last
// one as long as the object lives. Sharing the processor of the one-core
// program, the benchmark took from that program alone (measured: 180-185
// ms there beside 141-154 ms kept apart, while the two-core program took
// the same either way), which flattered the ratio. With fewer than three
// processors nothing is kept apart and the programs take the first ones.
class KeptApart {
public:
    KeptApart() {
        if (sched_getaffinity(0, sizeof(had_), &had_) != 0) return;
        std::vector<int> cpus;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &had_)) cpus.push_back(c);
        if (cpus.size() < 3) return;
        cpu_set_t own;
        CPU_ZERO(&own);
        CPU_SET(cpus.back(), &own);
        if (sched_setaffinity(0, sizeof(own), &own) != 0) return;
        apart_ = true;
        two_ = "--on=" + std::to_string(cpus[0]) + "," + std::to_string(cpus[1]);
        one_ = "--on=" + std::to_string(cpus[0]);
    }
    ~KeptApart() {
        if (apart_) sched_setaffinity(0, sizeof(had_), &had_);
    }
    KeptApart(const KeptApart&) = delete;
    KeptApart& operator=(const KeptApart&) = delete;
    bool apart() const { return apart_; }
    const std::string& two() const { return two_; }
    const std::string& one() const { return one_; }

private:
    cpu_set_t had_{};
    bool apart_ = false;
    std::string two_ = "--cores=2", one_ = "--cores=1";
};

// The open and count of 1 GiB of GB text on two processors beside one.
void BM_FirstOpenOnTwoCoresBesideOne(benchmark::State& state) {
    const std::string& path = Files().Of(size_t{1} << 30);
    const KeptApart lent;
    long lines = 0;
    Turns turns;
    if (!WarmedTurns(state, turns, {FirstOpenProgram(), lent.two(), path}, {FirstOpenProgram(), lent.one(), path},
                     &lines, &lines))
        return;
    turns.Report(state, "two", "one");
    state.counters["kept_apart"] = lent.apart() ? 1 : 0;
}

// The open and count of 1 GiB of GB text after a pause of two seconds with
// nothing run before it, beside one right after memory was warmed.
void BM_FirstOpenColdBesideWarm(benchmark::State& state) {
    const std::string& path = Files().Of(size_t{1} << 30);
    long lines = 0;
    Turns turns;
    for (auto _ : state) {
        if (!turns.Round(
                state,
                [&] {
                    sleep(2);
                    return ReportedSeconds({FirstOpenProgram(), path}, &lines);
                },
                [&] {
                    return WarmedSeconds({FirstOpenProgram(), path}, &lines);
                })) {
            state.SkipWithError("a program failed");
            return;
        }
    }
    turns.Report(state, "cold", "warm");
}

// Argument: the text's size in MiB. The time of a sample is the viewer's
// open and count, beside the plain program's read and count.
void BM_FirstOpenBesidePlainRead(benchmark::State& state) {
    const std::string& path = Files().Of(static_cast<size_t>(state.range(0)) << 20);
    const std::vector<std::string> viewer{FirstOpenProgram(), path};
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
// The comparisons at 1 GiB, each program in a fresh process, in turns.
BENCHMARK(BM_FirstOpenBesideMapAndTouch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_FirstOpenOfACodeBesideGb)
    ->Arg(CODE_UTF8)
    ->Arg(CODE_HZ)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_FirstPageOfACodeBesideGb)
    ->Arg(CODE_UTF8)
    ->Arg(CODE_HZ)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_FirstOpenOnTwoCoresBesideOne)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_FirstOpenColdBesideWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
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
