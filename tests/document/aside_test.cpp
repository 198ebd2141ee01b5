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
#include "document/utf8.h"
#include "support/tempdir.h"
#include "text_fixture.h"
#include "win/kernel.h"
#include "wintest/counts.h"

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

// ------------------------------------------------------------------
// A big text of a converted code shows its head while the count's thread
// converts the rest: once taken, the text is the one conversion's to the
// byte, and the file's block is gone.

// Random texts of each code in which what the seam between the head and
// the rest could break turns up: a byte-order mark (only the first one is
// dropped), the order UTF-16 takes from it, HZ runs cut by a line end,
// sequences GBK lacks or that are ill-formed, CR LF and lone carriage
// returns; `lineEnd` false leaves the last line without a newline.
std::string CodedText(int16_t code, size_t bytes, unsigned seed, bool lineEnd = true) {
    std::mt19937 rng(seed);
    std::string t;
    auto unit = [&t, code](uint32_t u) {
        const bool big = code == CODE_UTF16 && t.size() >= 2 && t[0] == '\xFE';
        t += static_cast<char>(big ? u >> 8 : u & 0xFF);
        t += static_cast<char>(big ? u & 0xFF : u >> 8);
    };
    if (code == CODE_UTF8) t = "\xEF\xBB\xBF";
    if (code == CODE_UTF16) t = seed % 2 ? "\xFE\xFF" : "\xFF\xFE";
    while (t.size() < bytes) {
        const size_t chars = 1 + rng() % 90;
        for (size_t i = 0; i < chars; ++i) {
            const unsigned r = rng() % 40;
            switch (code) {
            case CODE_UTF8:
                if (r == 0) t += "\xF0\x9F\x98\x80";
                else if (r == 1) t += "\xFF";
                else if (r == 2) t += "\xEF\xBB\xBF";
                else if (r < 8) t += static_cast<char>('a' + r);
                else AppendUtf8(t, 0x4E00 + rng() % 0x51A6);
                break;
            case CODE_UTF16:
                if (r == 0) {
                    unit(0xD83D);
                    unit(0xDE00);
                } else if (r == 1) unit(0xFEFF);
                else unit(r < 8 ? 'a' + r : 0x4E00 + rng() % 0x51A6);
                break;
            case CODE_HZ:
                if (r == 0) t += "~{";
                else if (r == 1) t += "~}";
                else if (r == 2) t += "~~";
                else t += static_cast<char>(0x21 + rng() % 0x5E);
                break;
            default:  // Big5 and GB18030: pairs, four-byte sequences, strays
                if (r < 6) t += static_cast<char>('a' + r);
                else if (r == 6) t += "\x81\x30\x81\x30";
                else {
                    t += static_cast<char>(0x81 + rng() % 0x7E);
                    t += static_cast<char>(0x40 + rng() % 0xBF);
                }
            }
        }
        const char* end = rng() % 5 == 0 ? "\r\n" : (rng() % 9 == 0 ? "\r" : "\n");
        for (const char* e = end; *e; ++e) {
            if (code == CODE_UTF16) unit(static_cast<unsigned char>(*e));
            else t += *e;
        }
    }
    if (!lineEnd) {
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == '\0')) t.pop_back();
        t += code == CODE_UTF16 ? "x" : "xy";
        if (code == CODE_UTF16 && t.size() % 2) t += '\0';
    }
    return t;
}

struct CodedCase {
    const char* name;
    int16_t code;
    std::string text;
    int64_t headBytes;  // converted before the first lines are settled
    bool aside;         // false: no place to cut at, so all is converted at once
};

std::vector<CodedCase> CodedCases() {
    const size_t big = size_t{3} << 20;  // read as the file's pages, converted into a block of its own
    return {
        {"Utf8", CODE_UTF8, CodedText(CODE_UTF8, big, 1), 100 << 10, true},
        {"Utf8WithoutAFinalNewline", CODE_UTF8, CodedText(CODE_UTF8, big, 2, false), 64 << 10, true},
        {"Utf16LittleEndian", CODE_UTF16, CodedText(CODE_UTF16, big, 4), 100 << 10, true},
        {"Utf16BigEndian", CODE_UTF16, CodedText(CODE_UTF16, big, 5, false), 77777, true},
        {"Hz", CODE_HZ, CodedText(CODE_HZ, big, 6), 100 << 10, true},
        {"HzWithoutAFinalNewline", CODE_HZ, CodedText(CODE_HZ, big, 7, false), 100 << 10, true},
        {"Big5", CODE_BIG5, CodedText(CODE_BIG5, big, 8), 100 << 10, true},
        {"Gb18030", CODE_GB18030, CodedText(CODE_GB18030, big, 10), 100 << 10, true},
        {"AHeadTooShortForTheSettledLinesGrows", CODE_UTF8, CodedText(CODE_UTF8, big, 11), 4096, true},
        {"NoPlaceToCut", CODE_UTF8, std::string(big, 'x'), 4096, false},
    };
}

class ConvertedAside : public CountAside {
protected:
    void SetUp() override {
        CountAside::SetUp();
        base_ = PlatformLiveCount(ObjectKind::GlobalMem);
    }
    void TearDown() override {
        CountTest_ConvertedHead(0);
        CountAside::TearDown();
        EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), base_);
    }
    // The file opened with the conversion and count at once.
    Counted AtOnce(const std::string& path, int16_t code, int16_t width) {
        ViewSettings.CodeUsed = code;
        ViewSettings.BytePerLine = width;
        EXPECT_EQ(OpenDocument(path.c_str()), 1);
        return Taken(TextDocument.LineCount);
    }
    int32_t BlocksHeld() const { return PlatformLiveCount(ObjectKind::GlobalMem) - base_; }
    int32_t base_ = 0;
    TempDir dir_;
};

