// The dialog-template reader on arbitrary bytes, with the dialog built,
// shown and ended: a template the reader accepts becomes a dialog holding a
// control for every item, which its procedure sees shown and ends; one it
// refuses opens nothing. Either way no window is left behind.
#include <cstdint>
#include <cstring>

#include "dialogs/template.h"
#include "fuzz_support.h"
#include "win/dialog.h"
#include "win/resource.h"
#include "win/user.h"
#include "wintest/counts.h"

namespace {

constexpr UINT kLook = WM_USER + 100;
constexpr int16_t kEnded = 7;

plat::DialogTemplate Parsed;
bool Looked = false;

int16_t Proc(HWND dialog, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        // The loop delivers this once the dialog shows.
        PostMessage(dialog, kLook, 0, 0);
        return 1;
    case kLook:
        Looked = true;
        FUZZ_CHECK(IsWindowVisible(dialog));
        for (const plat::DialogItem& item : Parsed.items) {
            HWND ctl = GetDlgItem(dialog, static_cast<int16_t>(item.id));
            FUZZ_CHECK(ctl != 0 && GetDlgCtrlID(ctl) == static_cast<int16_t>(item.id));
        }
        UpdateWindow(dialog);
        EndDialog(dialog, kEnded);
        return 1;
    default: return 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t windows = PlatformLiveCount(ObjectKind::Window);
    Parsed = plat::DialogTemplate{};
    Looked = false;
    const bool valid = plat::ParseDialogTemplate(data, size, &Parsed);
    FUZZ_CHECK(RegisterResource(0, RT_DIALOG, "FUZZ", data, static_cast<DWORD>(size)));
    const int16_t result = DialogBoxParam(0, "FUZZ", 0, Proc, 0);
    if (!valid) FUZZ_CHECK(result == -1 && !Looked);
    // A control of a class nobody registered fails the whole dialog.
    FUZZ_CHECK(result == (Looked ? kEnded : -1));
    FUZZ_CHECK(PlatformLiveCount(ObjectKind::Window) == windows);
    return 0;
}
