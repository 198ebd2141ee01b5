// Dialog windows: built from a template, run modally by their own message
// loop, driven from the keyboard the way dialogs are (Tab, Enter, Escape).
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "clamp.h"
#include "dialogs/internal.h"
#include "gdi/objects.h"
#include "kernel/handles.h"
#include "user/loop.h"
#include "user/resource.h"
#include "user/window.h"
#include "observer.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace plat {
namespace {

struct DialogState {
    DLGPROC proc = nullptr;
    bool ended = false;
    int16_t result = -1;
    HWND lastFocus = 0;  // the control that had the focus when the dialog last lost it
    HFONT font = 0;      // the controls' face, made for the dialog and deleted with it
};

std::map<HWND, DialogState>& Dialogs() {
    static std::map<HWND, DialogState> dialogs;
    return dialogs;
}
DialogState* FindDialog(HWND hwnd) {
    auto it = Dialogs().find(hwnd);
    return it == Dialogs().end() ? nullptr : &it->second;
}

struct BaseUnits {
    int32_t cx = 8;
    int32_t cy = 16;
};

// Every control draws with the layer's system face, whatever face the
// template names, so dialog units are measured with that face too: the text
// then fits the controls it was laid out for.
const BaseUnits& Units() {
    static const BaseUnits units = [] {
        BaseUnits u;
        HDC dc = CreateCompatibleDC(0);
        TEXTMETRIC tm{};
        if (dc && GetTextMetrics(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0) {
            u.cx = tm.tmAveCharWidth;
            u.cy = tm.tmHeight;
        }
        if (dc) DeleteDC(dc);
        return u;
    }();
    return units;
}

const std::vector<HWND>* ChildrenOf(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w ? &w->children : nullptr;
}

// A control the keyboard can reach: a visible, enabled tab stop inside the
// dialog's client area. Controls a template puts outside that area exist
// for the program to read but are never seen, so Tab never lands on them.
bool Reachable(HWND dialog, HWND ctl) {
    if (!(static_cast<DWORD>(GetWindowLong(ctl, GWL_STYLE)) & WS_TABSTOP)) return false;
    if (!IsWindowVisible(ctl) || !IsWindowEnabled(ctl)) return false;
    Window* d = LookupWindow(dialog);
    Window* c = LookupWindow(ctl);
    if (!d || !c) return false;
    return c->x < d->clientW && c->y < d->clientH && c->x + c->w > 0 && c->y + c->h > 0;
}

HWND FirstTabStop(HWND dialog) {
    const std::vector<HWND>* kids = ChildrenOf(dialog);
    if (!kids) return 0;
    for (HWND c : *kids)
        if (Reachable(dialog, c)) return c;
    return 0;
}

HWND NextTabStop(HWND dialog, HWND from, bool backwards) {
    const std::vector<HWND>* kids = ChildrenOf(dialog);
    if (!kids || kids->empty()) return 0;
    std::vector<HWND> order(*kids);
    if (backwards) std::reverse(order.begin(), order.end());
    auto at = std::find(order.begin(), order.end(), from);
    size_t start = at == order.end() ? order.size() - 1 : static_cast<size_t>(at - order.begin());
    for (size_t i = 1; i <= order.size(); ++i) {
        HWND c = order[(start + i) % order.size()];
        if (Reachable(dialog, c)) return c;
    }
    return 0;
}

// Focus that arrives from the keyboard selects the whole text of an edit,
// so typing replaces the number shown.
void FocusControl(HWND ctl) {
    if (!ctl) return;
    if (IsEditClass(ctl)) SendMessage(ctl, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    SetFocus(ctl);
}

HWND ControlWithFocus(HWND dialog) {
    HWND f = GetFocus();
    return f && IsChild(dialog, f) ? f : 0;
}

void Command(HWND dialog, int16_t id) {
    HWND ctl = GetDlgItem(dialog, id);
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(ctl, BN_CLICKED));
}

// The button Enter presses: the focused push button, else the default one.
int16_t EnterId(HWND dialog) {
    HWND f = ControlWithFocus(dialog);
    if (f && IsPushButton(f)) return GetDlgCtrlID(f);
    if (const std::vector<HWND>* kids = ChildrenOf(dialog))
        for (HWND c : *kids)
            if (IsDefPushButton(c)) return GetDlgCtrlID(c);
    return IDOK;
}

// A loaded resource is its own size's key here.
bool TemplateBytes(HGLOBAL handle, const uint8_t** data, size_t* size) {
    *data = handle ? static_cast<const uint8_t*>(LockResource(handle)) : nullptr;
    *size = handle ? SizeofResource(0, handle) : 0;
    return *data != nullptr;
}

// Every modal dialog is recorded; an answer a test armed for "DialogBox" is
// its result, and then no dialog opens and its procedure never runs.
bool ScriptedDialog(HWND owner, const std::string& name, const DialogTemplate& t, int16_t* result) {
    Record("DialogBox", owner, name, t.caption, static_cast<UINT>(t.style & 0xFFFF));
    return TakeScriptedAnswer("DialogBox", result, nullptr);
}

std::string NameOf(LPCSTR name) {
    if (!name) return "";
    return IS_INTRESOURCE(name) ? NumberName(reinterpret_cast<uintptr_t>(name)) : std::string(name);
}

bool LoadTemplate(HINSTANCE instance, LPCSTR name, DialogTemplate* t) {
    HRSRC info = FindResource(instance, name, MAKEINTRESOURCE(RT_DIALOG));
    HGLOBAL handle = info ? LoadResource(instance, info) : 0;
    const uint8_t* data;
    size_t size;
    bool ok = TemplateBytes(handle, &data, &size) && ParseDialogTemplate(data, size, t);
    if (handle) FreeResource(handle);
    return ok;
}

// The letter after '&' in a control's text, upper case; 0 for none.
int MnemonicOf(HWND ctl) {
    Window* w = LookupWindow(ctl);
    if (!w) return 0;
    const std::string& t = w->title;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != '&') continue;
        if (t[i + 1] != '&') return std::toupper(static_cast<unsigned char>(t[i + 1]));
        ++i;
    }
    return 0;
}

