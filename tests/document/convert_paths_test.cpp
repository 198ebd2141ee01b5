// The fast paths of the conversions against a plain walk of one byte at a
// time: the wide and the narrow vector scans over ASCII runs and HZ runs
// that cross their 16- and 32-byte edges, the three-byte UTF-8 run, and
// the conversion from bytes that are only read (a file's pages) into
// another block, in pieces and in one walk. Each text sits in a heap
// buffer of exactly its size, so the sanitizer sees any read past it.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "document/convert.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/gbkwrite.h"
#include "document/hz.h"
#include "document/utf8.h"
#include "document/viewsettings.h"
#include "support/tempdir.h"
#include "text_fixture.h"
#include "wintest/answerer.h"
#include "win/kernel.h"

namespace {

// HZ byte by byte, as the decoding is described.
std::string HzByBytes(std::string t) {
    const size_t n = t.size();
    bool hz = false;
    for (size_t i = 0; i < n; ++i) {
        auto after = [&] { return i + 1 < n ? t[i + 1] : '\0'; };
        if (t[i] == '~' && after() == '{') {
            hz = true;
            t[i++] = ' ';
            t[i] = ' ';
        }
        if (t[i] == '~' && after() == '}') {
            hz = false;
            t[i++] = ' ';
            t[i] = ' ';
        }
        if (t[i] == '\r' || t[i] == '\n') hz = false;
        if (hz) t[i] = static_cast<char>(t[i] | 0x80);
    }
    return t;
}

// UTF-8 one sequence at a time, with the same rules for what GBK lacks.
std::string Utf8ByBytes(const std::string& s, bool atStart) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const uint8_t* end = p + s.size();
    if (atStart && s.compare(0, 3, "\xEF\xBB\xBF") == 0) p += 3;
    std::string out;
    uint8_t pair[2];
    while (p < end) {
        const int n = Utf8SequenceLength(p, end);
        uint32_t cp = p[0];
        if (n == 2) cp = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        if (n == 3) cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if (n == 4) cp = 0x10000;
        if (n == 0) {
            out += '?';
            ++p;
            continue;
        }
        p += n;
        out.append(reinterpret_cast<char*>(pair), static_cast<size_t>(WriteGbk(pair, cp) - pair));
    }
    return out;
}

using Variant = int32_t (*)(char*, int32_t, bool, bool);

struct Code {
    const char* name;
    Variant convert;
    std::string (*reference)(const std::string&);
    std::vector<std::string> bits;  // meet at random
};

std::string HzReference(const std::string& s) { return HzByBytes(s); }
std::string Utf8Reference(const std::string& s) { return Utf8ByBytes(s, true); }

const std::vector<Code>& Codes() {
    static const std::vector<Code> all = {
        {"HZ", DecodeHzStretchAs, HzReference, {"~{", "~}", "~~", "~", "\n", "\r\n", "\r", "ab", "0!", "\xB0"}},
        {"UTF-8",
         Utf8StretchToGbkAs,
         Utf8Reference,
         {"\xE4\xB8\xAD", "\xEF\xBC\x8C", "\xE2\x82\xAC", "\xE0\xA0\x80", "\xE0\x80\xAF", "\xED\xA0\x80",
          "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE4\xB8", "\x80", "\xFF", "\xEF\xBB\xBF", "\n", "\r\n", "ab"}},
    };
    return all;
}

std::string Run(Variant convert, const std::string& text, bool wide) {
    std::vector<char> buffer(text.begin(), text.end());
    const int32_t n = convert(buffer.data(), static_cast<int32_t>(buffer.size()), true, wide);
    return std::string(buffer.data(), static_cast<size_t>(n > 0 ? n : 0));
}

void ExpectBothWidthsAsReference(const Code& c, const std::string& text) {
    const std::string want = c.reference(text);
    for (bool wide : {false, true}) ASSERT_EQ(Run(c.convert, text, wide), want) << (wide ? "wide" : "narrow");
}

}  // namespace

