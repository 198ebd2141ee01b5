// Window classes and windows: creation, destruction, showing, geometry.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "kernel/handles.h"
#include "user/input.h"
#include "user/loop.h"
#include "user/widget.h"
#include "user/window.h"
#include "user/resource.h"
#include "recorder.h"

namespace plat {
namespace {

std::map<std::string, std::unique_ptr<WindowClass>> g_classes;  // by lower-case name
std::vector<HWND> g_order;                                      // live windows, creation order
int g_defaultSlot = 0;

std::string Lower(LPCSTR s) {
    std::string r = s ? s : "";
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

WindowClass* FindClass(LPCSTR name) {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    auto it = g_classes.find(Lower(name));
    return it == g_classes.end() ? nullptr : it->second.get();
}

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

QRect AvailableScreen() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// No window is larger than the screen with room for a frame and a caption
// around it, as Windows holds windows to their largest tracking size. Every
// window keeps pixels for its whole area (Qt its buffer too), so a window
// of 32767 x 32767, which a dialog template can ask for, would otherwise
// take 4 GB. Children are held to the same size.
constexpr int32_t kFrameRoom = 64;
void HoldToScreen(int32_t* width, int32_t* height) {
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize screen = s ? s->geometry().size() : QSize(1024, 768);
    *width = std::clamp<int32_t>(*width, 0, screen.width() + kFrameRoom);
    *height = std::clamp<int32_t>(*height, 0, screen.height() + kFrameRoom);
}

// Resizes a surface keeping the pixels both sizes share; new parts are white.
// The buffer is reshaped in place when it is big enough, so a window that is
// resized (or whose scroll bar comes and goes) does not get fresh memory,
// with its page faults, each time. reserve is the size worth keeping room for.
void ResizeKeeping(Surface& s, int32_t w, int32_t h, size_t reserve) {
    w = std::max<int32_t>(w, 0);
    h = std::max<int32_t>(h, 0);
    if (w == s.width && h == s.height) return;
    const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h);
    const int32_t cw = std::min(w, s.width), ch = std::min(h, s.height);
    auto row = [](int32_t y, int32_t width) { return static_cast<size_t>(y) * static_cast<size_t>(width); };
    if (need > s.px.capacity()) {
        std::vector<uint32_t> px;
        px.reserve(std::max(need, reserve));
        px.assign(need, 0x00FFFFFFu);
        for (int32_t y = 0; y < ch; ++y) std::copy_n(s.px.data() + row(y, s.width), cw, px.data() + row(y, w));
        s.px.swap(px);
    } else {
        const int32_t oldW = s.width;
        const size_t oldSize = s.px.size();
        if (need > oldSize) s.px.resize(need, 0x00FFFFFFu);
        uint32_t* p = s.px.data();
        // Rows move towards the start when they get narrower, towards the end
        // when they get wider: the order keeps every source intact until read.
        // Rows of an unchanged width are already where they belong.
        if (w < oldW) {
            for (int32_t y = 0; y < ch; ++y) std::memmove(p + row(y, w), p + row(y, oldW), sizeof(uint32_t) * cw);
        } else if (w > oldW) {
            for (int32_t y = ch - 1; y >= 0; --y) std::memmove(p + row(y, w), p + row(y, oldW), sizeof(uint32_t) * cw);
        }
        if (need < s.px.size()) s.px.resize(need);
        for (int32_t y = 0; y < ch; ++y) std::fill(p + row(y, w) + cw, p + row(y, w) + w, 0x00FFFFFFu);
        // Below the kept rows no row has moved: what lies past the old end is
        // white from the resize already.
        const size_t below = row(ch, w);
        std::fill(p + below, p + std::max(below, std::min(need, oldSize)), 0x00FFFFFFu);
    }
    s.width = w;
    s.height = h;
}

void SyncGeometryFromFrame(Window& w) {
    if (!w.frame) return;
    QRect g = w.frame->geometry();
    w.x = g.x();
    w.y = g.y();
    w.w = g.width();
    w.h = g.height();
}

// The desktop has no record of ours: its rectangle is the screen.
bool DesktopRect(HWND hwnd, RECT* rect) {
    if (hwnd == 0 || hwnd != DesktopWindowHandle()) return false;
    EnsureApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
    *rect = MakeRect(0, 0, g.width(), g.height());
    return true;
}

}  // namespace

void UnregisterClassesOf(HINSTANCE instance) {
    std::erase_if(g_classes, [instance](const auto& kv) {
        return kv.second->instance == instance && kv.second->windows == 0;
    });
}

Window* LookupWindow(HWND hwnd) { return HandleGet<Window>(ObjectKind::Window, hwnd); }

std::vector<HWND> AllWindows() { return g_order; }

bool IsTopLevel(const Window& w) { return (w.style & WS_CHILD) == 0; }

bool IsShownDeep(HWND hwnd) {
    for (Window* w = LookupWindow(hwnd); w; w = LookupWindow(w->parent)) {
        if (!w->visible) return false;
        if (IsTopLevel(*w)) return true;
    }
    return false;
}

HWND TopLevelOf(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    while (w && !IsTopLevel(*w)) {
        Window* p = LookupWindow(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : 0;
}

QWidget* ClientWidget(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->frame ? w->frame->view() : nullptr;
}

QWidget* FrameWidgetOf(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w ? w->frame : nullptr;
}

int32_t ScrollBarExtent() {
    EnsureApplication();
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void LayoutWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return;
    SyncGeometryFromFrame(*w);
    int32_t e = ScrollBarExtent();
    bool vs = w->vbar.shown(), hs = w->hbar.shown();
    int32_t cw = std::max<int32_t>(0, w->w - (vs ? e : 0));
    int32_t ch = std::max<int32_t>(0, w->h - (hs ? e : 0));
    w->frame->view()->setGeometry(0, 0, cw, ch);
    if (QScrollBar* b = w->frame->bar(SB_VERT)) {
        b->setGeometry(cw, 0, e, ch);
        b->setVisible(vs);
    }
    if (QScrollBar* b = w->frame->bar(SB_HORZ)) {
        b->setGeometry(0, ch, cw, e);
        b->setVisible(hs);
    }
    // A shown window hears of its size at least once, even if it never changed.
    bool changed = cw != w->clientW || ch != w->clientH;
    if (changed || (!w->sizeSent && w->created && w->visible)) ClientResized(*w, cw, ch);
}

// Pixels worth keeping room for: a window that can be resized or maximised
// keeps room for the screen.
size_t SurfaceRoom(const Window& w) {
    if (!IsTopLevel(w) || !(w.style & (WS_THICKFRAME | WS_MAXIMIZEBOX))) return 0;
    QRect a = AvailableScreen();
    return static_cast<size_t>(a.width()) * static_cast<size_t>(a.height());
}

namespace {

bool DrawsDirect(const Window& w) { return w.frame && w.frame->view()->Direct() && !w.directFailed; }

constexpr uint32_t kWhite = 0x00FFFFFFu;

// Moves a surface's pixels out of Qt's buffer into memory of its own, at
// cw x ch: the pixels both sizes share are kept, the rest is white.
void KeepAside(Surface& s, int32_t cw, int32_t ch) {
    cw = std::max<int32_t>(cw, 0);
    ch = std::max<int32_t>(ch, 0);
    std::vector<uint32_t> px(static_cast<size_t>(cw) * static_cast<size_t>(ch), kWhite);
    const int32_t kw = std::min(cw, s.width), kh = std::min(ch, s.height);
    if (s.ext || !s.px.empty())
        for (int32_t y = 0; y < kh; ++y)
            std::copy_n(s.Row(y), kw, px.data() + static_cast<size_t>(y) * static_cast<size_t>(cw));
    s.ext = nullptr;
    s.px.swap(px);
    s.width = cw;
    s.height = ch;
}

// Puts the pixels of a window that draws straight into Qt's buffer there;
// false while they cannot be there, and the window keeps them itself.
bool DirectSurface(Window& w) {
    Surface& s = w.surface;
    if (s.width <= 0 || s.height <= 0) {
        s.ext = nullptr;
        std::vector<uint32_t>().swap(s.px);
        w.pixelsMade = true;
        return true;
    }
    int32_t stride = 0;
    bool fresh = false, unusable = false;
    uint32_t* p = w.frame->view()->DirectPixels(s.width, s.height, &stride, &fresh, &unusable);
    const size_t need = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    if (!p) {
        if (unusable) w.directFailed = true;
        if (s.ext && !unusable && w.frame->view()->BufferUnchanged()) {
            // Qt is about to remake its buffer: the pixels go aside meanwhile.
            KeepAside(s, s.width, s.height);
        } else if (s.ext) {
            // What the buffer held is not to be trusted: all of it is painted again.
            s.ext = nullptr;
            s.px.assign(need, kWhite);
            InvalidateRect(w.hwnd, nullptr, TRUE);
        }
        return false;
    }
    const bool keptAside = !s.ext && w.pixelsMade && s.px.size() == need;
    s.ext = p;
    s.stride = stride;
    if (keptAside) {
        for (int32_t y = 0; y < s.height; ++y)
            std::copy_n(s.px.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width), s.width, s.Row(y));
        std::vector<uint32_t>().swap(s.px);
    } else if (fresh || !w.pixelsMade) {
        for (int32_t y = 0; y < s.height; ++y) std::fill_n(s.Row(y), s.width, kWhite);
        // A buffer that Qt replaced behind the window's back lost its pixels.
        if (w.pixelsMade) InvalidateRect(w.hwnd, nullptr, TRUE);
    }
    w.pixelsMade = true;
    return true;
}

// The client of a window that draws into Qt's buffer changes size: the
// pixels both sizes share are kept aside until the buffer is there again.
void ResizeDirect(Window& w, int32_t cw, int32_t ch) {
    w.frame->view()->EndDirectPaint();
    KeepAside(w.surface, cw, ch);
}

// A window with child windows keeps its pixels itself: Qt draws the
// children over the parent's pixels in its buffer, where the parent's own
// drawing would wipe them out.
void LeaveDirect(Window& w) {
    if (!DrawsDirect(w)) return;
    w.frame->view()->EndDirectPaint();
    if (w.surface.ext) KeepAside(w.surface, w.surface.width, w.surface.height);
    w.directFailed = true;
}

}  // namespace

Surface& WindowPixels(Window& w) {
    if (DrawsDirect(w) && DirectSurface(w)) return w.surface;
    if (!w.pixelsMade) {
        Surface& s = w.surface;
        const size_t need = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
        // Pixels that move into Qt's buffer once it is there need no room.
        s.px.reserve(DrawsDirect(w) ? need : std::max(need, SurfaceRoom(w)));
        s.px.assign(need, 0x00FFFFFFu);
        w.pixelsMade = true;
    }
    return w.surface;
}

void ClientResized(Window& w, int32_t cw, int32_t ch) {
    HWND hwnd = w.hwnd;
    int32_t oldW = w.clientW, oldH = w.clientH;
    if (w.pixelsMade && DrawsDirect(w)) {
        ResizeDirect(w, cw, ch);
    } else if (w.pixelsMade) {
        ResizeKeeping(w.surface, cw, ch, SurfaceRoom(w));
    } else {
        w.surface.width = std::max<int32_t>(cw, 0);
        w.surface.height = std::max<int32_t>(ch, 0);
    }
    w.clientW = cw;
    w.clientH = ch;
    UINT cs = w.cls ? w.cls->style : 0;
    if (((cs & CS_HREDRAW) && cw != oldW) || ((cs & CS_VREDRAW) && ch != oldH)) {
        InvalidateRect(hwnd, nullptr, TRUE);
    } else {
        if (cw > oldW) {
            RECT r = MakeRect(oldW, 0, cw, ch);
            InvalidateRect(hwnd, &r, TRUE);
        }
        if (ch > oldH) {
            RECT r = MakeRect(0, oldH, cw, ch);
            InvalidateRect(hwnd, &r, TRUE);
        }
    }
    if (!w.created) return;
    w.sizeSent = true;
    WPARAM kind = w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(Clamp16(cw)), static_cast<WORD>(Clamp16(ch))));
}

