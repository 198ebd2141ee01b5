// Program entry glue: from main() to WinMain and back.
#include <QApplication>
#include <QEvent>

#include <string>
#include <vector>

#include "shell/shell.h"
#include "user/loop.h"
#include "user/window.h"
#include "win/entry.h"
#include "win/kernel.h"
#include "wintest/user.h"

using namespace plat;

extern "C" int PlatformMain(int argc, char** argv, WinMainFn winMain, LPCSTR programName) {
    if (!winMain) return 0;
    EnsureApplication();
    if (programName) QCoreApplication::setApplicationName(QString::fromLocal8Bit(programName));

    HINSTANCE instance = GetModuleOfAddress(reinterpret_cast<const void*>(winMain));
    const std::string name = programName ? programName : "program";
    const bool first = PlatformAcquireInstanceLock(name.c_str());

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
    if (!first && HandOverToRunningInstance(name, line)) previous = instance;
    if (first) ListenForLaterLaunches(name);
    std::vector<char> cmdLine(line.begin(), line.end());
    cmdLine.push_back(0);

    int16_t result = winMain(instance, previous, cmdLine.data(), SW_SHOWNORMAL);
    StopListening(name);

    // What the program left behind goes with it, as when a task ends.
    for (HWND h : AllWindows())
        if (Window* w = LookupWindow(h); w && IsTopLevel(*w) && !w->owner) DestroyWindow(h);
    for (HWND h : AllWindows()) DestroyWindow(h);
    UnregisterClassesOf(instance);
    PlatformTest_Pump();
    PlatformTest_ClearQueue();
    // A program ends its application object on its way out; that is when
    // a clipboard manager takes over the clipboard.
    EndApplication();
    return result;
}
