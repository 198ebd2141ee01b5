// The colour common dialog, built from the template the program hands over.
//
// What a program may rely on: the dialog runs modally with hwndOwner as its
// owner (only that window is disabled); it starts with rgbResult as the
// current colour; control 721 shows the 16 custom colours and a click on one
// makes it current; edits 706, 707 and 708 hold the red, green and blue of
// the current colour as decimal numbers; the hook sees WM_INITDIALOG with
// lParam naming the record, and every message before the dialog does (a
// nonzero answer keeps the dialog from handling it); IDOK ends the dialog
// with the colour of the three edits, IDCANCEL ends it with FALSE.
// Only a template handle builds the dialog: without one nothing opens and
// the result is FALSE, which reads like a cancel.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "dialogs/internal.h"
#include "observer.h"
#include "user/window.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace plat {
namespace {

enum : int16_t { kGrid = 721, kRed = 706, kGreen = 707, kBlue = 708 };
constexpr int kColumns = 8;
constexpr int kRows = 2;
constexpr int kCells = kColumns * kRows;

struct ColourRun {
    CHOOSECOLOR* record = nullptr;
    LPARAM recordToken = 0;
    COLORREF current = 0;
    int selected = -1;  // the grid cell last made current, -1 for none
    HWND grid = 0;
    WNDPROC_T gridBase = nullptr;
};

std::map<HWND, ColourRun*>& Runs() {
    static std::map<HWND, ColourRun*> runs;
    return runs;
}
ColourRun* RunOf(HWND dialog) {
    auto it = Runs().find(dialog);
    return it == Runs().end() ? nullptr : it->second;
}

COLORREF CustomColour(const ColourRun& run, int i) {
    return run.record->lpCustColors ? (run.record->lpCustColors[i] & 0x00FFFFFFu) : RGB(255, 255, 255);
}

void ShowComponents(HWND dialog, COLORREF c) {
    SetDlgItemInt(dialog, kRed, GetRValue(c), FALSE);
    SetDlgItemInt(dialog, kGreen, GetGValue(c), FALSE);
    SetDlgItemInt(dialog, kBlue, GetBValue(c), FALSE);
}

// The current colour is whatever the three edits hold; larger numbers keep
// their low eight bits.
COLORREF ComponentsColour(HWND dialog) {
    return RGB(LOBYTE(GetDlgItemInt(dialog, kRed, nullptr, FALSE)),
               LOBYTE(GetDlgItemInt(dialog, kGreen, nullptr, FALSE)),
               LOBYTE(GetDlgItemInt(dialog, kBlue, nullptr, FALSE)));
}

RECT CellRect(HWND grid, int i) {
    RECT r;
    GetClientRect(grid, &r);
    int32_t w = r.right / kColumns, h = r.bottom / kRows;
    int32_t x = (i % kColumns) * w, y = (i / kColumns) * h;
    return MakeRect(x, y, x + w, y + h);
}

void MakeCurrent(HWND dialog, ColourRun& run, int cell) {
    run.selected = cell;
    run.current = CustomColour(run, cell);
    ShowComponents(dialog, run.current);
    InvalidateRect(run.grid, nullptr, TRUE);
}

void PaintGrid(HWND grid, const ColourRun& run) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(grid, &ps);
    if (!hdc) return;
    RECT all;
    GetClientRect(grid, &all);
    FillSolid(hdc, all, GetSysColor(COLOR_WINDOW));
    for (int i = 0; i < kCells; ++i) {
        RECT c = CellRect(grid, i);
        RECT swatch = MakeRect(c.left + 3, c.top + 3, c.right - 3, c.bottom - 3);
        FillSolid(hdc, swatch, CustomColour(run, i));
        FrameSolid(hdc, swatch, RGB(0, 0, 0));
        if (i == run.selected) {
            FrameSolid(hdc, MakeRect(c.left + 1, c.top + 1, c.right - 1, c.bottom - 1), RGB(0, 0, 0));
            if (GetFocus() == grid) FrameSolid(hdc, c, RGB(0, 0, 0));
        }
    }
    EndPaint(grid, &ps);
}

