// Test driving: real Qt input events sent to the widgets of windows, scroll
// bar actions, and the pixels of a window's surface.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QImage>
#include <QPixmap>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include "kit.h"
#include "win/user.h"
#include "wintest/user.h"

namespace {

using wintest::Layer;

// Looks at the Shift and Control bits alone; the button bits that share the same word go through
// ButtonsOf. MK_SHIFT | MK_LBUTTON gives ShiftModifier here and LeftButton there.
Qt::KeyboardModifiers ModifiersOf(unsigned keys) {
    Qt::KeyboardModifiers m;
    if (keys & MK_SHIFT) m |= Qt::ShiftModifier;
    if (keys & MK_CONTROL) m |= Qt::ControlModifier;
    return m;
}

Qt::MouseButtons ButtonsOf(unsigned keys) {
    Qt::MouseButtons b;
    if (keys & MK_LBUTTON) b |= Qt::LeftButton;
    if (keys & MK_RBUTTON) b |= Qt::RightButton;
    if (keys & MK_MBUTTON) b |= Qt::MiddleButton;
    return b;
}

Qt::MouseButton ButtonOf(TestButton b) {
    return b == TestButton::Left ? Qt::LeftButton : b == TestButton::Right ? Qt::RightButton : Qt::MiddleButton;
}

QScrollBar* Bar(HWND hwnd, int16_t bar) { return Layer().scrollBar(hwnd, bar); }
QWidget* ClientWidget(HWND hwnd) { return Layer().clientWidget(hwnd); }

// The global position is worked out from the local one, so the two agree. sendEvent delivers
// before it returns, which is why the event can live on the stack and why the widget's handlers
// have run by the time this returns.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    QPointF l(local);
    QMouseEvent e(type, l, QPointF(target->mapToGlobal(local)), button, buttons, mods);
    QApplication::sendEvent(target, &e);
}

}  // namespace

// True means that a client widget was found and sent the event, not that the window acted on it.
bool PlatformTest_Mouse(HWND hwnd, TestMouse kind, TestButton button, int16_t x, int16_t y, unsigned keys) {
    QWidget* v = ClientWidget(hwnd);
    if (!v) return false;
    Qt::MouseButton b = ButtonOf(button);
    Qt::MouseButtons held = ButtonsOf(keys);
    Qt::KeyboardModifiers mods = ModifiersOf(keys);
    QPoint p(x, y);
    switch (kind) {
    // Qt's buttons() holds the state after the event: a press or double click includes its own
    // button even when keys leaves it out, and a release excludes it. With MK_LBUTTON | MK_RBUTTON
    // in keys, releasing Left reports Right alone as held.
    case TestMouse::Press: SendMouse(v, QEvent::MouseButtonPress, p, b, held | b, mods); break;
    case TestMouse::Release: SendMouse(v, QEvent::MouseButtonRelease, p, b, held & ~Qt::MouseButtons(b), mods); break;
    case TestMouse::DoubleClick: SendMouse(v, QEvent::MouseButtonDblClick, p, b, held | b, mods); break;
    // A move is caused by no button, so the button argument has no effect here; buttons held
    // during a drag come from keys.
    case TestMouse::Move: SendMouse(v, QEvent::MouseMove, p, Qt::NoButton, held, mods); break;
    }
    return true;
}

bool PlatformTest_Wheel(HWND hwnd, int16_t x, int16_t y, int16_t delta, unsigned keys) {
    QWidget* v = ClientWidget(hwnd);
    if (!v) return false;
    QPointF l(x, y);
    // The delta goes in as the vertical angle, in Qt's eighths of a degree: 120 is 15 degrees, one
    // notch of a common wheel. The pixel delta stays empty, as with a plain mouse wheel.
    QWheelEvent e(l, QPointF(v->mapToGlobal(QPoint(x, y))), QPoint(), QPoint(0, delta), ButtonsOf(keys),
                  ModifiersOf(keys), Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &e);
    return true;
}

