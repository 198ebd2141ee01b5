// Windows and their messages: creation, showing, painting, destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "user_fixture.h"
#include "win/dialog.h"

namespace {

// Drives windows through the Win16-style API and checks what comes out: messages, return values,
// rectangles and pixels. A typical test makes a window with MakeWindow, shows it and calls
// UpdateWindow so that the first paint's damage is gone, then causes one change and looks at the
// result. Messages, Last and Count answer from a message log that a test can clear to start
// counting afresh. A test that needs its own window procedure puts a callback in TestHandler(); it
// returns true for a message it has dealt with, after storing the answer in *r. Pixels are read
// back with the PlatformTest_ calls.
TEST_F(UserTest, CreateShowUpdateSendsMessagesInOrder) {
    HWND h = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 10, 10, 300, 200);
    ASSERT_NE(h, 0);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    std::vector<UINT> seen = Messages(h, {WM_CREATE, WM_SIZE, WM_ERASEBKGND, WM_PAINT});
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], WM_CREATE);
    EXPECT_EQ(seen[1], WM_SIZE);
    // The erase comes from BeginPaint, inside the paint.
    EXPECT_EQ(seen[2], WM_PAINT);
    EXPECT_EQ(seen[3], WM_ERASEBKGND);
    // WM_SIZE packs the client width in the low word and the height in the high word. The
    // requested 300 x 200 comes back whole, so caption and border are not taken out of it.
    LPARAM size = Last(h, WM_SIZE).lParam;
    EXPECT_EQ(LOWORD(size), 300);
    EXPECT_EQ(HIWORD(size), 200);
    // Painted once: nothing is left to paint.
    RECT r;
    EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
    DestroyWindow(h);
    EXPECT_FALSE(IsWindow(h));
}

}  // namespace

namespace {

// One handler serves both halves: refuse is captured by reference, so setting it later turns the
// same WM_CREATE answer from 0 into -1 without installing another handler.
TEST_F(UserTest, CreationRecordReachesWmCreateAndMinusOneRefusesTheWindow) {
    int param = 0;
    const CREATESTRUCT* seen = nullptr;
    LPVOID seenParam = nullptr;
    bool refuse = false;
    TestHandler() = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT* r) {
        if (m != WM_CREATE) return false;
        // The record's address travels inside lParam and has to be turned back by
        // PlatformLParamToPointer; a plain cast of the message value would not do.
        seen = static_cast<const CREATESTRUCT*>(PlatformLParamToPointer(lp));
        // The creation parameter is copied out while WM_CREATE is being handled, because the
        // record is only good during that message. Later checks compare seen with null but do not
        // read through it.
        seenParam = seen ? seen->lpCreateParams : nullptr;
        *r = refuse ? -1 : 0;
        return true;
    };
    HWND h = CreateWindow(kClass, "made", WS_OVERLAPPED, 5, 6, 70, 80, 0, 0, 0, &param);
    ASSERT_NE(h, 0);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seenParam, &param);
    DestroyWindow(h);
    refuse = true;
    EXPECT_EQ(CreateWindow(kClass, "refused", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    // The first window was destroyed above, so a count of 0 also shows that the refused one left
    // no window object behind.
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Window), 0);
    EXPECT_EQ(CreateWindow("NoSuchClass", "x", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow(kClass, "orphan", WS_CHILD, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
}

TEST_F(UserTest, InvalidRectanglesMergeIntoThePaintRectangle) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 200, 100);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    // The two rectangles do not touch. Damage is kept as their bounding box, so the smallest left
    // and top and the largest right and bottom win: 10, 10, 60, 70.
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 70};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    RECT painted{};
    // Starts as TRUE so that the FALSE expected below must come from ps.fErase; both invalidations
    // passed FALSE for the erase.
    BOOL erase = TRUE;
    TestHandler() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        // BeginPaint has to come first: it fills in ps and takes the damage away. A handler that
        // claimed WM_PAINT without it would leave the window still asking to be painted.
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        erase = ps.fErase;
        // Drawing outside the damaged rectangle changes nothing.
        PatBlt(ps.hdc, 0, 0, 200, 100, BLACKNESS);
        EndPaint(h, &ps);
        *r = 0;
        return true;
    };
    // UpdateWindow sends WM_PAINT directly, so the handler has run and filled painted and erase
    // before the next line reads them.
    UpdateWindow(h);
    EXPECT_EQ(painted.left, 10);
    EXPECT_EQ(painted.top, 10);
    EXPECT_EQ(painted.right, 60);
    EXPECT_EQ(painted.bottom, 70);
    EXPECT_FALSE(erase);
    // Right and bottom are exclusive. Pixels (10,10) and (59,69) are the first and last inside the
    // clip and turn black; x = 9 and x = 60 lie just outside it and keep the white background.
    EXPECT_EQ(PlatformTest_WindowPixel(h, 10, 10), RGB(0, 0, 0));
    EXPECT_EQ(PlatformTest_WindowPixel(h, 59, 69), RGB(0, 0, 0));
    EXPECT_EQ(PlatformTest_WindowPixel(h, 9, 10), RGB(255, 255, 255));
    EXPECT_EQ(PlatformTest_WindowPixel(h, 60, 69), RGB(255, 255, 255));
    // Rectangles outside the client area damage nothing.
    RECT off{300, 300, 400, 400};
    InvalidateRect(h, &off, TRUE);
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
}

