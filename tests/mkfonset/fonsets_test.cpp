// The font files mkfonset writes, read back by FreeType's Windows-font
// driver and compared with GNU Unifont's own glyphs.
#include <iconv.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <gtest/gtest.h>

#include "glyphmap.h"
#include "support/tempdir.h"
#include "support/unifont_hex.h"

namespace {

// Reads generated bitmap fonts back through FreeType and compares their pixels, headers and
// resource layout with what Unifont, iconv and the mapping library say they should be. Both sides
// are brought to one form, 16 words per glyph with the leftmost pixel in the top bit, so plain
// vector equality decides. A pair of GB bytes is turned into a face number and a single-byte code,
// that face is opened, and the code's rows are read from it. Tests that need the built sets skip
// when the sets are absent, while the tool tests run the generator in a temporary folder.
std::vector<uint16_t> UnifontRows(char32_t cp) { return ::UnifontRows(UNIFONT_HEX, cp); }

// Owns one FreeType library and at most one open face. Open must have succeeded before face,
// header or Rows is used, and each further Open releases the face that face() returned earlier.
class FreeTypeFile {
public:
    explicit FreeTypeFile(const std::string& path) : path_(path) { FT_Init_FreeType(&lib_); }
    ~FreeTypeFile() {
        // The face goes first, because closing the library destroys the faces that belong to it.
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    // A copy would hold the same handles and release them a second time.
    FreeTypeFile(const FreeTypeFile&) = delete;
    FreeTypeFile& operator=(const FreeTypeFile&) = delete;

    // Opens face i; false when FreeType cannot.
    bool Open(long i) {
        if (face_) FT_Done_Face(face_);
        // Cleared before the new attempt, so that a failed open leaves no released face for the
        // destructor to free again.
        face_ = nullptr;
        return FT_New_Face(lib_, path_.c_str(), i, &face_) == 0 && FT_Get_WinFNT_Header(face_, &header_) == 0;
    }
    FT_Face face() const { return face_; }
    const FT_WinFNT_HeaderRec& header() const { return header_; }

    // The glyph of a single-byte code as rows of 16 pixels, top first.
    std::vector<uint16_t> Rows(int code) {
        // Rows the glyph's bitmap does not cover stay zero. A glyph that cannot be loaded gives an
        // empty vector instead, which can never equal 16 blank rows.
        std::vector<uint16_t> rows(header_.pixel_height, 0);
        // Glyph 0 stands for the default character; codes count from 1.
        if (FT_Load_Glyph(face_, static_cast<FT_UInt>(code - header_.first_char + 1), FT_LOAD_DEFAULT) != 0) return {};
        const FT_Bitmap& bm = face_->glyph->bitmap;
        // FreeType counts bitmap_top upwards from the baseline, so subtracting it from the ascent
        // gives the row below the cell's top: ascent 14 and bitmap_top 12 give row 2.
        const int top = header_.ascent - face_->glyph->bitmap_top;
        // Pixels are packed eight to a byte, leftmost in the highest bit. Pixel 9 is read from
        // byte 1 with mask 0x40 and lands in the row word as 0x0040. The checked at() throws if a
        // bitmap reaches outside the cell's height.
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned x = 0; x < bm.width && x < 16; ++x)
                if (bm.buffer[r * static_cast<unsigned>(bm.pitch) + x / 8] & (0x80 >> (x % 8)))
                    rows.at(static_cast<size_t>(top) + r) |= static_cast<uint16_t>(0x8000 >> x);
        return rows;
    }

private:
    std::string path_;
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    FT_WinFNT_HeaderRec header_{};
};

std::string SetPath(const char* file) { return std::string(FONT_SET_DIR) + "/" + file; }

// Both the generated simplified set and the Unifont source are needed, since one is compared with
// the other.
bool HaveSets() { return std::ifstream(SetPath("GBJ16.FON")).good() && std::ifstream(UNIFONT_HEX).good(); }

// The traditional set needs OpenCC as well; without it the build makes none.
bool HaveSet(const char* file) { return HaveSets() && std::ifstream(SetPath(file)).good(); }

struct SetShape {
    const char* file;
    const char* prefix;
    long faces;
    uint8_t charset;
    uint16_t width;
    uint8_t firstChar;  // the system set has places for the control bytes too
};

class Sets : public ::testing::TestWithParam<SetShape> {};

TEST_P(Sets, FreeTypeReadsEveryFace) {
    const SetShape& s = GetParam();
    if (!HaveSet(s.file)) GTEST_SKIP() << s.file << " was not made on this machine";
    FreeTypeFile f(SetPath(s.file));
    ASSERT_TRUE(f.Open(0));
    ASSERT_EQ(f.face()->num_faces, s.faces);
    for (long i = 0; i < s.faces; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(f.Open(i));
        char name[32];
        std::snprintf(name, sizeof name, "%s%02ld", s.prefix, i + 1);
        if (s.faces == 1) std::snprintf(name, sizeof name, "%s", s.prefix);
        EXPECT_STREQ(f.face()->family_name, name);
        const FT_WinFNT_HeaderRec& h = f.header();
        EXPECT_TRUE(h.version == 0x200 || h.version == 0x300);
        EXPECT_EQ(h.charset, s.charset);
        EXPECT_EQ(h.first_char, s.firstChar);
        EXPECT_EQ(h.last_char, 255);
        EXPECT_EQ(h.pixel_height, 16);
        EXPECT_EQ(h.avg_width, s.width);
        EXPECT_EQ(h.max_width, s.width);
        EXPECT_TRUE(FT_IS_FIXED_WIDTH(f.face()));
        EXPECT_EQ(f.face()->num_fixed_sizes, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Sets,
                         ::testing::Values(SetShape{"GBJ16.FON", "GBJ16_", 35, 134, 16, 32},
                                           SetShape{"CH16.FON", "CH16_", 37, 134, 16, 32},
                                           SetShape{"GBF16.FON", "GBF16_", 35, 134, 16, 32},
                                           SetShape{"GBKX16.FON", "GBKX16_", 72, 134, 16, 32},
                                           SetShape{"ORVSYS16.FON", "System", 1, 0, 8, 0}),
                         [](const auto& info) {
                             const std::string file = info.param.file;
                             return file.substr(0, file.find('.'));
                         });

// One two-byte code in one set and the Unicode character whose Unifont bitmap must be found there.
struct GlyphCase {
    const char* file;
    uint8_t lead, trail;
    char32_t unicode;  // 0: an unassigned place, drawn empty
    int shift;         // half-width glyphs sit in the middle of the cell
};

TEST(Glyphs, EqualUnifontsBitmapOfTheCharacter) {
    if (!HaveSets()) GTEST_SKIP() << "no Unifont on this machine: the build made no font sets";
    const GlyphCase cases[] = {
        {"GBJ16.FON", 0xB0, 0xA1, U'\u554A', 0},                                            // first character of row 16
        {"GBJ16.FON", 0xD6, 0xD0, U'\u4E2D', 0},  {"GBJ16.FON", 0xF7, 0xFE, U'\u9F44', 0},  // last character of GB2312
        {"GBJ16.FON", 0xA1, 0xA2, U'\u3001', 0},                                            // a row-1 symbol
        {"GBJ16.FON", 0xA3, 0xC1, U'\uFF21', 0},  {"GBJ16.FON", 0xA6, 0xA1, U'\u0391', 4},
        {"GBJ16.FON", 0xA2, 0xA1, 0, 0},          {"CH16.FON", 0xB0, 0xA1, U'\u554A', 0},
        {"CH16.FON", 0xF7, 0xFE, U'\u9F44', 0},   {"CH16.FON", 0xA1, 0xA2, U'\u3001', 0},
        {"GBF16.FON", 0xB7, 0xA2, U'\u767C', 0},   // 发 drawn as 發
        {"GBF16.FON", 0xB9, 0xFA, U'\u570B', 0},   // 国 drawn as 國
        {"GBF16.FON", 0xB0, 0xA1, U'\u554A', 0},   // no other form
        {"GBKX16.FON", 0x86, 0xB4, U'\u5586', 0},  // 喆
        {"GBKX16.FON", 0xE9, 0x46, U'\u9555', 0},  // 镕
        {"GBKX16.FON", 0x88, 0xD2, U'\u5803', 0},  // 堃
        {"GBKX16.FON", 0xA9, 0x96, U'\u3007', 0},  // 〇, a symbol GB2312 lacks
        {"GBKX16.FON", 0xA2, 0xA1, U'\u2170', 4},  // ⅰ, in a cell GB2312 leaves empty
    };
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " " << std::hex << int{c.lead} << int{c.trail});
        // Only the cases of a set that was not built are passed over; the others still run.
        if (!HaveSet(c.file)) continue;
        const uint16_t rowSkip = std::strcmp(c.file, "CH16.FON") == 0 ? 0 : 470;
        // The extension set has its own index formula, so rowSkip plays no part for it. The other
        // sets share MapGbPair and differ in the skip, 0 for CH16.FON and 470 for the rest.
        const bool ext = std::strcmp(c.file, "GBKX16.FON") == 0;
        const qorl::GlyphPlace place =
            ext ? qorl::ExtPlace(qorl::ExtIndex(c.lead, c.trail)) : qorl::MapGbPair(c.lead, c.trail, rowSkip);
        FreeTypeFile f(SetPath(c.file));
        // The slot is the face number within the file, and the code is the byte to look up in that
        // face.
        ASSERT_TRUE(f.Open(place.slot));
        std::vector<uint16_t> want(16, 0);
        if (c.unicode) {
            want = UnifontRows(c.unicode);
            ASSERT_EQ(want.size(), 16u);
            // A half-width glyph fills the upper byte of each row, so a shift of 4 moves columns 0
            // to 7 to columns 4 to 11.
            for (uint16_t& r : want) r = static_cast<uint16_t>(r >> c.shift);
        }
        EXPECT_EQ(f.Rows(place.code), want);
    }
}

TEST(Glyphs, SystemFaceIsUnifontsLatin1) {
    if (!HaveSets()) GTEST_SKIP() << "no Unifont on this machine: the build made no font sets";
    FreeTypeFile f(SetPath("ORVSYS16.FON"));
    ASSERT_TRUE(f.Open(0));
    for (char32_t cp : {U'A', U'g', U'~', U'\u00E9', U'\u00FF'})
        EXPECT_EQ(f.Rows(static_cast<int>(cp)), UnifontRows(cp));
    EXPECT_EQ(f.Rows(0x85), std::vector<uint16_t>(16, 0));  // Unifont's wide control picture does not fit
    // The control bytes below 0x20 and 0x7F have blank places of their own.
    for (int code : {0x00, 0x09, 0x0C, 0x1F, 0x7F}) EXPECT_EQ(f.Rows(code), std::vector<uint16_t>(16, 0)) << code;
}

// Every place of the extension set, read back, against GBK through iconv and
// Unifont's hex file: the characters of GBK beyond GB2312 each on the place
// the library's formula names, every other place the hollow box.
std::vector<uint16_t> PlaceholderRows() {
    std::vector<uint16_t> rows(16, 0);
    // 0x7FFE sets columns 1 to 14 and 0x4002 only columns 1 and 14, which leaves a one-pixel blank
    // margin around the box.
    rows[1] = rows[14] = 0x7FFE;
    for (int r = 2; r <= 13; ++r) rows[static_cast<size_t>(r)] = 0x4002;
    return rows;
}

// The character iconv reads from two bytes in code, 0 when none.
char32_t Decode(const char* code, uint8_t lead, uint8_t trail) {
    iconv_t cd = iconv_open("UTF-32LE", code);
    // An encoding iconv does not know gives the same 0 as a pair without a character.
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[8] = {};
    char *ip = in, *op = reinterpret_cast<char*>(out);
    size_t il = 2, ol = sizeof out;
    // Both input bytes must be used up and exactly one four-byte unit written. A pair read as two
    // separate characters would fill all eight bytes and leave ol at 0, so it is refused.
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && ol == 4;
    iconv_close(cd);
    // The bytes arrive lowest first: 2D 4E 00 00 gives U+4E2D. The top byte is widened to unsigned
    // before its shift, so it cannot overflow an int.
    return ok ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24) : 0;
}

