// Window scroll bars: real Qt scroll bars telling the window procedure what
// the user did, outside the client area, hidden at a range of 0 to 0.
#include <gtest/gtest.h>

#include "user_fixture.h"

namespace {

using ScrollCodes = std::vector<std::pair<WPARAM, LPARAM>>;

// Gives each test a window with both bars, the vertical one from 0 to 50 and the horizontal one
// from 0 to 10. The handler it installs plays the program's part: the bar keeps a new position
// only if the procedure sets it.
class ScrollTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        h_ = MakeWindow(WS_OVERLAPPED | WS_VSCROLL | WS_HSCROLL, 0, 50, 50, 300, 200);
        ShowWindow(h_, SW_SHOWNORMAL);
        UpdateWindow(h_);
        SetScrollRange(h_, SB_VERT, 0, 50, FALSE);
        SetScrollRange(h_, SB_HORZ, 0, 10, FALSE);
        // The procedure moves the bar, as a window procedure must.
        TestHandler() = [this](HWND, UINT m, WPARAM code, LPARAM lp, LRESULT* r) {
            // Returning false passes the message on to DefWindowProc. WM_HSCROLL always goes that
            // way, which is why the horizontal bar stays at 0.
            if (m != WM_VSCROLL || !follow_) return false;
            // The dragged position is taken whole from lParam with the 32-bit call, so ranges
            // above 65535 work too.
            if (code == SB_THUMBTRACK) SetScrollPos32(h_, SB_VERT, lp, TRUE);
            if (code == SB_LINEDOWN) SetScrollPos(h_, SB_VERT, GetScrollPos(h_, SB_VERT) + 1, TRUE);
            *r = 0;
            return true;
        };
        MessageLog().clear();
    }
    std::vector<std::pair<WPARAM, LPARAM>> Codes(UINT msg) {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const LoggedMessage& m : All(h_, msg)) out.emplace_back(m.wParam, m.lParam);
        return out;
    }
    HWND h_ = 0;
    // Cleared by a test to play a procedure that ignores its scroll bar.
    bool follow_ = true;
};

