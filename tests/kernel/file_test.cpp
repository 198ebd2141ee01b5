#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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
bool ThreadCountFallsTo(size_t want) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ThreadCount() > want) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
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
    const size_t threadsBefore = ThreadCount();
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
    const size_t threadsBefore = ThreadCount();
    f = _lopen(path.c_str(), OF_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_hread(f, buffer.data(), size), HFILE_ERROR);
    EXPECT_GT(PlatformTest_LastReadPieces(), 1);
    EXPECT_EQ(_llseek(f, 0, 1), 0);
    _lclose(f);
    EXPECT_TRUE(ThreadCountFallsTo(threadsBefore));
    EXPECT_EQ(ReadAll(path), content);
}
