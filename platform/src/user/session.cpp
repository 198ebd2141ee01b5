// The end of a session that the program did not ask for: a logout or a kill
// (SIGTERM, SIGHUP, SIGINT) and the loss of the display connection. Either
// way every top-level window hears WM_ENDSESSION, as Windows tells its
// programs that the session ends, so the program writes what it keeps; then
// the layer lets go of the hand-over socket and the instance lock and the
// process ends. A second signal while that runs ends the process at once.
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kernel/hooks.h"
#include "shell/shell.h"
#include "user/session.h"
#include "user/window.h"
#include "win/kernel.h"
#include "win/user.h"

namespace plat {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
QSocketNotifier* g_notifier = nullptr;
// The program's WinMain runs: an exit from inside it is a lost display.
bool g_running = false;
// The signal being handled (or -1 for a lost display); 0 while none is.
volatile sig_atomic_t g_ending = 0;

void OnSignal(int sig) {
    if (g_ending) _exit(128 + sig);
    g_ending = sig;
    const char byte = static_cast<char>(sig);
    // The handler only wakes the loop; the work runs there, where any
    // code may run.
    if (g_pipe[1] >= 0 && ::write(g_pipe[1], &byte, 1) < 0) _exit(128 + sig);
}

// Tells every top-level window that the session ends and writes what is
// still pending. False when a profile file could not be written.
bool TellWindowsTheSessionEnds() {
    for (HWND h : AllWindows())
        if (Window* w = LookupWindow(h); w && IsTopLevel(*w) && !w->owner) SendMessage(h, WM_ENDSESSION, TRUE, 0);
    const bool flushed = WritePrivateProfileString(nullptr, nullptr, nullptr, nullptr) != 0;
    StopListening();
    return flushed && !AProfileFlushFailed();
}

void EndOnSignal() {
    char byte = 0;
    if (::read(g_pipe[0], &byte, 1) != 1) return;
    const int sig = g_ending > 0 ? static_cast<int>(g_ending) : SIGTERM;
    const bool written = TellWindowsTheSessionEnds();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(written ? 0 : 128 + sig);
}

// Qt ends the process with exit() when the display connection breaks; the
// program hears of it here, while its windows and records still exist.
void EndOnLostDisplay() {
    if (!g_running || g_ending) return;
    g_ending = -1;
    std::fputs("display connection lost: the session ends\n", stderr);
    TellWindowsTheSessionEnds();
}

}  // namespace

void WatchSessionEnd() {
    static const bool registered = std::atexit(EndOnLostDisplay) == 0;
    (void)registered;
    g_ending = 0;
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    if (g_pipe[0] >= 0 && !g_notifier) {
        g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
        QObject::connect(g_notifier, &QSocketNotifier::activated, [] { EndOnSignal(); });
    }
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
    g_running = true;
}

void StopWatchingSessionEnd() {
    g_running = false;
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
    delete g_notifier;
    g_notifier = nullptr;
}

}  // namespace plat
