// What a packed DIB holds: colour-table sizes by header kind, row and image
// sizes, and the pixels themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dibutil.h"
#include "fakes.h"
#include "win/win.h"
#include "wintest/kernel.h"
#include "wintest/gdi.h"

namespace {

// One row of the colour-table check: the header's fields going in, then the expected entry count
// and table size in bytes.
struct HeaderCase {
    bool info;  // BITMAPINFOHEADER, else BITMAPCOREHEADER
    WORD bitCount;
    DWORD clrUsed;  // information headers only
    WORD colors;
    WORD paletteBytes;
};

TEST(DibHeader, ColourTableEntriesAndBytesByHeaderKind) {
    // Information headers take four bytes an entry and core headers three, so 8 bits give 256 * 4
    // = 1024 or 256 * 3 = 768. A nonzero clrUsed overrides the count the depth implies, even at 24
    // bits. The count is a 16-bit WORD, so 0x10003 comes out as 3 entries and 12 bytes.
    const HeaderCase cases[] = {
        {true, 1, 0, 2, 8},      {true, 4, 0, 16, 64},      {true, 8, 0, 256, 1024}, {true, 24, 0, 0, 0},
        {true, 32, 0, 0, 0},     {true, 16, 0, 0, 0},       {true, 0, 0, 0, 0},      {true, 8, 12, 12, 48},
        {true, 24, 12, 12, 48},  {true, 1, 0x10003, 3, 12}, {false, 1, 0, 2, 6},     {false, 4, 0, 16, 48},
        {false, 8, 0, 256, 768}, {false, 24, 0, 0, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.info ? "info" : "core") << " bits " << c.bitCount << " used "
                                        << c.clrUsed);
        BITMAPINFOHEADER bi{};
        BITMAPCOREHEADER bc{};
        // The header goes in as an untyped pointer, so the size in its first field, 40 or 12, has
        // to tell the two kinds apart.
        const void* header;
        if (c.info) {
            bi.biSize = 40;
            bi.biBitCount = c.bitCount;
            bi.biClrUsed = c.clrUsed;
            header = &bi;
        } else {
            bc.bcSize = 12;
            bc.bcBitCount = c.bitCount;
            header = &bc;
        }
        EXPECT_EQ(DibNumColors(header), c.colors);
        EXPECT_EQ(DibPaletteSize(header), c.paletteBytes);
    }
}

// A bitmap whose pixel (x, y) is a colour of its own.
uint32_t PatternPixel(int x, int y) {
    // Packed as 0xRRGGBB. Pixel (0, 1) has red 11, green 5 and blue 0, which is 0x0B0500; x and y
    // weigh differently, so swapped axes or flipped rows show up.
    return static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 | (y * 5 & 0xFF) << 8 | (x & 0xFF);
}

// Rows are filled from the top down. The caller owns the bitmap and must delete it, or the live
// counts checked at the end of a test stay above zero.
HBITMAP PatternBitmap(int16_t w, int16_t h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = PatternPixel(x, y);
    return CreateBitmap(w, h, 1, 32, px.data());
}

// One bitmap layout to report, with the padded row length and colour-table size expected from it.
struct SizeCase {
    int16_t width;
    BYTE planes, bitsPixel;
    DWORD rowBytes;
    DWORD tableBytes;
};

// The fakes and the header completion are global state. Resetting them here, and not at the end of
// each test, also covers a test that an ASSERT cuts short while a fake is on.
class DibSizes : public testing::Test {
protected:
    void TearDown() override {
        ResetFakes();
        PlatformTest_SetDibHeaderCompletion(FALSE, 0);
    }
};

// The block is header + colour table + rows rounded to 32-bit words, also
// when the platform leaves the image size for the caller to work out.
TEST_F(DibSizes, RowsAreWholeWordsAndTheBlockHoldsExactlyHeaderTableAndRows) {
    // The depth is planes * bitsPixel, and a row is rounded up to four bytes: 641 pixels at 8 bits
    // are 5128 bits, 161 words, 644 bytes.
    const SizeCase cases[] = {
        {1, 4, 1, 4, 64},   // four planes of one bit: 16 colours
        {33, 1, 1, 8, 8},   // 33 bits round up to two words
        {3, 1, 24, 12, 0},  // 9 bytes round up to 12
        {641, 1, 8, 644, 1024}, {5, 1, 32, 20, 0},
    };
    const int16_t height = 3;
    for (BOOL platformLeavesSize : {TRUE, FALSE}) {
        PlatformTest_SetDibHeaderCompletion(platformLeavesSize, 0);
        for (const SizeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << " px at " << int(c.planes * c.bitsPixel)
                                            << " bits, platform leaves size " << platformLeavesSize);
            HBITMAP bm = PatternBitmap(c.width, height);
            // Only the layout that GetObject reports changes; the bitmap itself stays 32 bits
            // deep. The fake is on just for the conversion.
            fakes.bitmapLayout = true;
            fakes.planes = c.planes;
            fakes.bitsPixel = c.bitsPixel;
            PackedDib dib = BitmapToDib(bm, 0);
            fakes.bitmapLayout = false;
            ASSERT_NE(dib, 0);
            // For the 33-pixel case this is 40 + 8 + 8 * 3 = 72 bytes, whether or not the platform
            // filled in the image size.
            EXPECT_EQ(GlobalSize(dib), 40 + c.tableBytes + c.rowBytes * height);
            auto* bi = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
            EXPECT_EQ(bi->biSize, 40u);
            EXPECT_EQ(bi->biWidth, c.width);
            EXPECT_EQ(bi->biHeight, height);
            EXPECT_EQ(bi->biBitCount, c.planes * c.bitsPixel);
            // A size the platform left at zero stays zero in the header, though the block was
            // allocated large enough for the rows.
            EXPECT_EQ(bi->biSizeImage, platformLeavesSize ? 0u : c.rowBytes * height);
            GlobalUnlock(dib);
            FreeDib(dib);
            DeleteObject(bm);
        }
    }
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), 0);
}

