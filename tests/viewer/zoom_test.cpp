// Zoom and Fit Window: the text drawn 1 to 4 times its size, pixel for
// pixel as squares of the plain paint; the band and its text at zoom 2; the
// line width following the window.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cliptext.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "mainwnd.h"
#include "menu.h"
#include "wintest/answerer.h"
#include "wintest/user.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

struct Pixels {
    std::vector<uint32_t> px;
    int32_t width = 0, height = 0;
    uint32_t At(int32_t x, int32_t y) const { return px[static_cast<size_t>(y * width + x)]; }
};

Pixels Grab() {
    UpdateWindow(MainWindow);
    Pixels p;
    PlatformTest_WindowPixels(MainWindow, &p.px, &p.width, &p.height);
    return p;
}

void Command(WORD id) { SendMessage(MainWindow, WM_COMMAND, id, 0); }

}  // namespace

TEST(Zoom, EachZoomPaintsThePlainPixelsAsSquares) {
    Sandbox sb({FontFile::Gbj16});
    // Chinese characters and letters over several lines, some of them wide.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "\xB0\xA1\xD6\xD0 zoom " + std::to_string(i) + " \xCE\xC4\xD7\xD6\n";
    fs::path file = sb.AddFile("z.gb", text);
    ASSERT_TRUE(sb.RunChild("ZoomPixels", {{"ORVANE_FILE", file.string()}}));
    // The zoom is kept for the next run.
    std::ifstream state(sb.Root() / "state" / "orvane" / "state.ini");
    std::string all((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("[view]\nZoom=3\n"), std::string::npos) << all;
}

TEST(InChild, ZoomPixels) {
    CHILD_ONLY();
    Pixels plain;
    int16_t baseWidth = 0, baseHeight = 0;
    // Ctrl with '=', as a person zooms in; the program's loop takes the key.
    auto zoomIn = [] {
        PlatformTest_Key(MainWindow, VK_CONTROL, true);
        PlatformTest_Key(MainWindow, VK_OEM_PLUS, true, false, MK_CONTROL);
        PlatformTest_Key(MainWindow, VK_OEM_PLUS, false, false, MK_CONTROL);
        PlatformTest_Key(MainWindow, VK_CONTROL, false);
    };
    std::vector<Step> steps = {[&] {
        MoveWindow(MainWindow, 0, 0, 640, 480, TRUE);
        plain = Grab();
        baseWidth = ViewGeometry.CharWidth;
        baseHeight = ViewGeometry.LineHeight;
        zoomIn();
    }};
    for (int16_t zoom = 2; zoom <= 4; ++zoom)
        steps.push_back([&, zoom] {
            ASSERT_EQ(ViewGeometry.Zoom, zoom);
            EXPECT_EQ(ViewGeometry.CharWidth, baseWidth * zoom);
            EXPECT_EQ(ViewGeometry.LineHeight, baseHeight * zoom);
            const Pixels zoomed = Grab();
            ASSERT_EQ(zoomed.width, plain.width);
            int32_t ink = 0, wrong = 0;
            for (int32_t y = 0; y < zoomed.height; ++y)
                for (int32_t x = 0; x < zoomed.width; ++x) {
                    const uint32_t want = plain.At(x / zoom, y / zoom) & 0xFFFFFFu;
                    const uint32_t got = zoomed.At(x, y) & 0xFFFFFFu;
                    if (got != want) ++wrong;
                    if (got != 0xFFFFFFu) ++ink;
                }
            EXPECT_EQ(wrong, 0) << "zoom " << zoom;
            EXPECT_GT(ink, 1000) << "zoom " << zoom;
            zoomIn();
        });
    steps.push_back([&] {
        // No further than 4; Ctrl+minus goes back one step.
        EXPECT_EQ(ViewGeometry.Zoom, 4);
        Command(IDM_ZOOMOUT);
        EXPECT_EQ(ViewGeometry.Zoom, 3);
    });
    EXPECT_EQ(0, RunViewer({ChildArg("ORVANE_FILE")}, steps));
}

TEST(Zoom, TheBandAndItsTextAreInZoomedPixelsAndFitWindowFollowsTheWidth) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("z.gb", "\xB0\xA1\xD6\xD0xy\n\xCE\xC4\xD7\xD6\n");
    ASSERT_TRUE(sb.RunChild("ZoomBandAndFit", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, ZoomBandAndFit) {
    CHILD_ONLY();
    int code = RunViewer(
        {ChildArg("ORVANE_FILE")},
        {[&] {
             Command(IDM_ZOOMIN);
             ASSERT_EQ(ViewGeometry.Zoom, 2);
             // The set's characters are 16 pixels wide, letters 8; at zoom 2
             // the text starts 32 pixels in, each character 32 wide, each
             // letter 16.
             ASSERT_EQ(ViewGeometry.CharWidth, 32);
             const int16_t lh = ViewGeometry.LineHeight;
             HDC dc = GetDC(MainWindow);
             EXPECT_EQ(SelectionText(dc, RECT{66, 2, 94, static_cast<int16_t>(lh - 2)}), "\xE4\xB8\xAD");
             EXPECT_EQ(SelectionText(dc, RECT{98, 2, 126, static_cast<int16_t>(lh - 2)}), "xy");
             EXPECT_EQ(SelectionText(dc, RECT{32, 2, 96, static_cast<int16_t>(2 * lh - 2)}),
                       "\xE5\x95\x8A\xE4\xB8\xAD\n\xE6\x96\x87\xE5\xAD\x97");
             ReleaseDC(MainWindow, dc);

             // Fit Window: the most bytes of 8 pixels (times the zoom) after
             // the margin of one character, an even count, leaving the one
             // character more that the horizontal range keeps.
             Command(IDM_FITWINDOW);
             EXPECT_TRUE(GetMenuState(PopupMenu, IDM_FITWINDOW, MF_BYCOMMAND) & MF_CHECKED);
             struct Case {
                 int16_t width, zoom, bytes;
             };
             for (const Case c : {Case{600, 1, 70}, Case{607, 1, 70}, Case{616, 1, 72}, Case{600, 2, 32},
                                  Case{600, 4, 14}, Case{64, 1, 4}, Case{20, 1, 2}, Case{300, 3, 8}}) {
                 while (ViewGeometry.Zoom < c.zoom) Command(IDM_ZOOMIN);
                 while (ViewGeometry.Zoom > c.zoom) Command(IDM_ZOOMOUT);
                 MoveWindow(MainWindow, 0, 0, c.width, 600, TRUE);
                 PlatformTest_Pump();
                 RECT client;
                 GetClientRect(MainWindow, &client);
                 ASSERT_EQ(client.right, c.width) << "no scroll bar takes a part of it";
                 EXPECT_EQ(ViewSettings.BytePerLine, c.bytes) << c.width << " at zoom " << c.zoom;
             }
             Command(IDM_FITWINDOW);
             MoveWindow(MainWindow, 0, 0, 500, 600, TRUE);
             EXPECT_EQ(ViewSettings.BytePerLine, 8) << "unchecked, the width stays";
         }});
    EXPECT_EQ(0, code);
}

// A text wider than the window, fitted to it, needs no horizontal scrolling:
// its widest display line ends where the range would begin.
TEST(Zoom, AFittedTextLeavesNothingToScrollSideways) {
    Sandbox sb({FontFile::Gbj16});
    fs::path file = sb.AddFile("wide.gb", std::string(200, 'x') + "\n");
    ASSERT_TRUE(sb.RunChild("FittedTextHasNoSidewaysRange", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, FittedTextHasNoSidewaysRange) {
    CHILD_ONLY();
    int code = RunViewer({ChildArg("ORVANE_FILE")}, {[&] {
                             Command(IDM_FITWINDOW);
                             for (const int16_t width : {600, 607, 616, 333}) {
                                 for (int16_t zoom = 1; zoom <= 3; ++zoom) {
                                     while (ViewGeometry.Zoom < zoom) Command(IDM_ZOOMIN);
                                     while (ViewGeometry.Zoom > zoom) Command(IDM_ZOOMOUT);
                                     MoveWindow(MainWindow, 0, 0, width, 600, TRUE);
                                     PlatformTest_Pump();
                                     EXPECT_EQ(TextDocument.Width, 8 * ViewSettings.BytePerLine);
                                     EXPECT_EQ(ViewGeometry.HScrollMax, 0) << width << " at zoom " << zoom;
                                 }
                             }
                         }});
    EXPECT_EQ(0, code);
}