// A key that names a control by its marked letter: a button is pressed, a
// label hands the focus to the next control that can take it.
bool Mnemonic(HWND dialog, WPARAM key) {
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return false;
    const std::vector<HWND>* kids = ChildrenOf(dialog);
    if (!kids) return false;
    for (size_t i = 0; i < kids->size(); ++i) {
        HWND c = (*kids)[i];
        if (MnemonicOf(c) != static_cast<int>(key) || !IsWindowVisible(c) || !IsWindowEnabled(c)) continue;
        if (IsButtonClass(c)) {
            if (IsPushButton(c)) ClickButton(c);
            else {
                FocusControl(c);
                ClickButton(c);
            }
            return true;
        }
        for (size_t j = i + 1; j < kids->size(); ++j)
            if (Reachable(dialog, (*kids)[j])) {
                FocusControl((*kids)[j]);
                return true;
            }
        return false;
    }
    return false;
}

}  // namespace

int32_t DialogUnitsToPixelsX(int32_t units) { return (units * Units().cx + 2) / 4; }
int32_t DialogUnitsToPixelsY(int32_t units) { return (units * Units().cy + 4) / 8; }

HWND DialogOf(HWND hwnd) {
    for (HWND h = hwnd; h; h = GetParent(h)) {
        if (FindDialog(h)) return h;
        Window* w = LookupWindow(h);
        if (!w || !(w->style & WS_CHILD)) break;  // stop at the top: owners are not containers
    }
    return 0;
}

LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (DialogState* st = FindDialog(hwnd); st && st->proc) {
        BOOL handled = st->proc(hwnd, msg, wParam, lParam);
        if (handled) return handled;
    }
    switch (msg) {
    case WM_CLOSE:
        // The system menu's Close is the Cancel button.
        Command(hwnd, IDCANCEL);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (DialogState* st = FindDialog(hwnd)) {
            HWND to = st->lastFocus && IsChild(hwnd, st->lastFocus) ? st->lastFocus : FirstTabStop(hwnd);
            if (to) SetFocus(to);
        }
        return 0;
    case WM_CTLCOLOR: return 0;
    case WM_GETFONT:
        if (DialogState* st = FindDialog(hwnd)) return st->font;
        break;
    case WM_NCDESTROY:
        // The controls went before: nothing draws with the font any more.
        if (DialogState* st = FindDialog(hwnd); st && st->font) DeleteObject(st->font);
        Dialogs().erase(hwnd);
        // A dialog that went with its owner must wake the loop that runs it.
        PostMessage(0, WM_NULL, 0, 0);
        break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND BuildDialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM initParam) {
    EnsureDialogClasses();
    if (owner && !IsWindow(owner)) owner = 0;
    DWORD style = t.style & ~WS_VISIBLE;
    if (!(style & WS_CHILD)) style |= WS_POPUP;
    // The template's position counts from the owner's client area.
    POINT origin{0, 0};
    if (owner) ClientToScreen(owner, &origin);
    HWND dialog = CreateWindow(kDialogClass, t.caption.c_str(), style, Clamp16(origin.x + DialogUnitsToPixelsX(t.x)),
                               Clamp16(origin.y + DialogUnitsToPixelsY(t.y)), Clamp16(DialogUnitsToPixelsX(t.cx)),
                               Clamp16(DialogUnitsToPixelsY(t.cy)), owner, 0, instance, nullptr);
    if (!dialog) return 0;
    // The controls draw their Latin text in the face the template names.
    HFONT font = gdi::CreateFaceFont(gdi::DialogFace((t.style & DS_SETFONT) ? t.faceName : std::string()));
    for (const DialogItem& item : t.items) {
        HWND ctl = CreateWindow(item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                Clamp16(DialogUnitsToPixelsX(item.x)), Clamp16(DialogUnitsToPixelsY(item.y)),
                                Clamp16(DialogUnitsToPixelsX(item.cx)), Clamp16(DialogUnitsToPixelsY(item.cy)), dialog,
                                static_cast<HMENU>(item.id), instance, nullptr);
        if (!ctl) {
            DestroyWindow(dialog);
            if (font) DeleteObject(font);
            return 0;
        }
        if (font) SendMessage(ctl, WM_SETFONT, font, 0);
    }
    DialogState& made = Dialogs()[dialog];
    made.proc = proc;
    made.font = font;
    HWND first = FirstTabStop(dialog);
    bool focusFirst = SendMessage(dialog, WM_INITDIALOG, first, initParam) != 0;
    // The focus is given once the dialog shows: a window system hands the
    // keyboard of a newly shown window to the control it last knew of.
    if (DialogState* st = FindDialog(dialog))
        st->lastFocus = focusFirst && first && IsWindow(first) ? first : ControlWithFocus(dialog);
    return dialog;
}

