// Window scroll bars: real Qt scroll bars outside the client area that tell
// the window procedure what the user did and leave the moving to it.
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

#include "clamp.h"
#include "user/input.h"
#include "user/loop.h"
#include "user/widget.h"
#include "user/window.h"

namespace plat {
namespace {

// A mouse button is down on the bar: SB_ENDSCROLL waits for its release.
const char* const kMouseDown = "platMouseDown";

// Gives nullptr for a code other than the two window bars, SB_BOTH included. Callers that pass on
// a code from outside test for it and do nothing.
ScrollState* StateOf(Window& w, int16_t bar) {
    if (bar == SB_VERT) return &w.vbar;
    if (bar == SB_HORZ) return &w.hbar;
    return nullptr;
}

QScrollBar* BarOf(Window& w, int16_t bar) { return w.frame ? w.frame->bar(bar) : nullptr; }

// Copies the stored range and position into the Qt bar. It does nothing while the window has no
// such bar, so the state can be set before the bar exists.
void ShowState(Window& w, int16_t bar) {
    ScrollState* s = StateOf(w, bar);
    QScrollBar* b = BarOf(w, bar);
    if (!s || !b) return;
    QSignalBlocker block(b);
    // The range may be stored reversed, and Qt would collapse that to a single value: 100 to 0 has
    // to be handed over as 0 to 100.
    b->setRange(std::min(s->min, s->max), std::max(s->min, s->max));
    // During a drag the thumb belongs to the mouse. Only the range is updated then, and the stored
    // position shows after the release.
    if (!b->isSliderDown()) {
        b->setValue(s->pos);
        b->setSliderPosition(s->pos);
    }
}

UINT ScrollMessage(int16_t bar) { return bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL; }

// The full 32-bit position travels alone in the LPARAM. The window procedure runs before this
// returns and may destroy the window, so a Window pointer fetched earlier must not be used
// afterwards.
void SendScroll(HWND hwnd, int16_t bar, WPARAM code, int32_t pos) {
    SendMessage(hwnd, ScrollMessage(bar), code, static_cast<LPARAM>(pos));
}

// After the window procedure had its say, the bar shows the position it set.
void ShowProcedurePosition(HWND hwnd, int16_t bar) {
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    ScrollState* s = StateOf(*w, bar);
    QScrollBar* b = BarOf(*w, bar);
    if (!s || !b) return;
    // AddBar turns tracking on, so setSliderPosition can itself trigger a SliderMove. Unblocked,
    // that would arrive in ScrollBarAction as one more SB_THUMBTRACK.
    QSignalBlocker block(b);
    if (!b->isSliderDown()) b->setSliderPosition(s->pos);
}

// The choice is played back as a slider action on the bar, so it reaches ScrollBarAction by the
// same signal as a click on the bar does.
void BarContextMenu(HWND hwnd, int16_t bar, QScrollBar* b, const QPoint& global) {
    bool v = bar == SB_VERT;
    QMenu menu;
    QAction* top = menu.addAction(v ? "Top" : "Left edge");
    QAction* bottom = menu.addAction(v ? "Bottom" : "Right edge");
    menu.addSeparator();
    QAction* pageUp = menu.addAction(v ? "Page up" : "Page left");
    QAction* pageDown = menu.addAction(v ? "Page down" : "Page right");
    menu.addSeparator();
    QAction* lineUp = menu.addAction(v ? "Scroll up" : "Scroll left");
    QAction* lineDown = menu.addAction(v ? "Scroll down" : "Scroll right");
    QAction* chosen = ExecTrackedMenu(menu, global.x(), global.y());
    // The window can go away while the menu is open, so the handle is looked up again before the
    // bar is touched.
    if (!chosen || !LookupWindow(hwnd)) return;
    QAbstractSlider::SliderAction a = chosen == top        ? QAbstractSlider::SliderToMinimum
                                      : chosen == bottom   ? QAbstractSlider::SliderToMaximum
                                      : chosen == pageUp   ? QAbstractSlider::SliderPageStepSub
                                      : chosen == pageDown ? QAbstractSlider::SliderPageStepAdd
                                      : chosen == lineUp   ? QAbstractSlider::SliderSingleStepSub
                                      : chosen == lineDown ? QAbstractSlider::SliderSingleStepAdd
                                                           : QAbstractSlider::SliderNoAction;
    b->triggerAction(a);
}

}  // namespace

// Runs inside Qt's actionTriggered, when the slider position has moved but the value has not. With
// the bar at 10, a line down arrives with the slider at 11: it goes back to 10, SB_LINEDOWN is
// sent, and the bar ends at 11 only if the procedure sets 11.
void ScrollBarAction(HWND hwnd, int16_t which, int action) {
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    QScrollBar* b = BarOf(*w, which);
    ScrollState* s = StateOf(*w, which);
    if (!b || !s) return;
    WPARAM code;
    int32_t pos = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        pos = b->sliderPosition();
        break;
    default: return;
    }
    // The bar does not move by itself: Qt applies the slider position once
    // this returns, so it is put back to what the window procedure knows.
    // A dragged thumb stays under the mouse until it is released.
    if (code != SB_THUMBTRACK || !b->isSliderDown()) {
        QSignalBlocker block(b);
        b->setSliderPosition(s->pos);
    }
    // Read before the send, so it tells how the action began even if the button's state changes
    // while the procedure runs.
    bool mouseDown = b->property(kMouseDown).toBool();
    SendScroll(hwnd, which, code, pos);
    ShowProcedurePosition(hwnd, which);
    // An action with no button held, such as one from the menu, is complete at once. A held arrow
    // repeats its line message, and its single SB_ENDSCROLL comes from ScrollBarEvent at the
    // release.
    if (!mouseDown && !b->isSliderDown() && LookupWindow(hwnd)) SendScroll(hwnd, which, SB_ENDSCROLL, 0);
}

