// Painting and scrolling of the main window. The window never keeps a
// picture of the text: each paint lays out the lines it needs from the text
// itself, and scrolling moves the pixels already shown and paints the strip
// it uncovers.
#include "mainwnd.h"

#include <algorithm>

#include "document/document.h"
#include "document/globals.h"
#include "document/layout.h"
#include "document/viewsettings.h"
#include "menu.h"
#include "qorl.h"
#include "selection.h"
#include "settings.h"
#include "win/gdi.h"
#include "win/user.h"

ViewGeometryRecord ViewGeometry;
const TEXTMETRIC* FontMetrics = nullptr;

namespace {

// The brush this window made for its background; the class holds it.
HBRUSH BackgroundBrush = 0;

// The first line drawn by the last paint and where it starts in the text.
// A paint a little further down walks on from there; a paint anywhere else
// starts from the nearest line the layout noted. Either way the cost of a
// paint does not grow with its position in the text.
// The pair also notes the text and layout (width and code) it was found
// under, so a change of either that bypassed ForgetPaintStart still cannot
// mislead it.
int32_t RememberedLine = -1;
int32_t RememberedOffset = 0;
const void* RememberedText = nullptr;
int32_t RememberedRule = 0;

// Wheel movement below one notch, kept for the next wheel message; the
// horizontal wheel, and the wheel turned with Shift held, keep their own.
int32_t WheelRest = 0;
int32_t AcrossRest = 0;
int32_t ZoomRest = 0;

constexpr int16_t kWheelLines = 3;
constexpr int16_t kWheelNotch = 120;
constexpr int16_t kPageColumns = 8;

void InstallBackgroundBrush(HWND hwnd) {
    HBRUSH brush = CreateSolidBrush(ViewSettings.BkColor);
    SetClassWord(hwnd, GCW_HBRBACKGROUND, brush);
    // The brush it replaces was made here too (or is the class's stock
    // brush, which is never ours to delete).
    if (BackgroundBrush) DeleteObject(BackgroundBrush);
    BackgroundBrush = brush;
}

// Extracts the display line at offset into line and returns where the next
// one starts: right after it, and past the newline that ended it.
int32_t ExtractAndStep(char* line, int32_t offset, int16_t* length) {
    int16_t n = ExtractLine(line, offset);
    *length = n;
    return offset + n + (line[n + 1] == '\n' ? 1 : 0);
}

// Offset of display line n (0 <= n < LineCount), by the shorter of two
// walks: on from the line the last paint started at, when that lies before
// n, or the layout's own from the nearest line it noted.
int32_t LineStart(int32_t n) {
    int32_t offset;
    if (RememberedLine >= 0 && RememberedLine <= n && RememberedLine >= IndexedLineBefore(n) &&
        RememberedText == TextDocument.Text && RememberedRule == LayoutRuleKey())
        offset = WalkLines(RememberedOffset, n - RememberedLine);
    else offset = LineOffset(n);
    RememberedLine = n;
    RememberedOffset = offset;
    RememberedText = TextDocument.Text;
    RememberedRule = LayoutRuleKey();
    return offset;
}

int32_t PageLines() {
    int32_t page = ViewGeometry.ClientHeight / ViewGeometry.LineHeight;
    return page < 1 ? 1 : page;
}

// The lines the vertical range is worked out for: while the count runs
// aside, the whole text's lines as the settled ones suggest, so the bar
// does not come and go (and with Fit Window lay the text out again) when
// the count ends; the range is set again then.
int32_t ScrollableLines() { return LinesBeingCounted() ? EstimatedLineCount() : TextDocument.LineCount; }

void SetVerticalBar(HWND hwnd) {
    SetScrollRange32(hwnd, SB_VERT, 0, ViewGeometry.VScrollMax, FALSE);
    SetScrollPos32(hwnd, SB_VERT, ViewGeometry.VScrollPos, TRUE);
}

// Steps are worked out in 64 bits, so no thumb position or distance can
// overflow before it is clamped to the range.
int32_t Clamp(int64_t d, int32_t pos, int32_t max) {
    if (d > int64_t{max} - pos) d = int64_t{max} - pos;
    if (d < -int64_t{pos}) d = -int64_t{pos};
    return static_cast<int32_t>(d);
}

// A jump of more than the window moves every pixel out; the layer takes a
// 16-bit distance.
int16_t PixelDistance(int32_t steps, int16_t unit) {
    int64_t px = -int64_t{steps} * unit;
    if (px > INT16_MAX) px = INT16_MAX;
    if (px < -INT16_MAX) px = -INT16_MAX;
    return static_cast<int16_t>(px);
}

LRESULT VerticalTail(HWND hwnd, int64_t step) {
    // A move that would show lines past the settled ones waits for the count.
    if (LinesBeingCounted() && int64_t{ViewGeometry.VScrollPos} + step + PageLines() > TextDocument.LineCount)
        AwaitLineCount(hwnd);
    int32_t d = Clamp(step, ViewGeometry.VScrollPos, ViewGeometry.VScrollMax);
    if (d == 0) return 0;
    ViewGeometry.VScrollPos += d;
    ScrollWindow(hwnd, 0, PixelDistance(d, ViewGeometry.LineHeight), nullptr, nullptr);
    SetScrollPos32(hwnd, SB_VERT, ViewGeometry.VScrollPos, TRUE);
    UpdateWindow(hwnd);
    return 0;
}

LRESULT HorizontalTail(HWND hwnd, int64_t step) {
    int32_t d = Clamp(step, ViewGeometry.HScrollPos, ViewGeometry.HScrollMax);
    if (d == 0) return 0;
    ViewGeometry.HScrollPos = static_cast<int16_t>(ViewGeometry.HScrollPos + d);
    ScrollWindow(hwnd, PixelDistance(d, ViewGeometry.CharWidth), 0, nullptr, nullptr);
    SetScrollPos(hwnd, SB_HORZ, ViewGeometry.HScrollPos, TRUE);
    return 0;
}

// Fine-grained wheels send parts of a notch; they add up to whole ones.
int32_t Notches(int32_t* rest, WPARAM delta) {
    *rest += static_cast<int16_t>(delta);
    int32_t notches = *rest / kWheelNotch;
    *rest -= notches * kWheelNotch;
    return notches;
}

int16_t ZoomInUse() {
    const int16_t z = ViewGeometry.Zoom;
    return z < 1 ? 1 : z > kMaxZoom ? kMaxZoom : z;
}

int16_t BaseCharWidth() {
    const int16_t w = FontMetrics ? FontMetrics->tmAveCharWidth : 0;
    return w < 1 ? 1 : w;
}

// Zoomed, each line is drawn at its own size into a strip of memory and
// stretched onto the window: every pixel of a glyph becomes a square.
void PaintZoomedLines(HDC dc, int32_t first, int32_t last) {
    const ViewGeometryRecord& g = ViewGeometry;
    const int16_t z = ZoomInUse();
    const int16_t lineHeight = ComputeLineHeight(FontMetrics ? FontMetrics->tmHeight : 0);
    const int32_t stripWidth = g.ClientWidth / z + 2;
    if (stripWidth * z > INT16_MAX) return;
    HDC strip = CreateCompatibleDC(dc);
    HBITMAP bits = CreateCompatibleBitmap(dc, static_cast<int16_t>(stripWidth), lineHeight);
    if (!strip || !bits) {
        if (bits) DeleteObject(bits);
        if (strip) DeleteDC(strip);
        return;
    }
    HGDIOBJ before = SelectObject(strip, bits);
    HBRUSH background = CreateSolidBrush(ViewSettings.BkColor);
    SetTextColor(strip, ViewSettings.TextColor);
    SetBkColor(strip, ViewSettings.BkColor);
    SetTextAlign(strip, TA_BOTTOM);
    const bool gbk = IsGbkText(ViewSettings.CodeUsed);
    const RECT whole{0, 0, static_cast<int16_t>(stripWidth), lineHeight};
    const int32_t x = int32_t{BaseCharWidth()} * (1 - g.HScrollPos);
    char line[kLineBufferBytes];
    int32_t offset = LineStart(first);
    for (int32_t i = first; i < last; ++i) {
        int16_t n;
        const int32_t next = ExtractAndStep(line, offset, &n);
        const int32_t top = (i - g.VScrollPos) * int32_t{g.LineHeight};
        offset = next;
        if (n == 0 || top + g.LineHeight > INT16_MAX || x < INT16_MIN) continue;
        FillRect(strip, &whole, background);
        if (gbk) CHNTEXTOUTEX(strip, static_cast<int16_t>(x), lineHeight, line, n, QORL_TEXT_GBK);
        else CHNTEXTOUT(strip, static_cast<int16_t>(x), lineHeight, line, n);
        StretchBlt(dc, 0, static_cast<int16_t>(top), static_cast<int16_t>(stripWidth * z), g.LineHeight, strip, 0, 0,
                   static_cast<int16_t>(stripWidth), lineHeight, SRCCOPY);
    }
    DeleteObject(background);
    SelectObject(strip, before);
    DeleteObject(bits);
    DeleteDC(strip);
}

void PaintLines(HDC dc, const RECT& damaged) {
    const ViewGeometryRecord& g = ViewGeometry;
    SetTextColor(dc, ViewSettings.TextColor);
    SetBkColor(dc, ViewSettings.BkColor);
    SetTextAlign(dc, TA_BOTTOM);

    int32_t last = damaged.bottom / g.LineHeight + g.VScrollPos + 1;
    if (last > TextDocument.LineCount && LinesBeingCounted()) {
        // Lines past the settled ones are wanted (a remembered top line, a
        // taller window): the paint waits for the count, and the ranges are
        // set for the whole text once it is done.
        SettleLineCount();
        PostMessage(MainWindow, WM_LINESCOUNTED, 0, 0);
    }
    if (last > TextDocument.LineCount) last = TextDocument.LineCount;
    int32_t first = damaged.top / g.LineHeight + g.VScrollPos;
    if (first < 0) first = 0;
    if (first >= last) return;
    if (ZoomInUse() > 1) {
        PaintZoomedLines(dc, first, last);
        return;
    }

    // Room for the widest display line the layout makes, its NUL and its end mark.
    char line[kLineBufferBytes];
    // GBK and converted UTF-8 text pair more bytes, and draw GBK's further
    // characters from the extension set.
    const bool gbk = IsGbkText(ViewSettings.CodeUsed);
    int32_t offset = LineStart(first);
    int32_t x = int32_t{g.CharWidth} * (1 - g.HScrollPos);
    for (int32_t i = first; i < last; ++i) {
        int16_t n;
        int32_t next = ExtractAndStep(line, offset, &n);
        int32_t y = (i - g.VScrollPos + 1) * int32_t{g.LineHeight};
        if (n != 0 && y <= INT16_MAX && x >= INT16_MIN) {
            const auto px = static_cast<int16_t>(x), py = static_cast<int16_t>(y);
            if (gbk) CHNTEXTOUTEX(dc, px, py, line, n, QORL_TEXT_GBK);
            else CHNTEXTOUT(dc, px, py, line, n);
        }
        offset = next;
    }
}

}  // namespace

