// A platform may state any colour count when it completes a DIB header; the
// packed DIB must still hold exactly the table its header states, and the
// platform must never be asked to write more than the block holds.
#include <gtest/gtest.h>

#include "dibutil.h"
#include "win/win.h"
#include "wintest/counts.h"
#include "wintest/gdi.h"

TEST(DibFaults, AnyColourCountTheLayerStatesFitsTheBlock) {
    struct Case {
        DWORD clrUsed;
        WORD tableBytes;
    };
    // Past 16383 entries the table's 16-bit byte size wrapped (16385 gave 4
    // bytes for 256 written); the low word of 0x10000 is 0, which a 32-bit
    // count of the layer does not see.
    const Case cases[] = {{12, 48}, {300, 1024}, {16385, 1024}, {0x10000, 0}, {0x10001, 4}, {0xFFFFFFFF, 1024}};
    HDC screen = GetDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
    ReleaseDC(0, screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "biClrUsed " << c.clrUsed);
        PlatformTest_SetDibHeaderCompletion(FALSE, c.clrUsed);
        PackedDib dib = BitmapToDib(bitmap, 0);
        ASSERT_NE(dib, 0);
        const auto* base = static_cast<const BYTE*>(GlobalLock(dib));
        EXPECT_EQ(DibPaletteSize(base), c.tableBytes);
        EXPECT_EQ(GlobalSize(dib), 40u + c.tableBytes + 3 * 4 * 2);
        GlobalUnlock(dib);
        FreeDib(dib);
    }
    PlatformTest_SetDibHeaderCompletion(FALSE, 0);
    DeleteObject(bitmap);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), 0);
}