void ShowSurfaceRect(HWND hwnd, const RECT& r) {
    QWidget* v = ClientWidget(hwnd);
    if (Window* w = LookupWindow(hwnd); w && w->frame) w->frame->view()->EndDirectPaint();
    if (!v || RectEmpty(r)) return;
    v->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

RECT MakeRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return RECT{Clamp16(l), Clamp16(t), Clamp16(r), Clamp16(b)};
}
bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT RectUnion(const RECT& a, const RECT& b) {
    if (RectEmpty(a)) return b;
    if (RectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (RectEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}

}  // namespace plat

using namespace plat;

extern "C" {

BOOL RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) return FALSE;
    if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0) return FALSE;
    std::string key = Lower(wc->lpszClassName);
    if (key.empty() || g_classes.count(key)) return FALSE;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->instance = wc->hInstance;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    g_classes.emplace(key, std::move(c));
    return TRUE;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    WindowClass* c = FindClass(className);
    if (!c || c->windows > 0) return FALSE;
    g_classes.erase(Lower(className));
    return TRUE;
}

WORD GetClassWord(HWND hwnd, int16_t index) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->cls) return 0;
    switch (index) {
    case GCW_HBRBACKGROUND: return w->cls->background;
    case GCW_HICON: return w->cls->icon;
    case GCW_HCURSOR: return w->cls->cursor;
    default: return 0;
    }
}

