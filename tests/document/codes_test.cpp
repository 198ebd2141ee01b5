// Big5, UTF-16 and GB18030 text converted in place to GBK, each against
// the independent reader (gbk_reference.py: Python's codecs, and iconv's
// BIG5 table for Big5 pairs), and the loader that applies them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/big5.h"
#include "document/document.h"
#include "document/gb18030.h"
#include "document/utf16.h"
#include "document/viewsettings.h"
#include "reference.h"
#include "support/tempdir.h"
#include "text_fixture.h"

namespace {

struct Case {
    const char* name;
    std::string in;
    std::string gbk;  // worked by hand; empty to rely on the reader alone
};

using Converter = int32_t (*)(char*, int32_t);

std::string Convert(Converter convert, std::string text) {
    text += '\0';
    const int32_t n = convert(text.data(), static_cast<int32_t>(text.size() - 1));
    EXPECT_LE(static_cast<size_t>(n), text.size() - 1);
    return text.substr(0, static_cast<size_t>(n));
}

// Each case's result against its worked value and the reader's.
void Check(const std::string& code, Converter convert, const std::vector<Case>& cases) {
    std::vector<std::string> inputs;
    for (const Case& c : cases) inputs.push_back(c.in);
    const std::vector<std::string> want = Reference(code, inputs);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string got = Convert(convert, cases[i].in);
        if (!cases[i].gbk.empty()) {
            EXPECT_EQ(Hex(got), Hex(cases[i].gbk));
        }
        if (!want.empty()) {
            EXPECT_EQ(Hex(got), Hex(want[i]));
        }
    }
    if (want.empty()) GTEST_SKIP() << "no python3 here: checked against the worked values only";
}

// Random mixtures of pieces and stray bytes against the reader.
void CheckRandom(const std::string& code, Converter convert, const std::vector<std::string>& pieces, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> texts;
    for (int t = 0; t < 300; ++t) {
        std::string s;
        const int n = static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k) {
            if (rng() % 5 == 0) s += static_cast<char>(rng() % 256);
            else s += pieces[rng() % pieces.size()];
        }
        texts.push_back(s);
    }
    const std::vector<std::string> want = Reference(code, texts);
    if (want.empty()) GTEST_SKIP() << "no python3 here";
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(Hex(Convert(convert, texts[i])), Hex(want[i])) << Hex(texts[i]);
}

int32_t Utf16Le(char* t, int32_t n) { return Utf16ToGbk(t, n, false); }
int32_t Utf16Be(char* t, int32_t n) { return Utf16ToGbk(t, n, true); }

}  // namespace

TEST(Big5ToGbk, EachKindOfByteAgainstTheReader) {
    Check("big5", Big5ToGbk,
          {
              {"ascii", "Orvane 1.31\tok\n", "Orvane 1.31\tok\n"},
              {"pairs of both trail ranges", "\xA4\xA4\xA4\xE5\xA4\x40", "\xD6\xD0\xCE\xC4\xD2\xBB"},  // 中文一
              {"traditional forms", "\xC5\xE9\xA4\xA4", "\xF3\x77\xD6\xD0"},                        // 體中
              {"a pair GBK lacks, and a stand-in", "\xA3\xE1\xA1\x45", "\xA1\xF5\xA1\xA4"},  // € ‧
              {"a pair with no character", "\xA3\xFE" "a", "??a"},
              {"a lead without its trail", "\xA4 a\xA4\n", "? a?\n"},
              {"bytes that lead nothing", "\x80\xA0\xFA\xFE\xFF", "?????"},
              {"a lead at the very end", "ab\xA4", "ab?"},
              {"ascii runs of every length", "0123456789abcdef\xA4\xA4" "0123456\xA4\xA4", ""},
              {"NUL in the text", std::string("a\0\xA4\xA4", 4), std::string("a\0\xD6\xD0", 4)},
          });
}

TEST(Big5ToGbk, RandomTextsAgainstTheReader) {
    CheckRandom("big5", Big5ToGbk, {"a", "\n", "\xA4\xA4", "\xA4\x40", "\xC5\xE9", "\xA1\x45", "\xF9\xFE", "\xA3\xFE"},
                19);
}

