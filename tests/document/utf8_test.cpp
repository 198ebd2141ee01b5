// UTF-8 text converted in place to GBK, checked against Python's UTF-8
// decoder and GBK codec (gbk_reference.py) as an independent reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/globals.h"
#include "document/utf8.h"
#include "document/viewsettings.h"
#include "reference.h"
#include "support/tempdir.h"
#include "text_fixture.h"

namespace {

std::string Convert(std::string text) {
    // The buffer gets a NUL past its end, but the length passed leaves it out.
    text += '\0';
    const int32_t n = Utf8ToGbk(text.data(), static_cast<int32_t>(text.size() - 1));
    // Working in place relies on the text never growing: three bytes become two, a stray byte one.
    // A negative count also fails here, since the cast makes it huge.
    EXPECT_LE(static_cast<size_t>(n), text.size() - 1);
    return text.substr(0, static_cast<size_t>(n));
}

struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;  // worked by hand; empty to rely on the reader alone
};

TEST(Utf8ToGbk, EachKindOfSequenceAgainstPythonsCodec) {
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
    const Case cases[] = {
        {"ascii", "Orvane 1.31\tand more\n", "Orvane 1.31\tand more\n"},
        {"two bytes", "caf\xC3\xA9 \xC2\xB7", "caf\xA8\xA6 \xA1\xA4"},
        {"three bytes", chinese + "\n", "\xD6\xD0\xCE\xC4\n"},
        {"beyond GB2312", "\xE5\x96\x86\xE9\x95\x95\xE5\xA0\x83", "\x86\xB4\xE9\x46\x88\xD2"},  // 喆镕堃
        {"four bytes",
         "a\xF0\x9F\x98\x80"
         "b",
         "a\xA1\xF5"
         "b"},
        {"outside GBK", "\xE2\x82\xAC\xE2\x98\x83", "\xA1\xF5\xA1\xF5"},  // € ☃
        // The stand-ins: no-break space, then ・ ‧ • ⋅ ∙ as the middle dot.
        {"stand-ins", "a\xC2\xA0" "b\xE3\x83\xBB\xE2\x80\xA7\xE2\x80\xA2\xE2\x8B\x85\xE2\x88\x99",
         "a b\xA1\xA4\xA1\xA4\xA1\xA4\xA1\xA4\xA1\xA4"},
        {"lone trail bytes",
         "\x80\xBF"
         "a",
         "??a"},
        {"overlong", "\xC0\xAF\xE0\x80\xAF", "?????"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", "??????"},
        {"bytes never in UTF-8", "\xFE\xFF", "??"},
        {"cut short by a letter",
         "\xE4\xB8"
         "A",
         "??A"},
        {"cut short by the end", "ab\xF0\x9F\x98", "ab???"},
        {"cut short before a newline", "\xE4\xB8\n\xE4\xB8\xAD\n", "??\n\xD6\xD0\n"},
        {"leading BOM",
         "\xEF\xBB\xBF"
         "a" +
             chinese,
         "a\xD6\xD0\xCE\xC4"},
        {"BOM after the start", "a\xEF\xBB\xBF", "a\xA1\xF5"},
        {"only a BOM", "\xEF\xBB\xBF", ""},
        {"ascii runs of every length",
         "0123456789abcdef\xC3\xA9"
         "0123456\xC3\xA9",
         ""},
        {"NUL in the text", std::string("a\0b\xC3\xA9", 5), std::string("a\0b\xA8\xA6", 5)},
        {"all conversion",
         [] {
             std::string s;
             for (int i = 0; i < 500; ++i) s += "\xE4\xB8\xAD\xE5\x96\x86\xC2\xB7";
             return s;
         }(),
         ""},
    };
    std::vector<std::string> inputs;
    for (const Case& c : cases) inputs.push_back(c.utf8);
    const std::vector<std::string> want = Reference("utf-8", inputs);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string got = Convert(c.utf8);
        if (!c.gbk.empty() || c.utf8 == "\xEF\xBB\xBF") {
            EXPECT_EQ(Hex(got), Hex(c.gbk));
        }
        if (!want.empty()) {
            EXPECT_EQ(Hex(got), Hex(want[i]));
        }
    }
    if (want.empty()) GTEST_SKIP() << "no python3 here: checked against the worked values only";
}