// Ends a thumb drag. Qt has already cleared the slider-down state here, so the thumb can jump to
// the position the procedure chose, or back to the old one if it set none.
void ScrollBarReleased(HWND hwnd, int16_t which) {
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    QScrollBar* b = BarOf(*w, which);
    if (!b) return;
    int32_t pos = b->sliderPosition();
    SendScroll(hwnd, which, SB_THUMBPOSITION, pos);
    ShowProcedurePosition(hwnd, which);
    if (LookupWindow(hwnd)) SendScroll(hwnd, which, SB_ENDSCROLL, 0);
}

// Called from the frame's event filter, before the bar sees the event. Returning true keeps the
// event from the bar; button events return false so that Qt still works the arrows and the thumb.
bool ScrollBarEvent(HWND hwnd, int16_t which, QEvent* e) {
    Window* w = LookupWindow(hwnd);
    QScrollBar* b = w ? BarOf(*w, which) : nullptr;
    if (!b) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Qt delivers the second press of a quick pair as a double click, so it has to count as a
        // press too.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) b->setProperty(kMouseDown, true);
        return false;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton || !b->property(kMouseDown).toBool()) return false;
        b->setProperty(kMouseDown, false);
        // A dragged thumb ends with SB_THUMBPOSITION, then SB_ENDSCROLL.
        if (!b->isSliderDown()) SendScroll(hwnd, which, SB_ENDSCROLL, 0);
        return false;
    case QEvent::Wheel: {
        // The wheel over a bar scrolls the window as the wheel over it does.
        auto* we = static_cast<QWheelEvent*>(e);
        QWidget* v = ClientWidget(hwnd);
        // The event's own position is relative to the bar, so the global one is mapped into the
        // client area.
        if (v) PostWheel(hwnd, we, v->mapFromGlobal(we->globalPosition().toPoint()));
        return true;
    }
    case QEvent::ContextMenu:
        BarContextMenu(hwnd, which, b, static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    default: return false;
    }
}

}  // namespace plat

using namespace plat;

