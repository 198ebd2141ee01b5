// Scroll ranges, steps and clamping, with the scroll messages themselves
// and with real keys, wheel and scroll bar drags.
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "mainwnd.h"
#include "wintest/answerer.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

// 100 display lines, each 80 letters wide.
std::string HundredLines() {
    std::string text;
    // A line is 80 letters and a newline. The letters take 8 pixels each here, so a line is 640
    // pixels wide, and the horizontal limits checked below follow from that. Changing either count
    // moves the expected numbers.
    for (int i = 0; i < 100; ++i) text += std::string(80, static_cast<char>('a' + i % 26)) + "\n";
    return text;
}

// Sizes the window so that its client area is width x height.
void SetClientSize(int16_t width, int16_t height) {
    // A maximised or minimised window is brought back to its normal state first, so that the sizes
    // set below are those of an ordinary window.
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    RECT outer{}, client{};
    // One pass is not enough when the new size makes a scroll bar come or go, because the bar's
    // own thickness then changes the client area. Each pass measures again and corrects what is
    // left. Once the size is right the correction is zero and further passes change nothing.
    for (int i = 0; i < 3; ++i) {
        GetWindowRect(MainWindow, &outer);
        GetClientRect(MainWindow, &client);
        // The outer size grows by what the client area lacks: for a wanted width of 400 and a
        // client width of 383, the window becomes 17 pixels wider.
        int16_t w = static_cast<int16_t>(outer.right - outer.left + width - client.right);
        int16_t h = static_cast<int16_t>(outer.bottom - outer.top + height - client.bottom);
        MoveWindow(MainWindow, outer.left, outer.top, w, h, TRUE);
    }
    GetClientRect(MainWindow, &client);
    // A failed ASSERT leaves only this helper, not the step that called it, so the step's own
    // checks still run afterwards and may fail as a consequence.
    ASSERT_EQ(width, client.right);
    ASSERT_EQ(height, client.bottom);
    // The viewer keeps its own copy of the client height, and its scroll limits are only worth
    // checking once that copy has followed the resize.
    ASSERT_EQ(height, ViewGeometry.ClientHeight);
}

// SendMessage returns after the window has handled the message, so callers can check the position
// on the next line. The thumb position travels whole in lParam, which lets LongDocument pass
// 39000, more than a signed 16-bit value holds.
void VScroll(WPARAM code, LPARAM pos = 0) { SendMessage(MainWindow, WM_VSCROLL, code, pos); }
void HScroll(WPARAM code, LPARAM pos = 0) { SendMessage(MainWindow, WM_HSCROLL, code, pos); }

bool NothingToRepaint() {
    RECT r{};
    // GetUpdateRect returns zero when no part of the window waits for painting. Asking does not
    // validate the region, and FALSE keeps it from erasing the background, so the check leaves the
    // window's state alone.
    return !GetUpdateRect(MainWindow, &r, FALSE);
}

class Scrolling : public ::testing::Test {
protected:
    // Runs in the parent process before each fixture test. The sandbox must exist first, because
    // the document is added to it, and it has to stay alive until the child has finished with the
    // file.
    void SetUp() override {
        sb_ = std::make_unique<Sandbox>(std::vector<FontFile>{FontFile::Gbj16});
        file_ = sb_->AddFile("hundred.gb", HundredLines());
    }
    ::testing::AssertionResult Run(const std::string& child) {
        // The name given here is that of the InChild test holding the real checks. The path goes
        // along under ORVANE_FILE, and the child fetches it with ChildArg under the same key, so
        // the two spellings must agree.
        return sb_->RunChild(child, {{"ORVANE_FILE", file_.string()}});
    }
    std::unique_ptr<Sandbox> sb_;
    fs::path file_;
};

}  // namespace

// This half only prepares the font and document and reports the child's result; the checks are in
// the InChild test of the same name.
TEST_F(Scrolling, RangesStepsAndClamping) { EXPECT_TRUE(Run("RangesStepsAndClamping")); }

