// Program entry glue: from main() to WinMain and back.
#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "user/loop.h"
#include "user/session.h"
#include "user/window.h"
#include "win/entry.h"
#include "win/kernel.h"

using namespace plat;

namespace {

bool Unset(const char* name) {
    const char* value = std::getenv(name);
    return !value || !*value;
}

}  // namespace

extern "C" int PlatformMain(int argc, char** argv, WinMainFn winMain, LPCSTR programName) {
    if (!winMain) return 0;
    const std::string program = programName && *programName ? programName : "program";
    // A program with nowhere to show itself would run unseen and, holding
    // the instance lock, take every later launch's file into that unseen
    // window: it ends before the lock instead. Only a platform the user
    // names (offscreen, for one) runs without a display.
    if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY") && Unset("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "%s: cannot open display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are not set)\n",
                     program.c_str());
        return 1;
    }
    // On a Wayland session the program talks to the compositor itself, not
    // through Xwayland: a copied picture then reaches Wayland programs as
    // PNG, which Xwayland's clipboard bridge does not carry. Without Qt's
    // Wayland platform it falls back to X11.
    if (!Unset("WAYLAND_DISPLAY") && Unset("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
    EnsureApplication(program.c_str());
    if (programName) {
        // The desktop knows the program by these: the X11 window class is
        // (program, Program), as in the desktop entry's StartupWMClass, and
        // the Wayland app id is the desktop entry's name.
        QString name = QString::fromLocal8Bit(programName);
        QString className = name;
        if (!className.isEmpty()) className[0] = className[0].toUpper();
        QCoreApplication::setApplicationName(className);
        QGuiApplication::setDesktopFileName(name);
    }

    HINSTANCE instance = GetModuleOfAddress(reinterpret_cast<const void*>(winMain));
    const bool first = PlatformAcquireInstanceLock(program.c_str());

    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!argv || !argv[i]) break;
        if (i > 1) line += ' ';
        line += argv[i];
    }
    // A launcher may name the file by its address.
    if (std::string local; LocalPathOfFileUrl(line, &local)) line = local;
    // A later launch is not lost: its file (or, without one, the wish to
    // see the window) goes to the running instance. When nobody takes it (an
    // instance that is stopped, ending, or on another display) the launch
    // starts on its own.
    HINSTANCE previous = 0;
    if (!first && HandOverToRunningInstance(program, line)) previous = instance;
    if (first) ListenForLaterLaunches(program);
    std::vector<char> cmdLine(line.begin(), line.end());
    cmdLine.push_back(0);

    WatchSessionEnd();
    int16_t result = winMain(instance, previous, cmdLine.data(), SW_SHOWNORMAL);
    StopWatchingSessionEnd();
    StopListening();

    // What the program left behind goes with it, as when a task ends.
    for (HWND h : AllWindows())
        if (Window* w = LookupWindow(h); w && IsTopLevel(*w) && !w->owner) DestroyWindow(h);
    for (HWND h : AllWindows()) DestroyWindow(h);
    UnregisterClassesOf(instance);
    DrainQueue();
    ClearQueue();
    // A program ends its application object on its way out; that is when
    // a clipboard manager takes over the clipboard.
    EndApplication();
    return result;
}
