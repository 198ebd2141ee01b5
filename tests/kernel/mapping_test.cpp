// A whole file read into a big block: the block holds the file's own pages,
// privately, and a page the file loses while the block lives reads as
// zeros instead of ending the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "support/tempdir.h"
#include "win/kernel.h"
#include "wintest/counts.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

std::string PatternOf(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i % 251) % 26);
    return s;
}

// What /proc/self/smaps says of the mapping that holds p: its path (empty
// for anonymous memory) and its kB fields.
struct Mapping {
    std::string path;
    std::map<std::string, long> kb;
};

Mapping MappingOf(const void* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::ifstream in("/proc/self/smaps");
    Mapping m;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (line.find(':') == std::string::npos || (std::isxdigit(line[0]) && line.find('-') < line.find(' '))) {
            head >> std::hex >> from >> dash >> to;
            if (dash == '-') {
                if (inside) break;
                inside = at >= from && at < to;
                if (inside) {
                    std::string perms, offset, device, inode;
                    head >> perms >> offset >> device >> inode;
                    std::getline(head >> std::ws, m.path);
                }
                continue;
            }
        }
        if (!inside) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        long kb = -1;
        if (value >> kb) m.kb[line.substr(0, colon)] = kb;
    }
    return m;
}

// A block of the file's size and two bytes more, with the whole file read
// into it; nullptr when the read fails.
struct ReadBlock {
    HGLOBAL block = 0;
    char* text = nullptr;
    LONG read = -1;
    ReadBlock(const std::string& path, size_t size) {
        block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size + 2));
        text = static_cast<char*>(GlobalLock(block));
        HFILE f = _lopen(path.c_str(), OF_READ);
        if (f == HFILE_ERROR) return;
        read = _hread(f, text, static_cast<LONG>(size));
        position = _llseek(f, 0, 1);
        _lclose(f);
    }
    ~ReadBlock() {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    LONG position = -1;
};

}  // namespace

TEST(Files, AWholeFileInABigBlockIsTheFilesOwnPagesUntilWritten) {
    TempDir dir;
    const int32_t blocksBefore = PlatformLiveCount(ObjectKind::GlobalMem);
    const int32_t filesBefore = PlatformLiveCount(ObjectKind::File);
    for (size_t size : {4 * kMiB + 100, 4 * kMiB}) {
        SCOPED_TRACE(size % 4096 ? "a last page in part" : "a size of whole pages");
        const std::string content = PatternOf(size);
        const std::string path = dir.Write("text.txt", content);
        // Written back, so that its pages in the cache are clean: a dirty one
        // counts as private to the only process that maps it.
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_EQ(fsync(fd), 0);
        close(fd);
        {
            ReadBlock r(path, size);
            ASSERT_EQ(r.read, static_cast<LONG>(size));
            EXPECT_EQ(r.position, static_cast<LONG>(size));
            ASSERT_EQ(std::string(r.text, size), content);

            // Nothing of the text is the process's own memory yet.
            Mapping m = MappingOf(r.text);
            EXPECT_EQ(m.path, path);
            EXPECT_EQ(m.kb["Anonymous"], 0);
            EXPECT_EQ(m.kb["Private_Dirty"], 0);

            // The newline and NUL after the text, and a byte changed in it,
            // as the loader writes them: only the written page becomes ours.
            r.text[size] = '\n';
            r.text[size + 1] = '\0';
            r.text[5000] = ' ';
            m = MappingOf(r.text);
            EXPECT_EQ(m.kb["Anonymous"], 4);
            EXPECT_EQ(r.text[size - 1], content[size - 1]);
            EXPECT_EQ(ReadAll(path), content);  // the file never changes

            // A block that must move keeps its bytes.
            ASSERT_EQ(GlobalReAlloc(r.block, static_cast<DWORD>(3 * size), 0), r.block);
            r.text = static_cast<char*>(GlobalLock(r.block));
            GlobalUnlock(r.block);
            std::string expected = content;
            expected[5000] = ' ';
            EXPECT_EQ(std::string(r.text, size), expected);
            EXPECT_EQ(r.text[size], '\n');
            EXPECT_FALSE(GlobalFileChanged(r.block));
        }
        EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), blocksBefore);
        EXPECT_EQ(PlatformLiveCount(ObjectKind::File), filesBefore);
    }
}

