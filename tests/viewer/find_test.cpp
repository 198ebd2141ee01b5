// Finding your way in a text: the Find dialog and its keys, the hit as the
// band with the view moved to it, "n of N", Go To Line and Select All.
#include <cstring>
#include <string>

#include "dialogs.h"
#include "document/document.h"
#include "document/globals.h"
#include "find.h"
#include "harness.h"
#include "mainwnd.h"
#include "menu.h"
#include "selection.h"
#include "win/clipboard.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "win/kernel.h"
#include "wintest/answerer.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

// 中文 in GB2312.
const std::string kZhongWen = "\xD6\xD0\xCE\xC4";

// 200 lines; 中文 stands on lines 0, 150 and 199 (the last), after "ab: ".
std::string FindText() {
    std::string text;
    for (int i = 0; i < 200; ++i) text += (i == 0 || i == 150 || i == 199) ? "ab: " + kZhongWen + "\n" : "line\n";
    return text;
}

void Press(HWND hwnd, WORD vk, unsigned held = 0) {
    if (held & MK_SHIFT) PlatformTest_Key(hwnd, VK_SHIFT, true, false, MK_SHIFT);
    if (held & MK_CONTROL) PlatformTest_Key(hwnd, VK_CONTROL, true, false, held & (MK_SHIFT | MK_CONTROL));
    PlatformTest_Key(hwnd, vk, true, false, held);
    PlatformTest_Key(hwnd, vk, false, false, held);
    if (held & MK_CONTROL) PlatformTest_Key(hwnd, VK_CONTROL, false, false, held & MK_SHIFT);
    if (held & MK_SHIFT) PlatformTest_Key(hwnd, VK_SHIFT, false, false, 0);
}

std::string CountText() {
    char text[64] = "";
    GetDlgItemText(FindState.Dialog, IDC_FINDCOUNT, text, sizeof text);
    return text;
}

// The band a hit on display line `line` covers, in client pixels: the text
// starts one character width (16) in, "ab: " is four single bytes of 8.
RECT BandOn(int32_t line, int16_t left, int16_t right) {
    const int16_t top = static_cast<int16_t>((line - ViewGeometry.VScrollPos) * ViewGeometry.LineHeight);
    return RECT{left, top, right, static_cast<int16_t>(top + ViewGeometry.LineHeight)};
}

void ExpectBand(const RECT& want) {
    EXPECT_EQ(want.left, Selection.Rect.left);
    EXPECT_EQ(want.top, Selection.Rect.top);
    EXPECT_EQ(want.right, Selection.Rect.right);
    EXPECT_EQ(want.bottom, Selection.Rect.bottom);
}

bool InView(int32_t line) {
    return line >= ViewGeometry.VScrollPos && line < ViewGeometry.VScrollPos + VisibleLines();
}

}  // namespace

