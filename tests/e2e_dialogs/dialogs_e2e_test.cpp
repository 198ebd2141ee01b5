// The viewer's dialogs as a person uses them, under a private X server: Page
// Setup from the right-button menu to a narrower text, and the colour dialog
// recolouring the background while it stays open; with a window manager,
// the modal dialog staying above the main window, and the main window
// restored from maximised to a size that fits the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/xsession.h"

namespace fs = std::filesystem;

namespace {

using xsession::Screen;

// The rightmost column holding text in the band of rows given.
int RightmostInk(const Screen& s, int top, int bottom) {
    int right = -1;
    for (int y = top; y < bottom && y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.IsDark(x, y) && x > right) right = x;
    return right;
}

void Do(const std::vector<std::string>& env, std::vector<std::string> args) { xsession::Xdo(env, std::move(args)); }

// One property of a window as xprop prints it ("" when it has none).
std::string Prop(const std::vector<std::string>& env, const std::string& window, const std::string& name) {
    std::string out;
    if (xsession::Run({"xprop", "-id", window, name}, env, &out) != 0) return "";
    return out.find("not found") == std::string::npos ? out : "";
}

// The numbers after the '=' of a CARDINAL property: "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5".
std::vector<long> Numbers(const std::string& prop) {
    std::vector<long> out;
    std::istringstream in(prop.substr(prop.find('=') == std::string::npos ? prop.size() : prop.find('=') + 1));
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::strtol(item.c_str(), nullptr, 10));
    return out;
}

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where the window's client area lies on the screen.
Box ClientBox(const std::vector<std::string>& env, const std::string& window) {
    std::string out;
    Box b;
    if (xsession::Run({"xwininfo", "-id", window}, env, &out) != 0) return b;
    auto field = [&](const std::string& label) {
        size_t at = out.find(label);
        return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + label.size());
    };
    b.x = field("Absolute upper-left X:");
    b.y = field("Absolute upper-left Y:");
    b.width = field("Width:");
    b.height = field("Height:");
    return b;
}

// The viewer on a file, ended (killed if it has not ended) with the test.
struct RunningViewer {
    RunningViewer(const std::vector<std::string>& env, const fs::path& file, const fs::path& log)
        : pid(xsession::Spawn({ORVANE_BIN_DIR "/orvane", file.string()}, env, log.string())) {}
    ~RunningViewer() {
        if (pid > 0) xsession::WaitFor(pid, 0);
    }
    RunningViewer(const RunningViewer&) = delete;
    RunningViewer& operator=(const RunningViewer&) = delete;
    pid_t pid;
};

std::string Hex(const std::string& decimal) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", std::strtoul(decimal.c_str(), nullptr, 10));
    return buf;
}

}  // namespace

