// Dropped files: Qt's drag and drop on the frame of a window that accepts
// files, turned into WM_DROPFILES with a handle the program asks and frees.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>

#include "kernel/handles.h"
#include "shell/shell.h"
#include "user/window.h"
#include "win/shell.h"
#include "win/user.h"

namespace plat {
namespace {

constexpr char kAcceptsFiles[] = "platAcceptsFiles";
constexpr UINT kCountQuery = 0xFFFF;

struct DropObj {
    std::vector<std::string> files;
    bool hasPoint = false;
    POINT pt{0, 0};
};

bool LocalUrl(const QUrl& url, std::string* path) {
    if (!url.isLocalFile()) return false;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return false;
    // The path alone: Qt would keep "localhost" as a network share's name.
    QString local = url.path(QUrl::FullyDecoded);
    if (local.isEmpty()) return false;
    *path = local.toLocal8Bit().toStdString();
    // A path the handle could not tell whole is no path at all.
    return path->size() < kCountQuery;
}

std::vector<std::string> LocalFiles(const QMimeData* mime) {
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls()) {
        std::string path;
        if (LocalUrl(url, &path)) files.push_back(path);
    }
    return files;
}

// Gives the window a drop: posted, or sent when send is set.
bool PostDrop(HWND hwnd, std::vector<std::string> files, const POINT* pt, bool send = false) {
    auto* d = new DropObj;
    d->files = std::move(files);
    if (pt) {
        d->hasPoint = true;
        d->pt = *pt;
    }
    HDROP h = HandleAlloc(ObjectKind::Drop, d);
    if (!h) {
        delete d;
        return false;
    }
    if (send) {
        SendMessage(hwnd, WM_DROPFILES, h, 0);
        return true;
    }
    if (!PostMessage(hwnd, WM_DROPFILES, h, 0)) {
        DragFinish(h);
        return false;
    }
    return true;
}

// Watches the frame of one window that accepts files.
class DropFilter : public QObject {
public:
    DropFilter(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* de = static_cast<QDragMoveEvent*>(e);
            if (Accepting(watched) && !LocalFiles(de->mimeData()).empty()) de->acceptProposedAction();
            else de->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(e);
            std::vector<std::string> files = LocalFiles(de->mimeData());
            if (!Accepting(watched) || files.empty()) {
                de->ignore();
                return true;
            }
            POINT pt{0, 0};
            if (QWidget* v = ClientWidget(hwnd_)) {
                QPoint p = v->mapFrom(static_cast<QWidget*>(watched), de->position().toPoint());
                pt.x = static_cast<int16_t>(std::clamp(p.x(), -32768, 32767));
                pt.y = static_cast<int16_t>(std::clamp(p.y(), -32768, 32767));
            }
            if (PostDrop(hwnd_, std::move(files), &pt)) de->acceptProposedAction();
            else de->ignore();
            return true;
        }
        default: return QObject::eventFilter(watched, e);
        }
    }

private:
    bool Accepting(QObject* watched) const {
        auto* frame = static_cast<QWidget*>(watched);
        return LookupWindow(hwnd_) && FrameWidgetOf(hwnd_) == frame && frame->property(kAcceptsFiles).toBool();
    }
    HWND hwnd_;
};

}  // namespace

bool LocalPathOfFileUrl(const std::string& text, std::string* path) {
    if (text.compare(0, 5, "file:") != 0) return false;
    return LocalUrl(QUrl(QString::fromLocal8Bit(text.c_str()), QUrl::StrictMode), path);
}

bool HandFilesToWindow(const std::vector<std::string>& files, bool handOver) {
    for (HWND h : AllWindows()) {
        Window* w = LookupWindow(h);
        QWidget* frame = FrameWidgetOf(h);
        if (!w || !IsTopLevel(*w) || !frame || !frame->property(kAcceptsFiles).toBool()) continue;
        // The window manager decides; this asks it to show the window in
        // front. Before the drop: a sent one may end with the window gone.
        if (frame->isMinimized()) frame->setWindowState(frame->windowState() & ~Qt::WindowMinimized);
        frame->raise();
        frame->activateWindow();
        if (QWindow* wh = frame->windowHandle()) wh->requestActivate();
        return files.empty() || PostDrop(h, files, nullptr, handOver);
    }
    return false;
}

}  // namespace plat

using namespace plat;

extern "C" {

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    QWidget* frame = FrameWidgetOf(hwnd);
    if (!frame) return;
    if (accept && !frame->property(kAcceptsFiles).toBool()) {
        // The filter lives as long as the frame it watches.
        frame->installEventFilter(new DropFilter(hwnd, frame));
    }
    frame->setProperty(kAcceptsFiles, accept ? true : false);
    frame->setAcceptDrops(accept != 0);
    if (accept) HandOverWindowReady();
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    DropObj* d = HandleGet<DropObj>(ObjectKind::Drop, drop);
    if (!d) return 0;
    if (index == kCountQuery) return static_cast<UINT>(std::min<size_t>(d->files.size(), 0xFFFE));
    if (index >= d->files.size()) return 0;
    const std::string& path = d->files[index];
    if (!buffer) return static_cast<UINT>(std::min<size_t>(path.size(), 0xFFFE));
    if (size == 0) return 0;
    size_t n = std::min<size_t>(path.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* pt) {
    DropObj* d = HandleGet<DropObj>(ObjectKind::Drop, drop);
    if (!d || !pt) return FALSE;
    *pt = d->pt;
    return d->hasPoint ? TRUE : FALSE;
}

void DragFinish(HDROP drop) {
    DropObj* d = HandleGet<DropObj>(ObjectKind::Drop, drop);
    if (!d) return;
    HandleFree(drop);
    delete d;
}

}  // extern "C"
