// mkgbktable: writes the viewer's tables between Unicode and GBK (and
// GB2312), read from glibc iconv's converters, as a C++ source file.
//
//   mkgbktable [--partial] OUT.cpp [UNIFONT.hex]
//
// A code iconv cannot convert is an error, unless --partial (a build that
// makes what the machine allows) asks for its tables to be left empty.
//
// The table has two levels: for each block of 256 code points of the Basic
// Multilingual Plane, the number of its page (0 for a block without a GBK
// character), and for each page the GBK code of each of its code points,
// lead byte high, trail byte low (0 for none). Code points below 0x80 are
// their own bytes and are not in the table.
//
// The other way, for each GBK pair (lead 0x81..0xFE, trail 0x40..0xFE
// without 0x7F), each GB2312 pair (both bytes 0xA1..0xFE), each Big5 pair
// (lead 0xA1..0xF9, trail 0x40..0x7E or 0xA1..0xFE) and each four-byte
// GB18030 sequence of the Basic Multilingual Plane (0x81308130 to
// 0x8431A439, in the order of their bytes), the Unicode character it
// stands for, 0 for none. Then the set of characters detection counts as
// common (CommonCharacters), and for each GB2312 pair the character the
// FanTi set draws for it (the traditional form, by OpenCC and Unifont as
// mkfonset makes that set; the GB2312 character itself without them).
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "charmaps.h"
#include "pair.h"
#include "unifont.h"

namespace {

// Four-byte GB18030 sequences 0x81308130 to 0x8431A439.
constexpr size_t kFourByteBmp = 39420;

// The GBK code of cp: a two-byte code as lead << 8 | trail, 0 for none.
uint16_t GbkOf(iconv_t cd, char32_t cp) {
    unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                           static_cast<unsigned char>(cp >> 16), 0};
    unsigned char out[8] = {};
    char* ip = reinterpret_cast<char*>(in);
    char* op = reinterpret_cast<char*>(out);
    size_t il = sizeof in, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return 0;
    // Only ASCII is a single byte of GBK, and the viewer keeps ASCII as it is.
    if (sizeof out - ol != 2) return 0;
    return static_cast<uint16_t>(out[0] << 8 | out[1]);
}

// The character of one pair in the code cd reads, 0 for none.
uint16_t UnicodeOf(iconv_t cd, unsigned lead, unsigned trail) {
    const char32_t c = mkfonset::ConvertPair(cd, lead, trail);
    return c > 0xFFFF ? 0 : static_cast<uint16_t>(c);  // the viewer copies text of the Basic Multilingual Plane
}

// The four-byte GB18030 sequences of the Basic Multilingual Plane, in order.
std::vector<uint16_t> FourByteTable() {
    std::vector<uint16_t> table;
    iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;
    for (unsigned b1 = 0x81; b1 <= 0x84; ++b1)
        for (unsigned b2 = 0x30; b2 <= 0x39; ++b2)
            for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3)
                for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
                    if (table.size() == kFourByteBmp) break;
                    const unsigned char seq[4] = {static_cast<unsigned char>(b1), static_cast<unsigned char>(b2),
                                                  static_cast<unsigned char>(b3), static_cast<unsigned char>(b4)};
                    const char32_t c = mkfonset::ConvertBytes(cd, seq, 4);
                    table.push_back(c > 0xFFFF ? 0 : static_cast<uint16_t>(c));
                }
    iconv_close(cd);
    return table;
}

