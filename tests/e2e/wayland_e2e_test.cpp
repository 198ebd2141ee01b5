// The viewer on a Wayland desktop: weston, nested on a private X server so
// that a test can see its screen and type into it, once without Xwayland and
// once with it. The viewer talks to the compositor itself (Qt's Wayland
// platform) though an X display is there too: its text shows, keys reach its
// commands, the pop-up menu and a dialog show, every dialog names the main
// window as its parent, the copied text and a copied band's picture (as PNG)
// paste into a Wayland program (wl-paste), a file dragged from a Wayland
// program opens, and a kill keeps the settings. Through Xwayland, a file
// dropped by an X program on the viewer's X window opens too. On weston with
// no X server at all (headless) the text shows in the compositor's own
// screenshot and the window comes back at its size and maximised.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/xsession.h"

namespace fs = std::filesystem;

namespace {

std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::string out;
    xsession::Run(argv, env, &out, 10);
    return out;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The environment without the protocol log, for programs whose output is read.
std::vector<std::string> Quiet(std::vector<std::string> env) {
    std::erase_if(env, [](const std::string& e) { return e.rfind("WAYLAND_DEBUG=", 0) == 0; });
    return env;
}

// The viewer's top-level surfaces in the order it made them, from its
// protocol log, each with the surface it named as its parent (0 for none).
struct Toplevel {
    int id = 0;
    int parent = 0;
};
std::vector<Toplevel> Toplevels(const fs::path& log) {
    std::ifstream in(log);
    std::vector<Toplevel> made;
    const std::string madeAs = "get_toplevel(new id xdg_toplevel@", parent = ".set_parent(xdg_toplevel@";
    for (std::string line; std::getline(in, line);) {
        if (size_t at = line.find(madeAs); at != std::string::npos) {
            made.push_back({std::atoi(line.c_str() + at + madeAs.size()), 0});
            continue;
        }
        const size_t at = line.find(parent), self = line.find("xdg_toplevel@");
        if (at == std::string::npos || self == std::string::npos || self > at) continue;
        const int id = std::atoi(line.c_str() + self + 13);
        // Ids come back into use: the parent goes to the latest of that id.
        for (auto t = made.rbegin(); t != made.rend(); ++t)
            if (t->id == id) {
                t->parent = std::atoi(line.c_str() + at + parent.size());
                break;
            }
    }
    return made;
}

// A path as a file manager offers it in a drag: file://, bytes escaped.
std::string FileUri(const fs::path& path) {
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

}  // namespace

// Ends weston as a session does, so that it ends the programs it started
// itself (its shell, its keyboard, Xwayland); killed when it does not.
struct Compositor {
    explicit Compositor(pid_t p) : pid(p) {}
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;
    ~Compositor() {
        kill(pid, SIGTERM);
        xsession::WaitFor(pid, 10);
    }
    pid_t pid;
};

// The X display weston's Xwayland serves, from weston's log; empty until it says.
std::string XwaylandDisplay(const fs::path& log) {
    std::ifstream in(log);
    const std::string marker = "listening on display ";
    for (std::string line; std::getline(in, line);)
        if (size_t at = line.find(marker); at != std::string::npos) return line.substr(at + marker.size());
    return "";
}

// The surface that has the keyboard, from the viewer's protocol log: 0 when
// none of its surfaces has it. wl-paste takes the keyboard for a moment to
// read the clipboard (weston lets only a focused client read it), so keys
// wait for it to come back.
int KeyboardSurface(const fs::path& log) {
    std::ifstream in(log);
    int surface = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("wl_keyboard@") == std::string::npos) continue;
        if (line.find(".leave(") != std::string::npos) surface = 0;
        const size_t at = line.find(".enter(");
        if (at == std::string::npos) continue;
        const size_t id = line.find("wl_surface@", at);
        if (id != std::string::npos) surface = std::atoi(line.c_str() + id + 11);
    }
    return surface;
}