void ForgetPaintStart() {
    RememberedLine = -1;
    RememberedOffset = 0;
    RememberedText = nullptr;
}

void ResizeView(HWND hwnd) {
    SendMessage(hwnd, WM_SIZE, 0,
                MAKELPARAM(static_cast<WORD>(ViewGeometry.ClientWidth), static_cast<WORD>(ViewGeometry.ClientHeight)));
}

void RepaintView(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

void ScrollToLine(HWND hwnd, int32_t top) {
    ClearSelection(hwnd);
    VerticalTail(hwnd, int64_t{top} - ViewGeometry.VScrollPos);
}

void ScrollToColumn(HWND hwnd, int32_t column) {
    ClearSelection(hwnd);
    HorizontalTail(hwnd, int64_t{column} - ViewGeometry.HScrollPos);
}

int32_t VisibleLines() { return PageLines(); }

void SetViewMetrics() {
    ViewGeometryRecord& g = ViewGeometry;
    g.Zoom = ZoomInUse();
    g.CharWidth = static_cast<int16_t>(BaseCharWidth() * g.Zoom);
    int32_t height = int32_t{ComputeLineHeight(FontMetrics ? FontMetrics->tmHeight : 0)} * g.Zoom;
    g.LineHeight = static_cast<int16_t>(height > kMaxLineHeight ? kMaxLineHeight : height);
}

void MarkFitWindow() {
    CheckMenuItem(PopupMenu, IDM_FITWINDOW, MF_BYCOMMAND | (ViewGeometry.FitWindow ? MF_CHECKED : MF_UNCHECKED));
}

int16_t FitBytePerLine(int32_t clientWidth, int32_t charWidth, int16_t zoom) {
    // A byte is 8 pixels wide at zoom 1, as the layout counts widths.
    constexpr int32_t kBytePixels = 8;
    // One character width is the margin every line starts after; the
    // horizontal range keeps room for one more (OnSize), so a fitted text
    // leaves both free and no scroll bar shows.
    int32_t columns = (clientWidth - 2 * charWidth) / (kBytePixels * (zoom < 1 ? 1 : zoom));
    columns -= columns % 2;
    if (columns < 2) columns = 2;
    if (columns > kLineBufferBytes - 4) columns = kLineBufferBytes - 4;
    return static_cast<int16_t>(columns);
}

void SetZoom(HWND hwnd, int16_t zoom) {
    if (zoom < 1) zoom = 1;
    if (zoom > kMaxZoom) zoom = kMaxZoom;
    if (zoom == ViewGeometry.Zoom) return;
    // The band lies over pixels that are about to move.
    ClearSelection(hwnd);
    ViewGeometry.Zoom = zoom;
    SetViewMetrics();
    // The size message fits the width again under Fit Window, else only
    // works the ranges out for the new steps.
    ResizeView(hwnd);
    RepaintView(hwnd);
}

void NoticeLinesCounted() { PostMessage(MainWindow, WM_LINESCOUNTED, 0, 0); }

void AwaitLineCount(HWND hwnd) {
    if (!LinesBeingCounted()) return;
    SettleLineCount();
    ResizeView(hwnd);
}

LRESULT OnLinesCounted(HWND hwnd) {
    // A count stopped meanwhile, or one taken already, may have told too.
    if (LinesBeingCounted() && !AsideCountEnded()) return 0;
    SettleLineCount();
    ResizeView(hwnd);
    // The rest of a converted text was read from the file's pages just now.
    TellIfChangedOnDisk();
    return 0;
}

void Reflow(HWND hwnd) {
    if (!TextDocument.Loaded) return;
    ForgetPaintStart();
    ViewGeometry.VScrollPos = 0;
    // A count still running for the old layout stops and starts over.
    TextDocument.LineCount = BeginCountingLines(NoticeLinesCounted);
    SetViewMetrics();
    ResizeView(hwnd);
    RepaintView(hwnd);
}

LRESULT OnCreate(HWND hwnd) {
    // The text is drawn from the character width of the set and moved in
    // steps of it, so it may never be 0 even for a set without its first face.
    SetViewMetrics();
    ViewGeometry.VScrollPos = 0;
    InstallBackgroundBrush(hwnd);
    return 0;
}

LRESULT OnSize(HWND hwnd, LPARAM lParam) {
    ViewGeometryRecord& g = ViewGeometry;
    g.ClientWidth = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)));
    g.ClientHeight = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)));
    FitWholeTextBand(g.ClientWidth, g.ClientHeight);
    if (g.FitWindow) {
        const int16_t fit = FitBytePerLine(g.ClientWidth, g.CharWidth, ZoomInUse());
        if (fit != ViewSettings.BytePerLine) {
            // The reflow sends this message again, at the same width.
            ViewSettings.BytePerLine = fit;
            if (TextDocument.Loaded) {
                Reflow(hwnd);
                return 0;
            }
        }
    }

    int32_t vmax = ScrollableLines() - g.ClientHeight / g.LineHeight + 1;
    g.VScrollMax = vmax < 0 ? 0 : vmax;
    if (g.VScrollPos > g.VScrollMax) g.VScrollPos = g.VScrollMax;
    SetVerticalBar(hwnd);

    int32_t hmax = (int32_t{TextDocument.Width} * ZoomInUse() - g.ClientWidth) / g.CharWidth + 2;
    if (hmax < 0) hmax = 0;
    if (hmax > INT16_MAX) hmax = INT16_MAX;
    g.HScrollMax = static_cast<int16_t>(hmax);
    if (g.HScrollPos > g.HScrollMax) g.HScrollPos = g.HScrollMax;
    SetScrollRange(hwnd, SB_HORZ, 0, g.HScrollMax, FALSE);
    SetScrollPos(hwnd, SB_HORZ, g.HScrollPos, TRUE);
    return 0;
}

