// The built viewer on a desktop with a window manager (openbox), as a person
// meets it there: the keys of its commands, a second launch while it runs, a
// file dropped from a file manager, the two options, and Find with Chinese
// typed on the keyboard and through an input method.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>
#include <string>
#include <map>

#include "desktop.h"

namespace fs = std::filesystem;

namespace {

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// Where a window's top-left pixel is on the screen.
Point Origin(const std::string& window, const std::vector<std::string>& env) {
    std::istringstream info(Output({"xwininfo", "-id", window}, env));
    Point p{-1, -1};
    for (std::string line; std::getline(info, line);) {
        if (line.find("Absolute upper-left X:") != std::string::npos)
            p.x = std::atoi(line.substr(line.find(':') + 1).c_str());
        if (line.find("Absolute upper-left Y:") != std::string::npos)
            p.y = std::atoi(line.substr(line.find(':') + 1).c_str());
    }
    return p;
}

// The viewer's pop-up menus on the screen: its shown windows but the main one.
std::vector<std::string> Menus(const Viewer& v) {
    std::vector<std::string> menus;
    for (const std::string& w : xsession::SearchWindows(v.home.env, "orvane", "--class"))
        if (w != v.window) menus.push_back(w);
    return menus;
}

bool MenuOpensAt(const Viewer& v, const Point& at) {
    return PollUntil([&] {
        auto menus = Menus(v);
        return menus.size() == 1 && Origin(menus[0], v.home.env) == at;
    });
}

bool Shown(const Viewer& v, const std::string& caption) {
    return !xsession::SearchWindows(v.home.env, "^" + caption + "$").empty();
}

std::string ClipboardTargets(const Viewer& v) {
    return Output({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}, v.home.env);
}

// The window's pixels, as rows of 0xRRGGBB.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const {
        return px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};
Picture Grab(const Viewer& v) {
    Picture pic;
    const fs::path png = v.home.root / "window.png", rgb = v.home.root / "window.rgb";
    std::string out;
    xsession::Run({"import", "-window", v.window, png.string()}, v.home.env, &out);
    xsession::Run({"convert", png.string(), "-depth", "8", "rgb:" + rgb.string()}, v.home.env, &out);
    std::istringstream(Output({"identify", "-format", "%w %h", png.string()}, v.home.env)) >> pic.width >> pic.height;
    std::ifstream in(rgb, std::ios::binary);
    unsigned char c[3];
    while (in.read(reinterpret_cast<char*>(c), 3)) pic.px.push_back(uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]);
    if (pic.px.size() != static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height)) pic = Picture{};
    return pic;
}

// How many pixels the text of `now` lies left of where it lay in `before`,
// judged on a band of rows clear of the scroll bars; -999 when no shift
// within 64 pixels either way makes them agree.
int ShiftLeft(const Picture& before, const Picture& now) {
    if (before.width != now.width || before.height != now.height || before.width < 300 || before.height < 200)
        return -999;
    const int right = before.width - 100;
    for (int s = -64; s <= 64; ++s) {
        bool same = true;
        for (int y = 0; y < 160 && same; ++y)
            for (int x = 64; x < right && same; ++x) same = now.At(x, y) == before.At(x + s, y);
        if (same) return s;
    }
    return -999;
}

bool ShiftsBy(const Viewer& v, const Picture& before, int pixels) {
    return PollUntil([&] { return ShiftLeft(before, Grab(v)) == pixels; }, 10);
}

// A window's client on the screen: where it starts and how large it is.
struct Rect {
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.x << "," << r.y << " " << r.w << "x" << r.h;
}
Rect Geometry(const std::string& window, const std::vector<std::string>& env) {
    std::istringstream info(Output({"xwininfo", "-id", window}, env));
    Rect r;
    auto number = [](const std::string& line) { return std::atoi(line.substr(line.find(':') + 1).c_str()); };
    for (std::string line; std::getline(info, line);) {
        if (line.find("Absolute upper-left X:") != std::string::npos) r.x = number(line);
        if (line.find("Absolute upper-left Y:") != std::string::npos) r.y = number(line);
        if (line.find("  Width:") != std::string::npos) r.w = number(line);
        if (line.find("  Height:") != std::string::npos) r.h = number(line);
    }
    return r;
}

