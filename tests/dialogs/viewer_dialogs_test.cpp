// The viewer's dialogs in the running program: Page Setup, About and the
// colour dialog, driven with real input at idle moments of whichever loop
// runs (the dialogs' own loops among them).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "colordlg.h"
#include "commands.h"
#include "dialogs.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "drive.h"
#include "harness.h"
#include "mainwnd.h"
#include "menu.h"
#include "qorl.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "wintest/answerer.h"
#include "wintest/counts.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

// A text of many short lines, so the view can scroll away from its top.
std::string ManyLines() {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Posted, not sent: the step returns at once and the viewer's loop opens the dialog afterwards. A
// sent command would hold the step inside a modal dialog until that dialog ended, and the next
// step is what ends it.
void Command(WORD id) { PostMessage(MainWindow, WM_COMMAND, id, 0); }

// The pixels text drawn by the font library at (0, 0) leaves on a white
// field of that size: what a label should look like.
std::vector<uint32_t> Reference(const char* text, int16_t count, int32_t width, int32_t height) {
    // The bitmap takes its colour format from the screen DC. A fresh memory DC holds a one-colour
    // bitmap, and one made to match it could not keep the screen's colours.
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, static_cast<int16_t>(width), static_cast<int16_t>(height));
    ReleaseDC(0, screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    FillRect(mem, &all, GetStockObject(WHITE_BRUSH));
    SetBkColor(mem, GetSysColor(COLOR_WINDOW));
    CHNTEXTOUT(mem, 0, 0, text, count);
    // At 32 bits a pixel the rows need no padding, so width * height values hold the whole
    // picture.
    std::vector<uint32_t> px(static_cast<size_t>(width * height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height asks for the rows bottom first, which is why they are turned over below.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // GetDIBits needs a bitmap that is not selected into a DC, so the old one goes back in before
    // the pixels are read.
    SelectObject(mem, old);
    GetDIBits(mem, bitmap, 0, static_cast<UINT>(height), px.data(), &info, DIB_RGB_COLORS);
    DeleteDC(mem);
    DeleteObject(bitmap);
    // Rows come bottom first.
    std::vector<uint32_t> top(px.size());
    // Row 0 of the result is read from row height - 1 of the bitmap, giving the same order as the
    // window pixels it is compared with. The top byte of a 32-bit pixel carries no colour and is
    // cleared, as ExpectLabel does on its side.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            top[static_cast<size_t>(y * width + x)] =
                px[static_cast<size_t>((height - 1 - y) * width + x)] & 0x00FFFFFFu;
    return top;
}

// The control shows exactly what the font library draws for the text, and
// the first Chinese character is not blank.
void ExpectLabel(HWND dialog, int16_t id, const char* text, int16_t count) {
    HWND control = GetDlgItem(dialog, id);
    // A failed ASSERT leaves only this helper; the step that called it goes on with its next line.
    ASSERT_NE(0, control) << id;
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(PlatformTest_WindowPixels(control, &px, &w, &h));
    for (uint32_t& p : px) p &= 0x00FFFFFFu;
    // The reference is drawn at the control's own size, so this compares the white field around
    // the text as well as the glyphs.
    EXPECT_EQ(Reference(text, count, w, h), px) << "control " << id;
    // If the font drew nothing, control and reference would both be white and compare equal.
    // Counting the pixels that are not white in the first 16 columns, the width of one character,
    // catches that.
    int ink = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < 16 && x < w; ++x) ink += px[static_cast<size_t>(y * w + x)] != 0x00FFFFFFu;
    EXPECT_GT(ink, 10) << "control " << id;
}

// Paints white over a control, as a window that covered it would leave it,
// and has it painted again, as uncovering it would.
void CoverAndUncover(HWND control) {
    HDC dc = GetDC(control);
    RECT all;
    GetClientRect(control, &all);
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
    ReleaseDC(control, dc);
    // This only marks the control as needing paint. The painting comes with a later message, so
    // the label can be checked in the next step but not in this one.
    InvalidateRect(control, nullptr, TRUE);
}

// Both labels are eleven bytes long without the NUL, the count the tests pass to ExpectLabel.
constexpr char kWidthLabel[] = "\xD0\xD0\xBF\xED\x20\x28\xBA\xBA\xD7\xD6\x29";
constexpr char kSpaceLabel[] = "\xD0\xD0\xBE\xE0\x20\x28\x64\x6F\x74\x73\x29";

}  // namespace

// ---------------------------------------------------------------- Page Setup

// A width chosen in Page Setup ends Fit Window, which would undo it at the
// next size message.
TEST(PageSetup, AWidthChosenEndsFitWindow) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("many.txt", ManyLines());
    fs::create_directories(sb.Root() / "state" / "orvane");
    fs::permissions(sb.Root() / "state", fs::perms::owner_all);
    fs::permissions(sb.Root() / "state" / "orvane", fs::perms::owner_all);
    std::ofstream(sb.Root() / "state" / "orvane" / "state.ini") << "[view]\nZoom=1\nFitWindow=1\n";
    EXPECT_TRUE(sb.RunChild("PageSetupEndsFit", {{"ORVANE_FILE", file.string()}}));
    EXPECT_EQ("60", sb.IniKeys()["BytePerLine"]);
}

