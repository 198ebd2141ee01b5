// The built viewer as a person uses it: started on the sample text under a
// private X server, looked at, right-clicked, closed from its menu.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/xsession.h"

namespace fs = std::filesystem;

TEST(ViewerEndToEnd, ShowsTextOpensMenuExitsAndSavesSettings) {
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"xdotool", "import", "convert", "identify"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed to look at the screen";
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";

    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-e2e", server.Display());
    const fs::path& home = sandbox.root;
    auto env = sandbox.env;

    pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", ORVANE_SAMPLE_GB}, env, (home / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    // Whatever fails below, the viewer does not outlive the test.
    xsession::Reaper reaper(viewer);
    const std::string window = xsession::FindWindow(env, "Tulvex - ");
    ASSERT_FALSE(window.empty()) << "no window captioned with the file appeared";

    // The maximised window covers the bare screen in white, with text in
    // black on it.
    auto white = [](const xsession::Screen& s) { return s.Count([&](int x, int y) { return s.IsWhite(x, y); }); };
    auto dark = [](const xsession::Screen& s) {
        return s.Count([&](int x, int y) { return s.At(x, y, 0) + s.At(x, y, 1) + s.At(x, y, 2) < 96; });
    };
    xsession::Screen shown;
    xsession::WaitForScreen(
        env, home / "text.png",
        [&](const xsession::Screen& s) { return white(s) > s.width * s.height / 2 && dark(s) > 20000; }, &shown);
    ASSERT_TRUE(shown.Ok());
    EXPECT_GT(white(shown), shown.width * shown.height / 2) << "no window; see " << (home / "text.png");
    EXPECT_GT(dark(shown), 20000) << "the window shows no text; see " << (home / "text.png");

    // The right button opens the menu: the screen changes around the point.
    xsession::Xdo(env, {"mousemove", "--window", window, "300", "300"});
    xsession::Xdo(env, {"click", "3"});
    xsession::Screen menu;
    EXPECT_TRUE(xsession::WaitForChange(env, home / "menu.png", shown, 1000, &menu))
        << "no menu appeared; see " << (home / "menu.png");

    // File, then Exit, by their mnemonics, once the File menu shows.
    ASSERT_TRUE(xsession::WaitForMenus(env, 1)) << "the menu is no window of the program";
    xsession::Xdo(env, {"key", "f"});
    EXPECT_TRUE(xsession::WaitForMenus(env, 2)) << "the File menu did not open";
    xsession::Xdo(env, {"key", "x"});
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10)) << "the viewer did not end from its Exit command";

    auto keys = xsession::IniKeys(home / "config" / "Orvane.ini");
    for (const char* key : {"CodeUsed", "FontUsed", "BytePerLine", "LineSpace", "TextColorRed", "TextColorGreen",
                            "TextColorBlue", "BkColorRed", "BkColorGreen", "BkColorBlue"})
        EXPECT_TRUE(keys.count(key)) << key << " missing from Orvane.ini";
    EXPECT_EQ("80", keys["BytePerLine"]);
    EXPECT_EQ("255", keys["BkColorBlue"]);
    // The screenshots stay for a look when the test fails or is asked to keep them.
    if (HasFailure() || std::getenv("ORVANE_KEEP_SCREENSHOTS")) std::printf("screenshots in %s\n", home.c_str());
    else fs::remove_all(home);
}
