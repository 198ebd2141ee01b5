// The widgets that show windows. They never call a window procedure to
// repaint: Qt's paint events show the surface as it stands.
#include "user/widget.h"

#include <QInputMethodEvent>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <cmath>

#include "user/loop.h"
#include "user/window.h"

namespace plat {

ClientView::ClientView(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

bool DirectDrawingWorks() {
    // Only where the buffer keeps its pixels between paints, one device pixel
    // per pixel; elsewhere the window keeps its own and Qt copies them.
    const QString name = QGuiApplication::platformName();
    if (name != QLatin1String("xcb") && name != QLatin1String("offscreen")) return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->devicePixelRatio() == 1.0;
}

// A window as big as the screen would otherwise keep two screenfuls of
// pixels, its own and Qt's buffer for the screen, and copy one into the
// other at every paint: fresh memory twice over at start-up, where page
// faults cost more than all the drawing. So the view of such a window draws
// into Qt's buffer itself, and Qt's paints of the view find it done.
uint32_t* ClientView::DirectPixels(int32_t width, int32_t height, int32_t* stride, bool* fresh, bool* unusable) {
    *fresh = false;
    *unusable = false;
    if (!direct_ || width <= 0 || height <= 0) return nullptr;
    QWidget* top = window();
    QBackingStore* store = top->backingStore();
    if (!store) return nullptr;  // until the window has been shown
    // Qt sizes its buffer to the window before it paints, and then paints the
    // whole window. Only a buffer that was never sized is sized here (the
    // first paint comes before Qt's); a window resized since Qt last painted
    // keeps its pixels aside until Qt has remade the buffer.
    if (store->size() != top->size()) {
        EndDirectPaint();
        if (!store->size().isEmpty()) return nullptr;
        store->resize(top->size());
    }
    const QPoint at = mapTo(top, QPoint(0, 0));
    const QRect area(at, QSize(width, height));
    // The buffer may be drawn into only between beginPaint and endPaint.
    if (painting_ != store) {
        EndDirectPaint();
        store->beginPaint(QRegion(area));
        painting_ = store;
    }
    auto* img = dynamic_cast<QImage*>(store->paintDevice());
    if (!img || img->isNull()) return nullptr;
    // Pixels are 0x00RRGGBB. An X window without alpha ignores the top byte
    // of its premultiplied buffer; elsewhere the layout must be the same.
    const bool opaqueX =
        QGuiApplication::platformName() == QLatin1String("xcb") && !top->testAttribute(Qt::WA_TranslucentBackground);
    const bool layoutOk =
        img->format() == QImage::Format_RGB32 || (img->format() == QImage::Format_ARGB32_Premultiplied && opaqueX);
    if (!layoutOk || img->size() != top->size() || !img->rect().contains(area) || img->bytesPerLine() % 4 != 0) {
        EndDirectPaint();
        *unusable = true;
        return nullptr;
    }
    // Qt may remake the buffer in the same memory at another size, so the
    // buffer counts as new whenever its place, size or row length changed.
    uchar* bits = img->bits();
    if (bits != bufferBits_ || img->size() != bufferSize_ || img->bytesPerLine() != bufferStride_) {
        *fresh = true;
        bufferBits_ = bits;
        bufferSize_ = img->size();
        bufferStride_ = img->bytesPerLine();
    }
    *stride = static_cast<int32_t>(img->bytesPerLine() / 4);
    return reinterpret_cast<uint32_t*>(bits) + static_cast<size_t>(at.y()) * static_cast<size_t>(*stride) + at.x();
}

void LetMaximise(QWidget* top) {
    // On Wayland Qt draws the title bar itself, with a maximise button even
    // on a window of one size, and the compositor then insists on the
    // screen's size: a window still held to its own would break the
    // connection (a protocol error, which ends the program). The request is
    // seen before the compositor answers, so the hold is let go in time.
    if (DesktopTellsPlaces() || !top || !top->isWindow()) return;
    top->winId();  // the window the compositor knows, made now if need be
    QWindow* handle = top->windowHandle();
    if (!handle || handle->property("platLetsMaximise").toBool()) return;
    handle->setProperty("platLetsMaximise", true);
    QPointer<QWidget> guarded(top);
    QObject::connect(handle, &QWindow::windowStateChanged, top, [guarded](Qt::WindowState state) {
        if (!guarded || !(state & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
        if (guarded->minimumSize() != guarded->maximumSize()) return;
        guarded->setMinimumSize(0, 0);
        guarded->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    });
}

bool ClientView::BufferHasAlpha() const {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return false;
    QBackingStore* store = window()->backingStore();
    auto* img = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
    return img && img->hasAlphaChannel();
}

bool ClientView::BufferUnchanged() const {
    QBackingStore* store = window()->backingStore();
    auto* img = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
    return img && img->constBits() == bufferBits_ && img->size() == bufferSize_ && img->bytesPerLine() == bufferStride_;
}

void ClientView::EndDirectPaint() {
    // Only while the window still has the buffer that the paint began on.
    if (painting_ && window()->backingStore() == painting_) painting_->endPaint();
    painting_ = nullptr;
}

void ClientView::paintEvent(QPaintEvent* e) {
    Window* w = LookupWindow(hwnd_);
    // Painting into Qt's buffer finds the pixels there already (once those
    // the window kept aside are put in); a grab or render of the view is
    // painted from them like any other.
    QBackingStore* store = window()->backingStore();
    if (direct_ && w && !w->directFailed && store) {
        QPainter probe(this);
        const bool intoBuffer = probe.paintEngine() && probe.paintEngine()->paintDevice() == store->paintDevice();
        probe.end();
        if (intoBuffer) {
            const Surface& s = WindowPixels(*w);
            EndDirectPaint();
            if (s.ext) return;
            w = LookupWindow(hwnd_);
        }
    }
    QPainter p(this);
    if (!w || !w->pixelsMade || w->surface.width == 0 || w->surface.height == 0) {
        p.fillRect(e->rect(), Qt::white);
        return;
    }
    const Surface& s = w->surface;
    QImage img(reinterpret_cast<const uchar*>(s.Row(0)), s.width, s.height, static_cast<qsizetype>(s.RowPixels()) * 4,
               QImage::Format_RGB32);
    // Bitmap glyphs must stay crisp on dense screens: whole-pixel scaling,
    // never smoothed.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QRect r = e->rect().intersected(QRect(0, 0, s.width, s.height));
    if (!r.isEmpty()) {
        p.drawImage(r, img, r);
        // The surface leaves the top byte of its pixels 0, which an X window
        // ignores. Where the buffer's top byte is alpha (a Wayland window's),
        // the compositor would take them as transparent: the part just drawn
        // is made opaque under its colours.
        if (BufferHasAlpha()) {
            p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            p.fillRect(r, Qt::black);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    QRegion rest = QRegion(e->rect()) - QRegion(QRect(0, 0, s.width, s.height));
    for (const QRect& q : rest) p.fillRect(q, Qt::white);
}

void ClientView::mousePressEvent(QMouseEvent* e) { MouseEventToMessage(hwnd_, e, false); }
void ClientView::mouseReleaseEvent(QMouseEvent* e) { MouseEventToMessage(hwnd_, e, false); }
void ClientView::mouseDoubleClickEvent(QMouseEvent* e) { MouseEventToMessage(hwnd_, e, true); }
void ClientView::mouseMoveEvent(QMouseEvent* e) { MouseEventToMessage(hwnd_, e, false); }
void ClientView::wheelEvent(QWheelEvent* e) { WheelEventToMessage(hwnd_, e); }
void ClientView::keyPressEvent(QKeyEvent* e) { KeyEventToMessage(hwnd_, e, true); }
void ClientView::keyReleaseEvent(QKeyEvent* e) { KeyEventToMessage(hwnd_, e, false); }
void ClientView::focusInEvent(QFocusEvent* e) {
    QtEventScope scope;
    FocusEventToMessage(hwnd_, e, true);
}
void ClientView::focusOutEvent(QFocusEvent* e) {
    QtEventScope scope;
    FocusEventToMessage(hwnd_, e, false);
}

void ClientView::inputMethodEvent(QInputMethodEvent* e) {
    // Only the committed text is the user's; what is still being composed
    // stays the input method's to show.
    if (!e->commitString().isEmpty()) PostTextAsChars(hwnd_, e->commitString());
    e->accept();
}

QVariant ClientView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled) return testAttribute(Qt::WA_InputMethodEnabled);
    if (query == Qt::ImCursorRectangle) return QRect(0, 0, 1, height());
    return QWidget::inputMethodQuery(query);
}

void AcceptInputMethod(HWND hwnd) {
    if (QWidget* v = ClientWidget(hwnd)) v->setAttribute(Qt::WA_InputMethodEnabled, true);
}

bool ClientView::event(QEvent* e) {
    // Tab belongs to the window procedure, not to Qt's focus chain.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            KeyEventToMessage(hwnd_, k, e->type() == QEvent::KeyPress);
            return true;
        }
    }
    return QWidget::event(e);
}

FrameWidget::FrameWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), hwnd_(hwnd), view_(new ClientView(hwnd, this)) {
    // The view and the bars cover the frame but for the corner between two
    // bars; paintEvent fills just that, so a screenful is not filled first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(view_);
}

void FrameWidget::AddBar(int16_t which) {
    auto* b = new QScrollBar(which == SB_VERT ? Qt::Vertical : Qt::Horizontal, this);
    b->setFocusPolicy(Qt::NoFocus);
    b->setRange(0, 100);
    b->setPageStep(1);
    b->setTracking(true);
    b->installEventFilter(this);
    connect(b, &QAbstractSlider::actionTriggered, this, [this, which](int action) {
        QtEventScope scope;
        if (hwnd_) ScrollBarAction(hwnd_, which, action);
    });
    connect(b, &QAbstractSlider::sliderReleased, this, [this, which] {
        QtEventScope scope;
        if (hwnd_) ScrollBarReleased(hwnd_, which);
    });
    (which == SB_VERT ? vbar_ : hbar_) = b;
}

void FrameWidget::Detach() {
    hwnd_ = 0;
    view_->Detach();
}

void FrameWidget::paintEvent(QPaintEvent* e) {
    QRegion bare = e->region() - QRegion(view_->geometry());
    for (QScrollBar* b : {vbar_, hbar_})
        if (b && b->isVisible()) bare -= QRegion(b->geometry());
    if (bare.isEmpty()) return;
    QPainter p(this);
    for (const QRect& r : bare) p.fillRect(r, palette().window());
}

void FrameWidget::resizeEvent(QResizeEvent*) {
    QtEventScope scope;
    if (hwnd_) LayoutWindow(hwnd_);
}

void FrameWidget::moveEvent(QMoveEvent*) {
    if (Window* w = LookupWindow(hwnd_)) {
        QRect g = geometry();
        w->x = g.x();
        w->y = g.y();
    }
}

void FrameWidget::closeEvent(QCloseEvent* e) {
    // The window procedure decides: WM_CLOSE reaches it through the queue,
    // and DefWindowProc destroys the window.
    e->ignore();
    if (hwnd_) PostMessage(hwnd_, WM_CLOSE, 0, 0);
}

void FrameWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && hwnd_ && isWindow()) {
        QtEventScope scope;
        FrameStateChanged(hwnd_, isMaximized());
    }
    QWidget::changeEvent(e);
}

bool FrameWidget::event(QEvent* e) {
    if (e->type() == QEvent::WinIdChange && hwnd_ && isWindow()) {
        KeepAboveOwner(hwnd_);
        LetMaximise(this);
    }
    // Qt drops clicks on a disabled window; a window disabled by the modal
    // dialog it owns brings that dialog forward instead, as on Windows.
    if (e->type() == QEvent::MouseButtonPress && hwnd_ && isWindow() && !isEnabled()) {
        QtEventScope scope;
        BringOwnedForward(hwnd_);
    }
    return QWidget::event(e);
}

bool FrameWidget::eventFilter(QObject* watched, QEvent* e) {
    QtEventScope scope;
    if (hwnd_ && (watched == vbar_ || watched == hbar_))
        return ScrollBarEvent(hwnd_, watched == vbar_ ? SB_VERT : SB_HORZ, e);
    return QWidget::eventFilter(watched, e);
}

}  // namespace plat
