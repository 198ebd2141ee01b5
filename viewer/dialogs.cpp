// Page Setup and About. Both draw their Chinese text with the font library
// into empty statics; the drawing is posted, not done at once, so it lands
// after the static has painted itself and is not wiped by that paint.
#include "dialogs.h"

#include "document/globals.h"
#include "document/text.h"
#include "document/viewsettings.h"
#include "mainwnd.h"
#include "qorl.h"
#include "settings.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

// "行宽 (汉字)": line width, in Chinese characters.
constexpr char kWidthLabel[] = "\xD0\xD0\xBF\xED\x20\x28\xBA\xBA\xD7\xD6\x29";
// "行距 (dots)": line spacing, in dots.
constexpr char kSpaceLabel[] = "\xD0\xD0\xBE\xE0\x20\x28\x64\x6F\x74\x73\x29";
// "祝您愉快": have a pleasant time.
constexpr char kCredit[] = "\xD7\xA3\xC4\xFA\xD3\xE4\xBF\xEC";

// Draws text at the top-left of one control of the dialog; a control or a
// device context that cannot be had skips this piece, silently.
void DrawChinese(HWND dialog, int16_t id, const char* text, int16_t count) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    HDC dc = GetDC(control);
    if (!dc) return;
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    CHNTEXTOUT(dc, 0, 0, text, count);
    ReleaseDC(control, dc);
}

// A static asked for its colours: draw once it has finished painting.
BOOL OnCtlColor(HWND dialog, LPARAM lParam, UINT drawMessage) {
    if (HIWORD(static_cast<DWORD>(lParam)) == CTLCOLOR_STATIC) PostMessage(dialog, drawMessage, 0, 0);
    return 0;
}

// The width stored is twice the characters read. A width the paint's line
// buffer cannot hold is refused like 0, and so is a spacing that would take
// the line height out of 1..32767: the scroll and paint arithmetic divide by it.
void StoreWidth(UINT chars) {
    if (chars == 0 || chars > static_cast<UINT>(kMaxLineChars)) return;
    ViewSettings.BytePerLine = static_cast<int16_t>(chars + chars);
    // A width chosen by hand ends Fit Window.
    ViewGeometry.FitWindow = FALSE;
    MarkFitWindow();
}

void StoreSpacing(UINT spacing) {
    if (spacing == 0) return;
    int32_t fontHeight = FontMetrics ? FontMetrics->tmHeight : 0;
    int32_t height = fontHeight + static_cast<int32_t>(spacing);
    if (height < 1 || height > kMaxLineHeight) return;
    ViewSettings.LineSpace = static_cast<int16_t>(spacing);
}

// The program's instance, as the main window was made with it.
HINSTANCE InstanceOf(HWND window) {
    return ProgramInstance ? ProgramInstance : static_cast<HINSTANCE>(GetWindowWord(window, GWW_HINSTANCE));
}

void RunDialog(HWND window, LPCSTR templateName, DLGPROC proc) {
    HINSTANCE instance = InstanceOf(window);
    FARPROC instanceProc = MakeProcInstance(reinterpret_cast<FARPROC>(proc), instance);
    DialogBox(instance, templateName, window, reinterpret_cast<DLGPROC>(instanceProc));
    FreeProcInstance(instanceProc);
}

// What a dialog's edit shows of its text, a double-byte character as the
// view draws it: from the set in use, read in the code in use.
int16_t DrawControlText(HDC dc, int16_t x, int16_t y, LPCSTR text, int16_t count) {
    if (IsGbkText(ViewSettings.CodeUsed)) return CHNTEXTOUTEX(dc, x, y, text, count, QORL_TEXT_GBK);
    return CHNTEXTOUT(dc, x, y, text, count);
}

// The number typed, when it is one: digits alone, blanks around them.
bool ReadLineNumber(HWND dialog, int64_t* number) {
    char text[24];
    GetDlgItemText(dialog, IDC_LINENUMBER, text, sizeof text);
    const char* p = text;
    while (*p == ' ') ++p;
    int64_t n = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) return false;
        ++p;
    }
    if (p == digits) return false;
    while (*p == ' ') ++p;
    if (*p != '\0') return false;
    *number = n;
    return true;
}

}  // namespace

extern "C" BOOL LINESETUPPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemInt(dialog, IDC_WIDTH, static_cast<UINT>(ViewSettings.BytePerLine / 2), FALSE);
        SetDlgItemInt(dialog, IDC_SPACING, static_cast<UINT>(ViewSettings.LineSpace), FALSE);
        return 1;
    case WM_CTLCOLOR: return OnCtlColor(dialog, lParam, WM_DRAWLABELS);
    case WM_COMMAND:
        if (wParam == IDOK) {
            StoreWidth(GetDlgItemInt(dialog, IDC_WIDTH, nullptr, FALSE));
            StoreSpacing(GetDlgItemInt(dialog, IDC_SPACING, nullptr, FALSE));
            EndDialog(dialog, 1);
            return 1;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, 1);
            return 1;
        }
        return 0;
    case WM_DRAWLABELS:
        DrawChinese(dialog, IDC_WIDTHLABEL, kWidthLabel, sizeof kWidthLabel - 1);
        DrawChinese(dialog, IDC_SPACELABEL, kSpaceLabel, sizeof kSpaceLabel - 1);
        return 1;
    default: return 0;
    }
}

extern "C" BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return 1;
    case WM_CTLCOLOR: return OnCtlColor(dialog, lParam, WM_DRAWCREDIT);
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL) {
            EndDialog(dialog, 1);
            return 1;
        }
        return 0;
    case WM_DRAWCREDIT: DrawChinese(dialog, IDC_CREDIT, kCredit, sizeof kCredit - 1); return 1;
    default: return 0;
    }
}

extern "C" BOOL GOTOLINEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG: {
        char text[16];
        wsprintf(text, sizeof text, "%ld", static_cast<LONG>(ViewGeometry.VScrollPos + 1));
        SetDlgItemText(dialog, IDC_LINENUMBER, text);
        return 1;
    }
    case WM_COMMAND:
        if (wParam == IDOK) {
            int64_t n = 0;
            if (!ReadLineNumber(dialog, &n) || n < 1 || n > TextDocument.LineCount) {
                MessageBeep(0);
                return 1;
            }
            EndDialog(dialog, 1);
            ScrollToLine(MainWindow, static_cast<int32_t>(n - 1));
            return 1;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, 0);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

void DrawChineseInControls(BOOL on) {
    const int16_t width = FontMetrics ? FontMetrics->tmAveCharWidth : 0;
    PlatformSetControlTextOut(on ? DrawControlText : nullptr, on ? width : 0);
}

LRESULT OnGoToCommand(HWND window) {
    if (!TextDocument.Loaded) return 0;
    // The lines it takes are those of the whole count.
    AwaitLineCount(MainWindow);
    RunDialog(window, "GoToLine", GOTOLINEPROC);
    return 0;
}

LRESULT OnAboutCommand(HWND window) {
    RunDialog(window, "AboutBox", ABOUT);
    return 0;
}

LRESULT OnPageCommand(HWND window) {
    RunDialog(window, "Line_Setup", LINESETUPPROC);
    // Whichever button ended it: with a document shown the view goes back to its top line.
    Reflow(window);
    return 0;
}
