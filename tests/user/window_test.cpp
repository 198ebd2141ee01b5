// Windows and their messages: creation, showing, painting, destruction.
#include <gtest/gtest.h>

#include <vector>

#include "user_fixture.h"

namespace {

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