bool PlatformTest_Key(HWND hwnd, WORD vk, bool press, bool autoRepeat, unsigned keys) {
    QWidget* v = ClientWidget(hwnd);
    int key = Layer().qtKeyOf(vk);
    if (!v || !key) return false;
    QString text;
    if (vk >= 'A' && vk <= 'Z') text = QChar((keys & MK_SHIFT) ? vk : vk + 32);
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) text = QChar(vk);
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, ModifiersOf(keys), text, autoRepeat);
    // Sent to the window's widget, as Qt would send it to the focus widget.
    QApplication::sendEvent(v, &e);
    return true;
}

bool PlatformTest_TypeText(HWND hwnd, const char* utf8, bool committed) {
    QWidget* v = ClientWidget(hwnd);
    if (!v || !utf8) return false;
    const QString text = QString::fromUtf8(utf8);
    if (committed) {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(v, &e);
        return true;
    }
    // Each character as a key that no virtual key stands for, as a keyboard
    // map of another script or a typing tool sends it.
    for (char32_t cp : text.toUcs4()) {
        const QString one = QString::fromUcs4(&cp, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
        QApplication::sendEvent(v, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, one);
        QApplication::sendEvent(v, &release);
    }
    return true;
}

bool PlatformTest_DropUrls(HWND hwnd, const std::vector<std::string>& urls) {
    QWidget* frame = Layer().frameWidget(hwnd);
    QWidget* v = ClientWidget(hwnd);
    if (!frame || !v) return false;
    QMimeData mime;
    QList<QUrl> list;
    for (const std::string& u : urls) list.append(QUrl(QString::fromUtf8(u.c_str())));
    mime.setUrls(list);
    // The middle of the client area, in the frame's coordinates.
    const QPoint at = v->mapTo(frame, v->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    return drop.isAccepted();
}

bool PlatformTest_ScrollClick(HWND hwnd, int16_t bar, TestScrollPart part) {
    QScrollBar* b = Bar(hwnd, bar);
    // isVisibleTo asks whether the bar would show if its parent did, so this works for a window
    // that is not on screen itself.
    if (!b || !b->isVisibleTo(b->parentWidget())) return false;
    // QScrollBar's own initStyleOption is protected, so the option is filled by hand. It must
    // match the bar's real range, page and position, or the style would place the arrows and
    // trough elsewhere than where the bar looks for them.
    QStyleOptionSlider opt;
    opt.initFrom(b);
    opt.subControls = QStyle::SC_All;
    opt.orientation = b->orientation();
    opt.minimum = b->minimum();
    opt.maximum = b->maximum();
    opt.sliderPosition = b->sliderPosition();
    opt.sliderValue = b->value();
    opt.singleStep = b->singleStep();
    opt.pageStep = b->pageStep();
    opt.upsideDown = false;
    if (b->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    // Top and Bottom have no spot to click and would end up as SC_ScrollBarAddPage; use
    // PlatformTest_ScrollAction for those.
    QStyle::SubControl sc = part == TestScrollPart::LineUp     ? QStyle::SC_ScrollBarSubLine
                            : part == TestScrollPart::LineDown ? QStyle::SC_ScrollBarAddLine
                            : part == TestScrollPart::PageUp   ? QStyle::SC_ScrollBarSubPage
                                                               : QStyle::SC_ScrollBarAddPage;
    QRect r = b->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, b);
    // Empty when the style draws no such part, or when the thumb leaves no trough on that side,
    // such as PageUp with the bar at its minimum.
    if (r.isEmpty()) return false;
    QPoint p = r.center();
    SendMouse(b, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    SendMouse(b, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    return true;
}

// Skips the mouse and the style: triggerAction emits actionTriggered, which the frame passes to
// ScrollBarAction. Unlike PlatformTest_ScrollClick, it does not ask whether the bar is shown.
bool PlatformTest_ScrollAction(HWND hwnd, int16_t bar, TestScrollPart part) {
    QScrollBar* b = Bar(hwnd, bar);
    if (!b) return false;
    QAbstractSlider::SliderAction a = part == TestScrollPart::LineUp     ? QAbstractSlider::SliderSingleStepSub
                                      : part == TestScrollPart::LineDown ? QAbstractSlider::SliderSingleStepAdd
                                      : part == TestScrollPart::PageUp   ? QAbstractSlider::SliderPageStepSub
                                      : part == TestScrollPart::PageDown ? QAbstractSlider::SliderPageStepAdd
                                      : part == TestScrollPart::Top      ? QAbstractSlider::SliderToMinimum
                                                                         : QAbstractSlider::SliderToMaximum;
    b->triggerAction(a);
    return true;
}

bool PlatformTest_ScrollDrag(HWND hwnd, int16_t bar, const std::vector<int32_t>& positions, bool release) {
    QScrollBar* b = Bar(hwnd, bar);
    if (!b) return false;
    b->setSliderDown(true);
    for (int32_t p : positions) {
        if (!IsWindow(hwnd)) return false;
        b->setSliderPosition(p);
    }
    if (release && IsWindow(hwnd)) b->setSliderDown(false);
    return true;
}

bool PlatformTest_ScrollBarShown(HWND hwnd, int16_t bar) {
    QScrollBar* b = Bar(hwnd, bar);
    return b && b->isVisibleTo(b->parentWidget());
}

int32_t PlatformTest_ScrollBarValue(HWND hwnd, int16_t bar) {
    QScrollBar* b = Bar(hwnd, bar);
    // The thumb's position, not value(): Qt keeps the two apart, and they can differ during a
    // drag.
    return b ? b->sliderPosition() : -1;
}

bool PlatformTest_WindowPixels(HWND hwnd, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
    return Layer().windowPixels(hwnd, pixels, width, height);
}

COLORREF PlatformTest_WindowPixel(HWND hwnd, int32_t x, int32_t y) { return Layer().windowPixel(hwnd, x, y); }

bool PlatformTest_Resize(HWND hwnd, int16_t width, int16_t height) {
    QWidget* frame = Layer().frameWidget(hwnd);
    if (!frame) return false;
    // As a person drags the frame: Qt resizes the widget, the layer follows.
    frame->resize(width, height);
    Layer().layoutWindow(hwnd);
    return true;
}

bool PlatformTest_ShownPixels(HWND hwnd, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
    QWidget* v = ClientWidget(hwnd);
    if (!v) return false;
    // What the widget paints, in device pixels (twice the surface's size on
    // a screen of ratio 2).
    QImage img = v->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (width) *width = img.width();
    if (height) *height = img.height();
    // Format_RGB32 keeps 0xFF in the top byte; it is masked off so that values read as 0x00RRGGBB.
    if (pixels) {
        pixels->resize(static_cast<size_t>(img.width()) * static_cast<size_t>(img.height()));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(img.width()) + static_cast<size_t>(x)] =
                    reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x] & 0x00FFFFFFu;
    }
    return true;
}

// Counts all widgets of the process, including those Qt makes for itself, so compare counts from
// before and after rather than expecting a fixed number. Without an application object it is 0.
int32_t PlatformTest_LiveWidgets() {
    return QApplication::instance() ? static_cast<int32_t>(QApplication::allWidgets().size()) : 0;
}

bool PlatformTest_ScrollContextMenu(HWND hwnd, int16_t bar) {
    QScrollBar* b = Bar(hwnd, bar);
    if (!b) return false;
    QPoint p = b->rect().center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, b->mapToGlobal(p));
    // The frame's event filter on the bar sees this event before the bar does and hands it to
    // ScrollBarEvent.
    QApplication::sendEvent(b, &e);
    return true;
}