TEST_F(ScrollTest, ClicksOnArrowsAndTroughSendTheirCodesThenEndScroll) {
    struct Case {
        TestScrollPart part;
        WPARAM code;
    };
    // Line down comes first and moves the bar to 1, so line up does not start from the top.
    const Case cases[] = {{TestScrollPart::LineDown, SB_LINEDOWN},
                          {TestScrollPart::LineUp, SB_LINEUP},
                          {TestScrollPart::PageDown, SB_PAGEDOWN}};
    for (const Case& c : cases) {
        MessageLog().clear();
        ASSERT_TRUE(PlatformTest_ScrollClick(h_, SB_VERT, c.part));
        EXPECT_EQ(Codes(WM_VSCROLL), (ScrollCodes{{c.code, 0}, {SB_ENDSCROLL, 0}}));
    }
    // Horizontal bar, too; its procedure does not move it, so it stays put.
    MessageLog().clear();
    ASSERT_TRUE(PlatformTest_ScrollClick(h_, SB_HORZ, TestScrollPart::LineDown));
    EXPECT_EQ(Codes(WM_HSCROLL), (ScrollCodes{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(PlatformTest_ScrollBarValue(h_, SB_HORZ), 0);
    EXPECT_EQ(GetScrollPos(h_, SB_HORZ), 0);
}

TEST_F(ScrollTest, TopAndBottomFromTheBarsContextMenu) {
    std::vector<std::string> choices = {"Bottom", "Top"};
    size_t next = 0;
    PlatformTest_SetIdleHook([&] {
        // Opening the context menu blocks until something is chosen, so the hook picks the entry.
        // Each pick advances next: the first call below takes Bottom, the second Top.
        if (next < choices.size() && PlatformTest_MenuOpen()) PlatformTest_MenuChoose({choices[next++]});
    });
    ASSERT_TRUE(PlatformTest_ScrollContextMenu(h_, SB_VERT));
    ASSERT_TRUE(PlatformTest_ScrollContextMenu(h_, SB_VERT));
    PlatformTest_SetIdleHook(nullptr);
    EXPECT_EQ(Codes(WM_VSCROLL), (ScrollCodes{{SB_BOTTOM, 0}, {SB_ENDSCROLL, 0}, {SB_TOP, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollTest, DraggingTracksThenReportsThePositionOnRelease) {
    // Each stop of the drag sends SB_THUMBTRACK with its position. The release repeats the last
    // one, 12, as SB_THUMBPOSITION before SB_ENDSCROLL.
    ASSERT_TRUE(PlatformTest_ScrollDrag(h_, SB_VERT, {5, 12}));
    EXPECT_EQ(Codes(WM_VSCROLL),
              (ScrollCodes{{SB_THUMBTRACK, 5}, {SB_THUMBTRACK, 12}, {SB_THUMBPOSITION, 12}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(h_, SB_VERT), 12);
    // A procedure that ignores the drag leaves the thumb where it was.
    follow_ = false;
    ASSERT_TRUE(PlatformTest_ScrollDrag(h_, SB_VERT, {30}));
    // The drag went to 30, but nobody set that position, so the bar falls back to 12.
    EXPECT_EQ(PlatformTest_ScrollBarValue(h_, SB_VERT), 12);
}

TEST_F(ScrollTest, PositionsBeyondSixteenBitsTravelWholeInLParam) {
    SetScrollRange32(h_, SB_VERT, 0, 100000, FALSE);
    ASSERT_TRUE(PlatformTest_ScrollDrag(h_, SB_VERT, {99999}));
    // 99999 does not fit in 16 bits; cut down to them it would arrive as 34463.
    EXPECT_EQ(All(h_, WM_VSCROLL).front().lParam, 99999);
    EXPECT_EQ(GetScrollPos32(h_, SB_VERT), 99999);
    // The result is the position before the call, while the requested 200000 is clamped to 100000.
    EXPECT_EQ(SetScrollPos32(h_, SB_VERT, 200000, TRUE), 99999);
    EXPECT_EQ(GetScrollPos32(h_, SB_VERT), 100000);  // clamped to the range
}

TEST_F(ScrollTest, EmptyRangeHidesTheBarAndTheClientGrows) {
    RECT before, after;
    GetClientRect(h_, &before);
    EXPECT_TRUE(PlatformTest_ScrollBarShown(h_, SB_VERT));
    SetScrollRange(h_, SB_VERT, 0, 0, TRUE);
    EXPECT_FALSE(PlatformTest_ScrollBarShown(h_, SB_VERT));
    GetClientRect(h_, &after);
    EXPECT_GT(after.right, before.right);
    // The horizontal bar is still shown, so the height must not change yet.
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(LOWORD(Last(h_, WM_SIZE).lParam), after.right);
    SetScrollRange(h_, SB_HORZ, 0, 0, TRUE);
    GetClientRect(h_, &after);
    // With both bars gone the client area is the full 300 by 200 the window was made with.
    EXPECT_EQ(after.right, 300);
    EXPECT_EQ(after.bottom, 200);
    // Back again: the client shrinks by the bar.
    SetScrollRange(h_, SB_VERT, 0, 3, TRUE);
    GetClientRect(h_, &after);
    EXPECT_EQ(after.right, 300 - GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(ScrollTest, SetScrollPosReturnsThePreviousPositionAndClamps) {
    EXPECT_EQ(SetScrollPos(h_, SB_VERT, 20, TRUE), 0);
    // Returns the earlier 20, and 70 is clamped to the upper end of 50.
    EXPECT_EQ(SetScrollPos(h_, SB_VERT, 70, TRUE), 20);
    EXPECT_EQ(GetScrollPos(h_, SB_VERT), 50);
    // The stored position and the bar on the screen have to agree after clamping.
    EXPECT_EQ(PlatformTest_ScrollBarValue(h_, SB_VERT), 50);
    // Starts at -1 so that the expected 0 proves the call wrote it.
    int16_t lo = -1, hi = -1;
    GetScrollRange(h_, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
}

}  // namespace
