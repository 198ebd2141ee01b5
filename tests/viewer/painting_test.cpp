// What the client area shows, read back from its pixels. The synthetic set
// draws in every glyph its own face and code: a solid top row, then the
// face in the left and the code in the right half of row 2, their
// complements in row 3. So each cell tells which character was drawn where.
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "mainwnd.h"
#include "win/gdi.h"
#include "wintest/counts.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

constexpr COLORREF kText = RGB(200, 30, 0);
constexpr COLORREF kBack = RGB(0, 40, 120);
constexpr int kLines = 60;
constexpr int kCharsPerLine = 20;

// Display line i of the document: kCharsPerLine characters, except that
// every seventh line is empty.
std::vector<std::pair<int, int>> LineChars(int i) {
    std::vector<std::pair<int, int>> chars;
    if (i % 7 == 1) return chars;
    for (int j = 0; j < kCharsPerLine; ++j) {
        int k = (i * 37 + j * 11) % (72 * 94);  // GB2312 rows 0xB0 to 0xF7
        chars.push_back({0xB0 + k / 94, 0xA1 + k % 94});
    }
    // Rows the sets leave out and the very first place, now and then.
    if (i % 5 == 0) chars[0] = {0xAA, 0xA1};
    if (i % 9 == 0) chars[1] = {0xA1, 0xA1};
    return chars;
}

std::string Document() {
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        for (auto [lead, trail] : LineChars(i)) {
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
        }
        text += '\n';
    }
    return text;
}

// The face (1-based) and glyph code a set with 470 places left out draws
// for a GB2312 pair.
std::pair<int, int> FaceAndCode(int lead, int trail) {
    int index = (lead - 0xA1) * 94 + (trail - 0xA1);
    if (lead >= 0xAF) index -= 470;
    return {index / 224 + 1, index % 224 + 32};
}

// The client area's pixels as they stand.
class Screen {
public:
    Screen() {
        PlatformTest_WindowPixels(MainWindow, &px_, &width_, &height_);
        GetClientRect(MainWindow, &client_);
    }
    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
        uint32_t p = px_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
        return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
    }
    const RECT& Client() const { return client_; }

    // Reads the cell whose top-left pixel is (x, y): the face and code it
    // shows, or {-1, -1} when it is no glyph of the synthetic set in the
    // expected colours.
    std::pair<int, int> Cell(int x, int y) const {
        int face = 0, code = 0, faceNot = 0, codeNot = 0;
        for (int b = 0; b < 16; ++b) {
            if (At(x + b, y) != kText || At(x + b, y + 1) != kBack) return {-1, -1};
            bool on = At(x + b, y + 2) == kText, onNot = At(x + b, y + 3) == kText;
            if (b < 8) {
                face = face << 1 | on;
                faceNot = faceNot << 1 | onNot;
            } else {
                code = code << 1 | on;
                codeNot = codeNot << 1 | onNot;
            }
        }
        if ((face ^ faceNot) != 0xFF || (code ^ codeNot) != 0xFF) return {-1, -1};
        return {face, code};
    }

private:
    std::vector<uint32_t> px_;
    int32_t width_ = 0, height_ = 0;
    RECT client_;
};

// Every whole row of the client area against the document: the cells of the
// line at x = CharWidth * (1 - HScrollPos) + 16 j with their bottom at
// (row + 1) * LineHeight, the background above them, and nothing where the
// line or the document has ended.
void ExpectShows(const char* when) {
    SCOPED_TRACE(when);
    const ViewGeometryRecord& g = ViewGeometry;
    Screen s;
    int rows = s.Client().bottom / g.LineHeight;
    for (int row = 0; row < rows; ++row) {
        int line = g.VScrollPos + row;
        int bottom = (row + 1) * g.LineHeight;
        auto chars = line < kLines ? LineChars(line) : std::vector<std::pair<int, int>>{};
        int x0 = g.CharWidth * (1 - g.HScrollPos);
        for (int j = 0; j < kCharsPerLine; ++j) {
            int x = x0 + 16 * j;
            if (x < 0 || x + 16 > s.Client().right) continue;
            if (j < static_cast<int>(chars.size())) {
                auto [face, code] = FaceAndCode(chars[j].first, chars[j].second);
                EXPECT_EQ(std::make_pair(face, code), s.Cell(x, bottom - 16)) << "line " << line << " character " << j;
                EXPECT_EQ(kBack, s.At(x, bottom - 17)) << "line " << line;
            } else {
                for (int y = bottom - 16; y < bottom; ++y)
                    ASSERT_EQ(kBack, s.At(x, y)) << "line " << line << " drew past its end";
            }
        }
        if (x0 > 0) {
            EXPECT_EQ(kBack, s.At(x0 - 1, bottom - 16)) << "left margin of line " << line;
        }
    }
}

}  // namespace

