// PatBlt, BitBlt, StretchBlt and FillRect, read back pixel by pixel from memory bitmaps.
#include "gdi_fixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

struct SpanCase {
    int16_t x, y, w, h;
    RECT expect;  // the inverted pixels, clipped to the 8x8 canvas
};

class PatBltSpans : public GdiTest, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(PatBltSpans, InvertTheHalfOpenSpanInEitherDirection) {
    const SpanCase& c = GetParam();
    Canvas canvas(8, 8);
    ASSERT_TRUE(PatBlt(canvas.dc, c.x, c.y, c.w, c.h, DSTINVERT));
    if (c.expect.right <= c.expect.left) {
        EXPECT_EQ(canvas.Picture(kBlack).find('#'), std::string::npos);
    } else {
        EXPECT_EQ(canvas.Bounds(kWhite), c.expect);
        // Every pixel inside the bounds was inverted, none outside.
        for (int16_t y = c.expect.top; y < c.expect.bottom; ++y)
            for (int16_t x = c.expect.left; x < c.expect.right; ++x) EXPECT_EQ(canvas.At(x, y), kBlack);
    }
}

INSTANTIATE_TEST_SUITE_P(Gdi, PatBltSpans,
                         ::testing::Values(SpanCase{2, 2, 3, 2, {2, 2, 5, 4}},      // forwards
                                           SpanCase{5, 4, -3, -2, {2, 2, 5, 4}},    // both backwards: same band
                                           SpanCase{5, 2, -3, 2, {2, 2, 5, 4}},     // width backwards
                                           SpanCase{2, 4, 3, -2, {2, 2, 5, 4}},     // height backwards
                                           SpanCase{3, 3, 0, 4, {0, 0, 0, 0}},      // zero width: nothing
                                           SpanCase{3, 3, 4, 0, {0, 0, 0, 0}},      // zero height: nothing
                                           SpanCase{-2, -3, 4, 5, {0, 0, 2, 2}},    // cut at the top left
                                           SpanCase{6, 5, 300, 300, {6, 5, 8, 8}},  // cut at the bottom right
                                           SpanCase{1, 1, -20, -20, {0, 0, 1, 1}},  // backwards past the edge
                                           SpanCase{20, 20, 5, 5, {0, 0, 0, 0}}));  // wholly outside

TEST_F(GdiTest, DstInvertFlipsEveryBitAndIsItsOwnInverse) {
    Canvas canvas(6, 5, RGB(10, 20, 30));
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    RECT r{1, 1, 4, 3};
    FillRect(canvas.dc, &r, red);
    DeleteObject(red);

    PatBlt(canvas.dc, 0, 0, 5, 4, DSTINVERT);
    EXPECT_EQ(canvas.At(0, 0), RGB(245, 235, 225));
    EXPECT_EQ(canvas.At(2, 2), RGB(55, 255, 255));
    EXPECT_EQ(canvas.At(5, 4), RGB(10, 20, 30));  // outside the band
    PatBlt(canvas.dc, 5, 4, -5, -4, DSTINVERT);   // the same band, from the other corner
    EXPECT_EQ(canvas.At(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(canvas.At(2, 2), RGB(200, 0, 0));
    EXPECT_EQ(canvas.At(4, 3), RGB(10, 20, 30));
}

TEST_F(GdiTest, PatternOperationsUseTheSelectedBrush) {
    Canvas canvas(4, 4);
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    HGDIOBJ old = SelectObject(canvas.dc, green);
    EXPECT_TRUE(PatBlt(canvas.dc, 0, 0, 2, 4, PATCOPY));
    EXPECT_EQ(canvas.At(1, 3), RGB(0, 128, 0));
    EXPECT_EQ(canvas.At(2, 3), kWhite);
    EXPECT_TRUE(PatBlt(canvas.dc, 0, 0, 4, 1, PATINVERT));
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(3, 0), RGB(255, 127, 255));
    PatBlt(canvas.dc, 0, 2, 4, 1, BLACKNESS);
    PatBlt(canvas.dc, 0, 3, 4, 1, WHITENESS);
    EXPECT_EQ(canvas.At(3, 2), kBlack);
    EXPECT_EQ(canvas.At(0, 3), kWhite);

    // A hollow brush paints nothing; an operation that needs a source fails.
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(PatBlt(canvas.dc, 0, 0, 4, 4, PATCOPY));
    EXPECT_EQ(canvas.At(0, 3), kWhite);
    EXPECT_FALSE(PatBlt(canvas.dc, 0, 0, 4, 4, SRCCOPY));
    SelectObject(canvas.dc, old);
    DeleteObject(green);
}

TEST_F(GdiTest, FillRectTakesTheRectangleAsGiven) {
    Canvas canvas(5, 5);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT r{1, 1, 3, 4};
    EXPECT_EQ(FillRect(canvas.dc, &r, blue), 1);
    EXPECT_EQ(canvas.Bounds(kWhite), (RECT{1, 1, 3, 4}));
    canvas.Fill(kWhite);
    RECT inverted{3, 4, 1, 1};
    FillRect(canvas.dc, &inverted, blue);
    EXPECT_EQ(canvas.Picture(RGB(0, 0, 255)).find('#'), std::string::npos);
    EXPECT_EQ(FillRect(canvas.dc, &r, 0), 0);
    DeleteObject(blue);
}

// A 4x4 source whose pixel (x, y) is RGB(x, y, 7).
void PaintGradient(Canvas& c) {
    for (int16_t y = 0; y < 4; ++y)
        for (int16_t x = 0; x < 4; ++x) {
            HBRUSH b = CreateSolidBrush(RGB(static_cast<BYTE>(x), static_cast<BYTE>(y), 7));
            RECT r{x, y, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1)};
            FillRect(c.dc, &r, b);
            DeleteObject(b);
        }
}

