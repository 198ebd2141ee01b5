// Mouse, keys, capture and focus as the window procedure sees them.
#include <gtest/gtest.h>

#include "user_fixture.h"

namespace {

// Plays mouse, wheel and key input into a shown window and checks the messages its procedure logs,
// then follows capture and focus as they move between windows. The fixture makes the window, pumps
// and clears the log, so a test starts counting from zero. Injected input has to be pumped before
// the log is read, while the focus messages checked here are logged before SetFocus returns. The
// message box tests run code from an idle hook, because MessageBox does not return until it is
// answered.
class InputTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        h_ = MakeWindow(WS_OVERLAPPED, 0, 50, 50, 200, 150);
        ShowWindow(h_, SW_SHOWNORMAL);
        UpdateWindow(h_);
        PlatformTest_Pump();
        MessageLog().clear();
    }
    HWND h_ = 0;
};

TEST_F(InputTest, MouseMessagesCarryClientPointAndKeyFlags) {
    struct Case {
        TestMouse kind;
        TestButton button;
        unsigned keys;
        UINT msg;
        WPARAM wParam;
    };
    // The keys column is what the injected event reports as held, and wParam is what must arrive.
    // A press adds its own button, so keys 0 becomes MK_LBUTTON, while a release leaves it out and
    // 0 stays 0.
    const Case cases[] = {
        {TestMouse::Press, TestButton::Left, 0, WM_LBUTTONDOWN, MK_LBUTTON},
        {TestMouse::Move, TestButton::Left, MK_LBUTTON | MK_SHIFT, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT},
        {TestMouse::Release, TestButton::Left, MK_CONTROL, WM_LBUTTONUP, MK_CONTROL},
        {TestMouse::Press, TestButton::Right, 0, WM_RBUTTONDOWN, MK_RBUTTON},
        {TestMouse::Release, TestButton::Right, 0, WM_RBUTTONUP, 0},
        // The class has no CS_DBLCLKS: a second click is a plain press.
        {TestMouse::DoubleClick, TestButton::Left, 0, WM_LBUTTONDOWN, MK_LBUTTON},
    };
    for (const Case& c : cases) {
        MessageLog().clear();
        ASSERT_TRUE(PlatformTest_Mouse(h_, c.kind, c.button, 17, 33, c.keys));
        PlatformTest_Pump();
        // Last gives a zeroed record when nothing was logged, so comparing msg first tells a
        // missing message from a wrong one.
        LoggedMessage m = Last(h_, c.msg);
        EXPECT_EQ(m.msg, c.msg) << "message " << c.msg;
        EXPECT_EQ(m.wParam, c.wParam) << "message " << c.msg;
        EXPECT_EQ(GET_X_LPARAM(m.lParam), 17);
        EXPECT_EQ(GET_Y_LPARAM(m.lParam), 33);
    }
}

TEST_F(InputTest, WheelGivesSignedDeltaAndClientPoint) {
    ASSERT_TRUE(PlatformTest_Wheel(h_, 5, 6, -120));
    PlatformTest_Pump();
    LoggedMessage m = Last(h_, WM_MOUSEWHEEL);
    // The delta is read from the low 16 bits as a signed number: -120 travels as 0xFF88 and would
    // read as 65416 without the cast.
    EXPECT_EQ(static_cast<int16_t>(m.wParam), -120);
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 6);
}

