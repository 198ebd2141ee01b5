// The window core of USER, for the layer's own files (dialogs, controls,
// the display DC). Qt-free: the widgets are only named here. Its code is
// divided by subject: records and lookup (window.cpp), creation
// (create.cpp), geometry and position (geometry.cpp), show and destroy
// (show.cpp), activation and enabling (focus.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "user/loop.h"
#include "user/rect16.h"
#include "win/user.h"

class QWidget;

namespace plat {

class FrameWidget;

struct WindowClass {
    std::string name;
    HINSTANCE instance = 0;
    UINT style = 0;
    WNDPROC_T proc = nullptr;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    int16_t clsExtra = 0;
    int16_t wndExtra = 0;
    int32_t windows = 0;  // live windows of the class: it cannot go while any exists
};

struct ScrollState {
    int32_t min = 0;
    int32_t max = 100;  // a fresh window bar runs from 0 to 100, as on Windows
    int32_t pos = 0;
    bool present = false;  // the window style asked for this bar
    bool shown() const { return present && min != max; }
};

struct Window {
    HWND hwnd = 0;
    WindowClass* cls = nullptr;
    WNDPROC_T proc = nullptr;
    DWORD style = 0;
    std::string title;
    HWND parent = 0;  // WS_CHILD windows only
    HWND owner = 0;   // owned pop-ups and overlapped windows
    WORD id = 0;      // child windows: the hMenu of CreateWindow
    HINSTANCE instance = 0;
    std::vector<HWND> children;  // in creation order

    // Frame geometry: screen coordinates for top-level windows, parent client
    // coordinates for children. The client is the frame less visible bars.
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t clientW = 0, clientH = 0;
    // Its pixels are made the first time something draws into them, moves
    // them or shows them (WindowPixels); until then the client is white and
    // its size costs no memory, so a window that is created, sized and
    // maximised before its first paint fills its pixels once, at its size.
    Surface surface;
    bool pixelsMade = false;
    // The paint in progress made the pixels (all white) and nothing has
    // drawn into them since: erasing them with white would change nothing.
    bool pixelsFresh = false;
    // Its view could not keep the pixels in Qt's buffer after all: the
    // window keeps them itself from then on.
    bool directFailed = false;

    bool hasUpdate = false;
    bool erasePending = false;
    RECT update{0, 0, 0, 0};

    bool visible = false;
    bool enabled = true;
    bool maximized = false;
    // Shown maximised by the layer itself, which sized the frame to the
    // screen first: a window manager would restore it to that size, so on
    // restoring the frame takes back what it had before: its position (of
    // the frame, title bar and all) and its client size.
    bool restoreToNormal = false;
    int32_t normalX = 0, normalY = 0, normalW = 0, normalH = 0;
    // Where the program last put the frame (CreateWindow, SetWindowPos). A
    // desktop that places windows itself and tells no program where
    // (Wayland) reports every window at 0,0; there this stands for its place.
    int32_t placedX = 0, placedY = 0;
    bool created = false;   // WM_CREATE has returned
    bool sizeSent = false;  // WM_SIZE has been sent at least once
    bool destroying = false;
    ScrollState vbar, hbar;
    std::vector<uint8_t> extra;  // cbWndExtra bytes
    LONG userData = 0;

    FrameWidget* frame = nullptr;
};

Window* LookupWindow(HWND hwnd);
// Every live window, in creation order.
std::vector<HWND> AllWindows();
// A window joins that list once made, and leaves it as it is destroyed.
void ListWindow(HWND hwnd);
void UnlistWindow(HWND hwnd);
bool IsTopLevel(const Window& w);
// True when the window and all its ancestors are shown.
bool IsShownDeep(HWND hwnd);
// The widget that shows a window's client area (its surface), and the frame
// widget holding it and the scroll bars; nullptr for a window that is gone.
QWidget* ClientWidget(HWND hwnd);
QWidget* FrameWidgetOf(HWND hwnd);
// Qt made the native window of a top-level frame, about to show it: an
// owned window names the nearest shown owner as the window it stays above.
void KeepAboveOwner(HWND hwnd);
// A click reached a disabled top-level window: the shown, enabled window
// it owns (the modal dialog that disabled it) comes forward.
void BringOwnedForward(HWND hwnd);
// The window manager maximised or restored the frame.
void FrameStateChanged(HWND hwnd, bool maximized);
// The registered class of that name (case does not matter), or nullptr.
WindowClass* FindClass(LPCSTR name);
// Unregisters every class of the instance that no window uses any more.
void UnregisterClassesOf(HINSTANCE instance);
// The top-level window containing hwnd (hwnd itself for top-level windows).
HWND TopLevelOf(HWND hwnd);

// The client size changed (the frame was resized or a bar appeared): the
// surface follows, the new parts are damaged and WM_SIZE is sent.
void ClientResized(Window& w, int32_t cw, int32_t ch);
// The window's surface with its pixels made (white where nothing drew yet).
Surface& WindowPixels(Window& w);
// The surface takes the new client size, keeping the pixels both share.
void ResizeSurface(Window& w, int32_t cw, int32_t ch);
// Pixels worth keeping room for: the screen, for a window that can grow.
size_t SurfaceRoom(const Window& w);
// The window stops drawing into Qt's buffer and keeps its pixels itself.
void LeaveDirect(Window& w);
// Lays the client widget and scroll bars out inside the frame.
void LayoutWindow(HWND hwnd);
// Shows the surface's rectangle (surface coordinates) on the screen.
void ShowSurfaceRect(HWND hwnd, const RECT& r);

// Focus, as the window procedures see it: WM_KILLFOCUS to the window that
// had it, WM_SETFOCUS to the new one. Returns the previous focus window.
HWND MoveFocus(HWND newFocus);
// While a window that is not ours (a message box, a file dialog) holds the
// keyboard, our focus window has lost it; it gets it back at the end. Such a
// window runs a loop of Qt's, so the scope is a QtModalScope as well.
class ForeignFocusScope {
public:
    ForeignFocusScope();
    ~ForeignFocusScope();
    ForeignFocusScope(const ForeignFocusScope&) = delete;
    ForeignFocusScope& operator=(const ForeignFocusScope&) = delete;

private:
    QtModalScope modal_;
    HWND saved_;
};

}  // namespace plat
