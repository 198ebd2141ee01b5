// What the dialog files of the layer share: the control classes, the dialog
// windows and their modal loop.
#pragma once

#include <cstdint>

#include "dialogs/template.h"
#include "win/user.h"

namespace plat {

inline constexpr const char* kDialogClass = "Dialog";

// The window procedure of every dialog: the dialog procedure first, then
// the dialog's own answers (Close as IDCANCEL, focus kept on a control).
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Registers the control classes and the dialog class once.
void EnsureDialogClasses();

// Pixels of dialog units: four horizontal and eight vertical units are the
// average width and the height of the face the controls draw with.
int32_t DialogUnitsToPixelsX(int32_t units);
int32_t DialogUnitsToPixelsY(int32_t units);

// Builds the dialog and its controls, hidden, and sends WM_INITDIALOG. The
// focus goes to the first tab stop when the procedure answers nonzero.
// 0 when the window cannot be made; the procedure may also end or destroy
// it during WM_INITDIALOG, which the caller sees through IsWindow.
HWND BuildDialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM initParam);
// Shows the dialog and gives the focus to the control WM_INITDIALOG chose.
void ShowDialog(HWND dialog);
// Shows the dialog and runs its loop until EndDialog or until it is
// destroyed; the owner is disabled meanwhile. Destroys the dialog.
// Returns the EndDialog result, -1 when it went without one.
int16_t RunModalDialog(HWND dialog, HWND owner);
// The dialog window hwnd lies in (itself or an ancestor), 0 for none.
HWND DialogOf(HWND hwnd);

// Control kinds by class and style.
bool IsButtonClass(HWND hwnd);
bool IsEditClass(HWND hwnd);
bool IsPushButton(HWND hwnd);  // push or default push
bool IsDefPushButton(HWND hwnd);
// A click as the user makes it: radio and check state, then BN_CLICKED.
void ClickButton(HWND hwnd);
// The auto radio button after (or before) hwnd in its group, round at the
// ends; 0 when hwnd is no auto radio button or is alone.
HWND NextInRadioGroup(HWND hwnd, bool backwards);
// Replaces a control's text (no record of the call) and repaints it.
void SetControlText(HWND hwnd, const std::string& text);

// Drawing helpers shared with the colour dialog.
void FillSolid(HDC hdc, const RECT& r, COLORREF colour);
void FrameSolid(HDC hdc, const RECT& r, COLORREF colour);

}  // namespace plat
