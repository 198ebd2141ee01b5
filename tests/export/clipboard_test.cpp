// The clipboard owns the bitmap it is given: it deletes it when it is
// emptied or given another one, and refuses what it cannot take.
#include <gtest/gtest.h>

#include "wintest/counts.h"
#include "win/win.h"

namespace {

TEST(Clipboard, OwnsTheBitmapItTakesAndDeletesItWhenReplacedOrEmptied) {
    HBITMAP first = CreateBitmap(3, 2, 1, 32, nullptr);
    HBITMAP second = CreateBitmap(5, 4, 1, 32, nullptr);

    // Closed, it takes nothing: the bitmap stays the caller's.
    EXPECT_EQ(SetClipboardData(CF_BITMAP, first), 0);
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(OpenClipboard(0));
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), 0);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_BITMAP, first), first);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_BITMAP), first);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), 2);

    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), 1);  // the first one is gone
    EXPECT_EQ(SetClipboardData(CF_BITMAP, second), second);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_BITMAP), second);

    // A bitmap held by a DC cannot be given away.
    HDC mem = CreateCompatibleDC(0);
    HBITMAP held = CreateBitmap(2, 2, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(mem, held);
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(SetClipboardData(CF_BITMAP, held), 0);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(held);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), second);

    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_BITMAP), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), 0);
}

}  // namespace
