// The viewer's dialogs in the running program: Page Setup, About and the
// colour dialog, driven with real input at idle moments of whichever loop
// runs (the dialogs' own loops among them).
#include <gtest/gtest.h>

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

void Command(WORD id) { PostMessage(MainWindow, WM_COMMAND, id, 0); }

// The pixels text drawn by the font library at (0, 0) leaves on a white
// field of that size: what a label should look like.
std::vector<uint32_t> Reference(const char* text, int16_t count, int32_t width, int32_t height) {
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, static_cast<int16_t>(width), static_cast<int16_t>(height));
    ReleaseDC(0, screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    FillRect(mem, &all, GetStockObject(WHITE_BRUSH));
    SetBkColor(mem, GetSysColor(COLOR_WINDOW));
    CHNTEXTOUT(mem, 0, 0, text, count);
    std::vector<uint32_t> px(static_cast<size_t>(width * height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    SelectObject(mem, old);
    GetDIBits(mem, bitmap, 0, static_cast<UINT>(height), px.data(), &info, DIB_RGB_COLORS);
    DeleteDC(mem);
    DeleteObject(bitmap);
    // Rows come bottom first.
    std::vector<uint32_t> top(px.size());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            top[static_cast<size_t>(y * width + x)] = px[static_cast<size_t>((height - 1 - y) * width + x)] & 0x00FFFFFFu;
    return top;
}

// The control shows exactly what the font library draws for the text, and
// the first Chinese character is not blank.
void ExpectLabel(HWND dialog, int16_t id, const char* text, int16_t count) {
    HWND control = GetDlgItem(dialog, id);
    ASSERT_NE(0, control) << id;
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(PlatformTest_WindowPixels(control, &px, &w, &h));
    for (uint32_t& p : px) p &= 0x00FFFFFFu;
    EXPECT_EQ(Reference(text, count, w, h), px) << "control " << id;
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
    InvalidateRect(control, nullptr, TRUE);
}

constexpr char kWidthLabel[] = "\xD0\xD0\xBF\xED\x20\x28\xBA\xBA\xD7\xD6\x29";
constexpr char kSpaceLabel[] = "\xD0\xD0\xBE\xE0\x20\x28\x64\x6F\x74\x73\x29";

}  // namespace

// ---------------------------------------------------------------- Page Setup

TEST(PageSetup, ShowsTheSettingsTakesTypedValuesAndDrawsItsLabels) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("many.txt", ManyLines());
    EXPECT_TRUE(sb.RunChild("PageSetupTyped", {{"ORVANE_FILE", file.string()}}));
    EXPECT_EQ("70", sb.IniKeys()["BytePerLine"]);
    EXPECT_EQ("9", sb.IniKeys()["LineSpace"]);
}

TEST(InChild, PageSetupTyped) {
    CHILD_ONLY();
    HWND dialog = 0;
    int code = RunViewer({ChildArg("ORVANE_FILE")}, {
        [] {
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
            EXPECT_EQ(GetDlgItem(dialog, IDOK), GetFocus());
            EXPECT_EQ(40u, GetDlgItemInt(dialog, IDC_WIDTH, nullptr, FALSE));
            EXPECT_EQ(6u, GetDlgItemInt(dialog, IDC_SPACING, nullptr, FALSE));
            ExpectLabel(dialog, IDC_WIDTHLABEL, kWidthLabel, 11);
            ExpectLabel(dialog, IDC_SPACELABEL, kSpaceLabel, 11);
            CoverAndUncover(GetDlgItem(dialog, IDC_WIDTHLABEL));
            CoverAndUncover(GetDlgItem(dialog, IDC_SPACELABEL));
        },
        [&] {
            ExpectLabel(dialog, IDC_WIDTHLABEL, kWidthLabel, 11);
            ExpectLabel(dialog, IDC_SPACELABEL, kSpaceLabel, 11);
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
            EXPECT_FALSE(IsWindow(dialog));
            EXPECT_EQ(70, ViewSettings.BytePerLine);
            EXPECT_EQ(9, ViewSettings.LineSpace);
            // Reflowed: top line, and the new line height.
            EXPECT_EQ(0, ViewGeometry.VScrollPos);
            EXPECT_EQ(FontMetrics->tmHeight + 9, ViewGeometry.LineHeight);
        },
    });
    EXPECT_EQ(0, code);
}

TEST(PageSetup, KeepsASettingForValuesItCannotUse) {
    Sandbox sb({FontFile::Gbj16});
    EXPECT_TRUE(sb.RunChild("PageSetupValues"));
}

