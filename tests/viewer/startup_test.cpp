// Start-up, the command line, a second copy, missing fonts and shutdown.
#include <fstream>

#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "support/crafted_fon.h"
#include "wintest/answerer.h"
#include "wintest/counts.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

// Compared character for character with the recorded box, so a change to the program's message has
// to be made here as well.
const char* const kUsage =
    "RIGHT click to pop-up the MEMU;\n"
    "click <File/Open> to open a GB or HZ file;\n"
    "click <File/Exit> to exit;\n"
    "drag LEFT mouse button to select an area;\n"
    "click <Copy/to Clipborad> to copy to clipboard;\n"
    "click <Copy/to .DIB file> to copy to a bitmap file;\n"
    "cilck <Codes> to change between GB & HZ.\n"
    "cilck <Fonts> to change between JianTi & FanTi.\n"
    "cilck <Colors> to change Text & Bk colors.\n"
    "cilck <Page> to set line width & line space.\n";

// Two GB2312 characters and a letter on each of three lines.
const char* const kSmallText = "\xB0\xA1\xD6\xD0x\n\xB0\xA1\n\xD6\xD0\n";

// The buffer takes 299 characters and the NUL. A longer caption would be cut and no longer match,
// which limits how deep a sandbox path may be.
std::string Caption() {
    char text[300] = "";
    GetWindowText(MainWindow, text, sizeof text);
    return text;
}

// Judged by size, with some room for borders and bars: on a screen of 800 by 600 the window must
// be at least 784 wide and 536 high.
bool Maximised() {
    RECT r{};
    GetWindowRect(MainWindow, &r);
    return r.right - r.left >= GetSystemMetrics(SM_CXSCREEN) - 16 &&
           r.bottom - r.top >= GetSystemMetrics(SM_CYSCREEN) - 64;
}

// Uses EXPECT throughout, so one run reports every field that differs. The owner is MainWindow for
// boxes shown over the window and 0 for those shown when there is none.
void ExpectBox(const RecordedCall& box, const std::string& text, const std::string& caption, UINT style, HWND owner) {
    EXPECT_EQ(text, box.text);
    EXPECT_EQ(caption, box.caption);
    EXPECT_EQ(style, box.style);
    EXPECT_EQ(owner, box.window);
}

}  // namespace

// ---------------------------------------------------------------- with and without a file

TEST(Startup, WithoutFileShowsTheWindowAndTheUsage) {
    Sandbox sb({FontFile::Gbj16});
    EXPECT_TRUE(sb.RunChild("StartWithoutFile"));
    // The sandbox began without a settings file, so all ten keys were written by the exit.
    EXPECT_EQ(10u, sb.IniKeys().size());
}

TEST(InChild, StartWithoutFile) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    int code = RunViewer({}, {[] {
                             auto boxes = PlatformTest_RecordedOf("MessageBox");
                             // Guards the index on the next line. A failed ASSERT leaves just this
                             // lambda, so the program still closes and its exit code is still
                             // checked.
                             ASSERT_EQ(1u, boxes.size());
                             ExpectBox(boxes[0], kUsage, "Orvane v1.31", MB_ICONINFORMATION, MainWindow);
                             EXPECT_TRUE(IsWindowVisible(MainWindow));
                             EXPECT_FALSE(Maximised());
                             EXPECT_EQ("Tulvex v1.31", Caption());
                             EXPECT_FALSE(TextDocument.Loaded);
                             // Nothing to scroll and nothing but the background.
                             EXPECT_FALSE(PlatformTest_ScrollBarShown(MainWindow, SB_VERT));
                             EXPECT_FALSE(PlatformTest_ScrollBarShown(MainWindow, SB_HORZ));
                             std::vector<uint32_t> px;
                             int32_t w = 0, h = 0;
                             ASSERT_TRUE(PlatformTest_WindowPixels(MainWindow, &px, &w, &h));
                             // Without this an empty window would pass, as the loop over its
                             // pixels would have nothing to look at.
                             ASSERT_GT(w * h, 0);
                             // The mask drops the top byte, which is no part of the colour. White
                             // is the default background of 255, 255, 255, and the ASSERT stops at
                             // the first pixel that differs instead of reporting thousands.
                             for (uint32_t p : px) ASSERT_EQ(0xFFFFFFu, p & 0xFFFFFFu);
                             // The program's icons are in its resources, the main one on its class.
                             EXPECT_NE(0, GetClassWord(MainWindow, GCW_HICON));
                             for (const char* name : {"MainIcon", "YinIcon1", "YinIcon2"}) {
                                 HICON icon = LoadIcon(ProgramInstance, name);
                                 EXPECT_NE(0, icon) << name;
                                 DestroyIcon(icon);
                             }
                         }});
    EXPECT_EQ(0, code);
}

