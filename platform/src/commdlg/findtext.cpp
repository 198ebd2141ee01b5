// The find common dialog: modeless, talking to its owner through the
// registered FINDMSGSTRING message and the program's FINDREPLACE record.
//
// What a program may rely on: every press of "Find Next" fills the record
// (the string, FR_FINDNEXT, FR_MATCHCASE, FR_DOWN) and sends the message
// before the dialog does anything else; the last message it ever sends is
// FR_DIALOGTERM, after which the dialog is gone and the record is no longer
// touched. The owner is never disabled.
#include <cstring>
#include <map>
#include <vector>

#include "dialogs/internal.h"
#include "observer.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "win/resource.h"

namespace plat {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The flags the dialog itself sets on each message; the others are the program's.
constexpr DWORD kAnswerFlags = FR_FINDNEXT | FR_DIALOGTERM | FR_MATCHCASE | FR_DOWN;

// The layer's own template, laid out as the dialogs of its time were.
constexpr DLGTEMPLATE kFindDialog{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 30, 73, 236, 62, "Find", 8, "Helv"};
constexpr DLGITEMTEMPLATE kFindItems[] = {
    {4, 8, 42, 8, stc1, kChild | SS_LEFT, DLGCLASS_STATIC, nullptr, "Fi&nd what:"},
    {47, 7, 128, 12, edt1, kChild | WS_BORDER | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, DLGCLASS_EDIT, nullptr, ""},
    {4, 42, 64, 12, chx2, kChild | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "Match &case"},
    {107, 26, 68, 28, grp1, kChild | BS_GROUPBOX | WS_GROUP, DLGCLASS_BUTTON, nullptr, "Direction"},
    {111, 38, 20, 12, rad1, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "&Up"},
    {138, 38, 30, 12, rad2, kChild | BS_AUTORADIOBUTTON, DLGCLASS_BUTTON, nullptr, "&Down"},
    {182, 5, 50, 14, IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "&Find Next"},
    {182, 23, 50, 14, IDCANCEL, kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "Cancel"},
    {182, 45, 50, 14, pshHelp, DWORD{WS_CHILD} | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "&Help"},
};

struct FindRun {
    FINDREPLACE* record = nullptr;
    LPARAM token = 0;  // the record's, handed to the owner with each message
    UINT message = 0;
};

std::map<HWND, FindRun>& Runs() {
    static std::map<HWND, FindRun> runs;
    return runs;
}
FindRun* RunOf(HWND dialog) {
    auto it = Runs().find(dialog);
    return it == Runs().end() ? nullptr : &it->second;
}

// The run is taken from the dialog before it is built, so WM_INITDIALOG finds it.
FindRun g_starting;

bool Hooked(const FINDREPLACE* fr) { return (fr->Flags & FR_ENABLEHOOK) && fr->lpfnHook; }

void Tell(const FindRun& run, DWORD flags) {
    FINDREPLACE* fr = run.record;
    fr->Flags = (fr->Flags & ~kAnswerFlags) | flags;
    HWND owner = fr->hwndOwner;
    if (IsWindow(owner)) SendMessage(owner, run.message, 0, run.token);
}

void SetUp(HWND dialog, const FINDREPLACE* fr) {
    SetDlgItemText(dialog, edt1, fr->lpstrFindWhat);
    SendDlgItemMessage(dialog, edt1, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    CheckDlgButton(dialog, chx2, (fr->Flags & FR_MATCHCASE) ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dialog, rad1, rad2, (fr->Flags & FR_DOWN) ? rad2 : rad1);
    auto gray = [dialog](int16_t id) {
        if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, FALSE);
    };
    auto hide = [dialog](int16_t id) {
        if (HWND c = GetDlgItem(dialog, id)) ShowWindow(c, SW_HIDE);
    };
    if (fr->Flags & FR_NOUPDOWN) {
        gray(rad1);
        gray(rad2);
        gray(grp1);
    }
    if (fr->Flags & FR_HIDEUPDOWN) {
        hide(rad1);
        hide(rad2);
        hide(grp1);
    }
    if (fr->Flags & FR_NOMATCHCASE) gray(chx2);
    if (fr->Flags & FR_HIDEMATCHCASE) hide(chx2);
    if (fr->Flags & FR_SHOWHELP)
        if (HWND c = GetDlgItem(dialog, pshHelp)) ShowWindow(c, SW_SHOW);
}

void FindNext(HWND dialog, const FindRun& run) {
    FINDREPLACE* fr = run.record;
    const int16_t size = fr->wFindWhatLen > 0x7FFF ? 0x7FFF : static_cast<int16_t>(fr->wFindWhatLen);
    std::vector<char> what(static_cast<size_t>(size) + 1, '\0');
    GetDlgItemText(dialog, edt1, what.data(), size);
    if (what[0] == '\0') {
        MessageBeep(0);
        return;
    }
    std::memcpy(fr->lpstrFindWhat, what.data(), static_cast<size_t>(size));
    fr->lpstrFindWhat[size - 1] = '\0';
    DWORD flags = FR_FINDNEXT;
    if (IsDlgButtonChecked(dialog, chx2) == BST_CHECKED) flags |= FR_MATCHCASE;
    if (IsDlgButtonChecked(dialog, rad2) == BST_CHECKED) flags |= FR_DOWN;
    Tell(run, flags);
}

BOOL FindDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        FindRun& run = Runs()[dialog] = g_starting;
        SetUp(dialog, run.record);
        if (!Hooked(run.record)) return TRUE;
        return run.record->lpfnHook(dialog, WM_INITDIALOG, wParam, run.token) != 0;
    }
    FindRun* run = RunOf(dialog);
    if (!run) return FALSE;
    if (Hooked(run->record) && run->record->lpfnHook(dialog, msg, wParam, lParam) != 0) return TRUE;
    switch (msg) {
    case WM_COMMAND:
        if (wParam == IDOK) {
            FindNext(dialog, *run);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            // The owner hears of the end while the record is still the dialog's.
            FindRun last = *run;
            Tell(last, FR_DIALOGTERM);
            DestroyWindow(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_NCDESTROY:
        if (FindRun* r = RunOf(dialog)) PlatformReleaseLParam(r->token);
        Runs().erase(dialog);
        return FALSE;
    default: return FALSE;
    }
}

bool TemplateOf(const FINDREPLACE* fr, DialogTemplate* t) {
    if (fr->Flags & FR_ENABLETEMPLATEHANDLE) {
        const auto* bytes = static_cast<const uint8_t*>(LockResource(fr->hInstance));
        return bytes && ParseDialogTemplate(bytes, SizeofResource(0, fr->hInstance), t);
    }
    static const std::vector<uint8_t> own =
        BuildDialogTemplate(kFindDialog, kFindItems, static_cast<BYTE>(std::size(kFindItems)));
    return ParseDialogTemplate(own.data(), own.size(), t);
}

}  // namespace
}  // namespace plat

