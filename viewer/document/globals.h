// Handles the whole viewer task shares; start-up sets them, 0 until then.
#pragma once

#include "win/types.h"

extern HWND MainWindow;
extern HINSTANCE ProgramInstance;