// Random mixtures of well-formed characters of every length and stray
// bytes, against the reader.
TEST(Utf8ToGbk, RandomTextsAgainstPythonsCodec) {
    std::mt19937 rng(16);
    const std::vector<std::string> pieces = {
        "a",
        " ",
        "\n",
        "\xC3\xA9",
        "\xC2\x80",
        "\xDF\xBF",
        "\xE4\xB8\xAD",
        "\xE5\x96\x86",
        "\xEF\xBF\xBD",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xEF\xBB\xBF",
    };
    std::vector<std::string> texts;
    for (int t = 0; t < 400; ++t) {
        std::string s;
        const int n = static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k) {
            if (rng() % 4 == 0) s += static_cast<char>(rng() % 256);
            else s += pieces[rng() % pieces.size()];
        }
        texts.push_back(s);
    }
    const std::vector<std::string> want = Reference("utf-8", texts);
    if (want.empty()) GTEST_SKIP() << "no python3 here";
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(Hex(Convert(texts[i])), Hex(want[i])) << Hex(texts[i]);
}

// The whole table against the reader: every character of the plane.
TEST(Utf8ToGbk, EveryCharacterOfThePlaneAgainstPythonsCodec) {
    std::vector<std::string> texts;
    for (uint32_t block = 0; block < 0x10000; block += 0x400) {
        std::string s;
        for (uint32_t cp = std::max<uint32_t>(block, 1); cp < block + 0x400; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            if (cp < 0x80) s += static_cast<char>(cp);
            else if (cp < 0x800) s += {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
            else
                s += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                      static_cast<char>(0x80 | (cp & 0x3F))};
        }
        texts.push_back(s);
    }
    const std::vector<std::string> want = Reference("utf-8", texts);
    if (want.empty()) GTEST_SKIP() << "no python3 here";
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(Hex(Convert(texts[i])), Hex(want[i])) << "block " << i;
}

class Utf8Document : public DocumentTest {};

// Converted once per open: a second conversion would read GBK bytes
// (86 B4 for 喆) as broken UTF-8.
TEST_F(Utf8Document, IsConvertedAtMostOncePerOpen) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "\xEF\xBB\xBF\xE5\x96\x86 x\r\n\xE4\xB8\xAD");
    ViewSettings.CodeUsed = CODE_UTF8;
    ASSERT_EQ(OpenDocument(file.c_str()), 1);
    EXPECT_EQ(Hex(Text()), Hex("\x86\xB4 x \n\xD6\xD0\n"));  // CR is a space once counted
    EXPECT_EQ(TextDocument.Text[TextDocument.Size], '\0');
    EXPECT_EQ(TextDocument.LineCount, 2);
    ConvertTextOnce(CODE_UTF8);
    EXPECT_EQ(Hex(Text()), Hex("\x86\xB4 x \n\xD6\xD0\n"));

    // Opened as GB, the bytes stay the file's; choosing UTF-8 converts them,
    // and the next open reads the file afresh.
    ViewSettings.CodeUsed = CODE_GB;
    ASSERT_EQ(OpenDocument(file.c_str()), 1);
    EXPECT_EQ(TextDocument.Size, 14);
    ConvertTextOnce(CODE_UTF8);
    EXPECT_EQ(Hex(Text()), Hex("\x86\xB4 x \n\xD6\xD0\n"));
    ConvertTextOnce(CODE_UTF8);
    EXPECT_EQ(TextDocument.Size, 9);
    ASSERT_EQ(OpenDocument(file.c_str()), 1);
    EXPECT_EQ(TextDocument.Size, 14);
}

TEST_F(Utf8Document, WithNoTextNothingIsConverted) {
    ConvertTextOnce(CODE_UTF8);
    EXPECT_EQ(TextDocument.Size, 0);
    EXPECT_EQ(TextMadeBy, CODE_GB);
    EXPECT_EQ(Utf8ToGbk(nullptr, 5), 0);
    char one[2] = "a";
    EXPECT_EQ(Utf8ToGbk(one, 0), 0);
    EXPECT_EQ(Utf8ToGbk(one, -1), 0);
}

}  // namespace
