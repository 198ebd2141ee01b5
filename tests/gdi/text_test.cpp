// TextOut and text extents in a real bitmap face, checked pixel by pixel
// against FreeType's own rendering of the same .FON file.
#include <cstring>
#include <filesystem>
#include <memory>

#include "ft_reference.h"
#include "gdi_fixture.h"
#include "gdi/objects.h"
#include "support/tempdir.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 0, 0);
constexpr COLORREF kPaper = RGB(0, 0, 160);

class TextTest : public GdiTest {
protected:
    void Use(const char* file) {
        path_ = std::string(WINE_FONT_DIR) + "/" + file;
        if (!std::filesystem::exists(path_)) GTEST_SKIP() << path_ << " is not installed (fonts-wine)";
        ref_ = std::make_unique<FtFace>(path_, 0);
        ASSERT_TRUE(ref_->ok());
        ASSERT_GT(AddFontResource(path_.c_str()), 0);
        LOGFONT lf{};
        lf.lfHeight = static_cast<int16_t>(ref_->header.pixel_height);
        std::strncpy(lf.lfFaceName, ref_->name().c_str(), LF_FACESIZE - 1);
        font_ = CreateFontIndirect(&lf);
        ASSERT_NE(font_, 0);
    }
    void TearDown() override {
        if (font_) {
            EXPECT_TRUE(DeleteObject(font_));
        }
        if (ref_) {
            EXPECT_TRUE(RemoveFontResource(path_.c_str()));
        }
        GdiTest::TearDown();
    }
    int Height() const { return ref_->header.pixel_height; }
    int Ascent() const { return ref_->header.ascent; }

    // Every pixel of the canvas: ink where the reference glyph of `text`
    // drawn with its cell's top left at (x, y) has ink, else paper inside
    // the cells and the canvas colour outside.
    void ExpectDrawn(const Canvas& c, int16_t w, int16_t h, const char* text, int x, int y, bool opaque) {
        for (int16_t py = 0; py < h; ++py)
            for (int16_t px = 0; px < w; ++px) {
                COLORREF want = kWhite;
                int pen = x;
                for (const char* p = text; *p; ++p) {
                    auto code = static_cast<unsigned char>(*p);
                    int cw = ref_->Width(code);
                    if (px >= pen && px < pen + cw && py >= y && py < y + Height())
                        want = ref_->Ink(code, px - pen, py - y) ? kInk : (opaque ? kPaper : kWhite);
                    pen += cw;
                }
                ASSERT_EQ(c.At(px, py), want)
                    << "pixel " << px << "," << py << " of \"" << text << "\" at " << x << "," << y;
            }
    }

    std::string path_;
    std::unique_ptr<FtFace> ref_;
    HFONT font_ = 0;
};

TEST_F(TextTest, GlyphsAreTheFilesBitmapsInTextColourOverBackground) {
    Use("sserife.fon");  // variable pitch: every advance is the glyph's own
    constexpr int16_t W = 40, H = 30;
    // Inside, and cut at each edge: clipping never shifts the glyphs.
    const struct { int16_t x, y; } places[] = {{3, 2}, {-5, -4}, {W - 9, H - 6}};
    for (const auto& at : places) {
        for (bool opaque : {true, false}) {
            Canvas c(W, H);
            HGDIOBJ old = SelectObject(c.dc, font_);
            SetTextColor(c.dc, kInk);
            SetBkColor(c.dc, kPaper);
            SetBkMode(c.dc, opaque ? OPAQUE : TRANSPARENT);
            EXPECT_TRUE(TextOut(c.dc, at.x, at.y, "AgW", 3));
            ExpectDrawn(c, W, H, "AgW", at.x, at.y, opaque);
            SelectObject(c.dc, old);
        }
    }
}

TEST_F(TextTest, AlignmentPlacesTheCellAroundThePoint) {
    Use("sserife.fon");
    int width = ref_->Width('H') + ref_->Width('i');
    const struct {
        UINT align;
        int dx, dy;  // cell's top left relative to the point
    } cases[] = {
        {TA_TOP | TA_LEFT, 0, 0},
        {TA_BASELINE | TA_LEFT, 0, -Ascent()},
        {TA_BOTTOM | TA_LEFT, 0, -Height()},
        {TA_BOTTOM | TA_RIGHT, -width, -Height()},
        {TA_TOP | TA_CENTER, -width / 2, 0},
    };
    for (const auto& k : cases) {
        Canvas c(60, 60);
        HGDIOBJ old = SelectObject(c.dc, font_);
        EXPECT_EQ(SetTextAlign(c.dc, k.align), static_cast<UINT>(TA_TOP | TA_LEFT));
        SetTextColor(c.dc, kInk);
        SetBkColor(c.dc, kPaper);
        TextOut(c.dc, 30, 30, "Hi", 2);
        RECT want{static_cast<int16_t>(30 + k.dx), static_cast<int16_t>(30 + k.dy),
                  static_cast<int16_t>(30 + k.dx + width), static_cast<int16_t>(30 + k.dy + Height())};
        EXPECT_EQ(c.Bounds(kWhite), want) << "align " << k.align;
        SelectObject(c.dc, old);
    }
}

