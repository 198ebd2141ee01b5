// The one seam between the layer and a test kit. The shipped program runs
// without an observer: every call site asks TheObserver() and carries on
// as it would on its own when there is none. A test kit (platform_testing)
// installs one through PlatformInstallObserver, the layer's one export that
// no Windows program calls, and gets back what it may reach of the layer:
// the widgets of windows, their pixels, the queue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/objectkind.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/types.h"

class QScrollBar;
class QWidget;

namespace plat {

// Failures a test can ask for, one kind per counter.
enum class Fault : uint8_t { GlobalAlloc, FileRead, FileWrite };

// What of Qt's is open while a modal operation runs.
enum class Showing : uint8_t { Menu, MessageBox, OpenDialog, SaveDialog };

class Observer {
public:
    // A modal or user-visible operation was called (kind: "MessageBox",
    // "SetWindowText", "GetOpenFileName", ...): owner or target window, its
    // text (a message, a caption, a path) and caption, the style as passed.
    virtual void Called(const char* kind, HWND window, const std::string& text, const std::string& caption,
                        UINT style) = 0;
    // The answer armed for the next operation of that kind; false for none,
    // when the operation asks for real or takes its default.
    virtual bool Answer(const char* kind, int16_t* result, std::string* text) = 0;
    // GetOpenFileName was handed this record, with its filters read.
    virtual void OpenFileNameGiven(const OPENFILENAME& ofn, const std::vector<std::string>& filters) = 0;
    // True when this operation is to fail (and one fewer is to).
    virtual bool Fail(Fault fault) = 0;
    // The last file read was shared into that many pieces.
    virtual void ReadPieces(int16_t pieces) = 0;
    // GetDIBits completed a header; another platform may complete it
    // otherwise, and the observer may do so.
    virtual void DibHeaderCompleted(BITMAPINFOHEADER& header) = 0;
    // Where the Windows fonts of dialog faces are read from; nullptr for
    // where the system keeps them.
    virtual const char* DialogFontDir() = 0;
    // A menu, box or file dialog of Qt's opens (widget) or ends (nullptr).
    virtual void Shows(Showing what, QWidget* widget) = 0;
    // The layer's loops found nothing to do: the observer runs what a test
    // drives the program with, and returns false when it drives nothing (the
    // loop then waits for events as usual).
    virtual bool Idle() = 0;
    // A test drives the program: it answers boxes, menus and dialogs itself.
    virtual bool Driving() = 0;
    // A Qt loop of ours (menu, box, dialog) begins and ends.
    virtual void QtLoopBegins() = 0;
    virtual void QtLoopEnds() = 0;

protected:
    ~Observer() = default;
};

// nullptr in the shipped program.
Observer* TheObserver();
// PlatformInstallObserver's part (access.cpp).
void SetObserver(Observer* observer);

// What the layer's operations tell the observer, when there is one.
inline void Record(const char* kind, HWND window, const std::string& text, const std::string& caption, UINT style) {
    if (Observer* o = TheObserver()) o->Called(kind, window, text, caption, style);
}
inline bool TakeScriptedAnswer(const char* kind, int16_t* result, std::string* text) {
    Observer* o = TheObserver();
    return o && o->Answer(kind, result, text);
}
inline void NoteShowing(Showing what, QWidget* widget) {
    if (Observer* o = TheObserver()) o->Shows(what, widget);
}

// What an observer may reach of the layer.
struct LayerAccess {
    // Handles Qt's events and dispatches every posted message and paint
    // until nothing is left; a WM_QUIT stays queued.
    void (*drainQueue)();
    // Empties the queue, a posted WM_QUIT too.
    void (*clearQueue)();
    // Takes a posted WM_QUIT with its code; false when none is posted.
    bool (*takeQuit)(int16_t* code);
    // No message, quit or damaged window is waiting.
    bool (*nothingPending)();
    // Inside a Qt loop of ours: dispatches what is queued, as its loop does.
    bool (*inQtLoop)();
    void (*dispatchPending)();
    int32_t (*liveCount)(ObjectKind kind);
    // -1 for a handle that is no live global block.
    int16_t (*globalLockCount)(HGLOBAL block);
    QWidget* (*clientWidget)(HWND hwnd);
    QWidget* (*frameWidget)(HWND hwnd);
    QScrollBar* (*scrollBar)(HWND hwnd, int16_t bar);
    int (*qtKeyOf)(WPARAM vk);
    // The client surface as it stands (0x00RRGGBB, rows top first).
    bool (*windowPixels)(HWND hwnd, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
    // One pixel of it; 0xFFFFFFFF outside the surface.
    COLORREF (*windowPixel)(HWND hwnd, int32_t x, int32_t y);
    void (*layoutWindow)(HWND hwnd);
};

}  // namespace plat

// Installs the observer (nullptr removes it) and returns the layer's side.
extern "C" __attribute__((visibility("default"))) const plat::LayerAccess* PlatformInstallObserver(
    plat::Observer* observer);
