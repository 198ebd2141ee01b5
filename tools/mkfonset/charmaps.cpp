#include "charmaps.h"
#include "pair.h"
#include "unifont.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef MKFONSET_HAVE_OPENCC
#include <opencc/opencc.h>
#endif

namespace mkfonset {
namespace {

// The size of the code point decides the length. U+4E2D takes the three-byte branch: E0 | 4, 80 |
// 38 and 80 | 2D give E4 B8 AD. Called only in builds with OpenCC, hence maybe_unused.
[[maybe_unused]] std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The characters of well-formed UTF-8; empty for anything else.
[[maybe_unused]] std::u32string FromUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The leading bits give the length: 110 for two bytes, 1110 for three, 11110 for four. A
        // continuation byte in this place gives 0 and is refused.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return {};
        // Strips the length bits from the first byte. For n = 3 the mask is 0x7F >> 3 = 0x0F, so
        // E4 leaves 4.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return {};
            cp = cp << 6 | (d & 0x3F);
        }
        out += cp;
        i += n;
    }
    return out;
}

// The trail byte of GBK trail number t (0..189): 0x40..0xFE without 0x7F.
unsigned GbkTrail(int t) { return static_cast<unsigned>(t < 0x3F ? 0x40 + t : 0x41 + t); }

}  // namespace

// The places form three blocks: leads 81..A0 with all 190 trails (6080), leads A1..FE with trails
// 40..A0 (9024), and leads A1..A9 with trails A1..FE (846), together 15950. Place 6080 is thus
// A140, 15104 is A1A1 and the last, 15949, is A9FE.
unsigned GbkPairOfPlace(int place) {
    if (place < 0) return 0;
    if (place < 32 * 190) return (0x81u + static_cast<unsigned>(place / 190)) << 8 | GbkTrail(place % 190);
    place -= 32 * 190;
    if (place < 94 * 96) return (0xA1u + static_cast<unsigned>(place / 96)) << 8 | GbkTrail(place % 96);
    place -= 94 * 96;
    if (place < 9 * 94)
        return (0xA1u + static_cast<unsigned>(place / 94)) << 8 | (0xA1u + static_cast<unsigned>(place % 94));
    return 0;
}

std::vector<char32_t> GbkExtensionTable(std::string* error) {
    iconv_t gbk = iconv_open("UTF-32LE", "GBK");
    if (gbk == reinterpret_cast<iconv_t>(-1)) {
        *error = std::string("iconv knows no GBK: ") + std::strerror(errno);
        return {};
    }
    iconv_t gb = iconv_open("UTF-32LE", "GB2312");
    if (gb == reinterpret_cast<iconv_t>(-1)) {
        *error = std::string("iconv knows no GB2312: ") + std::strerror(errno);
        // The first descriptor is already open here and has to be closed on this way out too.
        iconv_close(gbk);
        return {};
    }
    std::vector<char32_t> table(kGbkPlaces, 0);
    for (int place = 0; place < kGbkPlaces; ++place) {
        const unsigned pair = GbkPairOfPlace(place), lead = pair >> 8, trail = pair & 0xFF;
        // A pair that GB2312 already assigns keeps its 0, so the extension set does not repeat it.
        // Just the third block has both bytes from A1 up, and the test spares the other pairs a
        // conversion.
        if (lead >= 0xA1 && trail >= 0xA1 && ConvertPair(gb, lead, trail)) continue;
        table[static_cast<size_t>(place)] = ConvertPair(gbk, lead, trail);
    }
    iconv_close(gb);
    iconv_close(gbk);
    return table;
}

std::vector<char32_t> Gb2312Table(std::string* error) {
    iconv_t cd = iconv_open("UTF-32LE", "GB2312");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        *error = std::string("iconv knows no GB2312: ") + std::strerror(errno);
        return {};
    }
    std::vector<char32_t> table(static_cast<size_t>(kGbRows) * kGbCells, 0);
    for (int row = 1; row <= kGbRows; ++row)
        for (int cell = 1; cell <= kGbCells; ++cell) {
            // An unassigned place is refused; it stays 0.
            table[static_cast<size_t>(row - 1) * kGbCells + static_cast<size_t>(cell - 1)] =
                ConvertPair(cd, static_cast<unsigned>(0xA0 + row), static_cast<unsigned>(0xA0 + cell));
        }
    iconv_close(cd);
    return table;
}

Traditional::~Traditional() {
#ifdef MKFONSET_HAVE_OPENCC
    if (cc_) opencc_close(cc_);
#endif
}

bool Traditional::Open(std::string* error) {
#ifdef MKFONSET_HAVE_OPENCC
    opencc_t cc = opencc_open("s2t.json");
    // OpenCC reports failure as -1 and not as null. The handle is stored only after this check, so
    // the destructor never closes a -1.
    if (cc == reinterpret_cast<opencc_t>(-1)) {
        *error = "OpenCC cannot open its configuration s2t.json";
        return false;
    }
    cc_ = cc;
    return true;
#else
    *error = "mkfonset was built without OpenCC";
    return false;
#endif
}

char32_t Traditional::Convert(char32_t cp) const {
#ifdef MKFONSET_HAVE_OPENCC
    // 0 marks an unassigned place in the tables and passes through unchanged.
    if (!cc_ || cp == 0) return cp;
    const std::string in = Utf8(cp);
    char* out = opencc_convert_utf8(cc_, in.data(), in.size());
    if (!out) return cp;
    std::u32string chars = FromUtf8(out);
    // The result belongs to the library's allocator, so it is released with the library's own call
    // once the characters are copied.
    opencc_convert_utf8_free(out);
    return chars.size() == 1 ? chars[0] : cp;
#else
    return cp;
#endif
}

char32_t FanTiCharacter(const Traditional& traditional, const Unifont& uni, char32_t cp) {
    // A traditional form Unifont cannot draw is no better than none.
    const char32_t t = traditional.Convert(cp);
    return uni.Find(t).width ? t : cp;
}

}  // namespace mkfonset
