// The characters a copied area carries as text: those whose cells have
// their centre inside the band, read in the code in use.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cliptext.h"
#include "document/document.h"
#include "document/viewsettings.h"
#include "mainwnd.h"
#include "qorl.h"
#include "win/win.h"

// The view whose characters the copy reads; the window code that owns it
// is not part of this program.
ViewGeometryRecord ViewGeometry;

namespace {

// A text laid out as the window shows it: 16-pixel characters, lines 22
// pixels high, single bytes as wide as the system font draws them (8).
class ClipText : public ::testing::Test {
protected:
    void SetUp() override {
        ViewSettings = kDefaultViewSettings;
        ViewGeometry = ViewGeometryRecord{640, 480, 16, 22, 0, 0, 0, 0, 1, FALSE};
        dc_ = GetDC(0);
    }
    void TearDown() override {
        ReleaseDC(0, dc_);
        TextDocument = TextDocumentRecord{};
        ViewGeometry = ViewGeometryRecord{};
    }
    void Show(const std::string& bytes, int16_t code) {
        ViewSettings.CodeUsed = code;
        buffer_ = std::make_unique<char[]>(bytes.size() + 1);
        bytes.copy(buffer_.get(), bytes.size());
        buffer_[bytes.size()] = '\0';
        TextDocument = TextDocumentRecord{};
        TextDocument.Text = buffer_.get();
        TextDocument.Size = static_cast<int32_t>(bytes.size());
        TextDocument.LineCount = CountLines();
        TextDocument.Loaded = 1;
    }
    std::string Under(int16_t l, int16_t t, int16_t r, int16_t b) { return SelectionText(dc_, RECT{l, t, r, b}); }

    HDC dc_ = 0;
    std::unique_ptr<char[]> buffer_;
};

// Line i's cells sit at y = 22 i .. 22 i + 22 (bottom 22 (i + 1)), their
// centres 8 above it: 14, 36, 58, ... Characters start at x = 16: single
// bytes at 16 + 8 k (centre 20 + 8 k), Chinese ones 16 wide.
TEST_F(ClipText, TakesEachCellWhoseCentreTheBandCovers) {
    Show("abcdef\nghij\n\nklmn\n", CODE_GB);
    struct Case {
        RECT band;
        const char* text;
    } const cases[] = {
        {{0, 0, 640, 480}, "abcdef\nghij\n\nklmn"},  // empty lines kept, none after the last
        {{20, 14, 21, 15}, "a"},                     // a band of one pixel, on a centre
        {{21, 14, 28, 15}, ""},                      // between two centres
        {{0, 15, 640, 36}, ""},                      // between two lines' centres
        {{28, 0, 45, 40}, "bcd\nhij"},               // centres 28, 36, 44
        {{36, 36, 640, 37}, "ij"},
        {{0, 37, 640, 81}, "\nklmn"},  // the empty line and the next
        {{0, 37, 640, 80}, ""},        // the band's bottom edge is outside it
        {{0, 81, 640, 480}, ""},       // below the text
    };
    for (const Case& c : cases)
        EXPECT_EQ(Under(c.band.left, c.band.top, c.band.right, c.band.bottom), c.text)
            << c.band.left << "," << c.band.top << " " << c.band.right << "," << c.band.bottom;
}

TEST_F(ClipText, ReadsTheBytesInTheCodeInUse) {
    struct Case {
        const char* name;
        std::string bytes;
        int16_t code;
        const char* text;
    } const cases[] = {
        {"GB2312", "\xD6\xD0\xCE\xC4 A", CODE_GB, "中文 A"},
        {"HZ reads as GB2312", "\xD6\xD0", CODE_HZ, "中"},
        {"GBK", "\x86\xB4\xD6\xD0\xA9\x96", CODE_GBK, "喆中〇"},
        {"UTF-8 is read as the GBK it became", "\x86\xB4.", CODE_UTF8, "喆."},
        {"GBK's pairs are no characters of GB2312",
         "\xA2\xA1"
         "A",
         CODE_GB,
         "\uFFFD"
         "A"},
        {"a byte above 0x7F alone",
         "\x80 \xFF \xB0"
         "0",
         CODE_GBK,
         "\uFFFD \uFFFD \uFFFD"
         "0"},
        {"a pair GB2312 leaves empty", "\xAA\xA1", CODE_GB, "\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.bytes + "\n", c.code);
        EXPECT_EQ(Under(0, 0, 640, 480), c.text);
    }
}

// A Chinese cell is 16 wide: its centre lies 8 right of where it starts.
TEST_F(ClipText, ChineseCellsAreTakenByTheirOwnCentres) {
    Show(
        "A\xD6\xD0\xCE\xC4"
        "B\n",
        CODE_GB);  // A at 16, 中 at 24, 文 at 40, B at 56
    EXPECT_EQ(Under(32, 0, 33, 30), "中");
    EXPECT_EQ(Under(33, 0, 48, 30), "");
    EXPECT_EQ(Under(48, 0, 60, 30), "文");
    EXPECT_EQ(Under(20, 0, 60, 30), "A中文");
    // Scrolled one character right, everything starts at 0.
    ViewGeometry.HScrollPos = 1;
    EXPECT_EQ(Under(0, 0, 17, 30), "A中");
    // Scrolled one line down, the first line is not shown.
    Show("first\nsecond\n", CODE_GB);
    ViewGeometry.HScrollPos = 0;
    ViewGeometry.VScrollPos = 1;
    EXPECT_EQ(Under(0, 0, 640, 480), "second");
}

// A line the width cuts pastes as one line: "\n" only where the text has a
// line end, also when the cut falls right before it.
TEST_F(ClipText, ADisplayLineCutByTheWidthJoinsTheNext) {
    ViewSettings.BytePerLine = 4;
    Show("abcdefgh\nijkl\nmn\n", CODE_GB);
    EXPECT_EQ(Under(0, 0, 640, 480), "abcdefgh\nijkl\nmn");
    EXPECT_EQ(Under(0, 20, 640, 480), "efgh\nijkl\nmn");
}

// With FanTi in use, a GB2312 character is copied as the traditional one
// its glyph draws; with JianTi as itself. Characters beyond GB2312 stay.
TEST_F(ClipText, FanTiCopiesTheTraditionalCharacters) {
    const std::string text = "\xB9\xFA\xCC\xE5\xD6\xD0 \x86\xB4\n";  // 国体中 喆
    ViewSettings.FontUsed = QORL_FANTI;
    Show(text, CODE_GBK);
    EXPECT_EQ(Under(0, 0, 640, 480), "\xE5\x9C\x8B\xE9\xAB\x94\xE4\xB8\xAD \xE5\x96\x86");  // 國體中 喆
    ViewSettings.FontUsed = QORL_JIANTI;
    EXPECT_EQ(Under(0, 0, 640, 480), "\xE5\x9B\xBD\xE4\xBD\x93\xE4\xB8\xAD \xE5\x96\x86");
}

TEST_F(ClipText, NothingShownGivesNoText) {
    Show("abc\n", CODE_GB);
    TextDocument.Loaded = 0;
    EXPECT_EQ(Under(0, 0, 640, 480), "");
}

}  // namespace
