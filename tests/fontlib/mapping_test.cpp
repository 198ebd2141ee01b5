// The glyph mapping of GB2312 pairs to faces and codes, and the layout of
// the metrics record the library hands out.
#include <iconv.h>

#include <cstddef>

#include <gtest/gtest.h>

#include "glyphmap.h"
#include "qorl.h"

namespace {

// One pair with its expected place under both row skips the sets use: the Skip fields for 470, the
// Full fields for 0. Slots count from 0, so slot 34 is the 35th face.
struct MappingCase {
    uint8_t lead, trail;
    int16_t slotSkip;
    uint8_t codeSkip;
    int16_t slotFull;
    uint8_t codeFull;
};

TEST(GlyphMapping, WorkedValues) {
    // A face holds 224 glyphs, codes 32 to 255. For B0 A1 the place is 15 * 94 = 1410; less 470 it
    // is 940, which is slot 4 with 44 left over, code 76. Unskipped, 1410 is slot 6 with 66 left
    // over, code 98.
    const MappingCase cases[] = {
        {0xA1, 0xA1, 0, 32, 0, 32},    {0xA9, 0xFE, 3, 205, 3, 205},
        {0xAA, 0xA1, 3, 206, 3, 206},  // skipped rows share the places of row 0xAF on
        {0xAF, 0xA1, 3, 206, 5, 228},  {0xB0, 0xA1, 4, 76, 6, 98},
        {0xD7, 0xF9, 20, 246, 23, 44}, {0xF7, 0xFE, 34, 123, 36, 145},  // last character: last face of each set
    };
    for (const MappingCase& c : cases) {
        // The casts to int make the bytes print as hex numbers; a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(::testing::Message() << std::hex << int{c.lead} << " " << int{c.trail});
        qorl::GlyphPlace skip = qorl::MapGbPair(c.lead, c.trail, 470);
        qorl::GlyphPlace full = qorl::MapGbPair(c.lead, c.trail, 0);
        EXPECT_EQ(skip.slot, c.slotSkip);
        EXPECT_EQ(skip.code, c.codeSkip);
        EXPECT_EQ(full.slot, c.slotFull);
        EXPECT_EQ(full.code, c.codeFull);
    }
}

// Where the sets run out of faces, and the farthest slot any pair can name.
TEST(GlyphMapping, LimitsOfTheSets) {
    // With 470 skipped, F9 C6 is place 88 * 94 + 37 - 470 = 7839, the last of 35 * 224, so the
    // next trail byte opens slot 35. Unskipped, F9 B0 is place 8287, the last of 37 * 224.
    EXPECT_EQ(qorl::MapGbPair(0xF9, 0xC6, 470).slot, 34);
    EXPECT_EQ(qorl::MapGbPair(0xF9, 0xC7, 470).slot, 35);
    EXPECT_EQ(qorl::MapGbPair(0xF9, 0xB0, 0).slot, 36);
    EXPECT_EQ(qorl::MapGbPair(0xF9, 0xB1, 0).slot, 37);
    // A trail of 0xFF counts as a 95th column: 94 * 94 + 94 = 8930, which falls in slot 39, so a
    // slot has to be checked against the set's size before it is used as an index.
    EXPECT_EQ(qorl::MapGbPair(0xFF, 0xFF, 0).slot, 39);
}

// Which pairs GB2312 holds, against iconv's GB2312 as an independent reader.
TEST(GlyphMapping, Gb2312PairsAreThoseIconvReads) {
    iconv_t cd = iconv_open("UTF-32LE", "GB2312");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv knows no GB2312 here";
    int held = 0;
    for (int lead = 0xA1; lead <= 0xFF; ++lead)
        for (int trail = 0xA1; trail <= 0xFF; ++trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char out[8];
            char *ip = in, *op = out;
            size_t il = 2, ol = sizeof out;
            // Puts the descriptor back in its initial state, so a pair that failed cannot affect
            // the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A pair counts as read only when iconv reports no error and has consumed both bytes.
            const bool reads = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
            const bool ours = qorl::IsGb2312Pair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
            EXPECT_EQ(ours, reads) << std::hex << lead << " " << trail;
            held += ours;
        }
    iconv_close(cd);
    // Guards the total as well, so the two readers cannot agree on a wrong set of pairs unnoticed.
    EXPECT_EQ(held, 7445);
}

// The extension set's places, worked by hand from the formula in qorl.h.
TEST(GlyphMapping, ExtensionPlaces) {
    struct Case {
        uint8_t lead, trail;
        int32_t index;
    } const cases[] = {
        {0x81, 0x40, 0},     {0x81, 0x7E, 62},   {0x81, 0x80, 63},   {0x81, 0xFE, 189},   {0x82, 0x40, 190},
        {0xA0, 0xFE, 6079},  {0xA1, 0x40, 6080}, {0xA1, 0xA0, 6175}, {0xFE, 0xA0, 15103}, {0xA1, 0xA1, 15104},
        {0xA9, 0xFE, 15949}, {0xAA, 0xA1, -1},   {0xB0, 0xA1, -1},   {0x81, 0x7F, -1},    {0x81, 0x3F, -1},
        {0x80, 0x40, -1},    {0xFF, 0x40, -1},   {0x81, 0xFF, -1},
    };
    // Places run in three blocks: 32 low leads of 190 trails (6080), 94 high leads of 96 low
    // trails (up to 15104), then rows A1 to A9 of 94 cells (up to 15950). Pairs outside them give
    // -1.
    for (const Case& c : cases)
        EXPECT_EQ(qorl::ExtIndex(c.lead, c.trail), c.index) << std::hex << int{c.lead} << " " << int{c.trail};
    EXPECT_EQ(qorl::kExtPlaces, 15950);
    EXPECT_EQ(qorl::kExtFaces, 72);
    // 15949 is 71 * 224 + 45, hence slot 71 and code 32 + 45 = 77.
    EXPECT_EQ(qorl::ExtPlace(15949).slot, 71);
    EXPECT_EQ(qorl::ExtPlace(15949).code, 77);
}

TEST(FontMetricsRecord, IsThePacked31ByteLayout) {
    EXPECT_EQ(sizeof(TEXTMETRIC), 31u);
    const size_t offsets[] = {
        offsetof(TEXTMETRIC, tmHeight),           offsetof(TEXTMETRIC, tmAscent),
        offsetof(TEXTMETRIC, tmDescent),          offsetof(TEXTMETRIC, tmInternalLeading),
        offsetof(TEXTMETRIC, tmExternalLeading),  offsetof(TEXTMETRIC, tmAveCharWidth),
        offsetof(TEXTMETRIC, tmMaxCharWidth),     offsetof(TEXTMETRIC, tmWeight),
        offsetof(TEXTMETRIC, tmItalic),           offsetof(TEXTMETRIC, tmUnderlined),
        offsetof(TEXTMETRIC, tmStruckOut),        offsetof(TEXTMETRIC, tmFirstChar),
        offsetof(TEXTMETRIC, tmLastChar),         offsetof(TEXTMETRIC, tmDefaultChar),
        offsetof(TEXTMETRIC, tmBreakChar),        offsetof(TEXTMETRIC, tmPitchAndFamily),
        offsetof(TEXTMETRIC, tmCharSet),          offsetof(TEXTMETRIC, tmOverhang),
        offsetof(TEXTMETRIC, tmDigitizedAspectX), offsetof(TEXTMETRIC, tmDigitizedAspectY),
    };
    // Offset 25 for a two-byte field shows the packing; natural alignment would move it to 26.
    // Both lists must keep the same order and length, as the loop pairs them by index.
    const size_t expected[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 29};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(offsets[i], expected[i]) << "field " << i;
}

}  // namespace