TEST(InChild, RangesStepsAndClamping) {
    CHILD_ONLY();
    // A reference, not a copy: the window updates this record as it handles messages, and the
    // checks must see the current values.
    const ViewGeometryRecord& g = ViewGeometry;
    int code = RunViewer({ChildArg("ORVANE_FILE")}, {
                                                        [&] {
                                                            // All limits below are worked out from a line height
                                                            // of 22 and a column width of 16, so another font
                                                            // would make them meaningless.
                                                            ASSERT_EQ(22, g.LineHeight);
                                                            ASSERT_EQ(16, g.CharWidth);
                                                            // Room for 20 whole lines and part of another.
                                                            SetClientSize(400, 20 * 22 + 7);
                                                            EXPECT_EQ(81, g.VScrollMax);
                                                            // Starting from -1, a value no valid answer has
                                                            // here, makes the checks fail if the call leaves the
                                                            // outputs untouched.
                                                            int32_t lo = -1, hi = -1;
                                                            GetScrollRange32(MainWindow, SB_VERT, &lo, &hi);
                                                            EXPECT_EQ(0, lo);
                                                            EXPECT_EQ(81, hi);
                                                            // 640 pixels of text in 400: (640 - 400) / 16 + 2.
                                                            EXPECT_EQ(17, g.HScrollMax);
                                                        },
                                                        [&] {
                                                            // At the top a line up is clamped to nothing and redraws
                                                            // nothing.
                                                            UpdateWindow(MainWindow);
                                                            // The UpdateWindow before this has emptied the
                                                            // update region, so anything found waiting
                                                            // afterwards would come from this message.
                                                            VScroll(SB_LINEUP);
                                                            EXPECT_EQ(0, g.VScrollPos);
                                                            EXPECT_TRUE(NothingToRepaint());
                                                            // A page is the 20 whole lines that fit; the partly
                                                            // visible one does not count.
                                                            VScroll(SB_PAGEDOWN);
                                                            EXPECT_EQ(20, g.VScrollPos);
                                                            EXPECT_EQ(20, GetScrollPos32(MainWindow, SB_VERT));
                                                            // Checked together with the next step: 20 back to 0,
                                                            // then one down to 1.
                                                            VScroll(SB_PAGEUP);
                                                            VScroll(SB_LINEDOWN);
                                                            EXPECT_EQ(1, g.VScrollPos);
                                                            VScroll(SB_BOTTOM);
                                                            EXPECT_EQ(81, g.VScrollPos);
                                                            VScroll(SB_LINEDOWN);
                                                            EXPECT_EQ(81, g.VScrollPos);
                                                            // No UpdateWindow stands between the jump to the
                                                            // bottom and this check, so it also requires that
                                                            // the jump has painted before returning.
                                                            EXPECT_TRUE(NothingToRepaint());
                                                            VScroll(SB_TOP);
                                                            EXPECT_EQ(0, g.VScrollPos);
                                                        },
                                                        [&] {
                                                            // The text follows the vertical thumb while it is dragged;
                                                            // its release moves nothing more. Beyond the end, the end.
                                                            VScroll(SB_THUMBTRACK, 30);
                                                            EXPECT_EQ(30, g.VScrollPos);
                                                            // The vertical release carries a different position
                                                            // on purpose: if it were obeyed, the text would
                                                            // stand at 50 instead of 30.
                                                            VScroll(SB_THUMBPOSITION, 50);
                                                            VScroll(SB_ENDSCROLL);
                                                            EXPECT_EQ(30, g.VScrollPos);
                                                            VScroll(SB_THUMBTRACK, 1000);
                                                            EXPECT_EQ(81, g.VScrollPos);
                                                            // Horizontally it is the other way round.
                                                            HScroll(SB_THUMBTRACK, 3);
                                                            EXPECT_EQ(0, g.HScrollPos);
                                                            HScroll(SB_THUMBPOSITION, 3);
                                                            EXPECT_EQ(3, g.HScrollPos);
                                                            // A horizontal page is 8 columns: 3 + 8 = 11, and
                                                            // the next page would reach 19 but is cut to the
                                                            // limit of 17.
                                                            HScroll(SB_PAGEDOWN);
                                                            EXPECT_EQ(11, g.HScrollPos);
                                                            HScroll(SB_PAGEDOWN);
                                                            EXPECT_EQ(17, g.HScrollPos);
                                                            HScroll(SB_LINEUP);
                                                            EXPECT_EQ(16, g.HScrollPos);
                                                            HScroll(SB_THUMBPOSITION, 100);
                                                            EXPECT_EQ(17, g.HScrollPos);
                                                            // A wider window shrinks the range and pulls the position
                                                            // in.
                                                            SetClientSize(600, 20 * 22 + 7);
                                                            // (640 - 600) / 16 is 2 in whole numbers, plus 2
                                                            // makes 4. The position was 17 and must not stay
                                                            // beyond the new limit.
                                                            EXPECT_EQ(4, g.HScrollMax);
                                                            EXPECT_EQ(4, g.HScrollPos);
                                                        },
                                                        [&] {
                                                            // Lower than one line: a page is still one line.
                                                            SetClientSize(400, 10);
                                                            // Going to the top first gives the page step a known
                                                            // start, since the position is left over from the
                                                            // steps before.
                                                            VScroll(SB_TOP);
                                                            VScroll(SB_PAGEDOWN);
                                                            EXPECT_EQ(1, g.VScrollPos);
                                                            VScroll(SB_PAGEUP);
                                                            EXPECT_EQ(0, g.VScrollPos);
                                                            // With no whole line visible the formula gives 100 -
                                                            // 0 + 1 = 101, although the page step is raised to
                                                            // one line.
                                                            EXPECT_EQ(101, g.VScrollMax);
                                                        },
                                                    });
    EXPECT_EQ(0, code);
}

