#include "drive.h"

#include <cctype>

#include "win/dialog.h"
#include "wintest/user.h"
#include "win/user.h"

void ClickAt(HWND hwnd, int16_t x, int16_t y) {
    EXPECT_TRUE(PlatformTest_Mouse(hwnd, TestMouse::Press, TestButton::Left, x, y, MK_LBUTTON));
    EXPECT_TRUE(PlatformTest_Mouse(hwnd, TestMouse::Release, TestButton::Left, x, y));
}

void ClickMiddle(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    ClickAt(hwnd, static_cast<int16_t>(r.right / 2), static_cast<int16_t>(r.bottom / 2));
}

// Shift stays down after a shifted key until ReleaseShift, as a person's
// finger does while the key's message is handled.
void PressKey(WPARAM virtualKey, bool shift) {
    HWND focus = GetFocus();
    ASSERT_NE(focus, 0) << "no window has the focus";
    unsigned keys = shift ? MK_SHIFT : 0;
    EXPECT_TRUE(PlatformTest_Key(focus, virtualKey, true, false, keys));
    EXPECT_TRUE(PlatformTest_Key(focus, virtualKey, false, false, keys));
}

void ReleaseShift() {
    if (HWND focus = GetFocus()) PlatformTest_Key(focus, VK_SHIFT, false);
}

void TypeText(const std::string& text) {
    for (char c : text) PressKey(static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(c))));
}

COLORREF PixelAt(HWND hwnd, int16_t x, int16_t y) { return PlatformTest_WindowPixel(hwnd, x, y); }

int CountPixelsNot(HWND hwnd, COLORREF colour) {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    if (!PlatformTest_WindowPixels(hwnd, &px, &w, &h)) return -1;
    uint32_t want = (static_cast<uint32_t>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    int n = 0;
    for (uint32_t p : px) n += (p & 0x00FFFFFFu) != want;
    return n;
}

IdleSteps::IdleSteps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    PlatformTest_SetIdleHook([this] {
        if (next_ < steps_.size()) {
            std::function<void()> step = steps_[next_++];
            step();
            return;
        }
        // Steps used up with a loop still waiting: give it a few idle moments
        // to finish what the last step started, then end whatever is open.
        if (++spare_ > 200) {
            if (HWND d = FocusedDialog()) {
                ADD_FAILURE() << "a dialog was still open after the last step";
                EndDialog(d, -2);
            }
        }
    });
}

IdleSteps::~IdleSteps() { PlatformTest_SetIdleHook(nullptr); }

HWND FocusedDialog() {
    HWND f = GetFocus();
    if (!f) return 0;
    HWND parent = GetParent(f);
    char name[32] = {};
    // A control's parent is the dialog; a dialog with no control focused is its own.
    if (parent && GetClassName(parent, name, sizeof name) && std::string(name) == "Dialog") return parent;
    if (GetClassName(f, name, sizeof name) && std::string(name) == "Dialog") return f;
    return 0;
}
