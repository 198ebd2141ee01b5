#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "support/other_user.h"
#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "win/kernel.h"
#include "wintest/kernel.h"

namespace {

// Points the per-user configuration folder at a fresh temporary one.
class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = dir_.File("config");
        configHome_.emplace("XDG_CONFIG_HOME", config_);
    }
    std::string Ini() const { return config_ + "/Orvane.ini"; }
    // Writes are gathered until the flush, as a program that reads its own
    // profile file back asks for it first.
    static BOOL Flush(const char* file = "Orvane.ini") {
        return WritePrivateProfileString(nullptr, nullptr, nullptr, file);
    }

    TempDir dir_;
    std::string config_;
    std::optional<ScopedEnv> configHome_;
};

}  // namespace

TEST_F(Profile, MissingThingsGiveTheDefaultAndAWriteCreatesThem) {
    EXPECT_EQ(GetPrivateProfileInt("setting", "BytePerLine", 80, "Orvane.ini"), 80u);
    ASSERT_TRUE(WritePrivateProfileString("setting", "BytePerLine", "64", "Orvane.ini"));
    ASSERT_TRUE(WritePrivateProfileString("setting", "LineSpace", "6", "Orvane.ini"));
    ASSERT_TRUE(Flush());
    EXPECT_EQ(ReadAll(Ini()), "[setting]\nBytePerLine=64\nLineSpace=6\n");
    EXPECT_EQ(GetPrivateProfileInt("SETTING", "byteperline", 80, "Orvane.ini"), 64u);
    EXPECT_EQ(GetPrivateProfileInt("setting", "Missing", 7, "Orvane.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileInt("other", "BytePerLine", -1, "Orvane.ini"), 0xFFFFu);
}

TEST_F(Profile, ReadingNumbers) {
    struct Case {
        const char* value;
        UINT expected;
    } cases[] = {
        {"12", 12},    {"  7", 7},    {"12ab", 12}, {"abc", 0},      {"", 99},
        {"-1", 65535}, {"-6", 65530}, {"+5", 5},    {"70000", 4464}, {"300", 300},
    };
    std::filesystem::create_directories(config_);
    for (const Case& c : cases) {
        dir_.Write("config/Orvane.ini", std::string("[setting]\nKey=") + c.value + "\n");
        EXPECT_EQ(GetPrivateProfileInt("setting", "Key", 99, "Orvane.ini"), c.expected) << '"' << c.value << '"';
    }
}

TEST_F(Profile, AWriteChangesOneKeyAndKeepsTheRest) {
    std::filesystem::create_directories(config_);
    const std::string before =
        "; kept comment\r\n[other]\nCodeUsed=5\n\n[Setting]\n  codeused = 1 \nFontUsed=2\n\n[last]\nx=y\n";
    dir_.Write("config/Orvane.ini", before);
    ASSERT_TRUE(WritePrivateProfileString("setting", "CodeUsed", "0", "Orvane.ini"));
    ASSERT_TRUE(WritePrivateProfileString("setting", "LineSpace", "-3", "Orvane.ini"));
    ASSERT_TRUE(Flush());
    EXPECT_EQ(
        ReadAll(Ini()),
        "; kept comment\r\n[other]\nCodeUsed=5\n\n[Setting]\nCodeUsed=0\nFontUsed=2\nLineSpace=-3\n\n[last]\nx=y\n");
    EXPECT_EQ(GetPrivateProfileInt("other", "CodeUsed", 0, "Orvane.ini"), 5u);
    EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("setting", "LineSpace", 0, "Orvane.ini")), -3);

    char buf[8];
    EXPECT_EQ(GetPrivateProfileString("last", "x", "d", buf, sizeof buf, "Orvane.ini"), 1);
    EXPECT_STREQ(buf, "y");

    // A null value removes the key, a null key the section.
    ASSERT_TRUE(WritePrivateProfileString("setting", "FontUsed", nullptr, "Orvane.ini"));
    ASSERT_TRUE(WritePrivateProfileString("other", nullptr, nullptr, "Orvane.ini"));
    ASSERT_TRUE(Flush());
    EXPECT_EQ(ReadAll(Ini()), "; kept comment\r\n[Setting]\nCodeUsed=0\nLineSpace=-3\n\n[last]\nx=y\n");
}

