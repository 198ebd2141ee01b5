#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/other_user.h"
#include "support/tempdir.h"
#include "win/kernel.h"
#include "wintest/counts.h"
#include "wintest/kernel.h"

TEST(Files, CreateWriteSeekReadClose) {
    TempDir dir;
    std::string path = dir.File("data.bin");
    int32_t live = PlatformLiveCount(ObjectKind::File);
    OFSTRUCT of;
    HFILE f = OpenFile(path.c_str(), &of, OF_CREATE | OF_READWRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_GT(f, 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::File), live + 1);
    EXPECT_EQ(std::string(of.szPathName), path);

    // More than 64 KB in one call each way.
    std::vector<char> out(100000);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i * 7);
    EXPECT_EQ(_hwrite(f, out.data(), static_cast<LONG>(out.size())), 100000);
    EXPECT_EQ(_lwrite(f, "xyz", 3), 3u);
    EXPECT_EQ(GetFileLength64(f), 100003);
    EXPECT_EQ(_llseek(f, 0, 1), 100003);  // measuring did not move the position
    EXPECT_EQ(_llseek(f, 0, 2), 100003);
    EXPECT_EQ(_llseek(f, 0, 0), 0);

    std::vector<char> in(200000);
    EXPECT_EQ(_hread(f, in.data(), 200000), 100003);  // short only at the end of the file
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
    EXPECT_EQ(_llseek(f, -3, 2), 100000);
    char tail[4] = {};
    EXPECT_EQ(_lread(f, tail, 3), 3u);
    EXPECT_STREQ(tail, "xyz");
    EXPECT_EQ(_lread(f, tail, 3), 0u);

    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::File), live);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    EXPECT_EQ(_hread(f, in.data(), 1), HFILE_ERROR);

    // OF_CREATE truncates an existing file.
    f = OpenFile(path.c_str(), &of, OF_CREATE | OF_READWRITE);
    EXPECT_EQ(GetFileLength64(f), 0);
    _lclose(f);
}

TEST(Files, OpeningFailuresAndExistence) {
    TempDir dir;
    std::string present = dir.Write("here.txt", "abc");
    std::string missing = dir.File("gone.txt");
    int32_t live = PlatformLiveCount(ObjectKind::File);
    OFSTRUCT of;

    EXPECT_EQ(OpenFile(present.c_str(), &of, OF_EXIST), 1);
    EXPECT_EQ(OpenFile(missing.c_str(), &of, OF_EXIST), HFILE_ERROR);
    EXPECT_NE(of.nErrCode, 0u);
    EXPECT_EQ(_lopen(missing.c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen(dir.path().c_str(), OF_READ), HFILE_ERROR);  // a folder is not a file
    EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::File), live);

    // A read-only open cannot write.
    HFILE f = _lopen(present.c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "z", 1), static_cast<UINT>(HFILE_ERROR));
    _lclose(f);
    EXPECT_EQ(ReadAll(present), "abc");
}

