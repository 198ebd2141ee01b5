// The selection in the viewer, and what the two copy commands take from the
// screen: driven as a person drives it, with real mouse, keys and menus.
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "commands.h"
#include "document/globals.h"
#include "harness.h"
#include "selection.h"
#include "wintest/answerer.h"
#include "wintest/counts.h"
#include "wintest/savedlg.h"
#include "wintest/user.h"
#include "win/win.h"

namespace {

// Neighbouring lines differ in number and in fill letter, and the letter only comes round again
// after 26 lines, so a copy that is off by one line or one byte gives different text. The
// clipboard test builds the same lines again by hand, so both must change together.
std::string ManyLines() {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Line " + std::to_string(i) + " of the text, " + std::string(60, 'a' + i % 26) + "\n";
    return text;
}

// The parent half of each test. It makes a fresh sandbox with one font set and the long text, then
// runs the matching InChild test in a process of its own. The real checks happen there, and the
// file's path reaches it through ORVANE_FILE.
class Copy : public ::testing::Test {
protected:
    void SetUp() override {
        sb_ = std::make_unique<Sandbox>(std::vector<FontFile>{FontFile::Gbj16});
        file_ = sb_->AddFile("lines.gb", ManyLines());
    }
    ::testing::AssertionResult Run(const std::string& child) {
        // The child's name must be the exact name of a TEST(InChild, ...) below.
        return sb_->RunChild(child, {{"ORVANE_FILE", file_.string()}});
    }
    std::unique_ptr<Sandbox> sb_;
    fs::path file_;
};

// Rows lie top first with no padding, so a pixel's index is y * w + x. At checks no bounds;
// callers must keep x below w and y below h.
struct Pixels {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Takes the window as it stands, without painting or pumping first. Callers must let pending work
// finish, or they compare an old picture.
Pixels Shown() {
    Pixels p;
    PlatformTest_WindowPixels(MainWindow, &p.px, &p.w, &p.h);
    return p;
}

// Sizes the window, lets it paint, and gives what it shows.
Pixels ShownAtSize(int16_t width, int16_t height) {
    PlatformTest_Resize(MainWindow, width, height);
    UpdateWindow(MainWindow);
    PlatformTest_Pump();
    return Shown();
}

// Pixels of the window that differ from the picture, given the band that
// should stand inverted over it (none: l == r).
int Misfits(const Pixels& base, int l, int t, int r, int b) {
    // Reads the window anew on each call, so the base must come from a window of the same size,
    // taken before the band was drawn.
    Pixels now = Shown();
    int wrong = 0;
    for (int y = 0; y < now.h; ++y)
        for (int x = 0; x < now.w; ++x) {
            // The right and bottom edges are outside the band: a drag between x 30 and 230 covers
            // columns 30 to 229, 200 in all.
            const bool in = x >= l && x < r && y >= t && y < b;
            // The complement also sets the unused top byte, so the mask clears it again: white
            // 0xFFFFFF must become 0, not 0xFF000000.
            wrong += now.At(x, y) != (in ? ~base.At(x, y) & 0xFFFFFF : base.At(x, y));
        }
    return wrong;
}

// Plays a whole drag as a hand would make it. The moves between press and release carry
// MK_LBUTTON, as real mouse messages do while the button is down, and the pump at the end lets the
// viewer finish before the caller looks.
void Drag(int x1, int y1, int x2, int y2) {
    PlatformTest_Mouse(MainWindow, TestMouse::Move, TestButton::Left, static_cast<int16_t>(x1),
                       static_cast<int16_t>(y1));
    PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Left, static_cast<int16_t>(x1),
                       static_cast<int16_t>(y1));
    // A stop halfway across but already at the final height: from 230 to 30 it is at x 130. The
    // band thus has to change size once more, and Misfits afterwards counts anything the earlier
    // band left behind.
    PlatformTest_Mouse(MainWindow, TestMouse::Move, TestButton::Left, static_cast<int16_t>((x1 + x2) / 2),
                       static_cast<int16_t>(y2), MK_LBUTTON);
    PlatformTest_Mouse(MainWindow, TestMouse::Move, TestButton::Left, static_cast<int16_t>(x2),
                       static_cast<int16_t>(y2), MK_LBUTTON);
    PlatformTest_Mouse(MainWindow, TestMouse::Release, TestButton::Left, static_cast<int16_t>(x2),
                       static_cast<int16_t>(y2));
    PlatformTest_Pump();
}

bool Grayed(UINT id) { return (GetMenuState(PopupMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
bool CommandsGrayed() { return Grayed(IDM_TO_CLIPBOARD) && Grayed(IDM_TO_DIB); }
// Not the opposite of CommandsGrayed: with only one command grayed both functions give false, so a
// half-done update fails either check.
bool CommandsEnabled() { return !Grayed(IDM_TO_CLIPBOARD) && !Grayed(IDM_TO_DIB); }

// Reads a bitmap back as 0x00RRGGBB rows, top first.
Pixels BitmapPixels(HBITMAP bm) {
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    Pixels p;
    p.w = info.bmWidth;
    p.h = info.bmHeight;
    p.px.resize(static_cast<size_t>(p.w) * p.h);
    BITMAPINFO bi{};
    // The negative height asks for rows from the top down, and 32 bits a pixel need no row
    // padding, so the result fits Pixels::At directly.
    bi.bmiHeader = BITMAPINFOHEADER{40, p.w, -p.h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = GetDC(0);
    GetDIBits(dc, bm, 0, static_cast<UINT>(p.h), p.px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(0, dc);
    return p;
}

// A file that can't be opened gives an empty string, so callers check the size before they index
// into it.
std::string ReadAllBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RightClick() {
    PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Right, 300, 200);
    PlatformTest_Mouse(MainWindow, TestMouse::Release, TestButton::Right, 300, 200);
}

}  // namespace

TEST_F(Copy, ToTheClipboardTakesTheShownPixelsWithoutTheBand) { EXPECT_TRUE(Run("ToClipboard")); }

TEST(InChild, ToClipboard) {
    CHILD_ONLY();
    // These outlive the steps, which hold them by reference and hand results on through them. A
    // failed ASSERT leaves only its own step and the later ones still run, so the last step checks
    // chosen itself.
    Pixels base;
    int bitmapsBefore = 0;
    bool chosen = false;
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [&] {
                                 base = ShownAtSize(640, 480);
                                 // Counted after the first paint, so that bitmaps the viewer
                                 // already holds are not taken for the copy's.
                                 bitmapsBefore = PlatformLiveCount(ObjectKind::Bitmap);
                                 ASSERT_TRUE(CommandsGrayed());
                                 // From the lower right to the upper left: the corners come out of order.
                                 Drag(230, 150, 30, 20);
                                 EXPECT_EQ(Misfits(base, 30, 20, 230, 150), 0);
                                 EXPECT_TRUE(CommandsEnabled());
                                 // The right-button menu does not take the focus: the band stays.
                                 RightClick();
                             },
                             [&] {
                                 // Runs inside the menu's loop.
                                 if (!PlatformTest_MenuOpen()) return;
                                 EXPECT_EQ(Misfits(base, 30, 20, 230, 150), 0);
                                 chosen = PlatformTest_MenuChoose({"Copy", "to Clipboard"});
                             },
                             [&] {
                                 PlatformTest_Pump();
                                 ASSERT_TRUE(chosen);
                                 HBITMAP bm = GetClipboardData(CF_BITMAP);
                                 ASSERT_NE(bm, 0);
                                 Pixels got = BitmapPixels(bm);
                                 ASSERT_EQ(got.w, 200);
                                 ASSERT_EQ(got.h, 130);
                                 int wrong = 0;
                                 // The base was taken before the drag, so a copy that caught the
                                 // inverted band would differ here.
                                 for (int y = 0; y < got.h; ++y)
                                     for (int x = 0; x < got.w; ++x) wrong += got.At(x, y) != base.At(30 + x, 20 + y);
                                 EXPECT_EQ(wrong, 0);
                                 // Beside the picture, the characters whose cells have their
                                 // centres in it: lines 1 to 6 (centres at 22 (i + 1) - 8), the
                                 // bytes 2 to 26 (centres at 16 + 8 k + 4).
                                 HGLOBAL text = GetClipboardData(CF_UTF8TEXT);
                                 ASSERT_NE(text, 0);
                                 std::string want;
                                 for (int i = 1; i <= 6; ++i) {
                                     const std::string line =
                                         "Line " + std::to_string(i) + " of the text, " + std::string(60, 'a' + i % 26);
                                     if (i > 1) want += '\n';
                                     want.append(line, 2, 25);
                                 }
                                 EXPECT_EQ(static_cast<const char*>(GlobalLock(text)), want);
                                 GlobalUnlock(text);
                                 EXPECT_EQ(Misfits(base, 0, 0, 0, 0), 0);
                                 EXPECT_TRUE(IsRectEmpty(&Selection.Rect));
                                 EXPECT_TRUE(CommandsGrayed());
                                 // The bitmap is the clipboard's; nothing else was left behind.
                                 EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), bitmapsBefore + 1);
                                 EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), 0);
                                 EXPECT_EQ(PlatformLiveCount(ObjectKind::Palette), 0);

                                 // A second copy replaces the first, which the clipboard deletes.
                                 Drag(10, 10, 50, 40);
                                 // Sent, not posted, so the copy is done when the call returns.
                                 // From here on bm is only a value to compare, no longer a bitmap
                                 // to read.
                                 SendMessage(MainWindow, WM_COMMAND, IDM_TO_CLIPBOARD, 0);
                                 EXPECT_NE(GetClipboardData(CF_BITMAP), bm);
                                 EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), bitmapsBefore + 1);
                                 EXPECT_EQ(BitmapPixels(GetClipboardData(CF_BITMAP)).w, 40);
                             },
                         });
    EXPECT_EQ(code, 0);
}