TEST_F(UserTest, EraseUsesTheClassBrushAndItsReplacement) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 40, 30);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The background brush belongs to the class, not to this window, so the old value is kept and
    // put back at the end. It has to go back before the red brush is deleted, or the class would
    // name a dead brush.
    WORD old = SetClassWord(h, GCW_HBRBACKGROUND, red);
    EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    // The client area is 40 x 30, so (0,0) and (39,29) are its opposite corners; both being red
    // shows the erase covered all of it.
    EXPECT_EQ(PlatformTest_WindowPixel(h, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PlatformTest_WindowPixel(h, 39, 29), RGB(255, 0, 0));
    // A system colour + 1 in place of a brush.
    SetClassWord(h, GCW_HBRBACKGROUND, COLOR_BTNFACE + 1);
    // A new class brush repaints nothing by itself. The whole area is invalidated with the erase
    // flag set, so that the next UpdateWindow fills it with the new colour.
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    EXPECT_EQ(PlatformTest_WindowPixel(h, 20, 20), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Brush), 1);  // the red one; the temporary is gone
    SetClassWord(h, GCW_HBRBACKGROUND, old);
    DeleteObject(red);
}

// Fills the client area with a pattern whose pixel tells where it was drawn.
void FillPattern(HWND h) {
    // The pixels are fetched only for the width and height that come with them; the contents of px
    // are not used.
    std::vector<uint32_t> px;
    int32_t w = 0, ht = 0;
    ASSERT_TRUE(PlatformTest_WindowPixels(h, &px, &w, &ht));
    HDC dc = GetDC(h);
    // Row y gets green value y, one brush per row. The value is cut to a byte, so rows can be told
    // apart only up to a height of 256; the callers use 100.
    for (int16_t y = 0; y < ht; ++y) {
        HBRUSH b = CreateSolidBrush(RGB(0, static_cast<BYTE>(y), 0));
        RECT r{0, y, static_cast<int16_t>(w), static_cast<int16_t>(y + 1)};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ReleaseDC(h, dc);
}

TEST_F(UserTest, ScrollWindowMovesPixelsAndDamagesTheUncoveredStrip) {
    // stripTop and stripBottom bound the damage expected after scrolling by dy. Row probeY must
    // then show what row sourceY held, which is probeY - dy: 0 + 16 = 16 going up, 99 - 16 = 83
    // going down.
    struct Case {
        int16_t dy;
        int16_t stripTop, stripBottom;
        int16_t probeY, sourceY;
    };
    const Case cases[] = {
        {-16, 84, 100, 0, 16},  // text moves up: the strip at the bottom is new
        {16, 0, 16, 99, 83},    // text moves down: the strip at the top
    };
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 50, 100);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    for (const Case& c : cases) {
        FillPattern(h);
        ScrollWindow(h, 0, c.dy, nullptr, nullptr);
        RECT u{};
        ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
        EXPECT_EQ(u.top, c.stripTop);
        EXPECT_EQ(u.bottom, c.stripBottom);
        EXPECT_EQ(u.left, 0);
        EXPECT_EQ(u.right, 50);
        EXPECT_EQ(PlatformTest_WindowPixel(h, 25, c.probeY), RGB(0, static_cast<BYTE>(c.sourceY), 0));
        // Both cases share one window. Clearing the damage here keeps this strip from merging with
        // the next one, which would make the update rectangle taller than expected.
        ValidateRect(h, nullptr);
    }
    // Sideways: the strip is a column.
    FillPattern(h);
    // The client is 50 wide, so moving everything 8 to the left uncovers columns 42 to 49 over the
    // full height.
    ScrollWindow(h, -8, 0, nullptr, nullptr);
    RECT u{};
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 42);
    EXPECT_EQ(u.right, 50);
    EXPECT_EQ(u.top, 0);
    EXPECT_EQ(u.bottom, 100);
}

