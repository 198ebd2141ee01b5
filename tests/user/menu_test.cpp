// Menus from MENU resources: marks by command through nested pop-ups, their
// destruction, and the choice of a tracked menu arriving as WM_COMMAND.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "user_fixture.h"
#include "win/resource.h"

namespace {

// A MENU resource: one unnamed pop-up holding a nested pop-up and items.
std::vector<uint8_t> MenuBytes() {
    // Four zero bytes come before the first item. The items then follow depth first: a pop-up is
    // flags and text with its own items right behind it, a plain item is flags, command and text.
    std::vector<uint8_t> b = {0, 0, 0, 0};
    // Stores the low byte first, so 56 becomes 0x38, 0x00.
    auto word = [&](unsigned v) {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto text = [&](const char* s) {
        for (; *s; ++s) b.push_back(static_cast<uint8_t>(*s));
        b.push_back(0);
    };
    // MF_END marks the last item of its level. This pop-up is the sole top-level item, so it
    // carries the flag although its contents are still to come.
    word(MF_POPUP | MF_END);
    text("");
    word(MF_POPUP);
    text("&File");
    word(0);
    word(2);
    text("&Open");
    word(0);
    word(0);
    text("");  // separator
    // Ends &File, so the next item belongs to the unnamed pop-up again.
    word(MF_END);
    word(5);
    text("E&xit");
    word(MF_POPUP);
    text("Co&des");
    word(MF_CHECKED);
    word(56);
    text("&GB");
    word(MF_END | MF_GRAYED);
    word(57);
    text("&HZ");
    // Ends the unnamed pop-up and with it the resource, so the last byte is the zero after this
    // item's text.
    word(MF_END);
    word(45);
    text("C&olors");
    return b;
}

// Loads the resource afresh for each test. The tree holds four menus: the top one, the unnamed
// pop-up, &File and Co&des. popup_ is owned by menu_ and must not be destroyed separately.
class MenuTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        std::vector<uint8_t> bytes = MenuBytes();
        ASSERT_TRUE(RegisterResource(1, RT_MENU, "TestMenu", bytes.data(), static_cast<DWORD>(bytes.size())));
        menu_ = LoadMenu(1, "testmenu");  // names are case-insensitive
        ASSERT_NE(menu_, 0);
        popup_ = GetSubMenu(menu_, 0);
        ASSERT_NE(popup_, 0);
    }
    void TearDown() override {
        // A test may have destroyed the menu already. The count after it also catches menus a test
        // made itself and left behind.
        if (IsMenu(menu_)) DestroyMenu(menu_);
        EXPECT_EQ(PlatformLiveCount(ObjectKind::Menu), 0);
        UserTest::TearDown();
    }
    HMENU menu_ = 0, popup_ = 0;
};