TEST_F(TextTest, ExtentIsTheSumOfAdvancesOverTheCellHeight) {
    Use("sserife.fon");
    Canvas c(4, 4);
    HGDIOBJ old = SelectObject(c.dc, font_);
    DWORD ext = GetTextExtent(c.dc, "AiW", 3);
    EXPECT_EQ(LOWORD(ext), ref_->Width('A') + ref_->Width('i') + ref_->Width('W'));
    EXPECT_EQ(HIWORD(ext), Height());
    EXPECT_EQ(GetTextExtent(c.dc, "AiW", 0), static_cast<DWORD>(MAKELONG(0, static_cast<WORD>(Height()))));
    EXPECT_EQ(GetTextExtent(c.dc, "AiW", -1), 0u);
    EXPECT_EQ(GetTextExtent(0, "AiW", 3), 0u);
    TEXTMETRIC tm{};
    EXPECT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, Height());
    EXPECT_EQ(tm.tmAveCharWidth, ref_->header.avg_width);
    SelectObject(c.dc, old);
}

TEST_F(GdiTest, TextOutOfNothingDrawsNothing) {
    Canvas c(20, 20);
    EXPECT_TRUE(TextOut(c.dc, 0, 0, "A", 0));
    EXPECT_FALSE(TextOut(c.dc, 0, 0, nullptr, 1));
    EXPECT_FALSE(TextOut(c.dc, 0, 0, "A", -1));
    EXPECT_FALSE(TextOut(0, 0, 0, "A", 1));
    EXPECT_EQ(c.Bounds(kWhite), (RECT{20, 20, 0, 0}));  // untouched
}

// The stock font is an 8x16 fixed face: the viewer reckons 8 pixels a byte.
TEST_F(GdiTest, SystemFontIsEightBySixteen) {
    Canvas c(40, 20);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    EXPECT_EQ(GetTextExtent(c.dc, "ab\xE9", 3), static_cast<DWORD>(MAKELONG(24, 16)));
    SetTextColor(c.dc, kInk);
    SetBkColor(c.dc, kPaper);
    TextOut(c.dc, 0, 0, " A", 2);
    EXPECT_EQ(c.Bounds(kWhite), (RECT{0, 0, 16, 16}));
    std::string picture = c.Picture(kInk);  // only 'A' has ink
    int inSpace = 0, inA = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        size_t x = i % 41;  // 40 columns and a '|'
        if (picture[i] == '#') (x < 8 ? inSpace : inA) += 1;
    }
    EXPECT_EQ(inSpace, 0);
    EXPECT_GT(inA, 0);
}

}  // namespace

namespace {

// Without its file the stock font still draws: every printable byte is a
// visible box, so nothing crashes and nothing silently disappears.
TEST_F(GdiTest, SystemFaceWithoutItsFileIsHollowBoxes) {
    TempDir noFile, badFile;
    badFile.Write("ORVSYS16.FON", std::string(300, 'x'));
    for (const TempDir* dir : {&noFile, &badFile}) {
        auto face = plat::gdi::LoadSystemFace(dir->path());
        ASSERT_TRUE(face);
        EXPECT_EQ(face->tm.tmHeight, 16);
        EXPECT_EQ(face->tm.tmAveCharWidth, 8);
        EXPECT_EQ(face->name, "System");
        auto ink = [&](unsigned char code) {
            const plat::gdi::Glyph& g = face->glyphs[code];
            int n = 0;
            const uint8_t* rows = face->Rows(code);
            for (int i = 0; i < g.rowBytes * face->height; ++i) n += __builtin_popcount(rows[i]);
            return n;
        };
        EXPECT_EQ(ink(' '), 0);
        EXPECT_GT(ink('A'), 0);
        EXPECT_EQ(face->glyphs[0x41].offset, face->glyphs[0xE9].offset);  // 'A' and an accented letter alike
        EXPECT_EQ(face->glyphs[0x01].width, 8);
    }
}

}  // namespace
