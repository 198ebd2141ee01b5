// DIB files: the file header, the pieces the block is written in, replacing
// an existing file, and what a failed write leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dibutil.h"
#include "fakes.h"
#include "selection.h"
#include "wintest/answerer.h"
#include "win/win.h"

namespace fs = std::filesystem;

namespace {

std::vector<BYTE> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::vector<BYTE>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

DWORD Dword(const std::vector<BYTE>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<DWORD>(b[at + 3]) << 24;
}

// A block laid out as a packed DIB: header, table, rows, with every byte
// after the header telling its position.
PackedDib MakeDib(WORD bitCount, DWORD bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    for (DWORD i = 40; i < bytes; ++i) p[i] = static_cast<BYTE>(i * 7 + (i >> 8));
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(p);
    *bi = BITMAPINFOHEADER{};
    bi->biSize = 40;
    bi->biWidth = 4;
    bi->biHeight = 2;
    bi->biPlanes = 1;
    bi->biBitCount = bitCount;
    GlobalUnlock(h);
    return h;
}

class DibFile : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvane-dib-" + std::to_string(getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        ResetFakes();
        fs::remove_all(dir);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir;
};

TEST_F(DibFile, TheHeaderPointsAtTheRowsAndCountsTheWholeBlock) {
    struct Case {
        WORD bits;
        DWORD offBits;
    } cases[] = {{8, 1078}, {24, 54}, {4, 118}, {1, 62}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits");
        // Some bytes beyond the rows: the block as the memory manager knows
        // it is what the file holds and counts.
        const DWORD size = c.offBits - 14 + 32 + 5;
        PackedDib dib = MakeDib(c.bits, size);
        const fs::path file = dir / "a.dib";
        ASSERT_EQ(WriteDibFile(dib, file.c_str()), DIBERR_NONE);
        const std::vector<BYTE> got = ReadAll(file);
        ASSERT_EQ(got.size(), size + 14);
        EXPECT_EQ(got[0], 'B');
        EXPECT_EQ(got[1], 'M');
        EXPECT_EQ(Dword(got, 2), size + 14);
        EXPECT_EQ(Dword(got, 6), 0u);  // both reserved words
        EXPECT_EQ(Dword(got, 10), c.offBits);
        const auto* block = static_cast<const BYTE*>(GlobalLock(dib));
        EXPECT_TRUE(std::equal(got.begin() + 14, got.end(), block));
        GlobalUnlock(dib);
        FreeDib(dib);
    }
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::File), 0);
}

TEST_F(DibFile, BlocksGoOutInPiecesOfAtMost32767BytesInOrder) {
    struct Case {
        DWORD count;
        std::vector<UINT> pieces;
    } cases[] = {
        {32767, {32767}},
        {32768, {32767, 1}},
        {65534, {32767, 32767}},
        {100000, {32767, 32767, 32767, 1699}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<BYTE> data(c.count);
        for (DWORD i = 0; i < c.count; ++i) data[i] = static_cast<BYTE>(i ^ (i >> 9));
        const fs::path file = dir / "huge";
        OFSTRUCT of{};
        HFILE f = OpenFile(file.c_str(), &of, OF_CREATE | OF_READWRITE);
        ASSERT_NE(f, HFILE_ERROR);
        fakes.pieces.clear();
        EXPECT_EQ(WriteHuge(f, data.data(), c.count), c.count);
        EXPECT_EQ(fakes.pieces, c.pieces);
        _lclose(f);
        EXPECT_EQ(ReadAll(file), data);
    }
}

TEST_F(DibFile, AShortPieceEndsTheWriteAtOnceWithZero) {
    std::vector<BYTE> data(70000, 0x5A);
    OFSTRUCT of{};
    HFILE f = OpenFile((dir / "short").c_str(), &of, OF_CREATE | OF_READWRITE);
    fakes.shortPiece = 1;
    EXPECT_EQ(WriteHuge(f, data.data(), static_cast<DWORD>(data.size())), 0u);
    EXPECT_EQ(fakes.pieces, (std::vector<UINT>{32767, 32767}));
    _lclose(f);
}

TEST_F(DibFile, AnExistingFileIsReplacedWhole) {
    const fs::path file = dir / "old.bmp";
    WriteAll(file, std::vector<BYTE>(5000, 0xEE));
    PackedDib dib = MakeDib(24, 40 + 24);
    ASSERT_EQ(WriteDibFile(dib, file.c_str()), DIBERR_NONE);
    const std::vector<BYTE> got = ReadAll(file);
    EXPECT_EQ(got.size(), 40u + 24 + 14);
    EXPECT_EQ(got[0], 'B');
    EXPECT_EQ(Names(), std::vector<std::string>{"old.bmp"});
    FreeDib(dib);
}

TEST_F(DibFile, FailuresAreNumberedAndLeaveTheOldFileAndNoTemporary) {
    const fs::path file = dir / "keep.dib";
    const std::vector<BYTE> old(300, 0x11);
    WriteAll(file, old);

    EXPECT_EQ(WriteDibFile(0, file.c_str()), DIBERR_HANDLE);
    PackedDib small = MakeDib(8, 1078);
    EXPECT_EQ(WriteDibFile(small, (dir / "no-such-folder" / "x.dib").c_str()), DIBERR_OPEN);
    FreeDib(small);

    // A block that is gone cannot be locked.
    PackedDib gone = MakeDib(8, 1078);
    FreeDib(gone);
    EXPECT_EQ(WriteDibFile(gone, file.c_str()), DIBERR_LOCK);

    // A write that comes up short, anywhere in the file.
    PackedDib dib = MakeDib(8, 70000);
    for (int piece : {0, 1, 3}) {
        fakes.pieces.clear();
        fakes.shortPiece = piece;
        EXPECT_EQ(WriteDibFile(dib, file.c_str()), DIBERR_WRITE) << "piece " << piece;
    }
    fakes.shortPiece = -1;
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"keep.dib"});
    EXPECT_STREQ(DibErrorText(DIBERR_WRITE), "Error writing file!");
    EXPECT_STREQ(DibErrorText(DIBERR_OPEN), "Error opening file!");
    EXPECT_STREQ(DibErrorText(DIBERR_LOCK), "Error locking memory!");
    EXPECT_STREQ(DibErrorText(DIBERR_HANDLE), "Invalid Handle");
    FreeDib(dib);
}

