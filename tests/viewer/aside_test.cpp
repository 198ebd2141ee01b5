// The window while a big text's lines are counted aside: the first page is
// on screen while the count is held, the true last page waits for it, and
// a reflow, a reading again and the end of the program all stop it cleanly.
// The count is held (asidetest.h) until the window's thread waits for it,
// so each of these meets a count that certainly still runs.
#include <unistd.h>

#include <cstdio>

#include "dialogs.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/layout.h"
#include "document/testing/asidetest.h"
#include "document/viewsettings.h"
#include "find.h"
#include "harness.h"
#include "mainwnd.h"
#include "menu.h"
#include "wintest/answerer.h"
#include "win/dialog.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

constexpr int kLines = 3000;
constexpr int32_t kSettled = 256;

// Lines of 40 letters, each starting at the left edge, one display line
// each at the default width and four at a width of ten; the last but one
// holds the only "zebra".
std::string LetterLines() {
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += (i == kLines - 2 ? "zebra" + std::string(35, 'z') : std::string(40, static_cast<char>('a' + i % 26))) +
                "\n";
    return text;
}

// Whether the client area's top row of text shows anything but background.
bool FirstLineShown() {
    std::vector<uint32_t> px;
    int32_t width = 0, height = 0;
    if (!PlatformTest_WindowPixels(MainWindow, &px, &width, &height)) return false;
    const uint32_t bk = ViewSettings.BkColor;
    const uint32_t background = ((bk & 0xFF) << 16) | (bk & 0xFF00) | ((bk >> 16) & 0xFF);
    for (int32_t y = 0; y < ViewGeometry.LineHeight && y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if ((px[static_cast<size_t>(y * width + x)] & 0xFFFFFF) != background) return true;
    return false;
}

void PressEnd() {
    PlatformTest_Key(MainWindow, VK_END, true);
    PlatformTest_Key(MainWindow, VK_END, false);
}

int32_t LastTop() { return TextDocument.LineCount - VisibleLines() + 1; }

// How many times the user was told that the file changed on disk.
int ToldChangedOnDisk() {
    int n = 0;
    for (const RecordedCall& c : PlatformTest_RecordedOf("MessageBox"))
        n += c.text == "The file changed on disk; press F5 to read it again";
    return n;
}

// The file of a count that is held cut short to a page, the message about
// it answered, and End pressed, which waits for the count.
void CutShortAndPressEnd(const std::string& path) {
    ASSERT_TRUE(LinesBeingCounted());
    ASSERT_EQ(0, truncate(path.c_str(), 4096));
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    PressEnd();
}

void ExpectCountedAndToldOnce() {
    EXPECT_FALSE(LinesBeingCounted());
    EXPECT_GT(TextDocument.LineCount, kSettled);
    EXPECT_EQ(1, ToldChangedOnDisk());
}

class CountAsideInViewer : public ::testing::Test {
protected:
    void SetUp() override {
        sb_ = std::make_unique<Sandbox>(std::vector<FontFile>{FontFile::Gbj16});
        file_ = sb_->AddFile("letters.txt", LetterLines());
    }
    ::testing::AssertionResult Run(const std::string& child) {
        return sb_->RunChild(child, {{"ORVANE_FILE", file_.string()}});
    }
    std::unique_ptr<Sandbox> sb_;
    fs::path file_;
};

void HoldEveryCount() {
    CountTest_Aside(1, kSettled);
    CountTest_HoldAside(true);
}

}  // namespace

TEST_F(CountAsideInViewer, TheFirstPageShowsWhileTheCountRunsAndEndWaitsForIt) {
    EXPECT_TRUE(Run("FirstPageWhileCounting"));
}

