// "Orvane.ini" cannot be written at exit: its folder is not writable, or
// the disk is full. The program still ends normally and the old file stays
// exactly as it was, with nothing left beside it.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <grp.h>

#include <fstream>

#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "wintest/answerer.h"
#include "win/user.h"

namespace {

// Odd spacing, a comment and only some keys: a write that got through
// would add the missing keys and could not leave these bytes as they are.
const char kOldIni[] = "; kept by hand\n[setting]\nCodeUsed = 1\nLineSpace=9\n";

constexpr uid_t kNobody = 65534;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t EntriesIn(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST(SettingsFaults, AFullDiskAtExitKeepsTheOldFile) {
    Sandbox sb({FontFile::Gbj16});
    sb.WriteIni(kOldIni);
    EXPECT_TRUE(sb.RunChild("ExitWithFileSizeLimit"));
    EXPECT_EQ(ReadFile(sb.Ini()), kOldIni);
    EXPECT_EQ(EntriesIn(sb.Ini().parent_path()), 1u);
}

// The limit is set only for the shutdown, so the child's own log can be
// written before and after it; past the limit a write fails with EFBIG
// instead of killing the process, as SIGXFSZ is ignored.
TEST(InChild, ExitWithFileSizeLimit) {
    CHILD_ONLY();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box
    int code = RunViewer({}, {[&] {
                             rlimit tiny = saved;
                             tiny.rlim_cur = 8;
                             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
                         }});
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(code, 0);
}

TEST(SettingsFaults, AnUnwritableSettingsFolderAtExitKeepsTheOldFile) {
    Sandbox sb({FontFile::Gbj16});
    sb.WriteIni(kOldIni);
    // Root writes anywhere: the child then gives up root for nobody, who
    // may read the sandbox but not write its settings folder. The folder is
    // nobody's own (settings live nowhere else), only without write access.
    for (const auto& e : fs::recursive_directory_iterator(sb.Root()))
        fs::permissions(e.path(),
                        fs::perms::others_read | fs::perms::group_read |
                            (e.is_directory() ? fs::perms::others_exec | fs::perms::group_exec : fs::perms::none),
                        fs::perm_options::add);
    fs::permissions(sb.Root(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(sb.Root() / "run", fs::perms::all, fs::perm_options::replace);
    ASSERT_EQ(chown(sb.Ini().parent_path().c_str(), kNobody, kNobody), 0);
    fs::permissions(sb.Ini().parent_path(),
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    EXPECT_TRUE(sb.RunChild("ExitWithReadOnlySettings"));
    fs::permissions(sb.Ini().parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(ReadFile(sb.Ini()), kOldIni);
    EXPECT_EQ(EntriesIn(sb.Ini().parent_path()), 1u);
}

TEST(InChild, ExitWithReadOnlySettings) {
    CHILD_ONLY();
    if (geteuid() == 0) {
        ASSERT_EQ(setgroups(0, nullptr), 0);
        ASSERT_EQ(setresgid(kNobody, kNobody, kNobody), 0);
        ASSERT_EQ(setresuid(kNobody, kNobody, kNobody), 0);
    }
    ASSERT_NE(access(ChildSandbox().c_str(), R_OK), -1);
    // The settings were read: the old file's code is in use.
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box
    int code = RunViewer({}, {[] { EXPECT_EQ(ViewSettings.CodeUsed, CODE_HZ); }});
    EXPECT_EQ(code, 0);
}
