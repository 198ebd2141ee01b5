// What detection and the three new converters cost, each beside what it is
// measured against in the same run:
// - detection plus open and count of 1 GiB, beside open and count alone
//   (the target: within 1.05 times), in turns;
// - Big5, UTF-16 and GB18030 converted to GBK in place, beside
//   `iconv -c -t GBK` of the same bytes (the target: faster).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "document/big5.h"
#include "document/document.h"
#include "document/gb18030.h"
#include "document/gbktable.h"
#include "document/utf16.h"
#include "document/viewsettings.h"
#include "gbtext.h"
#include "wintest/answerer.h"

namespace {

constexpr size_t kConvertBytes = 8u << 20;
constexpr size_t kOpenBytes = size_t{1} << 30;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Lines of 20 to 400 characters drawn from the code's own table, so every
// pair is a character iconv reads, with now and then a line of ASCII.
template <typename Put>
std::string MakeText(Put put) {
    std::mt19937 rng(19);
    std::string s;
    s.reserve(kConvertBytes + 4096);
    while (s.size() < kConvertBytes) {
        if (rng() % 16 == 0) s += "Chapter " + std::to_string(rng() % 1000) + "\n";
        const size_t chars = 20 + rng() % 380;
        for (size_t i = 0; i < chars; ++i) put(s, rng);
        s += '\n';
    }
    return s;
}

std::string Big5Text() {
    return MakeText([](std::string& s, std::mt19937& rng) {
        for (;;) {
            const int32_t place = static_cast<int32_t>(rng() % (89 * 157));
            if (!kUnicodeOfBig5[place]) continue;
            const int32_t t = place % 157;
            s += static_cast<char>(0xA1 + place / 157);
            s += static_cast<char>(t < 63 ? 0x40 + t : 0xA1 + t - 63);
            return;
        }
    });
}

// Little-endian with its mark, of the same shape as the others.
std::string Utf16Text() {
    std::mt19937 rng(19);
    std::string s = "\xFF\xFE";
    auto unit = [&s](uint32_t u) {
        s += static_cast<char>(u & 0xFF);
        s += static_cast<char>(u >> 8);
    };
    while (s.size() < kConvertBytes) {
        if (rng() % 16 == 0) {
            for (char c : "Chapter " + std::to_string(rng() % 1000)) unit(static_cast<uint8_t>(c));
            unit('\n');
        }
        const size_t chars = 20 + rng() % 380;
        for (size_t i = 0; i < chars; ++i) unit(0x4E00 + rng() % 0x51A6);
        unit('\n');
    }
    return s;
}

// GBK pairs with one character in twenty a four-byte sequence.
std::string Gb18030Text() {
    return MakeText([](std::string& s, std::mt19937& rng) {
        if (rng() % 20 == 0) {
            const uint32_t n = rng() % 39420;
            s += static_cast<char>(0x81 + n / 12600);
            s += static_cast<char>(0x30 + n / 1260 % 10);
            s += static_cast<char>(0x81 + n / 10 % 126);
            s += static_cast<char>(0x30 + n % 10);
            return;
        }
        for (;;) {
            const int32_t place = static_cast<int32_t>(rng() % (126 * 190));
            if (!kUnicodeOfGbk[place]) continue;
            const int32_t t = place % 190;
            s += static_cast<char>(0x81 + place / 190);
            s += static_cast<char>(t < 0x3F ? 0x40 + t : 0x41 + t);
            return;
        }
    });
}

// The seconds of `iconv -c -f from -t GBK path`, its output thrown away;
// negative when it could not run.
double IconvSeconds(const char* from, const std::string& path) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execlp("iconv", "iconv", "-c", "-f", from, "-t", "GBK", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    return Seconds(start);
}

std::string WriteTemp(const std::string& bytes) {
    char name[] = "/tmp/orvane-codes-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
    return name;
}

// Argument: 0 Big5, 1 UTF-16, 2 GB18030. Each round times our conversion
// of a fresh copy and iconv's of the same file, in turns; the counters are
// the medians' ratio and both times.
void BM_ConvertBesideIconv(benchmark::State& state) {
    static const std::string texts[3] = {Big5Text(), Utf16Text(), Gb18030Text()};
    static const char* const froms[3] = {"BIG5", "UTF-16", "GB18030"};
    const int which = static_cast<int>(state.range(0));
    const std::string& text = texts[which];
    const std::string path = WriteTemp(text);
    std::vector<double> ours, theirs;
    std::string buffer;
    for (auto _ : state) {
        buffer = text;
        const Clock::time_point start = Clock::now();
        int32_t n = 0;
        if (which == 0) n = Big5ToGbk(buffer.data(), static_cast<int32_t>(buffer.size()));
        else if (which == 1) n = Utf16ToGbk(buffer.data(), static_cast<int32_t>(buffer.size()), false);
        else n = Gb18030ToGbk(buffer.data(), static_cast<int32_t>(buffer.size()));
        benchmark::DoNotOptimize(n);
        const double s = Seconds(start);
        state.SetIterationTime(s);
        ours.push_back(s);
        const double i = IconvSeconds(froms[which], path);
        if (i < 0) {
            state.SkipWithError("iconv did not run");
            break;
        }
        theirs.push_back(i);
    }
    unlink(path.c_str());
    if (ours.empty() || theirs.empty()) return;
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    const double o = ours[ours.size() / 2], t = theirs[theirs.size() / 2];
    state.counters["ours_ms"] = o * 1e3;
    state.counters["iconv_ms"] = t * 1e3;
    state.counters["ratio"] = o / t;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Open and count of a 1 GiB GB text with Detect on and off, in turns.
void BM_OpenAndCountWithAndWithoutDetect(benchmark::State& state) {
    static const std::string path = gbtext::WriteFile("/tmp", kOpenBytes);
    if (path.empty()) {
        state.SkipWithError("no room for the text");
        return;
    }
    std::vector<double> with, without;
    for (auto _ : state) {
        for (int detect : {0, 1}) {
            ViewSettings = kDefaultViewSettings;
            ViewSettings.Detect = static_cast<int16_t>(detect);
            ReleaseDocument();
            const Clock::time_point start = Clock::now();
            if (OpenDocument(path.c_str()) != 1) state.SkipWithError("open failed");
            const double s = Seconds(start);
            (detect ? with : without).push_back(s);
            if (detect) state.SetIterationTime(s);
            PlatformTest_ClearRecorded();
        }
    }
    ReleaseDocument();
    ViewSettings = kDefaultViewSettings;
    unlink(path.c_str());
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    const double w = with[with.size() / 2], o = without[without.size() / 2];
    state.counters["detect_ms"] = w * 1e3;
    state.counters["plain_ms"] = o * 1e3;
    state.counters["ratio"] = w / o;
}

}  // namespace

BENCHMARK(BM_ConvertBesideIconv)->Arg(0)->Arg(1)->Arg(2)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndCountWithAndWithoutDetect)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