WORD SetClassWord(HWND hwnd, int16_t index, WORD value) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->cls) return 0;
    WORD old = 0;
    switch (index) {
    case GCW_HBRBACKGROUND: old = w->cls->background; w->cls->background = value; break;
    case GCW_HCURSOR:
        old = w->cls->cursor;
        w->cls->cursor = value;
        for (HWND h : g_order)
            if (Window* o = LookupWindow(h); o && o->cls == w->cls && o->frame) o->frame->view()->setCursor(CursorOf(value));
        break;
    case GCW_HICON:
        old = w->cls->icon;
        w->cls->icon = value;
        for (HWND h : g_order)
            if (Window* o = LookupWindow(h); o && o->cls == w->cls && o->frame && IsTopLevel(*o))
                o->frame->setWindowIcon(IconOf(value));
        break;
    default: break;
    }
    return old;
}

int16_t GetClassName(HWND hwnd, LPSTR buffer, int16_t size) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->cls || !buffer || size <= 0) return 0;
    size_t n = std::min<size_t>(w->cls->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return static_cast<int16_t>(n);
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y, int16_t width,
                  int16_t height, HWND hwndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID param) {
    WindowClass* cls = FindClass(className);
    if (!cls) return 0;
    bool child = (style & WS_CHILD) != 0;
    Window* parent = LookupWindow(hwndParent);
    if (child && !parent) return 0;
    EnsureApplication();

    auto* w = new Window;
    HWND hwnd = HandleAlloc(ObjectKind::Window, w);
    if (!hwnd) {
        delete w;
        return 0;
    }
    w->hwnd = hwnd;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style;
    w->title = windowName ? windowName : "";
    w->instance = hInstance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    if (child) {
        w->parent = hwndParent;
        w->id = hMenu;
    } else if (parent) {
        w->owner = TopLevelOf(hwndParent);
    }
    w->enabled = (style & WS_DISABLED) == 0;

    // Geometry, with the defaults of CW_USEDEFAULT.
    int32_t gx = x, gy = y, gw = width, gh = height;
    if (!child) {
        QRect avail = AvailableScreen();
        if (x == CW_USEDEFAULT) {
            int slot = g_defaultSlot++ % 8;
            gx = avail.x() + 24 * (slot + 1);
            gy = avail.y() + 24 * (slot + 1);
        }
        if (width == CW_USEDEFAULT) {
            gw = avail.width() * 3 / 4;
            gh = avail.height() * 3 / 4;
        }
    } else {
        if (x == CW_USEDEFAULT) gx = gy = 0;
        if (width == CW_USEDEFAULT) gw = gh = 0;
    }
    HoldToScreen(&gw, &gh);

    QWidget* parentWidget = nullptr;
    Qt::WindowFlags flags;
    if (child) {
        parentWidget = parent->frame->view();
        flags = Qt::Widget;
    } else {
        Window* owner = LookupWindow(w->owner);
        parentWidget = owner ? owner->frame : nullptr;
        flags = Qt::Window;
        if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
    }
    w->frame = new FrameWidget(hwnd, parentWidget, flags);
    if (!child && SurfaceRoom(*w) > 0 && DirectDrawingWorks()) w->frame->view()->MakeDirect();
    if (style & WS_VSCROLL) {
        w->vbar.present = true;
        w->frame->AddBar(SB_VERT);
    }
    if (style & WS_HSCROLL) {
        w->hbar.present = true;
        w->frame->AddBar(SB_HORZ);
    }
    w->frame->setGeometry(gx, gy, gw, gh);
    if (!child) {
        w->frame->setWindowTitle(QString::fromLatin1(w->title.c_str()));
        if (cls->icon) w->frame->setWindowIcon(IconOf(cls->icon));
    }
    w->frame->setEnabled(w->enabled);
    if (cls->cursor) w->frame->view()->setCursor(CursorOf(cls->cursor));
    g_order.push_back(hwnd);
    if (child) {
        parent->children.push_back(hwnd);
        LeaveDirect(*parent);
    }
    ++cls->windows;
    LayoutWindow(hwnd);

    CREATESTRUCT cs{param, hInstance, hMenu, hwndParent, Clamp16(gh), Clamp16(gw), Clamp16(gy), Clamp16(gx),
                    style, windowName, className, 0};
    LPARAM token = PlatformPointerToLParam(&cs);
    LRESULT created = SendMessage(hwnd, WM_CREATE, 0, token);
    PlatformReleaseLParam(token);
    if (created == -1 || !LookupWindow(hwnd)) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (Window* again = LookupWindow(hwnd)) again->created = true;
    if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Owned windows go first, then this window, then its children.
    for (HWND h : AllWindows())
        if (Window* o = LookupWindow(h); o && o->owner == hwnd) DestroyWindow(h);
    if (w->frame && w->visible) w->frame->hide();
    HWND focus = GetFocus();
    bool hadFocus = focus && (focus == hwnd || IsChild(hwnd, focus));
    HWND heir = IsTopLevel(*w) ? w->owner : 0;
    ForgetInputState(hwnd);
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) DestroyWindow(k);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);

    if (Window* p = LookupWindow(w->parent)) std::erase(p->children, hwnd);
    std::erase(g_order, hwnd);
    if (w->cls) --w->cls->windows;
    PurgeQueue(hwnd);
    HandleFree(hwnd);
    if (w->frame) {
        w->frame->Detach();
        DeleteWidgetSoon(w->frame);
    }
    delete w;
    // A window that goes with the focus hands it to its owner, as closing a
    // dialog gives the keyboard back to the window that opened it.
    if (hadFocus && GetFocus() == 0 && IsWindowEnabled(heir)) MoveFocus(heir);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return LookupWindow(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) { return IsShownDeep(hwnd) ? TRUE : FALSE; }

