#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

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

}  // namespace

TEST(InstanceLock, HeldByALiveProcessOnlyAndPerName) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());

    int report[2], hold[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(hold), 0);
    pid_t holder = ChildTakes("orvane-test", report[1], hold[0]);
    char got = '?';
    ASSERT_EQ(read(report[0], &got, 1), 1);
    EXPECT_EQ(got, 'y');

    EXPECT_EQ(ChildResult("orvane-test"), 'n');   // a previous instance runs
    EXPECT_EQ(ChildResult("another-name"), 'y');  // other programs do not matter

    (void)!write(hold[1], "x", 1);  // the holder ends; its lock goes with it
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(ChildResult("orvane-test"), 'y');

    // Within one process, asking again is not a second instance.
    EXPECT_TRUE(PlatformAcquireInstanceLock("orvane-test-self"));
    EXPECT_TRUE(PlatformAcquireInstanceLock("orvane-test-self"));
    close(report[0]);
    close(report[1]);
    close(hold[0]);
    close(hold[1]);
}