TEST_F(InputTest, HeldKeyRepeatsKeyDownAndReleasesOnce) {
    PlatformTest_Key(h_, VK_DOWN, true);
    PlatformTest_Key(h_, VK_DOWN, true, true);
    PlatformTest_Key(h_, VK_DOWN, false, true);  // Qt's auto-repeat release: not a real one
    PlatformTest_Key(h_, VK_DOWN, true, true);
    PlatformTest_Key(h_, VK_DOWN, false);
    // The letter is never released in this test, which is why two key-ups are expected below and
    // not three.
    PlatformTest_Key(h_, 'A', true);
    PlatformTest_Key(h_, VK_NEXT, true);
    PlatformTest_Key(h_, VK_NEXT, false);
    PlatformTest_Pump();
    std::vector<LoggedMessage> downs = All(h_, WM_KEYDOWN), ups = All(h_, WM_KEYUP);
    // Five downs are the first press of VK_DOWN, its two repeats, the letter and VK_NEXT. The
    // sizes are asserted because the lines below index into both vectors.
    ASSERT_EQ(downs.size(), 5u);
    ASSERT_EQ(ups.size(), 2u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(downs[i].wParam, VK_DOWN);
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0);  // first press: the key was up
    EXPECT_NE(downs[1].lParam & (1 << 30), 0);  // repeats: it was down
    EXPECT_EQ(downs[3].wParam, 'A');
    EXPECT_EQ(downs[4].wParam, VK_NEXT);
    EXPECT_EQ(ups[0].wParam, VK_DOWN);
    EXPECT_EQ(ups[1].wParam, VK_NEXT);
    // TranslateMessage made the letter's character.
    ASSERT_EQ(Count(h_, WM_CHAR), 1);
    // The key code is the capital letter, but no shift was held, so the character is lower case.
    // The arrow and paging keys add no WM_CHAR to the count.
    EXPECT_EQ(Last(h_, WM_CHAR).wParam, 'a');
}

TEST_F(InputTest, CaptureBringsMovesAndReleaseFromOutsideTheClientArea) {
    // Without capture a move outside the client area reaches nobody.
    PlatformTest_Mouse(h_, TestMouse::Move, TestButton::Left, 250, 10, MK_LBUTTON);
    // Pump before SetCapture, so that this move is dealt with while nobody holds the capture.
    PlatformTest_Pump();
    EXPECT_EQ(Count(h_, WM_MOUSEMOVE), 0);

    EXPECT_EQ(SetCapture(h_), 0);
    EXPECT_EQ(GetCapture(), h_);
    // The client area is 200 wide and 150 high, so x 250 lies to its right and y -20 above it. The
    // release at (-5, 400) is outside on the other two sides.
    PlatformTest_Mouse(h_, TestMouse::Move, TestButton::Left, 250, -20, MK_LBUTTON);
    PlatformTest_Mouse(h_, TestMouse::Release, TestButton::Left, -5, 400, 0);
    PlatformTest_Pump();
    LoggedMessage mv = Last(h_, WM_MOUSEMOVE), up = Last(h_, WM_LBUTTONUP);
    EXPECT_EQ(GET_X_LPARAM(mv.lParam), 250);
    // Coordinates outside the client area can be negative, so each half of lParam must be read as
    // a signed 16-bit value.
    EXPECT_EQ(GET_Y_LPARAM(mv.lParam), -20);
    EXPECT_EQ(GET_X_LPARAM(up.lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(up.lParam), 400);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);

    // Capture goes with its window.
    HWND other = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 50, 50);
    SetCapture(other);
    DestroyWindow(other);
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(InputTest, SetFocusTellsBothWindows) {
    HWND other = MakeWindow(WS_OVERLAPPED, 0, 300, 50, 100, 100);
    ShowWindow(other, SW_SHOWNA);
    // Puts the focus in a known place before the log is cleared, so the messages checked below
    // come from the next SetFocus alone.
    SetFocus(h_);
    MessageLog().clear();
    EXPECT_EQ(SetFocus(other), h_);
    EXPECT_EQ(GetFocus(), other);
    LoggedMessage kill = Last(h_, WM_KILLFOCUS), set = Last(other, WM_SETFOCUS);
    // Each message names the other window: the loser is told who gains the focus, the gainer who
    // lost it.
    EXPECT_EQ(kill.wParam, other);
    EXPECT_EQ(set.wParam, h_);
    // Keys go to the focus window.
    PlatformTest_Key(h_, VK_UP, true);
    PlatformTest_Pump();
    // The key was injected at h_, yet it has to be logged for the window that holds the focus.
    EXPECT_EQ(Count(other, WM_KEYDOWN), 1);
    EXPECT_EQ(Count(h_, WM_KEYDOWN), 0);
}