TEST(Painting, CellsSitWhereTheLayoutPutsThemAfterEveryScroll) {
    Sandbox sb({FontFile::SyntheticGbj16});
    sb.WriteIni(IniText({{"TextColorRed", "200"},
                         {"TextColorGreen", "30"},
                         {"TextColorBlue", "0"},
                         {"BkColorRed", "0"},
                         {"BkColorGreen", "40"},
                         {"BkColorBlue", "120"},
                         {"LineSpace", "5"}}));
    fs::path file = sb.AddFile("cells.gb", Document());
    EXPECT_TRUE(sb.RunChild("Cells", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, Cells) {
    CHILD_ONLY();
    const ViewGeometryRecord& g = ViewGeometry;
    auto vscroll = [](WPARAM code, LPARAM pos = 0) { SendMessage(MainWindow, WM_VSCROLL, code, pos); };
    auto hscroll = [](WPARAM code, LPARAM pos = 0) { SendMessage(MainWindow, WM_HSCROLL, code, pos); };
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [&] {
                                 ASSERT_EQ(16, g.CharWidth);
                                 ASSERT_EQ(21, g.LineHeight);
                                 // A window narrower than the lines, so they scroll sideways too.
                                 ShowWindow(MainWindow, SW_SHOWNORMAL);
                                 MoveWindow(MainWindow, 0, 0, 260, 300, TRUE);
                                 UpdateWindow(MainWindow);
                                 ExpectShows("first page");
                             },
                             [&] {
                                 vscroll(SB_LINEDOWN);
                                 vscroll(SB_LINEDOWN);
                                 ExpectShows("two lines down");
                                 hscroll(SB_LINEDOWN);
                                 UpdateWindow(MainWindow);
                                 ExpectShows("one column right");
                                 hscroll(SB_LINEDOWN);
                                 hscroll(SB_LINEDOWN);
                                 UpdateWindow(MainWindow);
                                 ExpectShows("three columns right");
                             },
                             [&] {
                                 // Jumps forward start from the line the last paint found; a jump
                                 // back walks from the top. Both must show the same lines.
                                 vscroll(SB_THUMBTRACK, 31);
                                 ExpectShows("thumb to 31");
                                 vscroll(SB_LINEDOWN);
                                 ExpectShows("one more down");
                                 vscroll(SB_THUMBTRACK, 9);
                                 ExpectShows("thumb back to 9");
                                 vscroll(SB_LINEUP);
                                 ExpectShows("one up");
                                 vscroll(SB_BOTTOM);
                                 ExpectShows("the end, with empty rows below");
                                 hscroll(SB_THUMBPOSITION, 0);
                                 UpdateWindow(MainWindow);
                                 ExpectShows("back to the left edge");
                             },
                             [&] {
                                 // New colours repaint everything, background included.
                                 ViewSettings.BkColor = RGB(255, 255, 255);
                                 SendMessage(MainWindow, WM_NEWCOLOURS, 0, 0);
                                 Screen s;
                                 EXPECT_EQ(RGB(255, 255, 255), s.At(s.Client().right - 1, s.Client().bottom - 1));
                                 EXPECT_EQ(RGB(255, 255, 255), s.At(0, 0));
                             },
                         });
    EXPECT_EQ(0, code);
}
