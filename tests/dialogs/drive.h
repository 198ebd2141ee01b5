// Driving dialogs as a person would: real Qt mouse and key events into the
// widgets that show the controls, and steps run at idle moments of whatever
// loop is running (a modal dialog's own loop among them).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

// Left click at a client point of the window.
void ClickAt(HWND hwnd, int16_t x, int16_t y);
// Left click in the middle of the window.
void ClickMiddle(HWND hwnd);
// One key pressed and let go in the window that has the focus; with shift,
// Shift is held down until ReleaseShift.
void PressKey(WPARAM virtualKey, bool shift = false);
void ReleaseShift();
// Characters typed into the window that has the focus.
void TypeText(const std::string& text);

// The colour of one client pixel of a window, as its surface holds it.
COLORREF PixelAt(HWND hwnd, int16_t x, int16_t y);
// Pixels of a window's client area that differ from colour.
int CountPixelsNot(HWND hwnd, COLORREF colour);

// Runs the steps one per idle moment; a step may open a modal loop, in
// which the next steps then run. When the steps are used up and the loop
// still waits, whatever dialog is open is ended so the test cannot hang.
class IdleSteps {
public:
    explicit IdleSteps(std::vector<std::function<void()>> steps);
    ~IdleSteps();
    bool Done() const { return next_ >= steps_.size(); }

private:
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    int spare_ = 0;
};

// The dialog that holds the focus now (the parent of the focused control).
HWND FocusedDialog();