TEST_F(ConvertedAside, TheHeadShowsWhileTheRestIsConvertedAndTheResultIsOneConversions) {
    for (const CodedCase& c : CodedCases()) {
        SCOPED_TRACE(c.name);
        ViewSettings.Detect = 0;
        const std::string path = dir_.Write("coded.txt", c.text);
        const Counted whole = AtOnce(path, c.code, 60);
        ASSERT_GT(whole.lines, kSettled);
        ReleaseDocument();
        CountTest_ConvertedHead(c.headBytes);
        CountTest_HoldAside(true);
        ASSERT_EQ(OpenDocument(path.c_str(), Notice), 1);
        if (!c.aside) {
            EXPECT_EQ(BlocksHeld(), 1);
            EXPECT_EQ(TextDocument.Size, static_cast<int32_t>(whole.bytes.size()));
            SettleLineCount();
            ExpectSame(Taken(TextDocument.LineCount), whole, true);
            CountTest_HoldAside(false);
            continue;
        }
        ASSERT_TRUE(LinesBeingCounted());
        EXPECT_EQ(TextDocument.LineCount, kSettled);
        // The file's block and the converted one, until the rest is made.
        EXPECT_EQ(BlocksHeld(), 2);
        EXPECT_LT(TextDocument.Size, whole.lines > 0 ? static_cast<int32_t>(whole.bytes.size()) : 0);
        char line[kLineBufferBytes];
        for (int32_t n = 0; n < kSettled; ++n) {
            ASSERT_EQ(LineOffset(n), whole.starts[static_cast<size_t>(n)]) << n;
            const int16_t k = ExtractLine(line, whole.starts[static_cast<size_t>(n)]);
            ASSERT_EQ(
                std::string(line, static_cast<size_t>(k)),
                whole.bytes.substr(static_cast<size_t>(whole.starts[static_cast<size_t>(n)]), static_cast<size_t>(k)))
                << n;
        }
        // The estimate comes from the head's share of the file.
        EXPECT_GT(EstimatedLineCount(), whole.lines / 2);
        EXPECT_LT(EstimatedLineCount(), whole.lines * 2);
        SettleLineCount();
        EXPECT_FALSE(LinesBeingCounted());
        ExpectSame(Taken(TextDocument.LineCount), whole, true);
        EXPECT_EQ(TextDocument.Text[TextDocument.Size], '\0');
        EXPECT_EQ(BlocksHeld(), 1);
        EXPECT_LE(GlobalSize(TextDocument.Block), whole.bytes.size() + 2);  // the rest given back
        CountTest_HoldAside(false);
    }
}

// Unheld, the window's thread reads the head's settled lines while the
// rest is converted and counted: the sanitizer's build sees any byte both
// touch.
TEST_F(ConvertedAside, TheHeadReadWhileTheRestIsConvertedRacesWithNothing) {
    for (const CodedCase& c : CodedCases()) {
        if (!c.aside) continue;
        SCOPED_TRACE(c.name);
        ViewSettings.Detect = 0;
        const std::string path = dir_.Write("coded.txt", c.text);
        const Counted whole = AtOnce(path, c.code, 60);
        CountTest_ConvertedHead(c.headBytes);
        ASSERT_EQ(OpenDocument(path.c_str(), Notice), 1);
        LetCountGoOn();
        char line[kLineBufferBytes];
        for (int round = 0; round < 4; ++round)
            for (int32_t n = 0; n < kSettled; ++n) ExtractLine(line, LineOffset(n));
        SettleLineCount();
        ExpectSame(Taken(TextDocument.LineCount), whole, true);
    }
}

// What meets a conversion aside that is held: a new width recounts the
// whole converted text at it; a release, a second open and reading the
// file again each leave no block of the file behind and no thread running.
TEST_F(ConvertedAside, AReflowOrAReleaseMeetsTheRestStillToBeConverted) {
    const CodedCase c = CodedCases()[0];
    ViewSettings.Detect = 0;
    const std::string path = dir_.Write("coded.txt", c.text);
    const Counted atNine = AtOnce(path, c.code, 9);
    CountTest_ConvertedHead(c.headBytes);
    ViewSettings.BytePerLine = 60;
    CountTest_HoldAside(true);
    ASSERT_EQ(OpenDocument(path.c_str(), Notice), 1);
    ASSERT_TRUE(LinesBeingCounted());
    ViewSettings.BytePerLine = 9;
    ASSERT_EQ(BeginCountingLines(Notice), kSettled);
    EXPECT_EQ(BlocksHeld(), 1);  // the stopped count made the rest first
    CountTest_HoldAside(false);
    SettleLineCount();
    ExpectSame(Taken(TextDocument.LineCount), atNine, true);

    CountTest_HoldAside(true);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(OpenDocument(path.c_str(), Notice), 1);
        ASSERT_TRUE(LinesBeingCounted());
        if (round == 0) ReleaseDocument();
        else if (round == 1) ASSERT_EQ(OpenDocument(path.c_str(), Notice), 1);
        else ASSERT_EQ(ReadDocumentAgain(CODE_UTF8, Notice), 1);
        EXPECT_FALSE(CountTest_AsideHeld());
        ReleaseDocument();
        EXPECT_FALSE(LinesBeingCounted());
        EXPECT_EQ(BlocksHeld(), 0);
    }
}

}  // namespace