TEST(InChild, PageSetupValues) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box of a start without a file
    struct Case { const char* width; const char* spacing; int16_t bytePerLine; int16_t lineSpace; };
    // Widths up to 126 characters fit the line buffer of a paint; spacings
    // keep the line height within 1..32767 (the set's glyphs are 16 high).
    const Case cases[] = {
        {"35", "10", 70, 10},   {"0", "0", 80, 6},      {"", "", 80, 6},        {"abc", "x1", 80, 6},
        {"126", "32751", 252, 32751}, {"127", "32752", 80, 6}, {"1", "1", 2, 1}, {"65535", "65535", 80, 6},
        {"99999", "-3", 80, 6},
    };
    std::vector<Step> steps;
    for (const Case& c : cases) {
        steps.push_back([] {
            ViewSettings.BytePerLine = 80;
            ViewSettings.LineSpace = 6;
            Command(IDM_PAGE);
        });
        steps.push_back([&c] {
            HWND d = FocusedDialog();
            ASSERT_NE(0, d);
            ASSERT_EQ(16, FontMetrics->tmHeight);
            SetDlgItemText(d, IDC_WIDTH, c.width);
            SetDlgItemText(d, IDC_SPACING, c.spacing);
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
    sb.WriteIni(IniText({{"BytePerLine", "81"}}));
    EXPECT_TRUE(sb.RunChild("PageSetupOdd"));
    EXPECT_EQ("80", sb.IniKeys()["BytePerLine"]);
}

TEST(InChild, PageSetupOdd) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box of a start without a file
    EXPECT_EQ(0, RunViewer({}, {
        [] { Command(IDM_PAGE); },
        [] {
            EXPECT_EQ(40u, GetDlgItemInt(FocusedDialog(), IDC_WIDTH, nullptr, FALSE));
            PressKey(VK_RETURN);
        },
        [] { EXPECT_EQ(80, ViewSettings.BytePerLine); },
    }));
}

TEST(PageSetup, WithoutADocumentTheWidthWaitsForTheNextFile) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("sixty.txt", std::string(60, 'x') + "\n");
    EXPECT_TRUE(sb.RunChild("PageSetupBeforeAFile", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, PageSetupBeforeAFile) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box of a start without a file
    EXPECT_EQ(0, RunViewer({}, {
        [] { Command(IDM_PAGE); },
        [] {
            SetDlgItemText(FocusedDialog(), IDC_WIDTH, "10");
            PressKey(VK_RETURN);
        },
        [] {
            EXPECT_EQ(20, ViewSettings.BytePerLine);
            EXPECT_FALSE(TextDocument.Loaded);
            PlatformTest_ScriptAnswer("GetOpenFileName", TRUE, ChildArg("ORVANE_FILE").c_str());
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
    EXPECT_EQ("80", sb.IniKeys()["BytePerLine"]);
}

TEST(InChild, PageSetupCancel) {
    CHILD_ONLY();
    const std::vector<std::function<void(HWND)>> endings = {
        [](HWND d) { ClickMiddle(GetDlgItem(d, IDCANCEL)); },
        [](HWND) { PressKey(VK_ESCAPE); },
        [](HWND d) { PostMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0); },
    };
    std::vector<Step> steps;
    for (size_t i = 0; i < endings.size(); ++i) {
        steps.push_back([] {
            SendMessage(MainWindow, WM_VSCROLL, SB_PAGEDOWN, 0);
            EXPECT_GT(ViewGeometry.VScrollPos, 0);
            Command(IDM_PAGE);
        });
        steps.push_back([] { SetDlgItemText(FocusedDialog(), IDC_WIDTH, "10"); });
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
    EXPECT_EQ(0, RunViewer({}, {
        [] { Command(IDM_ABOUT); },
        [&] {
            dialog = FocusedDialog();
            ASSERT_NE(0, dialog);
            char caption[32] = {};
            GetWindowText(dialog, caption, sizeof caption);
            EXPECT_STREQ("About Orvane v1.31", caption);
            EXPECT_EQ(GetDlgItem(dialog, IDOK), GetFocus());
            ExpectLabel(dialog, IDC_CREDIT, "\xD7\xA3\xC4\xFA\xD3\xE4\xBF\xEC", 8);
            // The icon static holds the 32 x 32 picture: dark and light pixels both.
            HWND icon = GetWindow(dialog, GW_CHILD);
            while (icon && (static_cast<DWORD>(GetWindowLong(icon, GWL_STYLE)) & 0x0F) != SS_ICON)
                icon = GetWindow(icon, GW_HWNDNEXT);
            ASSERT_NE(0, icon);
            RECT r;
            GetClientRect(icon, &r);
            EXPECT_EQ(32, r.right);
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
    EXPECT_EQ("255", keys["TextColorRed"]);
    EXPECT_EQ("255", keys["BkColorRed"]);
    EXPECT_EQ("0", keys["BkColorGreen"]);
}

TEST(InChild, ColorsApply) {
    CHILD_ONLY();
    HWND dialog = 0;
    int32_t windows = 0, brushes = 0;
    auto grid = [&] { return GetDlgItem(dialog, IDC_COLOURGRID); };
    auto clickCell = [&](int cell) {
        RECT r;
        GetClientRect(grid(), &r);
        ClickAt(grid(), static_cast<int16_t>(r.right * (2 * (cell % 8) + 1) / 16),
                static_cast<int16_t>(r.bottom * (2 * (cell / 8) + 1) / 4));
    };
    EXPECT_EQ(0, RunViewer({ChildArg("ORVANE_FILE")}, {
        [&] {
            windows = PlatformLiveCount(ObjectKind::Window);
            Command(IDM_COLORS);
        },
        [&] {
            dialog = FocusedDialog();
            ASSERT_NE(0, dialog);
            EXPECT_EQ(1, ColourDialogOpen);
            EXPECT_TRUE(IsWindowEnabled(MainWindow));
            // At the top-left corner of the main window's client area,
            // carried there from the template's position (2, 0).
            POINT origin{0, 0};
            ClientToScreen(MainWindow, &origin);
            RECT r;
            GetWindowRect(dialog, &r);
            EXPECT_EQ(origin.x + LOWORD(GetDialogBaseUnits()) * 2 / 4, r.left);
            EXPECT_EQ(origin.y, r.top);
            EXPECT_EQ(1u, IsDlgButtonChecked(dialog, IDC_TEXTRADIO));
            // Apply at once: white text.
            ClickMiddle(GetDlgItem(dialog, IDOK));
        },
        [&] {
            EXPECT_EQ(RGB(255, 255, 255), ViewSettings.TextColor);
            EXPECT_TRUE(IsWindow(dialog));
            brushes = PlatformLiveCount(ObjectKind::Brush);
            clickCell(9);  // red
        },
        [&] { ClickMiddle(GetDlgItem(dialog, IDC_BACKRADIO)); },
        [&] { ClickMiddle(GetDlgItem(dialog, IDOK)); },
        [&] {
            EXPECT_EQ(RGB(255, 0, 0), ViewSettings.BkColor);
            EXPECT_EQ(RGB(255, 255, 255), ViewSettings.TextColor);
            EXPECT_TRUE(IsWindow(dialog));
            RECT client;
            GetClientRect(MainWindow, &client);
            EXPECT_EQ(RGB(255, 0, 0), PlatformTest_WindowPixel(MainWindow, client.right - 40, client.bottom - 40));
            // Each change makes a new background brush and deletes the one it replaces.
            clickCell(11);
        },
        [&] { ClickMiddle(GetDlgItem(dialog, IDOK)); },
        [&] { clickCell(9); },
        [&] { ClickMiddle(GetDlgItem(dialog, IDOK)); },
        [&] {
            EXPECT_EQ(brushes, PlatformLiveCount(ObjectKind::Brush));
            // The menu still opens on the main window; its Colors opens nothing more.
            PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Right, 60, 60, MK_RBUTTON);
        },
        [&] {
            ASSERT_TRUE(PlatformTest_MenuOpen());
            int32_t now = PlatformLiveCount(ObjectKind::Window);
            EXPECT_TRUE(PlatformTest_MenuChoose({"Colors"}));
            EXPECT_EQ(now, PlatformLiveCount(ObjectKind::Window));
        },
        [&] {
            EXPECT_EQ(MainWindow, GetFocus());
            EXPECT_TRUE(IsWindow(dialog));
            // The open dialog keeps working.
            clickCell(15);
        },
        [&] { ClickMiddle(GetDlgItem(dialog, IDOK)); },
        [&] {
            EXPECT_EQ(RGB(255, 255, 255), ViewSettings.BkColor);
            PressKey(VK_ESCAPE);
        },
        [&] {
            EXPECT_FALSE(IsWindow(dialog));
            EXPECT_EQ(0, ColourDialogOpen);
            // The hidden owner went with it.
            EXPECT_EQ(windows, PlatformLiveCount(ObjectKind::Window));
            ViewSettings.BkColor = RGB(255, 0, 0);
            Command(IDM_COLORS);
        },
        [&] {
            // Opened again: "Text" and white again.
            dialog = FocusedDialog();
            ASSERT_NE(0, dialog);
            EXPECT_EQ(1u, IsDlgButtonChecked(dialog, IDC_TEXTRADIO));
            EXPECT_EQ(0u, IsDlgButtonChecked(dialog, IDC_BACKRADIO));
            EXPECT_EQ(255u, GetDlgItemInt(dialog, IDC_RED, nullptr, FALSE));
            EXPECT_EQ(255u, GetDlgItemInt(dialog, IDC_GREEN, nullptr, FALSE));
            EXPECT_EQ(255u, GetDlgItemInt(dialog, IDC_BLUE, nullptr, FALSE));
            // Ending the program from the menu with the dialog open.
            PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Right, 60, 60, MK_RBUTTON);
        },
        [&] { EXPECT_TRUE(PlatformTest_MenuChoose({"File", "Exit"})); },
    }));
    EXPECT_EQ(0, ColourDialogOpen);
}