// The characters that detection counts as common in real text: GB2312's
// first level (rows 16 to 55, 3,755 characters chosen by frequency of use)
// and its punctuation rows 1 to 3, and Big5's frequently used characters
// (A440 to C67E, 5,401) and its symbols (A140 to A3BF); one bit per code
// point of the Basic Multilingual Plane.
std::vector<uint16_t> CommonCharacters(const std::vector<uint16_t>& fromGb, const std::vector<uint16_t>& fromBig5) {
    std::vector<uint16_t> bits(65536 / 16, 0);
    auto mark = [&](uint16_t cp) {
        if (cp) bits[cp >> 4] = static_cast<uint16_t>(bits[cp >> 4] | 1u << (cp & 15));
    };
    for (unsigned row = 0; row < 94; ++row)
        if (row < 3 || (row >= 15 && row < 55))
            for (unsigned cell = 0; cell < 94; ++cell) mark(fromGb[row * 94 + cell]);
    for (unsigned lead = 0xA1; lead <= 0xC6; ++lead)
        for (unsigned t = 0; t < 157; ++t) {
            const unsigned code = lead << 8 | (t < 63 ? 0x40 + t : 0xA1 + t - 63);
            if ((code >= 0xA140 && code <= 0xA3BF) || (code >= 0xA440 && code <= 0xC67E))
                mark(fromBig5[(lead - 0xA1) * 157 + t]);
        }
    return bits;
}

// What the FanTi set draws for each GB2312 place.
std::vector<uint16_t> FanTiTable(const std::vector<uint16_t>& fromGb, const char* unifontPath) {
    std::vector<uint16_t> table = fromGb;
    std::string error;
    mkfonset::Unifont uni;
    mkfonset::Traditional traditional;
    if (!unifontPath || !uni.Load(unifontPath, &error) || !traditional.Open(&error)) return table;
    for (uint16_t& cp : table) {
        const char32_t t = cp ? mkfonset::FanTiCharacter(traditional, uni, cp) : 0;
        if (t <= 0xFFFF) cp = static_cast<uint16_t>(t);
    }
    return table;
}

void WriteArray(std::FILE* f, const char* declaration, const std::vector<uint16_t>& values) {
    std::fprintf(f, "\n%s = {", declaration);
    for (size_t i = 0; i < values.size(); ++i) std::fprintf(f, "%s0x%04X,", i % 12 ? "" : "\n    ", values[i]);
    std::fprintf(f, "\n};\n");
}