TEST_F(UserTest, GetMessageHandsOutPostedMessagesBeforePaintsAndEndsAtQuit) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 50, 50);
    ShowWindow(h, SW_SHOWNORMAL);
    InvalidateRect(h, nullptr, TRUE);
    PostMessage(h, WM_USER + 7, 1, 2);
    PostQuitMessage(3);
    std::vector<UINT> got;
    MSG m;
    // GetMessage returns 0 for WM_QUIT but still fills in m, which is why the quit message and its
    // exit code 3 can be read from m after the loop.
    while (GetMessage(&m, 0, 0, 0)) {
        got.push_back(m.message);
        DispatchMessage(&m);
    }
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3);
    ASSERT_EQ(got.size(), 1u);  // the quit comes before the paint was asked for
    EXPECT_EQ(got[0], WM_USER + 7);
    // Without a quit the paint follows.
    InvalidateRect(h, nullptr, TRUE);
    PostMessage(h, WM_USER + 8, 0, 0);
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 8);
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_PAINT);
    // Dispatching lets the window paint and so clears its damage; WM_PAINT is made from that
    // damage rather than taken off the queue.
    DispatchMessage(&m);
}

// A worker thread's posts reach a loop that sleeps in GetMessage, every one
// and in their order; one for a window destroyed before it was taken in is
// dropped.
TEST_F(UserTest, PostsFromAnotherThreadWakeTheLoopInTheirOrder) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 50, 50);
    HWND gone = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 50, 50);
    constexpr WPARAM kPosts = 2000;
    std::thread early([gone] { PostMessage(gone, WM_USER + 5, 0, 0); });
    early.join();
    DestroyWindow(gone);
    std::thread poster([h] {
        for (WPARAM i = 0; i < kPosts; ++i) PostMessage(h, WM_USER + 6, i, 0);
    });
    std::vector<WPARAM> got;
    MSG m;
    while (got.size() < kPosts && GetMessage(&m, 0, 0, 0)) {
        EXPECT_NE(m.hwnd, gone);
        if (m.message == WM_USER + 6) got.push_back(m.wParam);
        DispatchMessage(&m);
    }
    poster.join();
    ASSERT_EQ(got.size(), kPosts);
    for (WPARAM i = 0; i < kPosts; ++i) ASSERT_EQ(got[i], i);
}