TEST(DialogsEndToEnd, PageSetupReflowsAndColorsRepaintsBehindTheOpenDialog) {
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"xdotool", "import", "convert"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed to look at the screen";
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";

    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-dialogs-e2e", server.Display());
    const fs::path& home = sandbox.root;
    // Long lines of Chinese text ("中" repeated) ending in a few letters.
    std::string text;
    for (int i = 0; i < 30; ++i) {
        for (int c = 0; c < 50; ++c) text += "\xD6\xD0";
        text += "end\n";
    }
    std::ofstream(home / "long.txt", std::ios::binary) << text;
    auto env = sandbox.env;
    const RunningViewer run(env, home / "long.txt", home / "viewer.log");
    const pid_t viewer = run.pid;
    ASSERT_GT(viewer, 0);
    std::string main = xsession::FindWindow(env, "Tulvex - ");
    ASSERT_FALSE(main.empty()) << "no window captioned with the file appeared";

    // 40 characters a line at first: the text reaches past 600 pixels.
    Screen before;
    xsession::WaitForScreen(
        env, home / "1-text.png", [](const Screen& s) { return RightmostInk(s, 0, 300) > 600; }, &before);
    ASSERT_TRUE(before.Ok());
    int wide = RightmostInk(before, 0, 300);
    EXPECT_GT(wide, 600) << "see " << (home / "1-text.png");

    // Page Setup from the menu; a new width typed over the old one.
    Do(env, {"mousemove", "--window", main, "900", "500"});
    Do(env, {"click", "3"});
    ASSERT_TRUE(xsession::WaitForMenus(env, 1)) << "no menu appeared";
    Do(env, {"key", "p"});
    std::string page = xsession::FindWindow(env, "Page Setup");
    ASSERT_FALSE(page.empty()) << "Page Setup did not open";
    ASSERT_TRUE(xsession::WaitForFocus(env, page)) << "Page Setup did not take the keys";
    // The width edit lies at (64, 11) dialog units, 26 wide and 13 high.
    Do(env, {"mousemove", "--window", page, "150", "34"});
    Do(env, {"click", "1"});
    Do(env, {"key", "End", "BackSpace", "BackSpace"});
    Do(env, {"type", "20"});
    xsession::Shoot(env, home / "3-typed.png");
    Do(env, {"key", "Return"});
    ASSERT_TRUE(xsession::WindowGone(env, "Page Setup")) << "OK did not close Page Setup";

    // Reflowed: 20 characters a line now, half as far across.
    Screen after;
    xsession::WaitForScreen(
        env, home / "4-reflowed.png",
        [&](const Screen& s) {
            int right = RightmostInk(s, 0, 300);
            return right > 200 && right < wide / 2 + 40;
        },
        &after);
    int narrow = RightmostInk(after, 0, 300);
    EXPECT_GT(narrow, 200) << "see " << (home / "4-reflowed.png");
    EXPECT_LT(narrow, wide / 2 + 40) << "the text was not reflowed; see " << (home / "4-reflowed.png");

    // Colors from the menu: red from the grid, on the background, applied.
    Do(env, {"mousemove", "--window", main, "900", "500"});
    Do(env, {"click", "3"});
    ASSERT_TRUE(xsession::WaitForMenus(env, 1)) << "no menu appeared";
    Do(env, {"key", "o"});
    std::string colours = xsession::FindWindow(env, "Colors");
    ASSERT_FALSE(colours.empty()) << "the colour dialog did not open";
    ASSERT_TRUE(xsession::WaitForFocus(env, colours)) << "the colour dialog did not take the keys";
    xsession::Shoot(env, home / "5-colors.png");
    // The grid holds two rows of eight at (4, 14) dialog units, 140 x 28;
    // red is the second of the lower row. "Background" at (70, 54); "Apply" at (22, 70).
    Do(env, {"mousemove", "--window", colours, "60", "70"});
    Do(env, {"click", "1"});
    Do(env, {"mousemove", "--window", colours, "160", "118"});
    Do(env, {"click", "1"});
    Do(env, {"mousemove", "--window", colours, "88", "154"});
    Do(env, {"click", "1"});
    auto redCount = [](const Screen& s) { return s.Count([&](int x, int y) { return s.IsRed(x, y); }); };
    Screen red;
    xsession::WaitForScreen(
        env, home / "6-applied.png", [&](const Screen& s) { return redCount(s) > s.width * s.height / 2; }, &red);
    ASSERT_EQ(red.width, before.width);
    int reds = redCount(red);
    EXPECT_GT(reds, red.width * red.height / 2) << "the window was not repainted red; see " << (home / "6-applied.png");
    // The dialog is still there, at the top-left of the client area, not red.
    EXPECT_FALSE(xsession::FindWindow(env, "Colors", 1).empty()) << "Apply closed the dialog";
    EXPECT_FALSE(red.IsRed(20, 40));

    // Close it, then leave from the menu: the settings hold both changes.
    Do(env, {"key", "Escape"});
    EXPECT_TRUE(xsession::WindowGone(env, "Colors"));
    // Where the dialog stood, the window shows its red again.
    EXPECT_TRUE(xsession::WaitForScreen(
        env, home / "7-closed.png", [](const Screen& s) { return s.IsRed(20, 40); }, nullptr));
    Do(env, {"mousemove", "--window", main, "900", "500"});
    Do(env, {"click", "3"});
    ASSERT_TRUE(xsession::WaitForMenus(env, 1)) << "no menu appeared";
    Do(env, {"key", "f"});
    ASSERT_TRUE(xsession::WaitForMenus(env, 2)) << "the File menu did not open";
    Do(env, {"key", "x"});
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10)) << "the viewer did not end from its Exit command";
    auto keys = xsession::IniKeys(home / "config" / "Orvane.ini");
    EXPECT_EQ("40", keys["BytePerLine"]);
    EXPECT_EQ("255", keys["BkColorRed"]);
    EXPECT_EQ("0", keys["BkColorGreen"]);
    EXPECT_EQ("0", keys["TextColorRed"]);
    if (HasFailure() || std::getenv("ORVANE_KEEP_SCREENSHOTS")) std::printf("screenshots in %s\n", home.c_str());
    else fs::remove_all(home);
}

