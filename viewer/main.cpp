// The life of the viewer: start-up in its order, the message loop, shutdown,
// and the frame of the main window procedure. The order of start-up matters:
// the window's creation reads the settings and the metrics of the loaded set,
// so both come first; the settings are written last, after the set is gone.
#include "main.h"

#include <cstring>

#include "cliptext.h"
#include "commands.h"
#include "dialogs.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "find.h"
#include "mainwnd.h"
#include "qorl.h"
#include "resources.h"
#include "selection.h"
#include "settings.h"
#include "state.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/shell.h"
#include "win/user.h"

namespace {

constexpr LPCSTR kMainClass = "Orvane";
constexpr LPCSTR kHiddenClass = "ModelessPopup";

HICON MainIcon = 0;

BOOL RegisterClasses(HINSTANCE instance) {
    MainIcon = LoadIcon(instance, "MainIcon");
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WNDPROC;
    wc.hInstance = instance;
    wc.hIcon = MainIcon;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kMainClass;
    if (!RegisterClass(&wc)) return FALSE;

    WNDCLASS hidden{};
    hidden.style = CS_HREDRAW | CS_VREDRAW;
    hidden.lpfnWndProc = HIDDENWNDPROC;
    hidden.hInstance = instance;
    hidden.hCursor = LoadCursor(0, IDC_ARROW);
    hidden.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    hidden.lpszClassName = kHiddenClass;
    return RegisterClass(&hidden);
}

// What start-up acquired beyond the document, the font set and the settings
// that the end of WinMain gives back: the classes and the icon they showed.
void ReleaseClasses(HINSTANCE instance) {
    UnregisterClass(kHiddenClass, instance);
    UnregisterClass(kMainClass, instance);
    if (MainIcon) DestroyIcon(MainIcon);
    MainIcon = 0;
}

// The whole command line is the path, blanks and quotes included. A copy
// that cannot be had means there is no file.
HLOCAL CopyCommandLine(LPCSTR commandLine) {
    size_t length = commandLine ? std::strlen(commandLine) : 0;
    if (length == 0 || length >= INT16_MAX) return 0;
    HLOCAL block = LocalAlloc(LMEM_ZEROINIT, static_cast<UINT>(length + 1));
    if (!block) return 0;
    lstrcpy(static_cast<LPSTR>(LocalLock(block)), commandLine);
    LocalUnlock(block);
    return block;
}

// The session ends without the program's own exit (a logout, a kill, a
// lost display): what the exit would write is written now, since the
// process may end at any moment after.
LRESULT OnEndSession(HWND hwnd, WPARAM ending) {
    if (!ending) return 0;
    KeepWindowPlacement(hwnd);
    NoteShownPlace();
    SaveSettings();
    SaveState();
    return 0;
}

}  // namespace

extern "C" LRESULT HIDDENWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

