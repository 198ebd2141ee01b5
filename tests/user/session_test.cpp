// The end of a session the program did not ask for: each signal during a
// run and during that ending, and a start without any display.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/tempdir.h"
#include "support/xsession.h"
#include "win/entry.h"
#include "win/kernel.h"
#include "win/user.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- the child

std::string Dir() { return std::getenv("ORVANE_SESSION_DIR") ? std::getenv("ORVANE_SESSION_DIR") : ""; }
std::string Mode() { return std::getenv("ORVANE_SESSION_MODE") ? std::getenv("ORVANE_SESSION_MODE") : ""; }

void Touch(const std::string& name) { std::ofstream(Dir() + "/" + name) << "1"; }

// The session's end arrives as WM_ENDSESSION: the program writes what it
// keeps, and in "fail" its folder goes before the layer's flush; in "block"
// it never finishes, so only a second signal can end it.
extern "C" LRESULT SessionProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ENDSESSION && w) {
        const std::string ini = Dir() + "/keep/keep.ini";
        WritePrivateProfileString("run", "ended", "1", ini.c_str());
        if (Mode() == "fail") fs::remove_all(Dir() + "/keep");
        if (Mode() == "block") {
            Touch("in-exit");
            for (;;) pause();
        }
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

int16_t SessionWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int16_t) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &SessionProc;
    wc.hInstance = instance;
    wc.lpszClassName = "SessionTestClass";
    RegisterClass(&wc);
    HWND main = CreateWindow("SessionTestClass", "session", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, instance,
                             nullptr);
    ShowWindow(main, SW_SHOWNORMAL);
    Touch("ready");
    MSG msg{};
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 7;  // never reached by a signal
}

// ---------------------------------------------------------------- the parent

struct Child {
    TempDir dir;
    std::string log = dir.File("child.log");
    pid_t Start(const std::string& mode, std::map<std::string, std::string> env = {}) {
        fs::create_directories(dir.File("keep"));
        fs::create_directories(dir.File("run"));
        fs::permissions(dir.File("run"), fs::perms::owner_all);
        env["ORVANE_SESSION_CHILD"] = "1";
        env["ORVANE_SESSION_DIR"] = dir.path();
        env["ORVANE_SESSION_MODE"] = mode;
        env["XDG_RUNTIME_DIR"] = dir.File("run");
        env["XDG_CONFIG_HOME"] = dir.File("config");
        if (!env.count("QT_QPA_PLATFORM")) env["QT_QPA_PLATFORM"] = "offscreen";
        return xsession::Spawn({"/proc/self/exe", "--gtest_filter=SessionChild.Run"}, xsession::EnvironmentWith(env),
                               log);
    }
    bool Seen(const std::string& name) const { return fs::exists(dir.File(name)); }
    // Sockets the run left in its runtime folder (the hand-over's).
    int Sockets() const {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir.File("run"), ec))
            if (e.is_socket()) ++n;
        return n;
    }
};

}  // namespace

TEST(SessionChild, Run) {
    if (!std::getenv("ORVANE_SESSION_CHILD")) GTEST_SKIP() << "runs only as a child of the session tests";
    char name[] = "sessiontest";
    char* argv[] = {name, nullptr};
    _exit(PlatformMain(1, argv, SessionWinMain, "sessiontest"));
}

TEST(SessionEnd, EachSignalEndsTheRunAsAnExitWithWhatItKeptWritten) {
    // On a display of its own, where the hand-over listens (an instance on
    // the offscreen platform takes no hand-over at all).
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    xsession::Server server("640x480x24");
    ASSERT_TRUE(server.Ok());
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        Child child;
        pid_t pid = child.Start("run", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", server.Display()}});
        xsession::Reaper reaper(pid);
        ASSERT_TRUE(xsession::WaitUntil([&] { return child.Seen("ready"); }, 30)) << sig;
        EXPECT_EQ(child.Sockets(), 1) << "the hand-over listens";
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(xsession::WaitFor(pid, 30), 0) << sig;
        EXPECT_EQ(ReadAll(child.dir.File("keep/keep.ini")), "[run]\nended=1\n") << sig;
        EXPECT_EQ(child.Sockets(), 0) << sig;
    }
}

TEST(SessionEnd, AWriteThatFailsEndsWith128AndTheSignal) {
    Child child;
    pid_t pid = child.Start("fail");
    xsession::Reaper reaper(pid);
    ASSERT_TRUE(xsession::WaitUntil([&] { return child.Seen("ready"); }, 30));
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    EXPECT_EQ(xsession::WaitFor(pid, 30), 128 + SIGHUP);
}

TEST(SessionEnd, ASecondSignalDuringTheEndEndsAtOnce) {
    for (int sig : {SIGTERM, SIGINT}) {
        Child child;
        pid_t pid = child.Start("block");
        xsession::Reaper reaper(pid);
        ASSERT_TRUE(xsession::WaitUntil([&] { return child.Seen("ready"); }, 30));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        ASSERT_TRUE(xsession::WaitUntil([&] { return child.Seen("in-exit"); }, 30));
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(xsession::WaitFor(pid, 30), 128 + sig);
    }
}

TEST(SessionEnd, WithoutAnyDisplayTheProgramSaysSoAndEndsBeforeTheLock) {
    Child child;
    pid_t pid = child.Start("run", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(xsession::WaitFor(pid, 30), 1);
    EXPECT_NE(ReadAll(child.log).find("sessiontest: cannot open display (DISPLAY, WAYLAND_DISPLAY and "
                                      "QT_QPA_PLATFORM are not set)\n"),
              std::string::npos)
        << ReadAll(child.log);
    EXPECT_FALSE(child.Seen("ready"));
    EXPECT_TRUE(fs::is_empty(child.dir.File("run"))) << "no lock, no hand-over";
}