TEST(InChild, PageSetupEndsFit) {
    CHILD_ONLY();
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [] {
                                 EXPECT_TRUE(ViewGeometry.FitWindow);
                                 EXPECT_TRUE(GetMenuState(PopupMenu, IDM_FITWINDOW, MF_BYCOMMAND) & MF_CHECKED);
                                 Command(IDM_PAGE);
                             },
                             [] {
                                 HWND dialog = FocusedDialog();
                                 ASSERT_NE(0, dialog);
                                 SetDlgItemInt(dialog, IDC_WIDTH, 30, FALSE);
                                 SendMessage(dialog, WM_COMMAND, IDOK, 0);
                             },
                             [] {
                                 EXPECT_EQ(ViewSettings.BytePerLine, 60);
                                 EXPECT_FALSE(ViewGeometry.FitWindow);
                                 EXPECT_FALSE(GetMenuState(PopupMenu, IDM_FITWINDOW, MF_BYCOMMAND) & MF_CHECKED);
                                 MoveWindow(MainWindow, 0, 0, 300, 300, TRUE);
                                 EXPECT_EQ(ViewSettings.BytePerLine, 60);
                             },
                         });
    EXPECT_EQ(0, code);
}

TEST(PageSetup, ShowsTheSettingsTakesTypedValuesAndDrawsItsLabels) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("many.txt", ManyLines());
    // The test of this name in the InChild suite runs as a program of its own and finds the file's
    // path through the variable. The ini is read after it has ended, so the checks below see what
    // the run left on disk.
    EXPECT_TRUE(sb.RunChild("PageSetupTyped", {{"ORVANE_FILE", file.string()}}));
    // The dialog counts the width in characters of two bytes: the typed 35 is stored as 70. The
    // spacing is stored as typed.
    EXPECT_EQ("70", sb.IniKeys()["BytePerLine"]);
    EXPECT_EQ("9", sb.IniKeys()["LineSpace"]);
}

TEST(InChild, PageSetupTyped) {
    CHILD_ONLY();
    // Set by the second step and used by the later ones, which is why those steps capture by
    // reference. It must outlive the RunViewer call.
    HWND dialog = 0;
    int code =
        RunViewer({ChildArg("ORVANE_FILE")}, {
                                                 [] {
                                                     // Moves the view off its top first; without this the
                                                     // check for position 0 in the last step would hold
                                                     // even if OK did not reflow.
                                                     SendMessage(MainWindow, WM_VSCROLL, SB_PAGEDOWN, 0);
                                                     EXPECT_GT(ViewGeometry.VScrollPos, 0);
                                                     Command(IDM_PAGE);
                                                 },
                                                 [&] {
                                                     dialog = FocusedDialog();
                                                     ASSERT_NE(0, dialog);
                                                     char caption[32] = {};
                                                     GetWindowText(dialog, caption, sizeof caption);
                                                     EXPECT_STREQ("Page Setup", caption);
                                                     // OK has the focus when the dialog opens, so the
                                                     // test must click into the width field before it
                                                     // types.
                                                     EXPECT_EQ(GetDlgItem(dialog, IDOK), GetFocus());
                                                     // The stored width of 80 bytes shows as 40
                                                     // characters.
                                                     EXPECT_EQ(40u, GetDlgItemInt(dialog, IDC_WIDTH, nullptr, FALSE));
                                                     EXPECT_EQ(6u, GetDlgItemInt(dialog, IDC_SPACING, nullptr, FALSE));
                                                     ExpectLabel(dialog, IDC_WIDTHLABEL, kWidthLabel, 11);
                                                     ExpectLabel(dialog, IDC_SPACELABEL, kSpaceLabel, 11);
                                                     // The labels are drawn by the font library, so a
                                                     // first correct picture does not prove that they
                                                     // come back after being covered. The next step
                                                     // compares them again, once the paint messages have
                                                     // been handled.
                                                     CoverAndUncover(GetDlgItem(dialog, IDC_WIDTHLABEL));
                                                     CoverAndUncover(GetDlgItem(dialog, IDC_SPACELABEL));
                                                 },
                                                 [&] {
                                                     ExpectLabel(dialog, IDC_WIDTHLABEL, kWidthLabel, 11);
                                                     ExpectLabel(dialog, IDC_SPACELABEL, kSpaceLabel, 11);
                                                     // The click puts the caret somewhere in "40". End
                                                     // moves it behind the last digit, and two Backspaces
                                                     // remove exactly those two digits before 35 is
                                                     // typed.
                                                     ClickMiddle(GetDlgItem(dialog, IDC_WIDTH));
                                                 },
                                                 [] { PressKey(VK_END); },
                                                 [] { PressKey(VK_BACK); },
                                                 [] { PressKey(VK_BACK); },
                                                 [] { TypeText("35"); },
                                                 [] { PressKey(VK_TAB); },  // the spacing: its text is selected
                                                 [] { TypeText("9"); },
                                                 [] { PressKey(VK_RETURN); },
                                                 [&] {
                                                     // Enter must have ended the dialog as OK does: the
                                                     // window is gone and both typed values are in the
                                                     // settings.
                                                     EXPECT_FALSE(IsWindow(dialog));
                                                     EXPECT_EQ(70, ViewSettings.BytePerLine);
                                                     EXPECT_EQ(9, ViewSettings.LineSpace);
                                                     // Reflowed: top line, and the new line height.
                                                     EXPECT_EQ(0, ViewGeometry.VScrollPos);
                                                     // The line height is the font's height plus the
                                                     // spacing: 16 + 9 = 25 with this font set.
                                                     EXPECT_EQ(FontMetrics->tmHeight + 9, ViewGeometry.LineHeight);
                                                 },
                                             });
    EXPECT_EQ(0, code);
}

