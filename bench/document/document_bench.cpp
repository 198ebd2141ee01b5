// Loading and laying out a large GB2312 text, beside the cheapest possible
// pass over the same bytes: a memchr newline count. The target is at most
// four times the memchr time for open plus count.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "document/document.h"
#include "document/layout.h"
#include "document/viewsettings.h"
#include "wintest/answerer.h"

namespace {

constexpr size_t kTextBytes = 8u << 20;

// Chinese paragraphs of 20 to 400 characters with GB punctuation and now and
// then a line of ASCII, like the essays of the samples but 8 MB of them.
std::string MakeGbText() {
    std::mt19937 rng(8);
    std::string s;
    s.reserve(kTextBytes + 1024);
    while (s.size() < kTextBytes) {
        if (rng() % 16 == 0) {
            s += "Chapter ";
            s += std::to_string(rng() % 1000);
            s += '\n';
        }
        size_t chars = 20 + rng() % 380;
        for (size_t i = 0; i < chars; ++i) {
            if (rng() % 12 == 0) {
                s += "\xA3\xAC";  // full-width comma
            } else {
                s += static_cast<char>(0xB0 + rng() % 0x48);
                s += static_cast<char>(0xA1 + rng() % 0x5E);
            }
        }
        s += "\xA1\xA3\n";  // full stop
    }
    return s;
}

struct Fixture {
    std::string path;
    Fixture() {
        char name[] = "/tmp/orvane-bench-XXXXXX";
        int fd = mkstemp(name);
        std::string text = MakeGbText();
        if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
        close(fd);
        path = name;
    }
    ~Fixture() { unlink(path.c_str()); }
};

const Fixture& Data() {
    static Fixture f;
    return f;
}

// Argument: the code in use. The same GB bytes opened as GBK are laid out
// with the wider lead range and must cost about the same.
void BM_OpenDocumentAndCountLines(benchmark::State& state) {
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
        const std::string part = MakeGbText();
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

BENCHMARK(BM_OpenDocumentAndCountLines)->Arg(CODE_GB)->Arg(CODE_GBK)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrNewlineCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLines)
    ->Args({80, 1, 1})->Args({80, 0, 1})->Args({253, 1, 1})->Args({253, 0, 1})
    ->Args({80, 1, 0})->Args({253, 1, 0})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLinesOfABigText)
    ->ArgsProduct({{8, 16, 32}, {1, 2, 4, 8}})->ArgsProduct({{64, 1024}, {1, 0}})
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineOffsetOfLastLine)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