TEST_F(Copy, ScrollingKeysWheelAndFocusLossClearTheSelection) { EXPECT_TRUE(Run("ClearedBeforeTheTextMoves")); }

// Each action clears a shown selection: the band is gone (the window shows
// exactly what a full repaint shows), the rectangle is empty and both copy
// commands are grayed.
TEST(InChild, ClearedBeforeTheTextMoves) {
    CHILD_ONLY();
    struct Action {
        const char* name;
        std::function<void()> act;
    };
    // Some of these move no text: the rule is that the event itself clears the selection. All run
    // in one viewer, so each starts at the scroll position the one before it left.
    const std::vector<Action> actions = {
        {"scroll bar line down", [] { PlatformTest_ScrollClick(MainWindow, SB_VERT, TestScrollPart::LineDown); }},
        {"scroll bar page up", [] { PlatformTest_ScrollClick(MainWindow, SB_VERT, TestScrollPart::PageUp); }},
        {"horizontal bar", [] { PlatformTest_ScrollClick(MainWindow, SB_HORZ, TestScrollPart::LineDown); }},
        {"down arrow",
         [] {
             PlatformTest_Key(MainWindow, VK_DOWN, true);
             PlatformTest_Key(MainWindow, VK_DOWN, false);
         }},
        {"a key that scrolls nothing",
         [] {
             PlatformTest_Key(MainWindow, 'A', true);
             PlatformTest_Key(MainWindow, 'A', false);
         }},
        {"wheel", [] { PlatformTest_Wheel(MainWindow, 100, 100, -120); }},
        {"focus loss", [] { SendMessage(MainWindow, WM_KILLFOCUS, 0, 0); }},
    };
    std::vector<Step> steps = {[] { ShownAtSize(500, 300); }};
    for (const Action& a : actions) {
        // The reference is to the element in actions, not to a loop copy, and that vector lives
        // until RunViewer returns.
        steps.push_back([&a] {
            SCOPED_TRACE(a.name);
            Pixels base = Shown();
            Drag(40, 30, 200, 120);
            // Without a band and enabled commands to begin with, the checks after the action would
            // pass with nothing cleared.
            ASSERT_EQ(Misfits(base, 40, 30, 200, 120), 0);
            ASSERT_TRUE(CommandsEnabled());
            a.act();
            PlatformTest_Pump();
            EXPECT_TRUE(IsRectEmpty(&Selection.Rect));
            EXPECT_TRUE(CommandsGrayed());
            // The old base is no use here, as the text may have moved. The picture is kept before
            // the forced repaint and compared with the window after it, so leftover inverted
            // pixels show up as misfits.
            Pixels after = Shown();
            InvalidateRect(MainWindow, nullptr, TRUE);
            UpdateWindow(MainWindow);
            EXPECT_EQ(Misfits(after, 0, 0, 0, 0), 0) << "a band was left on the screen";
        });
    }
    EXPECT_EQ(RunViewer({ChildArg("ORVANE_FILE")}, steps), 0);
}

