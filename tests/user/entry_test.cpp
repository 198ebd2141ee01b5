// Program entry and the open dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "user_fixture.h"
#include "wintest/savedlg.h"
#include "win/commdlg.h"
#include "win/entry.h"
#include "win/kernel.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

// What TestWinMain was handed, kept for checking after PlatformMain returns. The defaults differ
// from what a good run leaves, so an entry point that never ran fails the checks: cmdShow starts
// at -1, not SW_SHOWNORMAL, and instance at 0.
struct EntrySeen {
    HINSTANCE instance = 0, previous = 0;
    std::string cmdLine;
    int16_t cmdShow = -1;
    bool registered = false;
};
// Global because WinMain's fixed signature has no room for a context pointer. Tests reset it
// before PlatformMain so one run's values can't pass for the next one's.
EntrySeen g_seen;

extern "C" LRESULT EntryProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

int16_t TestWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int16_t cmdShow) {
    g_seen.instance = instance;
    g_seen.previous = previous;
    g_seen.cmdLine = cmdLine;
    g_seen.cmdShow = cmdShow;
    WNDCLASS wc{};
    wc.lpfnWndProc = &EntryProc;
    wc.hInstance = instance;
    wc.lpszClassName = "EntryTestClass";
    // RegisterClass gives 0 on failure, so a class of this name surviving from an earlier run
    // would show up here as false.
    g_seen.registered = RegisterClass(&wc) != 0;
    // A window left open when WinMain returns goes with the program.
    CreateWindow("EntryTestClass", "left", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, instance, nullptr);
    // A nonzero value the tests expect back from PlatformMain, showing that WinMain's result is
    // passed through.
    return 42;
}

TEST(EntryTest, ArgumentsJoinIntoOneCommandLineAndEachRunStartsClean) {
    struct Case {
        std::vector<const char*> args;
        const char* line;
    };
    const Case cases[] = {
        {{"prog", "my", "file.gb"}, "my file.gb"},
        {{"prog", "my file.gb"}, "my file.gb"},
        {{"prog"}, ""},
        // A file:// address names the local file; any other stays as it is.
        {{"prog", "file:///tmp/my%20file.gb"}, "/tmp/my file.gb"},
        {{"prog", "file://localhost/tmp/a.gb"}, "/tmp/a.gb"},
        {{"prog", "file://otherhost/tmp/a.gb"}, "file://otherhost/tmp/a.gb"},
        {{"prog", "http://example.com/a.gb"}, "http://example.com/a.gb"},
        // Escapes are undone to bytes, whatever encoding they spell; raw
        // bytes stay as they are; a NUL or a broken escape is no address.
        {{"prog", "file:///tmp/caf%E9.gb"}, "/tmp/caf\xE9.gb"},
        {{"prog", "file:///tmp/%D6%D0%CE%C4.gb"}, "/tmp/\xD6\xD0\xCE\xC4.gb"},
        {{"prog", "file:///tmp/\xD6\xD0.gb"}, "/tmp/\xD6\xD0.gb"},
        {{"prog", "file:///tmp/z.gb%00.txt"}, "file:///tmp/z.gb%00.txt"},
        {{"prog", "file:///tmp/z%4"}, "file:///tmp/z%4"},
    };
    for (const Case& c : cases) {
        g_seen = EntrySeen{};
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        EXPECT_EQ(PlatformMain(static_cast<int>(c.args.size()), argv.data(), &TestWinMain, "entrytest"), 42);
        EXPECT_EQ(g_seen.cmdLine, c.line);
        EXPECT_NE(g_seen.instance, 0);
        EXPECT_EQ(g_seen.previous, 0);
        EXPECT_EQ(g_seen.cmdShow, SW_SHOWNORMAL);
        EXPECT_TRUE(g_seen.registered);  // the class of the previous run went with it
        EXPECT_EQ(PlatformLiveCount(ObjectKind::Window), 0);
    }
}

// A live instance that takes no hand-over (it holds the lock and listens to
// nobody, as a stopped or ending one) leaves the launch to start as the
// first, with no previous instance.
TEST(EntryTest, ALiveInstanceThatTakesNoHandOverLeavesTheLaunchToStartAlone) {
    // A child process holds the program's lock until told to end.
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = PlatformAcquireInstanceLock("entrytest-held") ? 1 : 0;
        if (write(ready[1], &c, 1) != 1) _exit(2);
        if (read(go[0], &c, 1) < 0) _exit(2);
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 1);
    g_seen = EntrySeen{};
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    EXPECT_EQ(PlatformMain(1, argv, &TestWinMain, "entrytest-held"), 42);
    EXPECT_EQ(g_seen.previous, 0);
    char c = 1;
    EXPECT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {go[0], go[1], ready[0], ready[1]}) close(fd);
}

class OpenDialogTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        h_ = MakeWindow(WS_OVERLAPPED, 0, 0, 0, 300, 200);
        ShowWindow(h_, SW_SHOWNORMAL);
        SetFocus(h_);
        std::memset(&ofn_, 0, sizeof ofn_);
        ofn_.lStructSize = OPENFILENAME_SIZE_16;
        ofn_.hwndOwner = h_;
        // Pairs of label and pattern, each ended by a NUL. The literal's own closing NUL follows
        // the last written one, and that empty string ends the list.
        ofn_.lpstrFilter = "GuoBiao Files (*.gb)\0*.gb\0All Files (*.*)\0*.*\0";
        ofn_.nFilterIndex = 1;
        ofn_.lpstrFile = buf_;
        ofn_.nMaxFile = sizeof buf_;
        ofn_.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        // Drops the messages that creating, showing and focusing the window caused, so a test
        // counts only those of the dialog.
        MessageLog().clear();
    }
    HWND h_ = 0;
    char buf_[32] = {};
    OPENFILENAME ofn_;
};

TEST_F(OpenDialogTest, ScriptedAnswerFillsTheRecordAndTakesTheFocus) {
    PlatformTest_ScriptAnswer("GetOpenFileName", 1, "/tmp/dir/text.gb");
    ASSERT_TRUE(GetOpenFileName(&ofn_));
    EXPECT_STREQ(buf_, "/tmp/dir/text.gb");
    // "/tmp/dir/" is 9 characters, so the name starts at index 9; "text." adds 5, which puts the
    // extension "gb" at 14.
    EXPECT_EQ(ofn_.nFileOffset, 9);
    EXPECT_EQ(ofn_.nFileExtension, 14);
    // The owner loses the focus once while the dialog is up and has it again afterwards.
    EXPECT_EQ(Count(h_, WM_KILLFOCUS), 1);
    EXPECT_EQ(GetFocus(), h_);
    RecordedOpenFileName r = PlatformTest_LastOpenFileName();
    EXPECT_EQ(r.owner, h_);
    EXPECT_EQ(r.filters, (std::vector<std::string>{"GuoBiao Files (*.gb)|*.gb", "All Files (*.*)|*.*"}));
    EXPECT_EQ(r.filterIndex, 1u);
    EXPECT_EQ(r.maxFile, 32u);
    // 0x0004, 0x0800 and 0x1000, the three flags set in SetUp.
    EXPECT_EQ(r.flags, 0x1804u);
    // Cancelled.
    PlatformTest_ScriptAnswer("GetOpenFileName", 0, "");
    EXPECT_FALSE(GetOpenFileName(&ofn_));
}

TEST_F(OpenDialogTest, PathTooLongForTheBufferGivesZeroAndKeepsIt) {
    std::strcpy(buf_, "keep");
    // 41 characters and a NUL, too many for the 32 bytes of buf_.
    PlatformTest_ScriptAnswer("GetOpenFileName", 1, "/a/path/that/is/longer/than/thirty-two.gb");
    EXPECT_FALSE(GetOpenFileName(&ofn_));
    EXPECT_STREQ(buf_, "keep");
    // Exactly fitting, with its NUL.
    PlatformTest_ScriptAnswer("GetOpenFileName", 1, "/012345678901234567890123456789");
    EXPECT_TRUE(GetOpenFileName(&ofn_));
    // The slash and 30 digits fill indexes 0 to 30, so the NUL sits at 31, the last byte of buf_.
    EXPECT_EQ(ofn_.nFileExtension, 31);  // no extension: the NUL
}