extern "C" {

void SetScrollRange32(HWND hwnd, int16_t bar, int32_t minPos, int32_t maxPos, BOOL) {
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    ScrollState* s = StateOf(*w, bar);
    if (!s) return;
    bool was = s->shown();
    s->min = minPos;
    s->max = maxPos;
    // A position outside the new range moves to its nearest end: 80 becomes 50 when the range
    // shrinks to 0 to 50. std::clamp needs ordered bounds, hence the min and max.
    s->pos = std::clamp(s->pos, std::min(minPos, maxPos), std::max(minPos, maxPos));
    if (!s->present) {
        // A window made without the bar gets one the first time it has a range.
        if (minPos == maxPos) return;
        s->present = true;
        // A new bar starts with a range of 0 to 100, so ShowState has to follow to give it the
        // stored one.
        w->frame->AddBar(bar);
    }
    ShowState(*w, bar);
    // The client area changes size only when the bar appears or disappears, so other range changes
    // skip the layout.
    if (was != s->shown()) LayoutWindow(hwnd);
}

// Returns the position held before the call. With a range of 0 to 100, a request for 150 stores
// 100. The 0 for an unknown window or bar looks the same as a real position 0.
int32_t SetScrollPos32(HWND hwnd, int16_t bar, int32_t pos, BOOL) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    ScrollState* s = StateOf(*w, bar);
    if (!s) return 0;
    int32_t old = s->pos;
    s->pos = std::clamp(pos, std::min(s->min, s->max), std::max(s->min, s->max));
    ShowState(*w, bar);
    return old;
}

int32_t GetScrollPos32(HWND hwnd, int16_t bar) {
    Window* w = LookupWindow(hwnd);
    ScrollState* s = w ? StateOf(*w, bar) : nullptr;
    return s ? s->pos : 0;
}

// Either pointer may be null. An unknown window or bar reads as the empty range 0 to 0.
void GetScrollRange32(HWND hwnd, int16_t bar, int32_t* minPos, int32_t* maxPos) {
    Window* w = LookupWindow(hwnd);
    ScrollState* s = w ? StateOf(*w, bar) : nullptr;
    if (minPos) *minPos = s ? s->min : 0;
    if (maxPos) *maxPos = s ? s->max : 0;
}

void SetScrollRange(HWND hwnd, int16_t bar, int16_t minPos, int16_t maxPos, BOOL redraw) {
    SetScrollRange32(hwnd, bar, minPos, maxPos, redraw);
}

int16_t SetScrollPos(HWND hwnd, int16_t bar, int16_t pos, BOOL redraw) {
    // The stored position may have been set through the 32-bit call and not fit in 16 bits.
    return Clamp16(SetScrollPos32(hwnd, bar, pos, redraw));
}

int16_t GetScrollPos(HWND hwnd, int16_t bar) { return Clamp16(GetScrollPos32(hwnd, bar)); }

void GetScrollRange(HWND hwnd, int16_t bar, int16_t* minPos, int16_t* maxPos) {
    int32_t lo = 0, hi = 0;
    GetScrollRange32(hwnd, bar, &lo, &hi);
    if (minPos) *minPos = Clamp16(lo);
    if (maxPos) *maxPos = Clamp16(hi);
}

// Hiding a bar empties its range and forgets its position, but keeps the widget. Showing a bar
// that is already present leaves its range alone, so after a hide it takes a new range to bring it
// back.
void ShowScrollBar(HWND hwnd, int16_t bar, BOOL show) {
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    for (int16_t b : {SB_HORZ, SB_VERT}) {
        if (bar != b && bar != SB_BOTH) continue;
        ScrollState* s = StateOf(*w, b);
        bool was = s->shown();
        if (show && !s->present) {
            s->present = true;
            w->frame->AddBar(b);
            // An empty range would leave the new bar with nothing to scroll, so it gets 100 units
            // from its minimum: 5 to 5 becomes 5 to 105. A range that is not empty is kept.
            if (s->min == s->max) s->max = s->min + 100;
        } else if (!show) {
            s->min = s->max = 0;
            s->pos = 0;
        }
        ShowState(*w, b);
        if (was != s->shown()) LayoutWindow(hwnd);
    }
}

}  // extern "C"
