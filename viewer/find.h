// Finding text in the document: the modeless Find dialog, the searches it
// and the keys ask for, and the hit shown as the selection band.
#pragma once

#include <cstdint>

#include "win/types.h"

// Control of the Find template that shows "n of N".
inline constexpr int16_t IDC_FINDCOUNT = 1090;

struct FindStateRecord {
    HWND Dialog;          // the open Find dialog, 0 when none
    UINT Message;         // FINDMSGSTRING's number, 0 until the first Find
    FINDREPLACE Request;  // the record the dialog fills
    char What[128];       // the string, in bytes of the code in use
    int32_t HitOffset;    // where the last hit starts, -1 for none
    int32_t HitLength;
    int32_t HitRank;      // its number among all hits, from 1
    int32_t HitTotal;     // the hits over the whole text, -1 until counted
    // What the hit and the count were found in: a change of any of them
    // makes them stale even when nobody said so.
    const void* Text;
    int32_t Size;
    int32_t Rule;
};
extern FindStateRecord FindState;

// Find (70): opens the dialog, or brings it forward when it is open.
void OnFindCommand(HWND hwnd);
// Find Next (71, F3) and Find Previous (72, Shift+F3): searches again with
// the string of the dialog; without one yet, opens the dialog.
void OnFindAgain(HWND hwnd, bool down);
// The dialog's FINDMSGSTRING message: a search or the dialog's end.
LRESULT OnFindMessage(HWND hwnd, LPARAM lParam);
// A new open, a reflow or a change of code: the last hit is no hit any more.
void ForgetLastHit();
// The dialog's keys go to it before anything else of the loop.
BOOL FindDialogMessage(MSG* msg);
