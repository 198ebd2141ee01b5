// Layer calls wrapped by the test program. Each wrapper passes the call on
// to the layer unless a test has asked it to play something else.
#pragma once

#include <vector>

#include "wintest/counts.h"
#include "win/win.h"

struct Fakes {
    // Displays of other kinds: SIZEPALETTE and NUMCOLORS as such a display
    // reports them.
    bool colorCaps = false;
    int16_t sizePalette = 0;
    int16_t numColors = -1;

    int createDCCalls = 0;

    // Bitmaps of other layouts: GetObject of a bitmap reports these.
    bool bitmapLayout = false;
    BYTE planes = 1;
    BYTE bitsPixel = 32;

    // _lwrite: the size of every piece asked for, and a piece (by index)
    // that comes up short by one byte.
    std::vector<UINT> pieces;
    int shortPiece = -1;

    // MessageBox writes what it would show to stderr (for tests of a path
    // that ends the process) and answers IDOK.
    bool boxesToStderr = false;
};
extern Fakes fakes;

// Puts every wrapper back to passing calls on.
void ResetFakes();
