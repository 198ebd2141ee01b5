// Accelerator tables: keys that become commands before the window procedure
// sees them as keys.
#include <cstddef>

#include "bytes.h"
#include "user/loop.h"
#include "win/resource.h"
#include "win/user.h"

namespace {

constexpr BYTE kLastEntry = 0x80;
constexpr DWORD kEntrySize = 5;

bool Matches(const uint8_t* entry, const MSG& msg) {
    BYTE flags = entry[0];
    WORD key = plat::ReadLe16(entry + 1);
    if (!(flags & FVIRTKEY)) return msg.message == WM_CHAR && msg.wParam == key;
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (msg.wParam != key) return false;
    // The shift keys as they were when the key went down, as Windows keeps
    // them with its queue.
    const unsigned held = plat::InputShifts();
    return ((held & MK_SHIFT) != 0) == ((flags & FSHIFT) != 0) &&
           ((held & MK_CONTROL) != 0) == ((flags & FCONTROL) != 0) &&
           ((held & plat::kAltHeld) != 0) == ((flags & FALT) != 0);
}

}  // namespace

extern "C" {

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name) {
    HRSRC res = FindResource(hInstance, name, MAKEINTRESOURCE(RT_ACCELERATOR));
    return res ? LoadResource(hInstance, res) : 0;
}

BOOL TranslateAccelerator(HWND hwnd, HACCEL accel, const MSG* msg) {
    if (!msg || !accel || !IsWindow(hwnd)) return FALSE;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(accel));
    DWORD size = SizeofResource(0, accel);
    if (!bytes) return FALSE;
    for (DWORD at = 0; at + kEntrySize <= size; at += kEntrySize) {
        const uint8_t* entry = bytes + at;
        if (Matches(entry, *msg)) {
            WORD command = plat::ReadLe16(entry + 3);
            SendMessage(hwnd, WM_COMMAND, command, MAKELPARAM(0, 1));
            return TRUE;
        }
        if (entry[0] & kLastEntry) break;
    }
    return FALSE;
}

}  // extern "C"