TEST_F(UserTest, PeekMessageLooksOrTakesWithinItsFilter) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 50, 50);
    // The window is never shown, so no WM_PAINT can turn up among the posted messages.
    PostMessage(h, WM_USER + 1, 0, 0);
    PostMessage(h, WM_USER + 2, 0, 0);
    MSG m;
    // The range WM_USER + 2 to WM_USER + 2 skips the older message. PM_NOREMOVE leaves the match
    // in its place, so WM_USER + 1 is still handed out first below. A range of 0, 0 means no limit
    // on messages.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    // A window filter takes its children's messages too, not others'.
    HWND child = MakeWindow(WS_CHILD, h, 0, 0, 5, 5);
    HWND other = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 5, 5);
    PostMessage(other, WM_USER + 3, 0, 0);
    PostMessage(child, WM_USER + 4, 0, 0);
    ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, child);
    // The message posted to other is still waiting, so FALSE here comes from the window filter and
    // not from an empty queue.
    EXPECT_FALSE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
}

TEST_F(UserTest, ValidatingAWholeSideShrinksTheUpdateRectangle) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 100, 100);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    RECT damage{10, 10, 90, 90}, top{0, 0, 100, 30}, middle{40, 40, 50, 50}, u{};
    InvalidateRect(h, &damage, FALSE);
    // top spans the full width of the damage and covers its rows 10 to 29, so what is left is
    // again a rectangle, 10,30 to 90,90. Only such a cut can be kept, since the damage is a single
    // rectangle.
    ValidateRect(h, &top);
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.top, 30);
    EXPECT_EQ(u.bottom, 90);
    ValidateRect(h, &middle);  // a hole cannot be cut from a rectangle: it stays
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.top, 30);
    ValidateRect(h, nullptr);
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(UserTest, BroadcastReachesEveryTopLevelWindowOnly) {
    EXPECT_EQ(SendMessage(HWND_BROADCAST, WM_USER + 1, 0, 0), 0);  // no windows: nothing, 0
    HWND a = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 50, 50);
    HWND b = MakeWindow(WS_POPUP | WS_CAPTION, a, 0, 0, 50, 50);
    HWND c = MakeWindow(WS_CHILD | WS_VISIBLE, a, 0, 0, 10, 10);
    // a and b were never shown and still get the broadcast. b has an owner but is a popup, hence
    // top-level; c is a child and is left out.
    EXPECT_EQ(SendMessage(HWND_BROADCAST, WM_FONTCHANGE, 0, 0), 0);
    EXPECT_EQ(Count(a, WM_FONTCHANGE), 1);
    EXPECT_EQ(Count(b, WM_FONTCHANGE), 1);
    EXPECT_EQ(Count(c, WM_FONTCHANGE), 0);
}

TEST_F(UserTest, DestroyGoesThroughOwnedWindowsAndChildrenAndFreesEverything) {
    PlatformTest_Pump();
    // The count is compared with this baseline at the end instead of with 0, so widgets that were
    // alive before the test do not matter.
    int32_t widgets = PlatformTest_LiveWidgets();
    HWND main = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VSCROLL, 0, 0, 0, 200, 200);
    HWND owned = MakeWindow(WS_POPUP | WS_CAPTION, main, 0, 0, 50, 50);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, main, 5, 5, 20, 20);
    HWND grandchild = MakeWindow(WS_CHILD | WS_VISIBLE, child, 1, 1, 5, 5);
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    EXPECT_EQ(GetParent(child), main);
    // For a popup GetParent gives the owner, for a child the window it sits in.
    EXPECT_EQ(GetParent(owned), main);
    EXPECT_TRUE(IsChild(main, grandchild));
    MessageLog().clear();
    EXPECT_TRUE(DestroyWindow(main));
    std::vector<std::pair<HWND, UINT>> order;
    for (const LoggedMessage& m : MessageLog())
        if (m.msg == WM_DESTROY || m.msg == WM_NCDESTROY) order.emplace_back(m.hwnd, m.msg);
    // Owned windows go completely first. Then WM_DESTROY runs from the main window down to the
    // grandchild, and WM_NCDESTROY comes back from the innermost outwards, so a parent's last
    // message follows those of its children.
    const std::vector<std::pair<HWND, UINT>> want = {
        {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {main, WM_DESTROY},    {child, WM_DESTROY},
        {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {main, WM_NCDESTROY}};
    EXPECT_EQ(order, want);
    for (HWND h : {main, owned, child, grandchild}) EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Window), 0);
    EXPECT_FALSE(DestroyWindow(main));
    EXPECT_EQ(PlatformTest_LiveWidgets(), widgets);
}

