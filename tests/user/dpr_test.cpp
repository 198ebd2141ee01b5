// On a screen of device pixel ratio 2 the surface is shown scaled by the
// whole ratio without smoothing, so one surface pixel is a sharp 2x2 block.
#include <gtest/gtest.h>

#include <cstdlib>

#include "user_fixture.h"

namespace {

TEST_F(UserTest, DenseScreenShowsEverySurfacePixelAsASharpBlock) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 40, 30);
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    HDC dc = GetDC(h);
    PatBlt(dc, 5, 4, 1, 1, BLACKNESS);
    ReleaseDC(h, dc);
    RECT r;
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 40);  // sizes stay in logical pixels
    std::vector<uint32_t> px;
    int32_t w = 0, ht = 0;
    ASSERT_TRUE(PlatformTest_ShownPixels(h, &px, &w, &ht));
    ASSERT_EQ(w, 80);
    ASSERT_EQ(ht, 60);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y * w + x)]; };
    for (int y = 7; y <= 10; ++y)
        for (int x = 9; x <= 12; ++x) {
            bool inside = x >= 10 && x <= 11 && y >= 8 && y <= 9;
            EXPECT_EQ(at(x, y), inside ? 0u : 0x00FFFFFFu) << x << "," << y;
        }
}

}  // namespace

int main(int argc, char** argv) {
    // Before the layer starts Qt: a screen of ratio 2, nobody to see it.
    setenv("QT_SCALE_FACTOR", "2", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