// Every way a run can meet a vector's edge: the byte that ends it at each
// offset of the first 70, the run itself up to and past two wide vectors.
TEST(ConversionPaths, RunsThatMeetAVectorEdgeAtEveryOffset) {
    const std::string han = "\xE4\xB8\xAD", lacks = "\xE2\x82\xAC", broken = "\xE4\xB8";
    struct Case {
        const char* code;
        std::string head, tail;  // around a run of `offset` plain bytes
        char fill;
    };
    const Case cases[] = {
        {"UTF-8", "", han + "x\n", 'a'},
        {"UTF-8", han, broken + "\n" + han, 'b'},
        {"UTF-8", "\xEF\xBB\xBF", lacks + "\xC3\xA9", 'c'},
        {"UTF-8", han + han, "\xF0\x9F\x98\x80" + han.substr(0, 2), ' '},
        {"HZ", "~{", "~}ab\n", '0'},
        {"HZ", "~{", "\r\n~{0!", '!'},
        {"HZ", "x~{", "~~~{0\n", 'K'},
        {"HZ", "", "~{0!~}", 'a'},
        {"HZ", "~{", "\n~}", '\xC1'},
    };
    for (const Case& k : cases) {
        for (const Code& c : Codes()) {
            if (std::string(c.name) != k.code) continue;
            for (size_t offset = 0; offset < 70; ++offset) {
                SCOPED_TRACE(std::string(k.code) + " run of " + std::to_string(offset) + " before " + k.tail);
                ASSERT_NO_FATAL_FAILURE(ExpectBothWidthsAsReference(c, k.head + std::string(offset, k.fill) + k.tail));
            }
        }
    }
    // A run of three-byte characters of every length up to 40, cut short at
    // the end or followed by one GBK lacks.
    const Code& utf8 = Codes()[1];
    std::string run;
    for (int i = 0; i < 40; ++i) {
        run += i % 3 ? "\xE4\xB8\xAD" : "\xEF\xBC\x8C";
        for (const std::string& end : {std::string(), std::string("\xE4"), std::string("\xE2\x82\xAC"), std::string("\xED\xBF\xBF")}) {
            ASSERT_NO_FATAL_FAILURE(ExpectBothWidthsAsReference(utf8, run + end));
        }
    }
}

TEST(ConversionPaths, RandomTextsGiveWhatTheByteWalkGives) {
    std::mt19937 rng(20270102);
    for (const Code& c : Codes()) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 200; ++round) {
            std::string text;
            const size_t target = rng() % 2000;
            while (text.size() < target) {
                // Long plain runs now and then, so vectors are taken whole.
                if (rng() % 4 == 0) text.append(rng() % 100, c.name[0] == 'H' ? '0' : 'a');
                text += c.bits[rng() % c.bits.size()];
            }
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_NO_FATAL_FAILURE(ExpectBothWidthsAsReference(c, text));
        }
    }
}

namespace {

// Bytes on pages that may only be read, as a file's pages are: a write
// to them ends the test.
class ReadOnlyBytes {
public:
    explicit ReadOnlyBytes(const std::string& text) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        length_ = (text.size() + page - 1) / page * page + page;
        void* p = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        base_ = static_cast<char*>(p);
        // The text ends where the pages end, so a read past it faults too.
        bytes_ = base_ + (length_ - page - text.size());
        std::memcpy(bytes_, text.data(), text.size());
        mprotect(base_, length_ - page, PROT_READ);
        mprotect(base_ + length_ - page, page, PROT_NONE);
    }
    ~ReadOnlyBytes() {
        if (base_) munmap(base_, length_);
    }
    const char* bytes() const { return bytes_; }

private:
    char* base_ = nullptr;
    char* bytes_ = nullptr;
    size_t length_ = 0;
};

int32_t Utf8Stretch(char* t, int32_t n, bool atStart) { return Utf8StretchToGbk(t, n, atStart); }

std::string Into(const std::string& text, int32_t pieces, size_t pieceBytes, StretchConversion convert) {
    ReadOnlyBytes from(text);
    std::vector<char> to(text.size());
    const int32_t n = pieces > 0 ? ConvertInGivenPiecesFrom(from.bytes(), to.data(), static_cast<int32_t>(text.size()),
                                                            convert, CutAfterNewline, pieces, pieceBytes)
                                 : ConvertInPiecesFrom(from.bytes(), to.data(), static_cast<int32_t>(text.size()),
                                                       convert, CutAfterNewline);
    return std::string(to.data(), static_cast<size_t>(n));
}

