// A UTF-8 file as a person meets it: opened, shown as garbage under GB,
// then UTF-8 chosen from the menu and its characters on the screen; an area
// of it copied, and its characters read back from the clipboard as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/unifont_hex.h"
#include "support/xsession.h"

namespace fs = std::filesystem;

namespace {

// Whether the 16 x 16 glyph stands somewhere near the top left of the
// screen, dark exactly where the glyph has ink.
bool ShowsGlyph(const xsession::Screen& s, const std::vector<uint16_t>& rows) {
    if (rows.size() != 16 || !s.Ok()) return false;
    for (int y0 = 0; y0 + 16 <= std::min(s.height, 200); ++y0)
        for (int x0 = 0; x0 + 16 <= std::min(s.width, 400); ++x0) {
            bool all = true;
            for (int r = 0; r < 16 && all; ++r)
                for (int x = 0; x < 16 && all; ++x)
                    all = s.IsDark(x0 + x, y0 + r) == ((rows[static_cast<size_t>(r)] & (0x8000 >> x)) != 0);
            if (all) return true;
        }
    return false;
}

// Opens the menu at a point of the window and types the keys of a path
// through it, each once the level it is meant for shows.
bool ChooseFromMenu(const std::vector<std::string>& env, const std::string& window,
                    const std::vector<std::vector<std::string>>& keysPerLevel) {
    xsession::Xdo(env, {"mousemove", "--window", window, "300", "300"});
    xsession::Xdo(env, {"click", "3"});
    for (size_t level = 0; level < keysPerLevel.size(); ++level) {
        if (!xsession::WaitForMenus(env, static_cast<int>(level) + 1)) return false;
        std::vector<std::string> args{"key"};
        args.insert(args.end(), keysPerLevel[level].begin(), keysPerLevel[level].end());
        xsession::Xdo(env, args);
    }
    return xsession::WaitForMenus(env, 0);
}

}  // namespace

// A test body runs only where this machine has what it needs.
class GbkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        for (const char* tool : {"xdotool", "xclip", "import", "convert"})
            ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed";
        if (!fs::exists(ORVANE_BIN_DIR "/GBKX16.FON")) GTEST_SKIP() << "the build made no GBKX16.FON here";
    }
};

TEST_F(GbkEndToEnd, Utf8ChosenFromTheMenuShowsItsTextAndACopyCarriesIt) {
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-gbk-e2e", server.Display());
    const fs::path& home = sandbox.root;
    auto env = sandbox.env;

    // 喆镕堃中文 and a letter on the first line; more lines after it.
    const fs::path file = home / "today.txt";
    {
        std::ofstream f(file, std::ios::binary);
        f << "\xE5\x96\x86\xE9\x95\x95\xE5\xA0\x83\xE4\xB8\xAD\xE6\x96\x87 a\n";
        for (int i = 0; i < 5; ++i) f << "\xE4\xB8\xAD\xE6\x96\x87 line " << i << "\n";
    }
    // A user whose settings predate Detect: the file opens in GB.
    std::ofstream(home / "config" / "Orvane.ini") << "[setting]\nCodeUsed=0\n";
    pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", file.string()}, env, (home / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    xsession::Reaper reaper(viewer);
    const std::string window = xsession::FindWindow(env, "Tulvex - ");
    ASSERT_FALSE(window.empty()) << "no window captioned with the file appeared";
    const auto zhe = UnifontRows(UNIFONT_HEX, U'\u5586'), kun = UnifontRows(UNIFONT_HEX, U'\u5803');
    ASSERT_EQ(zhe.size(), 16u);

    // Read as GB, the bytes are no such character.
    xsession::Screen shot;
    ASSERT_TRUE(xsession::WaitForScreen(
        env, home / "as-gb.png",
        [](const xsession::Screen& s) { return s.Count([&](int x, int y) { return s.IsDark(x, y); }) > 500; }, &shot));
    EXPECT_FALSE(ShowsGlyph(shot, zhe)) << "see " << (home / "as-gb.png");

    // Codes by its mnemonic, then its fourth item, UTF-8.
    ASSERT_TRUE(ChooseFromMenu(env, window, {{"d"}, {"Down", "Down", "Down", "Return"}}));
    EXPECT_TRUE(xsession::WaitForScreen(
        env, home / "as-utf8.png", [&](const xsession::Screen& s) { return ShowsGlyph(s, zhe) && ShowsGlyph(s, kun); },
        &shot))
        << "喆 and 堃 are not on the screen; see " << (home / "as-utf8.png");

    // The first three characters' cells (centres 24, 40 and 56 across, 14
    // down), dragged over and copied to the clipboard.
    xsession::Xdo(env, {"mousemove", "--window", window, "20", "5", "mousedown", "1", "mousemove", "--window", window,
                        "40", "12", "mousemove", "--window", window, "60", "20", "mouseup", "1"});
    ASSERT_TRUE(ChooseFromMenu(env, window, {{"c"}, {"l"}}));
    const std::string want = "\xE5\x96\x86\xE9\x95\x95\xE5\xA0\x83";
    std::string text;
    EXPECT_TRUE(xsession::WaitUntil(
        [&] {
            xsession::Run({"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"}, env, &text, 5);
            return text == want;
        },
        15))
        << "the clipboard holds \"" << text << "\"";
    std::string targets;
    xsession::Run({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}, env, &targets, 5);
    EXPECT_NE(targets.find("text/plain;charset=utf-8"), std::string::npos) << targets;
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;  // the picture is still there

    EXPECT_TRUE(ChooseFromMenu(env, window, {{"f"}, {"x"}}));
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10)) << "the viewer did not end from its Exit command";
    EXPECT_EQ("UTF-8", xsession::IniKeys(home / "config" / "Orvane.ini")["Encoding"]);
    if (HasFailure() || std::getenv("ORVANE_KEEP_SCREENSHOTS")) std::printf("screenshots in %s\n", home.c_str());
    else fs::remove_all(home);
}

