/*
 * Checks how DecodeHz rewrites HZ text as GB bytes inside the document's own buffer. A test loads
 * bytes with SetText, decodes, and compares what Text returns. The length stays the same because
 * escapes turn into blanks: "~{" becomes 20 A0 and "~}" two spaces, while a pair such as "0!"
 * gains its high bits and becomes B0 A1.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "document/hz.h"
#include "text_fixture.h"

namespace {

class Hz : public DocumentTest {};

// Takes numbers because a hex escape in a string literal would swallow hex digits that follow it.
std::string Bytes(std::initializer_list<unsigned> v) {
    std::string s;
    for (unsigned b : v) s += static_cast<char>(b);
    return s;
}

}  // namespace

TEST_F(Hz, WorkedCases) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"pair between escapes", "~{0!~}\n", Bytes({0x20, 0xA0, 0xB0, 0xA1, 0x20, 0x20, 0x0A})},
        {"newline ends HZ mode", "~{0!\n0!\n", Bytes({0x20, 0xA0, 0xB0, 0xA1, 0x0A, 0x30, 0x21, 0x0A})},
        {"carriage return ends it too", "~{0!\r0!\n", Bytes({0x20, 0xA0, 0xB0, 0xA1, 0x0D, 0x30, 0x21, 0x0A})},
        {"space inside becomes A0", "~{0! 0!~}\n", Bytes({0x20, 0xA0, 0xB0, 0xA1, 0xA0, 0xB0, 0xA1, 0x20, 0x20, 0x0A})},
        {"close then open", "~}~{\n", Bytes({0x20, 0x20, 0x20, 0xA0, 0x0A})},
        {"second tilde opens", "~~{0!~}\n", Bytes({0x7E, 0x20, 0xA0, 0xB0, 0xA1, 0x20, 0x20, 0x0A})},
        {"tilde before newline stays, no join", "ab~\n~x\n", "ab~\n~x\n"},
        {"stray tilde inside becomes FE", "~{~x~}\n", Bytes({0x20, 0xA0, 0xFE, 0xF8, 0x20, 0x20, 0x0A})},
        {"text without tildes unchanged", "plain \xB0\xA1 GB\r\n", "plain \xB0\xA1 GB\r\n"},
        {"unclosed escape at the end", "x~{", "x\x20\xA0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.in);
        EXPECT_EQ(DecodeHz(), 1);
        EXPECT_EQ(Text(), c.out);
        // The NUL behind the text must survive the rewriting.
        EXPECT_EQ(TextDocument.Text[TextDocument.Size], '\0');
        // Decoding decoded text changes nothing.
        DecodeHz();
        EXPECT_EQ(Text(), c.out);
    }
}

TEST_F(Hz, NoDocumentIsLeftAlone) {
    // With nothing loaded the call still returns 1.
    EXPECT_EQ(DecodeHz(), 1);
    EXPECT_EQ(TextDocument.Size, 0);
}

TEST_F(Hz, DecodingTwiceEqualsOnceOnRandomText) {
    // The fixed seed repeats the same texts, so a failing round can be run again.
    std::mt19937 rng(1843);
    const char alphabet[] = "~~~{{}}\n\r 0!aZ\x7F\xB0\xA1";
    for (int round = 0; round < 500; ++round) {
        std::string s;
        size_t n = rng() % 200;
        // The - 1 keeps the literal's own NUL out of the text.
        for (size_t i = 0; i < n; ++i) s += alphabet[rng() % (sizeof(alphabet) - 1)];
        s += '\n';
        SetText(s);
        DecodeHz();
        std::string once = Text();
        ASSERT_EQ(once.size(), s.size());
        DecodeHz();
        ASSERT_EQ(Text(), once) << "round " << round;
    }
}
