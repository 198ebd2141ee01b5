// Dropped files and accelerator tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "user_fixture.h"
#include "win/resource.h"
#include "win/shell.h"

namespace {

// Checks that files dropped on a window reach it as WM_DROPFILES and that keys matching an
// accelerator table reach it as WM_COMMAND. For drops, the handler set in SetUp reads the file
// list and the point, finishes the drop and adds a record to drops, which the test compares after
// pumping. One test replaces that handler to keep the handle and query it directly. A drop handle
// counts as live until DragFinish, so the tests also check that the count returns to 0.
class ShellTest : public UserTest {
protected:
    // The files of every WM_DROPFILES the window got, each drop finished.
    struct Drop {
        std::vector<std::string> files;
        bool hasPoint = false;
        POINT pt{0, 0};
    };
    std::vector<Drop> drops;

    void SetUp() override {
        UserTest::SetUp();
        // Must follow UserTest::SetUp, which resets the handler.
        TestHandler() = [this](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
            if (m != WM_DROPFILES) return false;
            HDROP h = static_cast<HDROP>(w);
            Drop d;
            // The index 0xFFFF asks for the number of files instead of a name.
            UINT n = DragQueryFile(h, 0xFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                // Without a buffer the call returns the length less its terminator: 11 for "/tmp/a
                // b.gb". The size passed next is one more, 12, because the string's own closing
                // zero gives room for the terminator.
                std::string path(DragQueryFile(h, i, nullptr, 0), '\0');
                DragQueryFile(h, i, path.data(), static_cast<UINT>(path.size() + 1));
                d.files.push_back(path);
            }
            d.hasPoint = DragQueryPoint(h, &d.pt) != 0;
            // Comes after the last query, since a finished handle answers no more questions.
            DragFinish(h);
            drops.push_back(d);
            *r = 0;
            return true;
        };
    }
};

// Only local files come through, in their order, with their escapes undone
// and the point they were dropped at; a drop of nothing local is refused.
TEST_F(ShellTest, LocalFilesOfADropReachTheWindow) {
    struct Case {
        std::vector<std::string> urls;
        std::vector<std::string> files;  // empty: the drop is refused
    };
    const Case cases[] = {
        {{"file:///tmp/a%20b.gb"}, {"/tmp/a b.gb"}},
        {{"http://example.com/x.gb", "file:///tmp/c.gb", "file://localhost/tmp/d.hz"}, {"/tmp/c.gb", "/tmp/d.hz"}},
        {{"http://example.com/x.gb"}, {}},
        {{"file://otherhost/tmp/e.gb"}, {}},
        {{"sftp://host/tmp/f.gb", "trash:///g.gb"}, {}},
        // Names are bytes: escapes of any encoding come back as those bytes,
        // and a NUL refuses the address.
        {{"file:///tmp/caf%E9.gb", "file:///tmp/%D6%D0%CE%C4.gb"}, {"/tmp/caf\xE9.gb", "/tmp/\xD6\xD0\xCE\xC4.gb"}},
        {{"file:///tmp/z.gb%00.txt"}, {}},
    };
    HWND w = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100);
    ShowWindow(w, SW_SHOWNORMAL);
    DragAcceptFiles(w, TRUE);
    for (const Case& c : cases) {
        drops.clear();
        EXPECT_EQ(PlatformTest_DropUrls(w, c.urls), !c.files.empty()) << c.urls[0];
        PlatformTest_Pump();
        if (c.files.empty()) {
            EXPECT_TRUE(drops.empty()) << c.urls[0];
            continue;
        }
        ASSERT_EQ(drops.size(), 1u) << c.urls[0];
        EXPECT_EQ(drops[0].files, c.files);
        RECT client;
        GetClientRect(w, &client);
        EXPECT_TRUE(drops[0].hasPoint);
        EXPECT_NEAR(drops[0].pt.x, client.right / 2, 1);
        EXPECT_NEAR(drops[0].pt.y, client.bottom / 2, 1);
    }
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Drop), 0);

    // A window that no longer accepts files refuses them.
    DragAcceptFiles(w, FALSE);
    drops.clear();
    EXPECT_FALSE(PlatformTest_DropUrls(w, {"file:///tmp/a.gb"}));
    PlatformTest_Pump();
    EXPECT_TRUE(drops.empty());
}

