// Device contexts and GDI objects: selection, deletion, stock objects, the
// records GetObject gives, the display and DCs of windows.
#include <cstring>

#include "gdi_fixture.h"
#include "gdi/surface.h"

namespace {

// Fetches the record through GetObject and checks that it reports 14 bytes, the size of a whole
// BITMAP here. EXPECT is used because gtest's ASSERT macros cannot stand in a function that
// returns a value, so a bad handle records a failure and the caller still gets a record.
BITMAP BitmapOf(HBITMAP b) {
    BITMAP bm{};
    EXPECT_EQ(GetObject(b, sizeof bm, &bm), 14);
    return bm;
}

TEST_F(GdiTest, FreshMemoryDCHoldsStockObjectsAndAMonochromePixel) {
    HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HBITMAP colour = CreateBitmap(3, 3, 1, 32, nullptr);

    // Each selection hands back what was there, and the first one the stock.
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    // Takes the brush out of the DC again; while selected, it could not be deleted at the end.
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
    HGDIOBJ stockBitmap = SelectObject(dc, colour);
    BITMAP bm = BitmapOf(stockBitmap);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // The returned handle proves that the colour bitmap was selected, and the swap frees it for
    // deletion.
    EXPECT_EQ(SelectObject(dc, stockBitmap), colour);
    HGDIOBJ stockFont = GetStockObject(SYSTEM_FONT);
    // Selecting the system font returns that same font, which shows that a fresh DC already held
    // it.
    EXPECT_EQ(SelectObject(dc, stockFont), stockFont);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));

    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(colour));
}

TEST_F(GdiTest, LiveCountsFollowCreationAndDeletion) {
    // Baselines are taken first, so the checks measure differences and objects that already exist
    // do not matter.
    int32_t dcs = PlatformLiveCount(ObjectKind::DC), brushes = PlatformLiveCount(ObjectKind::Brush),
            bitmaps = PlatformLiveCount(ObjectKind::Bitmap);
    HDC dc = CreateCompatibleDC(0);
    HBRUSH b = CreateSolidBrush(0);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), dcs + 1);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Brush), brushes + 1);
    // One bitmap more, not two: the monochrome pixel that comes with the memory DC is not counted.
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), bitmaps + 1);
    // Stock objects are never counted, however often they are asked for.
    GetStockObject(GRAY_BRUSH);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Brush), brushes + 1);
    DeleteObject(bmp);
    DeleteObject(b);
    DeleteDC(dc);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), dcs);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Brush), brushes);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), bitmaps);
}

TEST_F(GdiTest, StockAndSelectedObjectsCannotBeDeleted) {
    for (int16_t i :
         {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN,
          ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEFAULT_PALETTE, SYSTEM_FIXED_FONT}) {
        HGDIOBJ h = GetStockObject(i);
        ASSERT_NE(h, 0) << i;
        EXPECT_FALSE(DeleteObject(h)) << i;
        // The refused deletion must leave the stock object in place, so asking again yields the
        // same handle.
        EXPECT_EQ(GetStockObject(i), h) << i;
    }
    EXPECT_EQ(GetStockObject(9), 0);  // no such stock object
    EXPECT_EQ(GetStockObject(-1), 0);

    HDC dc = CreateCompatibleDC(0);
    HBRUSH b = CreateSolidBrush(RGB(9, 9, 9));
    HBITMAP bmp = CreateCompatibleBitmap(0, 2, 2);
    HGDIOBJ oldBrush = SelectObject(dc, b);
    HGDIOBJ oldBitmap = SelectObject(dc, bmp);
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(bmp));
    // One bitmap, one memory DC at a time; never into a DC of the screen.
    HDC other = CreateCompatibleDC(0);
    // The bitmap is still selected in the first DC, so the second one refuses it with 0.
    EXPECT_EQ(SelectObject(other, bmp), 0);
    HDC screen = GetDC(0);
    EXPECT_EQ(SelectObject(screen, bmp), 0);
    ReleaseDC(0, screen);
    DeleteDC(other);

    // Selecting the old objects back is what makes the next two deletions succeed, where the same
    // calls failed above.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_FALSE(DeleteObject(b));   // gone already
    EXPECT_FALSE(DeleteObject(dc));  // a DC is no GDI object for DeleteObject
    EXPECT_FALSE(DeleteObject(0));
    DeleteDC(dc);
}

// Nothing is selected back before DeleteDC here. Both deletions succeed only if destroying the DC
// also ended its hold on the bitmap and the brush.
TEST_F(GdiTest, DeletingADCReleasesWhatItHeld) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateCompatibleBitmap(0, 2, 2);
    HBRUSH b = CreateSolidBrush(0);
    SelectObject(dc, bmp);
    SelectObject(dc, b);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteObject(b));
}

