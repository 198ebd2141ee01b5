// Running the registered benchmarks inside the real viewer, on Qt's
// offscreen platform, in a home of its own: configuration, state and run
// folders, and the file the viewer opens, which prepare writes there.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "document/globals.h"
#include "main.h"
#include "win/entry.h"
#include "win/user.h"
#include "wintest/user.h"

inline int RunBenchmarksInViewer(int argc, char** argv, const std::string& tag,
                                 const std::function<std::filesystem::path(const std::filesystem::path&)>& prepare) {
    namespace fs = std::filesystem;
    benchmark::Initialize(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path home = fs::temp_directory_path() / ("orvane-" + tag + "-" + std::to_string(getpid()));
    fs::create_directories(home / "config");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    std::string path = prepare(home).string();

    // The benchmarks run at the first idle moment of the viewer's loop.
    bool ran = false;
    PlatformTest_SetIdleHook([&] {
        if (ran || !MainWindow) return;
        ran = true;
        benchmark::RunSpecifiedBenchmarks();
        PostMessage(MainWindow, WM_CLOSE, 0, 0);
    });
    char name[] = "orvane";
    char* args[] = {name, path.data(), nullptr};
    int code = PlatformMain(2, args, WinMain, "orvane");
    benchmark::Shutdown();
    fs::remove_all(home);
    return code;
}