bool Maximised(const Viewer& v) {
    return Output({"xprop", "-id", v.window, "_NET_WM_STATE"}, v.home.env).find("_NET_WM_STATE_MAXIMIZED_VERT") !=
           std::string::npos;
}

}  // namespace

// A command line that is exactly an option is answered on standard output,
// with no display at all to open a window on; anything else is a file.
TEST(DesktopEndToEnd, OptionsAnswerWithoutAWindow) {
    struct Case {
        const char* option;
        const char* says;
    };
    for (const Case& c : {Case{"--help", "Usage: orvane [FILE]\n"}, Case{"--version", "orvane 1.31\n"}}) {
        auto env = xsession::EnvironmentWith({{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}});
        std::string out;
        EXPECT_EQ(0, xsession::Run({ORVANE_BIN_DIR "/orvane", c.option}, env, &out, 10)) << c.option << ": " << out;
        EXPECT_EQ(out.rfind(c.says, 0), 0u) << c.option << ": " << out;
    }
    std::string out;
    auto env = xsession::EnvironmentWith({{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_NE(0, xsession::Run({ORVANE_BIN_DIR "/orvane", "--help", "me"}, env, &out, 10))
        << "a longer command line is a path, which needs a window: " << out;

    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-options", desk.Display());
    v.Text("--help");
    ASSERT_TRUE(v.Start("./--help", "Tulvex - ./--help")) << v.Log();
    EXPECT_EQ(0, v.Quit());
}

// Every accelerator does its command, the copies only while there is a
// selection to copy, which pressing Ctrl leaves alone; Shift+F10 and the
// Menu key open the menu where the right button would at the top left;
// Left, Right and the wheels move the text by columns.
TEST(DesktopEndToEnd, KeysReachEveryCommand) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-keys", desk.Display());
    // Lines of 200 bytes are wider than the screen, so the text can move sideways.
    std::ofstream(v.home.root / "config" / "Orvane.ini") << "[setting]\nBytePerLine=200\n";
    const fs::path text = v.Text("keys.gb");
    ASSERT_TRUE(v.Start(text.string(), "Tulvex - " + text.string())) << v.Log();
    std::string out;
    xsession::Run({"xdotool", "windowactivate", "--sync", v.window}, v.home.env, &out);
    const Point client = Origin(v.window, v.home.env);

    for (const char* key : {"shift+F10", "Menu"}) {
        v.Keys(key);
        EXPECT_TRUE(MenuOpensAt(v, client)) << key << " opened no menu at the client's corner";
        v.Keys("Escape");
        EXPECT_TRUE(PollUntil([&] { return Menus(v).empty(); })) << key;
    }

    // F1 shows the usage box; Return closes it. Each box below also proves
    // that every key before it was handled.
    auto usage = [&] {
        v.Keys("F1");
        bool shown = PollUntil([&] { return Shown(v, "Orvane v1.31"); });
        v.Keys("Return");
        return shown && PollUntil([&] { return !Shown(v, "Orvane v1.31"); });
    };
    EXPECT_TRUE(usage());

    // Without a selection Ctrl+C and Ctrl+S do nothing.
    v.Keys("ctrl+c ctrl+s");
    EXPECT_TRUE(usage()) << "a save dialog would have taken F1";
    EXPECT_EQ(ClipboardTargets(v).find("image/"), std::string::npos);

    auto select = [&] {
        xsession::Run({"xdotool", "mousemove", "--window", v.window, "40", "40", "mousedown", "1", "mousemove",
                       "--window", v.window, "200", "120", "mouseup", "1"},
                      v.home.env, &out);
    };
    select();
    v.Keys("ctrl+c");
    EXPECT_TRUE(PollUntil([&] { return ClipboardTargets(v).find("image/bmp") != std::string::npos; }))
        << "Ctrl+C copied nothing";
    select();
    v.Keys("ctrl+s");
    EXPECT_TRUE(PollUntil([&] { return Shown(v, "Save As"); })) << "Ctrl+S showed no save dialog";
    v.Keys("Escape");
    EXPECT_TRUE(PollUntil([&] { return !Shown(v, "Save As"); }));
    v.Keys("ctrl+o");
    EXPECT_TRUE(PollUntil([&] { return Shown(v, "Open"); })) << "Ctrl+O showed no open dialog";
    v.Keys("Escape");
    EXPECT_TRUE(PollUntil([&] { return !Shown(v, "Open"); }));

    // Sideways, a column at a time: Right shows how wide one is.
    xsession::Run({"xdotool", "mousemove", "--window", v.window, "300", "300"}, v.home.env, &out);
    Picture start = Grab(v);
    v.Keys("Right");
    int column = 0;
    EXPECT_TRUE(PollUntil([&] { return (column = ShiftLeft(start, Grab(v))) > 0; }, 10)) << "Right";
    EXPECT_TRUE(column == 8 || column == 16) << column;
    xsession::Run({"xdotool", "click", "7"}, v.home.env, &out);  // the wheel tilted right
    EXPECT_TRUE(ShiftsBy(v, start, 4 * column)) << "the horizontal wheel";
    xsession::Run({"xdotool", "keydown", "shift", "click", "4", "keyup", "shift"}, v.home.env, &out);
    EXPECT_TRUE(ShiftsBy(v, start, column)) << "Shift with the wheel turned away";
    v.Keys("Left");
    EXPECT_TRUE(ShiftsBy(v, start, 0)) << "Left";

    EXPECT_EQ(0, v.Quit()) << "Ctrl+Q did not end the viewer";
}

// A second launch ends at once with 0 and its file, named relative to its own
// folder or by a file:// address, shows in the running window, which comes
// to the front.
TEST(DesktopEndToEnd, ASecondLaunchShowsItsFileInTheRunningWindow) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-second", desk.Display());
    const fs::path first = v.Text("first.gb"), other = v.Text("other.gb"), spaced = v.Text("third one.gb");
    ASSERT_TRUE(v.Start(first.string(), "Tulvex - " + first.string())) << v.Log();
    std::string out;

    struct Case {
        std::string arg;
        fs::path shows;
    };
    for (const Case& c : {Case{"other.gb", other}, Case{"file://" + v.dir.string() + "/third%20one.gb", spaced}}) {
        xsession::Run({"xdotool", "windowminimize", "--sync", v.window}, v.home.env, &out);
        EXPECT_EQ(0, xsession::Run({"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", v.dir.string(),
                                    ORVANE_BIN_DIR "/orvane", c.arg},
                                   v.home.env, &out, 10))
            << c.arg << ": " << out;
        EXPECT_TRUE(v.CaptionBecomes("Tulvex - " + c.shows.string())) << c.arg << " shows " << v.Caption();
        EXPECT_TRUE(PollUntil([&] {
            return Output({"xdotool", "getactivewindow"}, v.home.env) == v.window;
        })) << "the running window did not come to the front";
    }
    EXPECT_EQ(1, std::distance(fs::directory_iterator(v.home.root / "run"), fs::directory_iterator()) - 1)
        << "the run folder holds the lock and the hand-over folder only";

    EXPECT_EQ(0, v.Quit());
    // With nobody running, a launch is a first launch again.
    Viewer again("orvane-second", desk.Display());
    const fs::path alone = again.Text("other.gb");
    ASSERT_TRUE(again.Start(alone.string(), "Tulvex - " + alone.string())) << again.Log();
    EXPECT_EQ(0, again.Quit());
}

// Local files dropped through XDND open (the first of several); an address
// of another kind is refused and the window keeps its file.
TEST(DesktopEndToEnd, DroppedFilesOpen) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-drop", desk.Display());
    const fs::path first = v.Text("first.gb"), dropped = v.Text("dropped one.gb"), second = v.Text("second.gb");
    ASSERT_TRUE(v.Start(first.string(), "Tulvex - " + first.string())) << v.Log();
    std::string out;

    EXPECT_EQ(2, xsession::Run({XDND_DROP, v.window, "http://example.com/remote.gb"}, v.home.env, &out)) << out;
    EXPECT_EQ(0, xsession::Run({XDND_DROP, v.window, "file://" + v.dir.string() + "/dropped%20one.gb",
                                "file://" + second.string()},
                               v.home.env, &out))
        << out;
    EXPECT_TRUE(v.CaptionBecomes("Tulvex - " + dropped.string())) << v.Caption();

    EXPECT_EQ(0, v.Quit());
}