// The width and height in a PNG's header, or {0, 0} when it is not a PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(png[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// Drags a file from a Wayland program of the test's own (a red square that
// starts a drag when pressed) onto a white spot of the viewer on weston's
// output, which is the top left of the outer X screen, and lets go there.
// Whether the program saw the drop taken and the list read.
bool DragFromAWaylandProgram(const std::vector<std::string>& outer, const std::vector<std::string>& env,
                             const fs::path& file, const fs::path& dir) {
    const fs::path log = dir / "drag.log";
    const pid_t drag = xsession::Spawn({WAYLAND_DRAG, FileUri(file)}, Quiet(env), log.string());
    if (drag <= 0) return false;
    xsession::Reaper reaper(drag);
    if (!xsession::WaitUntil([&] { return FileText(log).find("shown") != std::string::npos; }, 15)) {
        ADD_FAILURE() << "the drag source did not show: " << FileText(log);
        return false;
    }
    // Weston places a new window where it likes: the square is looked for.
    xsession::Screen shown;
    constexpr int kSquare = 160;  // wayland_drag's side
    auto redBox = [](const xsession::Screen& s, int* left, int* top) {
        int n = 0;
        *left = *top = 1 << 20;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (s.IsRed(x, y)) {
                    ++n;
                    *left = std::min(*left, x);
                    *top = std::min(*top, y);
                }
        return n;
    };
    int left = 0, top = 0;
    if (!xsession::WaitForScreen(
            outer, dir / "drag.png",
            [&](const xsession::Screen& s) { return redBox(s, &left, &top) == kSquare * kSquare; }, &shown)) {
        ADD_FAILURE() << "the red square is not on the screen whole; see " << (dir / "drag.png");
        return false;
    }
    // The spot to drop on: the viewer's white, clear of the square.
    int toX = -1, toY = -1;
    for (auto [x, y] : {std::pair{150, 400}, {880, 400}, {500, 150}, {500, 650}}) {
        const bool clear = x < left - 20 || x > left + kSquare + 20 || y < top - 20 || y > top + kSquare + 20;
        if (clear && shown.IsWhite(x, y)) {
            toX = x;
            toY = y;
            break;
        }
    }
    if (toX < 0) {
        ADD_FAILURE() << "no white of the viewer beside the square; see " << (dir / "drag.png");
        return false;
    }
    // From outside weston's window again, then onto the square.
    Output({"xdotool", "mousemove", "1200", "900"}, outer);
    Output({"xdotool", "mousemove", std::to_string(left + kSquare / 2), std::to_string(top + kSquare / 2)}, outer);
    Output({"xdotool", "mousedown", "1"}, outer);
    const bool dragging = xsession::WaitUntil([&] { return FileText(log).find("dragging") != std::string::npos; }, 10);
    // The pointer goes over in steps, as a hand moves it: each is a motion
    // the compositor hands to whatever is under it.
    for (int step = 1; step <= 4; ++step) {
        const int x = left + kSquare / 2 + (toX - left - kSquare / 2) * step / 4;
        const int y = top + kSquare / 2 + (toY - top - kSquare / 2) * step / 4;
        Output({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, outer);
    }
    Output({"xdotool", "mouseup", "1"}, outer);
    if (!dragging) {
        ADD_FAILURE() << "the press on the square started no drag: " << FileText(log);
        return false;
    }
    const int code = xsession::WaitFor(drag, 20);
    EXPECT_EQ(code, 0) << FileText(log);
    return code == 0;
}

void RunOnWeston(bool xwayland) {
    xsession::Server server("1280x1024x24");
    ASSERT_TRUE(server.Ok());
    xsession::ViewerHome home = xsession::MakeViewerHome("orvane-wayland", server.Display());
    // weston shows its output in a window of the outer server: the screen
    // is taken there, and keys and the mouse reach weston through it.
    const auto outer = xsession::EnvironmentWith({{"DISPLAY", server.Display()}});
    const fs::path run = home.root / "run";
    // No panel: nothing on the screen but the viewer.
    std::ofstream(home.root / "weston.ini") << "[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n";
    const auto westonEnv =
        xsession::EnvironmentWith({{"DISPLAY", server.Display()}, {"XDG_RUNTIME_DIR", run.string()}});
    std::vector<std::string> westonArgs = {"weston",
                                           "--config=" + (home.root / "weston.ini").string(),
                                           "--backend=x11-backend.so",
                                           "--socket=wl-orvane",
                                           "--width=1024",
                                           "--height=768"};
    if (xwayland) westonArgs.push_back("--xwayland");
    const pid_t weston = xsession::Spawn(westonArgs, westonEnv, (home.root / "weston.log").string());
    ASSERT_GT(weston, 0);
    const Compositor westonEnds(weston);
    ASSERT_TRUE(xsession::WaitUntil([&] { return fs::exists(run / "wl-orvane"); }, 30)) << "weston did not start";

    const fs::path text = home.root / "wayland.gb";
    std::ofstream(text, std::ios::binary) << "\xD6\xD0\xCE\xC4 wayland\n";
    // With Xwayland its display is the session's X display; without, the
    // outer server's stands in. No platform is named: the viewer takes Wayland's.
    std::string xDisplay = server.Display();
    if (xwayland) {
        ASSERT_TRUE(
            xsession::WaitUntil([&] { return !(xDisplay = XwaylandDisplay(home.root / "weston.log")).empty(); }, 30))
            << "weston started no Xwayland";
    }
    const auto env = xsession::EnvironmentWith({{"DISPLAY", xDisplay},
                                                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (run / "bus").string()},
                                                {"WAYLAND_DISPLAY", "wl-orvane"},
                                                {"QT_QPA_PLATFORM", ""},
                                                {"XDG_RUNTIME_DIR", run.string()},
                                                {"XDG_CONFIG_HOME", (home.root / "config").string()},
                                                {"XDG_STATE_HOME", (home.root / "state").string()},
                                                // The client's side of the protocol, in its log: the app id.
                                                {"WAYLAND_DEBUG", "client"}});
    const pid_t viewer =
        xsession::Spawn({ORVANE_BIN_DIR "/orvane", text.string()}, env, (home.root / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    xsession::Reaper viewerReaper(viewer);

    // The text in the top left of weston's output, which is the X screen.
    xsession::Screen shown;
    EXPECT_TRUE(xsession::WaitForScreen(
        outer, home.root / "shown.png",
        [](const xsession::Screen& s) {
            // The window's white with the strokes of the text on it, not
            // weston's dark background.
            int dark = 0, white = 0;
            for (int y = 30; y < 90; ++y)
                for (int x = 0; x < 200; ++x) {
                    dark += s.IsDark(x, y) ? 1 : 0;
                    white += s.IsWhite(x, y) ? 1 : 0;
                }
            return white > 8000 && dark > 50;
        },
        &shown, 30))
        << "no text on the screen; see " << (home.root / "shown.png");
    EXPECT_EQ(xsession::SearchWindows(env, "Tulvex", "--name", false), std::vector<std::string>{})
        << "the window went through X";
    {
        std::ifstream log(home.root / "viewer.log");
        const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_NE(said.find("set_app_id(\"orvane\")"), std::string::npos) << "the app id is not the desktop entry's";
    }

    // Select All and Ctrl+C from the keyboard; a Wayland program pastes the text.
    // Weston learns where the pointer is as it comes into its window: from
    // outside it (the X screen is larger) first.
    Output({"xdotool", "mousemove", "1200", "900"}, outer);
    Output({"xdotool", "mousemove", "500", "400", "click", "1"}, outer);
    Output({"xdotool", "key", "ctrl+a", "ctrl+c"}, outer);
    // wl-paste without the protocol log, which would land in its output.
    const std::vector<std::string> pasteEnv = Quiet(env);
    std::string pasted;
    EXPECT_TRUE(xsession::WaitUntil(
        [&] {
            pasted = Output({"wl-paste", "-n", "-t", "text/plain;charset=utf-8"}, pasteEnv);
            // Select All takes the whole text, its last newline too.
            return pasted == "\xE4\xB8\xAD\xE6\x96\x87 wayland\n";
        },
        15))
        << pasted;

    const fs::path viewerLog = home.root / "viewer.log";
    int mainSurface = 0;
    ASSERT_TRUE(xsession::WaitUntil([&] { return (mainSurface = KeyboardSurface(viewerLog)) != 0; }, 15))
        << "the keyboard did not come back to the viewer after wl-paste";
    // The keyboard on another of the viewer's surfaces, or back on the main one.
    auto keyboardOn = [&](bool main) {
        return xsession::WaitUntil(
            [&] {
                const int s = KeyboardSurface(viewerLog);
                return main ? s == mainSurface : s != 0 && s != mainSurface;
            },
            15);
    };

    // The pop-up menu (Shift+F10) and a dialog (Go To) show on the screen
    // and go again with Escape. Only the window's inside is compared: its
    // title bar is drawn anew as the keyboard comes and goes.
    xsession::Screen before = xsession::Shoot(outer, home.root / "before.png");
    ASSERT_TRUE(before.Ok());
    auto changedInside = [&](const xsession::Screen& s) {
        if (s.width != before.width || s.height != before.height) return s.width * s.height;
        int n = 0;
        for (int y = 30; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                for (int c = 0; c < 3; ++c)
                    if (s.At(x, y, c) != before.At(x, y, c)) {
                        ++n;
                        break;
                    }
        return n;
    };
    // The keys are let go once what they open shows, as a hand does: a
    // pop-up's grab names the serial of its key press, and the compositor
    // ends the pop-up at once when a later key event (xdotool's release of
    // Shift, a few milliseconds on) came in before the grab.
    for (const char* keys : {"shift+F10", "ctrl+g"}) {
        Output({"xdotool", "keydown", keys}, outer);
        EXPECT_TRUE(xsession::WaitForScreen(
            outer, home.root / "opened.png", [&](const xsession::Screen& s) { return changedInside(s) > 2000; },
            nullptr))
            << keys << " showed nothing; see " << (home.root / "opened.png");
        Output({"xdotool", "keyup", keys}, outer);
        Output({"xdotool", "key", "Escape"}, outer);
        EXPECT_TRUE(xsession::WaitForScreen(
            outer, home.root / "closed.png", [&](const xsession::Screen& s) { return changedInside(s) == 0; }, nullptr))
            << keys << " left something on the screen; see " << (home.root / "closed.png");
        ASSERT_TRUE(keyboardOn(true)) << keys;
    }

    // Qt's title bar gives every dialog a maximise button, and the compositor
    // then wants the screen's size: a dialog of one size that took it
    // broke the connection and ended the program. Go To again, its maximise
    // button pressed (the second from the right of its title bar).
    Output({"xdotool", "key", "ctrl+g"}, outer);
    xsession::Screen withDialog;
    ASSERT_TRUE(xsession::WaitForScreen(
        outer, home.root / "goto.png", [&](const xsession::Screen& s) { return changedInside(s) > 2000; },
        &withDialog));
    int right = 0, top = 768;
    for (int y = 30; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if (withDialog.At(x, y, 0) != before.At(x, y, 0) || withDialog.At(x, y, 1) != before.At(x, y, 1)) {
                right = std::max(right, x);
                top = std::min(top, y);
            }
    const size_t logBefore = FileText(viewerLog).size();
    Output({"xdotool", "mousemove", std::to_string(right - 39), std::to_string(top + 14), "click", "1"}, outer);
    EXPECT_TRUE(xsession::WaitUntil(
        [&] { return FileText(viewerLog).find(".configure(1024, 768, ", logBefore) != std::string::npos; }, 15))
        << "the dialog was not maximised; see " << (home.root / "goto.png");
    // The dialog takes the screen's size, and the connection holds.
    EXPECT_TRUE(xsession::WaitUntil(
        [&] {
            return FileText(viewerLog).find(".set_window_geometry(0, 0, 1024, 768)", logBefore) != std::string::npos;
        },
        15));
    EXPECT_EQ(FileText(viewerLog).find("Protocol error"), std::string::npos);
    ASSERT_EQ(waitpid(viewer, nullptr, WNOHANG), 0) << "the viewer ended";
    Output({"xdotool", "key", "Escape"}, outer);
    ASSERT_TRUE(keyboardOn(true)) << "Go To did not close";

    // Find makes the first hit the band, which Ctrl+C copies as a picture
    // beside its characters; a Wayland program reads the picture as PNG.
    Output({"xdotool", "key", "ctrl+f"}, outer);
    ASSERT_TRUE(keyboardOn(false)) << "the Find dialog did not take the keyboard";
    Output({"xdotool", "type", "wayland"}, outer);
    Output({"xdotool", "key", "Return", "Escape"}, outer);
    ASSERT_TRUE(keyboardOn(true)) << "the Find dialog did not give the keyboard back";
    Output({"xdotool", "key", "ctrl+c"}, outer);
    EXPECT_TRUE(xsession::WaitUntil(
        [&] {
            return (pasted = Output({"wl-paste", "-n", "-t", "text/plain;charset=utf-8"}, pasteEnv)) == "wayland";
        },
        15))
        << pasted;
    const std::string png = Output({"wl-paste", "-t", "image/png"}, pasteEnv);
    const auto [width, height] = PngSize(png);
    // The band over the seven letters of 8 pixels, one line high (a glyph's
    // 16 rows and the line's spacing).
    EXPECT_EQ(width, 56u) << png.size() << " bytes of picture";
    EXPECT_GE(height, 16u);

    // A file dragged from a Wayland program opens: the title names it.
    const fs::path dropped = home.root / "dropped here.txt";
    std::ofstream(dropped) << "dropped on wayland\n";
    ASSERT_TRUE(DragFromAWaylandProgram(outer, env, dropped, home.root));
    const std::string droppedTitle = "set_title(\"Tulvex - " + dropped.string() + "\")";
    EXPECT_TRUE(xsession::WaitUntil([&] { return FileText(viewerLog).find(droppedTitle) != std::string::npos; }, 15))
        << "the dropped file did not open";

    // A message box (F5 on a file that went) is a dialog of the main window
    // like the others.
    Output({"xdotool", "click", "1"}, outer);
    ASSERT_TRUE(keyboardOn(true)) << "a click on the viewer did not give it the keyboard";
    fs::remove(dropped);
    const size_t boxesBefore = Toplevels(viewerLog).size();
    Output({"xdotool", "key", "F5"}, outer);
    EXPECT_TRUE(xsession::WaitUntil([&] { return Toplevels(viewerLog).size() > boxesBefore; }, 15))
        << "no message box for the file that went";
    ASSERT_TRUE(keyboardOn(false)) << "the message box did not take the keyboard";
    Output({"xdotool", "key", "Return"}, outer);
    ASSERT_TRUE(keyboardOn(true)) << "the message box did not give the keyboard back";

    // Every dialog it opened (Go To, Find, the message box) names the main
    // window as its parent, so the compositor keeps them together.
    const std::vector<Toplevel> toplevels = Toplevels(viewerLog);
    EXPECT_GE(toplevels.size(), 4u);
    for (size_t i = 1; i < toplevels.size(); ++i)
        EXPECT_EQ(toplevels[i].parent, toplevels[0].id) << "the dialog made " << i << "th";

    // A kill ends it as its exit does.
    ASSERT_EQ(kill(viewer, SIGTERM), 0);
    EXPECT_EQ(xsession::WaitFor(viewer, 15), 0);
    EXPECT_TRUE(fs::exists(home.root / "config" / "Orvane.ini"));

    if (!xwayland) return;
    // The viewer told to use X runs on Xwayland: a file that an X program
    // drops on its window opens there too.
    std::vector<std::string> xEnv = Quiet(env);
    std::erase_if(xEnv, [](const std::string& e) { return e.rfind("QT_QPA_PLATFORM=", 0) == 0; });
    xEnv.push_back("QT_QPA_PLATFORM=xcb");
    const pid_t xViewer =
        xsession::Spawn({ORVANE_BIN_DIR "/orvane", text.string()}, xEnv, (home.root / "xviewer.log").string());
    ASSERT_GT(xViewer, 0);
    xsession::Reaper xViewerReaper(xViewer);
    const std::string window = xsession::FindWindow(xEnv, "Tulvex - ");
    ASSERT_FALSE(window.empty()) << "no X window of the viewer on Xwayland";
    std::ofstream(dropped) << "dropped through xwayland\n";
    EXPECT_EQ(xsession::Run({XDND_DROP, window, FileUri(dropped)}, xEnv, nullptr), 0);
    std::string title;
    EXPECT_TRUE(xsession::WaitUntil(
        [&] {
            return (title = Output({"xdotool", "getwindowname", window}, xEnv)) ==
                   "Tulvex - " + dropped.string() + "\n";
        },
        15))
        << title;
    ASSERT_EQ(kill(xViewer, SIGTERM), 0);
    EXPECT_EQ(xsession::WaitFor(xViewer, 15), 0);
}

TEST(WaylandEndToEnd, NativelyTheTextShowsKeysWorkAndTheCopyPastesInWayland) {
    for (const char* tool : {"Xvfb", "weston", "wl-paste", "xdotool", "import", "convert"})
        if (!xsession::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    RunOnWeston(false);
}

TEST(WaylandEndToEnd, WithXwaylandTooTheViewerStaysNative) {
    for (const char* tool : {"Xvfb", "weston", "Xwayland", "wl-paste", "xdotool", "import", "convert"})
        if (!xsession::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    RunOnWeston(true);
}

// Weston with no X server at all. Its headless output draws with the CPU
// renderer, and its screenshooter (which --debug opens to any client) takes
// the screen. Headless weston has no seat: no keyboard or pointer reaches a
// window, and no clipboard can be read, so keys, the menu, dialogs and the
// clipboard are left to the nested runs. What it shows here: the text of a
// window that never had the keyboard, the size the state file gave it (a
// Wayland window has no place on the screen that a program could set or
// read, so its position in the file stays as it was), and the maximised
// state kept with the normal rectangle.
TEST(WaylandEndToEnd, HeadlessTheTextShowsAndTheWindowComesBackAtItsSizeAndMaximised) {
    for (const char* tool : {"weston", "weston-screenshooter", "convert"})
        if (!xsession::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    xsession::ViewerHome home = xsession::MakeViewerHome("orvane-headless", "");
    ASSERT_FALSE(home.root.empty());
    const fs::path run = home.root / "run", shots = home.root / "shots";
    fs::create_directories(shots);
    std::ofstream(home.root / "weston.ini") << "[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n";
    const auto westonEnv = xsession::EnvironmentWith({{"XDG_RUNTIME_DIR", run.string()}});
    const pid_t weston =
        xsession::Spawn({"weston", "--config=" + (home.root / "weston.ini").string(), "--backend=headless-backend.so",
                         "--use-pixman", "--debug", "--socket=wl-orvane", "--width=800", "--height=600"},
                        westonEnv, (home.root / "weston.log").string());
    ASSERT_GT(weston, 0);
    const Compositor westonEnds(weston);
    ASSERT_TRUE(xsession::WaitUntil([&] { return fs::exists(run / "wl-orvane"); }, 30)) << "weston did not start";

    std::vector<std::string> env =
        xsession::EnvironmentWith({{"WAYLAND_DISPLAY", "wl-orvane"},
                                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (run / "bus").string()},
                                   {"XDG_RUNTIME_DIR", run.string()},
                                   {"XDG_CONFIG_HOME", (home.root / "config").string()},
                                   {"XDG_STATE_HOME", (home.root / "state").string()},
                                   {"WAYLAND_DEBUG", "client"}});
    std::erase_if(
        env, [](const std::string& e) { return e.rfind("DISPLAY=", 0) == 0 || e.rfind("QT_QPA_PLATFORM=", 0) == 0; });
    const fs::path text = home.root / "headless.gb";
    std::ofstream(text, std::ios::binary) << "\xD6\xD0\xCE\xC4 headless\n";
    const fs::path state = home.root / "state" / "orvane" / "state.ini";
    fs::create_directories(state.parent_path());
    auto writeState = [&](bool maximised) {
        std::ofstream(state) << "[window]\nLeft=100\nTop=80\nRight=740\nBottom=560\nMaximized=" << (maximised ? 1 : 0)
                             << "\n";
    };
    // The rectangle and state the file holds once the viewer has ended.
    auto kept = [&] {
        const auto keys = xsession::IniKeys(state);
        auto at = [&](const char* key) { return keys.count(key) ? keys.at(key) : "?"; };
        return at("Left") + "," + at("Top") + "," + at("Right") + "," + at("Bottom") + " max " + at("Maximized");
    };
    const fs::path log = home.root / "viewer.log";
    auto start = [&] { return xsession::Spawn({ORVANE_BIN_DIR "/orvane", text.string()}, env, log.string()); };

    writeState(false);
    {
        const pid_t viewer = start();
        ASSERT_GT(viewer, 0);
        xsession::Reaper reaper(viewer);
        // The text in black on the window's white: before anything reached
        // the window, in the compositor's own picture of the screen.
        xsession::Screen shown;
        int white = 0, dark = 0;
        const bool seen = xsession::WaitUntil(
            [&] {
                for (const auto& old : fs::directory_iterator(shots)) fs::remove(old.path());
                if (xsession::Run({"sh", "-c", "cd \"$0\" && exec weston-screenshooter", shots.string()}, Quiet(env),
                                  nullptr) != 0)
                    return false;
                for (const auto& png : fs::directory_iterator(shots)) shown = xsession::ReadScreen(env, png.path());
                if (!shown.Ok()) return false;
                white = shown.Count([&](int x, int y) { return shown.IsWhite(x, y); });
                dark = shown.Count([&](int x, int y) { return shown.IsDark(x, y); });
                // Most of a 640 x 480 client white, a line of strokes dark.
                return white > 250000 && dark > 100 && dark < 20000;
            },
            30, 200);
        EXPECT_TRUE(seen) << white << " white, " << dark << " dark pixels; see " << shots;
        // The size from the file, with the frame Qt draws around it.
        int width = 0, height = 0;
        {
            std::ifstream in(log);
            const std::string geometry = ".set_window_geometry(0, 0, ";
            for (std::string line; std::getline(in, line);)
                if (size_t at = line.find(geometry); at != std::string::npos)
                    std::sscanf(line.c_str() + at + geometry.size(), "%d, %d", &width, &height);
        }
        EXPECT_GE(width, 640);
        EXPECT_LE(width, 660);
        EXPECT_GE(height, 480);
        EXPECT_LE(height, 530);
        EXPECT_EQ(FileText(log).find("set_maximized()"), std::string::npos);
        ASSERT_EQ(kill(viewer, SIGTERM), 0);
        EXPECT_EQ(xsession::WaitFor(viewer, 15), 0);
    }
    EXPECT_EQ(kept(), "100,80,740,560 max 0");

    // Maximised in the file: the compositor is asked, says so, and the
    // normal rectangle stays what it was, not the screen's.
    writeState(true);
    {
        const pid_t viewer = start();
        ASSERT_GT(viewer, 0);
        xsession::Reaper reaper(viewer);
        EXPECT_TRUE(xsession::WaitUntil(
            [&] {
                const std::string said = FileText(log);
                return said.find("set_maximized()") != std::string::npos &&
                       said.find(".configure(800, 600, ") != std::string::npos;
            },
            30))
            << "the window was not maximised; see " << log;
        ASSERT_EQ(kill(viewer, SIGTERM), 0);
        EXPECT_EQ(xsession::WaitFor(viewer, 15), 0);
    }
    EXPECT_EQ(kept(), "100,80,740,560 max 1");
}
