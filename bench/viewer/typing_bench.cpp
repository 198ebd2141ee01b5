// Typing into the Find dialog of the running viewer, a character and its
// Backspace at a time, with a small text open and with a big one: typing
// never searches, so the two cost the same.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/document.h"
#include "document/globals.h"
#include "find.h"
#include "gbtext.h"
#include "inviewer.h"
#include "main.h"
#include "mainwnd.h"
#include "menu.h"
#include "win/entry.h"
#include "win/user.h"
#include "wintest/answerer.h"
#include "wintest/user.h"

namespace fs = std::filesystem;

namespace {

fs::path g_home;

// Argument: the text's size in MiB (0: a line of it).
void BM_TypeIntoTheFindDialog(benchmark::State& state) {
    const fs::path doc = g_home / ("text-" + std::to_string(state.range(0)) + ".gb");
    if (!fs::exists(doc)) {
        const size_t bytes = state.range(0) > 0 ? static_cast<size_t>(state.range(0)) << 20 : 64;
        std::ofstream(doc, std::ios::binary) << gbtext::Make(bytes);
    }
    if (!OpenDocument(doc.c_str())) {
        state.SkipWithError("open failed");
        return;
    }
    Reflow(MainWindow);
    PlatformTest_ClearRecorded();
    if (!FindState.Dialog) SendMessage(MainWindow, WM_COMMAND, IDM_FIND, 0);
    HWND edit = GetFocus();
    for (auto _ : state) {
        PlatformTest_TypeText(edit, "中");
        PlatformTest_Pump();
        PlatformTest_Key(edit, VK_BACK, true);
        PlatformTest_Key(edit, VK_BACK, false);
        PlatformTest_Pump();
    }
    state.counters["text_MiB"] = static_cast<double>(TextDocument.Size) / (1 << 20);
}

BENCHMARK(BM_TypeIntoTheFindDialog)->Arg(0)->Arg(256)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInViewer(argc, argv, "typing-bench", [](const fs::path& home) {
        g_home = home;
        std::ofstream(home / "first.gb", std::ios::binary) << "first\n";
        return home / "first.gb";
    });
}