// The whole command line is the path: blanks between arguments stay, and a
// quoted path with blanks is the same path.
TEST(Startup, CommandLineIsTheWholePath) {
    // Two runs. The first passes a path with two blanks as one argument. The second passes the
    // path with one blank as two arguments, which the program has to join again with a single
    // blank.
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("my  file.gb", kSmallText);
    EXPECT_TRUE(sb.RunChild("StartWithFile", {{"ORVANE_ARGS", file.string()}, {"ORVANE_EXPECT", file.string()}}));
    fs::path single = sb.AddFile("my file.gb", kSmallText);
    std::string dir = sb.Root().string();
    EXPECT_TRUE(
        sb.RunChild("StartWithFile", {{"ORVANE_ARGS", dir + "/my\tfile.gb"}, {"ORVANE_EXPECT", single.string()}}));
}

// ORVANE_ARGS holds the arguments separated by tabs; ORVANE_EXPECT the path
// the caption must show.
TEST(InChild, StartWithFile) {
    CHILD_ONLY();
    std::vector<std::string> args;
    std::string all = ChildArg("ORVANE_ARGS");
    // The condition is <= so that an empty last field still counts as an argument. For "a\tb" the
    // first pass takes "a" and sets start to 2, the second takes "b" and sets it to 4, past the
    // size of 3. An empty text gives one empty argument.
    for (size_t start = 0; start <= all.size();) {
        size_t tab = all.find('\t', start);
        if (tab == std::string::npos) tab = all.size();
        args.push_back(all.substr(start, tab - start));
        start = tab + 1;
    }
    int code = RunViewer(args, {[] {
                             // No answer is scripted in this test, as a start that loads its file
                             // shows no box.
                             EXPECT_TRUE(PlatformTest_RecordedOf("MessageBox").empty());
                             EXPECT_TRUE(TextDocument.Loaded);
                             // Each of the three lines in kSmallText ends in a newline, so the
                             // last newline must not open a fourth line.
                             EXPECT_EQ(3, TextDocument.LineCount);
                             EXPECT_EQ("Tulvex - " + ChildArg("ORVANE_EXPECT"), Caption());
                             EXPECT_TRUE(IsWindowVisible(MainWindow));
                             // A start with a file maximises the window, while the starts without
                             // one expect the opposite.
                             EXPECT_TRUE(Maximised());
                         }});
    EXPECT_EQ(0, code);
}

TEST(Startup, MissingFileTellsThenShowsTheUsage) {
    Sandbox sb({FontFile::Gbj16});
    EXPECT_TRUE(sb.RunChild("StartWithMissingFile"));
    EXPECT_EQ(10u, sb.IniKeys().size());
}

TEST(InChild, StartWithMissingFile) {
    CHILD_ONLY();
    // One answer for each box: the first for the error, the second for the usage text that follows
    // it.
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    // Lies in the sandbox, where nothing creates it, so the open fails on every machine.
    std::string missing = (ChildSandbox() / "no such.gb").string();
    int code = RunViewer({missing}, {[&] {
                             auto boxes = PlatformTest_RecordedOf("MessageBox");
                             // Both boxes are indexed below, and their order matters: the error
                             // comes before the usage text.
                             ASSERT_EQ(2u, boxes.size());
                             ExpectBox(boxes[0], "Can't open file " + missing, missing, MB_ICONHAND, MainWindow);
                             ExpectBox(boxes[1], kUsage, "Orvane v1.31", MB_ICONINFORMATION, MainWindow);
                             EXPECT_TRUE(IsWindowVisible(MainWindow));
                             EXPECT_FALSE(Maximised());
                             // After the failed open the state is that of a start without a file,
                             // down to the plain caption.
                             EXPECT_FALSE(TextDocument.Loaded);
                             EXPECT_EQ("Tulvex v1.31", Caption());
                         }});
    EXPECT_EQ(0, code);
}

// ---------------------------------------------------------------- a second copy

