/*
 * Checks opening a file as the document: the text and memory block it leaves, the window caption,
 * and the message box and remaining state when a step fails. The order of steps in OpenDocument
 * decides what survives a failure. If the file can't be opened or its length can't be had, the old
 * document stays; once the old block is released, a failed allocation or read leaves no document
 * at all. The tests run on a recording platform layer that counts live objects, keeps the calls
 * made and can be told to fail the next allocation or read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "support/tempdir.h"
#include "text_fixture.h"
#include "wintest/answerer.h"
#include "win/kernel.h"
#include "wintest/counts.h"
#include "wintest/kernel.h"

namespace {

constexpr HWND kMain = 0x0777;

// Adds a leak check to the document fixture: after a test, the global memory blocks must be back
// at their starting number and no file may be left open, whether or not the load succeeded.
class Loading : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        MainWindow = kMain;
        PlatformTest_ClearRecorded();
        // Taken after the base SetUp has released any earlier document, so BlocksHeld counts just
        // what this test's loads hold.
        baseBlocks_ = PlatformLiveCount(ObjectKind::GlobalMem);
    }
    void TearDown() override {
        // The document must be released before the count below, or its own block would show up as
        // a leak.
        DocumentTest::TearDown();
        EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), baseBlocks_);
        EXPECT_EQ(PlatformLiveCount(ObjectKind::File), 0);
        MainWindow = 0;
    }
    int32_t BlocksHeld() const { return PlatformLiveCount(ObjectKind::GlobalMem) - baseBlocks_; }

    static RecordedCall OnlyBox() {
        auto boxes = PlatformTest_RecordedOf("MessageBox");
        // An ASSERT can't be used in a function that returns a value, so the count is only
        // expected, and an empty record stands in when there was no box.
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? RecordedCall{} : boxes[0];
    }

    TempDir dir_;
    int32_t baseBlocks_ = 0;
};

}  // namespace

TEST_F(Loading, TextEndsInNewlineAndNul) {
    struct Case {
        const char* name;
        std::string file;
        std::string text;  // after loading, carriage returns already spaces
        int32_t lines;
    } cases[] = {
        {"final newline kept", "ab\ncd\n", "ab\ncd\n", 2},
        {"newline appended", "ab\ncd", "ab\ncd\n", 2},
        {"CR LF keeps both", "ab\r\n", "ab \n", 1},
        {"lone CR gets a newline", "ab\r", "ab \n", 1},
        {"empty file", "", "\n", 1},
        {"NUL bytes are text", std::string("a\0b", 3), std::string("a\0b\n", 4), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_.Write("f.txt", c.file);
        ASSERT_EQ(OpenDocument(path.c_str()), 1);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(TextDocument.Text[TextDocument.Size], '\0');
        // The block has room for the file plus a newline and a NUL, even when the newline isn't
        // needed: "ab\ncd\n" is 6 bytes in a block of 8. An empty file still gets 2.
        EXPECT_EQ(GlobalSize(TextDocument.Block), c.file.size() + 2);
        // The block stays locked for as long as the document is loaded, since TextDocument.Text
        // points into it.
        EXPECT_EQ(PlatformTest_GlobalLockCount(TextDocument.Block), 1);
        EXPECT_EQ(TextDocument.LineCount, c.lines);
        EXPECT_EQ(TextDocument.Loaded, 1);
        // Still one after several rows, as each load replaces the block of the one before.
        EXPECT_EQ(BlocksHeld(), 1);
    }
    auto captions = PlatformTest_RecordedOf("SetWindowText");
    // The record isn't cleared between rows, so it holds one caption for each successful load.
    ASSERT_EQ(captions.size(), std::size(cases));
    EXPECT_EQ(captions.back().window, kMain);
    EXPECT_EQ(captions.back().text, "Tulvex - " + dir_.File("f.txt"));
    EXPECT_TRUE(PlatformTest_RecordedOf("MessageBox").empty());
}

TEST_F(Loading, HzIsDecodedBeforeTheLinesAreCounted) {
    // Both settings are read during the load, so they must be in place before OpenDocument.
    ViewSettings.CodeUsed = CODE_HZ;
    ViewSettings.BytePerLine = 4;
    // Undecoded, "~{" would be two columns of its own and the line would wrap
    // differently; decoded, the pair is one character.
    std::string path = dir_.Write("hz.txt", "~{0!~}\n");
    ASSERT_EQ(OpenDocument(path.c_str()), 1);
    // Decoding keeps the length: "~{" becomes 20 A0, "0!" gets its high bits set and becomes B0
    // A1, and "~}" becomes two spaces. At four columns the first four bytes fill line one, and the
    // two spaces make line two.
    EXPECT_EQ(Text(), "\x20\xA0\xB0\xA1\x20\x20\n");
    EXPECT_EQ(TextDocument.LineCount, 2);
}

TEST_F(Loading, AMissingSecondFileLeavesTheFirstUntouched) {
    std::string first = dir_.Write("first.txt", "one\ntwo\n");
    ASSERT_EQ(OpenDocument(first.c_str()), 1);
    // A copy of the whole record, so that the block handle and text pointer can be compared as
    // well as the contents.
    TextDocumentRecord before = TextDocument;
    // Drops the caption set by the first load, so that the check for no caption change sees only
    // the failed one.
    PlatformTest_ClearRecorded();

    std::string missing = dir_.File("missing.txt");
    EXPECT_EQ(OpenDocument(missing.c_str()), 0);
    RecordedCall box = OnlyBox();
    EXPECT_EQ(box.text, "Can't open file " + missing);
    EXPECT_EQ(box.caption, missing);
    EXPECT_EQ(box.style, MB_ICONHAND);
    EXPECT_EQ(box.window, kMain);
    EXPECT_TRUE(PlatformTest_RecordedOf("SetWindowText").empty());  // caption stays
    EXPECT_EQ(TextDocument.Block, before.Block);
    EXPECT_EQ(TextDocument.Text, before.Text);
    EXPECT_EQ(TextDocument.Size, before.Size);
    EXPECT_EQ(TextDocument.LineCount, before.LineCount);
    EXPECT_EQ(TextDocument.Loaded, 1);
    EXPECT_EQ(Text(), "one\ntwo\n");
}

TEST_F(Loading, TheFirstBlockIsReleasedBeforeTheSecondIsAllocated) {
    std::string first = dir_.Write("first.txt", "one\n");
    std::string second = dir_.Write("second.txt", "two two\n");
    ASSERT_EQ(OpenDocument(first.c_str()), 1);
    HGLOBAL firstBlock = TextDocument.Block;
    ASSERT_EQ(OpenDocument(second.c_str()), 1);
    EXPECT_EQ(BlocksHeld(), 1);
    // A size of 0 means the old handle no longer names a block.
    EXPECT_EQ(GlobalSize(firstBlock), 0u);  // gone
    EXPECT_EQ(Text(), "two two\n");

    // When the second allocation fails, the first document is gone already.
    PlatformTest_ClearRecorded();
    // Only the document's own allocation is made to fail. The old block has been freed by then, so
    // both the handle count and the record must end up empty.
    PlatformTest_FailNextGlobalAllocs(1);
    EXPECT_EQ(OpenDocument(first.c_str()), 0);
    PlatformTest_FailNextGlobalAllocs(0);
    RecordedCall box = OnlyBox();
    EXPECT_EQ(box.text, "Can't allocate memory!");
    // The memory message carries a fixed caption, unlike the open and read errors, which use the
    // path.
    EXPECT_EQ(box.caption, "Orvane");
    EXPECT_EQ(box.style, MB_ICONHAND);
    EXPECT_EQ(box.window, kMain);
    EXPECT_EQ(BlocksHeld(), 0);
    EXPECT_EQ(TextDocument.Block, 0);
    EXPECT_EQ(TextDocument.Text, nullptr);
    EXPECT_EQ(TextDocument.Size, 0);
    EXPECT_EQ(TextDocument.LineCount, 0);
    EXPECT_EQ(TextDocument.Width, 0);
    EXPECT_EQ(TextDocument.Loaded, 0);
}

TEST_F(Loading, OverlongPathsAreCutKeepingTheirEnd) {
    // A 300-byte path: nested folders, as one name may have at most 255 bytes.
    std::string folder = dir_.path() + "/" + std::string(120, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string path = folder + "/";
    // Pads the name so that the path comes to exactly 300 bytes, 8 of them for "-end.txt". The
    // distinct ending shows which end of the path is kept.
    path += std::string(300 - path.size() - 8, 'n') + "-end.txt";
    ASSERT_EQ(path.size(), 300u);

    // The folder exists but the file doesn't yet, so this open fails and shows the message with
    // the long path.
    ASSERT_EQ(OpenDocument(path.c_str()), 0);
    RecordedCall box = OnlyBox();
    // 16 bytes of message, 3 dots and the last 80 bytes of the path make 99. The caption of the
    // box is not cut.
    EXPECT_EQ(box.text.size(), 99u);
    EXPECT_EQ(box.text, "Can't open file ..." + path.substr(path.size() - 80));
    EXPECT_EQ(box.caption, path);

    { std::ofstream(path) << "x\n"; }
    ASSERT_EQ(OpenDocument(path.c_str()), 1);
    auto captions = PlatformTest_RecordedOf("SetWindowText");
    ASSERT_EQ(captions.size(), 1u);
    // The same total of 99 with a shorter prefix: 9 + 3 + 87, so more of the path fits.
    EXPECT_EQ(captions[0].text, "Tulvex - ..." + path.substr(path.size() - 87));
}

TEST_F(Loading, UnreadableFilesLeaveNoUnreadBytes) {
    std::string first = dir_.Write("first.txt", "one\n");
    ASSERT_EQ(OpenDocument(first.c_str()), 1);

    // Without a length nothing has been touched yet: the document stays.
    PlatformTest_ClearRecorded();
    EXPECT_EQ(OpenDocument("/proc/self/status"), 0);
    EXPECT_EQ(OnlyBox().text, "Can't read file /proc/self/status");
    EXPECT_EQ(Text(), "one\n");

    // A failed read comes after the old block was given up: no document.
    PlatformTest_ClearRecorded();
    std::string second = dir_.Write("second.txt", "two\n");
    PlatformTest_FailNextFileReads(1);
    EXPECT_EQ(OpenDocument(second.c_str()), 0);
    RecordedCall box = OnlyBox();
    EXPECT_EQ(box.text, "Can't read file " + second);
    EXPECT_EQ(box.caption, second);
    // The new block was already allocated when the read failed. It must be freed too, which the
    // count in TearDown confirms.
    EXPECT_EQ(TextDocument.Block, 0);
    EXPECT_EQ(TextDocument.Size, 0);
    EXPECT_EQ(TextDocument.Loaded, 0);
}

TEST_F(Loading, FilesOf2GiBAreRefusedUnread) {
    std::string path = dir_.File("huge.bin");
    {
        std::ofstream(path) << "";
        // 0x80000000 is one more than the largest int32_t, the type of TextDocument.Size.
        // Extending an empty file gives it that length without writing the data.
        ASSERT_EQ(truncate(path.c_str(), 0x80000000LL), 0);  // sparse
    }
    std::string first = dir_.Write("first.txt", "one\n");
    ASSERT_EQ(OpenDocument(first.c_str()), 1);
    PlatformTest_ClearRecorded();
    // Armed as a probe: if loading the huge file made a read, that read would use up the failure
    // and the message would be a different one.
    PlatformTest_FailNextFileReads(1);
    EXPECT_EQ(OpenDocument(path.c_str()), 0);
    RecordedCall box = OnlyBox();
    EXPECT_EQ(box.text, "Can't allocate memory!");
    EXPECT_EQ(box.caption, "Orvane");
    // The refusal comes after the old document was given up, just as with a failed allocation.
    EXPECT_EQ(TextDocument.Block, 0);
    EXPECT_EQ(TextDocument.Loaded, 0);
    EXPECT_EQ(BlocksHeld(), 0);
    // The armed read failure is still waiting: the huge file was never read.
    EXPECT_EQ(OpenDocument(first.c_str()), 0);
    // Two boxes have been recorded by now, so the last one is taken instead of calling OnlyBox.
    EXPECT_EQ(PlatformTest_RecordedOf("MessageBox").back().text, "Can't read file " + first);
}