LRESULT OnPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (TextDocument.Loaded) PaintLines(dc, ps.rcPaint);
    SelectionPaintStep(hwnd, &ps.rcPaint);
    EndPaint(hwnd, &ps);
    // The paint is what reads the text: a page the file lost shows there.
    TellIfChangedOnDisk();
    return 0;
}

LRESULT OnVScroll(HWND hwnd, WPARAM code, LPARAM lParam) {
    ClearSelection(hwnd);
    const ViewGeometryRecord& g = ViewGeometry;
    int64_t d = 0;
    switch (code) {
    case SB_LINEUP: d = -1; break;
    case SB_LINEDOWN: d = 1; break;
    case SB_PAGEUP: d = -PageLines(); break;
    case SB_PAGEDOWN: d = PageLines(); break;
    case SB_THUMBTRACK: {  // the text follows the thumb, over the whole count
        // A thumb moved over a provisional range stands for the same share
        // of the whole text's.
        int64_t to = lParam;
        const int32_t shownMax = g.VScrollMax;
        if (LinesBeingCounted()) {
            AwaitLineCount(hwnd);
            if (shownMax > 0) to = to * g.VScrollMax / shownMax;
        }
        d = to - g.VScrollPos;
        break;
    }
    case SB_TOP: d = -g.VScrollPos; break;
    case SB_BOTTOM:
        AwaitLineCount(hwnd);
        d = g.VScrollMax - g.VScrollPos;
        break;
    default: break;
    }
    return VerticalTail(hwnd, d);
}

