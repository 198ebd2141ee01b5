// The built viewer as a person uses it: started on the sample text under a
// private X server, looked at, right-clicked, closed from its menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "xsession.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> ReadSection(const fs::path& ini) {
    std::map<std::string, std::string> keys;
    std::ifstream in(ini);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

struct Rgb { int r, g, b; };

// Pixels of a screenshot through ImageMagick, as plain text we can count.
std::vector<Rgb> ScreenPixels(const std::vector<std::string>& env, const fs::path& png, int* width, int* height) {
    std::string out;
    xsession::Run({"import", "-window", "root", png.string()}, env, &out);
    xsession::Run({"convert", png.string(), "-depth", "8", "rgb:" + (png.string() + ".rgb")}, env, &out);
    xsession::Run({"identify", "-format", "%w %h", png.string()}, env, &out);
    std::istringstream(out) >> *width >> *height;
    std::vector<Rgb> px;
    std::ifstream in(png.string() + ".rgb", std::ios::binary);
    unsigned char c[3];
    while (in.read(reinterpret_cast<char*>(c), 3)) px.push_back({c[0], c[1], c[2]});
    return px;
}

int CountDark(const std::vector<Rgb>& px) {
    int n = 0;
    for (const Rgb& p : px) n += (p.r + p.g + p.b) < 96 ? 1 : 0;
    return n;
}

int CountWhite(const std::vector<Rgb>& px) {
    int n = 0;
    for (const Rgb& p : px) n += (p.r == 255 && p.g == 255 && p.b == 255) ? 1 : 0;
    return n;
}

}  // namespace

TEST(ViewerEndToEnd, ShowsTextOpensMenuExitsAndSavesSettings) {
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"xdotool", "import", "convert", "identify"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed to look at the screen";
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";

    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-e2e", server.Display());
    const fs::path& home = sandbox.root;
    auto env = sandbox.env;

    int w = 0, h = 0;
    pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", ORVANE_SAMPLE_GB}, env,
                                   (home / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    // Whatever fails below, the viewer does not outlive the test.
    xsession::Reaper reaper(viewer);
    std::string out;
    ASSERT_EQ(0, xsession::Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Tulvex - "}, env, &out, 15))
        << "no window captioned with the file appeared";
    std::string window = out.substr(0, out.find('\n'));

    // The maximised window covers the bare screen in white, with text in
    // black on it (looked at again for a while, as a busy machine may be
    // slow to show it).
    std::vector<Rgb> shown;
    for (int tries = 0; tries < 25; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        shown = ScreenPixels(env, home / "text.png", &w, &h);
        if (w * h > 0 && CountWhite(shown) > w * h / 2 && CountDark(shown) > 20000) break;
    }
    ASSERT_GT(w * h, 0);
    EXPECT_GT(CountWhite(shown), w * h / 2) << "no window; see " << (home / "text.png");
    EXPECT_GT(CountDark(shown), 20000) << "the window shows no text; see " << (home / "text.png");

    // The right button opens the menu: the screen changes around the point.
    xsession::Run({"xdotool", "mousemove", "--window", window, "300", "300"}, env, &out);
    xsession::Run({"xdotool", "click", "3"}, env, &out);
    int changed = 0;
    for (int tries = 0; tries < 25 && changed <= 1000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto menu = ScreenPixels(env, home / "menu.png", &w, &h);
        ASSERT_EQ(menu.size(), shown.size());
        changed = 0;
        for (size_t i = 0; i < menu.size(); ++i)
            changed += (menu[i].r != shown[i].r || menu[i].g != shown[i].g || menu[i].b != shown[i].b) ? 1 : 0;
    }
    EXPECT_GT(changed, 1000) << "no menu appeared; see " << (home / "menu.png");

    // File, then Exit, by their mnemonics.
    xsession::Run({"xdotool", "key", "f"}, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xsession::Run({"xdotool", "key", "x"}, env, &out);
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10)) << "the viewer did not end from its Exit command";

    auto keys = ReadSection(home / "config" / "Orvane.ini");
    for (const char* key : {"CodeUsed", "FontUsed", "BytePerLine", "LineSpace", "TextColorRed", "TextColorGreen",
                            "TextColorBlue", "BkColorRed", "BkColorGreen", "BkColorBlue"})
        EXPECT_TRUE(keys.count(key)) << key << " missing from Orvane.ini";
    EXPECT_EQ("80", keys["BytePerLine"]);
    EXPECT_EQ("255", keys["BkColorBlue"]);
    // The screenshots stay for a look when the test fails or is asked to keep them.
    if (HasFailure() || std::getenv("ORVANE_KEEP_SCREENSHOTS")) std::printf("screenshots in %s\n", home.c_str());
    else fs::remove_all(home);
}