TEST(DialogsEndToEnd, OnADesktopTheModalDialogStaysOnTopAndTheRestoredWindowFitsTheScreen) {
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"openbox", "xdotool", "xprop", "xwininfo", "import", "convert"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed to run and look at a desktop";
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-desktop-e2e", server.Display());
    const fs::path& home = sandbox.root;
    auto env = sandbox.env;
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    xsession::WindowManager wm(env, (home / "openbox.log").string());
    ASSERT_TRUE(wm.Ok()) << "openbox did not start; see " << (home / "openbox.log");

    std::string text;
    for (int i = 0; i < 60; ++i) text += "\xD6\xD0\xCE\xC4 line of text\n";
    std::ofstream(home / "text.gb", std::ios::binary) << text;
    const RunningViewer run(env, home / "text.gb", home / "viewer.log");
    ASSERT_GT(run.pid, 0);
    const std::string main = xsession::FindWindow(env, "Tulvex - ");
    ASSERT_FALSE(main.empty()) << "no window captioned with the file appeared";
    ASSERT_TRUE(xsession::WaitUntil(
        [&] { return Prop(env, main, "_NET_WM_STATE").find("MAXIMIZED_VERT") != std::string::npos; }, 15))
        << "the window manager did not maximise the main window";

    // Page Setup, which the window manager knows as a dialog of the main window.
    Do(env, {"mousemove", "--window", main, "600", "400"});
    Do(env, {"click", "3"});
    ASSERT_TRUE(xsession::WaitForMenus(env, 1)) << "no menu appeared";
    Do(env, {"key", "p"});
    const std::string page = xsession::FindWindow(env, "Page Setup");
    ASSERT_FALSE(page.empty()) << "Page Setup did not open";
    ASSERT_TRUE(xsession::WaitForFocus(env, page)) << "Page Setup did not take the keys";
    EXPECT_NE(Prop(env, page, "WM_TRANSIENT_FOR").find("window id # " + Hex(main)), std::string::npos)
        << Prop(env, page, "WM_TRANSIENT_FOR");
    EXPECT_NE(Prop(env, page, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos);
    // A modal frame: the window manager offers neither resizing nor maximising.
    const std::string actions = Prop(env, page, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;

    // One click on the main window, far from the dialog: the dialog stays in
    // front with the keys, and the screen where it stands does not change.
    const Box dialog = ClientBox(env, page);
    // The screen as it settles with the dialog drawn: two shots alike.
    Screen before, last;
    xsession::WaitForScreen(
        env, home / "1-page-setup.png",
        [&](const Screen& s) {
            const bool settled = s.Differences(last) == 0;
            last = s;
            return settled;
        },
        &before);
    ASSERT_TRUE(before.Ok());
    Do(env, {"mousemove", "--window", main, "900", "700"});
    Do(env, {"click", "1"});
    ASSERT_TRUE(xsession::WaitForFocus(env, page)) << "the click left the keys with the main window";
    // Its focus mark may go and come back with the click: the area is polled
    // until it shows as before, which it never would under the main window.
    auto changedPixels = [&](const Screen& after) {
        int changed = 0;
        for (int y = dialog.y; y < dialog.y + dialog.height && y < after.height; ++y)
            for (int x = dialog.x; x < dialog.x + dialog.width && x < after.width; ++x)
                for (int c = 0; c < 3; ++c) changed += before.At(x, y, c) != after.At(x, y, c) ? 1 : 0;
        return changed;
    };
    Screen after;
    xsession::WaitForScreen(
        env, home / "2-clicked.png", [&](const Screen& s) { return changedPixels(s) == 0; }, &after);
    ASSERT_TRUE(after.Ok());
    EXPECT_EQ(changedPixels(after), 0) << "the dialog was covered; see " << (home / "2-clicked.png");
    std::string order;
    xsession::Run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, env, &order);
    EXPECT_GT(order.find(Hex(page)), order.find(Hex(main))) << "the dialog is not above the main window: " << order;
    Do(env, {"key", "Escape"});
    ASSERT_TRUE(xsession::WindowGone(env, "Page Setup")) << "Escape did not close Page Setup";

    // The other windows it opens stay with it the same way: About, the colour
    // dialog (whose owner is a hidden window), a message box, the open dialog.
    struct Owned {
        std::vector<std::string> keys;  // after the right click; a key with a sub-menu comes first
        const char* name;
        const char* close;
    };
    const Owned owned[] = {{{"h", "a"}, "^About Orvane", "Escape"},
                           {{"o"}, "^Colors$", "Escape"},
                           {{"h", "u"}, "^Orvane v1.31$", "Return"},
                           {{"f", "o"}, "^Open$", "Escape"}};
    for (const Owned& o : owned) {
        SCOPED_TRACE(o.name);
        Do(env, {"mousemove", "--window", main, "600", "400"});
        Do(env, {"click", "3"});
        ASSERT_TRUE(xsession::WaitForMenus(env, 1)) << "no menu appeared";
        for (size_t k = 0; k < o.keys.size(); ++k) {
            if (k > 0) {
                ASSERT_TRUE(xsession::WaitForMenus(env, 2)) << "no sub-menu appeared";
            }
            Do(env, {"key", o.keys[k]});
        }
        const std::string window = xsession::FindWindow(env, o.name);
        ASSERT_FALSE(window.empty()) << "it did not open";
        EXPECT_NE(Prop(env, window, "WM_TRANSIENT_FOR").find("window id # " + Hex(main)), std::string::npos)
            << Prop(env, window, "WM_TRANSIENT_FOR");
        EXPECT_NE(Prop(env, window, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos);
        ASSERT_TRUE(xsession::WaitForFocus(env, window)) << "it did not take the keys";
        Do(env, {"key", o.close});
        ASSERT_TRUE(xsession::WindowGone(env, o.name)) << "it did not close";
    }

    // Restored with a double click on its title bar: the whole frame, title
    // bar and all, lies on the screen, at about three quarters of its size.
    const std::vector<long> extents = Numbers(Prop(env, main, "_NET_FRAME_EXTENTS"));
    ASSERT_EQ(extents.size(), 4u) << "no frame extents";
    Do(env, {"mousemove", "640", std::to_string(extents[2] / 2)});
    Do(env, {"click", "--repeat", "2", "--delay", "80", "1"});
    Box restored;
    std::vector<long> frame;
    const bool fits = xsession::WaitUntil(
        [&] {
            if (Prop(env, main, "_NET_WM_STATE").find("MAXIMIZED") != std::string::npos) return false;
            restored = ClientBox(env, main);
            frame = Numbers(Prop(env, main, "_NET_FRAME_EXTENTS"));
            return frame.size() == 4 && restored.x - frame[0] >= 0 && restored.y - frame[2] >= 0 &&
                   restored.x + restored.width + frame[1] <= before.width &&
                   restored.y + restored.height + frame[3] <= before.height;
        },
        15);
    xsession::Shoot(env, home / "3-restored.png");
    EXPECT_TRUE(fits) << "restored to " << restored.x << "," << restored.y << " " << restored.width << "x"
                      << restored.height << "; see " << (home / "3-restored.png");
    EXPECT_NEAR(restored.width, before.width * 3 / 4, before.width / 10);
    EXPECT_NEAR(restored.height, before.height * 3 / 4, before.height / 10);
}