TEST_F(UserTest, MovingAndResizingSendWmSizeAndRedrawTheWhole) {
    HWND h = MakeWindow(WS_OVERLAPPED | WS_VSCROLL, 0, 10, 10, 200, 100);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    MessageLog().clear();
    MoveWindow(h, 30, 40, 150, 120, TRUE);
    RECT w, c, u;
    GetWindowRect(h, &w);
    EXPECT_EQ(w.left, 30);
    EXPECT_EQ(w.top, 40);
    EXPECT_EQ(w.right - w.left, 150);
    GetClientRect(h, &c);
    // The window rectangle is 150 wide and the vertical scroll bar is taken out of that. The
    // height stays 120, and WM_SIZE reports this client size rather than the window's.
    EXPECT_EQ(c.right, 150 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(c.bottom, 120);
    EXPECT_EQ(LOWORD(Last(h, WM_SIZE).lParam), c.right);
    EXPECT_EQ(HIWORD(Last(h, WM_SIZE).lParam), 120);
    // The class redraws on any change of size: all of it is damaged.
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 0);
    EXPECT_EQ(u.right, c.right);
    EXPECT_EQ(u.bottom, 120);
    // A person dragging the border does the same.
    MessageLog().clear();
    ASSERT_TRUE(PlatformTest_Resize(h, 180, 90));
    EXPECT_EQ(HIWORD(Last(h, WM_SIZE).lParam), 90);
}

TEST_F(UserTest, ResizingKeepsThePixelsBothSizesShare) {
    // Each pixel of the pattern tells where it was drawn.
    auto pattern = [](int x, int y) { return RGB(static_cast<BYTE>(x), static_cast<BYTE>(y), 7); };
    struct Case {
        int16_t w, h;
    };
    // Among them: only the height changing, down and then up.
    const Case sizes[] = {{120, 90}, {60, 40}, {200, 50}, {30, 150}, {30, 60}, {30, 170}, {220, 160}};
    // A resizable window reshapes its pixels in place, a fixed one gets new room.
    for (DWORD style : {WS_OVERLAPPEDWINDOW, WS_OVERLAPPED}) {
        HWND h = MakeWindow(style, 0, 0, 0, 100, 80);
        ShowWindow(h, SW_SHOWNORMAL);
        UpdateWindow(h);
        // The sizes are applied one after another to the same window, each starting from the one
        // before, so the pattern is drawn afresh over the current client area every time.
        for (const Case& c : sizes) {
            RECT before;
            GetClientRect(h, &before);
            HDC dc = GetDC(h);
            for (int y = 0; y < before.bottom; ++y)
                for (int x = 0; x < before.right; ++x) {
                    // Widths stay at or below 220 and heights at or below 170, so neither
                    // coordinate wraps when cut to a byte and no two pixels share a colour.
                    HBRUSH b = CreateSolidBrush(pattern(x, y));
                    RECT px{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 1),
                            static_cast<int16_t>(y + 1)};
                    FillRect(dc, &px, b);
                    DeleteObject(b);
                }
            ReleaseDC(h, dc);
            ValidateRect(h, nullptr);
            // The pixels are compared without an UpdateWindow in between: an erase would turn the
            // shared part white as well.
            ASSERT_TRUE(PlatformTest_Resize(h, c.w, c.h));
            RECT after;
            GetClientRect(h, &after);
            ASSERT_EQ(after.right, c.w);
            ASSERT_EQ(after.bottom, c.h);
            for (int y = 0; y < after.bottom; ++y)
                for (int x = 0; x < after.right; ++x) {
                    // Going from 60 x 40 to 200 x 50, pixels with x < 60 and y < 40 must keep the
                    // pattern and the rest must be white. Going from 120 x 90 to 60 x 40, every
                    // remaining pixel is shared.
                    bool shared = x < before.right && y < before.bottom;
                    ASSERT_EQ(PlatformTest_WindowPixel(h, x, y), shared ? pattern(x, y) : RGB(255, 255, 255))
                        << c.w << "x" << c.h << " at " << x << "," << y;
                }
        }
        DestroyWindow(h);
    }
}