using namespace plat;

extern "C" HWND FindText(FINDREPLACE* fr) {
    if (!fr || (fr->lStructSize != FINDREPLACE_SIZE_16 && fr->lStructSize != sizeof(FINDREPLACE))) return 0;
    if (!IsWindow(fr->hwndOwner) || !fr->lpstrFindWhat || fr->wFindWhatLen < 1) return 0;
    DialogTemplate t;
    if (!TemplateOf(fr, &t)) return 0;
    Record("FindText", fr->hwndOwner, fr->lpstrFindWhat, t.caption, static_cast<UINT>(fr->Flags));

    g_starting = FindRun{fr, PlatformPointerToLParam(fr), RegisterWindowMessage(FINDMSGSTRING)};
    const LPARAM token = g_starting.token;
    HINSTANCE instance = static_cast<HINSTANCE>(GetWindowWord(fr->hwndOwner, GWW_HINSTANCE));
    HWND dialog = BuildDialog(instance, t, fr->hwndOwner, FindDialogProc, 0);
    g_starting = FindRun{};
    // A dialog that was built released the token as it went, if it went.
    if (!dialog) PlatformReleaseLParam(token);
    if (!dialog || !IsWindow(dialog)) return 0;
    ShowDialog(dialog);
    return dialog;
}
