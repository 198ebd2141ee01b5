// Text read as GBK: CHNTEXTOUTEX with its GBK flag, and the extension set
// that INITEXTFONTS loads. Synthetic sets show which face and glyph each
// pair lands on; the sets the build made show the real glyphs.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"
#include "qorl_copy.h"
#include "support/unifont_hex.h"
#include "win/gdi.h"
#include "wintest/counts.h"

namespace {

using Cell = std::pair<int, int>;
constexpr Cell kNoGlyph{-1, -1};

class Gbk : public ::testing::Test {
protected:
    // The main set, and the extension set too when ext is set.
    void Load(std::vector<SetFile> sets, bool ext) {
        q.MakeAndLoad(sets);
        if (HasFatalFailure()) return;
        const TEXTMETRIC* metrics = nullptr;
        faces = q.Init(1, &metrics);
        ASSERT_GT(faces, 0);
        if (ext) {
            extFaces = q.InitExt();
            ASSERT_GT(extFaces, 0);
        }
    }
    void TearDown() override {
        if (extFaces) {
            EXPECT_EQ(q.ClearExt(), 1);
        }
        if (faces) {
            EXPECT_EQ(q.Clear(1), 1);
        }
    }
    int16_t Out(Canvas& c, int16_t x, int16_t y, const std::string& s, uint16_t flags) {
        return q.ChnTextOutEx(c.dc(), x, y, s.c_str(), static_cast<int16_t>(s.size()), flags);
    }
    // True when the cell at x holds the hollow box of a pair without a glyph.
    static bool IsBox(const Canvas& c, int16_t x) {
        return GetPixel(c.dc(), static_cast<int16_t>(x + 1), 1) == kInk &&
               GetPixel(c.dc(), static_cast<int16_t>(x + 14), 14) == kInk &&
               GetPixel(c.dc(), static_cast<int16_t>(x + 8), 8) == kPaper && GetPixel(c.dc(), x, 0) == kPaper;
    }

    QorlCopy q;
    int16_t faces = 0;
    int16_t extFaces = 0;
};

struct PairCase {
    const char* bytes;
    Cell cell;  // face and glyph code; kNoGlyph for the hollow box
    const char* what;
};

// Each kind of pair, on the face and glyph of the documented formulas, and
// the pairs that GB2312 holds on the main set's places (RowSkip 470).
TEST_F(Gbk, EveryKindOfPairLandsOnTheFaceAndGlyphItsFormulaNames) {
    Load({kGbj16, kGbkx16}, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(extFaces, 72);
    const PairCase cases[] = {
        {"\x81\x40", {1, 32}, "first place"},
        {"\x81\x80", {1, 95}, "trail past 0x7F"},
        {"\x86\xB4", {5, 201}, "lead below 0xA1: 喆"},
        {"\xA0\xFE", {28, 63}, "last of the low leads"},
        {"\xA1\x40", {28, 64}, "a high lead with a low trail"},
        {"\xA9\x96", {31, 245}, "〇, a symbol GB2312 lacks"},
        {"\xE9\x46", {59, 38}, "镕"},
        {"\xFE\xA0", {68, 127}, "last low trail"},
        {"\xA2\xA1", {68, 222}, "ⅰ, a cell GB2312 leaves empty"},
        {"\xA9\xFE", {72, 77}, "last place"},
        {"\xB0\xA1", {5, 76}, "a GB2312 character: the main set"},
        {"\xA1\xA1", {1, 32}, "a GB2312 symbol"},
        {"\xA2\xB1", {1, 142}, "a GB2312 symbol among the empty cells"},
        {"\xF7\xFE", {35, 123}, "the last GB2312 character"},
        {"\xAA\xA1", kNoGlyph, "a row GB2312 leaves empty has no place"},
        {"\xF8\xA1", kNoGlyph, "nor the rows after GB2312"},
        {"\xD7\xFA", kNoGlyph, "nor the empty end of row 0xD7"},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas cv;
        EXPECT_NE(Out(cv, 0, 0, std::string(c.bytes) + "\xB0\xA1", QORL_TEXT_GBK), 0);
        EXPECT_EQ(cv.Glyph(0, 0), c.cell);
        EXPECT_EQ(IsBox(cv, 0), c.cell == kNoGlyph);
        EXPECT_EQ(cv.Glyph(16, 0), Cell(5, 76));  // each pair advances one character
    }
}

// Bytes that form no GBK pair are the context's own text, byte by byte,
// exactly what TextOut draws of them; without the flag everything is as
// CHNTEXTOUT draws it.
TEST_F(Gbk, SingleBytesAreTheContextsTextAndNoFlagIsChntextout) {
    Load({kGbj16, kGbkx16}, true);
    if (HasFatalFailure()) return;
    struct Case {
        const char* text;
        uint16_t flags;
    };
    const Case cases[] = {
        {"Orvane \x80\xFF", QORL_TEXT_GBK},  // 0x80 and 0xFF are single bytes
        {"\x81\x7F", QORL_TEXT_GBK},         // 0x7F is no trail byte
        {"\x81\x3F"
         "A",
         QORL_TEXT_GBK},                      // nor is a byte below 0x40
        {"\xFE\xFF\xFF\xA1", QORL_TEXT_GBK},  // nor 0xFF, which leads nothing either
        {"\x81", QORL_TEXT_GBK},              // a lead before the NUL
        {"\x86\xB4\xB0\xA1\xFF\xFF", 0},      // no flag: GB's rule
        {"\xB0\xA1"
         "A\xAA\xA1\xF9\xFE",
         2},  // other flags are not GBK
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Canvas ours, theirs;
        const auto n = static_cast<int16_t>(std::strlen(c.text));
        EXPECT_NE(q.ChnTextOutEx(ours.dc(), 3, 2, c.text, n, c.flags), 0);
        if (c.flags & QORL_TEXT_GBK) TextOut(theirs.dc(), 3, 2, c.text, n);
        else EXPECT_NE(q.ChnTextOut(theirs.dc(), 3, 2, c.text, n), 0);
        EXPECT_EQ(ours.Pixels(), theirs.Pixels());
    }
}

TEST_F(Gbk, WithoutTheExtensionSetItsPairsAreBoxes) {
    Load({kGbj16, kGbkx16}, false);
    if (HasFatalFailure()) return;
    Canvas cv;
    EXPECT_NE(Out(cv, 0, 0, "\x86\xB4\xB0\xA1\xA2\xA1", QORL_TEXT_GBK), 0);
    EXPECT_TRUE(IsBox(cv, 0));
    EXPECT_EQ(cv.Glyph(16, 0), Cell(5, 76));
    EXPECT_TRUE(IsBox(cv, 32));
}

TEST_F(Gbk, LoadingTheExtensionSetAndUnloadingItLeaveNothingBehind) {
    const int32_t fontsBefore = PlatformLiveCount(ObjectKind::Font);
    Load({kGbj16, kGbkx16}, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), fontsBefore + 35 + 72);
    EXPECT_NE(q.ExtFaceSlot(0), 0);
    EXPECT_NE(q.ExtFaceSlot(71), 0);
    EXPECT_EQ(q.ExtFaceSlot(72), 0);
    // A second load registers nothing more.
    EXPECT_EQ(q.InitExt(), 72);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), fontsBefore + 35 + 72);
    EXPECT_EQ(q.ClearExt(), 1);
    extFaces = 0;
    EXPECT_EQ(q.ExtFaceSlot(0), 0);
    EXPECT_EQ(q.ClearExt(), 0);  // nothing loaded any more
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), fontsBefore + 35);
    // The main set is untouched by the extension set's coming and going.
    Canvas cv;
    EXPECT_NE(Out(cv, 0, 0, "\xB0\xA1", QORL_TEXT_GBK), 0);
    EXPECT_EQ(cv.Glyph(0, 0), Cell(5, 76));
}

