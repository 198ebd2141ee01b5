// Program entry: what the platform does before and after a program's WinMain.
#pragma once

#include "win/types.h"

WIN_API_BEGIN

typedef int16_t (*WinMainFn)(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int16_t cmdShow);

extern "C" {

// Starts the window system (once per process), makes the instance handle,
// asks the per-user instance lock of programName for the previous instance
// (non-zero when another live process holds it), joins the arguments after
// the program's name with single blanks into the command line (so
// `prog my file` and `prog "my file"` give the same text), and calls
// winMain with SW_SHOWNORMAL. Afterwards every window the program left is
// destroyed, its classes are unregistered and the queue is emptied, so the
// next run in the same process starts clean. Returns winMain's result.
int PlatformMain(int argc, char** argv, WinMainFn winMain, LPCSTR programName);

}  // extern "C"

WIN_API_END