TEST_F(Profile, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(WritePrivateProfileString("setting", "BytePerLine", "80", "Orvane.ini"));
    ASSERT_TRUE(Flush());
    const std::string before = ReadAll(Ini());
    PlatformTest_FailNextFileWrites(1);
    // The write is gathered; the flush is what meets the failing disk.
    EXPECT_TRUE(WritePrivateProfileString("setting", "BytePerLine", "64", "Orvane.ini"));
    EXPECT_FALSE(Flush());
    EXPECT_EQ(ReadAll(Ini()), before);
    // No temporary file is left beside it.
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(config_)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u);

    // A folder that does not exist is not created for a full path.
    std::string elsewhere = dir_.File("no/such/dir/x.ini");
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", elsewhere.c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("no")));
}

TEST_F(Profile, FullPathsAreUsedAsGiven) {
    std::string path = dir_.File("own.ini");
    ASSERT_TRUE(WritePrivateProfileString("a", "b", "3", path.c_str()));
    ASSERT_TRUE(Flush(path.c_str()));
    EXPECT_EQ(ReadAll(path), "[a]\nb=3\n");
    EXPECT_EQ(GetPrivateProfileInt("a", "b", 0, path.c_str()), 3u);
    EXPECT_FALSE(std::filesystem::exists(config_));
}

// ---------------------------------------------------------------- gathered writes

