// Later launches and hostile peers of the running viewer's hand-over socket:
// a flood of files that cannot be opened, peers that trickle or stay silent,
// a running instance that is stopped, a broken hand-over folder, and
// instances a launch must not hand to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <thread>

#include "desktop.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

fs::path SocketOf(const Viewer& v) { return v.home.root / "run" / "orvane.handover" / "socket"; }

int ConnectTo(const fs::path& socket) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// What a launch on display sends for path; true when the instance took it.
bool HandOver(const fs::path& socket, const std::string& display, const std::string& path) {
    int fd = ConnectTo(socket);
    if (fd < 0) return false;
    std::string message = "x11 " + display;
    message += '\0';
    message += path;
    bool ok = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size()) &&
              ::shutdown(fd, SHUT_WR) == 0;
    char reply = 0;
    ok = ok && ::read(fd, &reply, 1) == 1 && reply == '1';
    ::close(fd);
    return ok;
}

// Whether a process holds the instance lock of that file.
bool LockHeld(const fs::path& lock) {
    int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// The visible windows whose name holds text.
int CountShown(const Viewer& v, const std::string& text) {
    return static_cast<int>(xsession::SearchWindows(v.home.env, text).size());
}

// Presses Return on a box until it has gone (a key that reaches a box still
// being set up is lost); a box that shows next under the same name is
// another one.
bool CloseBox(const Viewer& v, const std::string& box, const std::string& name) {
    int tries = 0;
    return PollUntil([&] {
        if (tries++ % 10 == 0) {
            std::string out;
            xsession::Run({"xdotool", "windowactivate", "--sync", box, "key", "Return"}, v.home.env, &out);
        }
        std::string caption;
        return !xsession::Xdo(v.home.env, {"getwindowname", box}, &caption) || CountShown(v, name) == 0 ||
               xsession::FindWindow(v.home.env, name, 0) != box;
    });
}

// Launches the built viewer with arg in its files folder; its pid.
pid_t Launch(const Viewer& v, const std::string& arg, const std::vector<std::string>& env, const std::string& log) {
    return xsession::Spawn(
        {"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", v.dir.string(), ORVANE_BIN_DIR "/orvane", arg}, env,
        (v.home.root / log).string());
}

}  // namespace

// A thousand hand-overs of files that cannot be opened never open one box
// inside another: at most one "Can't open file" box is shown at any time,
// only the newest few wait behind it, and the window answers afterwards.
TEST(HandOverEndToEnd, AFloodOfMissingFilesShowsOneBoxAtATime) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-flood", desk.Display());
    const fs::path first = v.Text("first.gb"), other = v.Text("other.gb");
    ASSERT_TRUE(v.Start(first.string(), "Tulvex - " + first.string())) << v.Log();

    int most = 0;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(HandOver(SocketOf(v), desk.Display(), (v.dir / ("missing-" + std::to_string(i))).string()))
            << "hand-over " << i << " was not taken";
        if (i % 50 == 0) most = std::max(most, CountShown(v, "missing-"));
    }
    // The boxes, closed one by one: each is the only one shown, and only the
    // kept few follow the one open during the flood.
    int closed = 0;
    while (closed < 20) {
        std::string box = xsession::FindWindow(v.home.env, "missing-", closed == 0 ? 30 : 3);
        if (box.empty()) break;
        most = std::max(most, CountShown(v, "missing-"));
        ASSERT_TRUE(CloseBox(v, box, "missing-")) << "a box did not close";
        ++closed;
    }
    EXPECT_LE(most, 1) << "boxes were shown inside one another";
    EXPECT_GE(closed, 1);
    EXPECT_LE(closed, 1 + 8) << "more than the newest eight waited";
    EXPECT_TRUE(HandOver(SocketOf(v), desk.Display(), other.string()));
    EXPECT_TRUE(v.CaptionBecomes("Tulvex - " + other.string())) << v.Caption();
    EXPECT_EQ(0, v.Quit()) << v.Log();
}

// A peer that sends a byte now and then, and one that sends nothing, hold up
// neither the window nor the hand-over of a real launch meanwhile.
TEST(HandOverEndToEnd, TricklingAndSilentPeersHoldNothingUp) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-trickle", desk.Display());
    const fs::path first = v.Text("first.gb"), other = v.Text("other.gb");
    ASSERT_TRUE(v.Start(first.string(), "Tulvex - " + first.string())) << v.Log();

    std::atomic<bool> stop{false};
    std::promise<void> trickling;
    const int silent = ConnectTo(SocketOf(v));
    ASSERT_GE(silent, 0);
    std::thread trickle([&] {
        int fd = ConnectTo(SocketOf(v));
        const std::string bytes = "x11 " + desk.Display();
        bool told = false;
        for (size_t i = 0; fd >= 0 && !stop; i = (i + 1) % bytes.size()) {
            if (::send(fd, &bytes[i], 1, MSG_NOSIGNAL) != 1) break;  // the instance gave up on it
            if (!told) trickling.set_value(), told = true;
            // The trickle itself: one byte every 50 ms is the slow peer.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!told) trickling.set_value();
        if (fd >= 0) ::close(fd);
    });
    // Both peers are connected and the slow one has begun to send.
    trickling.get_future().wait();

    const auto sent = Clock::now();
    const bool taken = HandOver(SocketOf(v), desk.Display(), other.string());
    const double replied = SecondsSince(sent);
    const bool shows = v.CaptionBecomes("Tulvex - " + other.string());
    const double shown = SecondsSince(sent);
    stop = true;
    trickle.join();
    ::close(silent);
    EXPECT_TRUE(taken);
    EXPECT_LT(replied, 0.5) << "the hand-over waited for the other peers";
    EXPECT_TRUE(shows) << v.Caption();
    EXPECT_LT(shown, 0.5 + 0.5) << "the file showed late";
    EXPECT_EQ(0, v.Quit()) << v.Log();
}

