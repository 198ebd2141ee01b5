#include "drive.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "surface.h"
#include "user_window.h"
#include "win/dialog.h"
#include "win/testing_user.h"
#include "win/user.h"

namespace {

QWidget* WidgetOf(HWND hwnd) {
    QWidget* w = plat::ClientWidget(hwnd);
    EXPECT_NE(w, nullptr) << "no widget for window " << hwnd;
    return w;
}

// The widget that has the keyboard as the layer sees it.
QWidget* FocusWidget() {
    HWND focus = GetFocus();
    return focus ? plat::ClientWidget(focus) : nullptr;
}

Qt::Key QtKeyOf(WPARAM vk) {
    switch (vk) {
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_SPACE: return Qt::Key_Space;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    default: return static_cast<Qt::Key>(vk);  // letters and digits share their codes
    }
}

}  // namespace

void ClickAt(HWND hwnd, int16_t x, int16_t y) {
    if (QWidget* w = WidgetOf(hwnd)) QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

void ClickMiddle(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    ClickAt(hwnd, static_cast<int16_t>(r.right / 2), static_cast<int16_t>(r.bottom / 2));
}

void PressKey(WPARAM virtualKey, bool shift) {
    QWidget* w = FocusWidget();
    ASSERT_NE(w, nullptr) << "no window has the focus";
    if (!shift) {
        QTest::keyClick(w, QtKeyOf(virtualKey));
        return;
    }
    // Shift goes down first and stays down until ReleaseShift, as a person's
    // finger does while the key's message is handled.
    // (QTest would let Shift go again at once.)
    int key = virtualKey == VK_TAB ? Qt::Key_Backtab : QtKeyOf(virtualKey);
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QKeyEvent down(QEvent::KeyPress, key, Qt::ShiftModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::ShiftModifier);
    QApplication::sendEvent(w, &shiftDown);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

void ReleaseShift() {
    if (QWidget* w = FocusWidget()) QTest::keyRelease(w, Qt::Key_Shift);
}

void TypeText(const std::string& text) {
    for (char c : text) {
        QWidget* w = FocusWidget();
        ASSERT_NE(w, nullptr) << "no window has the focus";
        QTest::keyClick(w, c);
    }
}

COLORREF PixelAt(HWND hwnd, int16_t x, int16_t y) {
    plat::Window* w = plat::LookupWindow(hwnd);
    if (!w || x < 0 || y < 0 || x >= w->surface.width || y >= w->surface.height) return 0xFFFFFFFFu;
    return plat::PixelToColorRef(w->surface.Row(y)[x]);
}

int CountPixelsNot(HWND hwnd, COLORREF colour) {
    plat::Window* w = plat::LookupWindow(hwnd);
    if (!w) return -1;
    uint32_t want = plat::ColorRefToPixel(colour);
    int n = 0;
    for (uint32_t p : w->surface.px) n += (p & 0x00FFFFFFu) != want;
    return n;
}

IdleSteps::IdleSteps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    PlatformTest_SetIdleHook([this] {
        if (next_ < steps_.size()) {
            std::function<void()> step = steps_[next_++];
            step();
            return;
        }
        // Steps used up with a loop still waiting: give it a few idle moments
        // to finish what the last step started, then end whatever is open.
        if (++spare_ > 200) {
            if (HWND d = FocusedDialog()) {
                ADD_FAILURE() << "a dialog was still open after the last step";
                EndDialog(d, -2);
            }
        }
    });
}

IdleSteps::~IdleSteps() { PlatformTest_SetIdleHook(nullptr); }

HWND FocusedDialog() {
    HWND f = GetFocus();
    if (!f) return 0;
    HWND parent = GetParent(f);
    char name[32] = {};
    // A control's parent is the dialog; a dialog with no control focused is its own.
    if (parent && GetClassName(parent, name, sizeof name) && std::string(name) == "Dialog") return parent;
    if (GetClassName(f, name, sizeof name) && std::string(name) == "Dialog") return f;
    return 0;
}
