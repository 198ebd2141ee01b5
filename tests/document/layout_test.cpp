/*
 * Checks how a text in memory is cut into lines at a set number of columns, one byte to a column,
 * and how those lines are found and copied out again. The tests put bytes in with SetText and then
 * call CountLines, which gives the number of ended lines and leaves the text's width, 8 units per
 * column, in TextDocument.Width. LineOffset turns a line number into a byte offset, and
 * ExtractLine copies the line at that offset. Expect walks a whole text this way, so the three
 * functions must agree on where a line ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/layout.h"
#include "text_fixture.h"

namespace {

class Layout : public DocumentTest {
protected:
    // Lays the text out with width b and checks that the count, the width,
    // the line starts and the extracted lines all describe `lines`.
    void Expect(int16_t b, const std::string& text, const std::vector<std::string>& lines, int16_t width) {
        // Has to be set before CountLines, which wraps at this value. The fixture resets
        // ViewSettings once per test, not once per table row.
        ViewSettings.BytePerLine = b;
        SetText(text);
        const int32_t count = CountLines();
        // A failure here leaves only Expect, so the caller's loop goes on with its next row. It
        // also keeps the loop below from indexing past the end of `lines`.
        ASSERT_EQ(count, static_cast<int32_t>(lines.size()));
        EXPECT_EQ(TextDocument.Width, width);
        char buf[kLineBufferBytes];
        int32_t offset = 0;
        for (int32_t n = 0; n < count; ++n) {
            SCOPED_TRACE("line " + std::to_string(n));
            EXPECT_EQ(LineOffset(n), offset);
            int16_t k = ExtractLine(buf, offset);
            EXPECT_EQ(std::string(buf, static_cast<size_t>(k)), lines[static_cast<size_t>(n)]);
            EXPECT_EQ(buf[k], '\0');
            // The byte after the NUL tells whether the line used up a newline, which k does not
            // count. For 80 a's and "b\n", the first line has k = 80 and no mark, so the next
            // starts at 80; "b" has k = 1 and a mark, so the walk ends at 82.
            offset += k + (buf[k + 1] == '\n' ? 1 : 0);
        }
        // Asks for count + 1 because an unended tail may start at line `count`, short of Size.
        // Numbers further on stop at Size, and negative ones give 0.
        EXPECT_EQ(LineOffset(count + 1), TextDocument.Size);
        EXPECT_EQ(LineOffset(count + 1000), TextDocument.Size);
        EXPECT_EQ(LineOffset(-3), 0);
    }
};

const std::string a79(79, 'a'), a80(80, 'a');

}  // namespace

TEST_F(Layout, EdgeCasesAtEightyColumns) {
    // The width is 8 times the longest line, so "abc " gives 32, until a line reaches the set
    // width; then it is 80 * 8 = 640, even for a line of 81 bytes whose last character straddles
    // the edge. The two rows about a block's end are both 128 bytes long: 47 + 1 + 78 + 2 and 47 +
    // 1 + 79 + 1.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        int16_t width;
    } cases[] = {
        {"exactly 80 bytes: one line, newline consumed", a80 + "\n", {a80}, 640},
        {"81 bytes: 80 and 1", a80 + "b\n", {a80, "b"}, 640},
        {"lead byte at column 79 makes 81 bytes", a79 + "\xB0\xA1x\n", {a79 + "\xB0\xA1", "x"}, 640},
        {"lead byte takes the newline", "ab\xB0\ncd\nef\n", {"ab\xB0\ncd", "ef"}, 48},
        {"... even the last one: no line", "ab\xB0\n", {}, 0},
        {"... but a line it fills to the width at a block's end is one",
         std::string(47, 'a') + "\n" + std::string(78, 'a') + "\xB0\n",
         {std::string(47, 'a'), std::string(78, 'a') + "\xB0\n"},
         640},
        {"a character the text's end cuts off ends no line", a79 + "\xB0", {}, 0},
        {"... even at a block's end", std::string(47, 'a') + "\n" + a79 + "\xB0", {std::string(47, 'a')}, 376},
        {"CR LF: the CR is a space", "abc\r\nd\n", {"abc ", "d"}, 32},
        {"CR at column 79 ends the line", a79 + "\rb\n", {a79 + " ", "b"}, 640},
        {"CR as second half stays", "\xB0\rz\n", {"\xB0\rz"}, 24},
        {"empty document", "\n", {""}, 0},
        {"empty line between two", "a\n\nbb\n", {"a", "", "bb"}, 16},
        {"longest line of 30 columns",
         std::string(30, 'x') + "\n" + std::string(10, 'y') + "\n",
         {std::string(30, 'x'), std::string(10, 'y')},
         240},
        {"one wrap sets the width for good",
         "abc\n" + a80 + "zz\n" + std::string(79, 'q') + "\n",
         {"abc", a80, "zz", std::string(79, 'q')},
         640},
        {"decoded escape is two columns",
         std::string("\x20\xA0\xB0\xA1\x20\x20\n"),
         {std::string("\x20\xA0\xB0\xA1\x20\x20")},
         48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expect(80, c.text, c.lines, c.width);
    }
    // The text itself now holds spaces for the carriage returns counted.
    Expect(80, "a\rb\r\n", {"a b "}, 32);
    EXPECT_EQ(Text(), "a b \n");
}

TEST_F(Layout, SmallAndOutOfRangeWidths) {
    // The width in use is held between 1 and 253, and Width follows the held value: asking for 300
    // gives 253 * 8. A two-byte character is not split even in one column, so a line can be one
    // byte longer than its width.
    struct Case {
        const char* name;
        int16_t b;
        std::string text;
        std::vector<std::string> lines;
        int16_t width;
    } cases[] = {
        {"one column", 1, "ab\n", {"a", "b"}, 8},
        {"one column, two-byte characters",
         1,
         "\xB0\xA1"
         "c\n",
         {"\xB0\xA1", "c"},
         8},
        {"three columns", 3, "a\xB0\xA1\xB2\xA3\n", {"a\xB0\xA1", "\xB2\xA3"}, 24},
        {"A0 is a single byte", 2, " \xA0x\n", {" \xA0", "x"}, 16},
        {"zero acts as one", 0, "ab\n", {"a", "b"}, 8},
        {"negative acts as one", -40, "ab\n", {"a", "b"}, 8},
        {"above 253 acts as 253",
         300,
         std::string(300, 'w') + "\n",
         {std::string(253, 'w'), std::string(47, 'w')},
         253 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expect(c.b, c.text, c.lines, c.width);
    }
}

TEST_F(Layout, TheWidestLineFitsTheLineBufferExactly) {
    // 252 single bytes then a two-byte character: 254 bytes plus the NUL and
    // the newline mark fill all 256 bytes, and not one more.
    ViewSettings.BytePerLine = 32767;
    SetText(std::string(252, 'm') + "\xB0\xA1\n");
    // The pair starts in the last of the 253 columns and overhangs by one byte. The newline right
    // after it belongs to the same line, so no empty second line is counted.
    ASSERT_EQ(CountLines(), 1);
    auto buf = std::make_unique<char[]>(kLineBufferBytes);  // exact size, for the sanitizer
    EXPECT_EQ(ExtractLine(buf.get(), 0), 254);
    EXPECT_EQ(buf[254], '\0');
    EXPECT_EQ(buf[255], '\n');
}

TEST_F(Layout, MoreThan32767LinesAreNumberedIn32Bits) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += (i == 39999 ? "last\n" : "a\n");
    SetText(text);
    ASSERT_EQ(CountLines(), 40000);
    // The 39999 lines before it take two bytes each, 79998 in all, so the offset as well as the
    // line number is beyond 16 bits.
    EXPECT_EQ(LineOffset(39999), 79998);
    char buf[kLineBufferBytes];
    // ExtractLine runs while the arguments are evaluated, so buf is filled before the string
    // copies from it.
    EXPECT_EQ(std::string(buf, static_cast<size_t>(ExtractLine(buf, LineOffset(39999)))), "last");
    EXPECT_EQ(LineOffset(40000), TextDocument.Size);
}

TEST_F(Layout, OffsetsPastTheTextReadNothingBeyondIt) {
    SetText("ab\xB0\n");  // the last line has no end
    ASSERT_EQ(CountLines(), 0);
    EXPECT_EQ(LineOffset(0), 0);
    EXPECT_EQ(LineOffset(1), 4);
    char buf[kLineBufferBytes];
    // Asked anyway, the unended line is cut at the text's end.
    EXPECT_EQ(ExtractLine(buf, 0), 4);
    // With k = 4 the newline mark would be at index 5; a NUL there says that no newline ended this
    // line.
    EXPECT_EQ(buf[5], '\0');
    EXPECT_EQ(ExtractLine(buf, 4), 0);
    EXPECT_EQ(ExtractLine(buf, 1000), 0);
    // A negative offset reads from the start, while offsets at or past Size give an empty line.
    EXPECT_EQ(ExtractLine(buf, -5), 4);
}

// GBK leads from 0x81 to 0xFE and takes any byte after it; the same bytes
// under GB keep their old lines.
TEST_F(Layout, GbkLeadBytesAndTheSameBytesUnderGb) {
    const std::string zhe = "\x86\xB4";           // a GBK character outside GB2312
    const std::string face = "\x94\x39\xFC\x36";  // one four-byte GB18030 sequence
    // One byte string has two expected layouts. In the first row GBK pairs 86 B4, so the newline
    // ends the line after 3 bytes (24). Under GB, 86 stands alone and B4 takes the newline, which
    // joins "b" to the line and makes 5 bytes (40).
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> gbk, gb;
        int16_t gbkWidth, gbWidth;
    } cases[] = {
        {"a GBK trail byte before a newline keeps the break",
         "a" + zhe + "\nb\n",
         {"a" + zhe, "b"},
         {"a" + zhe + "\nb"},
         24,
         40},
        {"a GBK character at the last column", a79 + zhe + "x\n", {a79 + zhe, "x"}, {a79 + "\x86", "\xB4x"}, 640, 640},
        {"a GBK character filling the line",
         std::string(78, 'a') + zhe + "\nz\n",
         {std::string(78, 'a') + zhe, "z"},
         {std::string(78, 'a') + "\x86\xB4\n", "z"},
         640,
         640},
        {"a four-byte sequence is two characters at a break",
         a79 + face + "\n",
         {a79 + "\x94\x39", "\xFC\x36"},
         {a79 + "\x94", "\x39\xFC\x36"},
         640,
         640},
        {"0x80 and 0xFF stand alone", "\x80\xFF\x81\x40\n", {"\x80\xFF\x81\x40"}, {"\x80\xFF\x81\x40"}, 32, 32},
        {"a trail byte below 0x40 is taken too", "\x81\n\x81\r\n", {"\x81\n\x81\r"}, {"\x81", "\x81 "}, 32, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("GBK");
            // Chosen before Expect, as the code decides which bytes CountLines and ExtractLine
            // treat as leads.
            ViewSettings.CodeUsed = CODE_GBK;
            Expect(80, c.text, c.gbk, c.gbkWidth);
        }
        {
            SCOPED_TRACE("UTF-8, laid out as GBK");
            ViewSettings.CodeUsed = CODE_UTF8;
            Expect(80, c.text, c.gbk, c.gbkWidth);
        }
        // HZ shares the GB expectations because SetText puts the bytes straight into the document,
        // and no escapes are decoded on this path.
        for (int16_t code : {CODE_GB, CODE_HZ}) {
            SCOPED_TRACE(code == CODE_GB ? "GB" : "HZ");
            ViewSettings.CodeUsed = code;
            Expect(80, c.text, c.gb, c.gbWidth);
        }
    }
}