TEST(Files, InjectedFailuresAndUnseekableFiles) {
    TempDir dir;
    std::string path = dir.Write("x.txt", "hello");
    HFILE f = _lopen(path.c_str(), OF_READWRITE);
    ASSERT_NE(f, HFILE_ERROR);
    char buf[8];
    PlatformTest_FailNextFileReads(1);
    EXPECT_EQ(_hread(f, buf, 5), HFILE_ERROR);
    EXPECT_EQ(_hread(f, buf, 5), 5);
    PlatformTest_FailNextFileWrites(1);
    EXPECT_EQ(_hwrite(f, "!", 1), HFILE_ERROR);
    EXPECT_EQ(_hwrite(f, "!", 1), 1);
    _lclose(f);
    EXPECT_EQ(ReadAll(path), "hello!");

    // A kernel status file has no length to seek to.
    f = _lopen("/proc/self/status", OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(GetFileLength64(f), -1);
    EXPECT_EQ(_llseek(f, 0, 2), HFILE_ERROR);
    _lclose(f);
}

TEST(Files, SeekBeyondALongFailsAndKeepsThePosition) {
    TempDir dir;
    std::string path = dir.File("sparse.bin");
    HFILE f = OpenFile(path.c_str(), nullptr, OF_CREATE | OF_READWRITE);
    ASSERT_NE(f, HFILE_ERROR);
    ASSERT_EQ(_llseek(f, 0x7FFFFFFF, 0), 0x7FFFFFFF);
    ASSERT_EQ(_lwrite(f, "x", 1), 1u);  // a sparse file of 2 GiB
    EXPECT_EQ(GetFileLength64(f), 0x80000000LL);
    EXPECT_EQ(_llseek(f, 0, 2), HFILE_ERROR);
    EXPECT_EQ(_llseek(f, 5, 0), 5);
    EXPECT_EQ(_llseek(f, 0x7FFFFFFF, 1), HFILE_ERROR);
    EXPECT_EQ(_llseek(f, 0, 1), 5);
    _lclose(f);
}

// ---------------------------------------------------------------- replacement files

namespace {

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The one name in `now` that is not in `before`.
std::string NewName(const std::set<std::string>& before, const std::set<std::string>& now) {
    std::string found;
    for (const std::string& n : now)
        if (!before.count(n)) found = n;
    return found;
}

}  // namespace

// The new file lives beside the target under a fresh, unguessable name of
// its own, private to its owner, until the commit puts it in place at once.
TEST(ReplacementFiles, WrittenBesideTheTargetAndPutInPlaceWhole) {
    TempDir dir;
    // A name of 250 bytes still leaves room for the temporary beside it.
    const std::string target = dir.Write(std::string(246, 'n') + ".dib", "old");
    const auto before = NamesIn(dir.path());
    HFILE f = OpenReplacementFile(target.c_str());
    ASSERT_NE(f, HFILE_ERROR);
    const std::string temp = NewName(before, NamesIn(dir.path()));
    ASSERT_FALSE(temp.empty());
    struct stat st;
    ASSERT_EQ(lstat(dir.File(temp).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(_lwrite(f, "new bytes", 9), 9u);
    EXPECT_EQ(ReadAll(target), "old");  // nothing shows before the commit

    // A second replacement of the same target gets another name.
    HFILE g = OpenReplacementFile(target.c_str());
    ASSERT_NE(g, HFILE_ERROR);
    EXPECT_EQ(NamesIn(dir.path()).size(), before.size() + 2);
    EXPECT_EQ(_lclose(g), 0);  // closed uncommitted: dropped

    EXPECT_EQ(CommitReplacementFile(f), 0);
    EXPECT_EQ(ReadAll(target), "new bytes");
    EXPECT_EQ(NamesIn(dir.path()), before);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::File), 0);
}

// What the replaced file keeps: a link stays a link to the file it names,
// which is what gets replaced; the old mode and owner carry over; a new file
// gets the mode any new file would.
TEST(ReplacementFiles, TheNewFileKeepsTheOldOnesPlaceModeAndOwner) {
    TempDir dir;
    struct Case {
        const char* name;
        bool link;
        mode_t mode;  // 0: no old file
        uid_t owner;
    } cases[] = {
        {"private file", false, 0600, 0},
        {"group file", false, 0640, 0},
        {"someone else's file", false, 0644, 65534},
        {"link to a private file", true, 0600, 0},
        {"link to a file yet to be made", true, 0, 0},
        {"new file", false, 0, 0},
    };
    const mode_t mask = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string real = dir.File(std::string("real-") + c.name);
        const std::string path = c.link ? dir.File(std::string("link-") + c.name) : real;
        if (c.mode) {
            dir.Write(std::string("real-") + c.name, "old");
            ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
            ASSERT_EQ(chown(real.c_str(), c.owner, c.owner), 0);
        }
        if (c.link) {
            ASSERT_EQ(symlink(("real-" + std::string(c.name)).c_str(), path.c_str()), 0);
        }
        HFILE f = OpenReplacementFile(path.c_str());
        ASSERT_NE(f, HFILE_ERROR);
        ASSERT_EQ(_lwrite(f, "new", 3), 3u);
        ASSERT_EQ(CommitReplacementFile(f), 0);
        EXPECT_EQ(ReadAll(real), "new");
        EXPECT_EQ(std::filesystem::is_symlink(path), c.link);
        struct stat st;
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode ? c.mode : 0644u);
        EXPECT_EQ(st.st_uid, c.owner);
    }
    umask(mask);
}

