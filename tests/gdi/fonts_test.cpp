// The font registry with real .FON files of Debian's fonts-wine, checked
// against what FreeType itself reads from them.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ft_reference.h"
#include "gdi_fixture.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// WINE_FONT_DIR has no trailing slash of its own to rely on, so one is put in; a doubled slash
// would still name the same file.
std::string WineFont(const char* name) { return std::string(WINE_FONT_DIR) + "/" + name; }

// Holds copies of the structures, not the callback's pointers, so the tests can read them after
// EnumFontFamilies has returned.
struct Enumerated {
    LOGFONT lf;
    TEXTMETRIC tm;
    int16_t type;
};
// `answer` is what Collect hands back after each face: 1 lets the enumeration go on, 0 ends it
// after the face just stored.
struct Collector {
    std::vector<Enumerated> seen;
    int16_t answer = 1;
};
// LPARAM is 32 bits and cannot carry a pointer here, so the callback is
// given the number of a collector instead.
Collector g_collectors[4];
// `data` is an index into g_collectors, so it must be 0 to 3.
int16_t Collect(const LOGFONT* lf, const TEXTMETRIC* tm, int16_t type, LPARAM data) {
    Collector& c = g_collectors[data];
    c.seen.push_back(Enumerated{*lf, *tm, type});
    return c.answer;
}

// Slot 1 is replaced before each run, so results of an earlier call never mix in, and the caller
// gets a copy that the next call leaves alone. A null `family` asks for one face of each family.
std::vector<Enumerated> Enumerate(const char* family, int16_t answer = 1) {
    HDC dc = GetDC(0);
    g_collectors[1] = Collector{{}, answer};
    EnumFontFamilies(dc, family, Collect, 1);
    ReleaseDC(0, dc);
    return g_collectors[1].seen;
}

class FontsTest : public GdiTest {
protected:
    void SetUp() override {
        // The base goes first because googletest runs TearDown even after a skip, and TearDown
        // compares the live counts with those recorded here.
        GdiTest::SetUp();
        if (!fs::exists(WineFont("sserife.fon"))) GTEST_SKIP() << "fonts-wine is not installed";
    }
};

TEST_F(FontsTest, WineFontsRegisterWithTheirNamesAndMetrics) {
    for (const char* file : {"vgasys.fon", "sserife.fon", "coure.fon", "smalle.fon", "jvgasys.fon"}) {
        std::string path = WineFont(file);
        if (!fs::exists(path)) continue;
        // Face 0 is opened only to learn how many faces the file holds; AddFontResource must
        // return that same number.
        FtFace whole(path, 0);
        ASSERT_TRUE(whole.ok()) << file;
        ASSERT_EQ(AddFontResource(path.c_str()), whole.faces()) << file;
        for (long i = 0; i < whole.faces(); ++i) {
            FtFace ref(path, i);
            const FT_WinFNT_HeaderRec& h = ref.header;
            std::vector<Enumerated> seen = Enumerate(ref.name().c_str());
            // The faces of a family are matched by height, weight and slant, so the test does not
            // depend on the order in which they are reported.
            auto it = std::find_if(seen.begin(), seen.end(), [&](const Enumerated& e) {
                return e.tm.tmHeight == h.pixel_height && e.tm.tmWeight == h.weight && e.tm.tmItalic == h.italic;
            });
            ASSERT_NE(it, seen.end()) << file << " face " << i;
            EXPECT_STREQ(it->lf.lfFaceName, ref.name().c_str());
            EXPECT_EQ(it->lf.lfHeight, h.pixel_height);
            EXPECT_EQ(it->lf.lfWidth, h.avg_width);
            EXPECT_EQ(it->lf.lfCharSet, h.charset);
            EXPECT_EQ(it->type, RASTER_FONTTYPE);
            const TEXTMETRIC& tm = it->tm;
            EXPECT_EQ(tm.tmAscent, h.ascent);
            // Ascent and descent together fill the cell: a height of 16 with an ascent of 13
            // leaves a descent of 3.
            EXPECT_EQ(tm.tmDescent, h.pixel_height - h.ascent);
            EXPECT_EQ(tm.tmInternalLeading, h.internal_leading);
            EXPECT_EQ(tm.tmExternalLeading, h.external_leading);
            EXPECT_EQ(tm.tmAveCharWidth, h.avg_width);
            EXPECT_EQ(tm.tmMaxCharWidth, h.max_width);
            EXPECT_EQ(tm.tmFirstChar, h.first_char);
            EXPECT_EQ(tm.tmLastChar, h.last_char);
            // The file stores the default character relative to the first one, while TEXTMETRIC
            // holds the character code itself: first 32 and stored 96 give 128.
            EXPECT_EQ(tm.tmDefaultChar, h.first_char + h.default_char);
            EXPECT_EQ(tm.tmCharSet, h.charset);
            EXPECT_EQ(tm.tmPitchAndFamily, h.pitch_and_family);
        }
        // Each file goes before the next is added; a face left behind could otherwise satisfy the
        // search made for a later file.
        EXPECT_TRUE(RemoveFontResource(path.c_str())) << file;
        EXPECT_TRUE(Enumerate(whole.name().c_str()).empty()) << file;
    }
}