// Every pair of a code, in the order of the viewer's table; leads and
// trails are the ranges of the code.
std::vector<uint16_t> PairTable(const char* code, unsigned firstLead, unsigned lastLead,
                                const std::vector<unsigned>& trails) {
    std::vector<uint16_t> table;
    iconv_t cd = iconv_open("UTF-32LE", code);
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;
    for (unsigned lead = firstLead; lead <= lastLead; ++lead)
        for (unsigned trail : trails) table.push_back(UnicodeOf(cd, lead, trail));
    iconv_close(cd);
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    const bool partial = argc > 1 && std::strcmp(argv[1], "--partial") == 0;
    if (partial) {
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: mkgbktable [--partial] OUT.cpp [UNIFONT.hex]\n");
        return 2;
    }
    iconv_t cd = iconv_open("GBK", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "mkgbktable: iconv knows no GBK: %s%s\n", std::strerror(errno),
                     partial ? "; the table to GBK is left empty" : "");
        if (!partial) return 1;
    }
    std::vector<uint8_t> pageOf(256, 0);
    std::vector<std::vector<uint16_t>> pages(1, std::vector<uint16_t>(256, 0));
    for (char32_t block = 0; block < 256 && cd != reinterpret_cast<iconv_t>(-1); ++block) {
        std::vector<uint16_t> page(256, 0);
        bool any = false;
        for (char32_t low = 0; low < 256; ++low) {
            const char32_t cp = block << 8 | low;
            if (cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
            page[low] = GbkOf(cd, cp);
            any = any || page[low] != 0;
        }
        if (!any) continue;
        pageOf[block] = static_cast<uint8_t>(pages.size());
        pages.push_back(page);
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    if (pages.size() > 255) {
        std::fprintf(stderr, "mkgbktable: too many pages\n");
        return 1;
    }

    std::vector<unsigned> gbkTrails, gbTrails;
    for (unsigned t = 0x40; t <= 0xFE; ++t)
        if (t != 0x7F) gbkTrails.push_back(t);
    for (unsigned t = 0xA1; t <= 0xFE; ++t) gbTrails.push_back(t);
    std::vector<uint16_t> fromGbk = PairTable("GBK", 0x81, 0xFE, gbkTrails);
    std::vector<uint16_t> fromGb = PairTable("GB2312", 0xA1, 0xFE, gbTrails);
    std::vector<unsigned> big5Trails;
    for (unsigned t = 0x40; t <= 0x7E; ++t) big5Trails.push_back(t);
    for (unsigned t = 0xA1; t <= 0xFE; ++t) big5Trails.push_back(t);
    std::vector<uint16_t> fromBig5 = PairTable("BIG5", 0xA1, 0xF9, big5Trails);
    std::vector<uint16_t> fromFourBytes = FourByteTable();
    struct Read {
        const char* code;
        std::vector<uint16_t>* table;
        size_t size;
    };
    for (const Read& r : {Read{"GBK", &fromGbk, 126 * 190}, Read{"GB2312", &fromGb, 94 * 94},
                          Read{"BIG5", &fromBig5, 89 * 157}, Read{"GB18030", &fromFourBytes, kFourByteBmp}}) {
        if (r.table->size() == r.size) continue;
        std::fprintf(stderr, "mkgbktable: iconv cannot read %s%s\n", r.code,
                     partial ? "; its table is left empty" : "");
        if (!partial) return 1;
        r.table->assign(r.size, 0);
    }

    const std::string path = argv[1], temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "mkgbktable: cannot write %s: %s\n", temp.c_str(), std::strerror(errno));
        return 1;
    }
    std::fprintf(f, "// Made by mkgbktable from iconv's GBK, GB2312, BIG5 and GB18030 tables; not to be edited.\n");
    std::fprintf(f, "#include \"document/gbktable.h\"\n\n");
    std::fprintf(f, "const uint8_t kGbkPageOf[256] = {");
    for (size_t i = 0; i < 256; ++i) std::fprintf(f, "%s%u,", i % 16 ? "" : "\n    ", pageOf[i]);
    std::fprintf(f, "\n};\n\nconst uint16_t kGbkPages[%zu][256] = {\n", pages.size());
    for (const auto& page : pages) {
        std::fprintf(f, "    {");
        for (size_t i = 0; i < 256; ++i) std::fprintf(f, "%s0x%04X,", i % 12 ? "" : "\n        ", page[i]);
        std::fprintf(f, "\n    },\n");
    }
    std::fprintf(f, "};\n");
    // The same codes as byte pairs for every character a three-byte UTF-8
    // sequence can hold, for the conversion's one-load lookup.
    std::fprintf(f, "\nconst uint8_t kGbkPairOf[0x10000][2] = {");
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        const bool three = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
        const uint16_t code = three ? pages[pageOf[cp >> 8]][cp & 0xFF] : 0;
        std::fprintf(f, "%s{%u,%u},", cp % 16 ? "" : "\n    ", code >> 8, code & 0xFFu);
    }
    std::fprintf(f, "\n};\n");
    WriteArray(f, "const uint16_t kUnicodeOfGbk[126 * 190]", fromGbk);
    WriteArray(f, "const uint16_t kUnicodeOfGb2312[94 * 94]", fromGb);
    WriteArray(f, "const uint16_t kUnicodeOfBig5[89 * 157]", fromBig5);
    WriteArray(f, "const uint16_t kUnicodeOfGb18030Four[39420]", fromFourBytes);
    WriteArray(f, "const uint16_t kCommonCharacters[4096]", CommonCharacters(fromGb, fromBig5));
    WriteArray(f, "const uint16_t kFanTiOfGb2312[94 * 94]", FanTiTable(fromGb, argc == 3 ? argv[2] : nullptr));
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "mkgbktable: cannot write %s\n", path.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
