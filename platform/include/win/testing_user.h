// What tests (and the soak test) use to drive windows from inside the
// program: a hook that runs whenever the layer's loops are idle, real input
// events sent to the widgets of windows, the open menu, message box and file
// dialog, and the pixels of a window. Nothing of Qt shows here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

// ---------------------------------------------------------------- loops
// Called whenever the queue is empty: in GetMessage, and inside the loops of
// menus, message boxes and file dialogs. A hook may be called again from a
// modal loop that it opened itself, so hooks are written as state machines.
// An empty function removes the hook.
void PlatformTest_SetIdleHook(std::function<void()> hook);
// Handles Qt's events and dispatches every posted message and paint until
// nothing is left (for tests that run no message loop of their own). A
// WM_QUIT stays queued.
void PlatformTest_Pump();
// Pumps until done() is true; false when timeoutMs passed first.
bool PlatformTest_PumpUntil(const std::function<bool()>& done, int timeoutMs);
// Takes a posted WM_QUIT, if any, with its exit code.
bool PlatformTest_TakeQuit(int16_t* code);
// Empties the queue (and drops a posted WM_QUIT).
void PlatformTest_ClearQueue();