TEST_F(GdiTest, BitBltCopiesAndClipsBothSides) {
    Canvas src(4, 4);
    PaintGradient(src);
    struct Case {
        int16_t x, y, w, h, xs, ys;
        RECT touched;    // destination pixels that change
        int16_t dx, dy;  // source pixel = destination pixel - (dx, dy)
    };
    const Case cases[] = {
        {1, 2, 4, 4, 0, 0, {1, 2, 5, 6}, 1, 2},      // whole source
        {-1, -1, 4, 4, 0, 0, {0, 0, 3, 3}, -1, -1},  // destination cut at its top left
        {0, 0, 4, 4, 2, 1, {0, 0, 2, 3}, -2, -1},    // source runs out: the rest stays
        {5, 5, 4, 4, 0, 0, {5, 5, 6, 6}, 5, 5},      // destination cut at its bottom right
        {2, 2, -2, -2, 2, 2, {0, 0, 2, 2}, 0, 0},    // backwards extents, both sides alike
    };
    for (const Case& c : cases) {
        Canvas dst(6, 6);
        EXPECT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, SRCCOPY));
        for (int16_t y = 0; y < 6; ++y)
            for (int16_t x = 0; x < 6; ++x) {
                bool in = x >= c.touched.left && x < c.touched.right && y >= c.touched.top && y < c.touched.bottom;
                COLORREF want = in ? RGB(static_cast<BYTE>(x - c.dx), static_cast<BYTE>(y - c.dy), 7) : kWhite;
                EXPECT_EQ(dst.At(x, y), want) << "case at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
    }
}

TEST_F(GdiTest, StretchBltRepeatsEachPixelAsASquareAndClips) {
    Canvas src(4, 4);
    PaintGradient(src);
    for (int16_t zoom : {2, 3, 4}) {
        Canvas dst(20, 20);
        // Placed at (1, 2), the part past the destination's edge cut off.
        EXPECT_TRUE(StretchBlt(dst.dc, 1, 2, int16_t(4 * zoom), int16_t(4 * zoom), src.dc, 0, 0, 4, 4, SRCCOPY));
        for (int16_t y = 0; y < 20; ++y)
            for (int16_t x = 0; x < 20; ++x) {
                const bool in = x >= 1 && x < 1 + 4 * zoom && y >= 2 && y < 2 + 4 * zoom;
                const COLORREF want = in ? RGB(static_cast<BYTE>((x - 1) / zoom), static_cast<BYTE>((y - 2) / zoom), 7)
                                         : kWhite;
                ASSERT_EQ(dst.At(x, y), want) << "zoom " << zoom << " pixel " << x << "," << y;
            }
    }
    // A source rectangle reaching past its bitmap leaves those pixels alone.
    Canvas dst(8, 8);
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 8, src.dc, 2, 2, 4, 4, SRCCOPY));
    EXPECT_EQ(dst.At(3, 3), RGB(3, 3, 7));
    EXPECT_EQ(dst.At(4, 3), kWhite);
    EXPECT_EQ(dst.At(3, 4), kWhite);
    // Mirroring is refused.
    EXPECT_FALSE(StretchBlt(dst.dc, 4, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 0, 2, SRCCOPY));
}

