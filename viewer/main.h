// The program's entry and its two window procedures.
#pragma once

#include "win/types.h"

// The program as the layer's entry calls it: instance, previous instance
// (nonzero while another copy runs), the whole command line, show state.
int16_t WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int16_t cmdShow);

extern "C" {
LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HIDDENWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
}