TEST(InChild, FirstPageWhileCounting) {
    CHILD_ONLY();
    HoldEveryCount();
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {[] {
                              ASSERT_TRUE(LinesBeingCounted());
                              // Painted, and nothing left to paint, while the count is held.
                              RECT damaged{};
                              EXPECT_FALSE(GetUpdateRect(MainWindow, &damaged, FALSE));
                              EXPECT_TRUE(FirstLineShown());
                              EXPECT_EQ(TextDocument.LineCount, kSettled);
                              // The bar stays, over a range that is no more than provisional.
                              EXPECT_TRUE(PlatformTest_ScrollBarShown(MainWindow, SB_VERT));
                              EXPECT_EQ(ViewGeometry.VScrollMax, EstimatedLineCount() - VisibleLines() + 1);
                              // A page down within the settled lines waits for nothing.
                              SendMessage(MainWindow, WM_KEYUP, VK_NEXT, 0);
                              EXPECT_TRUE(LinesBeingCounted());
                              EXPECT_EQ(ViewGeometry.VScrollPos, VisibleLines());
                              PressEnd();
                          },
                          [] {
                              // End waited for the count and went to the true last page.
                              EXPECT_FALSE(LinesBeingCounted());
                              EXPECT_EQ(TextDocument.LineCount, kLines);
                              EXPECT_EQ(ViewGeometry.VScrollPos, LastTop());
                              int32_t lo = -1, hi = -1;
                              GetScrollRange32(MainWindow, SB_VERT, &lo, &hi);
                              EXPECT_EQ(hi, LastTop());
                              // Counted again (held), Find reads the whole text: it
                              // waits, and finds the one "zebra", far past the settled lines.
                              Reflow(MainWindow);
                              ASSERT_TRUE(LinesBeingCounted());
                              std::snprintf(FindState.What, sizeof FindState.What, "zebra");
                              SendMessage(MainWindow, WM_COMMAND, IDM_FINDNEXT, 0);
                              EXPECT_FALSE(LinesBeingCounted());
                              EXPECT_EQ(FindState.HitTotal, 1);
                              EXPECT_LE(ViewGeometry.VScrollPos, kLines - 2);
                              EXPECT_GT(ViewGeometry.VScrollPos + VisibleLines(), kLines - 2);
                              // And the thumb, dragged to the bottom of the range it
                              // showed, lands on the true last page.
                              Reflow(MainWindow);
                              ASSERT_TRUE(LinesBeingCounted());
                              SendMessage(MainWindow, WM_VSCROLL, SB_THUMBTRACK, ViewGeometry.VScrollMax);
                              EXPECT_FALSE(LinesBeingCounted());
                              EXPECT_EQ(ViewGeometry.VScrollPos, LastTop());
                              // Go To takes the lines of the whole count.
                              Reflow(MainWindow);
                              ASSERT_TRUE(LinesBeingCounted());
                              PostMessage(MainWindow, WM_COMMAND, IDM_GOTO, 0);
                          },
                          [] {
                              EXPECT_FALSE(LinesBeingCounted());
                              HWND dialog = GetParent(GetFocus());
                              SetDlgItemText(dialog, IDC_LINENUMBER, "2900");
                              SendMessage(dialog, WM_COMMAND, IDOK, 0);
                              EXPECT_EQ(ViewGeometry.VScrollPos, 2899);
                          }});
    EXPECT_EQ(code, 0);
}

TEST_F(CountAsideInViewer, AReflowAReadingAgainAndTheExitStopARunningCount) { EXPECT_TRUE(Run("StopsWhileCounting")); }

