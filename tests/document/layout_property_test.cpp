// Random texts against a plain byte-by-byte model of the layout rules: the
// fast walks must give the same count, width, text changes and lines, and
// never touch a byte outside the text and its NUL (the sanitizer build sees
// that: the text sits in a heap buffer of exactly its size).
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/layout.h"
#include "document/testing/walktest.h"
#include "text_fixture.h"

namespace {

struct ModelLayout {
    std::string text;                // with carriage returns made spaces
    std::vector<std::string> lines;  // the counted lines
    std::vector<int32_t> starts;     // and where each starts
    int32_t end = 0;                 // where the line after the last one starts
    int32_t width = 0;               // pixels
};

// The lead bytes of each code, as plainly as they can be said.
bool IsLead(unsigned char c, int16_t code) {
    if (code == CODE_GBK || code == CODE_UTF8) return c >= 0x81 && c <= 0xFE;
    return c >= 0xA1;
}

// The rules in their plainest form, one byte at a time.
ModelLayout Model(std::string t, int32_t b, int16_t code = CODE_GB) {
    ModelLayout m;
    const size_t size = t.size();
    int32_t column = 0, widest = 0;
    bool wrapped = false;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        auto c = static_cast<unsigned char>(t[i]);
        if (c == '\n') {
            if (!wrapped && column > widest) widest = column;
            m.lines.push_back(t.substr(start, i - start));
            m.starts.push_back(static_cast<int32_t>(start));
            column = 0;
            start = i + 1;
            continue;
        }
        if (c == '\r') t[i] = ' ';
        ++column;
        if (IsLead(c, code)) {
            if (++i == size) break;  // the NUL is no part of a line
            ++column;
        }
        if (column >= b) {
            m.lines.push_back(t.substr(start, i + 1 - start));
            m.starts.push_back(static_cast<int32_t>(start));
            column = 0;
            widest = b;
            wrapped = true;
            if (i + 1 < size && t[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    m.text = t;
    m.end = static_cast<int32_t>(start < size ? start : size);
    m.width = widest * 8;
    return m;
}

// Runs of one kind of byte, so the eight-byte skips meet every neighbour.
std::string RandomText(std::mt19937& rng, size_t least = 0, size_t spread = 1500) {
    std::string s;
    const size_t target = least + rng() % spread;
    while (s.size() < target) {
        unsigned kind = rng() % 8;
        // Long runs of lead bytes fill whole 64-byte blocks, as Chinese text does.
        size_t run = 1 + rng() % (kind == 0 ? 200 : 24);
        for (size_t k = 0; k < run; ++k) {
            switch (kind) {
            case 0: s += static_cast<char>(0xA1 + rng() % 0x5F); break;  // lead bytes
            case 1: s += static_cast<char>('a' + rng() % 26); break;
            case 2: s += "\n"; break;
            case 3: s += "\r"; break;
            case 4: s += static_cast<char>(0x80 + rng() % 0x22); break;  // GBK's own leads, and 0x80
            case 5: s += static_cast<char>(rng() % 256); break;
            case 6: s += (rng() % 2) ? "\xB0\xA1" : "\xB0\n"; break;
            default: s += (rng() % 3) ? ' ' : '\n'; break;
            }
        }
    }
    s += '\n';  // as loading guarantees
    return s;
}

class LayoutProperty : public DocumentTest {
protected:
    // The line starts LineOffset gives, and what it gives around them,
    // against the model's. Without noted lines each one is a walk from the
    // top, so then only some 64 lines and the last ones are asked.
    void ExpectOffsets(const ModelLayout& m) {
        const auto count = static_cast<int32_t>(m.starts.size());
        const int32_t every = IndexedLineBefore(count) > 0 || count < kLineIndexStep ? 1 : count / 64;
        for (int32_t n = 0; n < count; ++n) {
            if (n % every == 0 || n >= count - 3) {
                ASSERT_EQ(LineOffset(n), m.starts[static_cast<size_t>(n)]) << "line " << n;
            }
        }
        ASSERT_EQ(LineOffset(count), m.end);
        for (int32_t n : {count + 1, count + kLineIndexStep, INT32_MAX}) ASSERT_EQ(LineOffset(n), TextDocument.Size);
        for (int32_t n : {-1, INT32_MIN}) ASSERT_EQ(LineOffset(n), 0);
    }
    // Counts the text in pieces as given (1: in one walk) and checks the
    // count, the width, the blanked text and every noted line start
    // against the model.
    // With `refuse`, the table of notes cannot be had: no index, the same count.
    void ExpectCountInPieces(const std::string& original, int32_t pieces, int32_t pieceBytes, bool refuse = false) {
        SCOPED_TRACE(std::to_string(pieces) + " pieces of " + std::to_string(pieceBytes));
        const ModelLayout m = Model(original, LayoutWidth(), ViewSettings.CodeUsed);
        SetText(original);
        LayoutTest_CountInPieces(pieces, pieceBytes);
        if (refuse) LayoutTest_RefuseIndexGrowthAfter(0);
        const int32_t count = CountLines();
        LayoutTest_RefuseIndexGrowthAfter(-1);
        LayoutTest_CountInPieces(0, 0);
        ASSERT_EQ(count, static_cast<int32_t>(m.lines.size()));
        ASSERT_EQ(TextDocument.Width, m.width);
        ASSERT_EQ(Text(), m.text);
        if (refuse) {
            ASSERT_EQ(IndexedLineBefore(INT32_MAX), 0);
            ASSERT_NO_FATAL_FAILURE(ExpectOffsets(m));
            return;
        }
        // Each piece notes its own lines as it counts them, so a noted line
        // is a step after the last one or the first of a piece: never more
        // than a step before any line.
        if (pieces == 1) {
            ASSERT_EQ(IndexedLineBefore(count), count / kLineIndexStep * kLineIndexStep);
        }
        int32_t lastNoted = -1;
        for (int32_t n = 0; n <= count; ++n) {
            const int32_t noted = IndexedLineBefore(n);
            ASSERT_LE(noted, n);
            ASSERT_GT(noted, n - kLineIndexStep) << "line " << n;
            if (noted == lastNoted) continue;
            lastNoted = noted;
            ASSERT_EQ(LineOffset(noted), noted < count ? m.starts[static_cast<size_t>(noted)] : m.end) << "line " << noted;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectOffsets(m));
    }
    // Another text of the same size in the same buffer, as a document
    // loaded after the last one was released may well be.
    void ReplaceInPlace(const std::string& bytes) {
        ASSERT_EQ(bytes.size(), static_cast<size_t>(TextDocument.Size));
        ReleaseDocument();
        bytes.copy(buffer_.get(), bytes.size());
        TextDocument.Text = buffer_.get();
        TextDocument.Size = static_cast<int32_t>(bytes.size());
    }
};

}  // namespace

TEST_F(LayoutProperty, FastWalksAgreeWithTheModelAndEachOther) {
    auto buf = std::make_unique<char[]>(kLineBufferBytes);
    const int16_t oddWidths[] = {-7, 0, 254, 300, 32767};
    for (int16_t code : {CODE_GB, CODE_GBK}) {
        ViewSettings.CodeUsed = code;
        SCOPED_TRACE(code == CODE_GB ? "GB" : "GBK");
        for (bool wide : {true, false}) {
            SCOPED_TRACE(LayoutTest_UseWideInstructions(wide) ? "wide vectors" : "narrow vectors");
            std::mt19937 rng(20261222);
            for (int round = 0; round < 2000; ++round) {
                const int16_t b = round % 10 == 9 ? oddWidths[rng() % 5] : static_cast<int16_t>(1 + rng() % 253);
                ViewSettings.BytePerLine = b;
                const std::string original = RandomText(rng);
                SCOPED_TRACE("round " + std::to_string(round) + " B " + std::to_string(b));
                SetText(original);

                const ModelLayout m = Model(original, LayoutWidth(), code);
                const int32_t count = CountLines();
                ASSERT_EQ(count, static_cast<int32_t>(m.lines.size()));
                ASSERT_EQ(TextDocument.Width, m.width);
                ASSERT_EQ(Text(), m.text);

                // Step by ExtractLine's own rule from 0 to the end of the text.
                int32_t offset = 0, n = 0;
                while (offset < TextDocument.Size) {
                    int16_t k = ExtractLine(buf.get(), offset);
                    ASSERT_LE(k, LayoutWidth() + 1);
                    ASSERT_EQ(buf[k], '\0');
                    bool ended = buf[k + 1] == '\n' || k >= LayoutWidth();
                    if (!ended) break;  // only a last line may lack an end; it is not counted
                    ASSERT_LT(n, count);
                    ASSERT_EQ(offset, m.starts[static_cast<size_t>(n)]);
                    ASSERT_EQ(LineOffset(n), offset);
                    if (n > 0) {
                        ASSERT_EQ(WalkLines(m.starts[static_cast<size_t>(n - 1)], 1), offset);
                    }
                    ASSERT_EQ(std::string(buf.get(), static_cast<size_t>(k)), m.lines[static_cast<size_t>(n)]);
                    offset += k + (buf[k + 1] == '\n' ? 1 : 0);
                    ++n;
                }
                ASSERT_EQ(n, count);
                ASSERT_EQ(LineOffset(count + 1), TextDocument.Size);
                ASSERT_EQ(WalkLines(0, count), m.end);
                ASSERT_EQ(WalkLines(m.end, 1), TextDocument.Size);
            }
        }
    }
    LayoutTest_UseWideInstructions(true);
}

TEST_F(LayoutProperty, LineStartsFromTheNotedLinesMatchTheModel) {
    const int16_t widths[] = {1, 2, 3, 80, 253, -7, 0, 254, 32767};
    for (bool wide : {true, false}) {
        SCOPED_TRACE(LayoutTest_UseWideInstructions(wide) ? "wide vectors" : "narrow vectors");
        std::mt19937 rng(20261223);
        for (int round = 0; round < 40; ++round) {
            auto width = [&] { return round % 2 ? widths[rng() % 9] : static_cast<int16_t>(1 + rng() % 253); };
            ViewSettings.BytePerLine = width();
            // Thousands of lines, so several of them are noted; a text filled in
            // by hand may end without a newline, even inside a character.
            std::string original = RandomText(rng, 8000, 32000);
            if (round % 3 == 1) original.back() = '\xB0';
            SCOPED_TRACE("round " + std::to_string(round) + " B " + std::to_string(ViewSettings.BytePerLine));
            SetText(original);
            // A table that cannot grow leaves no index rather than part of one.
            const bool refuse = round % 4 == 3;
            LayoutTest_RefuseIndexGrowthAfter(refuse ? static_cast<int32_t>(rng() % 2) : -1);
            const int32_t count = CountLines();
            LayoutTest_RefuseIndexGrowthAfter(-1);
            ModelLayout m = Model(original, LayoutWidth());
            ASSERT_EQ(count, static_cast<int32_t>(m.lines.size()));
            if (!refuse) {
                ASSERT_EQ(IndexedLineBefore(count), count / kLineIndexStep * kLineIndexStep);
            }
            {
                SCOPED_TRACE("counted");
                ASSERT_NO_FATAL_FAILURE(ExpectOffsets(m));
            }

            // Another width the lines were not counted for yet: what was noted
            // under the old one must not be used until they are counted again.
            ViewSettings.BytePerLine = width();
            m = Model(Text(), LayoutWidth());
            {
                SCOPED_TRACE("reflowed to B " + std::to_string(ViewSettings.BytePerLine));
                ASSERT_NO_FATAL_FAILURE(ExpectOffsets(m));
                ASSERT_EQ(CountLines(), static_cast<int32_t>(m.lines.size()));
                ASSERT_NO_FATAL_FAILURE(ExpectOffsets(m));
            }

            // The other code's lead bytes: neither may the notes counted under
            // one code be used under the other.
            ViewSettings.CodeUsed = CODE_GBK;
            m = Model(Text(), LayoutWidth(), CODE_GBK);
            {
                SCOPED_TRACE("switched to GBK");
                ASSERT_EQ(IndexedLineBefore(INT32_MAX), 0);
                ASSERT_NO_FATAL_FAILURE(ExpectOffsets(m));
                ASSERT_EQ(CountLines(), static_cast<int32_t>(m.lines.size()));
                ASSERT_NO_FATAL_FAILURE(ExpectOffsets(m));
            }
            ViewSettings.CodeUsed = CODE_GB;

            std::string other = RandomText(rng, original.size(), 1);
            other.resize(original.size(), 'x');
            ASSERT_NO_FATAL_FAILURE(ReplaceInPlace(other));
            m = Model(other, LayoutWidth());
            {
                SCOPED_TRACE("replaced at the same address");
                ASSERT_EQ(IndexedLineBefore(INT32_MAX), 0);
                ASSERT_NO_FATAL_FAILURE(ExpectOffsets(m));
                ASSERT_EQ(CountLines(), static_cast<int32_t>(m.lines.size()));
                ASSERT_NO_FATAL_FAILURE(ExpectOffsets(m));
            }
        }
    }
    LayoutTest_UseWideInstructions(true);
}

// Pieces may start only after a newline that is no second half; wherever
// the cuts fall, the pieces together give what one walk gives.
TEST_F(LayoutProperty, CountingInPiecesGivesWhatOneWalkGives) {
    const std::string a16(16, 'a'), lines(300, '\n');
    struct Case {
        const char* what;
        std::string text;
        int16_t width;
        int32_t pieceBytes;
    };
    const Case cases[] = {
        // The cut at 16 finds a newline taken by the lead byte before it.
        {"a lead byte right before the first newline", a16 + "a\xB0\nbb\n" + lines + a16 + "\xB0\n\n", 80, 16},
        {"an even run of lead bytes longer than a piece", std::string("x").append(50, '\xB0') + "\n" + lines, 80, 16},
        {"an odd run of lead bytes longer than a piece", std::string("x").append(51, '\xB0') + "\nz\n" + lines, 80, 16},
        {"lead bytes from the start", std::string(33, '\xD6') + "\n\n" + lines, 7, 8},
        {"pieces with no newline", std::string(100, 'a') + "\n" + lines + std::string(70, 'b') + "\n", 80, 16},
        {"CR LF across a boundary", std::string(15, 'a') + "\r\n" + "\xB0\r\n" + lines + "\r\r\n", 80, 16},
        {"a GBK pair whose trail byte stands before a newline", a16 + "\x86\xB4\n" + lines, 80, 16},
        {"lines of 253 and 254 bytes", std::string(253, 'a') + "\n" + std::string(252, 'a') + "\xB0\xA1\n" + lines, 253,
         200},
        {"a last line that runs out", lines + "ab\xB0\n", 80, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewSettings.BytePerLine = c.width;
        for (int16_t code : {CODE_GB, CODE_GBK}) {
            ViewSettings.CodeUsed = code;
            SCOPED_TRACE(code == CODE_GB ? "GB" : "GBK");
            for (int32_t pieces : {1, 2, 5, 16, 64})
                ASSERT_NO_FATAL_FAILURE(ExpectCountInPieces(c.text, pieces, c.pieceBytes));
        }
    }
    std::mt19937 rng(20261225);
    for (int round = 0; round < 120; ++round) {
        ViewSettings.BytePerLine = round % 5 == 4 ? 253 : static_cast<int16_t>(1 + rng() % 253);
        ViewSettings.CodeUsed = round % 2 ? CODE_GBK : CODE_GB;
        const std::string text = RandomText(rng, 2000, 30000);
        const int32_t pieces = 2 + static_cast<int32_t>(rng() % 63);
        // Pieces that cover the text, and small ones that leave the rest to the last.
        const int32_t bytes =
            round % 3 ? static_cast<int32_t>(text.size()) / pieces : 1 + static_cast<int32_t>(rng() % 300);
        SCOPED_TRACE("round " + std::to_string(round) + " B " + std::to_string(ViewSettings.BytePerLine));
        ASSERT_NO_FATAL_FAILURE(ExpectCountInPieces(text, pieces, bytes, round % 10 == 9));
    }
}
