// The one message queue, seen from inside the layer.
//
// Our own loops (GetMessage, PeekMessage) hand out posted messages and paints
// themselves. While a loop that Qt runs is in charge (a QMenu, a QMessageBox,
// a QFileDialog), nothing of ours would fetch them, so every such loop runs
// inside a QtModalScope: posted messages and paints are then dispatched from
// Qt's loop, and the test idle hook keeps being called.
#pragma once

#include "win/user.h"

class QTimer;
class QWidget;

namespace plat {

// A modal loop of any kind (a message box, a dialog, a menu, a file dialog)
// is running for the life of the object. Work that must never run inside
// one (a file handed over by a later launch) waits until the last ends.
class ModalLoopScope {
public:
    ModalLoopScope();
    ~ModalLoopScope();
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};
// Modal loops running now.
int ModalLoopsRunning();
// Called on the window's thread whenever the last modal loop has ended.
void SetModalLoopsEndedHook(void (*hook)());

class QtModalScope {
public:
    QtModalScope();
    ~QtModalScope();
    QtModalScope(const QtModalScope&) = delete;
    QtModalScope& operator=(const QtModalScope&) = delete;

private:
    ModalLoopScope modalLoop_;
    int savedDepth_;
};

// A Qt event handler of ours that calls a window procedure at once (a
// resize, a focus change, a scroll bar action) is running.
class QtEventScope {
public:
    QtEventScope();
    ~QtEventScope();
    QtEventScope(const QtEventScope&) = delete;
    QtEventScope& operator=(const QtEventScope&) = delete;
};
// Deletes the widget of a destroyed window now when no Qt code can be using
// it, else as soon as the layer's own loop runs again. (Qt would never
// delete it on its own: the program runs no QEventLoop::exec.)
void DeleteWidgetSoon(QWidget* widget);

// Makes sure the QApplication exists (tests may use windows without
// PlatformMain). The first call names the program: its argv[0], which the
// X11 window class's instance part takes ("platform" when unnamed).
void EnsureApplication(const char* programName = nullptr);
// Deletes the QApplication that EnsureApplication made, as a Qt program
// ends: a later EnsureApplication makes a new one.
void EndApplication();
// Something was posted or damaged: wakes whichever loop is waiting.
void QueueChanged();
// Removes every queued message of a window that is gone.
void PurgeQueue(HWND hwnd);
// Queues a message made from an input event (with the time and the point,
// and the shift keys held as it was made).
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The shift keys held when the input message handed out last was made:
// MK_SHIFT, MK_CONTROL and kAltHeld. Keys typed faster than the program
// takes them are judged by this, not by the keys held by the time it does.
inline constexpr unsigned kAltHeld = 0x0100;
unsigned InputShifts();
// Dispatches everything posted and every pending paint, then returns.
void DispatchPending();
// On Qt's offscreen platform with no test driving the loops, a modal window
// would wait forever for a person who cannot see it: message boxes take
// their first button, menus and file dialogs close without a choice.
bool NobodyCanAnswer();
// Handles Qt's events and dispatches every posted message and paint until
// nothing is left; a WM_QUIT stays queued.
void DrainQueue();
// Empties the queue, a posted WM_QUIT too.
void ClearQueue();
// Takes a posted WM_QUIT with its code; false when none is posted.
bool TakeQuit(int16_t* code);
// No message, quit or damaged window is waiting.
bool NothingPending();
// A Qt loop of ours (menu, box, dialog) is running.
bool InQtLoop();

}  // namespace plat