TEST(PageSetup, KeepsASettingForValuesItCannotUse) {
    Sandbox sb({FontFile::Gbj16});
    // No file is passed on, so the child starts without a document and has to answer the message
    // box that brings up.
    EXPECT_TRUE(sb.RunChild("PageSetupValues"));
}

TEST(InChild, PageSetupValues) {
    CHILD_ONLY();
    // The answer must be in place before RunViewer starts the program, or the box would wait for a
    // user.
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box of a start without a file
    // The two texts put into the fields, then the two values the settings must hold after OK. 126
    // characters make 252 bytes and 32751 + 16 makes a line height of 32767, both just allowed.
    // With 127 and 32752 the height would be 32768, and the old 80 and 6 stay.
    struct Case {
        const char* width;
        const char* spacing;
        int16_t bytePerLine;
        int16_t lineSpace;
    };
    // Widths up to 126 characters fit the line buffer of a paint; spacings
    // keep the line height within 1..32767 (the set's glyphs are 16 high).
    const Case cases[] = {
        {"35", "10", 70, 10},         {"0", "0", 80, 6},       {"", "", 80, 6},  {"abc", "x1", 80, 6},
        {"126", "32751", 252, 32751}, {"127", "32752", 80, 6}, {"1", "1", 2, 1}, {"65535", "65535", 80, 6},
        {"99999", "-3", 80, 6},
    };
    // Three steps for each case: set the starting values and open the dialog, fill it in and press
    // Enter, check. The vector is built in full before the viewer starts.
    std::vector<Step> steps;
    for (const Case& c : cases) {
        // The settings live on from case to case. Without going back to 80 and 6, a refused value
        // would leave the numbers of the case before it, and the expected "kept" values would be
        // wrong.
        steps.push_back([] {
            ViewSettings.BytePerLine = 80;
            ViewSettings.LineSpace = 6;
            Command(IDM_PAGE);
        });
        // Here c names an element of the array, not a copy made by the loop. The captured
        // reference therefore stays good until RunViewer returns, long after the loop has ended.
        steps.push_back([&c] {
            HWND d = FocusedDialog();
            ASSERT_NE(0, d);
            // The spacing limits in the table are worked out for glyphs 16 high; with another
            // height 32751 would no longer be the last value that fits.
            ASSERT_EQ(16, FontMetrics->tmHeight);
            // Sets the text directly instead of typing it, so that the empty string, the letters
            // and the minus sign reach the dialog whatever the field accepts from the keyboard.
            SetDlgItemText(d, IDC_WIDTH, c.width);
            SetDlgItemText(d, IDC_SPACING, c.spacing);
            // Enter is handled after this step returns, so the result is left to the next step.
            PressKey(VK_RETURN);
        });
        steps.push_back([&c] {
            EXPECT_EQ(c.bytePerLine, ViewSettings.BytePerLine) << c.width;
            EXPECT_EQ(c.lineSpace, ViewSettings.LineSpace) << c.spacing;
        });
    }
    EXPECT_EQ(0, RunViewer({}, steps));
}

TEST(PageSetup, AnOddWidthShowsHalvedAndOkStoresItEven) {
    Sandbox sb({FontFile::Gbj16});
    // Written before the child starts, so that the program loads 81 as its own saved setting.
    sb.WriteIni(IniText({{"BytePerLine", "81"}}));
    EXPECT_TRUE(sb.RunChild("PageSetupOdd"));
    // 81 / 2 gives 40 without the remainder, and OK stores 40 * 2 = 80 although nobody touched the
    // field.
    EXPECT_EQ("80", sb.IniKeys()["BytePerLine"]);
}