TEST_F(InputTest, AnOwnedWindowTakesTheFocusAndGivesItBackWhenItGoes) {
    SetFocus(h_);
    MessageLog().clear();
    // With WS_POPUP the parent argument makes h_ the owner, which is the window that must get the
    // focus back.
    HWND dialog = MakeWindow(WS_POPUP | WS_CAPTION, h_, 60, 60, 100, 80);
    ShowWindow(dialog, SW_SHOWNORMAL);
    EXPECT_EQ(GetFocus(), dialog);
    EXPECT_EQ(Last(h_, WM_KILLFOCUS).wParam, dialog);
    DestroyWindow(dialog);
    EXPECT_EQ(GetFocus(), h_);
    EXPECT_EQ(Count(h_, WM_SETFOCUS), 1);
}

TEST_F(InputTest, MessageBoxTakesTheFocusWhileOpenAndGivesItBack) {
    SetFocus(h_);
    MessageLog().clear();
    // Starts at -1 so that a hook that never ran cannot be mistaken for a count of zero.
    int killsWhileOpen = -1;
    bool answered = false;
    PlatformTest_SetIdleHook([&] {
        // The hook can run many times, before the box opens and after it is answered, so it acts
        // once and only on an open box.
        if (answered || !PlatformTest_MessageBoxOpen()) return;
        answered = true;
        killsWhileOpen = Count(h_, WM_KILLFOCUS);
        EXPECT_EQ(PlatformTest_MessageBoxText(), "Hello");
        EXPECT_EQ(GetFocus(), 0);
        PlatformTest_MessageBoxAnswer(IDCANCEL);
    });
    EXPECT_EQ(MessageBox(h_, "Hello", "Caption", MB_OKCANCEL | MB_ICONINFORMATION), IDCANCEL);
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    PlatformTest_SetIdleHook(nullptr);
    EXPECT_TRUE(answered);
    EXPECT_EQ(killsWhileOpen, 1);
    EXPECT_EQ(GetFocus(), h_);
    EXPECT_EQ(Count(h_, WM_SETFOCUS), 1);
    std::vector<RecordedCall> rec = PlatformTest_RecordedOf("MessageBox");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].caption, "Caption");
    EXPECT_EQ(rec[0].window, h_);
    EXPECT_EQ(rec[0].style, MB_OKCANCEL | MB_ICONINFORMATION);
}

TEST_F(InputTest, PostedMessagesAndPaintsFlowWhileAMessageBoxIsOpen) {
    int seenWhileOpen = 0;
    bool posted = false, answered = false;
    PlatformTest_SetIdleHook([&] {
        if (!PlatformTest_MessageBoxOpen() || answered) return;
        // The first pass with the box open makes the work and returns, giving the box's loop a
        // chance to deliver it. Later passes count what arrived, and the box is answered once one
        // posted message and one paint add up to 2.
        if (!posted) {
            posted = true;
            PostMessage(h_, WM_USER + 5, 0, 0);
            InvalidateRect(h_, nullptr, TRUE);
            return;
        }
        seenWhileOpen = Count(h_, WM_USER + 5) + Count(h_, WM_PAINT);
        if (seenWhileOpen == 2) {
            answered = true;
            PlatformTest_MessageBoxAnswer(IDOK);
        }
    });
    // A real box, answered from inside its own loop.
    EXPECT_EQ(MessageBox(h_, "Wait", "Caption", MB_OK), IDOK);
    PlatformTest_SetIdleHook(nullptr);
    EXPECT_EQ(seenWhileOpen, 2);
}

TEST_F(InputTest, ScriptedAnswerReturnsAtOnceAndIsRecorded) {
    // With an answer scripted beforehand MessageBox needs no idle hook to end it, and the call is
    // still recorded.
    PlatformTest_ScriptAnswer("MessageBox", IDNO);
    EXPECT_EQ(MessageBox(h_, "Sure?", "Q", MB_YESNO), IDNO);
    EXPECT_FALSE(PlatformTest_MessageBoxOpen());
    EXPECT_EQ(PlatformTest_RecordedOf("MessageBox").size(), 1u);
}

}  // namespace