BOOL ShowWindow(HWND hwnd, int16_t cmdShow) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return FALSE;
    BOOL was = w->visible ? TRUE : FALSE;
    if (cmdShow == SW_HIDE) {
        if (!w->visible) return was;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = LookupWindow(hwnd))) return was;
        w->visible = false;
        w->frame->hide();
        HWND f = GetFocus();
        if (f && (f == hwnd || IsChild(hwnd, f))) MoveFocus(w->owner ? w->owner : w->parent);
        return was;
    }
    if (!w->visible) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = LookupWindow(hwnd))) return was;
    }
    bool top = IsTopLevel(*w);
    w->visible = true;
    if (top && (cmdShow == SW_SHOWMAXIMIZED)) {
        w->maximized = true;
        // Without a window manager nothing would maximise the window, so the
        // layer sizes it to the screen itself.
        w->frame->setGeometry(AvailableScreen());
        w->frame->showMaximized();
    } else if (top && (cmdShow == SW_SHOWMINIMIZED || cmdShow == SW_MINIMIZE || cmdShow == SW_SHOWMINNOACTIVE)) {
        w->frame->showMinimized();
    } else if (top && (cmdShow == SW_SHOWNORMAL || cmdShow == SW_RESTORE) && w->maximized) {
        w->maximized = false;
        w->frame->showNormal();
    } else {
        w->frame->show();
    }
    LayoutWindow(hwnd);
    if (!(w = LookupWindow(hwnd))) return was;
    if (!was) InvalidateRect(hwnd, nullptr, TRUE);
    bool activate = cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE && cmdShow != SW_SHOWMINNOACTIVE &&
                    cmdShow != SW_SHOWMINIMIZED && cmdShow != SW_MINIMIZE;
    if (top && activate && LookupWindow(hwnd)) {
        w->frame->raise();
        w->frame->activateWindow();
        HWND f = GetFocus();
        if (!(f && (f == hwnd || IsChild(hwnd, f)))) MoveFocus(hwnd);
    }
    return was;
}

void UpdateWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->hasUpdate || !IsShownDeep(hwnd)) return;
    SendMessage(hwnd, WM_PAINT, 0, 0);
    if ((w = LookupWindow(hwnd)) && w->hasUpdate) ValidateRect(hwnd, nullptr);
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    Record(RecordedCall{"SetWindowText", hwnd, text ? text : "", "", 0});
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    w->title = text ? text : "";
    if (w->frame && IsTopLevel(*w)) w->frame->setWindowTitle(QString::fromLocal8Bit(w->title.c_str()));
    SendMessage(hwnd, WM_SETTEXT, 0, 0);
}

int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t size) {
    Window* w = LookupWindow(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    size_t n = std::min<size_t>(w->title.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = 0;
    return static_cast<int16_t>(n);
}

int16_t GetWindowTextLength(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w ? Clamp16(static_cast<int32_t>(std::min<size_t>(w->title.size(), 32767))) : 0;
}

HWND GetParent(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    std::vector<HWND> sibs;
    if (Window* p = LookupWindow(w->parent)) {
        sibs = p->children;
    } else {
        for (HWND h : g_order)
            if (Window* o = LookupWindow(h); o && IsTopLevel(*o)) sibs.push_back(h);
    }
    auto it = std::find(sibs.begin(), sibs.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return sibs.empty() ? 0 : sibs.front();
    case GW_HWNDLAST: return sibs.empty() ? 0 : sibs.back();
    case GW_HWNDNEXT: return (it == sibs.end() || it + 1 == sibs.end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == sibs.end() || it == sibs.begin()) ? 0 : *(it - 1);
    default: return 0;
    }
}

void GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect || DesktopRect(hwnd, rect)) return;
    Window* w = LookupWindow(hwnd);
    *rect = w ? MakeRect(0, 0, w->clientW, w->clientH) : RECT{0, 0, 0, 0};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect || DesktopRect(hwnd, rect)) return;
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    QPoint tl = w->frame->mapToGlobal(QPoint(0, 0));
    if (IsTopLevel(*w)) tl = w->frame->geometry().topLeft();
    *rect = MakeRect(tl.x(), tl.y(), tl.x() + w->frame->width(), tl.y() + w->frame->height());
}

