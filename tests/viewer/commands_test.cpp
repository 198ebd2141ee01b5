// The right-button menu: its marks, and the commands on the document, the
// code and the font set.
#include <cstring>

#include "commands.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "mainwnd.h"
#include "wintest/answerer.h"
#include "wintest/counts.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

// MF_BYCOMMAND finds the item by its id wherever it sits in the menu, so the tests need not know
// which submenu holds it.
bool Checked(WORD id) { return (GetMenuState(PopupMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
bool Grayed(WORD id) { return (GetMenuState(PopupMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// SendMessage returns only after the window has handled the command, so a step can check the
// result right after the call.
void Command(WORD id) { SendMessage(MainWindow, WM_COMMAND, id, 0); }

// The length comes from Size and not from a terminating zero, so a zero byte in the text would not
// cut a comparison short.
std::string Bytes() { return std::string(TextDocument.Text, static_cast<size_t>(TextDocument.Size)); }

}  // namespace

// ---------------------------------------------------------------- marks at start-up

TEST(Commands, MarksFollowTheSavedCodeAndTheInstalledSets) {
    // Both sets are installed and the settings name only the code, so JianTi is expected here as
    // the default set and nothing is gray.
    Sandbox hz({FontFile::Gbj16, FontFile::Gbf16});
    hz.WriteIni(IniText({{"CodeUsed", "1"}}));
    // Marks searches this value for words. "JianTi" and "GB" are there for the reader: the child
    // expects them whenever "FanTi" or "HZ" is absent.
    EXPECT_TRUE(hz.RunChild("Marks", {{"ORVANE_MARKS", "HZ JianTi"}}));

    // Only the FanTi file: FanTi is used whatever the file says, and
    // JianTi stays gray for the whole run.
    Sandbox fanti({FontFile::Gbf16});
    // FontUsed 1 asks for JianTi, as FanTi is saved as 2, but the JianTi file is not installed, so
    // the saved choice has to give way.
    fanti.WriteIni(IniText({{"FontUsed", "1"}}));
    EXPECT_TRUE(fanti.RunChild("Marks", {{"ORVANE_MARKS", "GB FanTi gray-JianTi"}}));
}

TEST(InChild, Marks) {
    CHILD_ONLY();
    // Armed before the viewer starts, because a box without an answer would really open and the
    // idle hook of RunViewer would report a failure.
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    std::string marks = ChildArg("ORVANE_MARKS");
    // "GB FanTi gray-JianTi" gives false, true and true for these three; "HZ JianTi" gives true,
    // false and false.
    bool hz = marks.find("HZ") != std::string::npos;
    bool fanti = marks.find("FanTi") != std::string::npos;
    bool grayJianTi = marks.find("gray-JianTi") != std::string::npos;
    int code = RunViewer({}, {
                                 [&] {
                                     // Each pair is checked from both sides, so two marks at once
                                     // fail just as a missing mark does.
                                     EXPECT_EQ(hz, Checked(IDM_HZ));
                                     EXPECT_EQ(!hz, Checked(IDM_GB));
                                     EXPECT_EQ(fanti, Checked(IDM_FANTI));
                                     EXPECT_EQ(!fanti, Checked(IDM_JIANTI));
                                     EXPECT_EQ(grayJianTi, Grayed(IDM_JIANTI));
                                     EXPECT_FALSE(Grayed(fanti ? IDM_FANTI : IDM_JIANTI));
                                     // Nothing is selected yet.
                                     EXPECT_TRUE(Grayed(IDM_TO_CLIPBOARD));
                                     EXPECT_TRUE(Grayed(IDM_TO_DIB));
                                 },
                                 // A gray set cannot be chosen, but the command itself still only
                                 // switches when asked for another set; choosing FanTi again is a no-op.
                                 [&] {
                                     if (!grayJianTi) return;
                                     // An equal count before and after shows that the command
                                     // neither added fonts to the set in use nor left any missing.
                                     int32_t fonts = PlatformLiveCount(ObjectKind::Font);
                                     Command(IDM_FANTI);
                                     EXPECT_EQ(fonts, PlatformLiveCount(ObjectKind::Font));
                                     EXPECT_TRUE(Grayed(IDM_JIANTI));
                                     EXPECT_TRUE(Checked(IDM_FANTI));
                                 },
                             });
    EXPECT_EQ(0, code);
}

// ---------------------------------------------------------------- codes

TEST(Commands, HzDecodesAndGbKeepsTheDecodedText) {
    Sandbox sb({FontFile::Gbj16});
    // One HZ line of 7 bytes, 100 letters that must wrap, and 50 empty lines to scroll through:
    // the line count depends on the line width.
    fs::path file = sb.AddFile("a.hz", std::string("~{0!~}\n") + std::string(100, 'x') + "\n" + std::string(50, '\n'));
    EXPECT_TRUE(sb.RunChild("CodeSwitch", {{"ORVANE_FILE", file.string()}}));
    // The child passes through HZ but ends in GB, and the code in use at the exit is the one
    // saved.
    EXPECT_EQ("0", sb.IniKeys()["CodeUsed"]);
}

TEST(InChild, CodeSwitch) {
    CHILD_ONLY();
    const std::string raw = "~{0!~}\n";
    // As long as the raw text, 7 bytes: ~{ becomes 20 A0, ~} becomes 20 20, and the pair "0!" (30
    // 21) gets its top bits set and becomes B0 A1.
    const std::string decoded = "\x20\xA0\xB0\xA1\x20\x20\n";
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [&] {
                                 // Without a settings file the viewer starts in GB, which leaves
                                 // the HZ marks in the text as plain characters.
                                 EXPECT_EQ(raw, Bytes().substr(0, 7));
                                 EXPECT_EQ(53, TextDocument.LineCount);  // the 100 letters take two lines
                                 SendMessage(MainWindow, WM_VSCROLL, SB_LINEDOWN, 0);
                                 SendMessage(MainWindow, WM_VSCROLL, SB_LINEDOWN, 0);
                                 // The position must be off the top here, or the reset in the next
                                 // step would prove nothing. A failed ASSERT leaves only this
                                 // lambda; later steps still run.
                                 ASSERT_EQ(2, ViewGeometry.VScrollPos);
                             },
                             [&] {
                                 Command(IDM_HZ);
                                 EXPECT_EQ(decoded, Bytes().substr(0, 7));
                                 EXPECT_TRUE(Checked(IDM_HZ));
                                 EXPECT_FALSE(Checked(IDM_GB));
                                 EXPECT_EQ(0, ViewGeometry.VScrollPos);
                                 // Moves off the top again, so that the switch back to GB also has
                                 // a position to reset.
                                 SendMessage(MainWindow, WM_VSCROLL, SB_LINEDOWN, 0);
                             },
                             [&] {
                                 // Back to GB recounts and goes to the top, but the bytes of the
                                 // file are not read again.
                                 ViewSettings.BytePerLine = 40;
                                 // The width was changed directly, so a different line count after
                                 // this command shows that the command itself made the recount.
                                 Command(IDM_GB);
                                 EXPECT_EQ(decoded, Bytes().substr(0, 7));
                                 EXPECT_TRUE(Checked(IDM_GB));
                                 EXPECT_FALSE(Checked(IDM_HZ));
                                 EXPECT_EQ(0, ViewGeometry.VScrollPos);
                                 // At 40 bytes a line the 100 letters take 3 lines (40 + 40 + 20),
                                 // so the count is 1 + 3 + 50 = 54 in place of 53.
                                 EXPECT_EQ(54, TextDocument.LineCount);
                             },
                         });
    EXPECT_EQ(0, code);
}

// ---------------------------------------------------------------- font sets

TEST(Commands, FontSwitchLoadsTheOtherSetAndAFailureHidesTheText) {
    // The FanTi file is present but is no font, so the failure comes from loading the set and not
    // from a missing file.
    Sandbox sb({FontFile::Gbj16, FontFile::BrokenGbf16});
    fs::path file = sb.AddFile("a.gb", "\xB0\xA1\n");
    EXPECT_TRUE(sb.RunChild("FontSwitch", {{"ORVANE_FILE", file.string()}}));
    // The set that failed is the one in use, so it is what the exit saves.
    EXPECT_EQ("2", sb.IniKeys()["FontUsed"]);
}

TEST(InChild, FontSwitch) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    // Kept outside the steps because the third one compares with the count taken in the first.
    // Capture by reference holds, as the steps run only inside RunViewer.
    int32_t fonts = 0;
    int code =
        RunViewer({ChildArg("ORVANE_FILE")}, {
                                                 [&] {
                                                     fonts = PlatformLiveCount(ObjectKind::Font);
                                                     Command(IDM_JIANTI);  // the set in use: nothing at all happens
                                                     EXPECT_EQ(fonts, PlatformLiveCount(ObjectKind::Font));
                                                     EXPECT_TRUE(PlatformTest_RecordedOf("MessageBox").empty());
                                                     EXPECT_TRUE(TextDocument.Loaded);
                                                 },
                                                 [&] {
                                                     // Taken before the failing switch, since the line
                                                     // height has to outlast it even though the new set
                                                     // brings no usable font.
                                                     int16_t height = ViewGeometry.LineHeight;
                                                     Command(IDM_FANTI);
                                                     auto boxes = PlatformTest_RecordedOf("MessageBox");
                                                     // An ASSERT, so that boxes[0] below is not read from
                                                     // an empty list.
                                                     ASSERT_EQ(1u, boxes.size());
                                                     EXPECT_EQ("Error init chinese fonts!", boxes[0].text);
                                                     EXPECT_EQ("== Error ==", boxes[0].caption);
                                                     EXPECT_EQ(MB_ICONHAND, boxes[0].style);
                                                     EXPECT_FALSE(TextDocument.Loaded);
                                                     // The choice moves to FanTi although its load
                                                     // failed, and the menu mark follows the choice, not
                                                     // the fonts that really loaded.
                                                     EXPECT_EQ(2, ViewSettings.FontUsed);
                                                     EXPECT_TRUE(Checked(IDM_FANTI));
                                                     EXPECT_FALSE(Checked(IDM_JIANTI));
                                                     EXPECT_EQ(height, ViewGeometry.LineHeight);
                                                 },
                                                 [&] {
                                                     // The other set loads again, but the text stays hidden until a
                                                     // file is opened.
                                                     Command(IDM_JIANTI);
                                                     // Back at the first step's count: JianTi is loaded
                                                     // again and the failed attempt left no font behind.
                                                     EXPECT_EQ(fonts, PlatformLiveCount(ObjectKind::Font));
                                                     EXPECT_FALSE(TextDocument.Loaded);
                                                     // The record covers the whole run, so a count still
                                                     // at 1 means that this switch raised no box.
                                                     EXPECT_EQ(1u, PlatformTest_RecordedOf("MessageBox").size());
                                                 },
                                                 [&] {
                                                     // The switch fails a second time so that the viewer
                                                     // exits with FanTi in use, which is what makes the
                                                     // parent find FontUsed=2.
                                                     PlatformTest_ScriptAnswer("MessageBox", IDOK);
                                                     Command(IDM_FANTI);
                                                 },
                                             });
    EXPECT_EQ(0, code);
}

// ---------------------------------------------------------------- open, usage, exit

TEST(Commands, OpenShowsTheChosenFileFromItsTop) {
    Sandbox sb({FontFile::Gbj16});
    // 200 lines give the first step something to scroll, while the two lines of the second file
    // fit the window.
    fs::path first = sb.AddFile("first.gb", std::string(200, '\n'));
    fs::path second = sb.AddFile("second.gb", "\xB0\xA1\n\xB0\xA1\n");
    EXPECT_TRUE(sb.RunChild("Open", {{"ORVANE_FILE", first.string()}, {"ORVANE_SECOND", second.string()}}));
}

TEST(InChild, Open) {
    CHILD_ONLY();
    std::string second = ChildArg("ORVANE_SECOND");
    int code =
        RunViewer({ChildArg("ORVANE_FILE")},
                  {
                      [&] {
                          SendMessage(MainWindow, WM_VSCROLL, SB_BOTTOM, 0);
                          EXPECT_GT(ViewGeometry.VScrollPos, 0);
                          // Cancelled: nothing changes.
                          PlatformTest_ScriptAnswer("GetOpenFileName", FALSE);
                          Command(IDM_OPEN);
                          EXPECT_EQ(200, TextDocument.LineCount);
                          EXPECT_GT(ViewGeometry.VScrollPos, 0);
                      },
                      [&] {
                          PlatformTest_ScriptAnswer("GetOpenFileName", TRUE, second.c_str());
                          Command(IDM_OPEN);
                          EXPECT_EQ(2, TextDocument.LineCount);
                          EXPECT_EQ(0, ViewGeometry.VScrollPos);
                          EXPECT_EQ(0, ViewGeometry.VScrollMax);
                          EXPECT_FALSE(PlatformTest_ScrollBarShown(MainWindow, SB_VERT));
                          RecordedOpenFileName ofn = PlatformTest_LastOpenFileName();
                          EXPECT_EQ(72u, ofn.structSize);
                          EXPECT_EQ(MainWindow, ofn.owner);
                          EXPECT_EQ((std::vector<std::string>{"GuoBiao Files (*.gb)|*.gb", "HZ Files (*.hz)|*.hz",
                                                              "All Files (*.*)|*.*"}),
                                    ofn.filters);
                          EXPECT_EQ(1u, ofn.filterIndex);
                          EXPECT_EQ(256u, ofn.maxFile);
                          EXPECT_EQ("", ofn.initialFile);
                          EXPECT_EQ("", ofn.title);
                          EXPECT_EQ(0x1804u, ofn.flags);
                          // It starts in the shown file's folder.
                          EXPECT_TRUE(ofn.initialDir);
                          EXPECT_FALSE(ofn.customFilter || ofn.fileTitle || ofn.defExt || ofn.hook ||
                                       ofn.templateName);
                      },
                      [&] {
                          PlatformTest_ScriptAnswer("MessageBox", IDOK);
                          Command(IDM_USAGE);
                          auto boxes = PlatformTest_RecordedOf("MessageBox");
                          ASSERT_EQ(1u, boxes.size());
                          EXPECT_EQ("Orvane v1.31", boxes[0].caption);
                          EXPECT_EQ(MB_ICONINFORMATION, boxes[0].style);
                          EXPECT_EQ(MainWindow, boxes[0].window);
                          EXPECT_EQ(0, std::strncmp(boxes[0].text.c_str(), "RIGHT click to pop-up the MEMU;\n", 32));
                      },
                      // Exit ends the program as the close button does.
                      [&] { Command(IDM_EXIT); },
                  });
    EXPECT_EQ(0, code);
}

// ---------------------------------------------------------------- leaks

TEST(Commands, NothingLeaksAfterOpeningSwitchingAndExiting) {
    // Both sets are real files here, so each font switch in the child loads one set and has to
    // release the other.
    Sandbox sb({FontFile::Gbj16, FontFile::Gbf16});
    fs::path a = sb.AddFile("a.gb", "\xB0\xA1\xB0\xA1 text\n");
    fs::path b = sb.AddFile("b.hz", "~{0!0!~}\n" + std::string(100, '\n'));
    EXPECT_TRUE(sb.RunChild("Leaks", {{"ORVANE_FILE", a.string()}, {"ORVANE_SECOND", b.string()}}));
}

TEST(InChild, Leaks) {
    CHILD_ONLY();
    std::string second = ChildArg("ORVANE_SECOND");
    int code =
        RunViewer({ChildArg("ORVANE_FILE")}, {
                                                 [&] {
                                                     PlatformTest_ScriptAnswer("GetOpenFileName", TRUE, second.c_str());
                                                     // The second file opens over the first, whose text
                                                     // and handles must be released for the counts at the
                                                     // end to reach zero.
                                                     Command(IDM_OPEN);
                                                 },
                                                 [] { Command(IDM_HZ); },
                                                 [] {
                                                     // A set that loads: the same text in the other faces, the view as
                                                     // it was.
                                                     SendMessage(MainWindow, WM_VSCROLL, SB_LINEDOWN, 0);
                                                     int32_t top = ViewGeometry.VScrollPos;
                                                     // The switch to HZ went to the top and this step
                                                     // moved one line down, hence 1.
                                                     EXPECT_EQ(1, top);
                                                     int32_t fonts = PlatformLiveCount(ObjectKind::Font);
                                                     // Unlike a change of code, a change of set keeps the
                                                     // scroll position, because the text and its lines
                                                     // stay the same.
                                                     Command(IDM_FANTI);
                                                     EXPECT_TRUE(TextDocument.Loaded);
                                                     EXPECT_EQ(2, ViewSettings.FontUsed);
                                                     EXPECT_TRUE(Checked(IDM_FANTI));
                                                     EXPECT_FALSE(Checked(IDM_JIANTI));
                                                     EXPECT_EQ(top, ViewGeometry.VScrollPos);
                                                     EXPECT_EQ(fonts, PlatformLiveCount(ObjectKind::Font));
                                                 },
                                                 [] { SendMessage(MainWindow, WM_NEWCOLOURS, 0, 0); },
                                                 [] { Command(IDM_GB); },
                                                 [] { Command(IDM_JIANTI); },
                                                 [] { SendMessage(MainWindow, WM_VSCROLL, SB_LINEDOWN, 0); },
                                                 [] { Command(IDM_EXIT); },
                                             });
    EXPECT_EQ(0, code);
    // Counted only after WinMain has returned, when the viewer should hold nothing more. The child
    // is a fresh process, so no other case adds to the counts.
    for (ObjectKind kind : {ObjectKind::Window, ObjectKind::DC, ObjectKind::Font, ObjectKind::Brush, ObjectKind::Pen,
                            ObjectKind::Bitmap, ObjectKind::Palette, ObjectKind::Menu, ObjectKind::GlobalMem,
                            ObjectKind::LocalMem, ObjectKind::Icon, ObjectKind::File})
        EXPECT_EQ(0, PlatformLiveCount(kind)) << "kind " << static_cast<int>(kind);
}

// ---------------------------------------------------------------- the menu itself

TEST(Commands, RightButtonShowsTheMenuAndItsChoiceRuns) {
    Sandbox sb({FontFile::Gbj16, FontFile::Gbf16});
    fs::path file = sb.AddFile("a.hz", "~{0!~}\n");
    EXPECT_TRUE(sb.RunChild("Menu", {{"ORVANE_FILE", file.string()}}));
    EXPECT_EQ("1", sb.IniKeys()["CodeUsed"]);
}

TEST(InChild, Menu) {
    CHILD_ONLY();
    POINT at{};
    int code = RunViewer(
        {ChildArg("ORVANE_FILE")},
        {
            [&] {
                at = {123, 77};
                PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Right, at.x, at.y, MK_RBUTTON);
            },
            [&] {
                ASSERT_TRUE(PlatformTest_MenuOpen());
                POINT corner{}, screen = at;
                ClientToScreen(MainWindow, &screen);
                ASSERT_TRUE(PlatformTest_MenuPosition(&corner));
                EXPECT_EQ(screen.x, corner.x);
                EXPECT_EQ(screen.y, corner.y);

                auto texts = [](const std::vector<TestMenuItem>& items) {
                    std::vector<std::string> t;
                    for (const auto& i : items) t.push_back(i.separator ? "-" : i.text);
                    return t;
                };
                using V = std::vector<std::string>;
                EXPECT_EQ((V{"&File", "&Copy", "Co&des", "Fo&nts", "C&olors", "&Page", "Fit &Window", "&Help"}),
                          texts(PlatformTest_MenuItems()));
                // Each key of the accelerator table shows after a tab.
                EXPECT_EQ((V{"&Open\tCtrl+O", "&Recent", "&Find...\tCtrl+F", "&Go To...\tCtrl+G", "-", "E&xit\tCtrl+Q"}),
                          texts(PlatformTest_MenuItems({"File"})));
                EXPECT_EQ((V{"Select &All\tCtrl+A", "to C&lipboard\tCtrl+C", "to .&DIB file\tCtrl+S"}),
                          texts(PlatformTest_MenuItems({"Copy"})));
                EXPECT_EQ((V{"&GB", "&HZ", "GBK", "UTF-8", "Big5", "UTF-16", "GB18030", "-", "&Detect"}),
                          texts(PlatformTest_MenuItems({"Codes"})));
                EXPECT_EQ((V{"JianTi", "FanTi"}), texts(PlatformTest_MenuItems({"Fonts"})));
                EXPECT_EQ((V{"How to &use ...\tF1", "&About Orvane..."}), texts(PlatformTest_MenuItems({"Help"})));
                auto codes = PlatformTest_MenuItems({"Codes"});
                ASSERT_EQ(9u, codes.size());
                EXPECT_TRUE(codes[0].checked);
                for (size_t i = 1; i < codes.size(); ++i) EXPECT_FALSE(codes[i].checked);
                // Nothing is selected yet: both copies are gray, Select All is not.
                auto copies = PlatformTest_MenuItems({"Copy"});
                ASSERT_EQ(3u, copies.size());
                EXPECT_FALSE(copies[0].grayed);
                EXPECT_TRUE(copies[1].grayed);
                EXPECT_TRUE(copies[2].grayed);
                EXPECT_TRUE(PlatformTest_MenuChoose({"Codes", "HZ"}));
            },
            [&] {
                EXPECT_FALSE(PlatformTest_MenuOpen());
                EXPECT_TRUE(Checked(IDM_HZ));
                EXPECT_EQ("\x20\xA0\xB0\xA1\x20\x20\n", Bytes());
                PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Right, 5, 5, MK_RBUTTON);
            },
            [&] {
                ASSERT_TRUE(PlatformTest_MenuOpen());
                EXPECT_TRUE(PlatformTest_MenuChoose({"File", "Exit"}));
            },
        });
    EXPECT_EQ(0, code);
}