TEST_F(Scrolling, KeysWheelAndScrollBar) { EXPECT_TRUE(Run("KeysWheelAndScrollBar")); }

TEST(InChild, KeysWheelAndScrollBar) {
    CHILD_ONLY();
    const ViewGeometryRecord& g = ViewGeometry;
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [&] {
                                 // The same height as in the message test, so a page is again 20
                                 // lines and the end is again 81. Keys and mouse actions are
                                 // checked in the step after the one that sends them.
                                 SetClientSize(400, 20 * 22 + 7);
                                 SetFocus(MainWindow);
                                 // Page Down acts when it is let go, once per press.
                                 PlatformTest_Key(MainWindow, VK_NEXT, true);
                             },
                             [&] {
                                 EXPECT_EQ(0, g.VScrollPos);
                                 // Held down, it repeats without moving anything.
                                 PlatformTest_Key(MainWindow, VK_NEXT, true, true);
                                 PlatformTest_Key(MainWindow, VK_NEXT, true, true);
                             },
                             [&] {
                                 EXPECT_EQ(0, g.VScrollPos);
                                 // Three presses, two of them repeats, and a single release: the
                                 // position must become 20, not 60.
                                 PlatformTest_Key(MainWindow, VK_NEXT, false);
                             },
                             [&] {
                                 EXPECT_EQ(20, g.VScrollPos);
                                 // The arrows act when pressed, and again with each repeat.
                                 PlatformTest_Key(MainWindow, VK_DOWN, true);
                             },
                             [&] {
                                 EXPECT_EQ(21, g.VScrollPos);
                                 PlatformTest_Key(MainWindow, VK_DOWN, true, true);
                             },
                             [&] {
                                 EXPECT_EQ(22, g.VScrollPos);
                                 // Letting an arrow go must add nothing to the 22 reached by the
                                 // press and its repeat.
                                 PlatformTest_Key(MainWindow, VK_DOWN, false);
                             },
                             [&] {
                                 EXPECT_EQ(22, g.VScrollPos);
                                 // Press and release are sent in one step, so the check shows only
                                 // their joint effect, not which of the two scrolls.
                                 PlatformTest_Key(MainWindow, VK_END, true);
                                 PlatformTest_Key(MainWindow, VK_END, false);
                             },
                             [&] {
                                 EXPECT_EQ(81, g.VScrollPos);
                                 PlatformTest_Key(MainWindow, VK_HOME, true);
                                 PlatformTest_Key(MainWindow, VK_HOME, false);
                             },
                             [&] {
                                 EXPECT_EQ(0, g.VScrollPos);
                                 // One notch towards the user: three lines down; half notches add up.
                                 PlatformTest_Wheel(MainWindow, 100, 100, -120);
                             },
                             [&] {
                                 EXPECT_EQ(3, g.VScrollPos);
                                 // Half a notch would be one and a half lines. The text must stay
                                 // at 3 until the second half completes the notch, and then go
                                 // back by three.
                                 PlatformTest_Wheel(MainWindow, 100, 100, 60);
                             },
                             [&] {
                                 EXPECT_EQ(3, g.VScrollPos);
                                 PlatformTest_Wheel(MainWindow, 100, 100, 60);
                             },
                             [&] {
                                 EXPECT_EQ(0, g.VScrollPos);
                                 // The bar's arrows and trough.
                                 EXPECT_TRUE(PlatformTest_ScrollClick(MainWindow, SB_VERT, TestScrollPart::LineDown));
                             },
                             [&] {
                                 EXPECT_EQ(1, g.VScrollPos);
                                 // The bar's own value is compared as well, since the text and the
                                 // thumb could otherwise drift apart unnoticed.
                                 EXPECT_EQ(1, PlatformTest_ScrollBarValue(MainWindow, SB_VERT));
                                 EXPECT_TRUE(PlatformTest_ScrollClick(MainWindow, SB_VERT, TestScrollPart::PageDown));
                             },
                             [&] {
                                 EXPECT_EQ(21, g.VScrollPos);
                                 // Dragging the real thumb scrolls the text while it moves.
                                 EXPECT_TRUE(PlatformTest_ScrollDrag(MainWindow, SB_VERT, {30, 40}, false));
                             },
                             [&] {
                                 EXPECT_EQ(40, g.VScrollPos);
                                 // The drag before ended with the thumb still held at 40;
                                 // releasing it at the same place must leave the text where it is.
                                 EXPECT_TRUE(PlatformTest_ScrollDrag(MainWindow, SB_VERT, {40}, true));
                             },
                             [&] {
                                 EXPECT_EQ(40, g.VScrollPos);
                                 // The horizontal thumb moves the text only when let go.
                                 EXPECT_TRUE(PlatformTest_ScrollDrag(MainWindow, SB_HORZ, {3, 5}, false));
                             },
                             [&] {
                                 EXPECT_EQ(0, g.HScrollPos);
                                 EXPECT_TRUE(PlatformTest_ScrollDrag(MainWindow, SB_HORZ, {5}, true));
                             },
                             [&] {
                                 EXPECT_EQ(5, g.HScrollPos);
                                 // Text two character widths narrower than the window hides the
                                 // horizontal bar: (640 - 680) / 16 + 2 is 0.
                                 EXPECT_TRUE(PlatformTest_ScrollBarShown(MainWindow, SB_HORZ));
                                 // The position is still 5 here, so the resize must both hide the
                                 // bar and pull the text back to the left edge.
                                 SetClientSize(680, 20 * 22 + 7);
                                 EXPECT_FALSE(PlatformTest_ScrollBarShown(MainWindow, SB_HORZ));
                                 EXPECT_EQ(0, g.HScrollMax);
                                 EXPECT_EQ(0, g.HScrollPos);
                             },
                         });
    EXPECT_EQ(0, code);
}