TEST_F(DibSizes, AShorterTableSetByThePlatformMovesTheRows) {
    // A 32-bit header has no table by default, so the 12 entries checked below can only come from
    // the platform's completion of the header.
    PlatformTest_SetDibHeaderCompletion(FALSE, 12);
    HBITMAP bm = PatternBitmap(2, 2);
    PackedDib dib = BitmapToDib(bm, 0);
    ASSERT_NE(dib, 0);
    auto* base = static_cast<BYTE*>(GlobalLock(dib));
    EXPECT_EQ(DibNumColors(base), 12);
    EXPECT_EQ(DibPaletteSize(base), 48);
    EXPECT_EQ(GlobalSize(dib), 40u + 48 + 2 * 8);
    // Bottom row first: the first pixel after the table is (0, 1).
    const BYTE* px = base + 40 + 48;
    // The colour is 0x0B0500, stored blue first, so the bytes are 0, 5, 11. Rows placed without
    // regard to the table would miss them.
    const uint32_t c = PatternPixel(0, 1);
    EXPECT_EQ(px[0], c & 0xFF);
    EXPECT_EQ(px[1], c >> 8 & 0xFF);
    EXPECT_EQ(px[2], c >> 16 & 0xFF);
    GlobalUnlock(dib);
    FreeDib(dib);
    DeleteObject(bm);
}

// Reads pixel (x, y), counted from the top, out of a packed DIB.
uint32_t DibPixel(const BYTE* dib, int x, int y) {
    const auto* bi = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    // Bits rounded up to whole 32-bit words: 6 pixels at 24 bits are 144 bits, 5 words, 20 bytes.
    const DWORD row = (static_cast<DWORD>(bi->biWidth) * bi->biBitCount + 31) / 32 * 4;
    const auto* table = reinterpret_cast<const RGBQUAD*>(dib + bi->biSize);
    const BYTE* rows = dib + bi->biSize + DibPaletteSize(dib);
    // Rows are stored bottom up, so in a picture 4 high, y = 0 reads stored row 3.
    const BYTE* r = rows + static_cast<size_t>(bi->biHeight - 1 - y) * row;
    auto quad = [](const RGBQUAD& q) { return uint32_t{q.rgbRed} << 16 | q.rgbGreen << 8 | q.rgbBlue; };
    switch (bi->biBitCount) {
    // The leftmost pixel is the highest bit: x = 2 shifts right by 5. At 4 bits the even pixel is
    // the high half of its byte.
    case 1: return quad(table[r[x / 8] >> (7 - x % 8) & 1]);
    case 4: return quad(table[x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4]);
    case 8: return quad(table[r[x]]);
    case 24: return uint32_t{r[3 * x + 2]} << 16 | r[3 * x + 1] << 8 | r[3 * x];
    default: return uint32_t{r[4 * x + 2]} << 16 | r[4 * x + 1] << 8 | r[4 * x];
    }
}

// Every depth gives back the colours of a picture drawn in colours that
// depth can hold: the table colours are what the rows' values mean.
TEST_F(DibSizes, EveryDepthGivesBackTheColoursThatItCanHold) {
    // Black and white come first because they are the two colours the 1-bit case is checked for.
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF, 0x00FF00, 0x808080};
    const int16_t w = 6, h = 4;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = colours[(x + y) % 6];
    HBITMAP bm = CreateBitmap(w, h, 1, 32, px.data());
    struct {
        BYTE bits;
        // How many of the leading colours this depth is expected to give back exactly.
        int palette;
    } depths[] = {{1, 2}, {4, 6}, {8, 6}, {24, 6}, {32, 6}};
    for (auto d : depths) {
        SCOPED_TRACE(testing::Message() << int(d.bits) << " bits");
        fakes.bitmapLayout = true;
        fakes.bitsPixel = d.bits;
        PackedDib dib = BitmapToDib(bm, 0);
        fakes.bitmapLayout = false;
        ASSERT_NE(dib, 0);
        auto* base = static_cast<BYTE*>(GlobalLock(dib));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int i = (x + y) % 6;
                // At 1 bit, pixel (2, 0) is red, which that depth cannot hold, so its value is not
                // checked.
                if (i >= d.palette) continue;
                EXPECT_EQ(DibPixel(base, x, y), colours[i]) << x << "," << y;
            }
        GlobalUnlock(dib);
        FreeDib(dib);
    }
    DeleteObject(bm);
}

TEST(BitmapToDibFailures, NoBitmapOrNoMemoryGivesNothingAndLeavesNothing) {
    EXPECT_EQ(BitmapToDib(0, 0), 0);
    HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
    // Armed after the bitmap exists, so the allocation that fails is one made by the conversion.
    PlatformTest_FailNextGlobalAllocs(1);
    EXPECT_EQ(BitmapToDib(bm, 0), 0);
    DeleteObject(bm);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), 0);
}

}  // namespace