// Open and save hand a path over alike: a name whose only dot starts it has
// no extension, and a path too long for the 16-bit offsets is refused.
TEST_F(OpenDialogTest, OpenAndSaveHandOverAPathAlike) {
    std::vector<char> big(0x10010);
    ofn_.lpstrFile = big.data();
    ofn_.nMaxFile = static_cast<DWORD>(big.size());
    const std::string tooLong = "/" + std::string(0xFFFF, 'a');
    struct Case {
        std::string path;
        bool taken;
        UINT offset, extension;
    };
    const Case cases[] = {
        {"/home/u/.profile", true, 8, 16},  // no extension: the NUL
        {"/home/u/notes.txt", true, 8, 14},
        {"/home/u/archive.tar.gz", true, 8, 20},
        {tooLong, false, 0, 0},
    };
    for (const char* kind : {"GetOpenFileName", "GetSaveFileName"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " " + c.path.substr(0, 40));
            std::strcpy(big.data(), "keep");
            ofn_.nFileOffset = ofn_.nFileExtension = 0;
            PlatformTest_ScriptAnswer(kind, 1, c.path.c_str());
            const BOOL ok = kind[3] == 'O' ? GetOpenFileName(&ofn_) : GetSaveFileName(&ofn_);
            EXPECT_EQ(ok != 0, c.taken);
            EXPECT_STREQ(big.data(), c.taken ? c.path.c_str() : "keep");
            EXPECT_EQ(ofn_.nFileOffset, c.offset);
            EXPECT_EQ(ofn_.nFileExtension, c.extension);
        }
    }
}

TEST_F(OpenDialogTest, RealDialogChoosesAFileAndTellsTheFilter) {
    TempDir dir;
    std::string file = dir.File("a.gb");
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x\n", f);
    std::fclose(f);
    char big[256] = {};
    // A temporary folder's path can outgrow the fixture's 32 bytes.
    ofn_.lpstrFile = big;
    ofn_.nMaxFile = sizeof big;
    ofn_.nFilterIndex = 2;
    bool accepted = false;
    // GetOpenFileName does not return while its dialog is open, so the answer has to come from the
    // idle hook. It tries again on later calls until an accept succeeds.
    PlatformTest_SetIdleHook([&] {
        if (!accepted && PlatformTest_FileDialogOpen()) accepted = PlatformTest_FileDialogAccept(file.c_str());
    });
    BOOL ok = GetOpenFileName(&ofn_);
    // The hook refers to locals of this test, so it is removed before any ASSERT can leave the
    // function.
    PlatformTest_SetIdleHook(nullptr);
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(big), file);
    EXPECT_EQ(ofn_.nFilterIndex, 2u);
}

TEST_F(OpenDialogTest, RealDialogsStartWhereTheLastChosenFileLies) {
    TempDir dir, other;
    std::string file = dir.Write("a.gb", "x\n");
    char big[256] = {};
    ofn_.lpstrFile = big;
    ofn_.nMaxFile = sizeof big;
    const std::string cwd = std::filesystem::current_path().string();
    // Each run: the folder the dialog showed, then what it chose (nothing for "").
    auto runOpen = [&](const std::string& choose) {
        std::string shown;
        PlatformTest_SetIdleHook([&] {
            // A nonempty folder means the dialog has already been answered, so further idle calls
            // do nothing.
            if (!shown.empty() || !PlatformTest_FileDialogOpen()) return;
            shown = PlatformTest_FileDialogFolder();
            if (choose.empty()) PlatformTest_FileDialogCancel();
            else PlatformTest_FileDialogAccept(choose.c_str());
        });
        // An empty buffer keeps the path chosen in the last run from being taken as this dialog's
        // initial file name.
        big[0] = 0;
        GetOpenFileName(&ofn_);
        PlatformTest_SetIdleHook(nullptr);
        return shown;
    };
    auto runSave = [&] {
        std::string shown;
        PlatformTest_SetIdleHook([&] {
            if (!shown.empty() || !PlatformTest_SaveDialogOpen()) return;
            shown = PlatformTest_SaveDialogFolder();
            PlatformTest_SaveDialogCancel();
        });
        big[0] = 0;
        GetSaveFileName(&ofn_);
        PlatformTest_SetIdleHook(nullptr);
        return shown;
    };
    EXPECT_EQ(runOpen(file), cwd);  // nothing chosen yet in this run
    // The calls from here on depend on their order: the first run chose a file in dir, and this
    // one cancels, leaving dir as the remembered folder.
    EXPECT_EQ(runOpen(""), dir.path());
    EXPECT_EQ(runSave(), dir.path());  // the save dialog follows the open one
    // A folder the caller names wins, and a cancel changes nothing.
    ofn_.lpstrInitialDir = other.path().c_str();
    EXPECT_EQ(runOpen(""), other.path());
    // Without this the next run would show the named folder again and prove nothing about the
    // remembered one.
    ofn_.lpstrInitialDir = nullptr;
    EXPECT_EQ(runOpen(""), dir.path());
}

}  // namespace
