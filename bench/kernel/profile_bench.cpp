// A settings file of 20 MB of blank lines, as the viewer meets it: its ten
// keys read at start, written at exit and flushed in one replacement. The
// target is well under a second for each, beside a plain read of the file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "win/kernel.h"

namespace {

constexpr size_t kBytes = 20u << 20;
constexpr const char* kKeys[] = {"CodeUsed",       "FontUsed",      "BytePerLine", "LineSpace",    "TextColorRed",
                                 "TextColorGreen", "TextColorBlue", "BkColorRed",  "BkColorGreen", "BkColorBlue"};

// A private configuration folder holding "Orvane.ini" of blank lines.
class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/orvane-profile-bench-XXXXXX";
        path_ = mkdtemp(pattern) ? pattern : "";
        setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    ~Folder() {
        std::remove(Ini().c_str());
        rmdir(path_.c_str());
    }
    std::string Ini() const { return path_ + "/Orvane.ini"; }
    void Reset() const {
        std::string blank(kBytes, '\n');
        FILE* f = std::fopen(Ini().c_str(), "wb");
        if (!f) return;
        std::fwrite(blank.data(), 1, blank.size(), f);
        std::fclose(f);
    }

private:
    std::string path_;
};

void BM_PlainReadOfTheFile(benchmark::State& state) {
    Folder folder;
    folder.Reset();
    std::string buf(1 << 16, '\0');
    for (auto _ : state) {
        int fd = open(folder.Ini().c_str(), O_RDONLY);
        size_t total = 0;
        for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) total += static_cast<size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PlainReadOfTheFile)->Unit(benchmark::kMillisecond);

void BM_ReadTheTenKeys(benchmark::State& state) {
    Folder folder;
    folder.Reset();
    for (auto _ : state)
        for (const char* key : kKeys) benchmark::DoNotOptimize(GetPrivateProfileInt("setting", key, 1, "Orvane.ini"));
}
BENCHMARK(BM_ReadTheTenKeys)->Unit(benchmark::kMillisecond);

void BM_WriteTheTenKeysAndFlush(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.Reset();
        state.ResumeTiming();
        for (const char* key : kKeys) WritePrivateProfileString("setting", key, "255", "Orvane.ini");
        if (!WritePrivateProfileString(nullptr, nullptr, nullptr, "Orvane.ini")) state.SkipWithError("flush failed");
    }
}
BENCHMARK(BM_WriteTheTenKeysAndFlush)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