TEST(Glyphs, ExtensionSetHoldsEveryGbkCharacterBeyondGb2312) {
    if (!HaveSet("GBKX16.FON")) GTEST_SKIP() << "GBKX16.FON was not made on this machine";
    std::map<char32_t, std::vector<uint16_t>> unifont;
    {
        std::ifstream in(UNIFONT_HEX);
        for (std::string line; std::getline(in, line);) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            // A half-width glyph sits in the middle of the cell.
            const size_t perRow = (line.size() - colon - 1) / 16;
            // Sixteen rows of 2 or 4 hex digits are the 8-pixel and 16-pixel glyphs; lines of
            // other lengths are ignored.
            if (perRow != 2 && perRow != 4) continue;
            std::vector<uint16_t> rows;
            for (size_t r = 0; r < 16; ++r) {
                const auto v =
                    static_cast<uint16_t>(std::stoul(line.substr(colon + 1 + r * perRow, perRow), nullptr, 16));
                // An 8-pixel row of 0xFF becomes 0x0FF0, with four blank columns on either side.
                rows.push_back(perRow == 2 ? static_cast<uint16_t>(v << 4) : v);
            }
            unifont[static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16))] = rows;
        }
    }
    // Indexed by face and then by code minus 32. All glyphs are read up front, since the reader
    // holds one face at a time and would otherwise reopen faces for each pair.
    std::vector<std::vector<std::vector<uint16_t>>> faces(qorl::kExtFaces);
    FreeTypeFile f(SetPath("GBKX16.FON"));
    for (int face = 0; face < qorl::kExtFaces; ++face) {
        ASSERT_TRUE(f.Open(face));
        for (int code = 32; code <= 255; ++code) faces[static_cast<size_t>(face)].push_back(f.Rows(code));
    }
    // Marks the places some GBK pair leads to, so the last loop can check those that none does.
    std::vector<bool> used(static_cast<size_t>(qorl::kExtFaces) * qorl::kGlyphsPerFace, false);
    int characters = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const auto l = static_cast<uint8_t>(lead), t = static_cast<uint8_t>(trail);
            if (!qorl::IsGbkPair(l, t) || Decode("GB2312", l, t)) continue;
            const char32_t cp = Decode("GBK", l, t);
            const int32_t index = qorl::ExtIndex(l, t);
            // A pair with neither a character nor a place has nothing to check. A character
            // without a place fails the assertion below, and a place without a character must show
            // the box.
            if (cp == 0 && index < 0) continue;
            SCOPED_TRACE(::testing::Message() << std::hex << lead << " " << trail);
            ASSERT_GE(index, 0);
            used[static_cast<size_t>(index)] = true;
            const qorl::GlyphPlace place = qorl::ExtPlace(index);
            const auto& got = faces[static_cast<size_t>(place.slot)][static_cast<size_t>(place.code - 32)];
            const auto it = unifont.find(cp);
            // The box is also expected for a GBK character that Unifont has no glyph for.
            EXPECT_EQ(got, cp && it != unifont.end() ? it->second : PlaceholderRows());
            if (cp) ++characters;
        }
    // Guards against an empty pass: if iconv could not read GBK, no character would be counted.
    EXPECT_GT(characters, 14000);
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i]) continue;
        // Place 225 is entry 1 of face 1, which is code 33.
        EXPECT_EQ(faces[i / 224][i % 224], PlaceholderRows()) << "place " << i;
    }
}