TEST_F(FontsTest, EnumerationStopsWhenTheCallbackSaysSo) {
    std::string sans = WineFont("sserife.fon"), vga = WineFont("vgasys.fon");
    int16_t sizes = AddFontResource(sans.c_str());
    // With a single size, the stop after one face checked below would prove nothing.
    ASSERT_GT(sizes, 1);
    ASSERT_GT(AddFontResource(vga.c_str()), 0);
    FtFace ref(sans, 0);
    // The callback answers 0 at the first face, so exactly one is collected although the family
    // has several.
    EXPECT_EQ(Enumerate(ref.name().c_str(), 0).size(), 1u);
    // Names match whatever their case; every size of the family is reported.
    std::string upper = ref.name();
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(static_cast<int16_t>(Enumerate(upper.c_str()).size()), sizes);
    // Without a name: one face for each family.
    std::vector<Enumerated> families = Enumerate(nullptr);
    // Two files are registered, each bringing one family, so this also relies on earlier tests
    // having removed theirs.
    EXPECT_EQ(families.size(), 2u);
    HDC dc = GetDC(0);
    EXPECT_EQ(EnumFontFamilies(dc, nullptr, nullptr, 0), 0);
    EXPECT_EQ(EnumFontFamilies(0, nullptr, Collect, 0), 0);
    ReleaseDC(0, dc);
    // TearDown does not unregister files, and other tests expect to start with an empty registry.
    RemoveFontResource(sans.c_str());
    RemoveFontResource(vga.c_str());
}

// Follows the count through its steps: two adds make 2, the first removal leaves 1 and the faces
// stay listed, the second leaves 0 and they vanish, and a third has nothing to remove.
TEST_F(FontsTest, RegistrationIsCountedPerFile) {
    std::string path = WineFont("vgasys.fon");
    FtFace ref(path, 0);
    int16_t n = AddFontResource(path.c_str());
    ASSERT_GT(n, 0);
    std::string other = std::string(WINE_FONT_DIR) + "/./vgasys.fon";  // the same file by another path
    EXPECT_EQ(AddFontResource(other.c_str()), n);
    EXPECT_TRUE(RemoveFontResource(path.c_str()));
    EXPECT_FALSE(Enumerate(ref.name().c_str()).empty());
    EXPECT_TRUE(RemoveFontResource(other.c_str()));
    EXPECT_TRUE(Enumerate(ref.name().c_str()).empty());
    EXPECT_FALSE(RemoveFontResource(path.c_str()));
    EXPECT_FALSE(RemoveFontResource("/no/such/file.fon"));
    EXPECT_FALSE(RemoveFontResource(nullptr));
}