LRESULT OnHScroll(HWND hwnd, WPARAM code, LPARAM lParam) {
    ClearSelection(hwnd);
    int32_t d = 0;
    switch (code) {
    case SB_LINEUP: d = -1; break;
    case SB_LINEDOWN: d = 1; break;
    case SB_PAGEUP: d = -kPageColumns; break;
    case SB_PAGEDOWN: d = kPageColumns; break;
    // The text moves once the thumb is let go.
    case SB_THUMBPOSITION:
        d = int32_t{static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)))} - ViewGeometry.HScrollPos;
        break;
    default: break;
    }
    return HorizontalTail(hwnd, d);
}

LRESULT OnKeyDown(HWND hwnd, WPARAM key) {
    // A shift key alone is the start of a combination (Ctrl+C copies the
    // band), so it leaves the selection alone.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return 0;
    ClearSelection(hwnd);
    // The layer repeats key-downs while a key is held: the arrows keep going,
    // Left and Right as the arrows of the horizontal bar.
    if (key == VK_LEFT) return HorizontalTail(hwnd, -1);
    if (key == VK_RIGHT) return HorizontalTail(hwnd, 1);
    int32_t d = 0;
    if (key == VK_UP) d = -1;
    else if (key == VK_DOWN) d = 1;
    return VerticalTail(hwnd, d);
}