// The file is a 16-bit executable whose resource table holds the font
// directory and the fonts.
TEST(Layout, IsAnExecutableWithAFontDirectoryAndOneFontPerFace) {
    if (!HaveSets()) GTEST_SKIP() << "no Unifont on this machine: the build made no font sets";
    const std::string b = ReadAll(SetPath("CH16.FON"));
    // Reads a little-endian word; at() throws past the end of the file, so a truncated font fails
    // the test.
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1)) << 8);
    };
    ASSERT_EQ(b.substr(0, 2), "MZ");
    // The old executable header keeps the 32-bit offset of the NE header at 0x3C, read here as two
    // words.
    const size_t ne = u16(0x3C) | u16(0x3E) << 16;
    ASSERT_EQ(b.substr(ne, 2), "NE");
    // The word at offset 36 of the NE header locates the resource table, counted from the NE
    // header and not from the file's start.
    size_t p = ne + u16(ne + 36);
    // Resource offsets in the table are stored shifted right by this amount: with a shift of 4, a
    // stored 0x20 means byte 0x200.
    const unsigned shift = u16(p);
    p += 2;
    unsigned dirCount = 0, fonts = 0, dirFaces = 0;
    // A zero type word ends the table.
    while (u16(p) != 0) {
        const unsigned type = u16(p), count = u16(p + 2);
        // The high bit marks a numeric type: 7 is the font directory and 8 a font. The directory's
        // first word is its number of fonts, reached through the offset in the first entry, 8
        // bytes into the block.
        if (type == 0x8007) {
            dirCount = count;
            dirFaces = u16(static_cast<size_t>(u16(p + 8)) << shift);
        }
        if (type == 0x8008) fonts = count;
        // Each block is an 8-byte head and 12 bytes per resource, so 37 fonts take 452 bytes.
        p += 8 + 12 * count;
    }
    EXPECT_EQ(dirCount, 1u);
    EXPECT_EQ(dirFaces, 37u);
    EXPECT_EQ(fonts, 37u);
}