TEST_F(UserTest, ABigWindowShowsWhatItDrewThroughPaintsScrollBarsGrabsAndAChild) {
    // A resizable window draws straight into the buffer it is shown from; a
    // fixed one keeps pixels of its own. Both must show the same.
    for (DWORD style : {WS_OVERLAPPEDWINDOW | WS_VSCROLL, WS_OVERLAPPED | WS_VSCROLL}) {
        HWND h = MakeWindow(style, 0, 0, 0, 160, 120);
        // An empty range of 0 to 0 hides the scroll bar despite WS_VSCROLL, so the box is first
        // drawn on a client of full width.
        SetScrollRange(h, SB_VERT, 0, 0, FALSE);
        ShowWindow(h, SW_SHOWNORMAL);
        UpdateWindow(h);
        HDC dc = GetDC(h);
        HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        RECT box{10, 20, 40, 30};
        FillRect(dc, &box, red);
        DeleteObject(red);
        ReleaseDC(h, dc);
        PlatformTest_Pump();
        // Compares the window's own pixels with the ones shown on screen. Only the 50 x 40 corner
        // around the box is read, which neither the scroll bar nor the child at 100,60 reaches.
        auto expectBox = [&](const char* when) {
            std::vector<uint32_t> own, shown;
            int32_t w = 0, ht = 0, sw = 0, sh = 0;
            ASSERT_TRUE(PlatformTest_WindowPixels(h, &own, &w, &ht));
            ASSERT_TRUE(PlatformTest_ShownPixels(h, &shown, &sw, &sh));
            // The two sizes must agree before the loop, because one index i is used for both
            // buffers.
            ASSERT_EQ(sw, w) << when;
            ASSERT_EQ(sh, ht) << when;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 50; ++x) {
                    bool inside = x >= 10 && x < 40 && y >= 20 && y < 30;
                    size_t i = static_cast<size_t>(y * w + x);
                    // These buffers hold red in the high colour byte, 200 being 0xC8, while RGB()
                    // puts red in the lowest. PlatformTest_WindowPixel results are compared with
                    // RGB() values, raw buffers with 0x00RRGGBB.
                    ASSERT_EQ(own[i], inside ? 0x00C80000u : 0x00FFFFFFu) << when << " at " << x << "," << y;
                    ASSERT_EQ(shown[i], own[i]) << when << " at " << x << "," << y;
                }
        };
        expectBox("drawn");
        // The bar coming and going reshapes the client, and nothing is lost.
        SetScrollRange(h, SB_VERT, 0, 10, TRUE);
        // Changing the bar damages the client. The damage is dropped so that a later pump has no
        // reason to erase the box.
        ValidateRect(h, nullptr);
        expectBox("with the bar");
        SetScrollRange(h, SB_VERT, 0, 0, TRUE);
        ValidateRect(h, nullptr);
        expectBox("without the bar");
        // A child window is shown over its parent's pixels, which stay.
        HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, h, 100, 60, 20, 20);
        PlatformTest_Pump();
        expectBox("with a child");
        dc = GetDC(h);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
        RECT more{0, 0, 5, 5};
        FillRect(dc, &more, blue);
        DeleteObject(blue);
        ReleaseDC(h, dc);
        EXPECT_EQ(PlatformTest_WindowPixel(h, 2, 2), RGB(0, 0, 200));
        DestroyWindow(child);
        DestroyWindow(h);
    }
}

