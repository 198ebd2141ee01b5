// The viewer's dialogs as a person uses them, under a private X server: Page
// Setup from the right-button menu to a narrower text, and the colour dialog
// recolouring the background while it stays open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "xsession.h"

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
    pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", (home / "long.txt").string()}, env,
                                   (home / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() { xsession::WaitFor(pid, 0); }
    } reaper{viewer};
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
