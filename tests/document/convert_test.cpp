// The conversions in pieces against the one walk: wherever the pieces are
// cut, the bytes put back together are the one walk's. Each text sits in a
// heap buffer of exactly its size, so the sanitizer sees any read past it,
// and the thread sanitizer any piece that reads another's bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/big5.h"
#include "document/convert.h"
#include "document/gb18030.h"
#include "document/hz.h"
#include "document/utf16.h"
#include "document/utf8.h"

namespace {

int32_t Big5(char* t, int32_t n, bool) { return Big5ToGbk(t, n); }
int32_t Gb18030(char* t, int32_t n, bool) { return Gb18030ToGbk(t, n); }
int32_t Utf16Le(char* t, int32_t n, bool atStart) { return Utf16StretchToGbk(t, n, false, atStart); }
int32_t Utf16Be(char* t, int32_t n, bool atStart) { return Utf16StretchToGbk(t, n, true, atStart); }

struct Conversion {
    const char* name;
    StretchConversion convert;
    StretchCut cut;
    // Pieces of text that meet at random, every kind of character and
    // every way to break one.
    std::vector<std::string> bits;
};

const std::vector<Conversion>& Conversions() {
    static const std::vector<Conversion> all = {
        {"HZ", DecodeHzStretch, CutAfterNewline, {"~{", "~}", "~~", "~", "\n", "\r\n", "\r", "ab", "0!", " "}},
        {"UTF-8",
         Utf8StretchToGbk,
         CutAfterNewline,
         {"\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE4\xB8", "\x80", "\xFF", "\xEF\xBB\xBF", "\n", "\r\n",
          "ab"}},
        {"Big5", Big5, CutAfterNewline, {"\xA4\xA4", "\xA4\x40", "\xA4", "\xFA\xA1", "\x80", "\n", "\r\n", "ab"}},
        {"GB18030",
         Gb18030,
         CutAfterNewline,
         {"\xD6\xD0", "\x81\x30\x81\x30", "\x95\x32\x82\x36", "\x81\x30", "\x81", "\x80", "\n", "\r\n", "ab"}},
        {"UTF-16LE",
         Utf16Le,
         CutAfterUtf16Unit,
         {std::string("\n\0", 2), std::string("a\0", 2), "\x2D\x4E", std::string("\x3D\xD8\x00\xDE", 4), "\x3D\xD8",
          std::string("\x00\xDE", 2), "\xFF\xFE", "\xFE\xFF", std::string("\0\n", 2)}},
        {"UTF-16BE",
         Utf16Be,
         CutAfterUtf16Unit,
         {std::string("\0\n", 2), std::string("\0a", 2), "\x4E\x2D", std::string("\xD8\x3D\xDE\x00", 4), "\xD8\x3D",
          std::string("\xDE\x00", 2), "\xFE\xFF", "\xFF\xFE", std::string("\n\0", 2)}},
    };
    return all;
}

std::string OneWalk(const std::string& text, StretchConversion convert) {
    std::vector<char> buffer(text.begin(), text.end());
    const int32_t n = convert(buffer.data(), static_cast<int32_t>(buffer.size()), true);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string InPieces(const std::string& text, const Conversion& c, int32_t pieces, size_t pieceBytes) {
    std::vector<char> buffer(text.begin(), text.end());
    const int32_t n =
        ConvertInGivenPieces(buffer.data(), static_cast<int32_t>(buffer.size()), c.convert, c.cut, pieces, pieceBytes);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

void ExpectSameAsOneWalk(const std::string& text, const Conversion& c, size_t pieceBytes) {
    const std::string want = OneWalk(text, c.convert);
    for (int32_t pieces : {2, 3, 5, 16, 64}) {
        ASSERT_EQ(InPieces(text, c, pieces, pieceBytes), want) << pieces << " pieces of " << pieceBytes << " bytes";
    }
}

}  // namespace

TEST(ConvertInPieces, PieceBoundariesGiveWhatOneWalkGives) {
    const std::string han = "\xE4\xB8\xAD";  // 中 in UTF-8
    const std::string a7(7, 'a');
    struct Case {
        const char* what;
        const char* code;
        std::string text;
        size_t pieceBytes;
    };
    const Case cases[] = {
        // The cut at 8 falls inside the three bytes of a character.
        {"inside a sequence", "UTF-8", a7 + han + "\n" + han + han + "\n" + han + "b\n", 8},
        {"a sequence cut short by a newline", "UTF-8", a7 + "\xE4\xB8\n\xB8\xAD" + han + "\n", 8},
        {"a byte-order mark at the start and inside", "UTF-8",
         "\xEF\xBB\xBF"
         "ab\n\xEF\xBB\xBF"
         "cd\n",
         4},
        {"at an HZ escape", "HZ", a7 + "~{0!~}\n~{0!0!\n~}~{\n", 8},
        {"HZ mode across a newline", "HZ", "~{" + a7 + "\n" + a7 + "~}\n" + a7 + "~\n~{x", 4},
        {"at CR LF", "HZ", a7 + "\r\n~{0!\r\n" + "~{\r\n\r\n", 8},
        {"no newline at all", "UTF-8", std::string(40, 'x') + han, 8},
        {"a piece of newlines only", "UTF-8", std::string(30, '\n') + han + "\n", 2},
        {"a Big5 lead byte before a newline", "Big5", a7 + "\xA4\n\xA4\xA4\n", 8},
        {"a four-byte sequence across a cut", "GB18030", a7 + "\x81\x30\n\x81\x30\x81\x30\n", 8},
        {"a surrogate pair across a cut", "UTF-16LE", std::string("a\0b\0c\0\x3D\xD8\x00\xDE", 10) + "\xFF\xFE", 8},
        {"marks at the start and inside, an odd last byte", "UTF-16BE", "\xFE\xFF\xFE\xFF\x4E\x2D\xFF\xFE\x4E", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + c.code);
        for (const Conversion& conversion : Conversions()) {
            if (std::string(conversion.name) == c.code) {
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsOneWalk(c.text, conversion, c.pieceBytes));
            }
        }
    }
}

TEST(ConvertInPieces, RandomTextsGiveWhatOneWalkGives) {
    std::mt19937 rng(20270101);
    for (const Conversion& c : Conversions()) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 60; ++round) {
            std::string text;
            const size_t target = 1 + rng() % 3000;
            while (text.size() < target) text += c.bits[rng() % c.bits.size()];
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsOneWalk(text, c, 1 + rng() % (text.size() / 2 + 1)));
        }
    }
}