// A folder shared with another user, who planted links at every name a
// predictable writer would use for its temporary, each aimed at a file of
// their choice. The save neither writes through a link nor fails, and the
// saved file is a plain file of the saver's.
TEST_F(DibFile, PlantedNamesInASharedFolderNeitherRedirectNorStopTheSave) {
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    const fs::path chosen = dir / "chosen-by-them";
    WriteAll(chosen, std::vector<BYTE>(10, 0x33));
    ASSERT_EQ(chown(chosen.c_str(), 65534, 65534), 0);
    // A long name: the temporary beside it must still fit the name limit.
    for (const std::string& name : {std::string("shot.dib"), std::string(246, 'p') + ".dib"}) {
        SCOPED_TRACE(name.size());
        const fs::path file = dir / name;
        // Names too long to exist cannot be planted (nor used by such a writer).
        for (int n = 0; n < 1000 && name.size() < 200; ++n) {
            const fs::path planted = dir / (name + "." + std::to_string(n) + ".tmp");
            ASSERT_EQ(symlink(chosen.c_str(), planted.c_str()), 0);
            ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
        }
        PackedDib dib = MakeDib(24, 40 + 24);
        EXPECT_EQ(WriteDibFile(dib, file.c_str()), DIBERR_NONE);
        FreeDib(dib);
        struct stat st;
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(ReadAll(file).size(), 14u + 40 + 24);
        EXPECT_EQ(ReadAll(chosen), std::vector<BYTE>(10, 0x33));
        EXPECT_EQ(Names().size(), name.size() == 8 ? 1002u : 1003u);  // chosen, links, saved files
    }
}

// Saving over a file keeps what the user made of it: a link stays a link
// and the file it names gets the bitmap, with the mode and owner it had.
TEST_F(DibFile, AReplacedFileKeepsItsLinkModeAndOwner) {
    const fs::path real = dir / "real.dib";
    WriteAll(real, std::vector<BYTE>(300, 0x11));
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);
    const fs::path link = dir / "link.dib";
    ASSERT_EQ(symlink("real.dib", link.c_str()), 0);
    PackedDib dib = MakeDib(24, 40 + 24);
    ASSERT_EQ(WriteDibFile(dib, link.c_str()), DIBERR_NONE);
    FreeDib(dib);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real).size(), 14u + 40 + 24);
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.dib", "real.dib"}));
}

// A real fault: the process may not write files longer than 16 KB.
TEST_F(DibFile, AFileSizeLimitIsReportedAndCostsNothing) {
    const fs::path file = dir / "limit.dib";
    const std::vector<BYTE> old(20000, 0x22);
    WriteAll(file, old);
    PackedDib dib = MakeDib(24, 50000);
    EXPECT_EXIT(
        {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{};
            lim.rlim_cur = lim.rlim_max = 16384;
            setrlimit(RLIMIT_FSIZE, &lim);
            _exit(WriteDibFile(dib, file.c_str()));
        },
        testing::ExitedWithCode(DIBERR_WRITE), "");
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"limit.dib"});
    FreeDib(dib);
}

// The file command: the area is captured and written under the name the
// user typed, with the default extension; a failed write is told.
TEST_F(DibFile, TheFileCommandWritesTheAreaAndTellsWhenItCannot) {
    PlatformTest_ClearRecorded();
    PlatformTest_ClearAnswers();
    Selection.Rect = RECT{2, 3, 12, 8};
    PlatformTest_ScriptAnswer("GetSaveFileName", TRUE, (dir / "picture").c_str());
    SaveSelectionToFile(0);
    EXPECT_TRUE(IsRectEmpty(&Selection.Rect));
    const std::vector<BYTE> got = ReadAll(dir / "picture.dib");
    ASSERT_EQ(got.size(), 14u + 40 + 10 * 5 * 4);
    EXPECT_EQ(Dword(got, 10), 54u);
    EXPECT_TRUE(PlatformTest_RecordedOf("MessageBox").empty());

    Selection.Rect = RECT{2, 3, 12, 8};
    PlatformTest_ScriptAnswer("GetSaveFileName", TRUE, (dir / "missing" / "picture.bmp").c_str());
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    SaveSelectionToFile(0);
    std::vector<RecordedCall> boxes = PlatformTest_RecordedOf("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error opening file!");
    EXPECT_EQ(boxes[0].style & MB_ICONHAND, MB_ICONHAND);

    // Cancelled: nothing written, the selection still emptied.
    Selection.Rect = RECT{2, 3, 12, 8};
    PlatformTest_ScriptAnswer("GetSaveFileName", FALSE, "");
    SaveSelectionToFile(0);
    EXPECT_TRUE(IsRectEmpty(&Selection.Rect));
    EXPECT_EQ(Names(), std::vector<std::string>{"picture.dib"});
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Bitmap), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), 0);
}

}  // namespace
