// The count aside: the first lines settled at once, the rest counted on a
// thread of its own. What the window reads meanwhile must be the whole
// count's, and what the count leaves once taken (lines, width, notes, the
// bytes with their carriage returns blanked) exactly what CountLines
// leaves, whatever the text, the pieces, or a recount that meets it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document/layout.h"
#include "document/testing/asidetest.h"
#include "document/testing/walktest.h"
#include "text_fixture.h"

namespace {

constexpr int32_t kSettled = 2 * kLineIndexStep;

std::atomic<int> g_notices{0};
void Notice() { g_notices.fetch_add(1); }

struct Counted {
    int32_t lines = 0;
    int16_t width = 0;
    std::string bytes;
    std::vector<int32_t> starts;   // LineOffset(n) for every line and one past
    std::vector<int32_t> indexed;  // IndexedLineBefore(n) likewise
};

// Texts of random bytes in which the layout's every case turns up: lead
// bytes of either code (a carriage return or a newline as a second half),
// carriage returns of their own, CR LF, empty lines and lines the width
// breaks; `newlines` sets how often a line ends.
std::string RandomText(size_t size, int newlines, unsigned seed) {
    std::mt19937 random(seed);
    const char alphabet[] = {'a', ' ', '\r', '\xB0', '\xA1', '\x81', '\xFE', '\x80'};
    std::string t;
    while (t.size() < size) {
        const unsigned r = random() % 100;
        if (static_cast<int>(r) < newlines) t += r % 7 == 0 ? "\r\n" : "\n";
        else t += alphabet[random() % sizeof alphabet];
    }
    return t;
}

struct Case {
    const char* name;
    std::string text;
    int16_t width;
    int16_t code;
    int32_t pieces;  // forced pieces of the count; 0: chosen by size
};

std::vector<Case> Cases() {
    return {
        {"ShortLinesGb", RandomText(96 << 10, 12, 1), 60, CODE_GB, 0},
        {"ShortLinesGbkInPieces", RandomText(96 << 10, 12, 2), 60, CODE_GBK, 5},
        {"WrappedLinesNarrow", RandomText(64 << 10, 1, 3), 7, CODE_GB, 3},
        {"NoNewlineAtAll", RandomText(48 << 10, 0, 4), 61, CODE_GBK, 0},
        {"EmptyLines", std::string(20000, '\n') + RandomText(4096, 30, 5), 253, CODE_GB, 4},
    };
}

class CountAside : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        CountTest_Aside(1, kSettled);
        g_notices = 0;
    }
    void TearDown() override {
        StopCountingLines();
        CountTest_HoldAside(false);
        CountTest_Aside(0, 0);
        LayoutTest_CountInPieces(0, 0);
        DocumentTest::TearDown();
    }
    void Use(const Case& c) {
        ViewSettings.BytePerLine = c.width;
        ViewSettings.CodeUsed = c.code;
        LayoutTest_CountInPieces(c.pieces, c.pieces ? static_cast<int32_t>(c.text.size()) / c.pieces : 0);
    }
    Counted Taken(int32_t lines) {
        Counted r;
        r.lines = lines;
        r.width = TextDocument.Width;
        r.bytes = Text();
        for (int32_t n = 0; n <= lines + 1; ++n) {
            r.starts.push_back(LineOffset(n));
            r.indexed.push_back(IndexedLineBefore(n));
        }
        return r;
    }
    Counted AtOnce(const Case& c) {
        SetText(c.text);
        Use(c);
        return Taken(CountLines());
    }
};

void ExpectSame(const Counted& aside, const Counted& whole, bool sameNotes) {
    EXPECT_EQ(aside.lines, whole.lines);
    EXPECT_EQ(aside.width, whole.width);
    EXPECT_TRUE(aside.bytes == whole.bytes) << "the bytes differ";
    EXPECT_EQ(aside.starts, whole.starts);
    if (sameNotes) {
        EXPECT_EQ(aside.indexed, whole.indexed);
        return;
    }
    // Cut otherwise, the notes still lie within a step before each line.
    for (size_t n = 0; n < aside.indexed.size(); ++n) {
        const int32_t line = static_cast<int32_t>(n);
        ASSERT_LE(aside.indexed[n], line > 0 ? line : 0) << n;
        ASSERT_GT(aside.indexed[n], line - kLineIndexStep) << n;
    }
}