TEST_F(UserTest, AWindowSizedBeforeItsFirstPaintIsWhiteAtItsLastSize) {
    // The window is resized twice while hidden, to 300 x 40 and then 140 x 260. Neither size
    // contains the other, so pixels made for the wrong one would show up in the size checks.
    HWND h = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 80);
    MoveWindow(h, 0, 0, 300, 40, FALSE);
    MoveWindow(h, 0, 0, 140, 260, FALSE);
    ShowWindow(h, SW_SHOWNORMAL);
    // Moving pixels nobody drew yet leaves white and damages the strip.
    ScrollWindow(h, 0, -7, nullptr, nullptr);
    RECT c;
    GetClientRect(h, &c);
    std::vector<uint32_t> px;
    int32_t w = 0, hgt = 0;
    ASSERT_TRUE(PlatformTest_WindowPixels(h, &px, &w, &hgt));
    ASSERT_EQ(w, c.right);
    ASSERT_EQ(hgt, c.bottom);
    ASSERT_EQ(px.size(), static_cast<size_t>(w) * static_cast<size_t>(hgt));
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == 0x00FFFFFFu; }));
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.bottom, c.bottom);
    // From then on the pixels are kept like any others.
    HDC dc = GetDC(h);
    RECT spot{3, 4, 5, 6};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &spot, red);
    DeleteObject(red);
    ReleaseDC(h, dc);
    ASSERT_TRUE(PlatformTest_Resize(h, 90, 70));
    // The spot covers x 3 to 4 and y 4 to 5, so (4,5) is its last pixel and (6,5) lies to the
    // right of it.
    EXPECT_EQ(PlatformTest_WindowPixel(h, 4, 5), RGB(255, 0, 0));
    EXPECT_EQ(PlatformTest_WindowPixel(h, 6, 5), RGB(255, 255, 255));
    DestroyWindow(h);
}

// The first paint erases pixels that were only just made. What a procedure
// draws before it lets the default erase run is erased as on any paint.
TEST_F(UserTest, TheFirstEraseCoversWhatTheProcedureDrewBeforeIt) {
    // The procedure draws once through the DC handed over in wParam and once through a DC it gets
    // itself; the default erase has to cover the spot either way.
    for (bool sameDc : {true, false}) {
        TestHandler() = [sameDc](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
            if (m != WM_ERASEBKGND) return false;
            HDC dc = sameDc ? static_cast<HDC>(w) : GetDC(h);
            RECT spot{2, 2, 6, 6};
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &spot, red);
            DeleteObject(red);
            // Only a DC the handler got itself is released; the one in wParam belongs to whoever
            // sent the message.
            if (!sameDc) ReleaseDC(h, dc);
            *r = DefWindowProc(h, m, w, l);
            return true;
        };
        HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 40, 30);
        ShowWindow(h, SW_SHOWNORMAL);
        UpdateWindow(h);
        EXPECT_EQ(PlatformTest_WindowPixel(h, 3, 3), RGB(255, 255, 255)) << (sameDc ? "same DC" : "own DC");
        TestHandler() = nullptr;
        DestroyWindow(h);
    }
}