TEST(InChild, PageSetupOdd) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box of a start without a file
    EXPECT_EQ(0, RunViewer({}, {
                                   [] { Command(IDM_PAGE); },
                                   [] {
                                       // The field is left as it is: Enter alone must turn the odd
                                       // width into an even one.
                                       EXPECT_EQ(40u, GetDlgItemInt(FocusedDialog(), IDC_WIDTH, nullptr, FALSE));
                                       PressKey(VK_RETURN);
                                   },
                                   [] { EXPECT_EQ(80, ViewSettings.BytePerLine); },
                               }));
}

TEST(PageSetup, WithoutADocumentTheWidthWaitsForTheNextFile) {
    Sandbox sb({FontFile::Gbj16});
    // Sixty letters without a break fill exactly three lines of 20 bytes. The newline behind the
    // last full line is taken with it, so no empty fourth line is counted. At the default width of
    // 80 the same text would be one line.
    fs::path file = sb.AddFile("sixty.txt", std::string(60, 'x') + "\n");
    EXPECT_TRUE(sb.RunChild("PageSetupBeforeAFile", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, PageSetupBeforeAFile) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box of a start without a file
    EXPECT_EQ(0, RunViewer({}, {
                                   [] { Command(IDM_PAGE); },
                                   [] {
                                       // Ten characters make the 20 bytes that the next step looks
                                       // for.
                                       SetDlgItemText(FocusedDialog(), IDC_WIDTH, "10");
                                       PressKey(VK_RETURN);
                                   },
                                   [] {
                                       EXPECT_EQ(20, ViewSettings.BytePerLine);
                                       // The width is stored with nothing loaded to reflow. The
                                       // file picked next must be laid out at the new width
                                       // without another visit to the dialog.
                                       EXPECT_FALSE(TextDocument.Loaded);
                                       // The answer is queued before the command is posted,
                                       // because the file dialog asks for it as soon as the
                                       // command runs.
                                       PlatformTest_ScriptAnswer("GetOpenFileName", TRUE,
                                                                 ChildArg("ORVANE_FILE").c_str());
                                       Command(IDM_OPEN);
                                   },
                                   // Sixty bytes at twenty a line.
                                   [] { EXPECT_EQ(3, TextDocument.LineCount); },
                               }));
}

TEST(PageSetup, CancelEscapeAndCloseStoreNothingButTheViewReturnsToItsTop) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("many.txt", ManyLines());
    EXPECT_TRUE(sb.RunChild("PageSetupCancel", {{"ORVANE_FILE", file.string()}}));
    // Had one of the three endings taken the typed 10, the ini would hold 20 here.
    EXPECT_EQ("80", sb.IniKeys()["BytePerLine"]);
}

TEST(InChild, PageSetupCancel) {
    CHILD_ONLY();
    // The three ways out of the dialog without OK: the Cancel button, Escape, and Close from the
    // window's system menu. Each takes the dialog's handle so that one loop can run them all.
    const std::vector<std::function<void(HWND)>> endings = {
        [](HWND d) { ClickMiddle(GetDlgItem(d, IDCANCEL)); },
        [](HWND) { PressKey(VK_ESCAPE); },
        [](HWND d) { PostMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0); },
    };
    std::vector<Step> steps;
    for (size_t i = 0; i < endings.size(); ++i) {
        // Scrolls down again in every round, since the ending before it brought the view back to
        // its top and the check for 0 would otherwise prove nothing.
        steps.push_back([] {
            SendMessage(MainWindow, WM_VSCROLL, SB_PAGEDOWN, 0);
            EXPECT_GT(ViewGeometry.VScrollPos, 0);
            Command(IDM_PAGE);
        });
        // A value OK would accept, so that an unchanged 80 is owed to the ending and not to a
        // refused number.
        steps.push_back([] { SetDlgItemText(FocusedDialog(), IDC_WIDTH, "10"); });
        // The index is captured by value because the loop variable is gone by the time the steps
        // run. The list of endings outlives RunViewer and can be captured by reference.
        steps.push_back([&endings, i] { endings[i](FocusedDialog()); });
        steps.push_back([i] {
            EXPECT_EQ(80, ViewSettings.BytePerLine) << i;
            EXPECT_EQ(0, ViewGeometry.VScrollPos) << i;
        });
    }
    EXPECT_EQ(0, RunViewer({ChildArg("ORVANE_FILE")}, steps));
}

// ---------------------------------------------------------------- About

TEST(About, ShowsTheCreditLineAndTheIconAndEndsWithEnter) {
    Sandbox sb({FontFile::Gbj16});
    EXPECT_TRUE(sb.RunChild("About"));
}