// A document of more than 32767 display lines scrolls to its very end.
TEST(ScrollingLong, BarsCoverDocumentsBeyondSixteenBits) {
    Sandbox sb({FontFile::Gbj16});
    // Each newline alone is an empty display line, so 40000 bytes give 40000 lines.
    fs::path file = sb.AddFile("long.gb", std::string(40000, '\n'));
    EXPECT_TRUE(sb.RunChild("LongDocument", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, LongDocument) {
    CHILD_ONLY();
    const ViewGeometryRecord& g = ViewGeometry;
    int code = RunViewer({ChildArg("ORVANE_FILE")}, {[&] {
                             SetClientSize(400, 20 * 22 + 7);
                             EXPECT_EQ(40000, TextDocument.LineCount);
                             // 40000 - 20 + 1, the same rule as for the short document.
                             EXPECT_EQ(39981, g.VScrollMax);
                             // Cut to a signed 16-bit number, 39000 would turn into -26536, so any
                             // narrowing on the way shows up as a wrong position.
                             VScroll(SB_THUMBTRACK, 39000);
                             EXPECT_EQ(39000, g.VScrollPos);
                             EXPECT_EQ(39000, GetScrollPos32(MainWindow, SB_VERT));
                             VScroll(SB_BOTTOM);
                             EXPECT_EQ(39981, GetScrollPos32(MainWindow, SB_VERT));
                         }});
    EXPECT_EQ(0, code);
}

// A paint walks on from the line the last paint started at only while the
// layout is the one that line was found under. Here the code changes behind
// the window's back: under GB every trail byte B4 takes the newline after
// it, under GBK the pair 86 B4 leaves it alone, so the same line numbers lie
// at other offsets. The picture must be the one a paint from scratch draws.
TEST(ScrollingCode, APaintAfterAChangeOfCodeWalksUnderTheNewRule) {
    Sandbox sb({FontFile::Gbj16});
    std::string text;
    // Numbers from 100 to 159 keep each text line at 12 bytes, newline included, 720 in all. Under
    // GB no newline survives as a line end, so the width alone breaks the text.
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(100 + i) + " \x86\xB4\n";
    fs::path file = sb.AddFile("zhe.gbk", text);
    EXPECT_TRUE(sb.RunChild("CodeChangedBehindThePaint", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, CodeChangedBehindThePaint) {
    CHILD_ONLY();
    // Invalidating the whole window and updating at once forces a full paint before the pixels are
    // read, so two results can be compared as complete pictures.
    auto repaintAll = [] {
        InvalidateRect(MainWindow, nullptr, TRUE);
        UpdateWindow(MainWindow);
        std::vector<uint32_t> px;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(PlatformTest_WindowPixels(MainWindow, &px, &w, &h));
        return px;
    };
    int code = RunViewer({ChildArg("ORVANE_FILE")}, {[&] {
                             // Two whole lines fit in 60 pixels, so the 9 GB lines give a limit of
                             // 9 - 2 + 1 = 8, and the positions 5 and 7 used below are both within
                             // reach.
                             SetClientSize(400, 60);
                             ASSERT_EQ(9, TextDocument.LineCount);  // GB: the text lines run on into each other
                             VScroll(SB_THUMBTRACK, 5);
                             repaintAll();
                             ViewSettings.CodeUsed = CODE_GBK;
                             // The code is set directly, without telling the window, so the line
                             // count has to be renewed by hand to match it.
                             TextDocument.LineCount = CountLines();
                             ASSERT_EQ(60, TextDocument.LineCount);
                             VScroll(SB_THUMBTRACK, 7);
                             const std::vector<uint32_t> walkedOn = repaintAll();
                             // Drops the remembered line, so the next paint has to find its start
                             // from the top and serves as the reference picture.
                             ForgetPaintStart();
                             EXPECT_TRUE(walkedOn == repaintAll()) << "the paint walked on from a line found under GB";
                         }});
    EXPECT_EQ(0, code);
}