TEST_F(Profile, WritesAreGatheredUntilTheFlushAndReadsSeeThem) {
    std::filesystem::create_directories(config_);
    const std::string old = "[setting]\nCodeUsed=1\n";
    dir_.Write("config/Orvane.ini", old);
    ASSERT_TRUE(WritePrivateProfileString("setting", "CodeUsed", "0", "Orvane.ini"));
    ASSERT_TRUE(WritePrivateProfileString("setting", "FontUsed", "2", "Orvane.ini"));
    ASSERT_TRUE(WritePrivateProfileString("other", "x", "y", "other.ini"));
    EXPECT_EQ(ReadAll(Ini()), old);
    EXPECT_EQ(GetPrivateProfileInt("setting", "CodeUsed", 9, "Orvane.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("setting", "FontUsed", 9, "Orvane.ini"), 2u);

    ASSERT_TRUE(Flush());
    EXPECT_EQ(ReadAll(Ini()), "[setting]\nCodeUsed=0\nFontUsed=2\n");
    EXPECT_FALSE(std::filesystem::exists(config_ + "/other.ini"));
    EXPECT_TRUE(Flush());  // nothing pending is nothing to fail
    // A null file flushes every file.
    ASSERT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ReadAll(config_ + "/other.ini"), "[other]\nx=y\n");
}

TEST_F(Profile, AnExitWithoutTheFlushStillWritesWhatIsPending) {
    pid_t pid = fork();
    if (pid == 0) {
        WritePrivateProfileString("setting", "LineSpace", "9", "Orvane.ini");
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(ReadAll(Ini()), "[setting]\nLineSpace=9\n");
}

// A writer killed at any moment of writing its ten keys and the flush
// leaves the whole old file or the whole new one.
TEST_F(Profile, AKillDuringTheWritesLeavesTheOldFileOrTheNewOne) {
    static const char* const kKeys[] = {"CodeUsed",     "FontUsed",       "BytePerLine",   "LineSpace",
                                        "TextColorRed", "TextColorGreen", "TextColorBlue", "BkColorRed",
                                        "BkColorGreen", "BkColorBlue"};
    std::string old = "[setting]\n", now = "[setting]\n";
    for (const char* k : kKeys) {
        old += std::string(k) + "=1\n";
        now += std::string(k) + "=2\n";
    }
    std::filesystem::create_directories(config_);
    auto writeAll = [] {
        for (const char* k : kKeys) WritePrivateProfileString("setting", k, "2", "Orvane.ini");
        WritePrivateProfileString(nullptr, nullptr, nullptr, "Orvane.ini");
        _exit(0);
    };
    // How long a whole run takes here, so the kills spread over all of it.
    dir_.Write("config/Orvane.ini", old);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) writeAll();
    waitpid(pid, nullptr, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    ASSERT_EQ(ReadAll(Ini()), now);

    std::mt19937 random(12345);
    std::uniform_int_distribution<long> delay(0, span.count() * 5 / 4 + 1);
    int olds = 0, news = 0;
    for (int run = 0; run < 200; ++run) {
        dir_.Write("config/Orvane.ini", old);
        pid = fork();
        if (pid == 0) writeAll();
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string got = ReadAll(Ini());
        ASSERT_TRUE(got == old || got == now) << "run " << run << " left:\n" << got;
        (got == old ? olds : news)++;
    }
    size_t left = 0;
    for (const auto& e : std::filesystem::directory_iterator(config_)) left += e.path().filename() != "Orvane.ini";
    // Temporaries of the killed writers stay until they are a minute old.
    std::printf("old file %d times, new file %d times, %zu temporaries left\n", olds, news, left);
}

// Temporaries that killed writers left beside a profile go at the next
// write, but only plain files of ours, of our name pattern, a minute old.
TEST_F(Profile, StaleTemporariesOfOursGoAtTheNextWrite) {
    std::filesystem::create_directories(config_);
    struct Planted {
        const char* name;
        bool old;
        bool othersFile;
        bool link;
        bool removed;
    } planted[] = {
        {".Orvane.ini.Ab3dE9xz0QwY.tmp", true, false, false, true},
        {".Orvane.ini.Zz9Zz9Zz9Zz9.tmp", false, false, false, false},  // a writer still busy
        {".Orvane.ini.Cc3dE9xz0QwY.tmp", true, true, false, false},    // someone else's
        {".Orvane.ini.Dd3dE9xz0QwY.tmp", true, false, true, false},    // no plain file
        {".Orvane.ini.short.tmp", true, false, false, false},
        {"Orvane.ini.backup", true, false, false, false},
        {".other.ini.Ab3dE9xz0QwY.tmp", true, false, false, false},
    };
    for (const Planted& p : planted) {
        const std::string path = config_ + "/" + p.name;
        if (p.link) {
            ASSERT_EQ(symlink("/etc/hostname", path.c_str()), 0);
        } else {
            dir_.Write(std::string("config/") + p.name, "x");
        }
        if (p.othersFile) {
            ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
        }
        if (p.old) {
            timespec times[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
    }
    ASSERT_TRUE(WritePrivateProfileString("setting", "CodeUsed", "1", "Orvane.ini"));
    ASSERT_TRUE(Flush());
    for (const Planted& p : planted)
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(config_ + "/" + p.name)), !p.removed)
            << p.name;
}

// ---------------------------------------------------------------- what a profile file is

// Only a regular file is a profile: anything else reads as missing and is
// never opened in a way that could wait, and a write refuses to replace it.
TEST_F(Profile, AProfileThatIsNoFileReadsAsMissingAndIsNotReplaced) {
    std::filesystem::create_directories(config_);
    alarm(30);  // a read that waits on a FIFO ends the test as a failure
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        {"a folder", [](const std::string& p) { ASSERT_TRUE(std::filesystem::create_directory(p)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Ini());
        c.make(Ini());
        const auto type = std::filesystem::symlink_status(Ini()).type();
        EXPECT_EQ(GetPrivateProfileInt("setting", "BytePerLine", 80, "Orvane.ini"), 80u);
        char buf[8];
        EXPECT_EQ(GetPrivateProfileString("setting", "x", "d", buf, sizeof buf, "Orvane.ini"), 1);
        EXPECT_FALSE(WritePrivateProfileString("setting", "BytePerLine", "64", "Orvane.ini"));
        EXPECT_TRUE(Flush());
        EXPECT_EQ(std::filesystem::symlink_status(Ini()).type(), type);
    }
    EXPECT_EQ(std::filesystem::status("/dev/zero").type(), std::filesystem::file_type::character);
    alarm(0);
}

// A symlinked profile: the file it names is replaced, the link stays, and
// the file keeps its mode and owner.
TEST_F(Profile, AWriteThroughALinkReplacesTheFileItNamesAndKeepsItsModeAndOwner) {
    std::filesystem::create_directories(config_);
    const std::string real = dir_.Write("real.ini", "[setting]\nCodeUsed=1\n");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);
    ASSERT_EQ(symlink(real.c_str(), Ini().c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("setting", "CodeUsed", "0", "Orvane.ini"));
    ASSERT_TRUE(Flush());
    EXPECT_TRUE(std::filesystem::is_symlink(Ini()));
    EXPECT_EQ(ReadAll(real), "[setting]\nCodeUsed=0\n");
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

// Reading and writing a profile take memory in proportion to its size: 20 MB
// of blank lines, read key by key, written and flushed, cost a small multiple
// of the file, in a child whose peak is measured.
TEST_F(Profile, ALargeProfileCostsMemoryInProportionToItsSize) {
    std::filesystem::create_directories(config_);
    const size_t size = 20u << 20;
    dir_.Write("config/Orvane.ini", std::string(size, '\n'));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = fork();
    if (pid == 0) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        int found = 0;
        for (int i = 0; i < 10; ++i) found += GetPrivateProfileInt("setting", "Key", 7, "Orvane.ini") == 7;
        for (int i = 0; i < 10; ++i)
            found += WritePrivateProfileString("setting", ("Key" + std::to_string(i)).c_str(), "5", "Orvane.ini");
        for (int i = 0; i < 10; ++i)
            found += GetPrivateProfileInt("setting", ("Key" + std::to_string(i)).c_str(), 7, "Orvane.ini") == 5;
        found += WritePrivateProfileString(nullptr, nullptr, nullptr, "Orvane.ini");
        getrusage(RUSAGE_SELF, &after);
        long grownKb = after.ru_maxrss - before.ru_maxrss;
        long out[2] = {found, grownKb};
        (void)!write(report[1], out, sizeof out);
        _exit(0);
    }
    long got[2] = {0, 0};
    ASSERT_EQ(read(report[0], got, sizeof got), static_cast<ssize_t>(sizeof got));
    waitpid(pid, nullptr, 0);
    close(report[0]);
    close(report[1]);
    EXPECT_EQ(got[0], 31);
    std::printf("peak grew by %ld KB for a %zu KB profile\n", got[1], size >> 10);
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed blocks out of reuse for a while, so there
    // the peak measures its quarantine rather than the profile code.
    EXPECT_LT(got[1], 4 * static_cast<long>(size >> 10));
#endif
    std::string tail = ReadAll(Ini()).substr(size);
    EXPECT_EQ(tail.substr(0, 17), "[setting]\nKey0=5\n");
}

// Settings live only in a folder of the user's own. A user whose home is a
// shared folder, or who has none at all, reads none of what another user put
// there and writes nothing through a link planted there; the defaults stand
// and the user is told once.
TEST(SettingsFolder, AFolderAnotherUserMadeIsNeitherReadNorWritten) {
    constexpr uid_t kNoPasswdEntry = 4242;  // a user the password file does not know
    UnderEitherLinkRule([] {
        TempDir dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
        const std::string shared = MakeFolder(dir.File("shared"), 01777);
        const std::string victim = MakeFolder(dir.File("victim"), 0700, kNoPasswdEntry);
        ASSERT_FALSE(shared.empty() || victim.empty());
        const std::string secret = dir.Write("victim/secret", "the victim's own bytes");
        ASSERT_EQ(chown(secret.c_str(), kNoPasswdEntry, kNoPasswdEntry), 0);
        ASSERT_EQ(AsUser(kNobody,
                         [&] {
                             const std::string config = shared + "/.config";
                             if (mkdir(config.c_str(), 0777) != 0 || chmod(config.c_str(), 0777) != 0) return false;
                             std::ofstream(config + "/evil.ini") << "[S]\nK=evil\n";
                             return symlink(secret.c_str(), (config + "/linked.ini").c_str()) == 0;
                         }),
                  0);
        for (bool withHome : {true, false}) {
            SCOPED_TRACE(withHome ? "home in the shared folder" : "no home at all");
            const std::string err = victim + (withHome ? "/err-home" : "/err-none");
            const int rc = AsUser(kNoPasswdEntry, [&] {
                int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || dup2(fd, 2) != 2) return false;
                unsetenv("XDG_CONFIG_HOME");
                if (withHome) setenv("HOME", shared.c_str(), 1);
                else unsetenv("HOME");
                char buf[32];
                GetPrivateProfileString("S", "K", "default", buf, sizeof buf, "evil.ini");
                bool ok = std::string(buf) == "default" && GetPrivateProfileInt("S", "K", 7, "evil.ini") == 7;
                ok = !WritePrivateProfileString("S", "K", "settings text", "linked.ini") && ok;
                ok = WritePrivateProfileString(nullptr, nullptr, nullptr, nullptr) && ok;
                return ok;
            });
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(ReadAll(secret), "the victim's own bytes");
            const std::string said = ReadAll(err);
            size_t times = 0;
            for (size_t at = said.find("no settings folder"); at != std::string::npos;
                 at = said.find("no settings folder", at + 1))
                ++times;
            EXPECT_EQ(times, 1u) << said;
        }
    });
}

namespace {

// Bytes this process has read through read() and its kind so far.
uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return 0;
}

}  // namespace

// Reading key after key reads the file once while it stays as it is; a file
// replaced or written over in between is read again.
TEST_F(Profile, KeysReadOneByOneReadTheFileOnce) {
    std::string text = "[setting]\n";
    for (int i = 0; i < 10; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += std::string(4 << 20, '\n');  // 4 MiB a read
    text += "[last]\nEnd=7\n";
    std::filesystem::create_directories(config_);
    std::ofstream(Ini()) << text;

    const uint64_t before = BytesRead();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(GetPrivateProfileInt("setting", ("Key" + std::to_string(i)).c_str(), -1, "Orvane.ini"),
                  static_cast<UINT>(i));
    EXPECT_EQ(GetPrivateProfileInt("last", "End", -1, "Orvane.ini"), 7u);
    EXPECT_LT(BytesRead() - before, 2u * text.size()) << "the file was read more than once";

    // Replaced whole, as every writer of ours does.
    const std::string other = dir_.Write("other.ini", "[last]\nEnd=8\n");
    ASSERT_EQ(std::rename(other.c_str(), Ini().c_str()), 0);
    EXPECT_EQ(GetPrivateProfileInt("last", "End", -1, "Orvane.ini"), 8u);
    // Written over in place, to the same length.
    std::ofstream(Ini(), std::ios::in | std::ios::out) << "[last]\nEnd=9\n";
    EXPECT_EQ(GetPrivateProfileInt("last", "End", -1, "Orvane.ini"), 9u);
    // And a write of ours sees the file as it is now.
    ASSERT_TRUE(WritePrivateProfileString("last", "Other", "1", "Orvane.ini"));
    ASSERT_TRUE(Flush());
    EXPECT_EQ(ReadAll(Ini()), "[last]\nEnd=9\nOther=1\n");
}
