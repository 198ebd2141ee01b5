// UTF-8 text converted to GBK in place, beside Python's encode('gbk') of
// the same text decoded, measured in the same run. The target is to be at
// least as fast as Python.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "document/convert.h"
#include "gbtext.h"
#include "document/hz.h"
#include "document/utf8.h"

namespace {

constexpr size_t kTextBytes = 8u << 20;

// Chinese paragraphs of 20 to 400 characters of the unified ideographs GBK
// holds, with full-width punctuation and now and then a line of ASCII:
// every character is one Python's codec can encode.
std::string MakeUtf8Text() {
    std::mt19937 rng(16);
    std::string s;
    s.reserve(kTextBytes + 1024);
    while (s.size() < kTextBytes) {
        if (rng() % 16 == 0) s += "Chapter " + std::to_string(rng() % 1000) + "\n";
        const size_t chars = 20 + rng() % 380;
        for (size_t i = 0; i < chars; ++i) AppendUtf8(s, rng() % 12 == 0 ? U'\uFF0C' : 0x4E00 + rng() % 0x51A6);
        AppendUtf8(s, U'\u3002');
        s += '\n';
    }
    return s;
}

struct Fixture {
    std::string text, path;
    Fixture() : text(MakeUtf8Text()) {
        char name[] = "/tmp/orvane-bench-XXXXXX";
        const int fd = mkstemp(name);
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

void BM_Utf8ToGbkInPlace(benchmark::State& state) {
    std::string buffer;
    for (auto _ : state) {
        state.PauseTiming();
        buffer = Data().text;
        state.ResumeTiming();
        benchmark::DoNotOptimize(Utf8ToGbk(buffer.data(), static_cast<int32_t>(buffer.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().text.size()));
}

// The generated GB text written as HZ: each line of Chinese between "~{"
// and "~}", its bytes without their high bits.
std::string MakeHzText() {
    const std::string gb = gbtext::Make(kTextBytes);
    std::string hz;
    hz.reserve(gb.size() + gb.size() / 32);
    size_t at = 0;
    while (at < gb.size()) {
        const size_t nl = gb.find('\n', at);
        const size_t end = nl == std::string::npos ? gb.size() : nl;
        if (end > at && static_cast<unsigned char>(gb[at]) >= 0xA1) {
            hz += "~{";
            for (size_t i = at; i < end; ++i) hz += static_cast<char>(gb[i] & 0x7F);
            hz += "~}";
        } else {
            hz.append(gb, at, end - at);
        }
        hz += '\n';
        at = end + 1;
    }
    return hz;
}

// The conversions of a text of the given KiB (the UTF-8 or the HZ text,
// over again as often as it takes, cut after a line) in one walk (pieces
// 1) or in as many
// pieces as the size calls for (0), by the clock on the wall: where pieces
// start to pay.
template <StretchConversion convert>
void BM_ConvertInPieces(benchmark::State& state) {
    static const std::string hz = MakeHzText();
    const size_t want = static_cast<size_t>(state.range(0)) << 10;
    const std::string& text = convert == DecodeHzStretch ? hz : Data().text;
    std::string whole = text;
    while (whole.size() < want) whole += text;
    const std::string part = whole.substr(0, whole.rfind('\n', want - 1) + 1);
    std::string buffer;
    for (auto _ : state) {
        state.PauseTiming();
        buffer = part;
        state.ResumeTiming();
        const auto size = static_cast<int32_t>(buffer.size());
        if (state.range(1) == 1)
            benchmark::DoNotOptimize(ConvertInGivenPieces(buffer.data(), size, convert, CutAfterNewline, 1, 0));
        else benchmark::DoNotOptimize(ConvertInPieces(buffer.data(), size, convert));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(part.size()));
}

// Best of runs of Python's encode('gbk'), in seconds; negative without python3.
double PythonSeconds(int runs) {
    const std::string cmd =
        "python3 '" ORVANE_BENCH_DIR "/gbk_encode.py' '" + Data().path + "' " + std::to_string(runs) + " 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    long long ns = -1;
    if (std::fscanf(p, "%lld", &ns) != 1) ns = -1;
    if (pclose(p) != 0) ns = -1;
    return ns < 0 ? -1 : static_cast<double>(ns) / 1e9;
}

void BM_PythonEncodeGbk(benchmark::State& state) {
    for (auto _ : state) {
        const double s = PythonSeconds(5);
        if (s < 0) {
            state.SkipWithError("no python3 here");
            break;
        }
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().text.size()));
}

// Our best of a few runs, to set beside Python's.
double OursSeconds(int runs) {
    double best = 1e9;
    std::string buffer;
    for (int i = 0; i < runs; ++i) {
        buffer = Data().text;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Utf8ToGbk(buffer.data(), static_cast<int32_t>(buffer.size())));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

BENCHMARK(BM_Utf8ToGbkInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertInPieces<Utf8StretchToGbk>)
    ->ArgsProduct({{512, 1024, 2048, 4096, 8192, 16384, 65536}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertInPieces<DecodeHzStretch>)
    ->ArgsProduct({{512, 1024, 2048, 4096, 8192, 16384, 65536}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PythonEncodeGbk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ours = OursSeconds(10), python = PythonSeconds(10);
    if (python > 0)
        std::printf("UTF-8 to GBK of %zu bytes: ours %.2f ms, Python encode('gbk') %.2f ms: %.2f times as fast\n",
                    Data().text.size(), ours * 1e3, python * 1e3, python / ours);
    return 0;
}