TEST_F(FontsTest, CreateFontIndirectTakesTheNearestSizeOfARegisteredFace) {
    std::string path = WineFont("sserife.fon");
    ASSERT_GT(AddFontResource(path.c_str()), 0);
    std::vector<Enumerated> sizes = Enumerate(FtFace(path, 0).name().c_str());
    ASSERT_GT(sizes.size(), 1u);
    Canvas c(40, 40);
    for (const Enumerated& e : sizes) {
        // Delta 0 asks for a height that exists; delta 1 asks for one just above it, which may
        // fall between two sizes.
        for (int16_t delta : {0, 1}) {
            LOGFONT lf = e.lf;
            lf.lfHeight = static_cast<int16_t>(e.lf.lfHeight + delta);
            // The nearest registered height; on a tie the smaller one is as near.
            int16_t best = 0;
            // `best` 0 means no candidate yet. The strict comparison keeps the first of two
            // equally near heights.
            for (const Enumerated& o : sizes)
                if (best == 0 || std::abs(o.tm.tmHeight - lf.lfHeight) < std::abs(best - lf.lfHeight))
                    best = o.tm.tmHeight;
            HFONT f = CreateFontIndirect(&lf);
            ASSERT_NE(f, 0);
            HGDIOBJ old = SelectObject(c.dc, f);
            TEXTMETRIC tm{};
            GetTextMetrics(c.dc, &tm);
            // Distances are compared, not heights, because either side of a tie will do: for a
            // request of 14, both 13 and 15 are 1 away.
            EXPECT_EQ(std::abs(tm.tmHeight - lf.lfHeight), std::abs(best - lf.lfHeight)) << lf.lfHeight;
            // The font has to be out of the DC before it is deleted, since GDI objects must not be
            // deleted while selected.
            SelectObject(c.dc, old);
            DeleteObject(f);
        }
    }
    LOGFONT lf = sizes.front().lf;
    std::strcpy(lf.lfFaceName, "No Such Face");
    EXPECT_EQ(CreateFontIndirect(&lf), 0);  // no stand-in face
    EXPECT_EQ(CreateFontIndirect(nullptr), 0);

    // A font outlives the registration of its file and still draws.
    HFONT kept = CreateFontIndirect(&sizes.front().lf);
    ASSERT_NE(kept, 0);
    EXPECT_TRUE(RemoveFontResource(path.c_str()));
    // The very LOGFONT that produced `kept` now finds nothing: removal ends lookups, not fonts
    // already created.
    EXPECT_EQ(CreateFontIndirect(&sizes.front().lf), 0);
    HGDIOBJ old = SelectObject(c.dc, kept);
    SetTextColor(c.dc, RGB(255, 0, 0));
    EXPECT_TRUE(TextOut(c.dc, 0, 0, "W", 1));
    EXPECT_NE(c.Picture(RGB(255, 0, 0)).find('#'), std::string::npos);
    SelectObject(c.dc, old);
    DeleteObject(kept);
}