// What a desktop program keeps: moved and resized, the window comes back
// there in the next run, and maximised, maximised; the file chosen from
// Recent opens at the line it was left at.
TEST(DesktopEndToEnd, TheWindowKeepsItsPlaceAndTheFileItsLineAcrossRuns) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("1024x768x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-place", desk.Display());
    const fs::path text = v.Text("kept.gb");
    std::string out;

    // A first run with a file shows it maximised; the user restores, moves
    // and sizes the window and pages down.
    ASSERT_TRUE(v.Start(text.string(), "Tulvex - " + text.string())) << v.Log();
    EXPECT_TRUE(PollUntil([&] { return Maximised(v); })) << "a first run with a file is maximised";
    xsession::Run({"wmctrl", "-i", "-r", v.window, "-b", "remove,maximized_vert,maximized_horz"}, v.home.env, &out);
    ASSERT_TRUE(PollUntil([&] { return !Maximised(v); }));
    xsession::Run({"xdotool", "windowsize", "--sync", v.window, "520", "410"}, v.home.env, &out);
    xsession::Run({"xdotool", "windowmove", "--sync", v.window, "130", "90"}, v.home.env, &out);
    Rect placed;
    ASSERT_TRUE(PollUntil([&] {
        placed = Geometry(v.window, v.home.env);
        return placed.w == 520 && placed.h == 410 && placed.x > 100;
    })) << Geometry(v.window, v.home.env);
    xsession::Run({"xdotool", "mousemove", "--window", v.window, "200", "200"}, v.home.env, &out);
    const Picture top = Grab(v);
    v.Keys("Next Next");
    Picture paged;
    EXPECT_TRUE(PollUntil([&] { return (paged = Grab(v)).px != top.px; })) << "Page Down did not scroll";
    EXPECT_EQ(0, v.Quit());

    // Started without a file, the window is where it was; Recent's first
    // item is the file, at the page it was left at.
    Viewer second("orvane-place", desk.Display());
    second.home = v.home;
    second.dir = v.dir;
    second.pid =
        xsession::Spawn({ORVANE_BIN_DIR "/orvane"}, second.home.env, (second.home.root / "viewer.log").string());
    second.window = xsession::FindWindow(second.home.env, "^Tulvex v1.31$");
    ASSERT_FALSE(second.window.empty()) << second.Log();
    ASSERT_TRUE(PollUntil([&] { return Shown(second, "Orvane v1.31"); })) << "the usage of a start without a file";
    second.Keys("Return");
    ASSERT_TRUE(PollUntil([&] { return !Shown(second, "Orvane v1.31"); }));
    EXPECT_FALSE(Maximised(second));
    EXPECT_EQ(Geometry(second.window, second.home.env), placed);
    xsession::Run({"xdotool", "windowactivate", "--sync", second.window}, second.home.env, &out);
    second.Keys("shift+F10 f r 1");
    ASSERT_TRUE(second.CaptionBecomes("Tulvex - " + text.string())) << second.Caption();
    xsession::Run({"xdotool", "mousemove", "--window", second.window, "200", "200"}, second.home.env, &out);
    EXPECT_TRUE(PollUntil([&] { return Grab(second).px == paged.px; })) << "Recent did not open at the page left";

    // Maximised at the end of a run, it starts maximised.
    xsession::Run({"wmctrl", "-i", "-r", second.window, "-b", "add,maximized_vert,maximized_horz"}, second.home.env,
                  &out);
    ASSERT_TRUE(PollUntil([&] { return Maximised(second); }));
    EXPECT_EQ(0, second.Quit());
    Viewer third("orvane-place", desk.Display());
    third.home = v.home;
    third.dir = v.dir;
    ASSERT_TRUE(third.Start(text.string(), "Tulvex - " + text.string())) << third.Log();
    EXPECT_TRUE(PollUntil([&] { return Maximised(third); }));
    // Restored, it takes back the rectangle of the first run.
    xsession::Run({"wmctrl", "-i", "-r", third.window, "-b", "remove,maximized_vert,maximized_horz"}, third.home.env,
                  &out);
    EXPECT_TRUE(PollUntil([&] { return Geometry(third.window, third.home.env) == placed; }))
        << Geometry(third.window, third.home.env) << " is not " << placed;
    EXPECT_EQ(0, third.Quit());
}