TEST_F(GdiTest, BitBltWithinOneBitmapMovesPixelsLikeAScroll) {
    Canvas c(4, 4);
    PaintGradient(c);
    EXPECT_TRUE(BitBlt(c.dc, 1, 1, 3, 3, c.dc, 0, 0, SRCCOPY));  // overlapping, down and right
    EXPECT_EQ(c.At(3, 3), RGB(2, 2, 7));
    EXPECT_EQ(c.At(1, 1), RGB(0, 0, 7));
    EXPECT_TRUE(BitBlt(c.dc, 0, 0, 3, 3, c.dc, 1, 1, SRCCOPY));  // and back up
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 7));
    EXPECT_EQ(c.At(2, 2), RGB(2, 2, 7));
}

TEST_F(GdiTest, BitBltConvertsBetweenMonochromeAndColour) {
    // Rows of whole 16-bit words: 1 bits are white, 0 bits black.
    const uint8_t bits[] = {0xA0, 0, 0x50, 0};  // 4x2: "#.#." / ".#.#" as white
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, bits);
    HDC monoDC = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(monoDC, mono);

    Canvas colour(4, 2);
    SetTextColor(colour.dc, RGB(255, 0, 0));  // black bits take the text colour
    SetBkColor(colour.dc, RGB(0, 0, 255));    // white bits the background colour
    BitBlt(colour.dc, 0, 0, 4, 2, monoDC, 0, 0, SRCCOPY);
    EXPECT_EQ(colour.Picture(RGB(0, 0, 255)), "#.#.|.#.#");
    EXPECT_EQ(colour.Picture(RGB(255, 0, 0)), ".#.#|#.#.");

    // Back: the source's background colour becomes white, all else black.
    SetBkColor(colour.dc, RGB(255, 0, 0));
    BitBlt(monoDC, 0, 0, 4, 2, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(monoDC, 1, 0), kWhite);
    EXPECT_EQ(GetPixel(monoDC, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(monoDC, 0, 1), kWhite);

    // Plain drawing into a monochrome bitmap lands on black or white.
    HBRUSH light = CreateSolidBrush(RGB(200, 180, 160));
    RECT r{0, 0, 4, 2};
    FillRect(monoDC, &r, light);
    EXPECT_EQ(GetPixel(monoDC, 3, 1), kWhite);
    DeleteObject(light);

    SelectObject(monoDC, old);
    DeleteDC(monoDC);
    DeleteObject(mono);
}

TEST_F(GdiTest, BitBltCombinesSourceDestinationAndBrushBitByBit) {
    Canvas src(1, 1, RGB(0x0F, 0xF0, 0x55));
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0x00, 0xAA));
    const struct {
        DWORD rop;
        COLORREF want;
    } cases[] = {
        {SRCCOPY, RGB(0x0F, 0xF0, 0x55)},   {NOTSRCCOPY, RGB(0xF0, 0x0F, 0xAA)}, {SRCPAINT, RGB(0x3F, 0xF6, 0xDD)},
        {SRCAND, RGB(0x03, 0x60, 0x44)},    {SRCINVERT, RGB(0x3C, 0x96, 0x99)},  {PATINVERT, RGB(0xCC, 0x66, 0x66)},
        {DSTINVERT, RGB(0xCC, 0x99, 0x33)}, {0x00C000CA, RGB(0x0F, 0x00, 0x00)},  // brush and source
    };
    for (const auto& c : cases) {
        Canvas dst(1, 1, RGB(0x33, 0x66, 0xCC));
        HGDIOBJ old = SelectObject(dst.dc, brush);
        EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.At(0, 0), c.want) << std::hex << c.rop;
        SelectObject(dst.dc, old);
    }
    DeleteObject(brush);
}

TEST_F(GdiTest, BitBltRefusesWhatItCannotRead) {
    Canvas dst(2, 2);
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, 0, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(0, 0, 0, 2, 2, dst.dc, 0, 0, SRCCOPY));
    // Operations without a source need none.
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, 0, 0, 0, BLACKNESS));
    EXPECT_EQ(dst.At(0, 0), kBlack);
}

}  // namespace
