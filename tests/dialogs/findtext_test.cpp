// The find common dialog of the layer: the registered message, what it
// tells its owner (FR_FINDNEXT with the flags, FR_DIALOGTERM last), its keys
// through IsDialogMessage in the owner's loop, and the beep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "wintest/answerer.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

constexpr HINSTANCE kInstance = 0x4E;

struct Told {
    DWORD flags;
    std::string what;
};
std::vector<Told> g_told;
UINT g_findMessage = 0;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != 0 && msg == g_findMessage) {
        const auto* fr = static_cast<const FINDREPLACE*>(PlatformLParamToPointer(lParam));
        g_told.push_back(Told{fr->Flags, fr->lpstrFindWhat});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class FindTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "FindOwner";
        RegisterClass(&wc);
        owner_ = CreateWindow("FindOwner", "Owner", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, 0, 0, kInstance, nullptr);
        ShowWindow(owner_, SW_SHOW);
        g_findMessage = RegisterWindowMessage(FINDMSGSTRING);
        g_told.clear();
        fr_ = FINDREPLACE{};
        fr_.lStructSize = FINDREPLACE_SIZE_16;
        fr_.hwndOwner = owner_;
        fr_.Flags = FR_DOWN;
        fr_.lpstrFindWhat = what_;
        fr_.wFindWhatLen = sizeof what_;
    }
    void TearDown() override {
        if (IsWindow(owner_)) DestroyWindow(owner_);
        UnregisterClass("FindOwner", kInstance);
        PlatformTest_ClearQueue();
    }
    // The owner's loop, as a program runs it: the dialog's keys first.
    void RunLoop(HWND dialog, std::vector<std::function<void()>> steps) {
        steps.push_back([] { PostMessage(0, WM_NULL, 0, 0); });
        IdleSteps idle(std::move(steps));
        MSG msg;
        while (!idle.Done() && GetMessage(&msg, 0, 0, 0)) {
            if (IsWindow(dialog) && IsDialogMessage(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    HWND owner_ = 0;
    FINDREPLACE fr_{};
    char what_[16] = "start";
};

}  // namespace

TEST_F(FindTextTest, RegisteredMessagesAreOnePerName) {
    const UINT a = RegisterWindowMessage(FINDMSGSTRING);
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(a, RegisterWindowMessage("COMMDLG_FINDREPLACE"));
    EXPECT_NE(a, RegisterWindowMessage("another"));
    EXPECT_EQ(0u, RegisterWindowMessage(""));
}

TEST_F(FindTextTest, FindNextTellsTheOwnerWithTheFlagsAndCancelEndsIt) {
    PlatformTest_ClearRecorded();
    HWND dialog = FindText(&fr_);
    ASSERT_NE(dialog, 0);
    auto calls = PlatformTest_RecordedOf("FindText");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("start", calls[0].text);
    EXPECT_EQ("Find", calls[0].caption);
    // The owner stays enabled; the controls start from the record.
    EXPECT_TRUE(IsWindowEnabled(owner_));
    char text[16];
    GetDlgItemText(dialog, edt1, text, sizeof text);
    EXPECT_STREQ("start", text);
    EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), IsDlgButtonChecked(dialog, chx2));
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(dialog, rad2));

    struct Case {
        const char* what;
        bool matchCase, down;
        DWORD flags;
    };
    const Case cases[] = {
        {"abc", false, true, FR_FINDNEXT | FR_DOWN},
        {"xyz", true, true, FR_FINDNEXT | FR_DOWN | FR_MATCHCASE},
        {"longer than the buffer", true, false, FR_FINDNEXT | FR_MATCHCASE},
    };
    for (const Case& c : cases) {
        SetDlgItemText(dialog, edt1, c.what);
        CheckDlgButton(dialog, chx2, c.matchCase ? BST_CHECKED : BST_UNCHECKED);
        CheckRadioButton(dialog, rad1, rad2, c.down ? rad2 : rad1);
        g_told.clear();
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
        ASSERT_EQ(1u, g_told.size()) << c.what;
        EXPECT_EQ(c.flags, g_told[0].flags) << c.what;
        // The string is cut to the buffer, its NUL kept.
        EXPECT_EQ(std::string(c.what).substr(0, sizeof what_ - 1), g_told[0].what);
    }
    // An empty string only beeps.
    SetDlgItemText(dialog, edt1, "");
    g_told.clear();
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(g_told.empty());
    EXPECT_EQ(1u, PlatformTest_RecordedOf("MessageBeep").size());

    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(1u, g_told.size());
    EXPECT_EQ(static_cast<DWORD>(FR_DIALOGTERM), g_told[0].flags & (FR_DIALOGTERM | FR_FINDNEXT));
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(FindTextTest, EnterFindsAndEscapeEndsThroughTheOwnersLoop) {
    fr_.Flags = FR_MATCHCASE | FR_HIDEUPDOWN;
    HWND dialog = FindText(&fr_);
    ASSERT_NE(dialog, 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, rad1)));
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(dialog, chx2));
    RunLoop(dialog, {
        [&] {
            ASSERT_TRUE(IsChild(dialog, GetFocus()));
            TypeText("ab");
            PressKey(VK_RETURN);
        },
        [&] {
            ASSERT_EQ(1u, g_told.size());
            EXPECT_EQ(static_cast<DWORD>(FR_FINDNEXT | FR_MATCHCASE), g_told[0].flags & (FR_FINDNEXT | FR_MATCHCASE | FR_DOWN));
            EXPECT_EQ("ab", g_told[0].what);
            PressKey(VK_ESCAPE);
        },
        [&] {},
    });
    ASSERT_EQ(2u, g_told.size());
    EXPECT_TRUE(g_told[1].flags & FR_DIALOGTERM);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(FindTextTest, UnfitRecordsOpenNothing) {
    FINDREPLACE bad = fr_;
    bad.lStructSize = 10;
    EXPECT_EQ(0, FindText(&bad));
    bad = fr_;
    bad.wFindWhatLen = 0;
    EXPECT_EQ(0, FindText(&bad));
    bad = fr_;
    bad.hwndOwner = 0;
    EXPECT_EQ(0, FindText(&bad));
    EXPECT_EQ(0, FindText(nullptr));
}
