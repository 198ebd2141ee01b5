// The conversions in pieces against the one walk: wherever the pieces are
// cut, the bytes put back together are the one walk's. Each text sits in a
// heap buffer of exactly its size, so the sanitizer sees any read past it,
// and the thread sanitizer any piece that reads another's bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/convert.h"
#include "document/hz.h"
#include "document/utf8.h"

namespace {

struct Conversion {
    const char* name;
    StretchConversion convert;
};
const Conversion kConversions[] = {{"HZ", DecodeHzStretch}, {"UTF-8", Utf8StretchToGbk}};

std::string OneWalk(const std::string& text, StretchConversion convert) {
    std::vector<char> buffer(text.begin(), text.end());
    const int32_t n = convert(buffer.data(), static_cast<int32_t>(buffer.size()), true);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string InPieces(const std::string& text, StretchConversion convert, int32_t pieces, size_t pieceBytes) {
    std::vector<char> buffer(text.begin(), text.end());
    const int32_t n = ConvertInGivenPieces(buffer.data(), static_cast<int32_t>(buffer.size()), convert,
                                           CutAfterNewline, pieces, pieceBytes);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

void ExpectSameAsOneWalk(const std::string& text, size_t pieceBytes) {
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.name);
        const std::string want = OneWalk(text, c.convert);
        for (int32_t pieces : {2, 3, 5, 16, 64}) {
            ASSERT_EQ(InPieces(text, c.convert, pieces, pieceBytes), want)
                << pieces << " pieces of " << pieceBytes << " bytes";
        }
    }
}

}  // namespace

TEST(ConvertInPieces, PieceBoundariesGiveWhatOneWalkGives) {
    const std::string han = "\xE4\xB8\xAD";  // 中 in UTF-8
    const std::string a7(7, 'a');
    struct Case {
        const char* what;
        std::string text;
        size_t pieceBytes;
    };
    const Case cases[] = {
        // The cut at 8 falls inside the three bytes of a character.
        {"inside a sequence", a7 + han + "\n" + han + han + "\n" + han + "b\n", 8},
        {"a sequence cut short by a newline", a7 + "\xE4\xB8\n\xB8\xAD" + han + "\n", 8},
        {"a byte-order mark at the start and inside", "\xEF\xBB\xBF" "ab\n\xEF\xBB\xBF" "cd\n", 4},
        {"at an HZ escape", a7 + "~{0!~}\n~{0!0!\n~}~{\n", 8},
        {"HZ mode across a newline", "~{" + a7 + "\n" + a7 + "~}\n" + a7 + "~\n~{x", 4},
        {"at CR LF", a7 + "\r\n~{0!\r\n" + han + "\r\n\r\n", 8},
        {"no newline at all", std::string(40, 'x') + han + "~{0!", 8},
        {"a piece of newlines only", std::string(30, '\n') + han + "~{0!\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ExpectSameAsOneWalk(c.text, c.pieceBytes));
    }
}

TEST(ConvertInPieces, RandomTextsGiveWhatOneWalkGives) {
    // Runs of characters of every length, broken sequences, escapes and
    // line ends, so every cut meets every neighbour.
    const char* bits[] = {"\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE4\xB8", "\x80", "\xFF", "~{", "~}",
                          "~~",           "~",        "\n",               "\r\n",     "\r", "ab", "0!", " "};
    std::mt19937 rng(20270101);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const size_t target = 1 + rng() % 3000;
        while (text.size() < target) text += bits[rng() % (sizeof(bits) / sizeof(bits[0]))];
        if (round % 4 == 0) text.insert(0, "\xEF\xBB\xBF");
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(ExpectSameAsOneWalk(text, 1 + rng() % (text.size() / 2 + 1)));
    }
}
