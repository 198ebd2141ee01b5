// The paint after moving the vertical thumb to the last page of a long
// document, beside the paint of the first page, in the running viewer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/document.h"
#include "document/layout.h"
#include "document/globals.h"
#include "main.h"
#include "mainwnd.h"
#include "win/entry.h"
#include "wintest/user.h"
#include "inviewer.h"
#include "win/user.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 60000;

// Lines of 30 different GB2312 characters each, so every line is one
// display line of 60 bytes at the default width.
std::string LongDocument() {
    std::string text;
    text.reserve(static_cast<size_t>(kLines) * 61);
    for (int i = 0; i < kLines; ++i) {
        for (int j = 0; j < 30; ++j) {
            int k = (i * 30 + j) % (39 * 94);
            text += static_cast<char>(0xB0 + k / 94);
            text += static_cast<char>(0xA1 + k % 94);
        }
        text += '\n';
    }
    return text;
}

void BM_PaintFirstPage(benchmark::State& state) {
    SendMessage(MainWindow, WM_VSCROLL, SB_TOP, 0);
    for (auto _ : state) {
        InvalidateRect(MainWindow, nullptr, TRUE);
        UpdateWindow(MainWindow);
    }
}

void BM_PaintAfterThumbToLastPage(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        SendMessage(MainWindow, WM_VSCROLL, SB_TOP, 0);
        state.ResumeTiming();
        // The scroll moves every pixel out, so the whole page is painted
        // at once, from a line start found by walking the text.
        SendMessage(MainWindow, WM_VSCROLL, SB_THUMBTRACK, ViewGeometry.VScrollMax);
    }
    state.counters["lines"] = TextDocument.LineCount;
}

// A whole window repainted at zoom 1 and at zoom 4: the zoomed paint draws
// a sixteenth of the glyphs and stretches each line onto the window, so it
// should cost no more than about twice the plain one.
void BM_PaintFullWindowAtZoom(benchmark::State& state) {
    SetZoom(MainWindow, static_cast<int16_t>(state.range(0)));
    SendMessage(MainWindow, WM_VSCROLL, SB_TOP, 0);
    for (auto _ : state) {
        InvalidateRect(MainWindow, nullptr, TRUE);
        UpdateWindow(MainWindow);
    }
    SetZoom(MainWindow, 1);
    state.counters["width"] = ViewGeometry.ClientWidth;
    state.counters["height"] = ViewGeometry.ClientHeight;
}

// The part of that paint spent finding where its first line starts: the
// layout's walk from the top, and the paint's own walk on from a known line.
void BM_LineOffsetOfLastPage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LineOffset(ViewGeometry.VScrollMax));
}
void BM_WalkToLastPage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(WalkLines(0, ViewGeometry.VScrollMax));
}

// Medians of several runs: the machine is shared, and single runs wander.
BENCHMARK(BM_PaintFirstPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PaintAfterThumbToLastPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PaintFullWindowAtZoom)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LineOffsetOfLastPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkToLastPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInViewer(argc, argv, "paint-bench", [](const fs::path& home) {
        std::ofstream(home / "long.gb", std::ios::binary) << LongDocument();
        return home / "long.gb";
    });
}