TEST_F(Gbk, AMissingOrFacelessExtensionFileLoadsNothing) {
    Load({kGbj16, {"GBKX16.FON", "OTHER_", "3"}}, false);
    if (HasFatalFailure()) return;
    const int32_t fontsBefore = PlatformLiveCount(ObjectKind::Font);
    EXPECT_EQ(q.InitExt(), 0);
    EXPECT_EQ(q.ClearExt(), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), fontsBefore);

    QorlCopy bare;
    bare.MakeAndLoad({kGbj16});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bare.InitExt(), 0);
    EXPECT_EQ(bare.ClearExt(), 0);
}

// A half-width glyph sits in the middle of the cell, as the sets place it.
std::vector<uint16_t> CentredUnifontRows(char32_t cp) {
    int width = 0;
    std::vector<uint16_t> rows = UnifontRows(UNIFONT_HEX, cp, &width);
    if (width == 8)
        for (uint16_t& r : rows) r = static_cast<uint16_t>(r >> 4);
    return rows;
}

// The sets the build made, drawn through the library: what a reader sees.
TEST(GbkRealSets, CharactersBeyondGb2312AreUnifontsGlyphs) {
    QorlCopy q;
    q.Make({});
    if (::testing::Test::HasFatalFailure()) return;
    if (!q.CopyBuiltSet("GBJ16.FON") || !q.CopyBuiltSet("GBKX16.FON"))
        GTEST_SKIP() << "the build made no GBJ16.FON or GBKX16.FON on this machine";
    q.Load();
    if (::testing::Test::HasFatalFailure()) return;
    const TEXTMETRIC* metrics = nullptr;
    ASSERT_EQ(q.Init(1, &metrics), 35);
    ASSERT_EQ(q.InitExt(), 72);
    struct Case {
        const char* bytes;
        char32_t cp;
    };
    const Case cases[] = {
        {"\x86\xB4", U'\u5586'},  // 喆
        {"\xE9\x46", U'\u9555'},  // 镕
        {"\x88\xD2", U'\u5803'},  // 堃
        {"\xA9\x96", U'\u3007'},  // 〇
        {"\xA2\xA1", U'\u2170'},  // ⅰ
        {"\xB0\xA1", U'\u554A'},  // 啊, from the main set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Canvas cv;
        SetTextAlign(cv.dc(), TA_TOP | TA_LEFT);
        EXPECT_NE(q.ChnTextOutEx(cv.dc(), 0, 0, c.bytes, 2, QORL_TEXT_GBK), 0);
        std::vector<uint16_t> rows;
        for (int16_t y = 0; y < 16; ++y) {
            uint16_t bits = 0;
            for (int16_t x = 0; x < 16; ++x)
                if (GetPixel(cv.dc(), x, y) == kInk) bits |= static_cast<uint16_t>(0x8000 >> x);
            rows.push_back(bits);
        }
        EXPECT_EQ(rows, CentredUnifontRows(c.cp));
    }
    EXPECT_EQ(q.ClearExt(), 1);
    EXPECT_EQ(q.Clear(1), 1);
}

}  // namespace