// Reads a little-endian word; `at + 1` must lie inside `b`. The bytes 08 80 give 0x8008. Going
// through uint8_t keeps bytes from 0x80 up from being sign-extended where char is signed.
size_t U16(const std::string& b, size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Where the first font resource of a .FON file starts, from its resource table.
size_t FirstFontResource(const std::string& fon) {
    // The word at 0x3C locates the NE header, and the one at 0x24 within it gives the resource
    // table relative to that header. The table opens with the shift that scales resource offsets:
    // 0x60 with shift 4 means byte 0x600.
    size_t ne = U16(fon, 0x3C), table = ne + U16(fon, ne + 0x24), shift = U16(fon, table), fnt = 0;
    // Each block is 8 bytes of header, with its entry count at 2, then 12 bytes an entry, so two
    // entries make 32 bytes. Type 0 ends the table. The loop stops at the first font block and
    // takes its first entry; without one the result stays 0, which callers must check.
    for (size_t at = table + 2; U16(fon, at) != 0 && fnt == 0; at += 8 + 12 * U16(fon, at + 2))
        if (U16(fon, at) == 0x8008) fnt = U16(fon, at + 8) << shift;
    return fnt;
}

// Takes `b` by value, so the caller's image stays intact and each damaged file differs from the
// good one only in these two little-endian bytes.
std::string Patched(std::string b, size_t at, uint16_t value) {
    b[at] = static_cast<char>(value & 0xFF);
    b[at + 1] = static_cast<char>(value >> 8);
    return b;
}

TEST_F(FontsTest, DamagedOrForeignFilesAreRefused) {
    TempDir dir;
    std::string good = ReadAll(WineFont("vgasys.fon"));
    ASSERT_GT(good.size(), 1000u);
    std::string garbage(4096, '\0');
    // A fixed formula rather than random bytes, so a failure can be repeated; byte 1 is 7919 % 251
    // = 138.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7919 % 251);
    const size_t fnt = FirstFontResource(good);
    ASSERT_GT(fnt, 0u);
    auto patched = [&](size_t field, uint16_t value) { return Patched(good, fnt + field, value); };
    // The cuts go ever deeper: inside the leading headers, right where the font resource starts,
    // and 100 bytes into it, short of the 118 that come before even a version 2 glyph table.
    const std::pair<const char*, std::string> files[] = {
        {"empty.fon", ""},
        {"short.fon", good.substr(0, 64)},
        {"nofont.fon", good.substr(0, fnt)},
        {"header.fon", good.substr(0, fnt + 100)},
        {"half.fon", good.substr(0, good.size() / 2)},
        {"bitmaps.fon", good.substr(0, good.size() - 200)},
        {"garbage.fon", garbage},
        {"tallcell.fon", patched(88, 0xFFFF)},  // pixel height
        {"ascent.fon", patched(74, 0xFFFF)},    // baseline below the cell
    };
    for (const auto& [name, bytes] : files) {
        std::string p = dir.Write(name, bytes);
        EXPECT_EQ(AddFontResource(p.c_str()), 0) << name;
        // A refused file must leave no registration behind, so there is nothing to remove either.
        EXPECT_FALSE(RemoveFontResource(p.c_str())) << name;
    }
    if (fs::exists(WineFont("courier.ttf"))) {
        EXPECT_EQ(AddFontResource(WineFont("courier.ttf").c_str()), 0);
    }
    EXPECT_EQ(AddFontResource(dir.path().c_str()), 0);  // a directory
    EXPECT_EQ(AddFontResource(dir.File("missing.fon").c_str()), 0);
    EXPECT_EQ(AddFontResource(""), 0);
    EXPECT_EQ(AddFontResource(nullptr), 0);
    EXPECT_TRUE(Enumerate(nullptr).empty());  // nothing half-registered
}

// Glyphs are rendered when first drawn. One whose bits lie past the end of
// its font resource is found only then: it stays blank, and the rest of the
// face draws as before.
TEST_F(FontsTest, AGlyphWhoseBitsAreDamagedDrawsBlank) {
    TempDir dir;
    std::string good = ReadAll(WineFont("vgasys.fon"));
    const size_t fnt = FirstFontResource(good);
    ASSERT_GT(fnt, 0u);
    // Version 3 resources have 6-byte glyph entries from 148, version 2 ones 4-byte entries from 118;
    // either way the offset follows the 2-byte width, and the resource's size is at 2.
    const bool v3 = U16(good, fnt) == 0x300;
    // The size is a 32-bit field, put together from its low and high words.
    const size_t resource = U16(good, fnt + 2) | U16(good, fnt + 4) << 16;
    // The new offset, `resource - 1`, is patched in as one 16-bit word and has to fit.
    ASSERT_LT(resource, 0x10000u);
    // Byte 95 holds the first character, and the table is indexed from it. If that is 32, 'A' is
    // entry 33: 118 + 4 * 33 = 250 in version 2, 148 + 6 * 33 = 346 in version 3.
    const size_t entryA = fnt + (v3 ? 148 : 118) + (v3 ? 6 : 4) * ('A' - static_cast<uint8_t>(good[fnt + 95]));
    // Only one byte of the resource remains from this offset on, so a glyph that needs more runs
    // past the end.
    std::string damaged = Patched(good, entryA + 2, static_cast<uint16_t>(resource - 1));
    // Version 3 offsets are 32 bits wide, so the high word is cleared to make the whole offset
    // equal `resource - 1`.
    if (v3) damaged = Patched(damaged, entryA + 4, 0);
    std::string path = dir.Write("damaged.fon", damaged);
    ASSERT_GT(AddFontResource(path.c_str()), 0);
    std::vector<Enumerated> faces = Enumerate(FtFace(path, 0).name().c_str());
    ASSERT_FALSE(faces.empty());
    HFONT font = CreateFontIndirect(&faces.front().lf);
    ASSERT_NE(font, 0);
    Canvas c(40, 20);
    HGDIOBJ old = SelectObject(c.dc, font);
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    // 'A' is drawn first, on a clean canvas, where any red pixel would be its own; the 'B' after
    // it shows that the face and the text colour do work.
    EXPECT_TRUE(TextOut(c.dc, 0, 0, "A", 1));
    EXPECT_EQ(c.Picture(RGB(255, 0, 0)).find('#'), std::string::npos);
    EXPECT_TRUE(TextOut(c.dc, 0, 0, "B", 1));
    EXPECT_NE(c.Picture(RGB(255, 0, 0)).find('#'), std::string::npos);
    SelectObject(c.dc, old);
    DeleteObject(font);
    EXPECT_TRUE(RemoveFontResource(path.c_str()));
}

TEST_F(FontsTest, ABareNameMeansTheCallersDirectoryOnly) {
    TempDir dir;
    std::string lib = dir.File("libcaller.so");
    // The library is copied before it is loaded, so that the calling code lives in the temporary
    // directory, where the test controls which fonts exist.
    fs::copy_file(GDI_FONT_CALLER, lib);
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto add = reinterpret_cast<int16_t (*)(const char*)>(dlsym(handle, "CallerAddFont"));
    auto remove = reinterpret_cast<int16_t (*)(const char*)>(dlsym(handle, "CallerRemoveFont"));
    ASSERT_TRUE(add && remove);

    // The same call succeeds once the file is there, so an earlier miss must not be remembered.
    EXPECT_EQ(add("BARE.FON"), 0);  // not there yet
    fs::copy_file(WineFont("vgasys.fon"), dir.File("BARE.FON"));
    int16_t n = add("BARE.FON");
    EXPECT_GT(n, 0);
    // The test program lies elsewhere: for it the bare name is no file,
    // even with the font in the working directory.
    std::string cwd = fs::current_path().string();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(AddFontResource("BARE.FON"), 0);
    EXPECT_FALSE(RemoveFontResource("BARE.FON"));
    // The working directory belongs to the whole process and is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    // The absolute path names the same registration.
    EXPECT_EQ(AddFontResource(dir.File("BARE.FON").c_str()), n);
    // The library's add and the absolute one made a count of 2. This removal and the library's own
    // take one each, so the last attempt fails.
    EXPECT_TRUE(RemoveFontResource(dir.File("BARE.FON").c_str()));
    EXPECT_TRUE(remove("BARE.FON"));
    EXPECT_FALSE(remove("BARE.FON"));
    // The library is unloaded last because `add` and `remove` point into it.
    dlclose(handle);
}

}  // namespace