TEST_F(GdiTest, GetObjectGivesTheRecordsOfEachKind) {
    HDC fresh = CreateCompatibleDC(0);
    struct Case {
        HBITMAP bitmap;
        // Bytes per row, padding included. At 32 bits, 17 pixels take 17 * 4 = 68 bytes; at 1 bit
        // they need 3 bytes, rounded up to 4 for whole 16-bit words; 16 pixels fit exactly in 2.
        int16_t width, height, widthBytes;
        BYTE bitsPixel;
    };
    // The bitmaps are created while this array is initialised, so the fresh DC must exist by then.
    // The loop deletes each one after checking it.
    const Case cases[] = {
        {CreateCompatibleBitmap(0, 17, 3), 17, 3, 68, 32},    // the display: true colour
        {CreateCompatibleBitmap(fresh, 17, 3), 17, 3, 4, 1},  // a fresh memory DC: monochrome, word rows
        {CreateBitmap(16, 2, 1, 1, nullptr), 16, 2, 2, 1},
    };
    for (const Case& c : cases) {
        BITMAP bm = BitmapOf(c.bitmap);
        EXPECT_EQ(bm.bmType, 0);
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        EXPECT_EQ(bm.bmWidthBytes, c.widthBytes);
        EXPECT_EQ(bm.bmPlanes, 1);
        EXPECT_EQ(bm.bmBitsPixel, c.bitsPixel);
        DeleteObject(c.bitmap);
    }
    DeleteDC(fresh);
    // A zero width and a depth of 8 bits per pixel are both refused with a null handle.
    EXPECT_EQ(CreateCompatibleBitmap(0, 0, 5), 0);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), 0);

    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    LOGBRUSH lb{};
    EXPECT_EQ(GetObject(b, sizeof lb, &lb), static_cast<int16_t>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    DeleteObject(b);

    LOGFONT lf{};
    EXPECT_EQ(GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int16_t>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, 16);
    // A short buffer gets what fits; a null one learns the size.
    BYTE two[2] = {};
    EXPECT_EQ(GetObject(GetStockObject(SYSTEM_FONT), 2, two), 2);
    EXPECT_EQ(GetObject(GetStockObject(SYSTEM_FONT), 0, nullptr), static_cast<int16_t>(sizeof lf));
    WORD entries = 0;
    // For a palette the record is just a WORD holding the number of entries, not the colours
    // themselves.
    EXPECT_EQ(GetObject(GetStockObject(DEFAULT_PALETTE), sizeof entries, &entries), 2);
    EXPECT_EQ(entries, 20);
    EXPECT_EQ(GetObject(0, sizeof lf, &lf), 0);
}