void ShowDialog(HWND dialog) {
    DialogState* st = FindDialog(dialog);
    if (!st || st->ended) return;
    HWND keep = st->lastFocus;
    ShowWindow(dialog, SW_SHOW);
    if (!keep || !IsWindow(keep) || !IsChild(dialog, keep)) keep = FirstTabStop(dialog);
    if (keep && GetFocus() != keep) FocusControl(keep);
}

int16_t RunModalDialog(HWND dialog, HWND owner) {
    if (!IsWindow(dialog)) return -1;
    ModalLoopScope modal;
    HWND before = GetFocus();
    bool reenable = owner && IsWindow(owner) && IsWindowEnabled(owner);
    if (reenable) EnableWindow(owner, FALSE);
    ShowDialog(dialog);
    int16_t result = -1;
    MSG msg;
    for (;;) {
        DialogState* st = FindDialog(dialog);
        if (!st) break;  // destroyed with its owner
        if (st->ended) {
            result = st->result;
            break;
        }
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The program is ending: the outer loop must see the quit too.
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            break;
        }
        HWND d = DialogOf(msg.hwnd);
        if (d && IsDialogMessage(d, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (DialogState* now = FindDialog(dialog))
            if (HWND f = ControlWithFocus(dialog)) now->lastFocus = f;
    }
    // The owner comes back before the dialog goes, so it is the one to
    // take the focus again.
    if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (before && IsWindow(before) && IsWindowEnabled(before) && IsWindowVisible(before)) SetFocus(before);
    return result;
}

}  // namespace plat

using namespace plat;

extern "C" {

int16_t DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
    DialogTemplate t;
    if (!LoadTemplate(instance, templateName, &t)) return -1;
    if (int16_t scripted; ScriptedDialog(owner, NameOf(templateName), t, &scripted)) return scripted;
    HWND dialog = BuildDialog(instance, t, owner, proc, initParam);
    return dialog ? RunModalDialog(dialog, owner) : -1;
}

int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

int16_t DialogBoxIndirect(HINSTANCE instance, HGLOBAL templateHandle, HWND owner, DLGPROC proc) {
    const uint8_t* data;
    size_t size;
    DialogTemplate t;
    if (!TemplateBytes(templateHandle, &data, &size) || !ParseDialogTemplate(data, size, &t)) return -1;
    if (int16_t scripted; ScriptedDialog(owner, "", t, &scripted)) return scripted;
    HWND dialog = BuildDialog(instance, t, owner, proc, 0);
    return dialog ? RunModalDialog(dialog, owner) : -1;
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    DialogTemplate t;
    if (!LoadTemplate(instance, templateName, &t)) return 0;
    HWND dialog = BuildDialog(instance, t, owner, proc, 0);
    if (dialog && IsWindow(dialog) && (t.style & WS_VISIBLE)) ShowDialog(dialog);
    return IsWindow(dialog) ? dialog : 0;
}

