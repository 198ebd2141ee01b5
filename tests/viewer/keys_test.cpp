// The keyboard and dropped files: accelerators become the menu's commands
// (the copies only while there is a selection), Shift+F10 and the Menu key
// open the menu at the top left, Left, Right and Shift with the wheel move
// the text by columns, and a dropped file opens as Open opens one.
#include "commands.h"
#include "document/document.h"
#include "document/globals.h"
#include "harness.h"
#include "mainwnd.h"
#include "selection.h"
#include "win/clipboard.h"
#include "wintest/answerer.h"
#include "wintest/counts.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

bool Grayed(UINT id) { return (GetMenuState(PopupMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// Presses at the first point, moves with the button held and releases at the second. The final
// pump lets the viewer handle the events, so the caller can check the selection at once.
void Drag(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    PlatformTest_Mouse(MainWindow, TestMouse::Move, TestButton::Left, x1, y1);
    PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Left, x1, y1);
    PlatformTest_Mouse(MainWindow, TestMouse::Move, TestButton::Left, x2, y2, MK_LBUTTON);
    PlatformTest_Mouse(MainWindow, TestMouse::Release, TestButton::Left, x2, y2);
    PlatformTest_Pump();
}

// The key with the shift keys held: each pressed before it and let go after.
void Press(WORD vk, unsigned held = 0) {
    const std::pair<unsigned, WORD> shifts[] = {{MK_CONTROL, VK_CONTROL}, {MK_SHIFT, VK_SHIFT}};
    // The shift keys down at each event. Press('C', MK_CONTROL) sends Ctrl down with MK_CONTROL, C
    // down and up with the same, then Ctrl up with 0.
    unsigned down = 0;
    for (auto [bit, key] : shifts)
        if (held & bit) PlatformTest_Key(MainWindow, key, true, false, down |= bit);
    PlatformTest_Key(MainWindow, vk, true, false, held);
    PlatformTest_Key(MainWindow, vk, false, false, held);
    for (auto [bit, key] : shifts)
        if (held & bit) PlatformTest_Key(MainWindow, key, false, false, down &= ~bit);
}

POINT ClientCorner() {
    POINT pt{0, 0};
    ClientToScreen(MainWindow, &pt);
    return pt;
}

}  // namespace

TEST(Keys, AcceleratorsDoTheMenusCommands) {
    Sandbox sb({FontFile::Gbj16});
    // Lines of 190 letters stay whole at a width of 200 and are wider than the window, which the
    // sideways moves need.
    sb.WriteIni(IniText({{"BytePerLine", "200"}}));
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += std::string(190, 'a' + i % 26) + "\n";
    fs::path file = sb.AddFile("wide.gb", wide);
    fs::path other = sb.AddFile("other.gb", "other\n");
    EXPECT_TRUE(sb.RunChild("Accelerators", {{"ORVANE_FILE", file.string()}, {"ORVANE_OTHER", other.string()}}));
}

TEST(InChild, Accelerators) {
    CHILD_ONLY();
    HBITMAP copied = 0;
    // A position no menu is expected at. It stays if menuSeen finds no menu open, and the corner
    // check then fails.
    POINT menuAt{-1, -1};
    // Keys are pressed at the end of a step: the viewer's own loop turns
    // them into commands before the next step looks.
    auto menuSeen = [&] {
        // Inside the menu's loop.
        if (!PlatformTest_MenuOpen()) return;
        EXPECT_TRUE(PlatformTest_MenuPosition(&menuAt));
        // Ends the menu's loop, so the next step runs in the viewer's own loop again.
        PlatformTest_MenuClose();
    };
    auto menuWasAtTheCorner = [&] {
        POINT corner = ClientCorner();
        EXPECT_EQ(menuAt.x, corner.x);
        EXPECT_EQ(menuAt.y, corner.y);
        // Cleared so that the second menu cannot pass on the position of the first.
        menuAt = POINT{-1, -1};
    };
    int code =
        RunViewer({ChildArg("ORVANE_FILE")},
                  {
                      [&] {
                          // Holding Ctrl first leaves the band in place for Ctrl+C.
                          Drag(30, 20, 230, 150);
                          ASSERT_FALSE(Grayed(IDM_TO_CLIPBOARD));
                          // Nothing is checked here, because the key only becomes a command once
                          // this step has returned to the viewer's loop.
                          Press('C', MK_CONTROL);
                      },
                      [&] {
                          copied = GetClipboardData(CF_BITMAP);
                          ASSERT_NE(copied, 0);
                          // A finished copy takes the selection away, which sets up the case of
                          // pressing the keys with nothing selected.
                          EXPECT_TRUE(IsRectEmpty(&Selection.Rect));
                          // With nothing selected Ctrl+C and Ctrl+S do nothing.
                          Press('C', MK_CONTROL);
                          Press('S', MK_CONTROL);
                      },
                      [&] {
                          // The same handle as before shows that the second Ctrl+C put no new
                          // bitmap on the clipboard.
                          EXPECT_EQ(GetClipboardData(CF_BITMAP), copied);
                          EXPECT_TRUE(PlatformTest_RecordedOf("GetSaveFileName").empty());
                          // Ctrl+S with a band asks for the file.
                          Drag(30, 20, 230, 150);
                          // The answer 0 cancels the dialog: the point is that Ctrl+S asks for a
                          // name, and no file needs writing.
                          PlatformTest_ScriptAnswer("GetSaveFileName", 0);
                          Press('S', MK_CONTROL);
                      },
                      [&] {
                          // The record runs from the start, so 1 means that only the press with a
                          // selection asked.
                          EXPECT_EQ(PlatformTest_RecordedOf("GetSaveFileName").size(), 1u);
                          // Ctrl+O opens as Open does, F1 shows the usage.
                          PlatformTest_ScriptAnswer("GetOpenFileName", 1, ChildArg("ORVANE_OTHER").c_str());
                          Press('O', MK_CONTROL);
                          PlatformTest_ScriptAnswer("MessageBox", IDOK);
                          // Both keys are handled in the order pressed before the next step, which
                          // is why both answers are armed beforehand.
                          Press(VK_F1);
                      },
                      [&] {
                          auto captions = PlatformTest_RecordedOf("SetWindowText");
                          ASSERT_FALSE(captions.empty());
                          EXPECT_EQ(captions.back().text, "Tulvex - " + ChildArg("ORVANE_OTHER"));
                          auto boxes = PlatformTest_RecordedOf("MessageBox");
                          ASSERT_FALSE(boxes.empty());
                          EXPECT_EQ(boxes.back().caption, "Orvane v1.31");
                          // rfind with position 0 can match only at the very start, so this tests
                          // how the text begins.
                          EXPECT_EQ(boxes.back().text.rfind("RIGHT click to pop-up the MEMU;\n", 0), 0u);
                          // Back to the wide text for the sideways keys.
                          PlatformTest_ScriptAnswer("GetOpenFileName", 1, ChildArg("ORVANE_FILE").c_str());
                          Press('O', MK_CONTROL);
                          // The file is opened first and then the menu, whose loop runs the next
                          // step, menuSeen.
                          Press(VK_F10, MK_SHIFT);
                      },
                      menuSeen,
                      [&] {
                          menuWasAtTheCorner();
                          Press(VK_APPS);
                      },
                      menuSeen,
                      [&] {
                          menuWasAtTheCorner();
                          // The moves below go no further than column 4, so a range above 6 means
                          // the right edge cannot cut them short.
                          ASSERT_GT(ViewGeometry.HScrollMax, 6);
                          // One input and the column expected after it. A key of 0 means the wheel
                          // is turned instead.
                          struct Move {
                              WORD key;
                              unsigned held;
                              int16_t wheel;
                              int16_t pos;
                          };
                          // The column goes 1, 2, 1 by single keys, then 4 and back to 1 as a
                          // wheel notch with Shift moves three. Left reaches 0, and another Left
                          // stays there.
                          const Move moves[] = {
                              {VK_RIGHT, 0, 0, 1},    {VK_RIGHT, 0, 0, 2},   {VK_LEFT, 0, 0, 1},
                              {0, MK_SHIFT, -120, 4}, {0, MK_SHIFT, 120, 1}, {VK_LEFT, 0, 0, 0},
                              {VK_LEFT, 0, 0, 0},     {0, 0, -120, 0},  // the wheel alone moves down, not sideways
                          };
                          for (const Move& m : moves) {
                              if (m.key) Press(m.key, m.held);
                              else PlatformTest_Wheel(MainWindow, 100, 100, m.wheel, m.held);
                              // All the moves share one step, so each has to be pumped through
                              // before its result is read.
                              PlatformTest_Pump();
                              EXPECT_EQ(ViewGeometry.HScrollPos, m.pos) << m.key << " " << m.wheel;
                              // The scroll bar has to agree with the view's own position.
                              EXPECT_EQ(GetScrollPos(MainWindow, SB_HORZ), m.pos);
                          }
                          // Only the last notch, turned without Shift, moved the text down, by
                          // three lines; the notches with Shift left this position alone.
                          EXPECT_EQ(ViewGeometry.VScrollPos, 3);
                          Press('Q', MK_CONTROL);
                      },
                  });
    EXPECT_EQ(0, code);
    // Ctrl+Q has to destroy the window and not just end the loop.
    EXPECT_FALSE(IsWindow(MainWindow));
}

TEST(Keys, ADroppedFileOpensAndClearsTheSelection) {
    Sandbox sb({FontFile::Gbj16});
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
    fs::path file = sb.AddFile("first.gb", lines);
    // Both files hold the same lines, so the caption is what tells them apart. The space in the
    // name makes the address need escaping.
    fs::path dropped = sb.AddFile("dropped one.gb", lines);
    EXPECT_TRUE(sb.RunChild("Dropped", {{"ORVANE_FILE", file.string()}, {"ORVANE_DROPPED", dropped.string()}}));
}

TEST(InChild, Dropped) {
    CHILD_ONLY();
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [&] {
                                 // Scrolls and selects first, so that the drop has both a position
                                 // and a selection to clear.
                                 SendMessage(MainWindow, WM_VSCROLL, SB_PAGEDOWN, 0);
                                 Drag(30, 20, 230, 150);
                                 ASSERT_FALSE(Grayed(IDM_TO_DIB));
                                 std::string url = "file://" + ChildArg("ORVANE_DROPPED");
                                 // The address carries the space as %20, while the caption below
                                 // must show the plain path, so the name has to be decoded on the
                                 // way.
                                 url.replace(url.find(' '), 1, "%20");
                                 // Of the two files dropped together the first is the one opened,
                                 // as the caption shows.
                                 ASSERT_TRUE(PlatformTest_DropUrls(MainWindow, {url, "file:///etc/hostname"}));
                                 PlatformTest_Pump();
                                 auto captions = PlatformTest_RecordedOf("SetWindowText");
                                 ASSERT_FALSE(captions.empty());
                                 EXPECT_EQ(captions.back().text, "Tulvex - " + ChildArg("ORVANE_DROPPED"));
                                 EXPECT_EQ(ViewGeometry.VScrollPos, 0);
                                 EXPECT_TRUE(IsRectEmpty(&Selection.Rect));
                                 EXPECT_TRUE(Grayed(IDM_TO_CLIPBOARD));
                                 EXPECT_TRUE(Grayed(IDM_TO_DIB));
                                 // Addresses of other machines are refused and change nothing.
                                 EXPECT_FALSE(PlatformTest_DropUrls(MainWindow, {"http://example.com/a.gb"}));
                                 // Counted after both drops: the accepted one has been released
                                 // and the refused one left nothing behind.
                                 EXPECT_EQ(PlatformLiveCount(ObjectKind::Drop), 0);
                             },
                         });
    EXPECT_EQ(0, code);
}