// The arguments go to the shell as they are, so callers quote their paths. The result is the exit
// code, or -1 when there was no normal exit.
int RunTool(const std::string& args) {
    const std::string cmd = std::string("'") + MKFONSET_PATH + "' " + args + " > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without Unifont the tool makes nothing and still lets the build go on.
TEST(Tool, MissingSourceIsNoFailure) {
    TempDir dir;
    EXPECT_EQ(RunTool("--out '" + dir.path() + "' --unifont '" + dir.File("none.hex") + "'"), 0);
    EXPECT_FALSE(std::ifstream(dir.File("GBJ16.FON")).good());
    // A source that exists but holds no glyph line must be treated like a missing one.
    EXPECT_EQ(RunTool("--out '" + dir.path() + "' --unifont '" + dir.Write("empty.hex", "garbage\n") + "'"), 0);
    EXPECT_FALSE(std::ifstream(dir.File("ORVSYS16.FON")).good());
}

TEST(Tool, SyntheticSetHoldsTheFacesAskedFor) {
    TempDir dir;
    ASSERT_EQ(RunTool("--synthetic --out '" + dir.path() + "' --file T.FON --prefix T_ --faces 3-12"), 0);
    FreeTypeFile f(dir.File("T.FON"));
    ASSERT_TRUE(f.Open(0));
    // Both ends of the range count, so 3-12 makes ten faces, and the first is named after 3 and
    // not 1.
    EXPECT_EQ(f.face()->num_faces, 10);
    EXPECT_STREQ(f.face()->family_name, "T_03");
    // The synthetic glyph carries its own place in row 2, face number in the high byte and code in
    // the low one: face 3 and code 76 give 0x034C.
    EXPECT_EQ(f.Rows(76)[2], 3 << 8 | 76);
    // Wrong arguments must give 2, which sets them apart from the 0 of a missing source.
    for (const char* bad : {"", "--synthetic --out x", "--out x --faces 0", "--out x --faces 5-2", "--bogus"})
        EXPECT_EQ(RunTool(bad), 2) << bad;
}

}  // namespace