// A first copy with no display of its own (Qt's offscreen platform, as every
// case here runs) can show nobody a handed-over file: a second copy is not
// handed to it and starts on its own, with its window and its file, and the
// first keeps running undisturbed.
TEST(Startup, BesideAFirstCopyWithoutADisplayASecondCopyStartsOnItsOwn) {
    Sandbox sb({FontFile::Gbj16});
    sb.RemoveIni();
    fs::path file = sb.AddFile("a.gb", kSmallText);
    fs::path release = sb.Root() / "release";
    int first = sb.StartChild("HoldOpen", {{"ORVANE_FILE", file.string()}, {"ORVANE_RELEASE", release.string()}});
    // The first copy says when its window stands.
    fs::path ready = sb.Root() / "ready";
    for (int i = 0; i < 3000 && !fs::exists(ready); ++i) usleep(10000);
    ASSERT_TRUE(fs::exists(ready)) << "the first copy did not start";

    EXPECT_TRUE(sb.RunChild("SecondCopy", {{"ORVANE_FILE", file.string()}}));

    std::ofstream(release) << "go";
    EXPECT_TRUE(sb.WaitChild(first, "HoldOpen"));
    EXPECT_EQ(11u, sb.IniKeys().size());  // the ten and Detect, on for a first start
}

TEST(InChild, HoldOpen) {
    CHILD_ONLY();
    fs::path release = ChildArg("ORVANE_RELEASE");
    // Steps run inside the message loop, so "ready" appears only once the window of this copy is
    // up.
    std::vector<Step> steps = {[] { std::ofstream(ChildSandbox() / "ready") << "up"; }};
    // Each idle moment looks for the release; the loop keeps running meanwhile.
    for (int i = 0; i < 600; ++i)
        steps.push_back([release] {
            // While there is no release each step sleeps 30 ms, so 600 of them hold the window for
            // about 18 seconds. Once the file exists the remaining steps do nothing and the
            // program closes soon.
            if (!fs::exists(release)) usleep(30000);
        });
    bool released = false;
    // Separates a real release from steps that simply ran out, in which case the second copy may
    // not have met a running one.
    steps.push_back([&] { released = fs::exists(release); });
    int code = RunViewer({ChildArg("ORVANE_FILE")}, steps);
    EXPECT_TRUE(released);
    EXPECT_EQ(0, code);
}

TEST(InChild, SecondCopy) {
    CHILD_ONLY();
    bool ranLoop = false;
    int code = RunViewer({ChildArg("ORVANE_FILE")}, {[&] {
                             ranLoop = true;
                             EXPECT_TRUE(IsWindowVisible(MainWindow));
                             EXPECT_TRUE(TextDocument.Loaded);
                         }});
    EXPECT_EQ(0, code);
    EXPECT_TRUE(ranLoop) << "the second copy did not start on its own";
}

// ---------------------------------------------------------------- font sets

