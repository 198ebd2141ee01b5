// Text files that misbehave while they are opened, and paths that are no
// ordinary files: the loader ends with a document of bytes it really read,
// or with its message, and never hangs or reads outside its block.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "document/document.h"
#include "document/globals.h"
#include "harness.h"
#include "document/viewsettings.h"
#include "support/tempdir.h"
#include "wintest/answerer.h"
#include "wintest/counts.h"
#include "win/user.h"

namespace {

class TextFileFaults : public testing::Test {
protected:
    void SetUp() override {
        ViewSettings = kDefaultViewSettings;
        PlatformTest_ClearRecorded();
        blocks_ = PlatformLiveCount(ObjectKind::GlobalMem);
    }
    void TearDown() override {
        ReleaseDocument();
        PlatformTest_ClearAnswers();
        EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), blocks_);
        EXPECT_EQ(PlatformLiveCount(ObjectKind::File), 0);
    }
    // Every box is answered without a person.
    int16_t Open(const std::string& path) {
        PlatformTest_ScriptAnswer("MessageBox", IDOK);
        int16_t ok = OpenDocument(path.c_str());
        PlatformTest_ClearAnswers();
        return ok;
    }
    static std::string LastBox() {
        auto boxes = PlatformTest_RecordedOf("MessageBox");
        return boxes.empty() ? "" : boxes.back().text;
    }
    static std::string Text() { return std::string(TextDocument.Text, static_cast<size_t>(TextDocument.Size)); }

    TempDir dir_;
    int32_t blocks_ = 0;
};