LRESULT OnKeyUp(HWND hwnd, WPARAM key) {
    // The page keys act once per press, when they are let go.
    const ViewGeometryRecord& g = ViewGeometry;
    int32_t d = 0;
    switch (key) {
    case VK_PRIOR: d = -PageLines(); break;
    case VK_NEXT: d = PageLines(); break;
    case VK_END:  // the true last page: after the count
        AwaitLineCount(hwnd);
        d = g.VScrollMax - g.VScrollPos;
        break;
    case VK_HOME: d = -g.VScrollPos; break;
    default: break;
    }
    return VerticalTail(hwnd, d);
}

LRESULT OnMouseWheel(HWND hwnd, WPARAM delta) {
    // With Ctrl the wheel zooms: away from the user is larger.
    if (GetKeyState(VK_CONTROL) < 0) {
        const int32_t notches = Notches(&ZoomRest, delta);
        if (notches) SetZoom(hwnd, static_cast<int16_t>(std::clamp<int32_t>(ViewGeometry.Zoom + notches, 1, kMaxZoom)));
        return 0;
    }
    ClearSelection(hwnd);
    // With Shift the wheel turns the text sideways: away from the user is left.
    if (GetKeyState(VK_SHIFT) < 0) return HorizontalTail(hwnd, -Notches(&AcrossRest, delta) * kWheelLines);
    return VerticalTail(hwnd, -Notches(&WheelRest, delta) * kWheelLines);
}

LRESULT OnMouseHWheel(HWND hwnd, WPARAM delta) {
    ClearSelection(hwnd);
    return HorizontalTail(hwnd, Notches(&AcrossRest, delta) * kWheelLines);
}

LRESULT OnNewColours(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    InstallBackgroundBrush(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void ReleaseBackgroundBrush(HWND hwnd) {
    if (!BackgroundBrush) return;
    SetClassWord(hwnd, GCW_HBRBACKGROUND, GetStockObject(WHITE_BRUSH));
    DeleteObject(BackgroundBrush);
    BackgroundBrush = 0;
}
