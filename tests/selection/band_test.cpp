// The selection band: what is inverted on the screen after every step of a
// drag, and how the band and the copy commands follow presses, releases,
// focus loss and repaints.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "document/globals.h"
#include "menu.h"
#include "selection.h"
#include "wintest/counts.h"
#include "wintest/user.h"
#include "win/win.h"

namespace {

constexpr int16_t kW = 64, kH = 48;

// A picture whose every pixel differs from its neighbours, so an inversion
// anywhere shows.
uint32_t Base(int x, int y) {
    return static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 | ((x + y) * 3 & 0xFF);
}

HBITMAP g_picture = 0;

// The main window's share of the procedure: the band's handlers and its
// paint step, over a picture.
extern "C" LRESULT BandProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_LBUTTONDOWN: return OnLButtonDown(h, m, w, l);
    case WM_MOUSEMOVE: return OnMouseMove(h, m, w, l);
    case WM_LBUTTONUP: return OnLButtonUp(h, m, w, l);
    case WM_KILLFOCUS: return OnKillFocus(h);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, g_picture);
        BitBlt(dc, 0, 0, kW, kH, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        SelectionPaintStep(h, &ps.rcPaint);
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProc(h, m, w, l);
    }
}

struct Band {  // a rectangle with corners in any order
    int l, t, r, b;
    bool Has(int x, int y) const {
        return x >= std::min(l, r) && x < std::max(l, r) && y >= std::min(t, b) && y < std::max(t, b);
    }
};

