#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "win/kernel.h"

namespace {

// Runs PlatformAcquireInstanceLock in a child process; with holdFd the child
// reports its result on the pipe and keeps the lock until a byte arrives on
// holdFd.
pid_t ChildTakes(const char* name, int reportFd, int holdFd) {
    pid_t pid = fork();
    if (pid == 0) {
        char got = PlatformAcquireInstanceLock(name) ? 'y' : 'n';
        (void)!write(reportFd, &got, 1);
        char c;
        if (holdFd >= 0) (void)!read(holdFd, &c, 1);
        _exit(0);
    }
    return pid;
}

char ChildResult(const char* name) {
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    pid_t pid = ChildTakes(name, report[1], -1);
    char got = '?';
    EXPECT_EQ(read(report[0], &got, 1), 1);
    waitpid(pid, nullptr, 0);
    close(report[0]);
    close(report[1]);
    return got;
}

// A child that takes the lock and keeps it until Release.
class Holder {
public:
    explicit Holder(const char* name) {
        if (pipe(report_) != 0 || pipe(hold_) != 0) return;
        pid_ = ChildTakes(name, report_[1], hold_[0]);
        if (read(report_[0], &got_, 1) != 1) got_ = '?';
    }
    ~Holder() {
        Release();
        for (int fd : {report_[0], report_[1], hold_[0], hold_[1]})
            if (fd >= 0) close(fd);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    char got() const { return got_; }  // what the child's PlatformAcquireInstanceLock said
    void Release() {
        if (pid_ <= 0) return;
        (void)!write(hold_[1], "x", 1);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    int report_[2] = {-1, -1};
    int hold_[2] = {-1, -1};
    pid_t pid_ = -1;
    char got_ = '?';
};

}  // namespace

TEST(InstanceLock, HeldByALiveProcessOnlyAndPerName) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());

    Holder holder("orvane-test");
    EXPECT_EQ(holder.got(), 'y');

    EXPECT_EQ(ChildResult("orvane-test"), 'n');   // a previous instance runs
    EXPECT_EQ(ChildResult("another-name"), 'y');  // other programs do not matter

    holder.Release();  // the holder ends; its lock goes with it
    EXPECT_EQ(ChildResult("orvane-test"), 'y');

    // Within one process, asking again is not a second instance.
    EXPECT_TRUE(PlatformAcquireInstanceLock("orvane-test-self"));
    EXPECT_TRUE(PlatformAcquireInstanceLock("orvane-test-self"));
}

// With no HOME and no XDG folders, the lock lives in a folder of the user's
// own, never in a folder that every user shares.
TEST(InstanceLock, WithoutHomeOrXdgFoldersTheLockLivesInAFolderOfTheUsersOwn) {
    const std::string name = "orvane-test-nohome-" + std::to_string(getpid());
    const passwd* pw = getpwuid(geteuid());
    ASSERT_TRUE(pw && pw->pw_dir);
    const std::string candidates[] = {"/run/user/" + std::to_string(geteuid()) + "/" + name + ".lock",
                                      std::string(pw->pw_dir) + "/.config/" + name + ".lock"};
    const std::string shared = "/tmp/.config/" + name + ".lock";
    pid_t pid = fork();
    if (pid == 0) {
        unsetenv("HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CONFIG_HOME");
        _exit(PlatformAcquireInstanceLock(name.c_str()) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(shared));
    int found = 0;
    for (const std::string& c : candidates) {
        found += std::filesystem::exists(c);
        std::filesystem::remove(c);
    }
    std::filesystem::remove(shared);
    EXPECT_EQ(found, 1);
}

// A lock file that is not a plain file of the user's, or one in a folder
// that others may write, is never honoured, even while another process
// holds it: the lock is made in the next folder of the user's own, where it
// works as a lock again.
TEST(InstanceLock, ALockThatIsNotTheUsersOwnIsNeverHonoured) {
    struct Case {
        const char* name;
        std::function<void(const std::string& run, const std::string& lock)> plant;
    } cases[] = {
        {"a lock file of another user",
         [](const std::string&, const std::string& lock) {
             close(open(lock.c_str(), O_CREAT | O_WRONLY, 0644));
             ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
         }},
        {"a link to another user's file",
         [](const std::string& run, const std::string& lock) {
             std::string theirs = run + "/../theirs";
             close(open(theirs.c_str(), O_CREAT | O_WRONLY, 0644));
             ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
             ASSERT_EQ(symlink(theirs.c_str(), lock.c_str()), 0);
         }},
        {"a runtime folder every user may write",
         [](const std::string& run, const std::string& lock) {
             ASSERT_EQ(chmod(run.c_str(), 01777), 0);
             close(open(lock.c_str(), O_CREAT | O_WRONLY, 0644));
         }},
        {"a runtime folder of another user",
         [](const std::string& run, const std::string& lock) {
             close(open(lock.c_str(), O_CREAT | O_WRONLY, 0644));
             ASSERT_EQ(chown(run.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string run = dir.File("run"), config = dir.File("config");
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        ScopedEnv runtime("XDG_RUNTIME_DIR", run);
        ScopedEnv configHome("XDG_CONFIG_HOME", config);
        const std::string lock = run + "/orvane-test.lock";
        c.plant(run, lock);
        // The other user holds the planted lock.
        int theirs = open(lock.c_str(), O_RDONLY);
        ASSERT_GE(theirs, 0);
        ASSERT_EQ(flock(theirs, LOCK_EX | LOCK_NB), 0);

        Holder holder("orvane-test");
        EXPECT_EQ(holder.got(), 'y');
        EXPECT_TRUE(std::filesystem::exists(config + "/orvane-test.lock"));
        EXPECT_EQ(ChildResult("orvane-test"), 'n');  // our own lock, elsewhere, still counts
        holder.Release();
        close(theirs);
    }
}
