#include <gtest/gtest.h>

#include <string>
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
