// A UTF-8 file as a person meets it: opened, shown as garbage under GB,
// then UTF-8 chosen from the menu and its characters on the screen; an area
// of it copied, and its characters read back from the clipboard as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/unifont_hex.h"
#include "xsession.h"

namespace fs = std::filesystem;

namespace {

// The screen as rows of dark (ink) pixels, through ImageMagick.
struct Shot {
    int w = 0, h = 0;
    std::vector<bool> dark;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && dark[static_cast<size_t>(y) * w + x]; }
};

Shot TakeShot(const std::vector<std::string>& env, const fs::path& png) {
    std::string out;
    Shot s;
    xsession::Run({"import", "-window", "root", png.string()}, env, &out);
    xsession::Run({"convert", png.string(), "-depth", "8", "rgb:" + (png.string() + ".rgb")}, env, &out);
    xsession::Run({"identify", "-format", "%w %h", png.string()}, env, &out);
    std::istringstream(out) >> s.w >> s.h;
    std::ifstream in(png.string() + ".rgb", std::ios::binary);
    unsigned char c[3];
    while (in.read(reinterpret_cast<char*>(c), 3)) s.dark.push_back(c[0] + c[1] + c[2] < 96);
    return s;
}

// Whether the 16 x 16 glyph stands anywhere in the top rows of the screen,
// with blank pixels exactly where the glyph has none.
bool ShowsGlyph(const Shot& s, const std::vector<uint16_t>& rows) {
    if (rows.size() != 16) return false;
    for (int y0 = 0; y0 + 16 <= std::min(s.h, 200); ++y0)
        for (int x0 = 0; x0 + 16 <= std::min(s.w, 400); ++x0) {
            bool all = true;
            for (int r = 0; r < 16 && all; ++r)
                for (int x = 0; x < 16 && all; ++x)
                    all = s.At(x0 + x, y0 + r) == ((rows[static_cast<size_t>(r)] & (0x8000 >> x)) != 0);
            if (all) return true;
        }
    return false;
}

}  // namespace

TEST(GbkEndToEnd, Utf8ChosenFromTheMenuShowsItsTextAndACopyCarriesIt) {
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"xdotool", "xclip", "import", "convert", "identify"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed";
    if (!fs::exists(ORVANE_BIN_DIR "/GBKX16.FON")) GTEST_SKIP() << "the build made no GBKX16.FON here";
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-gbk-e2e", server.Display());
    const fs::path& home = sandbox.root;
    auto env = sandbox.env;

    // 喆镕堃中文, a letter, on the first line; more lines after it.
    const fs::path file = home / "today.txt";
    {
        std::ofstream f(file, std::ios::binary);
        f << "\xE5\x96\x86\xE9\x95\x95\xE5\xA0\x83\xE4\xB8\xAD\xE6\x96\x87 a\n";
        for (int i = 0; i < 5; ++i) f << "\xE4\xB8\xAD\xE6\x96\x87 line " << i << "\n";
    }
    pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", file.string()}, env, (home / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    xsession::Reaper reaper(viewer);
    std::string out;
    ASSERT_EQ(0, xsession::Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Tulvex - "}, env, &out, 15));
    const std::string window = out.substr(0, out.find('\n'));
    const auto zhe = UnifontRows(UNIFONT_HEX, U'\u5586');
    ASSERT_EQ(zhe.size(), 16u);

    // Read as GB, the bytes are no such character.
    Shot shot;
    for (int tries = 0; tries < 25; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        shot = TakeShot(env, home / "as-gb.png");
        if (shot.w * shot.h > 0 && std::count(shot.dark.begin(), shot.dark.end(), true) > 500) break;
    }
    EXPECT_FALSE(ShowsGlyph(shot, zhe)) << "see " << (home / "as-gb.png");

    // Codes, then the fourth item, UTF-8.
    xsession::Run({"xdotool", "mousemove", "--window", window, "300", "300", "click", "3"}, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    xsession::Run({"xdotool", "key", "d"}, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xsession::Run({"xdotool", "key", "Down", "Down", "Down", "Return"}, env, &out);
    bool shown = false;
    for (int tries = 0; tries < 25 && !shown; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        shot = TakeShot(env, home / "as-utf8.png");
        shown = ShowsGlyph(shot, zhe) && ShowsGlyph(shot, UnifontRows(UNIFONT_HEX, U'\u5803'));
    }
    EXPECT_TRUE(shown) << "喆 and 堃 are not on the screen; see " << (home / "as-utf8.png");

    // The first three characters' cells (centres 24, 40 and 56 across, 14
    // down), dragged over and copied to the clipboard.
    xsession::Run({"xdotool", "mousemove", "--window", window, "20", "5", "mousedown", "1", "mousemove", "--window",
                   window, "40", "12", "mousemove", "--window", window, "60", "20", "mouseup", "1"},
                  env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xsession::Run({"xdotool", "mousemove", "--window", window, "300", "300", "click", "3"}, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    xsession::Run({"xdotool", "key", "c"}, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xsession::Run({"xdotool", "key", "l"}, env, &out);
    std::string text, targets;
    for (int tries = 0; tries < 25; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        xsession::Run({"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"}, env, &text, 5);
        if (text == "\xE5\x96\x86\xE9\x95\x95\xE5\xA0\x83") break;
    }
    EXPECT_EQ(text, "\xE5\x96\x86\xE9\x95\x95\xE5\xA0\x83");
    xsession::Run({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}, env, &targets, 5);
    EXPECT_NE(targets.find("text/plain;charset=utf-8"), std::string::npos) << targets;
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;  // the picture is still there

    xsession::Run({"xdotool", "mousemove", "--window", window, "300", "300", "click", "3"}, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    xsession::Run({"xdotool", "key", "f"}, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xsession::Run({"xdotool", "key", "x"}, env, &out);
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10));
    std::ifstream ini(home / "config" / "Orvane.ini");
    const std::string settings(std::istreambuf_iterator<char>(ini), {});
    EXPECT_NE(settings.find("Encoding=UTF-8"), std::string::npos) << settings;
    if (HasFailure() || std::getenv("ORVANE_KEEP_SCREENSHOTS")) std::printf("screenshots in %s\n", home.c_str());
    else fs::remove_all(home);
}
