// The viewer on a Wayland desktop: weston, nested on a private X server so
// that a test can see its screen and type into it, once without Xwayland and
// once with it. The viewer talks to the compositor itself (Qt's Wayland
// platform) though an X display is there too: its text shows, keys reach its
// commands, the pop-up menu and a dialog show, the copied text and a copied
// band's picture (as PNG) paste into a Wayland program (wl-paste), and a
// kill keeps the settings.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "support/xsession.h"

namespace fs = std::filesystem;

namespace {

std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::string out;
    xsession::Run(argv, env, &out, 10);
    return out;
}

}  // namespace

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
    const auto westonEnv = xsession::EnvironmentWith({{"DISPLAY", server.Display()}, {"XDG_RUNTIME_DIR", run.string()}});
    std::vector<std::string> westonArgs = {"weston", "--config=" + (home.root / "weston.ini").string(),
                                           "--backend=x11-backend.so", "--socket=wl-orvane", "--width=1024",
                                           "--height=768"};
    if (xwayland) westonArgs.push_back("--xwayland");
    const pid_t weston = xsession::Spawn(westonArgs, westonEnv, (home.root / "weston.log").string());
    ASSERT_GT(weston, 0);
    xsession::Reaper westonReaper(weston);
    ASSERT_TRUE(xsession::WaitUntil([&] { return fs::exists(run / "wl-orvane"); }, 30)) << "weston did not start";

    const fs::path text = home.root / "wayland.gb";
    std::ofstream(text, std::ios::binary) << "\xD6\xD0\xCE\xC4 wayland\n";
    // With Xwayland its display is the session's X display; without, the
    // outer server's stands in. No platform is named: the viewer takes Wayland's.
    std::string xDisplay = server.Display();
    if (xwayland) {
        ASSERT_TRUE(xsession::WaitUntil([&] { return !(xDisplay = XwaylandDisplay(home.root / "weston.log")).empty(); },
                                        30))
            << "weston started no Xwayland";
    }
    const auto env = xsession::EnvironmentWith({{"DISPLAY", xDisplay},
                                                {"WAYLAND_DISPLAY", "wl-orvane"},
                                                {"QT_QPA_PLATFORM", ""},
                                                {"XDG_RUNTIME_DIR", run.string()},
                                                {"XDG_CONFIG_HOME", (home.root / "config").string()},
                                                {"XDG_STATE_HOME", (home.root / "state").string()},
                                                // The client's side of the protocol, in its log: the app id.
                                                {"WAYLAND_DEBUG", "client"}});
    const pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", text.string()}, env,
                                         (home.root / "viewer.log").string());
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
    Output({"xdotool", "mousemove", "500", "400", "click", "1"}, outer);
    Output({"xdotool", "key", "ctrl+a", "ctrl+c"}, outer);
    // wl-paste without the protocol log, which would land in its output.
    std::vector<std::string> pasteEnv = env;
    std::erase_if(pasteEnv, [](const std::string& e) { return e.rfind("WAYLAND_DEBUG=", 0) == 0; });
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
    for (const char* keys : {"shift+F10", "ctrl+g"}) {
        Output({"xdotool", "key", keys}, outer);
        EXPECT_TRUE(xsession::WaitForScreen(
            outer, home.root / "opened.png", [&](const xsession::Screen& s) { return changedInside(s) > 2000; },
            nullptr))
            << keys << " showed nothing; see " << (home.root / "opened.png");
        Output({"xdotool", "key", "Escape"}, outer);
        EXPECT_TRUE(xsession::WaitForScreen(
            outer, home.root / "closed.png", [&](const xsession::Screen& s) { return changedInside(s) == 0; },
            nullptr))
            << keys << " left something on the screen; see " << (home.root / "closed.png");
        ASSERT_TRUE(keyboardOn(true)) << keys;
    }

    // Find makes the first hit the band, which Ctrl+C copies as a picture
    // beside its characters; a Wayland program reads the picture as PNG.
    Output({"xdotool", "key", "ctrl+f"}, outer);
    ASSERT_TRUE(keyboardOn(false)) << "the Find dialog did not take the keyboard";
    Output({"xdotool", "type", "wayland"}, outer);
    Output({"xdotool", "key", "Return", "Escape"}, outer);
    ASSERT_TRUE(keyboardOn(true)) << "the Find dialog did not give the keyboard back";
    Output({"xdotool", "key", "ctrl+c"}, outer);
    EXPECT_TRUE(xsession::WaitUntil(
        [&] { return (pasted = Output({"wl-paste", "-n", "-t", "text/plain;charset=utf-8"}, pasteEnv)) == "wayland"; },
        15))
        << pasted;
    const std::string png = Output({"wl-paste", "-t", "image/png"}, pasteEnv);
    const auto [width, height] = PngSize(png);
    // The band over the seven letters of 8 pixels, one line high (a glyph's
    // 16 rows and the line's spacing).
    EXPECT_EQ(width, 56u) << png.size() << " bytes of picture";
    EXPECT_GE(height, 16u);

    // A kill ends it as its exit does.
    ASSERT_EQ(kill(viewer, SIGTERM), 0);
    EXPECT_EQ(xsession::WaitFor(viewer, 15), 0);
    EXPECT_TRUE(fs::exists(home.root / "config" / "Orvane.ini"));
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