BOOL SetWindowPos(HWND hwnd, HWND, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return FALSE;
    QRect g = w->frame->geometry();
    if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) {
        int32_t width = cx, height = cy;
        HoldToScreen(&width, &height);
        g.setSize(QSize(width, height));
    }
    w->frame->setGeometry(g);
    LayoutWindow(hwnd);
    if ((flags & SWP_SHOWWINDOW) && LookupWindow(hwnd)) ShowWindow(hwnd, SW_SHOWNA);
    if ((flags & SWP_HIDEWINDOW) && LookupWindow(hwnd)) ShowWindow(hwnd, SW_HIDE);
    if (!(flags & SWP_NOZORDER) && LookupWindow(hwnd)) w->frame->raise();
    return TRUE;
}

void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
    SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

void ClientToScreen(HWND hwnd, POINT* pt) {
    QWidget* v = ClientWidget(hwnd);
    if (!v || !pt) return;
    QPoint g = v->mapToGlobal(QPoint(pt->x, pt->y));
    pt->x = Clamp16(g.x());
    pt->y = Clamp16(g.y());
}

void ScreenToClient(HWND hwnd, POINT* pt) {
    QWidget* v = ClientWidget(hwnd);
    if (!v || !pt) return;
    QPoint l = v->mapFromGlobal(QPoint(pt->x, pt->y));
    pt->x = Clamp16(l.x());
    pt->y = Clamp16(l.y());
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = LookupWindow(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    bool now = enable != 0;
    if (now == w->enabled) return wasDisabled;
    w->enabled = now;
    if (now) w->style &= ~WS_DISABLED; else w->style |= WS_DISABLED;
    if (w->frame) w->frame->setEnabled(now);
    if (!now) {
        // Qt disables an owner's windows with it; an owned window of ours keeps
        // its own state, so a dialog stays usable while its owner is disabled.
        for (HWND h : AllWindows()) {
            Window* v = LookupWindow(h);
            if (!v || !v->frame || !IsTopLevel(*v) || !v->enabled) continue;
            for (HWND o = v->owner; o; o = LookupWindow(o) ? LookupWindow(o)->owner : 0)
                if (o == hwnd) {
                    v->frame->setEnabled(true);
                    break;
                }
        }
        HWND f = GetFocus();
        if (f && (f == hwnd || IsChild(hwnd, f))) MoveFocus(0);
    }
    SendMessage(hwnd, WM_ENABLE, now ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->enabled ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    while (w && !IsTopLevel(*w)) {
        if (w->parent == parent) return TRUE;
        w = LookupWindow(w->parent);
    }
    return FALSE;
}

HWND GetActiveWindow(void) { return TopLevelOf(GetFocus()); }

HWND SetActiveWindow(HWND hwnd) {
    HWND old = GetActiveWindow();
    Window* w = LookupWindow(TopLevelOf(hwnd));
    if (!w || !w->frame) return old;
    w->frame->raise();
    w->frame->activateWindow();
    HWND f = GetFocus();
    if (!(f && (f == w->hwnd || IsChild(w->hwnd, f)))) MoveFocus(w->hwnd);
    return old;
}

BOOL BringWindowToTop(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return FALSE;
    w->frame->raise();
    return TRUE;
}

WORD GetWindowWord(HWND hwnd, int16_t index) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        size_t i = static_cast<size_t>(index);
        if (i + 2 > w->extra.size()) return 0;
        return static_cast<WORD>(w->extra[i] | (w->extra[i + 1] << 8));
    }
    switch (index) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return w->parent ? w->parent : w->owner;
    case GWW_ID: return w->id;
    default: return 0;
    }
}

