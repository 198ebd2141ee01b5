// Acting as another user, and the kernel's rule for links in shared folders,
// for tests of what one user can do to another.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

constexpr uid_t kNobody = 65534;

// Runs what in a child process as the given user (no supplementary groups)
// and gives its exit code: what returns true exits 0. -1 when the child could
// not become that user or did not end normally.
inline int AsUser(uid_t uid, const std::function<bool()>& what) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(99);
        ::_exit(what() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 99) return -1;
    return WEXITSTATUS(status);
}

// Sets fs.protected_symlinks for the life of the object and puts the old
// value back. Set fails where the sysctl cannot be written (no root, a
// read-only /proc/sys).
class ProtectedSymlinks {
public:
    ProtectedSymlinks() { old_ = Read(); }
    ~ProtectedSymlinks() {
        if (changed_ && !old_.empty()) Write(old_);
    }
    ProtectedSymlinks(const ProtectedSymlinks&) = delete;
    ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;

    bool Set(int value) {
        if (old_.empty() || !Write(std::to_string(value))) return false;
        changed_ = true;
        return Read() == std::to_string(value);
    }

private:
    static constexpr char kPath[] = "/proc/sys/fs/protected_symlinks";
    static std::string Read() {
        char buf[16] = {};
        int fd = ::open(kPath, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return "";
        ssize_t n = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        std::string s(buf, n > 0 ? static_cast<size_t>(n) : 0);
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    }
    static bool Write(const std::string& value) {
        int fd = ::open(kPath, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
        return ::close(fd) == 0 && ok;
    }
    std::string old_;
    bool changed_ = false;
};

// Runs body once with fs.protected_symlinks at 0 and once at 1, the old
// value put back afterwards; skips the test where it cannot be set.
inline void UnderEitherLinkRule(const std::function<void()>& body) {
    ProtectedSymlinks sysctl;
    for (int protect : {0, 1}) {
        if (!sysctl.Set(protect)) GTEST_SKIP() << "fs.protected_symlinks cannot be set here (needs root)";
        SCOPED_TRACE("fs.protected_symlinks=" + std::to_string(protect));
        body();
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Makes a folder with the given owner and mode (chmod, so the umask does not
// narrow it) and returns its path; empty on failure.
inline std::string MakeFolder(const std::string& path, mode_t mode, uid_t owner = 0) {
    if (::mkdir(path.c_str(), 0700) != 0 || ::chown(path.c_str(), owner, owner) != 0 ||
        ::chmod(path.c_str(), mode) != 0)
        return "";
    return path;
}