extern "C" LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        LoadPopupMenu();
        DragAcceptFiles(hwnd, TRUE);
        return OnCreate(hwnd);
    case WM_ENDSESSION: return OnEndSession(hwnd, wParam);
    case WM_DESTROY:
        // No thread is left counting once the window is gone.
        StopCountingLines();
        KeepWindowPlacement(hwnd);
        DestroyPopupMenus();
        ReleaseBackgroundBrush(hwnd);
        PostQuitMessage(0);
        return 0;
    case WM_SIZE: return OnSize(hwnd, lParam);
    case WM_LINESCOUNTED: return OnLinesCounted(hwnd);
    case WM_PAINT: return OnPaint(hwnd);
    case WM_CLOSE:
        DestroyPopupMenus();
        DestroyWindow(hwnd);
        return 0;
    case WM_KEYDOWN: return OnKeyDown(hwnd, wParam);
    case WM_KEYUP: return OnKeyUp(hwnd, wParam);
    case WM_COMMAND: return OnCommand(hwnd, message, wParam, lParam);
    case WM_HSCROLL: return OnHScroll(hwnd, wParam, lParam);
    case WM_VSCROLL: return OnVScroll(hwnd, wParam, lParam);
    case WM_MOUSEWHEEL: return OnMouseWheel(hwnd, wParam);
    case WM_MOUSEHWHEEL: return OnMouseHWheel(hwnd, wParam);
    case WM_DROPFILES: return OnDropFiles(hwnd, wParam);
    case WM_RBUTTONDOWN: return OnRButtonDown(hwnd, lParam);
    case WM_NEWCOLOURS: return OnNewColours(hwnd, message, wParam, lParam);
    case WM_KILLFOCUS: return OnKillFocus(hwnd);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN: return OnLButtonDown(hwnd, message, wParam, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(hwnd, message, wParam, lParam);
    default:
        // The find dialog's message has a number of its own, registered at run time.
        if (message != 0 && message == FindState.Message) return OnFindMessage(hwnd, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int16_t WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int16_t cmdShow) {
    // A second copy leaves the first alone and ends without a trace.
    if (previous) return 0;
    ProgramInstance = instance;
    // What other programs paste from the primary selection is the band's text.
    SelectionTextSource = SelectionPrimaryText;
    RegisterViewerResources(instance);

    if (!LoadSettings()) return 0;
    LoadState();
    const TEXTMETRIC* metrics = nullptr;
    if (!INITCHINESEFONTS(ViewSettings.FontUsed, &metrics)) {
        MessageBox(GetFocus(), "Error init chinese fonts!", "== Error ==", MB_ICONHAND);
        return 0;
    }
    FontMetrics = metrics;
    DrawChineseInControls(TRUE);
    SettleLineSpace(FontMetrics ? FontMetrics->tmHeight : 0);
    // Start-up with GB or HZ never pays for the extension set.
    if (IsGbkText(ViewSettings.CodeUsed)) UseExtFonts();

    // The early exits below write no settings, but they do give back the
    // set and the classes, so nothing stays registered behind them.
    if (!RegisterClasses(instance)) {
        DrawChineseInControls(FALSE);
        ReleaseExtFonts();
        CLEARCHINESEFONTS(ViewSettings.FontUsed);
        ReleaseClasses(instance);
        return 0;
    }
    MainWindow = CreateWindow(kMainClass, "Tulvex v1.31", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, instance, nullptr);
    if (!MainWindow) {
        DestroyPopupMenus();
        DrawChineseInControls(FALSE);
        ReleaseExtFonts();
        CLEARCHINESEFONTS(ViewSettings.FontUsed);
        ReleaseClasses(instance);
        return 0;
    }

    HLOCAL path = CopyCommandLine(commandLine);
    int16_t opened = 0;
    if (path) {
        opened = OpenKnownDocument(static_cast<LPCSTR>(LocalLock(path)));
        LocalUnlock(path);
    }
    // A remembered place wins over the first run's: maximised with a file,
    // cascaded without.
    if (!RestoreWindowPlacement(MainWindow, cmdShow)) ShowWindow(MainWindow, opened ? int16_t{SW_SHOWMAXIMIZED} : cmdShow);
    UpdateWindow(MainWindow);
    if (!opened) ShowUsage(MainWindow);
    if (path) LocalFree(path);

    // The keys of the menu's commands become commands before they are keys.
    HACCEL keys = LoadAccelerators(instance, "PopKeys");
    MSG msg{};
    for (;;) {
        // Once nothing waits to be handled or painted, what the window shows
        // first is on the screen: a count aside may take the processors.
        if (CountWaitsToGoOn() && !PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) LetCountGoOn();
        if (!GetMessage(&msg, 0, 0, 0)) break;
        // The Find dialog's keys are its own (Enter finds, Escape ends it);
        // what it leaves, F3 among them, goes on to the keys of the menu.
        if (FindDialogMessage(&msg)) continue;
        if (TranslateAccelerator(MainWindow, keys, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    NoteShownPlace();
    ReleaseDocument();
    DrawChineseInControls(FALSE);
    ReleaseExtFonts();
    CLEARCHINESEFONTS(ViewSettings.FontUsed);
    SaveSettings();
    SaveState();
    ReleaseClasses(instance);
    MainWindow = 0;
    return static_cast<int16_t>(msg.wParam);
}