// In a sticky folder that every user may write, another user's link is never
// followed, whatever fs.protected_symlinks says: the save is refused and
// neither the file the link names nor a new file where it points is touched.
// A link of the saver's own, or of the folder's owner, is followed as the
// kernel follows it.
TEST(ReplacementFiles, ALinkAnotherUserPlantedInASharedFolderIsNeverFollowed) {
    UnderEitherLinkRule([] {
        TempDir dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
        const std::string hidden = MakeFolder(dir.File("private"), 0700);
        const std::string shared = MakeFolder(dir.File("shared"), 01777);
        const std::string theirs = MakeFolder(dir.File("theirs"), 01777, kNobody);
        ASSERT_FALSE(hidden.empty() || shared.empty() || theirs.empty());
        struct Case {
            const char* name;
            std::string folder;
            uid_t linkOwner;
            bool targetExists;
            bool followed;
        } cases[] = {
            {"another user's link to a file", shared, kNobody, true, false},
            {"another user's link to nothing yet", shared, kNobody, false, false},
            {"the saver's own link", shared, 0, true, true},
            {"a link of the folder's owner", theirs, kNobody, true, true},
        };
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string real = hidden + "/real" + std::to_string(n);
            const std::string link = c.folder + "/out" + std::to_string(n++) + ".dib";
            if (c.targetExists) {
                dir.Write("private/" + real.substr(real.rfind('/') + 1), "root's own bytes");
                ASSERT_EQ(chmod(real.c_str(), 0640), 0);
            }
            const auto plant = [&] { return symlink(real.c_str(), link.c_str()) == 0; };
            ASSERT_EQ(c.linkOwner == 0 ? (plant() ? 0 : 1) : AsUser(c.linkOwner, plant), 0);
            const auto before = NamesIn(c.folder);

            HFILE f = OpenReplacementFile(link.c_str());
            if (c.followed) {
                ASSERT_NE(f, HFILE_ERROR);
                ASSERT_EQ(_lwrite(f, "bitmap", 6), 6u);
                ASSERT_EQ(CommitReplacementFile(f), 0);
                EXPECT_EQ(ReadAll(real), "bitmap");
                EXPECT_TRUE(std::filesystem::is_symlink(link));
            } else {
                EXPECT_EQ(f, HFILE_ERROR);
                if (f != HFILE_ERROR) _lclose(f);
                EXPECT_EQ(std::filesystem::exists(real), c.targetExists);
                if (c.targetExists) {
                    EXPECT_EQ(ReadAll(real), "root's own bytes");
                }
            }
            EXPECT_EQ(NamesIn(c.folder), before);
            struct stat st;
            if (c.targetExists) {
                ASSERT_EQ(stat(real.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0640u);
            }
        }
    });
}

// Every failure leaves the target as it was and no temporary behind.
TEST(ReplacementFiles, FailuresLeaveTheTargetAndNoTemporary) {
    TempDir dir;
    const std::string target = dir.Write("keep.dat", "old");
    const std::string folder = dir.File("folder");
    std::filesystem::create_directory(folder);
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto before = NamesIn(dir.path());

    // Nothing that is not a regular file is replaced.
    for (const std::string& p : {folder, fifo, dir.File("no/such/folder/x"), std::string()})
        EXPECT_EQ(OpenReplacementFile(p.c_str()), HFILE_ERROR) << p;
    EXPECT_EQ(OpenReplacementFile(nullptr), HFILE_ERROR);
    EXPECT_EQ(CommitReplacementFile(HFILE_ERROR), HFILE_ERROR);

    // Closed without a commit.
    HFILE f = OpenReplacementFile(target.c_str());
    ASSERT_NE(f, HFILE_ERROR);
    _lwrite(f, "half", 4);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(NamesIn(dir.path()), before);

    // The target turned into something else while the new file was written.
    f = OpenReplacementFile(target.c_str());
    ASSERT_NE(f, HFILE_ERROR);
    ASSERT_EQ(rename(target.c_str(), dir.File("moved").c_str()), 0);
    std::filesystem::create_directory(target);
    EXPECT_EQ(CommitReplacementFile(f), HFILE_ERROR);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    std::filesystem::remove(target);
    ASSERT_EQ(rename(dir.File("moved").c_str(), target.c_str()), 0);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(NamesIn(dir.path()), before);

    // A plain file handle is no replacement to commit.
    HFILE plain = _lopen(target.c_str(), OF_READ);
    ASSERT_NE(plain, HFILE_ERROR);
    EXPECT_EQ(CommitReplacementFile(plain), HFILE_ERROR);
    EXPECT_EQ(_lclose(plain), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::File), 0);
}

TEST(Modules, FileNamesOfProgramAndLibrary) {
    char buf[512];
    ASSERT_GT(GetModuleFileName(0, buf, sizeof buf), 0);
    EXPECT_TRUE(std::string(buf).ends_with("/kernel_tests")) << buf;

    HMODULE lib = GetModuleOfAddress(reinterpret_cast<const void*>(&GlobalAlloc));
    ASSERT_NE(lib, 0);
    EXPECT_EQ(GetModuleOfAddress(reinterpret_cast<const void*>(&GlobalFree)), lib);
    ASSERT_GT(GetModuleFileName(lib, buf, sizeof buf), 0);
    EXPECT_TRUE(std::string(buf).ends_with("/libplatform.so")) << buf;

    // Cut to the buffer, NUL-terminated.
    char small[6];
    EXPECT_EQ(GetModuleFileName(lib, small, sizeof small), 5);
    EXPECT_EQ(std::string(small), std::string(buf).substr(0, 5));
    EXPECT_EQ(GetModuleFileName(0xFFF0, buf, sizeof buf), 0);
}

