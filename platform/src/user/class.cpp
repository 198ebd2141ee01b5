// Window classes: registration, their words and names.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "ascii.h"
#include "user/resource.h"
#include "user/widget.h"
#include "user/window.h"

namespace plat {
namespace {

// Keeps the window classes the program registers and lets it read and change their shared words.
// RegisterClass adds an entry, and FindClass looks it up without regard to case. Windows point
// straight at their WindowClass, so an entry may be erased only while its windows count is zero.
// SetClassWord changes that shared object and passes a new cursor or icon on to the frames already
// open.
std::map<std::string, std::unique_ptr<WindowClass>> g_classes;  // by lower-case name

std::string Lower(LPCSTR s) {
    return plat::AsciiLowered(s ? s : "");
}

}  // namespace

WindowClass* FindClass(LPCSTR name) {
    // A small integer in place of a name is not a pointer and must not be read as one.
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    auto it = g_classes.find(Lower(name));
    return it == g_classes.end() ? nullptr : it->second.get();
}

// Classes of the instance that still have windows are left registered.
void UnregisterClassesOf(HINSTANCE instance) {
    std::erase_if(g_classes,
                  [instance](const auto& kv) { return kv.second->instance == instance && kv.second->windows == 0; });
}

}  // namespace plat

using namespace plat;

extern "C" {

BOOL RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) return FALSE;
    if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0) return FALSE;
    std::string key = Lower(wc->lpszClassName);
    // The lower-case key makes "Edit" and "EDIT" the same class, so the second registration fails.
    if (key.empty() || g_classes.count(key)) return FALSE;
    auto c = std::make_unique<WindowClass>();
    // The name keeps its spelling, which is what GetClassName returns.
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

// The instance is ignored: the name alone decides, and a class with windows stays.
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

// Returns the previous word, or 0 for an unknown window or index. A new background is just stored;
// nothing is repainted here.
WORD SetClassWord(HWND hwnd, int16_t index, WORD value) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->cls) return 0;
    WORD old = 0;
    switch (index) {
    case GCW_HBRBACKGROUND:
        old = w->cls->background;
        w->cls->background = value;
        break;
    case GCW_HCURSOR:
        old = w->cls->cursor;
        w->cls->cursor = value;
        // Each view has its own Qt cursor, so storing the word alone would leave open windows of
        // the class with the old one.
        for (HWND h : AllWindows())
            if (Window* o = LookupWindow(h); o && o->cls == w->cls && o->frame)
                o->frame->view()->setCursor(CursorOf(value));
        break;
    case GCW_HICON:
        old = w->cls->icon;
        w->cls->icon = value;
        // Icons go to top-level frames only; child windows are passed over.
        for (HWND h : AllWindows())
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
    // size was checked to be positive, so size - 1 cannot wrap. "Button" with size 5 gives "Butt"
    // and returns 4.
    size_t n = std::min<size_t>(w->cls->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return static_cast<int16_t>(n);
}

}  // extern "C"
