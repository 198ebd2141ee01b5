// The colour dialog. Its owner is a hidden window made for the occasion, so
// the modal dialog disables only that window and the main window, its menu
// and its commands stay usable. "Apply" recolours at once and leaves the
// dialog open; "Close" ends it.
#include "colordlg.h"

#include "document/globals.h"
#include "document/viewsettings.h"
#include "mainwnd.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

COLORREF CustomColours[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128), RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 0, 0),     RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
};
int16_t ColourDialogOpen = 0;

namespace {

constexpr DWORD kNoColour = 0xFFFFFFFFu;

// The main window, kept from the record when the dialog opens.
HWND HookMainWindow = 0;

// Moves the dialog by the screen position of the main window's client
// origin: it opens at the top-left corner of the client area.
void PlaceDialog(HWND dialog) {
    POINT origin{0, 0};
    ClientToScreen(HookMainWindow, &origin);
    RECT r;
    GetWindowRect(dialog, &r);
    SetWindowPos(dialog, 0, static_cast<int16_t>(r.left + origin.x), static_cast<int16_t>(r.top + origin.y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ApplyColour(HWND dialog) {
    UINT red = GetDlgItemInt(dialog, IDC_RED, nullptr, FALSE);
    UINT green = GetDlgItemInt(dialog, IDC_GREEN, nullptr, FALSE);
    UINT blue = GetDlgItemInt(dialog, IDC_BLUE, nullptr, FALSE);
    COLORREF colour = RGB(LOBYTE(red), LOBYTE(green), LOBYTE(blue));
    if (IsDlgButtonChecked(dialog, IDC_TEXTRADIO)) ViewSettings.TextColor = colour;
    else ViewSettings.BkColor = colour;
    SendMessage(HookMainWindow, WM_NEWCOLOURS, 0, 0);
}

}  // namespace

extern "C" UINT COLORMODELESSHOOK(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* record = static_cast<const CHOOSECOLOR*>(PlatformLParamToPointer(lParam));
        HookMainWindow = record ? static_cast<HWND>(LOWORD(static_cast<DWORD>(record->lCustData))) : 0;
        PlaceDialog(dialog);
        CheckRadioButton(dialog, IDC_TEXTRADIO, IDC_BACKRADIO, IDC_TEXTRADIO);
        return 1;
    }
    case WM_COMMAND:
        if (wParam == IDOK) {
            ApplyColour(dialog);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

DWORD ChooseColours(HWND mainWindow) {
    if (ColourDialogOpen) return kNoColour;
    CHOOSECOLOR cc{};
    cc.lStructSize = CHOOSECOLOR_SIZE_16;
    cc.rgbResult = RGB(255, 255, 255);
    cc.lpCustColors = CustomColours;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATEHANDLE;
    cc.lCustData = static_cast<LPARAM>(mainWindow);
    HINSTANCE instance =
        ProgramInstance ? ProgramInstance : static_cast<HINSTANCE>(GetWindowWord(mainWindow, GWW_HINSTANCE));
    HWND owner = CreateWindow(kHiddenOwnerClass, "Parent", WS_POPUP, 0, 0, 100, 100, mainWindow, 0, instance, nullptr);
    cc.hwndOwner = owner;
    FARPROC hook = MakeProcInstance(reinterpret_cast<FARPROC>(COLORMODELESSHOOK), instance);
    cc.lpfnHook = reinterpret_cast<LPCCHOOKPROC>(hook);
    HRSRC found = FindResource(instance, "ChooseColor16", MAKEINTRESOURCE(RT_DIALOG));
    HGLOBAL loaded = found ? LoadResource(instance, found) : 0;
    cc.hInstance = loaded;

    ColourDialogOpen = 1;
    BOOL chosen = ChooseColor(&cc);
    ColourDialogOpen = 0;

    if (loaded) FreeResource(loaded);
    FreeProcInstance(hook);
    // The hidden owner is gone already when the main window went first.
    if (owner && IsWindow(owner)) DestroyWindow(owner);
    return chosen ? cc.rgbResult : kNoColour;
}

LRESULT OnColorsCommand(HWND window) {
    DWORD colour = ChooseColours(window);
    if (colour != kNoColour) SendMessage(window, WM_NEWCOLOURS, 0, static_cast<LPARAM>(colour));
    SetFocus(window);
    return 0;
}
