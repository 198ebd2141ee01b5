// The selection band: a rectangle of the main window's client area, dragged
// with the left button and shown as the screen's own pixels inverted.
//
// The band is never stored as pixels: inverting the same rectangle twice
// restores the screen, so one operation both shows and erases it.
#pragma once

#include "win/clipboard.h"
#include "win/types.h"

struct SelectionBand {
    // During a drag (left, top) is the anchor and (right, bottom) follows the
    // mouse, in any order; from the button release on it is ordered.
    RECT Rect;
    int16_t Dragging;  // 1 from the press in the client area to its release
    // 1 after Select All: the band covers the client area and stands for
    // the whole text, which the copy takes as text alone.
    int16_t WholeText;
};
extern SelectionBand Selection;

// Orders the corners in place; nonzero when the ordered rectangle is empty.
int16_t NormalizeBand(RECT* rect);
// Inverts the band of rect (corners in any order) through a DC of the client.
void DrawBand(HWND hwnd, const RECT* rect);
// Erases a shown selection, grays both copy commands and empties the rectangle.
void ClearSelection(HWND hwnd);
// Replaces the selection by the band of rect (ordered, client coordinates),
// shown, with both copy commands enabled. An empty rect only clears.
void SetSelection(HWND hwnd, const RECT* rect);
// Offers the selection as the primary selection (X11), its text made from
// SelectionTextSource when another program reads it.
void OfferSelection();
// Select All: the whole client area is shown inverted and the whole text is
// selected; "to .DIB file" stays gray. Nothing happens without a document.
void SelectWholeText(HWND hwnd);
// Where the text of the selection comes from when another program reads the
// primary selection; start-up sets it.
extern PRIMARYTEXTPROC SelectionTextSource;
// The client area has a new size: a selection of the whole text covers it.
void FitWholeTextBand(int16_t width, int16_t height);
void StartBand(HWND hwnd, POINT pt, RECT* rect, BOOL extend);
// Inverts only the two strips by which the old and the new band differ.
void TrackBand(HWND hwnd, POINT pt, RECT* rect);
void EndBand(POINT pt, RECT* rect);
// Client coordinates of the main window to screen coordinates, in place.
void BandToScreen(RECT* rect);
// Enables (MF_ENABLED) or grays (MF_GRAYED) "to C&lipboard" and "to .&DIB file".
void SetCopyCommands(UINT flags);

// Handlers of the main window procedure. The mouse handlers return
// DefWindowProc's result; focus loss returns 0.
LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnKillFocus(HWND hwnd);

// Last step of every paint, right before EndPaint, document or not: the band
// stands again over the freshly painted text. painted is the paint's damaged
// rectangle (PAINTSTRUCT rcPaint): only the part of the band that the paint
// redrew is inverted again, so the rest of it stays shown.
void SelectionPaintStep(HWND hwnd, const RECT* painted);
// First step of WM_VSCROLL, WM_HSCROLL, WM_KEYDOWN and the wheel is
// ClearSelection(hwnd): the rectangle does not move with the text.
