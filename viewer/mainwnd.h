// The main window's view of the document: its geometry, painting, scrolling
// and the keys, wheel and colour message that move or repaint it.
#pragma once

#include "win/types.h"

// Scroll state of the main window. Positions count display lines (vertical)
// and character widths (horizontal). The vertical figures are 32-bit so that
// documents of more than 32767 display lines can be scrolled to their end.
struct ViewGeometryRecord {
    int16_t ClientWidth;
    int16_t ClientHeight;
    int16_t CharWidth;
    int16_t LineHeight;
    int32_t VScrollPos;
    int32_t VScrollMax;
    int16_t HScrollPos;
    int16_t HScrollMax;
    // The text is drawn this many times its size, 1 to 4: every glyph
    // pixel a square; CharWidth and LineHeight above are multiplied by it.
    int16_t Zoom;
    // While set, BytePerLine follows the client width (FitBytePerLine).
    BOOL FitWindow;
};
extern ViewGeometryRecord ViewGeometry;

// Metrics of the font set loaded last; renewed by every load of a set.
extern const TEXTMETRIC* FontMetrics;

LRESULT OnCreate(HWND hwnd);
LRESULT OnSize(HWND hwnd, LPARAM lParam);
LRESULT OnPaint(HWND hwnd);
LRESULT OnVScroll(HWND hwnd, WPARAM code, LPARAM lParam);
LRESULT OnHScroll(HWND hwnd, WPARAM code, LPARAM lParam);
LRESULT OnKeyDown(HWND hwnd, WPARAM key);
LRESULT OnKeyUp(HWND hwnd, WPARAM key);
LRESULT OnMouseWheel(HWND hwnd, WPARAM delta);
LRESULT OnMouseHWheel(HWND hwnd, WPARAM delta);
// Message 1025: the colours of the settings changed.
LRESULT OnNewColours(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The window is going away: the background brush it made goes with it.
void ReleaseBackgroundBrush(HWND hwnd);

// The text under the window changed (opened, decoded, laid out again): the
// line start remembered by the last paint no longer holds.
void ForgetPaintStart();
// Sends the window a size message with its current client size, so both
// scroll ranges are worked out again.
void ResizeView(HWND hwnd);
// Makes display line top the first one shown (or column the first column),
// clamped as every scroll is, after clearing the selection.
void ScrollToLine(HWND hwnd, int32_t top);
void ScrollToColumn(HWND hwnd, int32_t column);
// Display lines the client area shows whole, at least 1.
int32_t VisibleLines();
// Erases and repaints the whole client area now.
void RepaintView(HWND hwnd);
inline constexpr int16_t kMaxZoom = 4;
// The check of Fit Window in the menu follows ViewGeometry.FitWindow.
void MarkFitWindow();
// CharWidth and LineHeight from the loaded set, the spacing and the zoom.
void SetViewMetrics();
// Sets the zoom (held to 1..4), keeping the top line; with Fit Window the
// text is laid out again for the new width.
void SetZoom(HWND hwnd, int16_t zoom);
// The largest even number of bytes (8 pixels each, times the zoom) that a
// client of that width shows after the blank margin of one character
// width where every line starts, with the one character width the
// horizontal range keeps beyond the widest line: 2 to 252.
int16_t FitBytePerLine(int32_t clientWidth, int32_t charWidth, int16_t zoom);

// The step after a change of line width, spacing or code: top line, lines
// counted again, line height recomputed, ranges recomputed, repainted.
void Reflow(HWND hwnd);

inline constexpr UINT WM_NEWCOLOURS = WM_USER + 1;
// Posted by the thread that counts a big text's lines aside once it is done.
inline constexpr UINT WM_LINESCOUNTED = WM_USER + 4;

// Counting a big text aside (document/layout.h): the window shows the
// settled lines at once, and whatever needs the whole count (the true last
// page, the thumb, a line number) waits for it here.
//
// Posts WM_LINESCOUNTED to the main window; called on the counting thread.
void NoticeLinesCounted();
// Waits for a count aside, takes its result and works the ranges out for
// the whole text. Nothing when none runs.
void AwaitLineCount(HWND hwnd);
// WM_LINESCOUNTED: the count's result taken and the ranges set.
LRESULT OnLinesCounted(HWND hwnd);