TEST_F(CountAside, WhileHeldTheSettledLinesAreTheWholeCountsAndTheResultIsItsExactly) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Counted whole = AtOnce(c);
        ASSERT_GT(whole.lines, kSettled);
        SetText(c.text);
        Use(c);
        CountTest_HoldAside(true);
        ASSERT_EQ(BeginCountingLines(Notice), kSettled);
        ASSERT_TRUE(LinesBeingCounted());
        EXPECT_FALSE(AsideCountEnded());
        // The window lays out the settled lines as the whole count does,
        // and nothing past them.
        char line[kLineBufferBytes], expected[kLineBufferBytes];
        std::string copy = whole.bytes;
        for (int32_t n = 0; n < kSettled; ++n) {
            ASSERT_EQ(LineOffset(n), whole.starts[n]) << n;
            ASSERT_EQ(WalkLines(0, n), whole.starts[n]) << n;
            const int16_t k = ExtractLine(line, whole.starts[n]);
            // The same line from the counted bytes.
            char* saved = TextDocument.Text;
            TextDocument.Text = copy.data();
            const int16_t e = ExtractLine(expected, whole.starts[n]);
            TextDocument.Text = saved;
            ASSERT_EQ(std::string(line, static_cast<size_t>(k) + 2), std::string(expected, static_cast<size_t>(e) + 2))
                << n;
        }
        EXPECT_EQ(LineOffset(kSettled + 1), whole.starts[kSettled]);
        EXPECT_GE(EstimatedLineCount(), kSettled);
        const int32_t lines = FinishCountingLines();
        EXPECT_FALSE(LinesBeingCounted());
        ExpectSame(Taken(lines), whole, c.pieces == 0);
        CountTest_HoldAside(false);
    }
    // A count that ended untaken has told once that it ended.
    SetText(Cases()[0].text);
    Use(Cases()[0]);
    g_notices = 0;
    BeginCountingLines(Notice);
    LetCountGoOn();
    while (!AsideCountEnded()) std::this_thread::yield();
    FinishCountingLines();
    EXPECT_EQ(g_notices.load(), 1);
}

// Unheld, the window's thread reads the settled lines while the count runs
// on: the sanitizer's build sees any byte both touch.
TEST_F(CountAside, TheSettledLinesReadWhileTheRestIsCountedRaceWithNothing) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Counted whole = AtOnce(c);
        SetText(c.text);
        Use(c);
        ASSERT_EQ(BeginCountingLines(Notice), kSettled);
        LetCountGoOn();  // as the window does once it has painted
        char line[kLineBufferBytes];
        for (int round = 0; round < 4; ++round)
            for (int32_t n = 0; n < kSettled; ++n) {
                ASSERT_EQ(LineOffset(n), whole.starts[n]);
                ExtractLine(line, whole.starts[n]);
            }
        ExpectSame(Taken(FinishCountingLines()), whole, c.pieces == 0);
    }
}

// A recount while a count runs: a new width stops it and counts again from
// the top; new lead bytes finish it first, as the whole count had finished
// before the code changed; a new text stops it before the old one goes.
TEST_F(CountAside, ARecountOrAReleaseMeetsARunningCount) {
    const Case c = Cases()[1];
    // The width: the same as counting the text at the new width at once.
    Case narrow = c;
    narrow.width = 9;
    const Counted atNine = AtOnce(narrow);
    SetText(c.text);
    Use(c);
    CountTest_HoldAside(true);
    BeginCountingLines(Notice);
    ViewSettings.BytePerLine = narrow.width;
    ASSERT_EQ(BeginCountingLines(Notice), kSettled);
    CountTest_HoldAside(false);
    ExpectSame(Taken(FinishCountingLines()), atNine, false);
    // The stopped count never tells; the one taken did.
    EXPECT_EQ(g_notices.load(), 1);

    // The code: GBK's count after GB's whole one.
    Case gb = c;
    gb.code = CODE_GB;
    SetText(c.text);
    Use(gb);
    CountLines();
    ViewSettings.CodeUsed = CODE_GBK;
    const Counted gbThenGbk = Taken(CountLines());
    SetText(c.text);
    Use(gb);
    CountTest_HoldAside(true);
    BeginCountingLines(Notice);
    ViewSettings.CodeUsed = CODE_GBK;
    BeginCountingLines(Notice);
    CountTest_HoldAside(false);
    ExpectSame(Taken(FinishCountingLines()), gbThenGbk, false);

    // The text: released while held, no thread is left reading it.
    SetText(c.text);
    Use(c);
    CountTest_HoldAside(true);
    BeginCountingLines(Notice);
    ASSERT_TRUE(LinesBeingCounted());
    ReleaseDocument();
    EXPECT_FALSE(LinesBeingCounted());
    EXPECT_FALSE(CountTest_AsideHeld());
}

// A file's block freed while its count runs unheld: the count is stopped
// before the block goes (the mapped pages would be gone under it).
TEST_F(CountAside, ReleasingAnOpenedFileStopsItsCountFirst) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orvane-aside-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(file, std::ios::binary);
        out << RandomText(8 << 20, 12, 11);
    }
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(OpenDocument(file.c_str(), Notice), 1);
        ASSERT_TRUE(LinesBeingCounted());
        LetCountGoOn();
        ReleaseDocument();
        EXPECT_FALSE(LinesBeingCounted());
    }
    std::filesystem::remove(file);
}

// Small texts, and texts that end within the settled lines, are counted at
// once, as they always were.
TEST_F(CountAside, ATextThatEndsWithinTheSettledLinesIsCountedAtOnce) {
    SetText(std::string(kSettled - 1, '\n'));
    EXPECT_EQ(BeginCountingLines(Notice), kSettled - 1);
    EXPECT_FALSE(LinesBeingCounted());
    CountTest_Aside(1 << 20, kSettled);
    SetText(RandomText(64 << 10, 12, 9));
    const int32_t lines = BeginCountingLines(Notice);
    EXPECT_FALSE(LinesBeingCounted());
    EXPECT_GT(lines, kSettled);
    EXPECT_EQ(BeginCountingLines(nullptr), lines);
    EXPECT_EQ(g_notices.load(), 0);
}

}  // namespace