TEST_F(Copy, ToAFileTakesTheNameTypedInTheSaveDialog) {
    EXPECT_TRUE(
        sb_->RunChild("ToFile", {{"ORVANE_FILE", file_.string()}, {"ORVANE_OUT", (sb_->Root() / "shot").string()}}));
    const std::string bytes = ReadAllBytes(sb_->Root() / "shot.dib");
    // A 14-byte file header, a 40-byte info header and 120 by 70 pixels of 4 bytes, with no colour
    // table: 33654 bytes.
    ASSERT_EQ(bytes.size(), 14u + 40 + 120 * 4 * 70);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
}

TEST(InChild, ToFile) {
    CHILD_ONLY();
    Pixels base;
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [&] {
                                 base = ShownAtSize(500, 300);
                                 Drag(20, 10, 140, 80);
                                 // Posted, because the command runs the dialog's own loop: a sent
                                 // message would keep this step from ending until the dialog
                                 // closed.
                                 PostMessage(MainWindow, WM_COMMAND, IDM_TO_DIB, 0);
                             },
                             [&] {
                                 // Inside the save dialog's loop: the focus has gone to it, so the
                                 // band is already erased and the commands grayed.
                                 ASSERT_TRUE(PlatformTest_SaveDialogOpen());
                                 EXPECT_EQ(Misfits(base, 0, 0, 0, 0), 0);
                                 EXPECT_TRUE(CommandsGrayed());
                                 // A name typed without an extension.
                                 EXPECT_TRUE(PlatformTest_SaveDialogAccept(ChildArg("ORVANE_OUT").c_str()));
                             },
                             [&] {
                                 PlatformTest_Pump();
                                 EXPECT_TRUE(IsRectEmpty(&Selection.Rect));
                                 // The rows of the file, bottom first, are the area as it was shown.
                                 const std::string bytes = ReadAllBytes(ChildArg("ORVANE_OUT") + ".dib");
                                 // Must stop the step on a wrong size, as the loop below reads at
                                 // fixed offsets.
                                 ASSERT_EQ(bytes.size(), 14u + 40 + 120 * 4 * 70);
                                 int wrong = 0;
                                 for (int y = 0; y < 70; ++y)
                                     for (int x = 0; x < 120; ++x) {
                                         // Pixels begin at byte 54, and 69 - y turns the rows
                                         // over: the top row shown, y 0, is the file's last, at
                                         // byte 54 + 69 * 480 = 33174.
                                         const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 54 +
                                                         ((69 - y) * 120 + x) * 4;
                                         // The file stores blue, green, red and a fourth byte,
                                         // which is not compared.
                                         wrong += (uint32_t{p[2]} << 16 | p[1] << 8 | p[0]) != base.At(20 + x, 10 + y);
                                     }
                                 EXPECT_EQ(wrong, 0);
                                 EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), 0);
                                 EXPECT_EQ(PlatformLiveCount(ObjectKind::Palette), 0);
                             },
                         });
    EXPECT_EQ(code, 0);
}