// A new user, without settings: a UTF-8 file and then a Big5 file named on
// the command line show their characters with no code chosen, and a copy
// of the first three cells reads back as those characters.
TEST_F(GbkEndToEnd, ANewUserSeesUtf8AndBig5FilesWithoutChoosingACode) {
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-detect-e2e", server.Display());
    const fs::path& home = sandbox.root;
    auto env = sandbox.env;
    ASSERT_FALSE(fs::exists(home / "config" / "Orvane.ini"));

    struct File {
        const char* name;
        std::string bytes;
        char32_t shown;     // a character that must be on the screen
        std::string first;  // the first three characters, as UTF-8
    };
    const File files[] = {
        {"today.txt", "\xE5\x96\x86\xE9\x95\x95\xE5\xA0\x83\xE4\xB8\xAD\xE6\x96\x87 a\n", U'\u5586',
         "\xE5\x96\x86\xE9\x95\x95\xE5\xA0\x83"},                                           // 喆镕堃中文
        {"old.b5", "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5 b\n", U'\u9AD4', "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD"},  // 繁體中文
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const fs::path file = home / f.name;
        std::ofstream(file, std::ios::binary) << f.bytes;
        pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", file.string()}, env, (home / "viewer.log").string());
        ASSERT_GT(viewer, 0);
        xsession::Reaper reaper(viewer);
        const std::string window = xsession::FindWindow(env, "Tulvex - ");
        ASSERT_FALSE(window.empty()) << "no window captioned with the file appeared";
        const auto glyph = UnifontRows(UNIFONT_HEX, f.shown);
        ASSERT_EQ(glyph.size(), 16u);
        const fs::path png = home / (std::string(f.name) + ".png");
        xsession::Screen shot;
        EXPECT_TRUE(xsession::WaitForScreen(env, png, [&](const xsession::Screen& s) { return ShowsGlyph(s, glyph); },
                                            &shot))
            << "see " << png;

        xsession::Xdo(env, {"mousemove", "--window", window, "20", "5", "mousedown", "1", "mousemove", "--window",
                            window, "40", "12", "mousemove", "--window", window, "60", "20", "mouseup", "1"});
        ASSERT_TRUE(ChooseFromMenu(env, window, {{"c"}, {"l"}}));
        std::string text;
        EXPECT_TRUE(xsession::WaitUntil(
            [&] {
                xsession::Run({"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"}, env, &text, 5);
                return text == f.first;
            },
            15))
            << "the clipboard holds \"" << text << "\"";
        EXPECT_TRUE(ChooseFromMenu(env, window, {{"f"}, {"x"}}));
        EXPECT_EQ(0, xsession::WaitFor(viewer, 10)) << "the viewer did not end from its Exit command";
    }
    auto keys = xsession::IniKeys(home / "config" / "Orvane.ini");
    EXPECT_EQ("1", keys["Detect"]);
    EXPECT_EQ("Big5", keys["Encoding"]);
    if (HasFailure() || std::getenv("ORVANE_KEEP_SCREENSHOTS")) std::printf("screenshots in %s\n", home.c_str());
    else fs::remove_all(home);
}