// The desktop knows the window by its class, and a logout or a kill keeps
// what the user chose; so does a display that goes away.
TEST(DesktopEndToEnd, TheClassNamesTheProgramAndTheSessionsEndKeepsTheChoices) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("1024x768x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-term", desk.Display());
    const fs::path text = v.Text("term.gb");
    ASSERT_TRUE(v.Start(text.string(), "Tulvex - " + text.string())) << v.Log();
    EXPECT_EQ(Output({"xprop", "-id", v.window, "WM_CLASS"}, v.home.env), "WM_CLASS(STRING) = \"orvane\", \"Orvane\"");

    // Page Setup: the width edit at (64, 11) dialog units, 26 wide.
    std::string out;
    v.Keys("shift+F10");
    ASSERT_TRUE(xsession::WaitForMenus(v.home.env, 1)) << "no menu appeared";
    v.Keys("p");
    const std::string page = xsession::FindWindow(v.home.env, "Page Setup");
    ASSERT_FALSE(page.empty()) << "Page Setup did not open";
    ASSERT_TRUE(xsession::WaitForFocus(v.home.env, page));
    xsession::Run({"xdotool", "mousemove", "--window", page, "150", "34", "click", "1"}, v.home.env, &out);
    v.Keys("End BackSpace BackSpace");
    xsession::Run({"xdotool", "type", "20"}, v.home.env, &out);
    v.Keys("Return");
    ASSERT_TRUE(xsession::WindowGone(v.home.env, "Page Setup"));
    ASSERT_EQ(kill(v.pid, SIGTERM), 0);
    EXPECT_EQ(xsession::WaitFor(v.pid, 15), 0) << v.Log();
    v.pid = -1;
    EXPECT_EQ(xsession::IniKeys(v.home.root / "config" / "Orvane.ini")["BytePerLine"], "40");
    EXPECT_FALSE(fs::exists(v.home.root / "run" / "orvane.handover" / "socket"));

    // The display goes: the run still writes its choices.
    fs::remove(v.home.root / "config" / "Orvane.ini");
    Viewer lost("orvane-term", desk.Display());
    lost.home = v.home;
    lost.dir = v.dir;
    ASSERT_TRUE(lost.Start(text.string(), "Tulvex - " + text.string())) << lost.Log();
    desk.Stop();
    EXPECT_NE(xsession::WaitFor(lost.pid, 15), -1) << "the viewer outlived its display";
    lost.pid = -1;
    // The ten keys and Detect, which a start without settings turns on.
    EXPECT_EQ(xsession::IniKeys(lost.home.root / "config" / "Orvane.ini").size(), 11u) << lost.Log();
}

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// The top of the band over a hit that starts after "ab: " (32 pixels, from
// 16 in): its spacing rows show inverted, black where the page is white;
// -1 when there is none.
int BandTop(const Picture& p) {
    for (int y = 0; y + 22 <= p.height; ++y)
        if (p.At(50, y) == kBlack && p.At(50, y + 3) == kBlack && p.At(44, y) == kWhite) return y;
    return -1;
}