TEST(Startup, NoFontSetTellsAndWritesNothing) {
    Sandbox sb({});
    // A value other than the default 6, so a rewrite with defaults would show.
    sb.WriteIni(IniText({{"LineSpace", "9"}}));
    EXPECT_TRUE(sb.RunChild("StartsNoWindow", {{"ORVANE_BOX", "NO chinese font available!"}}));
    // Compares the text of the file and not its keys, so even a rewrite with equal values in
    // another layout is noticed.
    EXPECT_EQ(IniText({{"LineSpace", "9"}}), [&] {
        std::ifstream in(sb.Ini());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
}

TEST(Startup, SetThatFailsToLoadTellsAndWritesNothing) {
    Sandbox sb({FontFile::BrokenGbj16});
    sb.RemoveIni();
    EXPECT_TRUE(sb.RunChild("StartsNoWindow", {{"ORVANE_BOX", "Error init chinese fonts!"}}));
    EXPECT_FALSE(fs::exists(sb.Ini()));
}

// A set file of a few hundred kilobytes whose faces would need more glyph
// memory than any set may have is a set that failed to load.
TEST(Startup, SetThatWouldNeedTooMuchMemoryFailsToLoad) {
    Sandbox sb({FontFile::Gbf16});
    sb.RemoveIni();
    CraftedFon fon;
    fon.faces = 9;  // 72 MiB of glyphs
    fon.width = 512;
    fon.height = 512;
    fon.name = "GBJ16_01";
    std::ofstream(sb.Root() / "lib" / "GBJ16.FON", std::ios::binary) << CraftedFonImage(fon);
    EXPECT_TRUE(sb.RunChild("StartsNoWindow", {{"ORVANE_BOX", "Error init chinese fonts!"}}));
    EXPECT_FALSE(fs::exists(sb.Ini()));
}

// Shared by the tests whose start ends before a window exists. ORVANE_BOX carries the message
// expected by the caller.
TEST(InChild, StartsNoWindow) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    bool ranLoop = false;
    int code = RunViewer({}, {[&] { ranLoop = true; }});
    EXPECT_EQ(0, code);
    EXPECT_FALSE(ranLoop);
    EXPECT_EQ(0, MainWindow);
    auto boxes = PlatformTest_RecordedOf("MessageBox");
    ASSERT_EQ(1u, boxes.size());
    ExpectBox(boxes[0], ChildArg("ORVANE_BOX"), "== Error ==", MB_ICONHAND, 0);
    // Nothing may be left behind by a failed start, including faces loaded before the failure.
    EXPECT_EQ(0, PlatformLiveCount(ObjectKind::Window));
    EXPECT_EQ(0, PlatformLiveCount(ObjectKind::Font));
}

// ---------------------------------------------------------------- shutdown

TEST(Startup, ClosingFreesTheTextUnloadsTheSetAndWritesTheSettings) {
    Sandbox sb({FontFile::Gbj16});
    sb.RemoveIni();
    fs::path file = sb.AddFile("a.gb", kSmallText);
    EXPECT_TRUE(sb.RunChild("Shutdown", {{"ORVANE_FILE", file.string()}}));
    EXPECT_EQ(11u, sb.IniKeys().size());  // the ten and Detect, on for a first start
}

// What shutdown had done when the set went: unloading it tells every
// top-level window that the fonts changed, as it happens.
struct SetUnloadSeen {
    // The starting values are ones the test at the end would reject, so a message that never
    // arrives cannot pass for a proper shutdown.
    int times = 0;
    bool textFreed = false;
    int32_t fontsLeft = -1;
    bool settingsWritten = true;
};
// Global because a window procedure gets no pointer to the test's locals.
SetUnloadSeen g_unload;

// Takes a snapshot while the unload is still under way, since the order of the shutdown steps can
// no longer be seen once RunViewer has returned. All messages go on to DefWindowProc.
extern "C" LRESULT WatchFontChanges(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_FONTCHANGE) {
        ++g_unload.times;
        // Both must hold: the document has dropped its handle, and no global memory block is
        // alive.
        g_unload.textFreed = TextDocument.Block == 0 && PlatformLiveCount(ObjectKind::GlobalMem) == 0;
        g_unload.fontsLeft = PlatformLiveCount(ObjectKind::Font);
        g_unload.settingsWritten = fs::exists(ChildSandbox() / "config" / "Orvane.ini");
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The watcher window is created in the first step, when the set is already loaded, so the one
// message it counts belongs to the unload.
TEST(InChild, Shutdown) {
    CHILD_ONLY();
    int32_t fontsWhileRunning = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = WatchFontChanges;
    wc.lpszClassName = "FontChangeWatcher";
    // Must come before RunViewer, because the first step creates a window of this class.
    ASSERT_TRUE(RegisterClass(&wc));
    int code = RunViewer(
        {ChildArg("ORVANE_FILE")},
        {
            [&] {
                fontsWhileRunning = PlatformLiveCount(ObjectKind::Font);
                // The single block is the text of the document, the same one the watcher expects
                // to be gone.
                EXPECT_EQ(1, PlatformLiveCount(ObjectKind::GlobalMem));
                // Shows that the file seen after the exit was not written at the start.
                EXPECT_FALSE(fs::exists(ChildSandbox() / "config" / "Orvane.ini"));
                // A window of another program, there from before the close to after it.
                EXPECT_NE(0, CreateWindow("FontChangeWatcher", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr));
            },
            // The system menu's Close and the close button end the same way.
            [] { PostMessage(MainWindow, WM_CLOSE, 0, 0); },
        });
    EXPECT_EQ(0, code);
    EXPECT_GE(fontsWhileRunning, 35);
    // In order: the text was freed, then the set unloaded, then the settings written.
    EXPECT_EQ(1, g_unload.times);
    EXPECT_TRUE(g_unload.textFreed);
    // Fonts are already gone when the message arrives, so it is sent after the set is removed and
    // not before.
    EXPECT_EQ(0, g_unload.fontsLeft);
    EXPECT_FALSE(g_unload.settingsWritten);
    EXPECT_EQ(0, TextDocument.Block);
    EXPECT_EQ(0, PlatformLiveCount(ObjectKind::GlobalMem));
    EXPECT_EQ(0, PlatformLiveCount(ObjectKind::Font));
    EXPECT_TRUE(fs::exists(ChildSandbox() / "config" / "Orvane.ini"));
    UnregisterClass("FontChangeWatcher", 0);
}