// A text of about `bytes` bytes of lines of Chinese and ASCII, with now
// and then a line far longer than the rest.
std::string Lines(size_t bytes, std::mt19937& rng, size_t longLine) {
    std::string s;
    while (s.size() < bytes) {
        const size_t chars = rng() % 50 == 0 ? longLine : 1 + rng() % 300;
        for (size_t i = 0; i < chars; ++i) s += rng() % 5 ? "\xE4\xB8\xAD" : "ab";
        s += rng() % 3 ? "\n" : "\r\n";
    }
    return s;
}

}  // namespace

// Read from pages that may not be written, converted into a block of its
// own: the one walk's bytes whatever the pieces, and none of the source
// written. A piece too long for a thread's buffer (a line of some 20 MiB)
// is converted where it lies and then moved.
TEST(ConversionPaths, FromBytesOnlyReadIntoAnotherBlock) {
    std::mt19937 rng(7);
    const std::string small = Lines(100000, rng, 2000);
    const std::string want = Utf8ByBytes(small, true);
    ASSERT_EQ(Into(small, 1, 0, Utf8Stretch), want);
    for (int32_t pieces : {2, 7, 64}) ASSERT_EQ(Into(small, pieces, 1500, Utf8Stretch), want) << pieces;

    // As many pieces as the size calls for, on as many threads.
    const std::string big = Lines(size_t{9} << 20, rng, 20000);
    EXPECT_EQ(Into(big, 0, 0, Utf8Stretch), Utf8ByBytes(big, true));
    const std::string hz = "~{" + std::string(size_t{9} << 20, '0') + "\n~}x\n";
    EXPECT_EQ(Into(hz, 0, 0, DecodeHzStretch), HzByBytes(hz));

    std::string longLine = "ab\n" + std::string(size_t{20} << 20, 'x') + "\xE4\xB8\xAD\n" + small;
    const std::string longWant = Utf8ByBytes(longLine, true);
    EXPECT_EQ(Into(longLine, 3, size_t{1} << 20, Utf8Stretch), longWant);
    std::vector<char> inPlace(longLine.begin(), longLine.end());
    const int32_t n = ConvertInGivenPieces(inPlace.data(), static_cast<int32_t>(inPlace.size()), Utf8Stretch,
                                           CutAfterNewline, 3, size_t{1} << 20);
    EXPECT_EQ(std::string(inPlace.data(), static_cast<size_t>(n)), longWant);
}

namespace {

class FreshBlock : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        MainWindow = 0x0777;
        PlatformTest_ClearRecorded();
    }
    void TearDown() override {
        DocumentTest::TearDown();
        MainWindow = 0;
    }
    TempDir dir_;
};

}  // namespace

// A big file of a converted code is read as its own pages and converted
// from them into a block of its own: the text is what a small file's
// conversion in place gives. The file cut short before the conversion
// reads as zeros where its pages went, and the user is told once.
TEST_F(FreshBlock, ABigConvertedFileGivesWhatConversionInPlaceGives) {
    std::mt19937 rng(3);
    const std::string utf8 = Lines(size_t{9} << 20, rng, 500);
    std::string want = Utf8ByBytes(utf8, true);
    for (char& ch : want)
        if (ch == '\r') ch = ' ';  // as the count leaves them
    if (want.back() != '\n') want += '\n';
    const std::string path = dir_.Write("big.txt", utf8);
    ViewSettings.CodeUsed = CODE_UTF8;
    ASSERT_EQ(OpenDocument(path.c_str()), 1);
    EXPECT_EQ(Text(), want);
    EXPECT_EQ(TextDocument.Text[TextDocument.Size], '\0');
    EXPECT_LE(GlobalSize(TextDocument.Block), want.size() + 2);  // the rest given back

    ViewSettings.CodeUsed = CODE_GB;
    ASSERT_EQ(OpenDocument(path.c_str()), 1);
    // What the open's count left of the first page's lines (it blanks the
    // carriage returns it reads as such).
    const std::string shown(TextDocument.Text, 4096);
    const std::string head = Utf8ByBytes(shown.substr(0, shown.rfind('\n') + 1), true);
    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    ConvertTextOnce(CODE_UTF8);
    EXPECT_EQ(std::string(TextDocument.Text, head.size()), head);
    EXPECT_EQ(TextDocument.Text[size_t{1} << 20], '\0');
    TellIfChangedOnDisk();
    TellIfChangedOnDisk();
    const auto boxes = PlatformTest_RecordedOf("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file changed on disk; press F5 to read it again");
}