WORD SetWindowWord(HWND hwnd, int16_t index, WORD value) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    WORD old = GetWindowWord(hwnd, index);
    if (index >= 0) {
        size_t i = static_cast<size_t>(index);
        if (i + 2 > w->extra.size()) return 0;
        w->extra[i] = static_cast<uint8_t>(value & 0xFF);
        w->extra[i + 1] = static_cast<uint8_t>(value >> 8);
    } else if (index == GWW_ID) {
        w->id = value;
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int16_t index) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    if (index == GWL_STYLE) return static_cast<LONG>(w->style);
    if (index >= 0) {
        size_t i = static_cast<size_t>(index);
        if (i + 4 > w->extra.size()) return 0;
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | w->extra[i + static_cast<size_t>(k)];
        return static_cast<LONG>(v);
    }
    return 0;
}

LONG SetWindowLong(HWND hwnd, int16_t index, LONG value) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    if (index == GWL_STYLE) {
        w->style = static_cast<DWORD>(value);
    } else if (index >= 0) {
        size_t i = static_cast<size_t>(index);
        if (i + 4 > w->extra.size()) return 0;
        uint32_t v = static_cast<uint32_t>(value);
        for (int k = 0; k < 4; ++k) w->extra[i + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    }
    return old;
}

LRESULT CallWindowProc(WNDPROC_T proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

int16_t GetSystemMetrics(int16_t index) {
    EnsureApplication();
    QRect s = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    QRect a = AvailableScreen();
    switch (index) {
    case SM_CXSCREEN: return Clamp16(s.width());
    case SM_CYSCREEN: return Clamp16(s.height());
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return Clamp16(ScrollBarExtent());
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_CXFULLSCREEN: return Clamp16(a.width());
    case SM_CYFULLSCREEN: return Clamp16(a.height());
    default: return 0;
    }
}

}  // extern "C"
