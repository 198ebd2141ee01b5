// The clipboard owns the bitmap it is given: it deletes it when it is
// emptied or given another one, and refuses what it cannot take.
#include <gtest/gtest.h>

#include <cstring>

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

HGLOBAL TextBlock(const char* text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(text) + 1));
    std::strcpy(static_cast<char*>(GlobalLock(block)), text);
    GlobalUnlock(block);
    return block;
}

// Text beside the bitmap: the clipboard owns the block as it owns the
// bitmap, and each kind replaces only its own kind.
TEST(Clipboard, OwnsTheTextBlockItTakesBesideTheBitmap) {
    const int32_t blocks = PlatformLiveCount(ObjectKind::GlobalMem);
    HGLOBAL first = TextBlock("\xE4\xB8\xAD first");
    HGLOBAL second = TextBlock("second");
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, nullptr);

    EXPECT_EQ(SetClipboardData(CF_UTF8TEXT, first), 0);  // closed
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    EXPECT_EQ(SetClipboardData(CF_UTF8TEXT, first), first);
    EXPECT_EQ(SetClipboardData(CF_UTF8TEXT, 0), 0);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_UTF8TEXT), first);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);

    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(SetClipboardData(CF_UTF8TEXT, second), second);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), blocks + 1);  // the first one is freed
    EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_UTF8TEXT), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), blocks);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), 0);
}

}  // namespace
