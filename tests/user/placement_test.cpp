// Window placement: the normal rectangle and show state kept and given back,
// a remembered rectangle held to the work area.
#include "user_fixture.h"

namespace {

std::vector<int16_t> Corners(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

WINDOWPLACEMENT Placement(RECT normal, UINT showCmd) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    p.showCmd = showCmd;
    p.rcNormalPosition = normal;
    return p;
}

}  // namespace

TEST_F(UserTest, PlacementKeepsTheNormalRectangleWhileMaximised) {
    HWND w = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 40, 30, 300, 200);
    WINDOWPLACEMENT normal = Placement(RECT{60, 50, 460, 350}, SW_SHOWNORMAL);
    ASSERT_TRUE(SetWindowPlacement(w, &normal));
    EXPECT_TRUE(IsWindowVisible(w));
    WINDOWPLACEMENT got{};
    ASSERT_TRUE(GetWindowPlacement(w, &got));
    EXPECT_EQ(got.showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(Corners(got.rcNormalPosition), (std::vector<int16_t>{60, 50, 460, 350}));

    // Shown maximised it fills the work area, and still names the rectangle
    // it goes back to; set maximised from the start, the same.
    ShowWindow(w, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(GetWindowPlacement(w, &got));
    EXPECT_EQ(got.showCmd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(Corners(got.rcNormalPosition), (std::vector<int16_t>{60, 50, 460, 350}));

    HWND fresh = MakeWindow(WS_OVERLAPPEDWINDOW, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    WINDOWPLACEMENT maximised = Placement(RECT{70, 80, 370, 280}, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(SetWindowPlacement(fresh, &maximised));
    ASSERT_TRUE(GetWindowPlacement(fresh, &got));
    EXPECT_EQ(got.showCmd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(Corners(got.rcNormalPosition), (std::vector<int16_t>{70, 80, 370, 280}));
    ShowWindow(fresh, SW_RESTORE);
    RECT r;
    GetWindowRect(fresh, &r);
    EXPECT_EQ(Corners(r), (std::vector<int16_t>{70, 80, 370, 280}));

    EXPECT_FALSE(GetWindowPlacement(0, &got));
    HWND child = MakeWindow(WS_CHILD, w, 0, 0, 10, 10);
    EXPECT_FALSE(SetWindowPlacement(child, &normal));
}

TEST_F(UserTest, ARememberedRectangleIsHeldToTheWorkArea) {
    // The work area of the offscreen screen starts at its corner. The frame
    // around the rectangle (a few pixels here) must fit too, so a rectangle
    // moved to an edge stops that much short of it.
    const int16_t aw = GetSystemMetrics(SM_CXFULLSCREEN), ah = GetSystemMetrics(SM_CYFULLSCREEN);
    constexpr int16_t kFrame = 8;
    struct Case {
        const char* what;
        RECT asked;
        bool keepsSize;
    };
    const Case cases[] = {
        {"inside stays", {10, 10, 210, 110}, true},
        {"past the right and bottom moves back", {int16_t(aw - 50), int16_t(ah - 20), int16_t(aw + 150), int16_t(ah + 80)},
         true},
        {"left of and above the screen", {-3000, -2000, -2800, -1900}, true},
        {"larger than the area shrinks to it", {-10, 0, int16_t(2 * aw), int16_t(3 * ah)}, false},
    };
    for (const Case& c : cases) {
        // Shown once, so its frame is known.
        HWND w = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT);
        WINDOWPLACEMENT p = Placement(c.asked, SW_SHOWNORMAL);
        ASSERT_TRUE(SetWindowPlacement(w, &p));
        RECT got;
        GetWindowRect(w, &got);
        EXPECT_GE(got.left, 0) << c.what;
        EXPECT_GE(got.top, 0) << c.what;
        EXPECT_LE(got.right, aw) << c.what;
        EXPECT_LE(got.bottom, ah) << c.what;
        if (c.what == cases[0].what) {
            EXPECT_EQ(Corners(got), Corners(c.asked));
        }
        if (c.keepsSize) {
            EXPECT_EQ(got.right - got.left, c.asked.right - c.asked.left) << c.what;
            EXPECT_EQ(got.bottom - got.top, c.asked.bottom - c.asked.top) << c.what;
        } else {
            EXPECT_GE(got.right - got.left, aw - 2 * kFrame) << c.what;
            EXPECT_GE(got.bottom - got.top, ah - 2 * kFrame) << c.what;
        }
        // At an edge it was moved to, the frame is all that stands between.
        if (c.asked.left < 0) {
            EXPECT_LE(got.left, kFrame) << c.what;
        }
        if (c.asked.right > aw) {
            EXPECT_GE(got.right, aw - kFrame) << c.what;
        }
    }
}

TEST_F(UserTest, DeleteMenuRemovesAnItemOrAPopupWithItsItems) {
    HMENU top = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, 0, 7, "seven");
    AppendMenu(top, 0, 1, "one");
    AppendMenu(top, MF_POPUP, sub, "sub");
    AppendMenu(top, 0, 2, "two");
    EXPECT_TRUE(DeleteMenu(top, 7, MF_BYCOMMAND));  // found inside the pop-up
    EXPECT_EQ(GetMenuItemCount(sub), 0);
    EXPECT_TRUE(DeleteMenu(top, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemID(top, 0), 0xFFFFu);  // the pop-up is first now
    EXPECT_TRUE(DeleteMenu(top, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_EQ(GetMenuItemCount(top), 1);
    EXPECT_EQ(GetMenuItemID(top, 0), 2u);
    EXPECT_FALSE(DeleteMenu(top, 5, MF_BYPOSITION));
    EXPECT_FALSE(DeleteMenu(top, 9, MF_BYCOMMAND));
    DestroyMenu(top);
}