// The environment env with these variables set.
std::vector<std::string> With(std::vector<std::string> env, const std::map<std::string, std::string>& set) {
    for (const auto& [k, v] : set) {
        std::erase_if(env, [&](const std::string& e) { return e.rfind(k + "=", 0) == 0; });
        env.push_back(k + "=" + v);
    }
    return env;
}

// Find as a person uses it: Ctrl+F, 中文 typed, Enter: the band stands over
// the first hit; F3 moves it to the next, out of view before; the band's
// text is the primary selection, as xclip reads it.
TEST(DesktopEndToEnd, FindTypedChineseShowsTheBandAndF3MovesIt) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-find", desk.Display());
    // 中文 in GB2312 on lines 3 and 60, after four single bytes.
    std::string text;
    for (int i = 0; i < 100; ++i) text += (i == 3 || i == 60) ? "ab: \xD6\xD0\xCE\xC4\n" : "line\n";
    const fs::path file = v.dir / "find.gb";
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_TRUE(v.Start(file.string(), "Tulvex - " + file.string())) << v.Log();
    std::string out;
    xsession::Run({"xdotool", "windowactivate", "--sync", v.window}, v.home.env, &out);

    // xdotool types a character no key has by mapping it to a spare key
    // first, and a key sent right after a change of the map can reach the
    // program before the new map does, bringing no text or another. So two
    // spare keys type 中 and 文 from before the dialog opens: the viewer
    // takes the new map before it takes Ctrl+F.
    std::vector<std::string> spare;
    std::istringstream map(Output({"xmodmap", "-pke"}, v.home.env));
    for (std::string line; std::getline(map, line) && spare.size() < 2;) {
        std::istringstream words(line);
        std::string keycode, code, equals, keysym;
        if (words >> keycode >> code >> equals && keycode == "keycode" && equals == "=" && !(words >> keysym))
            spare.push_back(code);
    }
    ASSERT_EQ(spare.size(), 2u) << "no two spare keys in the keyboard map";
    ASSERT_EQ(0, xsession::Run({"xmodmap", "-e", "keycode " + spare[0] + " = U4E2D", "-e",
                                "keycode " + spare[1] + " = U6587"},
                               v.home.env, &out))
        << out;

    v.Keys("ctrl+f");
    ASSERT_TRUE(PollUntil([&] { return Shown(v, "Find"); })) << "Ctrl+F showed no Find dialog";
    const std::string dialog = xsession::FindWindow(v.home.env, "^Find$");
    ASSERT_TRUE(PollUntil([&] { return Output({"xdotool", "getactivewindow"}, v.home.env) == dialog; }));
    v.Keys("U4E2D U6587 Return");

    // Lines are 22 pixels high (16 and a spacing of 6 above the glyphs); the
    // text starts 16 pixels in and "ab: " takes 32. The spacing rows of the
    // band show inverted: black where the page is white. The dialog covers
    // the middle of the window, so the band is looked for at its left end.
    auto bandTop = BandTop;
    Picture first;
    EXPECT_TRUE(PollUntil([&] { return bandTop(first = Grab(v)) == 3 * 22; }))
        << "no band over the first hit; band at " << bandTop(first);
    EXPECT_EQ(kBlack, first.At(48, 66));
    EXPECT_EQ(kWhite, first.At(46, 66)) << "the band starts at the hit";
    EXPECT_EQ(kBlack, first.At(79, 66));
    EXPECT_EQ(kWhite, first.At(81, 66)) << "the band ends with the hit";
    const fs::path shot = v.home.root / "find-first.png";
    xsession::Run({"import", "-window", "root", shot.string()}, v.home.env, &out);

    EXPECT_TRUE(PollUntil([&] { return Output({"xclip", "-selection", "primary", "-o"}, v.home.env) == "中文"; }))
        << "the band is not the primary selection";

    v.Keys("F3");
    Picture next;
    EXPECT_TRUE(PollUntil([&] {
        const int top = bandTop(next = Grab(v));
        return top > 0 && top != 3 * 22 && top % 22 == 0;
    })) << "F3 did not move the band; band at "
        << bandTop(next);
    EXPECT_EQ("中文", Output({"xclip", "-selection", "primary", "-o"}, v.home.env));

    v.Keys("Escape");
    EXPECT_TRUE(PollUntil([&] { return !Shown(v, "Find"); }));
    EXPECT_EQ(0, v.Quit());
}