void EndDialog(HWND dialog, int16_t result) {
    DialogState* st = FindDialog(dialog);
    if (!st) return;
    st->ended = true;
    st->result = result;
    // Wakes the dialog's loop when the call came from outside it.
    PostMessage(dialog, WM_NULL, 0, 0);
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !FindDialog(dialog) || !(msg->hwnd == dialog || IsChild(dialog, msg->hwnd))) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_TAB: {
            HWND from = ControlWithFocus(dialog);
            FocusControl(NextTabStop(dialog, from, GetKeyState(VK_SHIFT) < 0));
            return TRUE;
        }
        case VK_RETURN: {
            int16_t id = EnterId(dialog);
            HWND button = GetDlgItem(dialog, id);
            if (!button || IsWindowEnabled(button)) Command(dialog, id);
            return TRUE;
        }
        case VK_ESCAPE: Command(dialog, IDCANCEL); return TRUE;
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
            // The arrows walk an auto radio group, choosing as they go.
            if (HWND next =
                    NextInRadioGroup(ControlWithFocus(dialog), msg->wParam == VK_UP || msg->wParam == VK_LEFT)) {
                FocusControl(next);
                ClickButton(next);
                return TRUE;
            }
            return FALSE;
        default:
            // Outside an edit a bare letter works as with Alt; with Ctrl it
            // is a key of the program's (Ctrl+F, Ctrl+C), no mnemonic.
            if (GetKeyState(VK_CONTROL) < 0) return FALSE;
            if (HWND f = ControlWithFocus(dialog); f && IsEditClass(f)) return FALSE;
            return Mnemonic(dialog, msg->wParam) ? TRUE : FALSE;
        }
    }
    if (msg->message == WM_SYSKEYDOWN && Mnemonic(dialog, msg->wParam)) return TRUE;
    // The characters of those keys must not reach an edit.
    if (msg->message == WM_CHAR && (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B)) return TRUE;
    return FALSE;
}

HWND GetDlgItem(HWND dialog, int16_t id) {
    Window* d = LookupWindow(dialog);
    if (!d) return 0;
    for (HWND c : d->children)
        if (Window* w = LookupWindow(c); w && w->id == static_cast<WORD>(id)) return c;
    return 0;
}

int16_t GetDlgCtrlID(HWND control) {
    Window* w = LookupWindow(control);
    return w ? static_cast<int16_t>(w->id) : 0;
}

void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text) {
    HWND ctl = GetDlgItem(dialog, id);
    if (!ctl) return;
    SetControlText(ctl, text ? text : "");
    SendMessage(ctl, WM_SETTEXT, 0, 0);
}

int16_t GetDlgItemText(HWND dialog, int16_t id, LPSTR buffer, int16_t size) {
    HWND ctl = GetDlgItem(dialog, id);
    if (!ctl) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return GetWindowText(ctl, buffer, size);
}

void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned) {
    std::string text = isSigned ? std::to_string(static_cast<int16_t>(value)) : std::to_string(value);
    SetDlgItemText(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    HWND ctl = GetDlgItem(dialog, id);
    Window* w = LookupWindow(ctl);
    if (!w) return 0;
    const std::string& s = w->title;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (isSigned && i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    size_t digits = i;
    int32_t value = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        value = value * 10 + (s[i] - '0');
        if (value > 65535) return 0;
        ++i;
    }
    if (i == digits) return 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i != s.size()) return 0;
    if (negative) value = -value;
    if (isSigned ? (value < INT16_MIN || value > INT16_MAX) : value > UINT16_MAX) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value & 0xFFFF);
}

void CheckDlgButton(HWND dialog, int16_t id, UINT check) {
    if (HWND ctl = GetDlgItem(dialog, id)) SendMessage(ctl, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

void CheckRadioButton(HWND dialog, int16_t firstId, int16_t lastId, int16_t checkId) {
    for (int32_t id = firstId; id <= lastId; ++id)
        CheckDlgButton(dialog, static_cast<int16_t>(id), id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

UINT IsDlgButtonChecked(HWND dialog, int16_t id) {
    HWND ctl = GetDlgItem(dialog, id);
    return ctl ? static_cast<UINT>(SendMessage(ctl, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND ctl = GetDlgItem(dialog, id);
    return ctl ? SendMessage(ctl, msg, wParam, lParam) : 0;
}

DWORD GetDialogBaseUnits(void) {
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(Units().cx), static_cast<WORD>(Units().cy)));
}

COLORREF GetSysColor(int16_t index) {
    // The colours of the standard scheme of the system the program was drawn for.
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(192, 192, 192);
    case COLOR_BACKGROUND: return RGB(0, 128, 128);
    case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
    case COLOR_INACTIVECAPTION: return RGB(255, 255, 255);
    case COLOR_MENU: return RGB(255, 255, 255);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    default: return RGB(255, 255, 255);
    }
}

}  // extern "C"
