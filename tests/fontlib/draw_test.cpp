// CHNTEXTOUT on memory DCs, with synthetic sets whose glyphs show their own
// face number and code, so the pixels tell which glyph of which face came.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"
#include "qorl_copy.h"
#include "synthetic.h"
#include "win/gdi.h"
#include "wintest/counts.h"

namespace {

using Cell = std::pair<int, int>;

class Draw : public ::testing::Test {
protected:
    void LoadSet(const SetFile& f) {
        q.MakeAndLoad({f});
        if (HasFatalFailure()) return;
        const TEXTMETRIC* metrics = nullptr;
        faces = q.Init(1, &metrics);
        ASSERT_GT(faces, 0);
    }
    void TearDown() override {
        if (faces) {
            EXPECT_EQ(q.Clear(1), 1);
        }
    }
    int16_t Out(Canvas& c, int16_t x, int16_t y, const char* s, int16_t n) { return q.ChnTextOut(c.dc(), x, y, s, n); }

    QorlCopy q;
    int16_t faces = 0;
};

struct PairCase {
    const char* name;
    SetFile set;
    Cell b0a1, a1a1, f7fe;
};

class Pairs : public Draw, public ::testing::WithParamInterface<PairCase> {};

TEST_P(Pairs, EachPairDrawsItsGlyphOfItsFace) {
    const PairCase& c = GetParam();
    LoadSet(c.set);
    if (HasFatalFailure()) return;
    Canvas cv;
    EXPECT_NE(Out(cv, 0, 0, "\xB0\xA1\xA1\xA1\xF7\xFE", 6), 0);
    EXPECT_EQ(cv.Glyph(0, 0), c.b0a1);
    EXPECT_EQ(cv.Glyph(16, 0), c.a1a1);
    EXPECT_EQ(cv.Glyph(32, 0), c.f7fe);
}

INSTANTIATE_TEST_SUITE_P(Sets, Pairs,
                         ::testing::Values(PairCase{"RowSkip470", kGbj16, {5, 76}, {1, 32}, {35, 123}},
                                           PairCase{"RowSkip0", kCh16, {7, 98}, {1, 32}, {37, 145}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Text without a pair of bytes both 0xA1 or more is the context's own text,
// byte by byte: exactly what TextOut draws of it.
TEST_F(Draw, BytesOutsidePairsAreTheContextsOwnText) {
    LoadSet(kGbj16);
    if (HasFatalFailure()) return;
    const char* texts[] = {
        "Orvane 1.31",
        "\xB0"
        "A",              // a lead byte before a letter
        "\xA0\xA1",       // 0xA0 from HZ decoding; 0xA1 last, before the NUL
        "x\xB0\x7F\xC0",  // leads before bytes below 0xA1
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        Canvas ours, plain;
        const auto n = static_cast<int16_t>(std::strlen(t));
        EXPECT_NE(Out(ours, 3, 2, t, n), 0);
        TextOut(plain.dc(), 3, 2, t, n);
        EXPECT_EQ(ours.Pixels(), plain.Pixels());
    }
}

TEST_F(Draw, MixedTextAdvancesByEachCharactersOwnWidth) {
    LoadSet(kGbj16);
    if (HasFatalFailure()) return;
    Canvas ours, plain;
    EXPECT_NE(Out(ours, 0, 0,
                  "A\xB0\xA1"
                  "B",
                  4),
              0);
    EXPECT_EQ(ours.Glyph(8, 0), Cell(5, 76));
    ours.Erase(8, 16);
    TextOut(plain.dc(), 0, 0, "A", 1);
    TextOut(plain.dc(), 24, 0, "B", 1);
    EXPECT_EQ(ours.Pixels(), plain.Pixels());
}

TEST_F(Draw, NulEndsTheText) {
    LoadSet(kGbj16);
    if (HasFatalFailure()) return;
    Canvas cv;
    EXPECT_NE(Out(cv, 0, 0, "\xB0\xA1\0\xB0\xA1", 5), 0);
    EXPECT_EQ(cv.Glyph(0, 0), Cell(5, 76));
    cv.Erase(0, 16);
    EXPECT_TRUE(cv.Blank());
    EXPECT_EQ(Out(cv, 0, 0, "\0\xB0\xA1", 3), 0);
    EXPECT_TRUE(cv.Blank());
}

// The byte after the counted ones completes a pair when it can.
TEST_F(Draw, LastCountedLeadByteTakesTheByteAfterIt) {
    LoadSet(kGbj16);
    if (HasFatalFailure()) return;
    Canvas pair, single, plain;
    EXPECT_NE(Out(pair, 0, 0, "\xB0\xA1", 1), 0);
    EXPECT_EQ(pair.Glyph(0, 0), Cell(5, 76));
    EXPECT_NE(Out(single, 0, 0, "\xB0", 1), 0);
    TextOut(plain.dc(), 0, 0, "\xB0", 1);
    EXPECT_EQ(single.Pixels(), plain.Pixels());
}

TEST_F(Draw, TheContextKeepsItsFontAndNothingIsDrawnForNoBytes) {
    LoadSet(kGbj16);
    if (HasFatalFailure()) return;
    LOGFONT lf{};
    std::strcpy(lf.lfFaceName, "GBJ16_09");
    HFONT own = CreateFontIndirect(&lf);
    ASSERT_NE(own, 0);
    for (int16_t count : {0, -1, 5}) {
        SCOPED_TRACE(count);
        Canvas cv;
        HGDIOBJ before = SelectObject(cv.dc(), own);
        const int16_t result = Out(cv, 0, 0,
                                   "\xB0\xA1"
                                   "A\xF7\xFE",
                                   count);
        EXPECT_EQ(result != 0, count > 0);
        EXPECT_EQ(cv.Blank(), count <= 0);
        EXPECT_EQ(SelectObject(cv.dc(), before), own);
    }
    DeleteObject(own);
    EXPECT_EQ(q.ChnTextOut(0, 0, 0, "A\xB0\xA1", 3), 0);  // no context: nothing to draw on
}

// Pairs the set has no font for: beyond its last face, or beyond all 37
// slots. A hollow box in the text colour takes one character's room, placed
// like the glyphs under the context's alignment.
struct BoxCase {
    const char* name;
    SetFile set;
    const char* pair;
    Cell b0a1;
};

class Placeholder : public Draw, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(Placeholder, IsABoxInTheTextColour) {
    const BoxCase& c = GetParam();
    LoadSet(c.set);
    if (HasFatalFailure()) return;
    Canvas cv;
    constexpr COLORREF red = RGB(200, 0, 0);
    SetTextColor(cv.dc(), red);
    SetTextAlign(cv.dc(), TA_BOTTOM | TA_LEFT);
    const std::string text = std::string(c.pair) + "\xB0\xA1";
    EXPECT_NE(Out(cv, 0, 20, text.c_str(), 4), 0);
    // The cell spans rows 4..19 and columns 0..15; the box is one pixel in.
    for (auto [x, y] : {std::pair{1, 5}, {14, 5}, {1, 18}, {14, 18}, {8, 5}, {1, 12}})
        EXPECT_EQ(GetPixel(cv.dc(), static_cast<int16_t>(x), static_cast<int16_t>(y)), red) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 4}, {15, 19}, {8, 12}, {8, 3}})
        EXPECT_EQ(GetPixel(cv.dc(), static_cast<int16_t>(x), static_cast<int16_t>(y)), kPaper) << x << "," << y;
    EXPECT_EQ(cv.Glyph(16, 4, red), c.b0a1);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Placeholder,
                         ::testing::Values(BoxCase{"PastTheLastFace", kGbj16, "\xF9\xC7", {5, 76}},
                                           BoxCase{"PastAllSlots", kCh16, "\xFF\xFF", {7, 98}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a set the box takes the room of two bytes of the context's font.
TEST_F(Draw, WithoutASetPairsAreBoxesAndBytesStillText) {
    q.MakeAndLoad({});
    if (HasFatalFailure()) return;
    Canvas ours, plain;
    EXPECT_NE(Out(ours, 0, 0,
                  "\xB0\xA1"
                  "A",
                  3),
              0);
    EXPECT_EQ(GetPixel(ours.dc(), 1, 1), kInk);
    EXPECT_EQ(GetPixel(ours.dc(), 14, 14), kInk);
    EXPECT_EQ(GetPixel(ours.dc(), 15, 15), kPaper);
    ours.Erase(0, 16);
    TextOut(plain.dc(), 16, 0, "A", 1);
    EXPECT_EQ(ours.Pixels(), plain.Pixels());
}

// A set without face 01 has no character width; text must not pile up.
TEST_F(Draw, WithoutFaceOneCharactersAdvanceByTheirGlyphs) {
    LoadSet({"GBJ16.FON", "GBJ16_", "2-35"});
    if (HasFatalFailure()) return;
    Canvas cv;
    EXPECT_NE(Out(cv, 0, 0,
                  "\xB0\xA1\xB0\xA2\xA1\xA1"
                  "A",
                  7),
              0);
    EXPECT_EQ(cv.Glyph(0, 0), Cell(5, 76));
    EXPECT_EQ(cv.Glyph(16, 0), Cell(5, 77));
    // Face 01 itself is missing: its characters are boxes.
    EXPECT_EQ(GetPixel(cv.dc(), 33, 1), kInk);
    EXPECT_EQ(GetPixel(cv.dc(), 46, 14), kInk);
    EXPECT_EQ(cv.Glyph(32, 0), Cell(-1, -1));
}

TEST_F(Draw, LoadDrawAndUnloadLeaveNoObjectAlive) {
    const ObjectKind kinds[] = {ObjectKind::Font, ObjectKind::DC, ObjectKind::Brush, ObjectKind::Bitmap};
    std::vector<int32_t> before;
    for (ObjectKind k : kinds) before.push_back(PlatformLiveCount(k));
    LoadSet(kGbj16);
    if (HasFatalFailure()) return;
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), before[0] + 35);
    {
        Canvas cv;
        EXPECT_NE(Out(cv, 0, 0, "A\xB0\xA1\xF9\xFE\xB0", 6), 0);
    }
    EXPECT_EQ(q.Clear(1), 1);
    faces = 0;
    for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(PlatformLiveCount(kinds[i]), before[i]) << i;
}

}  // namespace
