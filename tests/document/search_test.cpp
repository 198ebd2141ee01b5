// Searching the text: hits start only where characters start, case folds
// only ASCII letters, both directions, counts; and the pieces a big text is
// searched in give what one walk gives.
#include <random>
#include <string>
#include <vector>

#include "document/search.h"
#include "document/testing/walktest.h"
#include "document/text_fixture.h"

namespace {

class Search : public DocumentTest {
protected:
    void TearDown() override {
        SearchTest_PieceBytes(0);
        DocumentTest::TearDown();
    }
};

SearchKey Key(const std::string& s, bool matchCase = true) {
    return SearchKey{s.data(), static_cast<int32_t>(s.size()), matchCase};
}

// Byte by byte, from the top: where characters start, and the hits there.
std::vector<int32_t> ModelHits(const std::string& text, const std::string& what, bool matchCase, bool gbk) {
    auto lead = [gbk](unsigned char c) { return gbk ? (c >= 0x81 && c <= 0xFE) : c >= 0xA1; };
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    std::vector<int32_t> hits;
    for (size_t i = 0; i < text.size(); i += lead(static_cast<unsigned char>(text[i])) ? 2 : 1) {
        if (i + what.size() > text.size()) break;
        bool same = true;
        for (size_t j = 0; j < what.size() && same; ++j) {
            unsigned char a = static_cast<unsigned char>(text[i + j]), b = static_cast<unsigned char>(what[j]);
            // Only single-byte characters of the string fold: a pair's bytes
            // are compared as they are.
            bool single = true;
            for (size_t k = 0; k < j; k += lead(static_cast<unsigned char>(what[k])) ? 2 : 1)
                if (k + 1 == j && lead(static_cast<unsigned char>(what[k]))) single = false;
            if (!matchCase && single) a = fold(a), b = fold(b);
            same = a == b;
        }
        if (same) hits.push_back(static_cast<int32_t>(i));
    }
    return hits;
}

}  // namespace

TEST_F(Search, TableOfCases) {
    struct Case {
        const char* name;
        std::string text, what;
        int16_t code;
        bool matchCase, down;
        int32_t from, want;
    };
    const Case cases[] = {
        {"ascii", "hello world\n", "world", CODE_GB, true, true, 0, 6},
        {"chinese", "ab\xD6\xD0\xCE\xC4\n", "\xD6\xD0\xCE\xC4", CODE_GB, true, true, 0, 2},
        // A1 A1 stands from the second byte of B0 A1 on: no character starts there.
        {"no match from a second byte", "\xB0\xA1\xA1\xB2\n", "\xA1\xA1", CODE_GB, true, true, 0, -1},
        {"the pair after it", "\xB0\xA1\xA1\xB2\n", "\xA1\xB2", CODE_GB, true, true, 0, 2},
        // With GBK, 0x81 leads and the A after it is its second half; with GB it is a letter.
        {"gbk second half", "\x81" "A\n", "a", CODE_GBK, false, true, 0, -1},
        {"gb single byte", "\x81" "A\n", "a", CODE_GB, false, true, 0, 1},
        {"case folded", "say Hello\n", "hELLO", CODE_GB, false, true, 0, 4},
        {"case kept", "say Hello\n", "hELLO", CODE_GB, true, true, 0, -1},
        // A pair's second byte never folds, even where it is a letter.
        {"pair not folded", "\x81" "a\n", "\x81" "A", CODE_GBK, false, true, 0, -1},
        {"from the last hit", "ab ab ab\n", "ab", CODE_GB, true, true, 2, 3},
        {"up", "ab ab ab\n", "ab", CODE_GB, true, false, 8, 6},
        {"up before a hit", "ab ab ab\n", "ab", CODE_GB, true, false, 6, 3},
        {"up, ending inside", "ab ab ab\n", "ab", CODE_GB, true, false, 7, 3},
        {"not found", "ab ab ab\n", "abc", CODE_GB, true, true, 0, -1},
        {"last line", std::string(5000, 'x') + "\nend zz\n", "zz", CODE_GB, true, true, 0, 5005},
        {"up from the start", "ab\n", "ab", CODE_GB, true, false, 0, -1},
    };
    for (const Case& c : cases) {
        SetText(c.text);
        ViewSettings.CodeUsed = c.code;
        const SearchKey key = Key(c.what, c.matchCase);
        const int32_t got = c.down ? FindForward(key, c.from) : FindBackward(key, c.from);
        EXPECT_EQ(c.want, got) << c.name;
    }
}

TEST_F(Search, CountsOverlappingHitsFromAlignedStarts) {
    SetText("aaaa\n\xB0\xA1\xA1\xB0\xA1\n");
    EXPECT_EQ(3, CountHits(Key("aa"), 0, TextDocument.Size));
    EXPECT_EQ(2, CountHits(Key("aa"), 1, 3));
    // B0 A1 | A1 B0 | A1 0A: A1 B0 starts only at offset 7.
    EXPECT_EQ(1, CountHits(Key("\xA1\xB0"), 0, TextDocument.Size));
    EXPECT_EQ(0, CountHits(Key(""), 0, TextDocument.Size));
}

// Random texts of letters, lead bytes and newlines, each searched in small
// pieces on threads and whole, against the byte-by-byte model.
TEST_F(Search, PiecesFindWhatTheModelFinds) {
    std::mt19937 rng(20);
    const char alphabet[] = {'a', 'A', 'b', '\n', '\xA1', '\xB0', '\x81', '\xFE'};
    for (int round = 0; round < 60; ++round) {
        std::string text;
        const int length = 200 + static_cast<int>(rng() % 3000);
        for (int i = 0; i < length; ++i) text += alphabet[rng() % sizeof alphabet];
        text += '\n';
        const size_t at = rng() % (text.size() - 4);
        const std::string what = text.substr(at, 1 + rng() % 3);
        const bool gbk = round % 2 == 1;
        const bool matchCase = round % 3 != 0;
        SetText(text);
        ViewSettings.CodeUsed = gbk ? CODE_GBK : CODE_GB;
        const std::vector<int32_t> hits = ModelHits(text, what, matchCase, gbk);
        const SearchKey key = Key(what, matchCase);
        for (int32_t pieceBytes : {0, 7, 64}) {
            SearchTest_PieceBytes(pieceBytes);
            ASSERT_EQ(static_cast<int32_t>(hits.size()), CountHits(key, 0, TextDocument.Size)) << round;
            for (int probe = 0; probe < 5; ++probe) {
                const auto from = static_cast<int32_t>(rng() % text.size());
                int32_t down = -1, up = -1;
                for (int32_t h : hits)
                    if (h >= from) {
                        down = h;
                        break;
                    }
                for (int32_t h : hits)
                    if (h + static_cast<int32_t>(what.size()) <= from) up = h;
                EXPECT_EQ(down, FindForward(key, from)) << round << " from " << from;
                EXPECT_EQ(up, FindBackward(key, from)) << round << " before " << from;
            }
        }
    }
}