class BandTest : public testing::Test {
protected:
    void SetUp() override {
        std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = Base(x, y);
        g_picture = CreateBitmap(kW, kH, 1, 32, px.data());

        WNDCLASS wc{};
        wc.lpfnWndProc = &BandProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "BandTest";
        RegisterClass(&wc);
        hwnd = CreateWindow("BandTest", "band", WS_OVERLAPPED | WS_VISIBLE, 40, 40, kW, kH, 0, 0, 0, nullptr);
        MainWindow = hwnd;
        // The client is exactly the picture.
        RECT outer{}, client{};
        GetWindowRect(hwnd, &outer);
        GetClientRect(hwnd, &client);
        MoveWindow(hwnd, outer.left, outer.top, static_cast<int16_t>(2 * kW - client.right),
                   static_cast<int16_t>(2 * kH - client.bottom), TRUE);
        SetFocus(hwnd);
        UpdateWindow(hwnd);
        PlatformTest_Pump();

        PopupMenu = CreatePopupMenu();
        AppendMenu(PopupMenu, MF_STRING | MF_GRAYED, IDM_TO_CLIPBOARD, "to C&lipboard");
        AppendMenu(PopupMenu, MF_STRING | MF_GRAYED, IDM_TO_DIB, "to .&DIB file");
        Selection = SelectionBand{};
    }
    void TearDown() override {
        ReleaseCapture();
        DestroyWindow(hwnd);
        DestroyMenu(PopupMenu);
        DeleteObject(g_picture);
        MainWindow = 0;
        PlatformTest_Pump();
        EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), 0);
        EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), 0);
    }

    static LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
    void Press(int x, int y, WPARAM keys = MK_LBUTTON) { SendMessage(hwnd, WM_LBUTTONDOWN, keys, At(x, y)); }
    void Move(int x, int y) { SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(x, y)); }
    void Release(int x, int y) { SendMessage(hwnd, WM_LBUTTONUP, 0, At(x, y)); }

    std::vector<uint32_t> Screen() const {
        HDC dc = GetDC(hwnd);
        HBITMAP copy = CreateCompatibleBitmap(dc, kW, kH);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, copy);
        BitBlt(mem, 0, 0, kW, kH, dc, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{40, kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
        GetDIBits(dc, copy, 0, kH, px.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(hwnd, dc);
        DeleteObject(copy);
        return px;
    }

    // Number of pixels that are not what the band (or none) says.
    int Misfits(const Band* band) const {
        std::vector<uint32_t> px = Screen();
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t want = band && band->Has(x, y) ? ~Base(x, y) & 0xFFFFFF : Base(x, y);
                wrong += px[static_cast<size_t>(y) * kW + x] != want;
            }
        return wrong;
    }
    int Misfits(const Band& band) const { return Misfits(&band); }
    int MisfitsOfNoBand() const { return Misfits(nullptr); }

    static bool Grayed(UINT id) { return (GetMenuState(PopupMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
    static bool CopyCommandsGrayed() { return Grayed(IDM_TO_CLIPBOARD) && Grayed(IDM_TO_DIB); }
    static bool CopyCommandsEnabled() { return !Grayed(IDM_TO_CLIPBOARD) && !Grayed(IDM_TO_DIB); }

    HWND hwnd = 0;
};

// Random drags that cross the anchor in x, in y and in both: after every
// step the inverted pixels are exactly the band of the anchor and the last
// point, and inverting that band again gives the picture back.
TEST_F(BandTest, EveryStepOfADragShowsExactlyTheBandOfAnchorAndLastPoint) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto coord = [&](int limit) { return std::uniform_int_distribution<int>(-8, limit + 8)(rng); };
        const int ax = std::uniform_int_distribution<int>(8, kW - 8)(rng);
        const int ay = std::uniform_int_distribution<int>(8, kH - 8)(rng);
        Press(ax, ay);
        ASSERT_EQ(MisfitsOfNoBand(), 0);
        int x = ax, y = ay;
        for (int step = 0; step < 14; ++step) {
            const int kind = step % 4;  // free, across in x, across in y, across in both
            int nx = coord(kW), ny = coord(kH);
            if (kind == 1 || kind == 3) nx = ax + (ax - x) + (x == ax ? 5 : 0);
            if (kind == 2 || kind == 3) ny = ay + (ay - y) + (y == ay ? 3 : 0);
            x = nx, y = ny;
            Move(x, y);
            const Band band{ax, ay, x, y};
            ASSERT_EQ(Misfits(band), 0) << "step " << step << " to " << x << "," << y;
            DrawBand(hwnd, &Selection.Rect);
            ASSERT_EQ(MisfitsOfNoBand(), 0) << "step " << step;
            DrawBand(hwnd, &Selection.Rect);
        }
        Release(x, y);
        const Band band{ax, ay, x, y};
        EXPECT_EQ(Misfits(band), 0);
        EXPECT_LE(Selection.Rect.left, Selection.Rect.right);
        EXPECT_LE(Selection.Rect.top, Selection.Rect.bottom);
        EXPECT_EQ(Selection.Dragging, 0);
        EXPECT_EQ(GetCapture(), 0);
        // A selection is any band of some area, on the screen or not.
        EXPECT_EQ(CopyCommandsEnabled(), x != ax && y != ay);
        ClearSelection(hwnd);
        ASSERT_EQ(MisfitsOfNoBand(), 0);
        EXPECT_TRUE(CopyCommandsGrayed());
    }
}

TEST_F(BandTest, AClickWithoutMovingSelectsNothing) {
    Press(20, 20);
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_EQ(Selection.Dragging, 1);
    Release(20, 20);
    EXPECT_EQ(MisfitsOfNoBand(), 0);
    EXPECT_TRUE(IsRectEmpty(&Selection.Rect));
    EXPECT_TRUE(CopyCommandsGrayed());
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(BandTest, APressOverASelectionErasesItAndGraysTheCommandsFirst) {
    Press(10, 10);
    Move(30, 25);
    Release(30, 25);
    ASSERT_TRUE(CopyCommandsEnabled());
    Press(40, 30);
    EXPECT_EQ(MisfitsOfNoBand(), 0);
    EXPECT_TRUE(CopyCommandsGrayed());
    Move(50, 40);
    EXPECT_EQ(Misfits(Band{40, 30, 50, 40}), 0);
}

TEST_F(BandTest, AShiftPressAnchorsTheBandAtTheClientOrigin) {
    // With and without a selection before it.
    Press(20, 15, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(Misfits(Band{0, 0, 20, 15}), 0);
    Move(30, 10);
    Release(30, 10);
    EXPECT_EQ(Misfits(Band{0, 0, 30, 10}), 0);
    EXPECT_TRUE(CopyCommandsEnabled());
    Press(12, 40, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(Misfits(Band{0, 0, 12, 40}), 0);
    EXPECT_TRUE(CopyCommandsGrayed());
}

TEST_F(BandTest, LosingTheFocusMidDragClearsTheBandButTheDragGoesOnFromTheOrigin) {
    Press(30, 30);
    Move(45, 40);
    SendMessage(hwnd, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(MisfitsOfNoBand(), 0);
    EXPECT_TRUE(IsRectEmpty(&Selection.Rect));
    EXPECT_EQ(Selection.Dragging, 1);
    EXPECT_EQ(GetCapture(), hwnd);
    Move(20, 10);
    EXPECT_EQ(Misfits(Band{0, 0, 20, 10}), 0);
    Release(20, 10);
    EXPECT_TRUE(CopyCommandsEnabled());
}

TEST_F(BandTest, AReleaseWithoutAPressEnablesOnlyWhatIsStillSelected) {
    Release(30, 30);
    EXPECT_EQ(Selection.Dragging, 0);
    EXPECT_TRUE(CopyCommandsGrayed());
    EXPECT_EQ(MisfitsOfNoBand(), 0);

    Press(5, 5);
    Move(25, 20);
    Release(25, 20);
    SetCapture(hwnd);  // held by someone else's doing: a stray release leaves it
    Release(50, 40);
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_TRUE(CopyCommandsEnabled());
    EXPECT_EQ(Misfits(Band{5, 5, 25, 20}), 0);
}

TEST_F(BandTest, MovesOutsideTheClientAreTakenAsTheyCome) {
    Press(30, 20);
    Move(-20, 90);
    EXPECT_EQ(Selection.Rect.right, -20);
    EXPECT_EQ(Selection.Rect.bottom, 90);
    EXPECT_EQ(Misfits(Band{30, 20, -20, 90}), 0);
    Release(-20, 90);
    EXPECT_EQ(Selection.Rect.left, -20);
    EXPECT_EQ(Selection.Rect.right, 30);
    EXPECT_EQ(Selection.Rect.bottom, 90);
    EXPECT_TRUE(CopyCommandsEnabled());
}

// A repaint puts the band back over the fresh picture. In mid-drag it also
// orders the corners, so where the drag went left or up, the corner that
// was moving becomes the anchor; a paint of part of the band keeps the
// rest of it.
TEST_F(BandTest, RepaintsShowTheBandAgainAndOrderTheCornersInMidDrag) {
    Press(40, 30);
    Move(10, 35);  // left of the anchor, below it
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    EXPECT_EQ(Misfits(Band{10, 30, 40, 35}), 0);
    EXPECT_EQ(Selection.Rect.left, 10);
    EXPECT_EQ(Selection.Rect.right, 40);
    Move(50, 45);  // the anchor is now (10, 30)
    EXPECT_EQ(Misfits(Band{10, 30, 50, 45}), 0);
    Release(50, 45);

    const RECT part{0, 0, 30, 38};
    InvalidateRect(hwnd, &part, TRUE);
    UpdateWindow(hwnd);
    EXPECT_EQ(Misfits(Band{10, 30, 50, 45}), 0);
    const RECT outside{55, 0, 64, 10};
    InvalidateRect(hwnd, &outside, TRUE);
    UpdateWindow(hwnd);
    EXPECT_EQ(Misfits(Band{10, 30, 50, 45}), 0);
}

TEST_F(BandTest, BandToScreenConvertsBothCornersOfTheMainWindow) {
    RECT r{3, 4, 20, 30};
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    BandToScreen(&r);
    EXPECT_EQ(r.left, origin.x + 3);
    EXPECT_EQ(r.top, origin.y + 4);
    EXPECT_EQ(r.right, origin.x + 20);
    EXPECT_EQ(r.bottom, origin.y + 30);
}

}  // namespace