TEST_F(ShellTest, DragQueryFileNeverWritesPastItsBuffer) {
    HWND w = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100);
    ShowWindow(w, SW_SHOWNORMAL);
    DragAcceptFiles(w, TRUE);
    HDROP kept = 0;
    // Takes over from the handler of SetUp and leaves the drop unfinished, so the handle can still
    // be queried after the message is done.
    TestHandler() = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (m == WM_DROPFILES) kept = static_cast<HDROP>(wp);
        return m == WM_DROPFILES;
    };
    ASSERT_TRUE(PlatformTest_DropUrls(w, {"file:///tmp/abcdef"}));
    PlatformTest_Pump();
    ASSERT_NE(kept, 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Drop), 1);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // A size of 5 leaves room for four characters and the terminator, and the result counts just
    // the characters.
    EXPECT_EQ(DragQueryFile(kept, 0, buf, 5), 4);
    EXPECT_STREQ(buf, "/tmp");
    // The terminator is in buf[4], so the next byte must still hold the filler.
    EXPECT_EQ(buf[5], 'x');
    EXPECT_EQ(DragQueryFile(kept, 0, buf, 0), 0);
    // One file was dropped, so index 1 is past the end and yields 0.
    EXPECT_EQ(DragQueryFile(kept, 1, buf, sizeof buf), 0);
    EXPECT_EQ(DragQueryFile(kept, 0, nullptr, 0), 11);
    DragFinish(kept);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Drop), 0);
    // A finished drop is no drop any more.
    EXPECT_EQ(DragQueryFile(kept, 0xFFFF, nullptr, 0), 0);
    // Finishing the same handle a second time has to be tolerated.
    DragFinish(kept);
}

// A key-down that matches an entry, with exactly the shift keys it asks
// for, is sent as WM_COMMAND from an accelerator; nothing else is.
TEST_F(ShellTest, AcceleratorsTurnKeysIntoCommands) {
    // Packs one entry into five bytes: the flags, then key and command, each with its low byte
    // first.
    auto entry = [](std::vector<uint8_t>& t, BYTE flags, WORD key, WORD cmd) {
        t.insert(t.end(), {flags, LOBYTE(key), HIBYTE(key), LOBYTE(cmd), HIBYTE(cmd)});
    };
    std::vector<uint8_t> table;
    entry(table, FVIRTKEY | FCONTROL, 'C', 43);
    entry(table, FVIRTKEY | FSHIFT, VK_F10, 60);
    // The 0x80 bit marks the last entry, so reading stops here although more bytes follow.
    entry(table, FVIRTKEY | 0x80, VK_F1, 30);
    entry(table, FVIRTKEY, 'Z', 99);  // after the last entry: never seen
    ASSERT_TRUE(RegisterResource(0, RT_ACCELERATOR, "TestKeys", table.data(), static_cast<DWORD>(table.size())));
    HACCEL keys = LoadAccelerators(0, "TestKeys");
    ASSERT_NE(keys, 0);
    EXPECT_EQ(LoadAccelerators(0, "NoSuchKeys"), 0);

    HWND w = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100);
    ShowWindow(w, SW_SHOWNORMAL);
    struct Case {
        UINT message;
        WPARAM key;
        unsigned held;
        WPARAM command;
    };
    // A command of 0 means that none may be sent. Control and C gives 43, but adding shift gives
    // nothing, as the held keys must match exactly. F10 works as a plain and as a system key-down.
    const Case cases[] = {
        {WM_KEYDOWN, 'C', MK_CONTROL, 43},
        {WM_KEYDOWN, 'C', 0, 0},
        {WM_KEYDOWN, 'C', MK_CONTROL | MK_SHIFT, 0},
        {WM_KEYUP, 'C', MK_CONTROL, 0},
        {WM_KEYDOWN, VK_F10, MK_SHIFT, 60},
        {WM_SYSKEYDOWN, VK_F10, MK_SHIFT, 60},
        {WM_KEYDOWN, VK_F10, 0, 0},
        {WM_KEYDOWN, VK_F1, 0, 30},
        {WM_KEYDOWN, 'Z', 0, 0},
    };
    for (const Case& c : cases) {
        // The shift keys as the last key event left them.
        PlatformTest_Key(w, VK_SPACE, true, false, c.held);
        PlatformTest_Key(w, VK_SPACE, false, false, c.held);
        PlatformTest_Pump();
        // Drops the messages of the space key, which was pressed just to set the held keys.
        MessageLog().clear();
        MSG msg{w, c.message, c.key, 1, 0, {0, 0}};
        EXPECT_EQ(TranslateAccelerator(w, keys, &msg) != 0, c.command != 0) << c.key << " held " << c.held;
        // Read without pumping, because the command is sent during the call and not posted.
        std::vector<LoggedMessage> sent = All(w, WM_COMMAND);
        if (c.command == 0) {
            EXPECT_TRUE(sent.empty()) << c.key;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.key;
        EXPECT_EQ(sent[0].wParam, c.command);
        // A high word of 1 in lParam marks the command as coming from an accelerator.
        EXPECT_EQ(HIWORD(static_cast<DWORD>(sent[0].lParam)), 1);
    }
    MSG none{w, WM_KEYDOWN, 'C', 1, 0, {0, 0}};
    EXPECT_FALSE(TranslateAccelerator(w, 0, &none));
    EXPECT_FALSE(TranslateAccelerator(w, keys, nullptr));
}

}  // namespace