TEST_F(UserTest, CloseDestroysThroughDefWindowProc) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 50, 50);
    // SendMessage returns after the procedure has finished, so the window must already be gone on
    // the next line.
    EXPECT_EQ(SendMessage(h, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(UserTest, ChildWindowSitsInsideItsParentsClientArea) {
    HWND main = MakeWindow(WS_OVERLAPPED, 0, 100, 100, 200, 200);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, main, 30, 40, 20, 10);
    ShowWindow(main, SW_SHOWNORMAL);
    // Both client origins are turned into screen coordinates and subtracted, so the result does
    // not depend on where the main window or its frame ended up.
    POINT p{0, 0}, q{0, 0};
    ClientToScreen(child, &p);
    ClientToScreen(main, &q);
    EXPECT_EQ(p.x - q.x, 30);
    EXPECT_EQ(p.y - q.y, 40);
    ScreenToClient(main, &p);
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    RECT r;
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 10);
}

}  // namespace

TEST_F(UserTest, DefaultGeometryCascadesAndARestoredWindowTakesItBack) {
    const int16_t fullW = GetSystemMetrics(SM_CXFULLSCREEN), fullH = GetSystemMetrics(SM_CYFULLSCREEN);
    HWND first = MakeWindow(WS_OVERLAPPEDWINDOW, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    HWND second = MakeWindow(WS_OVERLAPPEDWINDOW, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    RECT a, b;
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    // Three quarters of the work area, each next window further right and down.
    EXPECT_EQ(fullW * 3 / 4, a.right - a.left);
    EXPECT_EQ(fullH * 3 / 4, a.bottom - a.top);
    EXPECT_GT(b.left, a.left);
    EXPECT_GT(b.top, a.top);
    EXPECT_EQ(b.left - a.left, b.top - a.top);
    // Maximised, it fills the work area; restored, it is where it was shown.
    ShowWindow(first, SW_SHOWNORMAL);
    // The rectangle is read again after showing, so the restored window is compared with where it
    // really stood before being maximised.
    GetWindowRect(first, &a);
    ShowWindow(first, SW_SHOWMAXIMIZED);
    RECT m;
    GetWindowRect(first, &m);
    EXPECT_EQ(fullW, m.right - m.left);
    EXPECT_EQ(fullH, m.bottom - m.top);
    ShowWindow(first, SW_RESTORE);
    RECT r;
    GetWindowRect(first, &r);
    EXPECT_EQ((std::vector<int16_t>{a.left, a.top, a.right, a.bottom}),
              (std::vector<int16_t>{r.left, r.top, r.right, r.bottom}));
    RECT client;
    GetClientRect(first, &client);
    EXPECT_LT(client.right, fullW);
}
namespace {

// A window keeps pixels for its whole area, so none may be made larger than
// the screen with room for its frame: a popup, a dialog or a control asking
// for 32767 x 32767 pixels would take 4 GB at its first paint.
TEST_F(UserTest, NoWindowIsLargerThanTheScreenAndItsFrame) {
    // The longer screen side plus 64 for the frame serves as one limit for width and height alike.
    const int32_t most = std::max(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)) + 64;
    auto size = [](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return std::max(r.right - r.left, r.bottom - r.top);
    };
    HWND popup = MakeWindow(WS_POPUP, 0, 0, 0, 32767, 32767);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, popup, 0, 0, 32767, 32767);
    HWND later = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100);
    ASSERT_TRUE(popup && child && later);
    // The popup and the child ask for the size at creation, this one by moving, so both ways to a
    // size are held to the limit.
    MoveWindow(later, 0, 0, 32767, 32767, TRUE);
    for (HWND h : {popup, child, later}) {
        EXPECT_LE(size(h), most);
        // Being larger than 100 shows the request was cut down rather than ignored; later started
        // at exactly 100 x 100.
        EXPECT_GT(size(h), 100);
    }
    ShowWindow(popup, SW_SHOWNORMAL);
    UpdateWindow(popup);
    UpdateWindow(child);
    // The child goes with its parent, so it needs no call of its own.
    DestroyWindow(popup);
    DestroyWindow(later);
}

}  // namespace