TEST(Find, HitsBecomeTheBandAndTheViewFollows) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("find.gb", FindText());
    EXPECT_TRUE(sb.RunChild("FindHits", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, FindHits) {
    CHILD_ONLY();
    const std::string file = ChildArg("ORVANE_FILE");
    int code = RunViewer({file}, {
        [] { Press(MainWindow, 'F', MK_CONTROL); },
        [] {
            ASSERT_TRUE(IsWindow(FindState.Dialog));
            ASSERT_TRUE(GetFocus() == FindState.Dialog || IsChild(FindState.Dialog, GetFocus()));
            // Typed as a keyboard of that script types it, then Enter: Find
            // Next, for the first hit from the top line.
            PlatformTest_TypeText(GetFocus(), "中文");
            Press(GetFocus(), VK_RETURN);
        },
        [] {
            EXPECT_EQ(4, FindState.HitOffset);
            EXPECT_EQ(0, ViewGeometry.VScrollPos);
            ExpectBand(BandOn(0, 16 + 32, 16 + 32 + 32));
            EXPECT_EQ("1 of 3", CountText());
            // F3 in the dialog goes on to the next: line 150, out of view,
            // comes to a third of the way down.
            Press(GetFocus(), VK_F3);
        },
        [] {
            EXPECT_TRUE(InView(150));
            EXPECT_EQ(150 - VisibleLines() / 3, ViewGeometry.VScrollPos);
            ExpectBand(BandOn(150, 48, 80));
            EXPECT_EQ("2 of 3", CountText());
            // The copy takes the band: the characters under it.
            SendMessage(MainWindow, WM_COMMAND, 43, 0);
            HGLOBAL text = GetClipboardData(CF_UTF8TEXT);
            ASSERT_NE(text, 0);
            EXPECT_STREQ("中文", static_cast<const char*>(GlobalLock(text)));
            GlobalUnlock(text);
            Press(MainWindow, VK_F3, MK_SHIFT);
        },
        [] {
            // Up from line 150 finds line 0 again.
            EXPECT_EQ(4, FindState.HitOffset);
            EXPECT_EQ("1 of 3", CountText());
            Press(MainWindow, VK_F3);
            Press(MainWindow, VK_F3);
        },
        [] {
            EXPECT_EQ("3 of 3", CountText());
            EXPECT_TRUE(InView(199));
            // No hit after the last: a box owned by the dialog, and nothing moves.
            const int32_t top = ViewGeometry.VScrollPos;
            const RECT band = Selection.Rect;
            PlatformTest_ClearRecorded();
            PlatformTest_ScriptAnswer("MessageBox", IDOK);
            SendMessage(MainWindow, WM_COMMAND, IDM_FINDNEXT, 0);
            auto boxes = PlatformTest_RecordedOf("MessageBox");
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ("Cannot find \"中文\"", boxes[0].text);
            EXPECT_EQ(FindState.Dialog, boxes[0].window);
            EXPECT_EQ(top, ViewGeometry.VScrollPos);
            ExpectBand(band);
            EXPECT_EQ("3 of 3", CountText());
            // Escape ends the dialog; F3 still searches with its string.
            Press(GetFocus(), VK_ESCAPE);
        },
        [] {
            EXPECT_EQ(0, FindState.Dialog);
            SendMessage(MainWindow, WM_COMMAND, IDM_FINDPREV, 0);
            // Line 150 starts after line 0 (9 bytes) and 149 lines of 5.
            EXPECT_EQ(9 + 149 * 5 + 4, FindState.HitOffset);
        },
    });
    EXPECT_EQ(0, code);
}

// A hit that the width cuts is shown on its first display line only; the
// search from the top line of the view, without a last hit, starts there.
TEST(Find, HitCutByTheWidthAndSearchFromTheTopLine) {
    Sandbox sb({FontFile::Gbj16});
    sb.WriteIni(IniText({{"BytePerLine", "10"}}));
    std::string text;
    for (int i = 0; i < 100; ++i) text += "abcdefgh" + kZhongWen + "\n";
    fs::path file = sb.AddFile("cut.gb", text);
    EXPECT_TRUE(sb.RunChild("FindCut", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, FindCut) {
    CHILD_ONLY();
    const std::string file = ChildArg("ORVANE_FILE");
    int code = RunViewer({file}, {
        [] {
            // Each text line is two display lines: "abcdefgh中" and "文".
            ASSERT_EQ(200, TextDocument.LineCount);
            ScrollToLine(MainWindow, 40);
            std::memcpy(FindState.What, kZhongWen.c_str(), kZhongWen.size() + 1);
            SendMessage(MainWindow, WM_COMMAND, IDM_FINDNEXT, 0);
            // The hit of text line 20 (display lines 40 and 41), in view: nothing scrolls.
            EXPECT_EQ(20 * 13 + 8, FindState.HitOffset);
            EXPECT_EQ(40, ViewGeometry.VScrollPos);
            ExpectBand(BandOn(40, 16 + 64, 16 + 64 + 16));
            EXPECT_EQ(21, FindState.HitRank);
            EXPECT_EQ(100, FindState.HitTotal);
            // Page Setup reflows the text: the last hit is forgotten.
            PlatformTest_ScriptAnswer("DialogBox", 1);
            SendMessage(MainWindow, WM_COMMAND, 46, 0);
            EXPECT_EQ(-1, FindState.HitOffset);
        },
    });
    EXPECT_EQ(0, code);
}

// Go To Line: in range it becomes the top line, clamped at the end as
// scrolling clamps; out of range or not a number beeps and the dialog stays.
TEST(GoTo, InRangeClampedAndRefused) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("find.gb", FindText());
    EXPECT_TRUE(sb.RunChild("GoTo", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, GoTo) {
    CHILD_ONLY();
    const std::string file = ChildArg("ORVANE_FILE");
    auto dialog = [] { return GetParent(GetFocus()); };
    auto enter = [&](const char* text) {
        SetDlgItemText(dialog(), IDC_LINENUMBER, text);
        Press(GetFocus(), VK_RETURN);
    };
    int code = RunViewer({file}, {
        [] { Press(MainWindow, 'G', MK_CONTROL); },
        [&] {
            PlatformTest_ClearRecorded();
            for (const char* refused : {"0", "201", "abc", "", "-3", "99999999999"}) {
                HWND open = dialog();
                SetDlgItemText(open, IDC_LINENUMBER, refused);
                SendMessage(open, WM_COMMAND, IDOK, 0);
                EXPECT_EQ(GetDlgItem(open, IDC_LINENUMBER), GetFocus()) << refused;
            }
            EXPECT_EQ(6u, PlatformTest_RecordedOf("MessageBeep").size());
            EXPECT_EQ(0, ViewGeometry.VScrollPos);
            enter("120");
        },
        [] {
            EXPECT_EQ(119, ViewGeometry.VScrollPos);
            PostMessage(MainWindow, WM_COMMAND, IDM_GOTO, 0);
        },
        [&] { enter(" 200 "); },
        [] {
            // The last line cannot be the top one: the view stops at its end.
            EXPECT_EQ(ViewGeometry.VScrollMax, ViewGeometry.VScrollPos);
            EXPECT_LT(ViewGeometry.VScrollMax, 199);
        },
    });
    EXPECT_EQ(0, code);
}

// Select All: the client area inverted, the whole text copied as UTF-8
// alone with its line ends, "to File" gray; a click ends it.
TEST(SelectAll, CopiesTheWholeTextAsText) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("find.gb", FindText());
    EXPECT_TRUE(sb.RunChild("SelectAll", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, SelectAll) {
    CHILD_ONLY();
    const std::string file = ChildArg("ORVANE_FILE");
    auto grayed = [](UINT id) { return (GetMenuState(PopupMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    COLORREF before = 0;
    int code = RunViewer({file}, {
        [&] {
            before = PlatformTest_WindowPixel(MainWindow, 4, 4);
            Press(MainWindow, 'A', MK_CONTROL);
        },
        [&] {
            EXPECT_EQ(1, Selection.WholeText);
            EXPECT_EQ(before ^ 0xFFFFFFu, PlatformTest_WindowPixel(MainWindow, 4, 4));
            EXPECT_FALSE(grayed(IDM_TO_CLIPBOARD));
            EXPECT_TRUE(grayed(IDM_TO_DIB));
            Press(MainWindow, 'C', MK_CONTROL);
        },
        [&] {
            HGLOBAL text = GetClipboardData(CF_UTF8TEXT);
            ASSERT_NE(text, 0);
            std::string want;
            for (int i = 0; i < 200; ++i) want += (i == 0 || i == 150 || i == 199) ? "ab: 中文\n" : "line\n";
            EXPECT_EQ(want, static_cast<const char*>(GlobalLock(text)));
            GlobalUnlock(text);
            EXPECT_EQ(0, GetClipboardData(CF_BITMAP));
            EXPECT_EQ(before, PlatformTest_WindowPixel(MainWindow, 4, 4));
            // Once more, and a click ends it.
            Press(MainWindow, 'A', MK_CONTROL);
        },
        [&] {
            EXPECT_EQ(1, Selection.WholeText);
            PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Left, 30, 30);
            PlatformTest_Mouse(MainWindow, TestMouse::Release, TestButton::Left, 30, 30);
            PlatformTest_Pump();
            EXPECT_EQ(0, Selection.WholeText);
            EXPECT_EQ(before, PlatformTest_WindowPixel(MainWindow, 4, 4));
        },
    });
    EXPECT_EQ(0, code);
}
