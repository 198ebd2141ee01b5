// Copies of screen rectangles: clipping to the screen, no leftovers, and the
// device palette of each kind of display.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dibutil.h"
#include "fakes.h"
#include "win/win.h"

namespace {

// Red is the low byte of x, green the low byte of y, and blue takes bits 4 to 11 of x ^ y, so
// columns 256 apart, alike in red, still differ in blue. Pixel (100, 52) gives 0x643405: 100 ^ 52
// is 80, and 80 >> 4 is 5.
uint32_t ScreenPattern(int x, int y) {
    return static_cast<uint32_t>(x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) >> 4 & 0xFF);
}

class Capture : public testing::Test {
protected:
    void SetUp() override {
        // Without a window system the screen is the desktop surface: paint
        // a picture on it whose every pixel tells where it is.
        HDC screen = GetDC(0);
        W = GetDeviceCaps(screen, HORZRES);
        H = GetDeviceCaps(screen, VERTRES);
        std::vector<uint32_t> px(static_cast<size_t>(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) px[static_cast<size_t>(y) * W + x] = ScreenPattern(x, y);
        HBITMAP picture = CreateBitmap(W, H, 1, 32, px.data());
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, picture);
        BitBlt(screen, 0, 0, W, H, mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before either is deleted, as GDI does not delete a
        // bitmap that is still selected.
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(picture);
        ReleaseDC(0, screen);
    }
    // Runs even after a failed ASSERT, so display values one test sets in the fakes do not stay
    // for the next.
    void TearDown() override { ResetFakes(); }

    // Compares with zero, not with a count taken earlier, so a test must free its own handles
    // before calling this.
    static void ExpectNoGdiLeft() {
        for (ObjectKind k : {ObjectKind::DC, ObjectKind::Bitmap, ObjectKind::Palette, ObjectKind::GlobalMem})
            EXPECT_EQ(PlatformLiveCount(k), 0) << "kind " << static_cast<int>(k);
    }

    int16_t W = 0, H = 0;
};

// Reads a bitmap back as 0x00RRGGBB rows, top first.
std::vector<uint32_t> Pixels(HBITMAP bm, int16_t* w, int16_t* h) {
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    *w = info.bmWidth;
    *h = info.bmHeight;
    BITMAPINFO bi{};
    // A negative height asks for the top row first, and 32 bits a pixel leave no padding between
    // rows, so pixel (x, y) is at y * width + x.
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = info.bmWidth;
    bi.bmiHeader.biHeight = -info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> px(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    HDC dc = GetDC(0);
    GetDIBits(dc, bm, 0, static_cast<UINT>(info.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(0, dc);
    return px;
}

TEST_F(Capture, ARectanglePastAnyEdgeIsClippedToTheScreen) {
    const int16_t w = W, h = H;
    struct Case {
        RECT r;
        // Worked out by hand: the left case runs from -15 to 30, loses the 15 columns before 0 and
        // keeps 30; the bottom one starts at h - 4 and keeps 4 rows.
        int16_t x, y, w, h;  // what is copied from where
    } cases[] = {
        {{10, 20, 50, 60}, 10, 20, 40, 40},
        {{-15, 20, 30, 60}, 0, 20, 30, 40},  // left
        {{10, -7, 50, 9}, 10, 0, 40, 9},     // top
        {{static_cast<int16_t>(w - 12), 5, static_cast<int16_t>(w + 30), 25},
         static_cast<int16_t>(w - 12),
         5,
         12,
         20},  // right
        {{3, static_cast<int16_t>(h - 4), 13, static_cast<int16_t>(h + 100)},
         3,
         static_cast<int16_t>(h - 4),
         10,
         4},                                                                               // bottom
        {{-1, -1, static_cast<int16_t>(w + 1), static_cast<int16_t>(h + 1)}, 0, 0, w, h},  // all four
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top << "-" << c.r.right << "," << c.r.bottom);
        const RECT before = c.r;
        HBITMAP bm = CaptureScreenBitmap(&c.r);
        ASSERT_NE(bm, 0);
        // Clipping must happen on a copy: the caller's rectangle comes back byte for byte.
        EXPECT_EQ(std::memcmp(&before, &c.r, sizeof before), 0);
        int16_t bw, bh;
        std::vector<uint32_t> px = Pixels(bm, &bw, &bh);
        ASSERT_EQ(bw, c.w);
        ASSERT_EQ(bh, c.h);
        // Wrong pixels are counted and reported once, as a copy shifted by one pixel would
        // otherwise fail thousands of times.
        int wrong = 0;
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                wrong += px[static_cast<size_t>(y) * bw + x] != ScreenPattern(c.x + x, c.y + y);
        EXPECT_EQ(wrong, 0);
        DeleteObject(bm);
        ExpectNoGdiLeft();
    }
}

TEST_F(Capture, EmptyOrOffScreenRectanglesGiveNothingAndEmptyOnesMakeNoDC) {
    // No width, no height, then left and right swapped, then top and bottom swapped: reversed
    // corners count as empty and are not put in order.
    const RECT empty[] = {{10, 10, 10, 50}, {10, 10, 50, 10}, {50, 10, 10, 40}, {10, 40, 50, 10}};
    for (const RECT& r : empty) {
        fakes.createDCCalls = 0;
        EXPECT_EQ(CaptureScreenBitmap(&r), 0);
        EXPECT_EQ(CaptureScreenDib(&r), 0);
        EXPECT_EQ(fakes.createDCCalls, 0);
    }
    // These have a size of their own but nothing left once clipped: the second ends at -10, before
    // the screen's first column.
    const RECT off[] = {{static_cast<int16_t>(W + 5), 0, static_cast<int16_t>(W + 50), 20}, {-60, -60, -10, -10}};
    for (const RECT& r : off) {
        EXPECT_EQ(CaptureScreenBitmap(&r), 0);
        EXPECT_EQ(CaptureScreenDib(&r), 0);
    }
    ExpectNoGdiLeft();
}

TEST_F(Capture, APackedDibHoldsTheScreenBottomRowFirstAndLeavesNothingBehind) {
    const RECT r{100, 50, 107, 53};
    PackedDib dib = CaptureScreenDib(&r);
    ASSERT_NE(dib, 0);
    const auto* base = static_cast<const BYTE*>(GlobalLock(dib));
    const auto* bi = reinterpret_cast<const BITMAPINFOHEADER*>(base);
    ASSERT_EQ(bi->biSize, 40u);
    ASSERT_EQ(bi->biWidth, 7);
    ASSERT_EQ(bi->biHeight, 3);
    ASSERT_EQ(bi->biBitCount, 32);
    // The display is true colour: no table, the rows follow the header.
    const BYTE* rows = base + 40;
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 7; ++x) {
            const BYTE* p = rows + row * 28 + x * 4;
            const uint32_t got = uint32_t{p[2]} << 16 | p[1] << 8 | p[0];
            EXPECT_EQ(got, ScreenPattern(100 + x, 52 - row)) << x << "," << row;
        }
    GlobalUnlock(dib);
    FreeDib(dib);
    ExpectNoGdiLeft();
}

TEST_F(Capture, TheDevicePaletteFollowsTheKindOfDisplay) {
    struct Display {
        // With NUMCOLORS at 0, the first case can get its 256 entries only from SIZEPALETTE; the
        // second has no SIZEPALETTE and falls back on NUMCOLORS; -1 means too many colours for a
        // palette.
        int16_t sizePalette, numColors;
        WORD entries;  // 0: no device palette
    } displays[] = {{256, 0, 256}, {0, 16, 16}, {0, -1, 0}};
    for (const Display& d : displays) {
        SCOPED_TRACE(testing::Message() << "SIZEPALETTE " << d.sizePalette << " NUMCOLORS " << d.numColors);
        fakes.colorCaps = true;
        fakes.sizePalette = d.sizePalette;
        fakes.numColors = d.numColors;
        HPALETTE pal = CreateDevicePalette();
        if (d.entries == 0) {
            EXPECT_EQ(pal, 0);
        } else {
            ASSERT_NE(pal, 0);
            // For a palette, GetObject writes just the number of entries, as one WORD.
            WORD n = 0;
            GetObject(pal, sizeof n, &n);
            EXPECT_EQ(n, d.entries);
            DeleteObject(pal);
        }
        // Whatever the display, the copy goes through.
        const RECT r{0, 0, 4, 4};
        PackedDib dib = CaptureScreenDib(&r);
        EXPECT_NE(dib, 0);
        FreeDib(dib);
        ExpectNoGdiLeft();
    }
}

TEST(DeviceColorCountDeathTest, ADisplayWithNoColoursStopsTheProgram) {
    // The statement runs in a child process, so its settings do not reach other tests. The pattern
    // is matched against the child's stderr, which is why the message boxes are sent there, and
    // exit code 3 must come with it.
    EXPECT_EXIT(
        {
            fakes.colorCaps = true;
            fakes.sizePalette = 0;
            fakes.numColors = 0;
            fakes.boxesToStderr = true;
            HDC dc = GetDC(0);
            DeviceColorCount(dc);
        },
        testing::ExitedWithCode(3),
        "\\[ASSERTION FAILED\\] Expression nColors, File dibutil, Line 606\n \\(style 0x2010, owner 0\\)"
        "(.|\n)*ABNORMAL PROGRAM TERMINATION");
}

}  // namespace
