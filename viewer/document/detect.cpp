// Deciding a file's code from its bytes.
#include "document/detect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "document/big5.h"
#include "document/gb18030.h"
#include "document/gbktable.h"
#include "document/utf8.h"
#include "document/viewsettings.h"

namespace {

bool IsCommon(uint16_t cp) { return (kCommonCharacters[cp >> 4] >> (cp & 15)) & 1u; }

// Whether a pair's character counts as text: iconv's tables give the
// user-defined rows characters of the private use area, which no real text
// of either code holds, while a reading in the wrong code lands there.
bool IsTextCharacter(uint16_t cp) { return cp != 0 && (cp < 0xE000 || cp > 0xF8FF); }

// Well-formed UTF-8 with a sequence of two bytes or more. At a cut, a last
// sequence that has only its first bytes does not count against it.
bool IsUtf8(const uint8_t* p, const uint8_t* end, bool cut) {
    bool multi = false;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = Utf8SequenceLength(p, end);
        if (n == 0) {
            if (!cut || end - p >= 4) return false;
            // What is left must be the start of a sequence: lead, then trails.
            const uint8_t b = *p;
            if (b < 0xC2 || b > 0xF4) return false;
            const std::ptrdiff_t need = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            if (end - p >= need) return false;
            for (const uint8_t* q = p + 1; q < end; ++q)
                if ((*q & 0xC0) != 0x80) return false;
            return multi;
        }
        multi = true;
        p += n;
    }
    return multi;
}

// UTF-16 without a mark: its ASCII has a zero byte in every unit, at odd
// offsets little-endian and even ones big-endian, where other codes of
// text have none. 0 when it is not, 1 little-endian, 2 big-endian.
int Utf16Order(const uint8_t* p, int32_t size) {
    int32_t zeros[2] = {0, 0};
    const uint8_t* const end = p + size;
    for (const uint8_t* z = p; (z = static_cast<const uint8_t*>(std::memchr(z, 0, static_cast<size_t>(end - z))));
         ++z)
        ++zeros[(z - p) & 1];
    const int32_t units = size / 2;
    for (int odd = 0; odd < 2; ++odd) {
        const int32_t many = zeros[odd], few = zeros[1 - odd];
        if (many > 0 && many >= units / 64 && many >= 4 * few + 1) return odd ? 1 : 2;
    }
    return 0;
}

bool HasHzEscapes(const uint8_t* p, const uint8_t* end) {
    bool open = false;
    for (; p + 1 < end; ++p) {
        if (p[0] != '~') continue;
        if (p[1] == '{') open = true;
        else if (p[1] == '}' && open) return true;
        ++p;  // "~~" is one escaped tilde
    }
    return false;
}

// The first byte of 0x80 or more at or after p, or end; eight at a time.
const uint8_t* SkipAscii(const uint8_t* p, const uint8_t* end) {
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull) break;
        p += 8;
    }
    while (p < end && *p < 0x80) ++p;
    return p;
}

// How the pairs read as GBK (with GB18030's four-byte sequences) and as Big5.
struct Tally {
    int32_t gbkInvalid = 0, fourBytes = 0, notGb2312 = 0, gbkCommon = 0;
    int32_t big5Invalid = 0, big5Common = 0;
};

void ReadAsGbk(const uint8_t* p, const uint8_t* end, bool cut, Tally* t) {
    while ((p = SkipAscii(p, end)) < end) {
        const uint8_t b = *p;
        const std::ptrdiff_t room = end - p;
        if (IsGbkLead(b) && room >= 2 && IsGbkTrail(p[1])) {
            const uint16_t cp = kUnicodeOfGbk[(b - 0x81) * 190 + p[1] - 0x40 - (p[1] > 0x7F)];
            // Counted without branches: which way a pair goes is all but random.
            const bool inGb2312Rows = b >= 0xA1 && p[1] >= 0xA1;
            const int32_t place = inGb2312Rows ? (b - 0xA1) * 94 + p[1] - 0xA1 : 0;
            t->gbkInvalid += !IsTextCharacter(cp);
            t->notGb2312 += !(inGb2312Rows && kUnicodeOfGb2312[place] != 0);
            t->gbkCommon += IsCommon(cp);
            p += 2;
        } else if (IsGbkLead(b) && room >= 4 && IsGb18030Digit(p[1]) && IsGbkLead(p[2]) && IsGb18030Digit(p[3])) {
            if (Gb18030FourByteChar(p)) ++t->fourBytes;
            else ++t->gbkInvalid;
            ++t->notGb2312;
            p += 4;
        } else {
            if (!(cut && IsGbkLead(b) && room < 4)) {
                ++t->gbkInvalid;
                ++t->notGb2312;
            }
            ++p;
        }
    }
}

void ReadAsBig5(const uint8_t* p, const uint8_t* end, bool cut, Tally* t) {
    while ((p = SkipAscii(p, end)) < end) {
        const uint8_t b = *p;
        if (IsBig5Lead(b) && end - p >= 2 && IsBig5Trail(p[1])) {
            const uint16_t cp = kUnicodeOfBig5[Big5Place(b, p[1])];
            t->big5Invalid += !IsTextCharacter(cp);
            t->big5Common += IsCommon(cp);
            p += 2;
        } else {
            if (!(cut && IsBig5Lead(b) && end - p < 2)) ++t->big5Invalid;
            ++p;
        }
    }
}

}  // namespace

DetectedCode DetectCode(const uint8_t* text, int32_t size, bool cut, int16_t current) {
    if (!text || size <= 0) return {current, 0};
    if (size > kDetectBytes) {
        size = kDetectBytes;
        cut = true;
    }
    const uint8_t* const end = text + size;
    if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) return {CODE_UTF8, 0};
    if (size >= 2 && text[0] == 0xFF && text[1] == 0xFE) return {CODE_UTF16, 0};
    if (size >= 2 && text[0] == 0xFE && text[1] == 0xFF) return {CODE_UTF16, 1};
    if (IsUtf8(text, end, cut)) return {CODE_UTF8, 0};
    if (const int order = Utf16Order(text, size)) return {CODE_UTF16, static_cast<int16_t>(order == 2)};
    bool high = false;
    for (const uint8_t* p = text; p < end && !high; ++p) high = *p >= 0x80;
    if (!high) return {HasHzEscapes(text, end) ? int16_t{CODE_HZ} : current, 0};

    // The pairs are weighed over the start alone: enough text to choose
    // between readings, at a cost an open of a mapped file does not feel.
    const bool pairsCut = cut || end - text > kDetectPairBytes;
    const uint8_t* const pairsEnd = pairsCut ? text + std::min<std::ptrdiff_t>(end - text, kDetectPairBytes) : end;
    Tally t;
    ReadAsGbk(text, pairsEnd, pairsCut, &t);
    ReadAsBig5(text, pairsEnd, pairsCut, &t);
    if (t.gbkInvalid == 0 && t.fourBytes > 0) return {CODE_GB18030, 0};
    if (t.notGb2312 == 0) return {CODE_GB, 0};
    const int16_t gbk = t.fourBytes > 0 ? int16_t{CODE_GB18030} : int16_t{CODE_GBK};
    if (t.gbkInvalid == 0 && t.big5Invalid == 0) return {t.big5Common > t.gbkCommon ? int16_t{CODE_BIG5} : gbk, 0};
    if (t.gbkInvalid == 0) return {gbk, 0};
    if (t.big5Invalid == 0) return {CODE_BIG5, 0};
    return {t.big5Invalid < t.gbkInvalid ? int16_t{CODE_BIG5} : gbk, 0};
}