TEST_F(MenuTest, ResourceBuildsTheTree) {
    EXPECT_EQ(GetMenuItemCount(menu_), 1);
    EXPECT_EQ(GetMenuItemCount(popup_), 3);
    HMENU file = GetSubMenu(popup_, 0);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 2);
    EXPECT_NE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuItemID(popup_, 2), 45);
    char buf[16];
    // Command 5 sits inside &File, so the search has to go down a level. The result is also 5, the
    // length of E&xit with its ampersand but without the terminator.
    EXPECT_EQ(GetMenuString(popup_, 5, buf, sizeof buf, MF_BYCOMMAND), 5);
    EXPECT_STREQ(buf, "E&xit");
    EXPECT_EQ(GetMenuState(popup_, 56, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(popup_, 57, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
}

TEST_F(MenuTest, MarksByCommandReachNestedPopupsAndReturnThePreviousState) {
    // The return value is the earlier check mark alone: 57 was grayed but not checked, so it is 0.
    EXPECT_EQ(CheckMenuItem(popup_, 57, MF_BYCOMMAND | MF_CHECKED), 0u);
    EXPECT_EQ(CheckMenuItem(popup_, 56, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(popup_, 57, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(popup_, 2, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    // Check mark and graying are kept apart: 57 started grayed, was then checked and enabled, and
    // ends up with just the check mark.
    EXPECT_EQ(GetMenuState(popup_, 57, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(popup_, 2, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    // From the top menu as well, through two levels.
    EXPECT_EQ(GetMenuState(menu_, 2, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    // Missing commands.
    EXPECT_EQ(CheckMenuItem(popup_, 99, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);
    // Each function has its own value for a missing command: all 32 bits set, -1 and 0xFFFF.
    EXPECT_EQ(EnableMenuItem(popup_, 99, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(GetMenuState(popup_, 99, MF_BYCOMMAND), 0xFFFFu);
}

TEST_F(MenuTest, DestroyTakesNestedPopupsAlong) {
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Menu), 4);
    // Taken before the destruction, since the handle cannot be looked up through a dead parent.
    HMENU file = GetSubMenu(popup_, 0);
    EXPECT_TRUE(DestroyMenu(menu_));
    EXPECT_FALSE(IsMenu(menu_));
    EXPECT_FALSE(IsMenu(popup_));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_FALSE(DestroyMenu(popup_));
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Menu), 0);
}

TEST_F(MenuTest, AppendedMenusBuildTheSameKindOfTree) {
    HMENU top = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(sub, MF_STRING | MF_GRAYED, 7, "Seven"));
    // With MF_POPUP the item argument is the handle of the pop-up, not a command number.
    ASSERT_TRUE(AppendMenu(top, MF_POPUP, sub, "&Sub"));
    ASSERT_TRUE(AppendMenu(top, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenu(top, MF_STRING | MF_CHECKED, 8, "Eight"));
    // A menu inside itself would turn the tree into a cycle, so the call must fail.
    EXPECT_FALSE(AppendMenu(top, MF_POPUP, top, "itself"));
    EXPECT_EQ(GetSubMenu(top, 0), sub);
    EXPECT_EQ(GetMenuState(top, 7, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(top, 8, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_NE(GetMenuState(top, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_TRUE(DestroyMenu(top));
    EXPECT_FALSE(IsMenu(sub));  // the appended pop-up belonged to it
}

TEST_F(MenuTest, BrokenResourcesLoadNothing) {
    std::vector<uint8_t> bytes = MenuBytes();
    // Three bytes end inside the leading zeros, six end after the first flags word and before its
    // text, and the last cut loses just the final terminator.
    for (size_t cut : {size_t{3}, size_t{6}, bytes.size() - 1}) {
        EXPECT_EQ(LoadMenuIndirect(bytes.data(), static_cast<DWORD>(cut)), 0) << cut;
    }
    EXPECT_EQ(LoadMenu(1, "NoSuchMenu"), 0);
    // A load that fails part of the way must free the menus it had built by then.
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Menu), 4);  // only the fixture's
}

TEST_F(MenuTest, MutatedResourcesNeverReadOutsideTheirBytes) {
    // Under AddressSanitizer this shows any read past the bytes given.
    std::mt19937 rng(4);
    std::vector<uint8_t> base = MenuBytes();
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> b = base;
        // One to four bytes are overwritten, then the length is cut to anything from 0 to the full
        // size.
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) b[rng() % b.size()] = static_cast<uint8_t>(rng());
        b.resize(rng() % (b.size() + 1));
        // Shrinking b keeps its larger block, so a short overrun could stay within memory b still
        // owns. The copy leaves no such slack.
        std::vector<uint8_t> exact(b);  // a heap block of exactly that size
        HMENU m = LoadMenuIndirect(exact.data(), static_cast<DWORD>(exact.size()));
        // Damaged bytes may still form a valid menu, so both results are accepted, and a menu that
        // loads is freed to keep the final count exact.
        if (m) {
            EXPECT_TRUE(DestroyMenu(m));
        }
    }
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Menu), 4);  // only the fixture's
}

TEST_F(MenuTest, TrackedMenuPostsTheChoiceAndLeavesTheFocus) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 40, 40, 300, 200);
    ShowWindow(h, SW_SHOWNORMAL);
    SetFocus(h);
    PlatformTest_Pump();
    MessageLog().clear();
    // Item 57 is grayed in the resource, so it now shows both marks at once, as seen[1] is checked
    // for below.
    CheckMenuItem(popup_, 57, MF_BYCOMMAND | MF_CHECKED);
    std::vector<TestMenuItem> seen;
    POINT at{0, 0};
    bool chose = false;
    // TrackPopupMenu does not return while the menu is open, so the inspection and the choice
    // happen in the idle hook. Both are done in one pass, reading first, because choosing ends the
    // menu.
    PlatformTest_SetIdleHook([&] {
        if (chose || !PlatformTest_MenuOpen()) return;
        seen = PlatformTest_MenuItems({"Codes"});
        PlatformTest_MenuPosition(&at);
        chose = PlatformTest_MenuChoose({"&File", "E&xit"});
    });
    POINT p{10, 20};
    // The menu is placed in screen coordinates, so the client point (10, 20) is converted first.
    ClientToScreen(h, &p);
    EXPECT_TRUE(TrackPopupMenu(popup_, 0, p.x, p.y, 0, h, nullptr));
    PlatformTest_SetIdleHook(nullptr);
    ASSERT_TRUE(chose);
    EXPECT_EQ(at.x, p.x);
    EXPECT_EQ(at.y, p.y);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "&GB");
    EXPECT_TRUE(seen[0].checked);
    EXPECT_TRUE(seen[1].checked);
    EXPECT_TRUE(seen[1].grayed);
    // The choice is posted, not sent.
    EXPECT_EQ(Count(h, WM_COMMAND), 0);
    PlatformTest_Pump();
    EXPECT_EQ(Count(h, WM_COMMAND), 1);
    EXPECT_EQ(Last(h, WM_COMMAND).wParam, 5);
    // Menus never take the focus.
    EXPECT_EQ(Count(h, WM_KILLFOCUS), 0);
    EXPECT_EQ(GetFocus(), h);
}

TEST_F(MenuTest, TheWindowKeepsPaintingWhileItsMenuIsOpen) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 40, 40, 300, 200);
    ShowWindow(h, SW_SHOWNORMAL);
    // Gets the first paint out of the way before the log is cleared, so the single paint expected
    // later comes from the InvalidateRect in the hook.
    UpdateWindow(h);
    MessageLog().clear();
    bool damaged = false;
    int paintsWhileOpen = 0;
    PlatformTest_SetIdleHook([&] {
        if (!PlatformTest_MenuOpen()) return;
        // Damage is made on one pass and looked for on later ones, because the paint can arrive
        // only after the hook has returned to the menu's loop.
        if (!damaged) {
            damaged = true;
            InvalidateRect(h, nullptr, TRUE);
            return;
        }
        paintsWhileOpen = Count(h, WM_PAINT);
        if (paintsWhileOpen > 0) PlatformTest_MenuClose();
    });
    TrackPopupMenu(popup_, 0, 100, 100, 0, h, nullptr);
    PlatformTest_SetIdleHook(nullptr);
    EXPECT_EQ(paintsWhileOpen, 1);
}

TEST_F(MenuTest, GrayedItemsCannotBeChosenAndClosingChoosesNothing) {
    HWND h = MakeWindow(WS_OVERLAPPED, 0, 40, 40, 300, 200);
    ShowWindow(h, SW_SHOWNORMAL);
    // Starts as true so that a hook that never got to try cannot pass for a refusal.
    bool tried = false, grayedChosen = true;
    PlatformTest_SetIdleHook([&] {
        if (tried || !PlatformTest_MenuOpen()) return;
        tried = true;
        grayedChosen = PlatformTest_MenuChoose({"Codes", "HZ"});
        PlatformTest_MenuClose();
    });
    // The call reports success even though the menu was closed without a choice.
    EXPECT_TRUE(TrackPopupMenu(popup_, 0, 100, 100, 0, h, nullptr));
    PlatformTest_SetIdleHook(nullptr);
    // A choice would arrive as a posted message, so the queue is emptied before counting none.
    PlatformTest_Pump();
    EXPECT_TRUE(tried);
    EXPECT_FALSE(grayedChosen);
    EXPECT_EQ(Count(h, WM_COMMAND), 0);
}

}  // namespace
