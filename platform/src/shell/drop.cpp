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
#include <cctype>
#include <string_view>
#include <cstring>

#include "ascii.h"
#include "kernel/handles.h"
#include "shell/shell.h"
#include "user/window.h"
#include "win/shell.h"
#include "win/user.h"

namespace plat {
namespace {

// Carries file names from a Qt drop, or from a direct call, to a window as a posted WM_DROPFILES.
// DragAcceptFiles marks the frame with this property and installs a DropFilter, which checks the
// mark again at each drag event. Both routes end in PostDrop, which wraps the names in a DropObj
// behind a handle. The receiver reads it with DragQueryFile and DragQueryPoint and must end with
// DragFinish, which deletes it.
constexpr char kAcceptsFiles[] = "platAcceptsFiles";
// As an index it asks for the number of files, so counts and lengths are kept to 0xFFFE at most
// and cannot be mistaken for it.
constexpr UINT kCountQuery = 0xFFFF;

// Owned through its handle from PostDrop until DragFinish. hasPoint stays false for files that did
// not come from a drag.
struct DropObj {
    std::vector<std::string> files;
    bool hasPoint = false;
    POINT pt{0, 0};
};

// The files of a drop: its uri-list as the peer sent it, byte for byte, so
// a name in any encoding comes through as the bytes it is on the disk.
std::vector<std::string> LocalFiles(const QMimeData* mime) {
    if (!mime) return {};
    static const QString kUriList = QStringLiteral("text/uri-list");
    if (mime->hasFormat(kUriList)) {
        const QByteArray list = mime->data(kUriList);
        return LocalFilesOfUriList(std::string_view(list.constData(), static_cast<size_t>(list.size())));
    }
    std::vector<std::string> files;
    if (!mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls()) {
        const QByteArray encoded = url.toEncoded();
        std::string path;
        if (LocalPathOfFileUrl(std::string_view(encoded.constData(), static_cast<size_t>(encoded.size())), &path))
            files.push_back(std::move(path));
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
    // Returning true keeps the frame from handling the drag events itself, also when they are
    // refused.
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // One cast serves both events, as QDragEnterEvent derives from QDragMoveEvent.
            auto* de = static_cast<QDragMoveEvent*>(e);
            if (Accepting(watched) && !LocalFiles(de->mimeData()).empty()) de->acceptProposedAction();
            else de->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(e);
            std::vector<std::string> files = LocalFiles(de->mimeData());
            // Asked again at the drop, since the window may have gone or stopped accepting since
            // the last move.
            if (!Accepting(watched) || files.empty()) {
                de->ignore();
                return true;
            }
            POINT pt{0, 0};
            if (QWidget* v = ClientWidget(hwnd_)) {
                // Qt reports the position relative to the frame, while the program gets it
                // relative to the client area. Without a client widget the point stays 0,0.
                QPoint p = v->mapFrom(static_cast<QWidget*>(watched), de->position().toPoint());
                // Clamped before narrowing: 40000 becomes 32767, where a bare cast would wrap to
                // -25536.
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
    // The frame is compared as well as the handle, so the filter answers only while hwnd_ still
    // names the window it watches.
    bool Accepting(QObject* watched) const {
        auto* frame = static_cast<QWidget*>(watched);
        return LookupWindow(hwnd_) && FrameWidgetOf(hwnd_) == frame && frame->property(kAcceptsFiles).toBool();
    }
    HWND hwnd_;
};

}  // namespace

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool LocalPathOfFileUrl(std::string_view text, std::string* path) {
    if (text.size() < 5 || !plat::SameAsciiName(text.substr(0, 5), "file:")) return false;
    std::string_view rest = text.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return false;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !plat::SameAsciiName(host, "localhost")) return false;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest[0] != '/') return false;
    // A query or a fragment names no part of the file.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string out;
    out.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            if (rest.size() - i < 3) return false;
            const int h = HexDigit(rest[i + 1]), l = HexDigit(rest[i + 2]);
            if (h < 0 || l < 0) return false;
            c = static_cast<char>(h * 16 + l);
            i += 2;
        }
        // A NUL would cut the path short of the name it spells.
        if (c == '\0') return false;
        out.push_back(c);
    }
    // A path the handle could not tell whole is no path at all.
    if (out.size() >= kCountQuery) return false;
    *path = std::move(out);
    return true;
}

std::vector<std::string> LocalFilesOfUriList(std::string_view list) {
    std::vector<std::string> files;
    while (!list.empty()) {
        size_t nl = list.find('\n');
        std::string_view line = list.substr(0, nl);
        list.remove_prefix(nl == std::string_view::npos ? list.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;  // a comment of the list
        std::string path;
        if (LocalPathOfFileUrl(line, &path)) files.push_back(std::move(path));
    }
    return files;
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
    // A null buffer asks for the length without the NUL, so the caller allocates one byte more.
    if (!buffer) return static_cast<UINT>(std::min<size_t>(path.size(), 0xFFFE));
    if (size == 0) return 0;
    // Room is kept for the NUL: a 12-byte path with size 10 copies 9 bytes and returns 9.
    size_t n = std::min<size_t>(path.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

// The point is written even when the result is FALSE; it is then 0,0.
BOOL DragQueryPoint(HDROP drop, POINT* pt) {
    DropObj* d = HandleGet<DropObj>(ObjectKind::Drop, drop);
    if (!d || !pt) return FALSE;
    *pt = d->pt;
    return d->hasPoint ? TRUE : FALSE;
}

// The handle is freed before the object, so it does not outlive what it points to.
void DragFinish(HDROP drop) {
    DropObj* d = HandleGet<DropObj>(ObjectKind::Drop, drop);
    if (!d) return;
    HandleFree(drop);
    delete d;
}

}  // extern "C"
