// Window records: the list of live windows, lookups, family relations,
// titles as the program reads them and the window words. The rest of the
// window core (window.h) lives in its own files: creation (create.cpp),
// geometry and position (geometry.cpp), showing and destroying (show.cpp),
// activation and enabling (focus.cpp).
#include <algorithm>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "clamp.h"
#include "kernel/handles.h"
#include "user/window.h"

namespace plat {
namespace {

std::vector<HWND> g_order;  // live windows, creation order

}  // namespace

void ListWindow(HWND hwnd) { g_order.push_back(hwnd); }

void UnlistWindow(HWND hwnd) { std::erase(g_order, hwnd); }

// The pointer is good only until a message is sent: a window procedure may destroy the window, and
// DestroyWindow deletes the record. Code that goes on after SendMessage has to look the handle up
// again.
Window* LookupWindow(HWND hwnd) { return HandleGet<Window>(ObjectKind::Window, hwnd); }

// The list is returned by value, so a caller can destroy windows while it walks the copy. Handles
// in the copy may be gone by the time they are reached and need a fresh LookupWindow.
std::vector<HWND> AllWindows() { return g_order; }

bool IsTopLevel(const Window& w) { return (w.style & WS_CHILD) == 0; }

// The climb ends at the first top-level window, so a hidden owner does not make its dialog count
// as hidden. A child whose chain of parents breaks off counts as not shown.
bool IsShownDeep(HWND hwnd) {
    for (Window* w = LookupWindow(hwnd); w; w = LookupWindow(w->parent)) {
        if (!w->visible) return false;
        if (IsTopLevel(*w)) return true;
    }
    return false;
}

// Only parents are followed, not owners, so a control in a dialog gives the dialog and not the
// window that owns it. An unknown handle gives 0.
HWND TopLevelOf(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    while (w && !IsTopLevel(*w)) {
        Window* p = LookupWindow(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : 0;
}

}  // namespace plat

using namespace plat;

extern "C" {

BOOL IsWindow(HWND hwnd) { return LookupWindow(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) { return IsShownDeep(hwnd) ? TRUE : FALSE; }

int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t size) {
    Window* w = LookupWindow(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // The size includes the terminating zero. "Hello" into a buffer of 4 gives "Hel" and the
    // terminator, and 3 is returned.
    size_t n = std::min<size_t>(w->title.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = 0;
    return static_cast<int16_t>(n);
}

int16_t GetWindowTextLength(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    // The limit is applied while the length is still a size_t, so a very long title gives 32767
    // instead of a number that wrapped on conversion.
    return w ? Clamp16(static_cast<int32_t>(std::min<size_t>(w->title.size(), 32767))) : 0;
}

HWND GetParent(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    // A record has a parent or an owner, not both, so a dialog answers with its owner and a
    // control with its parent. A top-level window without an owner gives 0.
    return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    // Siblings are the parent's children or, for windows without a parent, all top-level windows.
    // Both lists are in creation order: of children A, B and C, the next after B is C, and the one
    // before A is 0.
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

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    // The climb stops at a top-level window, so owned dialogs are not children. A window is not
    // its own child either, which is why callers compare the handle with the focus separately.
    while (w && !IsTopLevel(*w)) {
        if (w->parent == parent) return TRUE;
        w = LookupWindow(w->parent);
    }
    return FALSE;
}

WORD GetWindowWord(HWND hwnd, int16_t index) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        size_t i = static_cast<size_t>(index);
        if (i + 2 > w->extra.size()) return 0;
        return plat::ReadLe16(w->extra.data() + i);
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
    // The old value is read before the bytes are overwritten, since it is the result.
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
        return static_cast<LONG>(plat::ReadLe32(w->extra.data() + i));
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
        // The value is taken apart as unsigned, lowest byte first, so a negative number is stored
        // bit for bit and GetWindowLong returns it unchanged.
        uint32_t v = static_cast<uint32_t>(value);
        for (int k = 0; k < 4; ++k) w->extra[i + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    }
    return old;
}

LRESULT CallWindowProc(WNDPROC_T proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

}  // extern "C"