// Runs OpenDocument in a child process so that a path that would block
// the loader fails the case instead of hanging the suite. Returns the
// child's result (0 or 1), or -1 when it did not end within the time.
int OpenInChild(const std::string& path, int seconds) {
    pid_t pid = fork();
    if (pid == 0) {
        PlatformTest_ScriptAnswer("MessageBox", IDOK);
        int16_t ok = OpenDocument(path.c_str());
        bool told = !PlatformTest_RecordedOf("MessageBox").empty();
        _exit(ok ? 1 : (told ? 0 : 2));
    }
    for (int waited = 0; waited < seconds * 20; ++waited) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace

TEST_F(TextFileFaults, AFileThatGivesFewerBytesThanItsLengthBecomesTheBytesRead) {
    // sysfs reports a length of a whole page and yields a few bytes.
    const char* path = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat st;
    if (::stat(path, &st) != 0 || st.st_size == 0) GTEST_SKIP() << "no sysfs file to shrink";
    ASSERT_EQ(Open(path), 1);
    const std::string real = ReadAll(path);
    ASSERT_FALSE(real.empty());
    EXPECT_LT(real.size(), static_cast<size_t>(st.st_size));
    EXPECT_EQ(Text(), real.back() == '\n' ? real : real + "\n");
    EXPECT_EQ(TextDocument.Text[TextDocument.Size], '\0');
}

TEST_F(TextFileFaults, AFileShrinkingGrowingAndVanishingWhileOpenedGivesReadBytesOrAMessage) {
    const std::string path = dir_.File("moving.txt");
    const std::string full(64 * 1024, 'a');
    std::atomic<bool> stop{false};
    std::atomic<int> moves{0};
    std::ofstream(path, std::ios::binary) << full;
    // Rewrites the file at random lengths, and now and then removes it.
    std::thread mover([&] {
        unsigned n = 1;
        for (; !stop; ++moves) {
            n = n * 1103515245u + 12345u;
            if ((n >> 16) % 5 == 0) {
                ::unlink(path.c_str());
            } else {
                int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
                if (fd >= 0) {
                    ssize_t w = ::write(fd, full.data(), (n >> 8) % full.size());
                    (void)w;
                    if (::ftruncate(fd, static_cast<off_t>((n >> 4) % full.size())) != 0) {}
                    ::close(fd);
                }
            }
        }
    });
    int loaded = 0, refused = 0;
    // However the two threads are scheduled, the opens overlap many changes.
    for (int i = 0; i < 100000 && (i < 400 || moves < 400); ++i) {
        PlatformTest_ClearRecorded();
        if (Open(path) == 1) {
            ++loaded;
            // Only bytes of the file: letters (or the zeros of a hole that
            // a shrink and regrow left) and the newline that ends the text.
            ASSERT_GE(TextDocument.Size, 1);
            ASSERT_LE(TextDocument.Size, static_cast<int32_t>(full.size()) + 1);
            ASSERT_EQ(TextDocument.Text[TextDocument.Size - 1], '\n');
            ASSERT_EQ(TextDocument.Text[TextDocument.Size], '\0');
            for (int32_t k = 0; k + 1 < TextDocument.Size; ++k)
                ASSERT_TRUE(TextDocument.Text[k] == 'a' || TextDocument.Text[k] == '\0') << "byte " << k;
        } else {
            ++refused;
            EXPECT_EQ(LastBox().rfind("Can't ", 0), 0u) << LastBox();
        }
    }
    stop = true;
    mover.join();
    EXPECT_GT(loaded, 0);
}

TEST_F(TextFileFaults, AFileThatVanishedBeforeOpeningLeavesTheDocumentShown) {
    ASSERT_EQ(Open(dir_.Write("first.txt", "kept\n")), 1);
    const std::string gone = dir_.Write("gone.txt", "x\n");
    ::unlink(gone.c_str());
    EXPECT_EQ(Open(gone), 0);
    EXPECT_EQ(LastBox(), "Can't open file " + gone);
    EXPECT_TRUE(TextDocument.Loaded);
    EXPECT_EQ(Text(), "kept\n");
}

TEST_F(TextFileFaults, AFileOfOneGibibyteOpensOrFailsWithTheAllocationMessage) {
    const std::string path = dir_.File("huge.txt");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const off_t size = off_t{1} << 30;
    ASSERT_EQ(::ftruncate(fd, size - 1), 0);
    ASSERT_EQ(::pwrite(fd, "\n", 1, size - 1), 1);
    ::close(fd);
    if (Open(path) == 1) {
        EXPECT_EQ(TextDocument.Size, static_cast<int32_t>(size));
        // A hole of zeros is one text line, broken by width.
        EXPECT_EQ(TextDocument.LineCount, static_cast<int32_t>((size - 1 + 79) / 80));
    } else {
        EXPECT_EQ(LastBox(), "Can't allocate memory!");
        EXPECT_FALSE(TextDocument.Loaded);
    }
}

TEST_F(TextFileFaults, ADirectoryOrAFifoIsRefusedWithoutWaiting) {
    const std::string fifo = dir_.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A FIFO that nobody writes to must neither block the open nor the read.
    EXPECT_EQ(OpenInChild(fifo, 5), 0) << "1: loaded, -1: hung, 2: failed without a message";
    EXPECT_EQ(OpenInChild(dir_.path(), 5), 0);
    EXPECT_EQ(Open(dir_.path()), 0);
    EXPECT_EQ(LastBox(), "Can't open file " + dir_.path());
}

TEST_F(TextFileFaults, LongAndOddPathsOpenAndCaptionWithinTheBuffer) {
    // Deep enough for a path of 4000 bytes, in components the file system
    // allows (at most 255 bytes each).
    std::string deep = dir_.path();
    while (deep.size() < 3760) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    const std::string paths[] = {
        deep + "/" + std::string(4000 - deep.size(), 'f'),
        dir_.File("line\nbreak.txt"),
        dir_.File("bad\xff\xfe utf8 \xc3(.txt"),
    };
    for (const std::string& p : paths) {
        SCOPED_TRACE(p.size());
        std::ofstream(p, std::ios::binary) << "text\n";
        PlatformTest_ClearRecorded();
        ASSERT_EQ(Open(p), 1);
        auto captions = PlatformTest_RecordedOf("SetWindowText");
        ASSERT_EQ(captions.size(), 1u);
        const std::string& c = captions[0].text;
        EXPECT_LT(c.size(), 100u);
        EXPECT_EQ(c.rfind("Tulvex - ", 0), 0u);
        // The end of the path names the file, so that is what is kept.
        const std::string tail = p.substr(p.size() - std::min<size_t>(p.size(), 20));
        EXPECT_EQ(c.substr(c.size() - tail.size()), tail);
    }
    // A path of 4096 bytes is longer than the system takes: its message
    // is cut to the buffer too, and the box's caption is the whole path.
    const std::string tooLong = deep + "/" + std::string(4096 - deep.size() - 1, 'g');
    ASSERT_EQ(tooLong.size(), 4096u);
    PlatformTest_ClearRecorded();
    EXPECT_EQ(Open(tooLong), 0);
    auto boxes = PlatformTest_RecordedOf("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_LT(boxes[0].text.size(), 100u);
    EXPECT_EQ(boxes[0].text.rfind("Can't open file ...", 0), 0u);
    EXPECT_EQ(boxes[0].caption, tooLong);
}

// The same paths on the program's command line reach the real window's
// caption, which the window system shows in its own encoding.
TEST(OddPathsOnTheCommandLine, OpenAndCaptionTheWindow) {
    Sandbox sb({FontFile::Gbj16});
    for (const std::string name : {"line\nbreak.gb", "bad\xff\xfe utf8 \xc3(.gb"}) {
        SCOPED_TRACE(name);
        fs::path p = sb.AddFile(name, "\xb0\xa1 text\n");
        EXPECT_TRUE(sb.RunChild("OpensOddPath", {{"ORVANE_FILE", p.string()}}));
    }
}

TEST(InChild, OpensOddPath) {
    CHILD_ONLY();
    const std::string path = ChildArg("ORVANE_FILE");
    int code = RunViewer({path}, {[&] {
                             EXPECT_TRUE(TextDocument.Loaded);
                             char caption[100] = {};
                             GetWindowText(MainWindow, caption, sizeof caption);
                             EXPECT_EQ(std::string(caption), ("Tulvex - " + path).substr(0, 99));
                         }});
    EXPECT_EQ(code, 0);
}
