// The selection band of the main window.
#include "selection.h"

#include "menu.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/text.h"
#include "win/win.h"

SelectionBand Selection{};
PRIMARYTEXTPROC SelectionTextSource = nullptr;

namespace {

inline POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// A span between a and b, for PatBlt: it starts at a and reaches b, so a
// negative extent is the span towards smaller coordinates.
inline int16_t Extent(int16_t from, int16_t to) { return static_cast<int16_t>(int32_t{to} - from); }

}  // namespace

int16_t NormalizeBand(RECT* rect) {
    if (rect->right < rect->left) {
        int16_t t = rect->left;
        rect->left = rect->right;
        rect->right = t;
    }
    if (rect->top > rect->bottom) {
        int16_t t = rect->top;
        rect->top = rect->bottom;
        rect->bottom = t;
    }
    return IsRectEmpty(rect) ? 1 : 0;
}

void DrawBand(HWND hwnd, const RECT* rect) {
    HDC dc = GetDC(hwnd);
    PatBlt(dc, rect->left, rect->top, Extent(rect->left, rect->right), Extent(rect->top, rect->bottom), DSTINVERT);
    ReleaseDC(hwnd, dc);
}

void SetCopyCommands(UINT flags) {
    EnableMenuItem(PopupMenu, IDM_TO_CLIPBOARD, MF_BYCOMMAND | flags);
    EnableMenuItem(PopupMenu, IDM_TO_DIB, MF_BYCOMMAND | flags);
}

void ClearSelection(HWND hwnd) {
    Selection.WholeText = 0;
    if (!NormalizeBand(&Selection.Rect)) {
        DrawBand(hwnd, &Selection.Rect);
        SetCopyCommands(MF_GRAYED);
        SetRectEmpty(&Selection.Rect);
        // The band goes, and with it what other programs could paste.
        PlatformSetPrimarySelection(nullptr);
    }
}

void OfferSelection() { PlatformSetPrimarySelection(SelectionTextSource); }

void SetSelection(HWND hwnd, const RECT* rect) {
    ClearSelection(hwnd);
    Selection.Rect = *rect;
    if (NormalizeBand(&Selection.Rect)) {
        SetRectEmpty(&Selection.Rect);
        return;
    }
    DrawBand(hwnd, &Selection.Rect);
    SetCopyCommands(MF_ENABLED);
    OfferSelection();
}

void SelectWholeText(HWND hwnd) {
    if (!TextDocument.Loaded) return;
    // The whole text is read past the settled lines; the count's own message
    // then sets the ranges.
    SettleLineCount();
    RECT client;
    GetClientRect(hwnd, &client);
    SetSelection(hwnd, &client);
    if (IsRectEmpty(&Selection.Rect)) return;
    Selection.WholeText = 1;
    // A picture of the whole text would be the size of the text.
    EnableMenuItem(PopupMenu, IDM_TO_DIB, MF_BYCOMMAND | MF_GRAYED);
}

void FitWholeTextBand(int16_t width, int16_t height) {
    if (Selection.WholeText) SetRect(&Selection.Rect, 0, 0, width, height);
}

void StartBand(HWND hwnd, POINT pt, RECT* rect, BOOL extend) {
    rect->right = pt.x;
    rect->bottom = pt.y;
    if (extend) {
        DrawBand(hwnd, rect);
    } else {
        rect->left = pt.x;
        rect->top = pt.y;
    }
    SetCapture(hwnd);
}

void TrackBand(HWND hwnd, POINT pt, RECT* rect) {
    const int16_t L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    HDC dc = GetDC(hwnd);
    // The bands of (L,T)-(R,B) and (L,T)-(X,Y) differ by exactly these two
    // disjoint strips, whatever the order of the three corners.
    PatBlt(dc, L, B, Extent(L, R), Extent(B, pt.y), DSTINVERT);
    PatBlt(dc, R, T, Extent(R, pt.x), Extent(T, pt.y), DSTINVERT);
    rect->right = pt.x;
    rect->bottom = pt.y;
    ReleaseDC(hwnd, dc);
}

void EndBand(POINT pt, RECT* rect) {
    rect->right = pt.x;
    rect->bottom = pt.y;
    ReleaseCapture();
}

void BandToScreen(RECT* rect) {
    POINT a{rect->left, rect->top};
    POINT b{rect->right, rect->bottom};
    ClientToScreen(MainWindow, &a);
    ClientToScreen(MainWindow, &b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ClearSelection(hwnd);
    Selection.Dragging = 1;
    SetRectEmpty(&Selection.Rect);
    // With Shift the emptied rectangle's origin is the anchor: the band runs
    // from the client origin to the pressed point.
    const BOOL extend = (wParam & MK_SHIFT) != 0;
    StartBand(hwnd, PointOf(lParam), &Selection.Rect, extend);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Selection.Dragging == 1) TrackBand(hwnd, PointOf(lParam), &Selection.Rect);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Selection.Dragging == 1) EndBand(PointOf(lParam), &Selection.Rect);
    Selection.Dragging = 0;
    if (!NormalizeBand(&Selection.Rect)) {
        SetCopyCommands(MF_ENABLED);
        OfferSelection();
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT OnKillFocus(HWND hwnd) {
    // The drag and the capture go on: the next moves track a band from the
    // emptied rectangle's origin.
    ClearSelection(hwnd);
    return 0;
}

void SelectionPaintStep(HWND hwnd, const RECT* painted) {
    // Ordering here is deliberate: in mid-drag the corner that was moving
    // becomes the anchor on an axis where the drag went left or up.
    if (NormalizeBand(&Selection.Rect)) return;
    // Outside the damaged rectangle the band is still shown: inverting the
    // whole of it would erase that part.
    RECT redrawn = Selection.Rect;
    if (painted && !IntersectRect(&redrawn, &Selection.Rect, painted)) return;
    DrawBand(hwnd, &redrawn);
}