TEST(InChild, StopsWhileCounting) {
    CHILD_ONLY();
    HoldEveryCount();
    int code = RunViewer({ChildArg("ORVANE_FILE")}, {[] {
                                                         ASSERT_TRUE(LinesBeingCounted());
                                                         // A new width, as Page Setup sets it: the count starts over.
                                                         ViewSettings.BytePerLine = 10;
                                                         Reflow(MainWindow);
                                                         EXPECT_TRUE(LinesBeingCounted());
                                                         EXPECT_EQ(TextDocument.LineCount, kSettled);
                                                     },
                                                     [] {
                                                         ASSERT_TRUE(LinesBeingCounted());
                                                         SendMessage(MainWindow, WM_COMMAND, IDM_RELOAD, 0);
                                                         EXPECT_TRUE(LinesBeingCounted());
                                                         EXPECT_EQ(TextDocument.LineCount, kSettled);
                                                         PressEnd();
                                                     },
                                                     [] {
                                                         EXPECT_FALSE(LinesBeingCounted());
                                                         EXPECT_EQ(TextDocument.LineCount, 4 * kLines);
                                                         EXPECT_EQ(ViewGeometry.VScrollPos, LastTop());
                                                         // The window closes on a count that is held.
                                                         Reflow(MainWindow);
                                                         EXPECT_TRUE(LinesBeingCounted());
                                                     }});
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(LinesBeingCounted());
    EXPECT_FALSE(CountTest_AsideHeld());
}

// The file cut short while its count is held: the counting thread meets the
// pages it lost (zeros in their place), the count ends, and the user is told
// once.
TEST_F(CountAsideInViewer, AFileCutShortWhileItIsCountedIsToldOnce) {
    std::string line(60, 'x');
    line += "\n";
    std::string text;
    while (text.size() < (size_t{4} << 20)) text += line;
    file_ = sb_->AddFile("big.txt", text);
    EXPECT_TRUE(Run("CutWhileCounting"));
}

TEST(InChild, CutWhileCounting) {
    CHILD_ONLY();
    HoldEveryCount();
    const std::string path = ChildArg("ORVANE_FILE");
    int code = RunViewer({path}, {[&] {
                                      ASSERT_TRUE(LinesBeingCounted());
                                      CutShortAndPressEnd(path);
                                  },
                                  [&] {
                                      ExpectCountedAndToldOnce();
                                      EXPECT_EQ('\0', TextDocument.Text[TextDocument.Size - 100]);
                                  }});
    EXPECT_EQ(code, 0);
}

// A big UTF-8 file: its head is converted and shown while the rest waits,
// held, to be converted from the file's pages. The file cut short meanwhile
// gives zeros where its pages went, End goes to the last page of the whole
// converted text, and the user is told once.
TEST_F(CountAsideInViewer, AConvertedFileShowsItsHeadFirstAndACutIsToldOnce) {
    std::string text;
    for (int i = 0; text.size() < (size_t{3} << 20); ++i)
        text += std::string(20, static_cast<char>('a' + i % 26)) + "\xE4\xB8\xAD\xE6\x96\x87\n";  // 中文
    file_ = sb_->AddFile("utf8.txt", text);
    sb_->WriteIni(IniText({{"Encoding", "UTF-8"}}));
    EXPECT_TRUE(Run("ConvertedWhileShown"));
}

TEST(InChild, ConvertedWhileShown) {
    CHILD_ONLY();
    HoldEveryCount();
    CountTest_ConvertedHead(64 << 10);
    const std::string path = ChildArg("ORVANE_FILE");
    int code = RunViewer({path}, {[&] {
                                      ASSERT_TRUE(LinesBeingCounted());
                                      EXPECT_EQ(TextDocument.LineCount, kSettled);
                                      EXPECT_TRUE(FirstLineShown());
                                      // The head alone is converted: 25 bytes a line.
                                      EXPECT_LT(TextDocument.Size, 80 << 10);
                                      EXPECT_EQ(std::string(TextDocument.Text, 25),
                                                std::string(20, 'a') + "\xD6\xD0\xCE\xC4\n");
                                      CutShortAndPressEnd(path);
                                  },
                                  [&] {
                                      ExpectCountedAndToldOnce();
                                      EXPECT_EQ(ViewGeometry.VScrollPos, LastTop());
                                  }});
    EXPECT_EQ(code, 0);
}