TEST(InChild, About) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box of a start without a file
    HWND dialog = 0;
    EXPECT_EQ(
        0, RunViewer({}, {
                             [] { Command(IDM_ABOUT); },
                             [&] {
                                 dialog = FocusedDialog();
                                 ASSERT_NE(0, dialog);
                                 char caption[32] = {};
                                 GetWindowText(dialog, caption, sizeof caption);
                                 EXPECT_STREQ("About Orvane v1.31", caption);
                                 // With the focus on OK, the Enter at the end of this step closes
                                 // the box.
                                 EXPECT_EQ(GetDlgItem(dialog, IDOK), GetFocus());
                                 ExpectLabel(dialog, IDC_CREDIT, "\xD7\xA3\xC4\xFA\xD3\xE4\xBF\xEC", 8);
                                 // The icon static holds the 32 x 32 picture: dark and light pixels both.
                                 HWND icon = GetWindow(dialog, GW_CHILD);
                                 // The low four style bits tell one kind of static from another.
                                 // The walk goes through the dialog's children in order and ends
                                 // with 0 if no icon is among them, which the ASSERT below
                                 // reports.
                                 while (icon && (static_cast<DWORD>(GetWindowLong(icon, GWL_STYLE)) & 0x0F) != SS_ICON)
                                     icon = GetWindow(icon, GW_HWNDNEXT);
                                 ASSERT_NE(0, icon);
                                 RECT r;
                                 GetClientRect(icon, &r);
                                 EXPECT_EQ(32, r.right);
                                 // A static of the right size could still be empty; more than 100
                                 // pixels that are not white show that a picture was drawn in it.
                                 EXPECT_GT(CountPixelsNot(icon, RGB(255, 255, 255)), 100);
                                 PressKey(VK_RETURN);
                             },
                             [&] { EXPECT_FALSE(IsWindow(dialog)); },
                         }));
}

// ---------------------------------------------------------------- Colors

TEST(Colors, ApplyRecoloursAtOnceWhileTheDialogAndTheMenuStayUsable) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("a.txt", "colour test\n");
    EXPECT_TRUE(sb.RunChild("ColorsApply", {{"ORVANE_FILE", file.string()}}));
    std::map<std::string, std::string> keys = sb.IniKeys();
    // The text was made white through the dialog. The background was white too after the last OK,
    // but the child then sets it to pure red by hand. A green of 0 beside a red of 255 therefore
    // shows that the value held at the end of the run was saved.
    EXPECT_EQ("255", keys["TextColorRed"]);
    EXPECT_EQ("255", keys["BkColorRed"]);
    EXPECT_EQ("0", keys["BkColorGreen"]);
}

