// The widgets that show windows. They never call a window procedure to
// repaint: Qt's paint events show the surface as it stands.
#include "user_widget.h"

#include <QCloseEvent>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>

#include "user_loop.h"
#include "user_window.h"

namespace plat {

ClientView::ClientView(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void ClientView::paintEvent(QPaintEvent* e) {
    Window* w = LookupWindow(hwnd_);
    QPainter p(this);
    if (!w || !w->pixelsMade || w->surface.width == 0 || w->surface.height == 0) {
        p.fillRect(e->rect(), Qt::white);
        return;
    }
    const Surface& s = w->surface;
    QImage img(reinterpret_cast<const uchar*>(s.px.data()), s.width, s.height,
               static_cast<qsizetype>(s.width) * 4, QImage::Format_RGB32);
    // Bitmap glyphs must stay crisp on dense screens: whole-pixel scaling,
    // never smoothed.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QRect r = e->rect().intersected(QRect(0, 0, s.width, s.height));
    if (!r.isEmpty()) p.drawImage(r, img, r);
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

bool FrameWidget::eventFilter(QObject* watched, QEvent* e) {
    QtEventScope scope;
    if (hwnd_ && (watched == vbar_ || watched == hbar_))
        return ScrollBarEvent(hwnd_, watched == vbar_ ? SB_VERT : SB_HORZ, e);
    return QWidget::eventFilter(watched, e);
}

}  // namespace plat
