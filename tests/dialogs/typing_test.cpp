// Text typed, committed by an input method or pasted reaches windows as
// WM_CHAR bytes of the code page in use: a double-byte character as its lead
// byte then its trail byte; a character the code page has not beeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/clipboard.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "win/kernel.h"
#include "wintest/answerer.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

constexpr HINSTANCE kInstance = 0x4F;
std::string g_chars;

LRESULT CharProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR) {
        g_chars += static_cast<char>(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Typing : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = CharProc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "Typed";
        RegisterClass(&wc);
        window_ = CreateWindow("Typed", "Typed", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, kInstance, nullptr);
        ShowWindow(window_, SW_SHOW);
        SetFocus(window_);
        g_chars.clear();
    }
    void TearDown() override {
        DestroyWindow(window_);
        UnregisterClass("Typed", kInstance);
        PlatformSetCodePage(CP_WESTERN);
        PlatformTest_ClearQueue();
    }
    // What reaching the window left of text, and how many beeps.
    std::string Typed(const char* utf8, bool committed, size_t* beeps) {
        g_chars.clear();
        PlatformTest_ClearRecorded();
        EXPECT_TRUE(PlatformTest_TypeText(window_, utf8, committed));
        PlatformTest_Pump();
        *beeps = PlatformTest_RecordedOf("MessageBeep").size();
        return g_chars;
    }
    // A find dialog over the window: an edit (edt1) to type into.
    HWND OpenFind(char* what, UINT size) {
        fr_ = FINDREPLACE{};
        fr_.lStructSize = FINDREPLACE_SIZE_16;
        fr_.hwndOwner = window_;
        fr_.lpstrFindWhat = what;
        fr_.wFindWhatLen = size;
        return FindText(&fr_);
    }
    HWND window_ = 0;
    FINDREPLACE fr_{};
};

}  // namespace

TEST_F(Typing, CharactersBecomeTheBytesOfTheCodePage) {
    struct Case {
        UINT codePage;
        const char* typed;
        std::string bytes;
        size_t beeps;
    };
    const Case cases[] = {
        {CP_GB2312, "a中文", "a\xD6\xD0\xCE\xC4", 0},
        {CP_GBK, "a中文", "a\xD6\xD0\xCE\xC4", 0},
        // 丂 is a GBK character beyond GB2312: GB refuses it.
        {CP_GBK, "丂", "\x81\x40", 0},
        {CP_GB2312, "丂b", "b", 1},
        // The euro sign is a single byte 0x80 in iconv's GBK: no character of the text.
        {CP_GBK, "€", "", 1},
        {CP_GB2312, "한", "", 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PlatformSetCodePage(c.codePage));
        for (bool committed : {false, true}) {
            size_t beeps = 0;
            EXPECT_EQ(c.bytes, Typed(c.typed, committed, &beeps)) << c.typed << " committed " << committed;
            EXPECT_EQ(c.beeps, beeps) << c.typed;
        }
    }
    EXPECT_FALSE(PlatformSetCodePage(65001));
    EXPECT_EQ(static_cast<UINT>(CP_GB2312), GetACP());
}

TEST_F(Typing, AnEditPastesAndStepsOverPairs) {
    ASSERT_TRUE(PlatformSetCodePage(CP_GB2312));
    char what[32] = "";
    HWND dialog = OpenFind(what, sizeof what);
    ASSERT_NE(dialog, 0);
    HWND edit = GetDlgItem(dialog, edt1);
    SetFocus(edit);

    // The clipboard's text, pasted with Ctrl+V: its characters typed in.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    std::strcpy(static_cast<char*>(GlobalLock(block)), "x中文");
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(window_));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_UTF8TEXT, block), 0);
    CloseClipboard();
    // Each key is handled before the next, as a person types them.
    PlatformTest_Key(edit, VK_CONTROL, true, false, MK_CONTROL);
    PlatformTest_Key(edit, 'V', true, false, MK_CONTROL);
    PlatformTest_Pump();
    PlatformTest_Key(edit, 'V', false, false, MK_CONTROL);
    PlatformTest_Key(edit, VK_CONTROL, false, false, 0);
    PlatformTest_Pump();
    char text[32] = "";
    GetDlgItemText(dialog, edt1, text, sizeof text);
    EXPECT_STREQ("x\xD6\xD0\xCE\xC4", text);

    // Backspace takes the whole pair; Left steps over one.
    PlatformTest_Key(edit, VK_BACK, true);
    PlatformTest_Key(edit, VK_BACK, false);
    PlatformTest_Pump();
    PlatformTest_Key(edit, VK_LEFT, true);
    PlatformTest_Key(edit, VK_LEFT, false);
    PlatformTest_Pump();
    PlatformTest_TypeText(edit, "y");
    PlatformTest_Pump();
    GetDlgItemText(dialog, edt1, text, sizeof text);
    EXPECT_STREQ("xy\xD6\xD0", text);
    DestroyWindow(dialog);
}

namespace {
std::vector<std::string> g_drawn;
int16_t FakeChinese(HDC, int16_t, int16_t, LPCSTR text, int16_t count) {
    g_drawn.emplace_back(text, static_cast<size_t>(count));
    return 1;
}
}  // namespace

// An edit draws text with double-byte characters through the program's
// drawing, and lays its caret out by the width the program gave.
TEST_F(Typing, AnEditDrawsPairsThroughTheProgramsDrawing) {
    ASSERT_TRUE(PlatformSetCodePage(CP_GB2312));
    char what[32] = "ab";
    PlatformSetControlTextOut(FakeChinese, 16);
    HWND dialog = OpenFind(what, sizeof what);
    ASSERT_NE(dialog, 0);
    g_drawn.clear();
    SetDlgItemText(dialog, edt1, "a\xD6\xD0");
    UpdateWindow(GetDlgItem(dialog, edt1));
    ASSERT_FALSE(g_drawn.empty());
    EXPECT_EQ("a\xD6\xD0", g_drawn.back());
    // Plain text is the control's own to draw.
    g_drawn.clear();
    SetDlgItemText(dialog, edt1, "plain");
    UpdateWindow(GetDlgItem(dialog, edt1));
    EXPECT_TRUE(g_drawn.empty());
    PlatformSetControlTextOut(nullptr, 0);
    DestroyWindow(dialog);
}