TEST(InChild, ColorsApply) {
    CHILD_ONLY();
    HWND dialog = 0;
    // Counts of live objects taken early in the run and compared later, to show that windows and
    // brushes are given back.
    int32_t windows = 0, brushes = 0;
    // Looks the grid up at each call, because dialog is still 0 here and changes when the dialog
    // is opened a second time.
    auto grid = [&] { return GetDlgItem(dialog, IDC_COLOURGRID); };
    // Clicks the centre of a cell in a grid of two rows of eight, numbered from the top left. Cell
    // 9 is column 1 of row 1, so the click lands at 3/16 of the width and 3/4 of the height.
    auto clickCell = [&](int cell) {
        RECT r;
        GetClientRect(grid(), &r);
        ClickAt(grid(), static_cast<int16_t>(r.right * (2 * (cell % 8) + 1) / 16),
                static_cast<int16_t>(r.bottom * (2 * (cell / 8) + 1) / 4));
    };
    EXPECT_EQ(0,
              RunViewer({ChildArg("ORVANE_FILE")},
                        {
                            [&] {
                                // Taken before the dialog exists, so that the count after closing
                                // must come back to this number.
                                windows = PlatformLiveCount(ObjectKind::Window);
                                Command(IDM_COLORS);
                            },
                            [&] {
                                dialog = FocusedDialog();
                                ASSERT_NE(0, dialog);
                                EXPECT_EQ(1, ColourDialogOpen);
                                // An enabled main window is what sets this dialog apart from a
                                // modal one, and the menu steps further down depend on it.
                                EXPECT_TRUE(IsWindowEnabled(MainWindow));
                                // At the top-left corner of the main window's client area,
                                // carried there from the template's position (2, 0).
                                POINT origin{0, 0};
                                ClientToScreen(MainWindow, &origin);
                                RECT r;
                                GetWindowRect(dialog, &r);
                                // A horizontal dialog unit is a quarter of the base width, so 2
                                // units are 4 pixels when the base width is 8.
                                EXPECT_EQ(origin.x + LOWORD(GetDialogBaseUnits()) * 2 / 4, r.left);
                                EXPECT_EQ(origin.y, r.top);
                                EXPECT_EQ(1u, IsDlgButtonChecked(dialog, IDC_TEXTRADIO));
                                // Apply at once: white text.
                                ClickMiddle(GetDlgItem(dialog, IDOK));
                            },
                            [&] {
                                EXPECT_EQ(RGB(255, 255, 255), ViewSettings.TextColor);
                                // This dialog's OK applies the colour and leaves the dialog open,
                                // so the same handle serves the following steps.
                                EXPECT_TRUE(IsWindow(dialog));
                                // Taken after the text colour was applied and before the first
                                // background change, as the starting point for the brush check
                                // below.
                                brushes = PlatformLiveCount(ObjectKind::Brush);
                                clickCell(9);  // red
                            },
                            [&] { ClickMiddle(GetDlgItem(dialog, IDC_BACKRADIO)); },
                            [&] { ClickMiddle(GetDlgItem(dialog, IDOK)); },
                            [&] {
                                // Red was picked while "Text" was still chosen, and "Background"
                                // was chosen only afterwards. The picked colour goes to whichever
                                // is chosen when OK is clicked, so the text stays white.
                                EXPECT_EQ(RGB(255, 0, 0), ViewSettings.BkColor);
                                EXPECT_EQ(RGB(255, 255, 255), ViewSettings.TextColor);
                                EXPECT_TRUE(IsWindow(dialog));
                                RECT client;
                                GetClientRect(MainWindow, &client);
                                // A point 40 pixels in from the bottom right corner lies clear of
                                // the one short line of text and of the dialog at the top left, so
                                // it shows the background alone.
                                EXPECT_EQ(RGB(255, 0, 0),
                                          PlatformTest_WindowPixel(MainWindow, client.right - 40, client.bottom - 40));
                                // Each change makes a new background brush and deletes the one it replaces.
                                clickCell(11);
                            },
                            [&] { ClickMiddle(GetDlgItem(dialog, IDOK)); },
                            [&] { clickCell(9); },
                            [&] { ClickMiddle(GetDlgItem(dialog, IDOK)); },
                            [&] {
                                // Three background changes have come since the count was taken:
                                // red, cell 11 and red again. If the replaced brushes were kept,
                                // the count would be three higher.
                                EXPECT_EQ(brushes, PlatformLiveCount(ObjectKind::Brush));
                                // The menu still opens on the main window; its Colors opens nothing more.
                                PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Right, 60, 60, MK_RBUTTON);
                            },
                            [&] {
                                ASSERT_TRUE(PlatformTest_MenuOpen());
                                // Taken with the menu open, just before the choice. A second
                                // colour dialog would bring its own window and controls and raise
                                // the number.
                                int32_t now = PlatformLiveCount(ObjectKind::Window);
                                EXPECT_TRUE(PlatformTest_MenuChoose({"Colors"}));
                                EXPECT_EQ(now, PlatformLiveCount(ObjectKind::Window));
                            },
                            [&] {
                                // The right click gave the main window the focus, and choosing
                                // Colors again did not move it to the open dialog.
                                EXPECT_EQ(MainWindow, GetFocus());
                                EXPECT_TRUE(IsWindow(dialog));
                                // The open dialog keeps working.
                                clickCell(15);
                            },
                            [&] { ClickMiddle(GetDlgItem(dialog, IDOK)); },
                            [&] {
                                // The click on OK has brought the focus back into the dialog, so
                                // the Escape below goes there and not to the main window.
                                EXPECT_EQ(RGB(255, 255, 255), ViewSettings.BkColor);
                                PressKey(VK_ESCAPE);
                            },
                            [&] {
                                EXPECT_FALSE(IsWindow(dialog));
                                EXPECT_EQ(0, ColourDialogOpen);
                                // The hidden owner went with it.
                                EXPECT_EQ(windows, PlatformLiveCount(ObjectKind::Window));
                                // Makes the background differ from white, so that the white shown
                                // on opening again cannot have been read from the current
                                // background. It is also the value the parent test finds in the
                                // ini.
                                ViewSettings.BkColor = RGB(255, 0, 0);
                                Command(IDM_COLORS);
                            },
                            [&] {
                                // Opened again: "Text" and white again.
                                dialog = FocusedDialog();
                                // A new window with a new handle; the old one was destroyed by
                                // Escape.
                                ASSERT_NE(0, dialog);
                                EXPECT_EQ(1u, IsDlgButtonChecked(dialog, IDC_TEXTRADIO));
                                EXPECT_EQ(0u, IsDlgButtonChecked(dialog, IDC_BACKRADIO));
                                EXPECT_EQ(255u, GetDlgItemInt(dialog, IDC_RED, nullptr, FALSE));
                                EXPECT_EQ(255u, GetDlgItemInt(dialog, IDC_GREEN, nullptr, FALSE));
                                EXPECT_EQ(255u, GetDlgItemInt(dialog, IDC_BLUE, nullptr, FALSE));
                                // Ending the program from the menu with the dialog open.
                                PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Right, 60, 60, MK_RBUTTON);
                            },
                            [&] {
                                // Exit has to end the viewer's loop while the modeless dialog is
                                // still up. RunViewer returning 0 shows that it did.
                                EXPECT_TRUE(PlatformTest_MenuChoose({"File", "Exit"}));
                            },
                        }));
    // The flag is cleared on this way out too, although the dialog was never closed by itself.
    EXPECT_EQ(0, ColourDialogOpen);
}

