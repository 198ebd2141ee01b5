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

struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, rows top first
    bool IsRed(int x, int y) const { return At(x, y, 0) == 255 && At(x, y, 1) == 0 && At(x, y, 2) == 0; }
    bool IsDark(int x, int y) const { return At(x, y, 0) + At(x, y, 1) + At(x, y, 2) < 200; }
    int At(int x, int y, int c) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
};

// A screenshot, kept as a PNG to look at and read back through a plain PPM.
Screen Shoot(const std::vector<std::string>& env, const fs::path& png) {
    std::string out;
    xsession::Run({"import", "-window", "root", png.string()}, env, &out);
    fs::path ppm = png;
    ppm.replace_extension(".ppm");
    xsession::Run({"convert", png.string(), "-depth", "8", ppm.string()}, env, &out);
    Screen s;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> s.width >> s.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || s.width <= 0 || s.height <= 0) return Screen{};
    s.rgb.resize(static_cast<size_t>(s.width) * s.height * 3);
    in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size()));
    return s;
}

// The rightmost column holding text in the band of rows given.
int RightmostInk(const Screen& s, int top, int bottom) {
    int right = -1;
    for (int y = top; y < bottom && y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.IsDark(x, y) && x > right) right = x;
    return right;
}

std::string WindowNamed(const std::vector<std::string>& env, const std::string& name) {
    std::string out;
    if (xsession::Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", name}, env, &out, 10) != 0) return "";
    return out.substr(0, out.find('\n'));
}

bool WindowGone(const std::vector<std::string>& env, const std::string& name) {
    std::string out;
    for (int i = 0; i < 50; ++i) {
        if (xsession::Run({"xdotool", "search", "--onlyvisible", "--name", name}, env, &out) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void Do(const std::vector<std::string>& env, std::vector<std::string> args) {
    std::string out;
    args.insert(args.begin(), "xdotool");
    xsession::Run(args, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

std::map<std::string, std::string> IniKeys(const fs::path& ini) {
    std::map<std::string, std::string> keys;
    std::ifstream in(ini);
    std::string line;
    while (std::getline(in, line))
        if (auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    return keys;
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
    pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", (home / "long.txt").string()}, env,
                                   (home / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() { xsession::WaitFor(pid, 0); }
    } reaper{viewer};
    std::string main = WindowNamed(env, "Tulvex - ");
    ASSERT_FALSE(main.empty()) << "no window captioned with the file appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));

    // 40 characters a line at first: the text reaches past 600 pixels.
    Screen before = Shoot(env, home / "1-text.png");
    ASSERT_GT(before.width, 0);
    int wide = RightmostInk(before, 0, 300);
    EXPECT_GT(wide, 600) << "see " << (home / "1-text.png");

    // Page Setup from the menu; a new width typed over the old one.
    Do(env, {"mousemove", "--window", main, "900", "500"});
    Do(env, {"click", "3"});
    Do(env, {"key", "p"});
    std::string page = WindowNamed(env, "Page Setup");
    ASSERT_FALSE(page.empty()) << "Page Setup did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shoot(env, home / "2-page-setup.png");
    // The width edit lies at (64, 11) dialog units, 26 wide and 13 high.
    Do(env, {"mousemove", "--window", page, "150", "34"});
    Do(env, {"click", "1"});
    Do(env, {"key", "End", "BackSpace", "BackSpace"});
    Do(env, {"type", "20"});
    Shoot(env, home / "3-typed.png");
    Do(env, {"key", "Return"});
    ASSERT_TRUE(WindowGone(env, "Page Setup")) << "OK did not close Page Setup";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Reflowed: 20 characters a line now, half as far across.
    Screen after = Shoot(env, home / "4-reflowed.png");
    int narrow = RightmostInk(after, 0, 300);
    EXPECT_GT(narrow, 200) << "see " << (home / "4-reflowed.png");
    EXPECT_LT(narrow, wide / 2 + 40) << "the text was not reflowed; see " << (home / "4-reflowed.png");

    // Colors from the menu: red from the grid, on the background, applied.
    Do(env, {"mousemove", "--window", main, "900", "500"});
    Do(env, {"click", "3"});
    Do(env, {"key", "o"});
    std::string colours = WindowNamed(env, "Colors");
    ASSERT_FALSE(colours.empty()) << "the colour dialog did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shoot(env, home / "5-colors.png");
    // The grid holds two rows of eight at (4, 14) dialog units, 140 x 28;
    // red is the second of the lower row. "Background" at (70, 54); "Apply" at (22, 70).
    Do(env, {"mousemove", "--window", colours, "60", "70"});
    Do(env, {"click", "1"});
    Do(env, {"mousemove", "--window", colours, "160", "118"});
    Do(env, {"click", "1"});
    Do(env, {"mousemove", "--window", colours, "88", "154"});
    Do(env, {"click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Screen red = Shoot(env, home / "6-applied.png");
    ASSERT_EQ(red.width, before.width);
    int reds = 0;
    for (int y = 0; y < red.height; ++y)
        for (int x = 0; x < red.width; ++x) reds += red.IsRed(x, y);
    EXPECT_GT(reds, red.width * red.height / 2) << "the window was not repainted red; see " << (home / "6-applied.png");
    // The dialog is still there, at the top-left of the client area, not red.
    EXPECT_FALSE(WindowGone(env, "Colors")) << "Apply closed the dialog";
    EXPECT_FALSE(red.IsRed(20, 40));

    // Close it, then leave from the menu: the settings hold both changes.
    Do(env, {"key", "Escape"});
    EXPECT_TRUE(WindowGone(env, "Colors"));
    Do(env, {"mousemove", "--window", main, "900", "500"});
    Do(env, {"click", "3"});
    Do(env, {"key", "f"});
    Do(env, {"key", "x"});
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10)) << "the viewer did not end from its Exit command";
    auto keys = IniKeys(home / "config" / "Orvane.ini");
    EXPECT_EQ("40", keys["BytePerLine"]);
    EXPECT_EQ("255", keys["BkColorRed"]);
    EXPECT_EQ("0", keys["BkColorGreen"]);
    EXPECT_EQ("0", keys["TextColorRed"]);
    if (HasFailure() || std::getenv("ORVANE_KEEP_SCREENSHOTS")) std::printf("screenshots in %s\n", home.c_str());
    else fs::remove_all(home);
}