LRESULT GridProc(HWND grid, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(grid);
    ColourRun* run = RunOf(dialog);
    if (!run) return DefWindowProc(grid, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: PaintGrid(grid, *run); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(grid);
        for (int i = 0; i < kCells; ++i) {
            RECT c = CellRect(grid, i);
            int16_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) MakeCurrent(dialog, *run, i);
        }
        return 0;
    case WM_KEYDOWN: {
        int at = run->selected < 0 ? 0 : run->selected;
        int col = at % kColumns, row = at / kColumns;
        if (wParam == VK_LEFT) col = (col + kColumns - 1) % kColumns;
        else if (wParam == VK_RIGHT) col = (col + 1) % kColumns;
        else if (wParam == VK_UP || wParam == VK_DOWN) row = 1 - row;
        else if (wParam != VK_SPACE) return 0;
        MakeCurrent(dialog, *run, row * kColumns + col);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(grid, nullptr, TRUE); return 0;
    default: return CallWindowProc(run->gridBase, grid, msg, wParam, lParam);
    }
}

BOOL CallHook(const ColourRun& run, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    const CHOOSECOLOR* cc = run.record;
    if (!(cc->Flags & CC_ENABLEHOOK) || !cc->lpfnHook) return FALSE;
    return cc->lpfnHook(dialog, msg, wParam, lParam) != 0;
}

BOOL ColourDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* run = static_cast<ColourRun*>(PlatformLParamToPointer(lParam));
        if (!run) return TRUE;
        Runs()[dialog] = run;
        run->grid = GetDlgItem(dialog, kGrid);
        if (Window* g = LookupWindow(run->grid)) {
            run->gridBase = g->proc;
            g->proc = GridProc;
        }
        ShowComponents(dialog, run->current);
        if (!(run->record->Flags & CC_ENABLEHOOK) || !run->record->lpfnHook) return TRUE;
        // The hook's answer decides, as the dialog procedure's would, where the focus starts.
        return run->record->lpfnHook(dialog, WM_INITDIALOG, wParam, run->recordToken) != 0;
    }
    ColourRun* run = RunOf(dialog);
    if (!run) return FALSE;
    if (CallHook(*run, dialog, msg, wParam, lParam)) return TRUE;
    switch (msg) {
    case WM_COMMAND:
        if (wParam == IDOK) {
            run->current = ComponentsColour(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_NCDESTROY: Runs().erase(dialog); return FALSE;
    default: return FALSE;
    }
}

}  // namespace
}  // namespace plat

using namespace plat;

extern "C" BOOL ChooseColor(CHOOSECOLOR* cc) {
    if (!cc || (cc->lStructSize != CHOOSECOLOR_SIZE_16 && cc->lStructSize != sizeof(CHOOSECOLOR))) return FALSE;
    if (!(cc->Flags & CC_ENABLETEMPLATEHANDLE) || !cc->hInstance) return FALSE;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(cc->hInstance));
    DialogTemplate t;
    if (!bytes || !ParseDialogTemplate(bytes, SizeofResource(0, cc->hInstance), &t)) return FALSE;

    // Recorded like every modal dialog; an armed answer is the result, with
    // the colour as a decimal COLORREF in its text.
    Record("ChooseColor", cc->hwndOwner, "", t.caption, static_cast<UINT>(cc->Flags & 0xFFFF));
    int16_t answered = 0;
    std::string text;
    if (TakeScriptedAnswer("ChooseColor", &answered, &text)) {
        if (answered && !text.empty())
            cc->rgbResult = static_cast<COLORREF>(std::strtoul(text.c_str(), nullptr, 10)) & 0x00FFFFFFu;
        return answered ? TRUE : FALSE;
    }

    ColourRun run;
    run.record = cc;
    run.current = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0x00FFFFFFu) : RGB(0, 0, 0);
    run.recordToken = PlatformPointerToLParam(cc);
    LPARAM runToken = PlatformPointerToLParam(&run);
    HWND owner = IsWindow(cc->hwndOwner) ? cc->hwndOwner : 0;
    HINSTANCE instance = owner ? static_cast<HINSTANCE>(GetWindowWord(owner, GWW_HINSTANCE)) : 0;
    HWND dialog = BuildDialog(instance, t, owner, ColourDialogProc, runToken);
    int16_t result = dialog ? RunModalDialog(dialog, owner) : -1;
    // The dialog may have gone with its owner before it could forget the run.
    for (auto it = Runs().begin(); it != Runs().end();) it = it->second == &run ? Runs().erase(it) : std::next(it);
    PlatformReleaseLParam(runToken);
    PlatformReleaseLParam(run.recordToken);
    if (result != IDOK) return FALSE;
    cc->rgbResult = run.current;
    return TRUE;
}