// ---------------------------------------------------------------- text that fits its controls

namespace {

constexpr uint32_t kInk = 0;  // text and frames are black: ink is looked for only clear of the frames

// The number of ink pixels and the smallest box around them. The box starts inside out, so the
// first Add sets all four sides. With a count of 0 the sides mean nothing and must not be used.
struct InkBox {
    int count = 0;
    int left = 32767, top = 32767, right = -1, bottom = -1;  // pixels, right and bottom inclusive
    void Add(int x, int y) {
        ++count;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
};

// The pixels of a label as the control's font draws it with nothing to cut
// it off: the text without its '&' and the line under the marked letter.
int ReferenceInk(HFONT font, const std::string& label) {
    std::string text;
    int marked = -1;
    for (size_t i = 0; i < label.size(); ++i) {
        // "S&ave" gives "Save" with letter 1 marked. "&&" gives a plain '&' and no mark, because
        // the second one is stepped onto and copied. A single '&' at the very end is copied as it
        // stands.
        if (label[i] == '&' && i + 1 < label.size() && label[++i] != '&') marked = static_cast<int>(text.size());
        text += label[i];
    }
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    ReleaseDC(0, screen);
    HGDIOBJ oldFont = SelectObject(mem, font);
    // The width of the first n bytes, used for the whole text and for both ends of the underline.
    // Nothing is measured for n = 0, which is the case when the first letter is marked.
    auto width = [&](size_t n) -> int16_t {
        return n == 0 ? int16_t{0}
                      : static_cast<int16_t>(LOWORD(GetTextExtent(mem, text.data(), static_cast<int16_t>(n))));
    };
    TEXTMETRIC tm{};
    GetTextMetrics(mem, &tm);
    // Eight spare pixels on the right keep a last glyph that reaches past its measured width from
    // being cut off, since this picture must hold all the ink.
    const int16_t w = static_cast<int16_t>(width(text.size()) + 8), h = tm.tmHeight;
    HBITMAP bitmap = CreateCompatibleBitmap(mem, w, h);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    RECT all{0, 0, w, h};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, RGB(0, 0, 0));
    TextOut(mem, 0, 0, text.data(), static_cast<int16_t>(text.size()));
    // The line is one pixel high, in the last row but one of the text: row 14 for a font 16 high.
    // It spans just the marked letter.
    if (marked >= 0) {
        RECT line{width(static_cast<size_t>(marked)), static_cast<int16_t>(h - 2),
                  width(static_cast<size_t>(marked) + 1), static_cast<int16_t>(h - 1)};
        FillRect(mem, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    int ink = 0;
    // Counted after the underline is drawn, so a pixel shared by letter and line counts once, as
    // it does in the control.
    for (int16_t y = 0; y < h; ++y)
        for (int16_t x = 0; x < w; ++x) ink += (GetPixel(mem, x, y) & 0x00FFFFFFu) == kInk ? 1 : 0;
    // The font belongs to the control and the bitmap is about to be deleted, so both are taken out
    // of the DC first.
    SelectObject(mem, oldBitmap);
    SelectObject(mem, oldFont);
    DeleteObject(bitmap);
    DeleteDC(mem);
    return ink;
}

// Where a control's text may lie, in its client coordinates: a dialog unit
// (2 pixels) clear of a button's frame and bevel, inside an edit's border,
// right of a radio or check mark, in the gap a group box leaves in its top
// line.
RECT TextArea(HWND control, int16_t fontHeight) {
    RECT r;
    GetClientRect(control, &r);
    char cls[16] = {};
    GetClassName(control, cls, sizeof cls);
    // The low four bits mean different things in different window classes, so the class name is
    // compared before they are used.
    const DWORD type = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & 0x0F;
    auto inset = [&](int16_t l, int16_t t, int16_t rr, int16_t b) {
        return RECT{static_cast<int16_t>(r.left + l), static_cast<int16_t>(r.top + t),
                    static_cast<int16_t>(r.right - rr), static_cast<int16_t>(r.bottom - b)};
    };
    if (std::string(cls) == "EDIT") return inset(2, 2, 2, 2);
    // Statics and other classes have no frame to keep clear of: their whole client area counts.
    if (std::string(cls) != "BUTTON") return r;
    if (type == BS_PUSHBUTTON) return inset(4, 4, 4, 4);
    // One pixel more on each side than a plain button, for the extra frame around the default one.
    if (type == BS_DEFPUSHBUTTON) return inset(5, 5, 5, 5);
    if (type == BS_GROUPBOX)
        return RECT{static_cast<int16_t>(r.left + 7), r.top, static_cast<int16_t>(r.right - 2), fontHeight};
    return inset(14, 0, 0, 0);  // radio and check buttons
}

// Every control of the dialog that shows text inside the dialog holds all
// of its text's ink, clear of its own frame and of the group box around it.
void ExpectTextInsideTheControls(HWND dialog) {
    RECT client;
    GetClientRect(dialog, &client);
    // A control's window rectangle in the dialog's client coordinates, so that controls and group
    // boxes can be compared with each other.
    auto boxOf = [&](HWND control) {
        RECT r;
        GetWindowRect(control, &r);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ScreenToClient(dialog, &tl);
        ScreenToClient(dialog, &br);
        return RECT{tl.x, tl.y, br.x, br.y};
    };
    // Gathered in a pass of their own, because a group box may come after the controls it
    // surrounds.
    std::vector<RECT> groups;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassName(c, cls, sizeof cls);
        if (std::string(cls) == "BUTTON" && (GetWindowLong(c, GWL_STYLE) & 0x0F) == BS_GROUPBOX)
            groups.push_back(boxOf(c));
    }
    // Counts the controls that were really compared, so that a dialog whose controls were all
    // skipped does not pass.
    int checked = 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char text[128] = {};
        GetWindowText(c, text, sizeof text);
        const RECT box = boxOf(c);
        char cls[16] = {};
        GetClassName(c, cls, sizeof cls);
        const bool icon = std::string(cls) == "STATIC" && (GetWindowLong(c, GWL_STYLE) & 0x0F) == SS_ICON;
        // Passes over controls without text, the icon, and those that reach outside the dialog's
        // client area, where the text is not meant to be seen whole.
        if (!text[0] || icon || box.left < 0 || box.top < 0 || box.right > client.right || box.bottom > client.bottom)
            continue;
        const HFONT font = static_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0));
        ASSERT_NE(0, font) << text;
        // The metrics depend on the font selected into the DC, so the control's own font goes in
        // for the measurement and out again before the DC is released.
        HDC dc = GetDC(c);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(c, dc);
        const RECT area = TextArea(c, tm.tmHeight);
        std::vector<uint32_t> px;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(PlatformTest_WindowPixels(c, &px, &w, &h)) << text;
        InkBox ink;
        // Looks no further than the pixels really read, should the area be larger than the
        // picture. The coordinates are the control's own.
        for (int32_t y = area.top; y < area.bottom && y < h; ++y)
            for (int32_t x = area.left; x < area.right && x < w; ++x)
                if ((px[static_cast<size_t>(y * w + x)] & 0x00FFFFFFu) == kInk) ink.Add(x, y);
        // Fewer pixels than the reference mean that part of the text was cut off, more mean that a
        // frame or another control's ink lies in the text's area.
        EXPECT_EQ(ReferenceInk(font, text), ink.count) << "\"" << text << "\" is cut off or runs into its frame";
        for (const RECT& g : groups) {
            const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
            // A control belongs to a group if its centre lies inside the group's frame. A group
            // box passes this test for itself, so its own caption is checked against its frame as
            // well.
            if (cx <= g.left || cx >= g.right || cy <= g.top || cy >= g.bottom || ink.count == 0) continue;
            // Adding the control's place in the dialog turns the ink's sides into the group's
            // coordinates. The margins keep the ink off the frame's own lines.
            EXPECT_GT(box.left + ink.left, g.left + 1) << text;
            EXPECT_LT(box.left + ink.right, g.right - 2) << "\"" << text << "\" runs over its group frame";
            EXPECT_LT(box.top + ink.bottom, g.bottom - 2) << text;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace

TEST(Dialogs, EveryControlsTextLiesInsideIt) {
    Sandbox sb({FontFile::Gbj16});
    // The command number travels to the child as text, and each dialog gets a fresh run of the
    // program. The streamed number tells which of them failed.
    for (const char* command : {"31", "46", "45"})  // About, Page Setup, Colors
        EXPECT_TRUE(sb.RunChild("TextInsideTheControls", {{"ORVANE_COMMAND", command}})) << command;
}

TEST(InChild, TextInsideTheControls) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box of a start without a file
    HWND dialog = 0;
    EXPECT_EQ(0, RunViewer({}, {
                                   [] { Command(static_cast<WORD>(std::stoi(ChildArg("ORVANE_COMMAND")))); },
                                   [&] {
                                       dialog = FocusedDialog();
                                       ASSERT_NE(0, dialog);
                                       ExpectTextInsideTheControls(dialog);
                                       // Escape closes all three dialogs, modal or not, so one set
                                       // of steps serves them; the last step confirms that the
                                       // window is gone.
                                       PressKey(VK_ESCAPE);
                                   },
                                   [&] { EXPECT_FALSE(IsWindow(dialog)); },
                               }));
}