// An input method's committed string reaches the edit: fcitx5 with its
// pinyin engine, on a session bus of the test's own, turns "zhongwen" and
// Space into 中文, which Find Next then finds.
TEST(DesktopEndToEnd, AnInputMethodsCommittedStringIsFound) {
    if (!HaveTools()) GTEST_SKIP() << "the desktop tools are not installed";
    for (const char* tool : {"fcitx5", "fcitx5-remote", "dbus-daemon", "dbus-send"})
        if (!xsession::HaveProgram(tool))
            GTEST_SKIP() << "no input method to test with: " << tool
                         << " is missing (fcitx5, fcitx5-chinese-addons, fcitx5-frontend-qt6, dbus)";
    Desktop desk("800x600x24");
    ASSERT_TRUE(desk.Ok()) << "no X server with openbox";
    Viewer v("orvane-im", desk.Display());
    const fs::path config = v.home.root / "config";
    fs::create_directories(config / "fcitx5");
    std::ofstream(config / "fcitx5" / "profile") << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                                                    "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                                                    "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
                                                    "[GroupOrder]\n0=Default\n";
    // The bus and the input method keep to the test's home.
    std::vector<std::string> env = With(v.home.env, {{"HOME", v.home.root.string()},
                                                     {"XDG_DATA_HOME", (v.home.root / "data").string()},
                                                     {"XDG_CACHE_HOME", (v.home.root / "cache").string()}});
    std::string out;
    xsession::SessionBus bus(env, (v.home.root / "bus.log").string());
    ASSERT_TRUE(bus.Ok()) << "no session bus came up";
    env = bus.Env(env);
    const pid_t im = xsession::Spawn({"fcitx5", "--replace"}, env, (v.home.root / "fcitx5.log").string());
    // The input method ends before its bus.
    struct Stop {
        pid_t im;
        ~Stop() {
            if (im > 0) kill(im, SIGTERM);
            if (im > 0) xsession::WaitFor(im, 5);
        }
    } stop{im};
    auto state = [&] { return Output({"fcitx5-remote"}, env); };
    auto running = [&] {
        return Output({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus.NameHasOwner", "string:org.fcitx.Fcitx5"},
                      env)
                   .find("boolean true") != std::string::npos;
    };
    if (!PollUntil(running, 20))
        GTEST_SKIP() << "fcitx5 did not start (fcitx5-remote: " << state() << ", bus " << bus.Address()
                     << "): " << Output({"tail", "-5", (v.home.root / "fcitx5.log").string()}, env);

    v.home.env = With(env, {{"QT_IM_MODULE", "fcitx"}, {"XMODIFIERS", "@im=fcitx"}});
    const fs::path file = v.dir / "im.gb";
    std::ofstream(file, std::ios::binary) << "line\nab: \xD6\xD0\xCE\xC4\nline\n";
    ASSERT_TRUE(v.Start(file.string(), "Tulvex - " + file.string())) << v.Log();
    xsession::Run({"xdotool", "windowactivate", "--sync", v.window}, v.home.env, &out);
    v.Keys("ctrl+f");
    ASSERT_TRUE(PollUntil([&] { return Shown(v, "Find"); })) << "Ctrl+F showed no Find dialog";
    const std::string dialog = xsession::FindWindow(v.home.env, "^Find$");
    ASSERT_TRUE(PollUntil([&] { return Output({"xdotool", "getactivewindow"}, v.home.env) == dialog; }));
    // Pinyin on for the edit that has the focus, then the syllables and
    // Space, which commits the first candidate. The input method hears of
    // the edit's focus over the bus a moment after the window has it: keys
    // typed before that pass it by, so a string that found nothing ("Cannot
    // find", closed with Return) is cleared and typed again, a few times.
    Picture shown;
    bool found = false;
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
        ASSERT_TRUE(PollUntil([&] {
            Output({"fcitx5-remote", "-o"}, env);
            return state() == "2";
        })) << "the pinyin engine did not come on";
        xsession::Run({"xdotool", "type", "--delay", "80", "zhongwen"}, v.home.env, &out);
        v.Keys("space");
        v.Keys("Return");
        found = PollUntil([&] { return BandTop(shown = Grab(v)) == 22; }, 5);
        if (!found) {
            if (PollUntil([&] { return Shown(v, "Find") && Output({"xdotool", "getactivewindow"}, v.home.env) != dialog; }, 2))
                v.Keys("Return");
            v.Keys("End shift+Home Delete");
        }
    }
    EXPECT_TRUE(found) << "the committed string found no hit; band at " << BandTop(shown);
    EXPECT_EQ(0, v.Quit());
}