TEST(Utf16ToGbk, EachKindOfUnitAgainstTheReader) {
    Check("utf-16", Utf16Le,
          {
              {"ascii", std::string("a\0\n\0", 4), "a\n"},
              {"mark, little-endian", std::string("\xFF\xFE-N\0N", 6), "\xD6\xD0\xD2\xBB"},  // 中一
              {"mark, big-endian", std::string("\xFE\xFFN-N\0", 6), "\xD6\xD0\xD2\xBB"},
              {"a mark after the start", std::string("a\0\xFF\xFE", 4), "a\xA1\xF5"},
              {"beyond GB2312", "\x86U", "\x86\xB4"},                                             // 喆
              {"a surrogate pair", std::string("=\xD8\0\xDE" "b\0", 6), "\xA1\xF5" "b"},          // 😀
              {"lone surrogates", std::string("=\xD8" "b\0\0\xDE", 6), "?b?"},
              {"a high surrogate at the end", std::string("=\xD8", 2), "?"},
              {"an odd last byte", std::string("a\0b", 3), "a?"},
              {"stand-ins", std::string("\xA0\0\xFB\x30\x22\x20", 6), " \xA1\xA4\xA1\xA4"},
              {"a NUL unit", std::string("\0\0a\0", 4), std::string("\0a", 2)},
          });
}

TEST(Utf16ToGbk, BigEndianWithoutAMarkAgainstTheReader) {
    Check("utf-16-be", Utf16Be,
          {
              {"big-endian", std::string("N-\0a", 4), "\xD6\xD0" "a"},
              {"a mark overrides", std::string("\xFF\xFE-N", 4), "\xD6\xD0"},
          });
}

TEST(Utf16ToGbk, RandomTextsAgainstTheReader) {
    const std::vector<std::string> pieces = {std::string("a\0", 2), std::string("\n\0", 2), "-N",    "\x86U",
                                             std::string("=\xD8\0\xDE", 4), "\xFB\x30", std::string("\xA0\0", 2),
                                             "\xFF\xFE", "\xAC\x20"};
    CheckRandom("utf-16", Utf16Le, pieces, 20);
}

TEST(Gb18030ToGbk, EachKindOfSequenceAgainstTheReader) {
    Check("gb18030", Gb18030ToGbk,
          {
              {"ascii", "Orvane\n", "Orvane\n"},
              {"two bytes stay", "\xD6\xD0\x86\xB4\xA8\x80\x81\x40", "\xD6\xD0\x86\xB4\xA8\x80\x81\x40"},
              {"four bytes GBK lacks", "\x81\x30\x81\x30" "a", "\xA1\xF5" "a"},                    // U+0080
              {"four bytes beyond the plane", "\x94\x39\xFC\x36", "\xA1\xF5"},                      // 😀
              {"stand-ins", "\x81\x30\x84\x32\x81\x39\xA7\x39\x81\x36\xA6\x31", " \xA1\xA4\xA1\xA4"},  // U+00A0 ・ •
              {"four bytes with no character", "\x84\x31\xA5\x30\xE4\x30\x81\x30", "????????"},
              {"a lead that starts nothing", "\x81\x30" "a\x81\x7F\x81\xFF", "?0a?\x7F??"},
              {"a cut four-byte sequence", "\x81\x30\x81", "?0?"},
              {"single 0x80 and 0xFF", "\x80" "a\xFF", "?a?"},
              {"a lead before a newline", "\xD6\n", "?\n"},
          });
}

TEST(Gb18030ToGbk, RandomTextsAgainstTheReader) {
    CheckRandom("gb18030", Gb18030ToGbk,
                {"a", "\n", "\xD6\xD0", "\x86\xB4", "\x81\x30\x81\x30", "\x94\x39\xFC\x36", "\x81\x39\xA7\x39",
                 "\x84\x31\xA4\x39", "\x81\x30", "\x30"},
                21);
}

class ConvertedDocument : public DocumentTest {};

// Opened with a converted code, the file's bytes alone are converted and
// the text is then ended: a UTF-16 file without a final newline takes no
// stray byte, and its carriage return unit is blanked as one.
TEST_F(ConvertedDocument, OpenConvertsTheFileBytesThenEndsTheText) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", std::string("\xFF\xFE-N\r\0\n\0\x38\x4E", 10));  // 中 CR LF 丸
    ViewSettings.CodeUsed = CODE_UTF16;
    ASSERT_EQ(OpenDocument(file.c_str()), 1);
    EXPECT_EQ(Hex(Text()), Hex("\xD6\xD0 \n\xCD\xE8\n"));
    EXPECT_EQ(TextDocument.LineCount, 2);
    EXPECT_EQ(TextMadeBy, CODE_UTF16);

    // Read again as Big5, the same bytes give other characters.
    ASSERT_EQ(ReadDocumentAgain(CODE_BIG5), 1);
    EXPECT_EQ(ViewSettings.CodeUsed, CODE_BIG5);
    EXPECT_EQ(TextMadeBy, CODE_BIG5);
    EXPECT_EQ(Text().back(), '\n');
}
