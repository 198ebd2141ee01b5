// What the viewer keeps between runs: the recent files with their top line
// and code, and the window's place; a state folder that cannot be used.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "commands.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "mainwnd.h"
#include "menu.h"
#include "wintest/answerer.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

fs::path StateFile(const Sandbox& sb) { return sb.Root() / "state" / "orvane" / "state.ini"; }

void WriteState(const Sandbox& sb, const std::string& text) {
    fs::create_directories(StateFile(sb).parent_path());
    fs::permissions(sb.Root() / "state", fs::perms::owner_all);
    fs::permissions(StateFile(sb).parent_path(), fs::perms::owner_all);
    std::ofstream(StateFile(sb)) << text;
}

// "key=value" of one section of the state file.
std::map<std::string, std::string> StateKeys(const Sandbox& sb, const std::string& section) {
    std::ifstream in(StateFile(sb));
    std::map<std::string, std::string> keys;
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') current = line.substr(1, line.find(']') - 1);
        else if (current == section && line.find('=') != std::string::npos)
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return keys;
}

void Command(WORD id) { SendMessage(MainWindow, WM_COMMAND, id, 0); }

void OpenThroughTheDialog(const std::string& path) {
    PlatformTest_ScriptAnswer("GetOpenFileName", TRUE, path.c_str());
    Command(IDM_OPEN);
}

// word + number + tail, built by appending (g++ 12 warns wrongly about
// "literal" + std::string).
std::string Numbered(const char* word, int number, const char* tail = "") {
    std::string text = word;
    text += std::to_string(number);
    text += tail;
    return text;
}