TEST(FatalAppExitDeathTest, TellsWhyAndEndsAtOnceWithCode3) {
    EXPECT_EXIT(FatalAppExit(0, "DIB assertion failed"), ::testing::ExitedWithCode(3), "DIB assertion failed");
}

namespace {

// Threads of this process, as the kernel lists them.
size_t ThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// A joined thread may stay listed for a moment while the kernel reaps it.
bool ThreadCountFallsTo(size_t want, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (ThreadCount() > want) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Threads of this process once a thread has come and gone: a sanitizer's
// runtime starts a helper thread of its own along with the first one, and
// that one stays.
size_t ThreadCountBeforeReads() {
    size_t before = ThreadCount();
    std::thread([] {}).join();
    ThreadCountFallsTo(before, std::chrono::milliseconds(500));
    return ThreadCount();
}

// Bytes that differ at every offset within a 251-byte cycle, so a piece read
// into the wrong place shows.
std::string PatternOf(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i % 251) ^ (i >> 20));
    return s;
}

}  // namespace

// A read of many megabytes is shared among threads; it must give what one
// sequential read would: the same bytes, the same count, the same position.
TEST(Files, LargeReadsMatchASequentialRead) {
    TempDir dir;
    const std::string content = PatternOf((size_t{41} << 20) + 12345);
    const std::string path = dir.Write("big.bin", content);
    const LONG size = static_cast<LONG>(content.size());
    struct Case {
        const char* what;
        LONG from, count;
        LONG result;  // also where the position ends, from the start
        bool shared;
    } cases[] = {
        {"the whole file", 0, size, size, true},
        {"more than the file holds", 0, size + 100000, size, true},
        {"from an odd position to the end", 7, size - 7, size - 7, true},
        {"a count that is no multiple of a piece", 3, (LONG{21} << 20) + 1, (LONG{21} << 20) + 1, true},
        {"too little left to share", size - (LONG{1} << 20), LONG{16} << 20, LONG{1} << 20, false},
        {"at the end of the file", size, size, 0, false},
    };
    std::vector<char> buffer(content.size() + 200000);
    const size_t threadsBefore = ThreadCountBeforeReads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HFILE f = _lopen(path.c_str(), OF_READ);
        ASSERT_NE(f, HFILE_ERROR);
        ASSERT_EQ(_llseek(f, c.from, 0), c.from);
        ASSERT_EQ(_hread(f, buffer.data(), c.count), c.result);
        EXPECT_EQ(PlatformTest_LastReadPieces() > 1, c.shared);
        EXPECT_EQ(_llseek(f, 0, 1), c.from + c.result);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.result, content.begin() + c.from));
        EXPECT_EQ(_lclose(f), 0);
        EXPECT_TRUE(ThreadCountFallsTo(threadsBefore));
    }
}

TEST(Files, LargeReadErrorsMatchASequentialRead) {
    TempDir dir;
    const std::string content = PatternOf(size_t{24} << 20);
    const std::string path = dir.Write("big.bin", content);
    std::vector<char> buffer(content.size());
    const LONG size = static_cast<LONG>(content.size());

    // The armed fault fails the read before any byte moves.
    HFILE f = _lopen(path.c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    ASSERT_EQ(_llseek(f, 5, 0), 5);
    PlatformTest_FailNextFileReads(1);
    EXPECT_EQ(_hread(f, buffer.data(), size), HFILE_ERROR);
    EXPECT_EQ(_llseek(f, 0, 1), 5);
    EXPECT_EQ(_hread(f, buffer.data(), size), size - 5);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + size - 5, content.begin() + 5));
    _lclose(f);

    // A handle open only for writing fails every piece's read.
    const size_t threadsBefore = ThreadCountBeforeReads();
    f = _lopen(path.c_str(), OF_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_hread(f, buffer.data(), size), HFILE_ERROR);
    EXPECT_GT(PlatformTest_LastReadPieces(), 1);
    EXPECT_EQ(_llseek(f, 0, 1), 0);
    _lclose(f);
    EXPECT_TRUE(ThreadCountFallsTo(threadsBefore));
    EXPECT_EQ(ReadAll(path), content);
}
