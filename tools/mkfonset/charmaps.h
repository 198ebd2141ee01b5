// Character conversions the tool needs from the system: GB2312 to Unicode
// (glibc iconv) and simplified to traditional forms (OpenCC).
#pragma once

#include <string>
#include <vector>

namespace mkfonset {

// GB2312 rows and cells, both 1..94: the lead byte is 0xA0 + row.
inline constexpr int kGbRows = 94;
inline constexpr int kGbCells = 94;

// The Unicode character of every place, row by row (index (row-1)*94 +
// cell-1); 0 for places GB2312 leaves unassigned. Empty when iconv knows no
// GB2312.
std::vector<char32_t> Gb2312Table(std::string* error);

// The extension set's places in order (the formula is in fontlib's glyph
// map; kGbkPlaces of them): the Unicode character of the GBK pair of each
// place that is not a GB2312 character, 0 where there is none. Empty when
// iconv knows no GBK or no GB2312.
inline constexpr int kGbkPlaces = 15950;
std::vector<char32_t> GbkExtensionTable(std::string* error);

// The GBK pair of an extension place, as lead << 8 | trail; 0 for a place
// beyond the last.
unsigned GbkPairOfPlace(int place);

// OpenCC's simplified-to-traditional conversion, one character at a time.
class Traditional {
public:
    Traditional() = default;
    Traditional(const Traditional&) = delete;
    Traditional& operator=(const Traditional&) = delete;
    ~Traditional();
    // False, with the reason, when OpenCC or its configuration is missing.
    bool Open(std::string* error);
    // The traditional form; the character itself when the conversion gives
    // several characters or none.
    char32_t Convert(char32_t cp) const;

private:
    void* cc_ = nullptr;
};

class Unifont;
// The character the FanTi set draws for the simplified character cp: its
// traditional form when Unifont can draw that, else cp itself.
char32_t FanTiCharacter(const Traditional& traditional, const Unifont& uni, char32_t cp);

}  // namespace mkfonset