// With the running instance stopped (SIGSTOP) nobody answers: every launch
// gives up the hand-over within the five seconds and shows its file itself.
TEST(HandOverEndToEnd, WithTheRunningInstanceStoppedEveryLaunchShowsItsFile) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-stopped", desk.Display());
    const fs::path first = v.Text("first.gb");
    ASSERT_TRUE(v.Start(first.string(), "Tulvex - " + first.string())) << v.Log();
    ASSERT_EQ(kill(v.pid, SIGSTOP), 0);

    constexpr int kLaunches = 8;  // more than the old backlog of four took
    std::deque<xsession::Reaper> reapers;
    const auto start = Clock::now();
    for (int i = 0; i < kLaunches; ++i) {
        const fs::path f = v.Text("launch" + std::to_string(i) + ".gb");
        reapers.emplace_back(Launch(v, f.string(), v.home.env, "launch" + std::to_string(i) + ".log"));
    }
    for (int i = 0; i < kLaunches; ++i) {
        const std::string caption = "Tulvex - " + (v.dir / ("launch" + std::to_string(i) + ".gb")).string();
        EXPECT_FALSE(xsession::FindWindow(v.home.env, "^" + caption + "$").empty()) << "launch " << i;
    }
    // Five seconds for the hand-over, and the rest for starting alone on a
    // busy machine; a launch that waited on the stopped instance never shows.
    EXPECT_LT(SecondsSince(start), 20.0);
    kill(v.pid, SIGCONT);
    EXPECT_EQ(0, v.Quit()) << v.Log();
}