TEST_F(GdiTest, TheDisplayIsTrueColourAtNinetySixDots) {
    HDC dc = GetDC(0);
    const plat::Surface& screen = plat::DesktopSurface();
    // The resolution is read from the surface itself, so the test holds for whatever size the
    // desktop has.
    const struct {
        int16_t index, value;
    } caps[] = {{HORZRES, static_cast<int16_t>(screen.width)},
                {VERTRES, static_cast<int16_t>(screen.height)},
                {BITSPIXEL, 32},
                {PLANES, 1},
                {NUMCOLORS, -1},
                {SIZEPALETTE, 0},
                {LOGPIXELSX, 96},
                {LOGPIXELSY, 96}};
    for (const auto& c : caps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
    // Masked, so that other raster capabilities may be set without failing the test.
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    HDC mem = CreateCompatibleDC(dc);
    EXPECT_EQ(GetDeviceCaps(mem, HORZRES), screen.width);  // memory DCs answer as the display
    DeleteDC(mem);
    ReleaseDC(0, dc);
    EXPECT_EQ(GetDeviceCaps(0, HORZRES), 0);
}

TEST_F(GdiTest, DesktopDCsDrawOnTheDesktopSurface) {
    HWND desktop = GetDesktopWindow();
    ASSERT_NE(desktop, 0);
    EXPECT_EQ(GetDesktopWindow(), desktop);
    HDC a = GetDC(0);
    HDC b = GetDC(desktop);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    plat::Surface& screen = plat::DesktopSurface();
    // The desktop surface outlives this test, so the pixel at x 9, y 7 is saved and put back after
    // drawing.
    uint32_t saved = screen.Row(7)[9];
    PatBlt(a, 9, 7, 1, 1, WHITENESS);
    EXPECT_EQ(screen.Row(7)[9], 0x00FFFFFFu);
    PatBlt(b, 9, 7, 1, 1, BLACKNESS);
    // Reads through one DC what the other drew, which shows that both share the same pixels.
    EXPECT_EQ(GetPixel(a, 9, 7), RGB(0, 0, 0));
    screen.Row(7)[9] = saved;

    EXPECT_EQ(ReleaseDC(0x4321, a), 0);  // not that window's DC
    // Succeeds because the refused release above left the DC alive.
    EXPECT_EQ(ReleaseDC(0, a), 1);
    EXPECT_EQ(ReleaseDC(0, a), 0);  // released already
    EXPECT_EQ(ReleaseDC(desktop, b), 1);
    HDC mem = CreateCompatibleDC(0);
    EXPECT_EQ(ReleaseDC(0, mem), 0);  // memory DCs are deleted, not released
    DeleteDC(mem);
}

// A window of the test's own, as USER would describe it through the hooks.
struct FakeWindow {
    static constexpr HWND kHwnd = 0x7001;
    static plat::Surface surface;
    static RECT released;
    static int releases;
    // Tells GDI where a window's pixels lie. Returning false makes GetDC fail for that handle. The
    // clip is in surface pixels: a 30x20 window less 4 on each side leaves {4, 4, 26, 16}.
    static bool Target(HWND hwnd, bool whole, plat::WindowTarget* out) {
        if (hwnd != kHwnd) return false;
        out->surface = &surface;
        out->originX = whole ? 0 : 4;  // client area inset by a 4-pixel frame
        out->originY = whole ? 0 : 4;
        out->clip = whole ? RECT{0, 0, 30, 20} : RECT{4, 4, 26, 16};
        return true;
    }
    // Keeps the last touched rectangle, in surface pixels, and counts the reports.
    static void Released(HWND hwnd, const RECT& touched) {
        if (hwnd == kHwnd) {
            released = touched;
            ++releases;
        }
    }
};
plat::Surface FakeWindow::surface;
RECT FakeWindow::released;
int FakeWindow::releases = 0;

TEST_F(GdiTest, WindowDCsClipToTheClientAreaAndReportWhatTheyTouched) {
    // Sized to match the whole-window clip and cleared to 0, so a nonzero pixel later means
    // something drew there.
    FakeWindow::surface.Resize(30, 20, 0);
    plat::SetWindowSurfaceHooks(&FakeWindow::Target, &FakeWindow::Released);

    HDC dc = GetDC(FakeWindow::kHwnd);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(plat::WindowOfDC(dc), FakeWindow::kHwnd);
    PatBlt(dc, -10, 2, 100, 3, WHITENESS);                  // far wider than the client area
    EXPECT_EQ(FakeWindow::surface.Row(6)[3], 0u);           // the frame stays
    EXPECT_EQ(FakeWindow::surface.Row(6)[4], 0x00FFFFFFu);  // client x 0
    EXPECT_EQ(FakeWindow::surface.Row(6)[25], 0x00FFFFFFu);
    EXPECT_EQ(FakeWindow::surface.Row(6)[26], 0u);
    // Client y 2 plus origin 4 gives rows 6 to 8. Client x -10 to 90 becomes -6 to 94, which the
    // clip cuts to 4 to 26.
    EXPECT_EQ(plat::TouchedRect(dc), (RECT{4, 6, 26, 9}));
    EXPECT_EQ(ReleaseDC(FakeWindow::kHwnd, dc), 1);
    EXPECT_EQ(FakeWindow::releases, 1);
    EXPECT_EQ(FakeWindow::released, (RECT{4, 6, 26, 9}));

    // The window DC starts at the frame's corner, so its (0, 0) is surface pixel (0, 0).
    HDC whole = GetWindowDC(FakeWindow::kHwnd);
    PatBlt(whole, 0, 0, 1, 1, WHITENESS);
    EXPECT_EQ(FakeWindow::surface.Row(0)[0], 0x00FFFFFFu);
    DeleteDC(whole);  // deleting reports too
    EXPECT_EQ(FakeWindow::releases, 2);
    EXPECT_EQ(FakeWindow::released, (RECT{0, 0, 1, 1}));

    EXPECT_EQ(GetDC(0x7002), 0);  // a handle USER does not know
    // Unhooked once both DCs are gone, so later tests do not reach this window.
    plat::SetWindowSurfaceHooks(nullptr, nullptr);
    EXPECT_EQ(GetDC(FakeWindow::kHwnd), 0);
}

}  // namespace