std::vector<int16_t> Corners(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// ---------------------------------------------------------------- recent files

TEST(State, RecentHoldsNineFilesTheLastOpenedFirstWithoutRepeats) {
    Sandbox sb({FontFile::Gbj16});
    std::string files;
    for (int i = 0; i <= 10; ++i) files += sb.AddFile(Numbered("f", i, ".gb"), "text\n").string() + "\n";
    ASSERT_TRUE(sb.RunChild("OpenMany", {{"ORVANE_FILES", files}}));
    auto recent = StateKeys(sb, "recent");
    auto name = [&](int i) { return (sb.Root() / Numbered("f", i, ".gb")).string(); };
    // f0 to f10 were opened, then f5 again (through a relative path).
    const int order[] = {5, 10, 9, 8, 7, 6, 4, 3, 2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(recent[Numbered("File", i + 1)], name(order[i])) << i;
    EXPECT_EQ(recent.count("File10"), 0u);
    EXPECT_EQ(recent.size(), 27u);  // path, line and code of each
}

TEST(InChild, OpenMany) {
    CHILD_ONLY();
    std::istringstream list(ChildArg("ORVANE_FILES"));
    std::vector<std::string> files;
    for (std::string f; std::getline(list, f);) files.push_back(f);
    std::vector<Step> steps;
    for (size_t i = 1; i < files.size(); ++i) steps.push_back([&, i] { OpenThroughTheDialog(files[i]); });
    steps.push_back([&] {
        fs::current_path(fs::path(files[5]).parent_path());
        OpenThroughTheDialog("./sub/../" + fs::path(files[5]).filename().string());
        EXPECT_EQ(TextDocument.LineCount, 1);
    });
    fs::create_directories(fs::path(files[5]).parent_path() / "sub");
    EXPECT_EQ(0, RunViewer({files[0]}, steps));
}

TEST(State, ARecentFileOpensInItsCodeAtItsLineAndAGoneOneIsGray) {
    Sandbox sb({FontFile::Gbj16});
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "line\n";
    fs::path a = sb.AddFile("a & b.hz", lines);
    fs::path b = sb.AddFile("b.gb", lines);
    WriteState(sb, "[recent]\nFile1=" + a.string() + "\nLine1=40\nCode1=1\nFile2=" + b.string() +
                       "\nLine2=7\nCode2=0\nFile3=" + (sb.Root() / "gone.gb").string() + "\nLine3=2\nCode3=0\n");
    // Detection would take the plain text for GB; the remembered HZ wins.
    sb.WriteIni(IniText({{"Detect", "1"}}));
    ASSERT_TRUE(sb.RunChild("RecentMenu", {{"ORVANE_A", a.string()}, {"ORVANE_B", b.string()}}));
    auto recent = StateKeys(sb, "recent");
    EXPECT_EQ(recent["File1"], a.string());
    EXPECT_EQ(recent["Line1"], "3");
    EXPECT_EQ(recent["Code1"], "1");
    EXPECT_EQ(recent["File2"], b.string());
    EXPECT_EQ(recent["Line2"], "7");
    EXPECT_EQ(recent["File3"], (sb.Root() / "gone.gb").string());
    // The code the last file was shown in is the setting too.
    EXPECT_EQ(sb.IniKeys()["CodeUsed"], "1");
}

TEST(InChild, RecentMenu) {
    CHILD_ONLY();
    const std::string a = ChildArg("ORVANE_A"), b = ChildArg("ORVANE_B");
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage of a start without a file
    int code = RunViewer(
        {}, {
                [&] {
                    EXPECT_FALSE(TextDocument.Loaded);
                    Command(IDM_KEYMENU);
                },
                [&] {
                    ASSERT_TRUE(PlatformTest_MenuOpen());
                    auto items = PlatformTest_MenuItems({"File", "Recent"});
                    ASSERT_EQ(items.size(), 3u);
                    // A '&' of a path is doubled, so it shows as itself.
                    std::string shown;
                    for (char c : a) shown += c == '&' ? std::string("&&") : std::string(1, c);
                    EXPECT_EQ(items[0].text, "&1 " + shown);
                    EXPECT_EQ(items[1].text, "&2 " + b);
                    EXPECT_FALSE(items[0].grayed);
                    EXPECT_FALSE(items[1].grayed);
                    EXPECT_TRUE(items[2].grayed);
                    EXPECT_TRUE(PlatformTest_MenuChoose({"File", "Recent", items[1].text}));
                },
                [&] {
                    EXPECT_EQ(ViewGeometry.VScrollPos, 7);
                    EXPECT_EQ(ViewSettings.CodeUsed, CODE_GB);
                    // Opened through the dialog, the list's code and line still win.
                    OpenThroughTheDialog(a);
                    EXPECT_EQ(ViewGeometry.VScrollPos, 40);
                    EXPECT_EQ(ViewSettings.CodeUsed, CODE_HZ);
                    EXPECT_TRUE(GetMenuState(PopupMenu, IDM_HZ, MF_BYCOMMAND) & MF_CHECKED);
                    SendMessage(MainWindow, WM_VSCROLL, SB_TOP, 0);
                    for (int i = 0; i < 3; ++i) SendMessage(MainWindow, WM_VSCROLL, SB_LINEDOWN, 0);
                },
            });
    EXPECT_EQ(0, code);
}

// ---------------------------------------------------------------- the window's place

TEST(State, TheWindowTakesItsRememberedPlaceAndKeepsItsLast) {
    struct Case {
        const char* maximised;
        const char* file;
    };
    for (const Case c : {Case{"0", "with"}, Case{"1", "without"}, Case{"0", "without"}}) {
        Sandbox sb({FontFile::Gbj16});
        fs::path file = sb.AddFile("a.gb", "text\n");
        WriteState(sb, std::string("[window]\nLeft=30\nTop=40\nRight=530\nBottom=440\nMaximized=") + c.maximised +
                           "\n");
        ASSERT_TRUE(sb.RunChild("Place", {{"ORVANE_FILE", c.file == std::string("with") ? file.string() : ""},
                                          {"ORVANE_MAXIMISED", c.maximised}}));
        auto window = StateKeys(sb, "window");
        const bool max = c.maximised == std::string("1");
        // Maximised, the window keeps the rectangle it goes back to; normal,
        // it was moved during the run.
        EXPECT_EQ(window["Left"], max ? "30" : "50");
        EXPECT_EQ(window["Top"], max ? "40" : "60");
        EXPECT_EQ(window["Right"], max ? "530" : "450");
        EXPECT_EQ(window["Bottom"], max ? "440" : "360");
        EXPECT_EQ(window["Maximized"], c.maximised);
    }
}

TEST(InChild, Place) {
    CHILD_ONLY();
    const std::string file = ChildArg("ORVANE_FILE");
    const bool max = ChildArg("ORVANE_MAXIMISED") == "1";
    if (file.empty()) PlatformTest_ScriptAnswer("MessageBox", IDOK);
    std::vector<std::string> args;
    if (!file.empty()) args.push_back(file);
    int code = RunViewer(args, {[&] {
                             WINDOWPLACEMENT p{};
                             ASSERT_TRUE(GetWindowPlacement(MainWindow, &p));
                             // No state: a file shows maximised, as on a first run.
                             if (ChildArg("ORVANE_UNPLACED") == "1") {
                                 EXPECT_EQ(p.showCmd, SW_SHOWMAXIMIZED);
                                 return;
                             }
                             EXPECT_EQ(p.showCmd, max ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
                             EXPECT_EQ(Corners(p.rcNormalPosition), (std::vector<int16_t>{30, 40, 530, 440}));
                             if (!max) MoveWindow(MainWindow, 50, 60, 400, 300, TRUE);
                         }});
    EXPECT_EQ(0, code);
}

TEST(State, AStateFolderThatCannotBeUsedStopsNothing) {
    Sandbox blocked({FontFile::Gbj16});
    fs::path notAFolder = blocked.AddFile("state", "a file where the state folder would be");
    fs::path file = blocked.AddFile("a.gb", "text\n");
    EXPECT_TRUE(blocked.RunChild("Place", {{"ORVANE_FILE", file.string()}, {"ORVANE_UNPLACED", "1"}}));
    EXPECT_EQ(blocked.IniKeys().size(), 10u);

    // A state file that is a folder reads as empty and is never replaced.
    Sandbox folder({FontFile::Gbj16});
    fs::create_directories(StateFile(folder));
    fs::permissions(folder.Root() / "state", fs::perms::owner_all);
    fs::permissions(StateFile(folder).parent_path(), fs::perms::owner_all);
    fs::path other = folder.AddFile("a.gb", "text\n");
    EXPECT_TRUE(folder.RunChild("Place", {{"ORVANE_FILE", other.string()}, {"ORVANE_UNPLACED", "1"}}));
    EXPECT_TRUE(fs::is_directory(StateFile(folder)));
    EXPECT_EQ(folder.IniKeys().size(), 10u);
}

// ---------------------------------------------------------------- the open dialog and reload

TEST(State, TheOpenDialogStartsInTheShownFilesFolderWithTheLastFilter) {
    Sandbox sb({FontFile::Gbj16});
    fs::create_directories(sb.Root() / "texts");
    fs::create_directories(sb.Root() / "other");
    fs::path a = sb.AddFile("texts/a.gb", "text\n");
    WriteState(sb, "[open]\nFilter=3\nFolder=" + (sb.Root() / "other").string() + "\n");
    ASSERT_TRUE(sb.RunChild("OpenDialog", {{"ORVANE_A", a.string()}, {"ORVANE_ROOT", sb.Root().string()}}));
    auto open = StateKeys(sb, "open");
    EXPECT_EQ(open["Folder"], (sb.Root() / "texts").string());
    EXPECT_EQ(open["Filter"], "3");
}

TEST(InChild, OpenDialog) {
    CHILD_ONLY();
    const fs::path root = ChildArg("ORVANE_ROOT");
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage of a start without a file
    int code = RunViewer({}, {
                                 // Nothing shown: the folder of the last choice, and its filter.
                                 [&] { Command(IDM_OPEN); },
                                 [&] {
                                     ASSERT_TRUE(PlatformTest_FileDialogOpen());
                                     EXPECT_EQ(PlatformTest_FileDialogFolder(), (root / "other").string());
                                     EXPECT_EQ(PlatformTest_LastOpenFileName().filterIndex, 3u);
                                     EXPECT_TRUE(PlatformTest_FileDialogAccept(ChildArg("ORVANE_A").c_str()));
                                 },
                                 [&] {
                                     EXPECT_TRUE(TextDocument.Loaded);
                                     Command(IDM_OPEN);
                                 },
                                 // A file shown: its folder.
                                 [&] {
                                     ASSERT_TRUE(PlatformTest_FileDialogOpen());
                                     EXPECT_EQ(PlatformTest_FileDialogFolder(), (root / "texts").string());
                                     EXPECT_EQ(PlatformTest_LastOpenFileName().filterIndex, 3u);
                                     EXPECT_TRUE(PlatformTest_FileDialogCancel());
                                 },
                             });
    EXPECT_EQ(0, code);
}

TEST(State, F5ReadsTheFileAgainAtItsTopLineAndAGoneFileLeavesTheText) {
    Sandbox sb({FontFile::Gbj16});
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "line\n";
    fs::path file = sb.AddFile("a.gb", lines);
    ASSERT_TRUE(sb.RunChild("Reload", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, Reload) {
    CHILD_ONLY();
    const std::string file = ChildArg("ORVANE_FILE");
    auto f5 = [] {
        PlatformTest_Key(MainWindow, VK_F5, true);
        PlatformTest_Key(MainWindow, VK_F5, false);
    };
    int code = RunViewer({file}, {
                                     [&] {
                                         for (int i = 0; i < 40; ++i) SendMessage(MainWindow, WM_VSCROLL, SB_LINEDOWN, 0);
                                         std::string changed;
                                         for (int i = 0; i < 300; ++i) changed += "\xB0\xA1\n";
                                         std::ofstream(file, std::ios::binary) << changed;
                                         f5();
                                     },
                                     [&] {
                                         EXPECT_EQ(std::string(TextDocument.Text, 3), "\xB0\xA1\n");
                                         EXPECT_EQ(ViewGeometry.VScrollPos, 40);
                                         fs::remove(file);
                                         PlatformTest_ScriptAnswer("MessageBox", IDOK);
                                         f5();
                                     },
                                     [&] {
                                         auto boxes = PlatformTest_RecordedOf("MessageBox");
                                         ASSERT_EQ(boxes.size(), 1u);
                                         EXPECT_EQ(boxes[0].text, "Can't open file " + file);
                                         EXPECT_EQ(std::string(TextDocument.Text, 3), "\xB0\xA1\n");
                                         EXPECT_EQ(ViewGeometry.VScrollPos, 40);
                                     },
                                 });
    EXPECT_EQ(0, code);
}