// A hand-over folder of the wrong mode or a link: the next first instance
// puts a correct one in its place, and while one is broken under a running
// instance a launch shows its file in a window of its own.
TEST(HandOverEndToEnd, ABrokenHandOverFolderLosesNoLaunch) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& elsewhere)> breakIt;
    } cases[] = {
        {"a folder others may enter", [](const fs::path& f, const fs::path&) { fs::permissions(f, fs::perms::all); }},
        {"a link to another folder",
         [](const fs::path& f, const fs::path& elsewhere) {
             fs::remove_all(f);
             fs::create_directories(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer v("orvane-broken", desk.Display());
        const fs::path folder = v.home.root / "run" / "orvane.handover", elsewhere = v.home.root / "elsewhere";
        const fs::path first = v.Text("first.gb"), second = v.Text("second.gb"), third = v.Text("third.gb");
        fs::create_directories(folder);
        c.breakIt(folder, elsewhere);
        ASSERT_TRUE(v.Start(first.string(), "Tulvex - " + first.string())) << v.Log();
        struct stat st {};
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the folder was not replaced";
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::string out;
        EXPECT_EQ(0, xsession::Run({"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", v.dir.string(),
                                    ORVANE_BIN_DIR "/orvane", second.string()},
                                   v.home.env, &out, 15))
            << out;
        EXPECT_TRUE(v.CaptionBecomes("Tulvex - " + second.string())) << v.Caption();

        // Broken again while the instance runs: the launch starts alone.
        c.breakIt(folder, elsewhere);
        {
            xsession::Reaper alone(Launch(v, third.string(), v.home.env, "alone.log"));
            EXPECT_FALSE(xsession::FindWindow(v.home.env, "^Tulvex - " + third.string() + "$").empty());
        }
        // The keys go to the running window once it is the active one again.
        xsession::Run({"xdotool", "windowactivate", "--sync", v.window}, v.home.env, &out);
        EXPECT_EQ(0, v.Quit()) << v.Log();
    }
}

// A second launch without a file brings the running window back from its
// icon and to the front, and ends with 0; one on another display, or beside
// an instance that has no display of its own, is handed to neither and
// starts on its own.
TEST(HandOverEndToEnd, OnlyAnInstanceOnTheSameDisplayTakesALaunch) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-display", desk.Display());
    const fs::path first = v.Text("first.gb"), mine = v.Text("mine.gb");
    ASSERT_TRUE(v.Start(first.string(), "Tulvex - " + first.string())) << v.Log();
    std::string out;
    xsession::Run({"xdotool", "windowminimize", "--sync", v.window}, v.home.env, &out);
    EXPECT_EQ(0, xsession::Run({ORVANE_BIN_DIR "/orvane"}, v.home.env, &out, 15)) << out;
    EXPECT_TRUE(PollUntil([&] {
        return Output({"xdotool", "getactivewindow"}, v.home.env) == v.window;
    })) << "the running window did not come back to the front";
    EXPECT_EQ(v.Caption(), "Tulvex - " + first.string());

    // A launch on another display, and one that names a path relative to
    // a folder the instance cannot know, are refused.
    EXPECT_FALSE(HandOver(SocketOf(v), desk.Display() + "1", mine.string()));
    EXPECT_FALSE(HandOver(SocketOf(v), desk.Display(), "files/mine.gb"));
    EXPECT_TRUE(HandOver(SocketOf(v), desk.Display(), ""));  // only the window to the front
    EXPECT_EQ(v.Caption(), "Tulvex - " + first.string());
    xsession::Run({"xdotool", "windowactivate", "--sync", v.window}, v.home.env, &out);
    EXPECT_EQ(0, v.Quit()) << v.Log();

    // An instance with no display of its own, in the same home.
    std::vector<std::string> offscreen = v.home.env;
    for (std::string& e : offscreen)
        if (e.rfind("QT_QPA_PLATFORM=", 0) == 0) e = "QT_QPA_PLATFORM=offscreen";
    pid_t unseen = Launch(v, first.string(), offscreen, "offscreen.log");
    xsession::Reaper unseenReaper(unseen);
    ASSERT_TRUE(PollUntil([&] { return LockHeld(v.home.root / "run" / "orvane.lock"); }));
    pid_t seen = Launch(v, mine.string(), v.home.env, "seen.log");
    xsession::Reaper seenReaper(seen);
    EXPECT_FALSE(xsession::FindWindow(v.home.env, "^Tulvex - " + mine.string() + "$").empty())
        << "the launch was handed to an instance nobody can see";
}

// A file: address names its file by bytes: a GBK name or a Latin-1 one opens,
// from the command line, a hand-over or a drop, and an escaped NUL never cuts
// the name short to open another file.
TEST(FileAddressEndToEnd, NamesAreBytesAndANulIsRefused) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-bytes", desk.Display());
    v.Text("\xD6\xD0\xCE\xC4.gb");
    v.Text("caf\xE9.gb");
    v.Text("dropped\xE9.gb");
    const fs::path cut = v.Text("z.gb");
    const std::string url = "file://" + v.dir.string() + "/";
    // The caption shows the name however the window's text reads those bytes.
    const auto names = [&](const std::string& start, const std::string& end) {
        return [&v, start, end] {
            const std::string c = v.Caption();
            return c.rfind("Tulvex - " + v.dir.string() + "/" + start, 0) == 0 && c.size() > end.size() &&
                   c.compare(c.size() - end.size(), end.size(), end) == 0;
        };
    };

    v.pid = Launch(v, url + "%D6%D0%CE%C4.gb", v.home.env, "viewer.log");
    v.window = xsession::FindWindow(v.home.env, "^Tulvex - " + v.dir.string() + "/");
    ASSERT_FALSE(v.window.empty()) << v.Log();
    EXPECT_EQ(CountShown(v, "Tulvex v1.31"), 0);
    std::string out;
    EXPECT_EQ(0, xsession::Run({ORVANE_BIN_DIR "/orvane", url + "caf%E9.gb"}, v.home.env, &out, 15)) << out;
    EXPECT_TRUE(PollUntil(names("caf", ".gb"))) << v.Caption();
    EXPECT_EQ(0, xsession::Run({XDND_DROP, v.window, url + "dropped%E9.gb"}, v.home.env, &out)) << out;
    EXPECT_TRUE(PollUntil(names("dropped", ".gb"))) << v.Caption();

    // The NUL: the drop is refused, and the launch's text is no address, so
    // the running window is asked for a file of that odd name, which it
    // cannot open.
    const std::string before = v.Caption();
    EXPECT_EQ(2, xsession::Run({XDND_DROP, v.window, url + "z.gb%00.txt"}, v.home.env, &out)) << out;
    EXPECT_EQ(0, xsession::Run({"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", v.dir.string(), ORVANE_BIN_DIR "/orvane",
                                url + "z.gb%00.txt"},
                               v.home.env, &out, 15))
        << out;
    const std::string box = xsession::FindWindow(v.home.env, "z.gb%00.txt");
    EXPECT_FALSE(box.empty()) << "no box said the file cannot be opened";
    EXPECT_EQ(v.Caption(), before);
    EXPECT_NE(v.Caption(), "Tulvex - " + cut.string());
    EXPECT_TRUE(CloseBox(v, box, "z.gb%00.txt"));
    xsession::Run({"xdotool", "windowactivate", "--sync", v.window}, v.home.env, &out);
    EXPECT_EQ(0, v.Quit()) << v.Log();
}