// What is no regular file, or too little to hold a page, is read as before.
TEST(Files, WhatCannotBeMappedIntoABigBlockIsReadAsBefore) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string content = PatternOf(3 * kMiB);
    // The writing end is open before the read starts, so the read waits for
    // the bytes and ends when the writer closes.
    const int end = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(end, 0);
    std::thread writer([&] {
        for (size_t done = 0; done < content.size();) {
            const ssize_t n = write(end, content.data() + done, content.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(end);
    });
    {
        ReadBlock r(fifo, 4 * kMiB);
        EXPECT_EQ(r.read, static_cast<LONG>(content.size()));
        EXPECT_EQ(std::string(r.text, content.size()), content);
        EXPECT_NE(MappingOf(r.text).path, fifo);
    }
    writer.join();

    ReadBlock status("/proc/self/status", 4 * kMiB);
    EXPECT_GT(status.read, 0);
    EXPECT_EQ(std::string(status.text, 5), "Name:");
    EXPECT_EQ(MappingOf(status.text).path, "");

    // A caller that will rewrite the bytes asks for a copy.
    const std::string text = PatternOf(3 * kMiB);
    const std::string path = dir.Write("text.txt", text);
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 2));
        auto* p = static_cast<char*>(GlobalLock(block));
        HFILE f = _lopen(path.c_str(), OF_READ);
        EXPECT_EQ(_hreadcopy(f, p, static_cast<LONG>(text.size())), static_cast<LONG>(text.size()));
        EXPECT_EQ(_llseek(f, 0, 1), static_cast<LONG>(text.size()));
        _lclose(f);
        EXPECT_EQ(std::string(p, text.size()), text);
        EXPECT_EQ(MappingOf(p).path, "");
        GlobalUnlock(block);
        GlobalFree(block);
    }

    const std::string small = dir.Write("small.txt", "ab\n");
    ReadBlock few(small, 4 * kMiB);
    EXPECT_EQ(few.read, 3);
    EXPECT_EQ(std::string(few.text, 3), "ab\n");
}

// A file cut short, or rewritten shorter, while its pages are shown: the
// pages it lost read as zeros, on whatever thread reads them, and the block
// says its file changed. A file replaced by another under its name leaves
// the old one's pages in place.
TEST(Files, PagesAFileLosesWhileMappedReadAsZeros) {
    TempDir dir;
    const size_t size = 8 * kMiB;
    const std::string content = PatternOf(size);
    struct Case {
        const char* what;
        void (*change)(const std::string& path, const std::string& dir);
        bool lost;
    } cases[] = {
        {"cut short", [](const std::string& p, const std::string&) { ASSERT_EQ(truncate(p.c_str(), kMiB), 0); }, true},
        {"rewritten shorter",
         [](const std::string& p, const std::string&) { std::ofstream(p, std::ios::binary) << std::string(kMiB, 'N'); },
         true},
        {"replaced under its name",
         [](const std::string& p, const std::string& d) {
             std::ofstream(d + "/new.txt", std::ios::binary) << "new\n";
             ASSERT_EQ(rename((d + "/new.txt").c_str(), p.c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("text.txt", content);
        ReadBlock r(path, size);
        ASSERT_EQ(r.read, static_cast<LONG>(size));
        ASSERT_EQ(MappingOf(r.text).path, path);
        EXPECT_EQ(r.text[6 * kMiB], content[6 * kMiB]);
        ASSERT_NO_FATAL_FAILURE(c.change(path, dir.path()));
        char far = 'x';
        std::thread([&] { far = r.text[7 * kMiB]; }).join();
        const char near = r.text[6 * kMiB];
        EXPECT_EQ(far, c.lost ? '\0' : content[7 * kMiB]);
        EXPECT_EQ(near, c.lost ? '\0' : content[6 * kMiB]);
        EXPECT_EQ(GlobalFileChanged(r.block) != 0, c.lost);
        // The page that became zeros is the block's own: it can be written.
        r.text[6 * kMiB] = 'z';
        EXPECT_EQ(r.text[6 * kMiB], 'z');
    }
}
