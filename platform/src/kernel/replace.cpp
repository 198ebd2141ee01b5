// Replacing a file through a temporary beside it; see replace.h. Every step
// after the first works relative to the folder's descriptor.
#include "kernel/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kernel/hooks.h"

namespace plat {
namespace {

// The temporary is ".<target name>.<random>.tmp". The target's name is cut
// so that the whole stays well inside the 255 bytes a name may have.
constexpr size_t kKeptNameBytes = 200;
constexpr size_t kRandomChars = 12;
constexpr char kSuffix[] = ".tmp";
constexpr time_t kStaleSeconds = 60;

std::string TempPrefix(const std::string& name) {
    std::string prefix(1, '.');
    prefix.append(name, 0, kKeptNameBytes);
    prefix += '.';
    return prefix;
}

void RandomChars(char* out, size_t count) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomChars];
    size_t got = 0;
    while (got < count) {
        ssize_t n = ::getrandom(bytes + got, count - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Without the kernel's generator the name is still unlikely to be guessed
    // ahead, and a taken name is only one more try.
    static uint64_t counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                   (static_cast<uint64_t>(::getpid()) << 16) ^ ++counter;
    for (size_t i = 0; i < count; ++i) {
        if (i >= got) {
            mix += 0x9E3779B97F4A7C15ull;
            uint64_t z = mix;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            bytes[i] = static_cast<unsigned char>(z ^ (z >> 31));
        }
        out[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
    }
}

bool IsOurTempName(const char* entry, const std::string& prefix) {
    size_t n = std::strlen(entry);
    if (n != prefix.size() + kRandomChars + sizeof kSuffix - 1) return false;
    if (std::memcmp(entry, prefix.data(), prefix.size()) != 0) return false;
    for (size_t i = prefix.size(); i < prefix.size() + kRandomChars; ++i) {
        char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return std::strcmp(entry + prefix.size() + kRandomChars, kSuffix) == 0;
}

// A writer killed between creating its temporary and renaming it leaves the
// temporary behind; the next replacement of the same target clears them.
// Only plain files of ours that nobody has touched for a minute go: a
// writer still busy with one keeps it.
void RemoveStaleTemporaries(int folder, const std::string& prefix) {
    int dfd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return;
    }
    const time_t now = ::time(nullptr);
    while (dirent* e = ::readdir(dir)) {
        if (!IsOurTempName(e->d_name, prefix)) continue;
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (now - st.st_mtime < kStaleSeconds) continue;
        ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(dir);
}

mode_t CurrentUmask() {
    // /proc tells it without changing it; setting it to read it back would
    // race with any other thread that creates a file meanwhile.
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The mode and owner the new file takes: those of the file it replaces, or
// what a newly created file would get.
bool TakeOverIdentity(int fd, const Replacement& r) {
    struct stat st;
    if (::fstatat(r.folder, r.target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return false;
        return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (r.madeTarget) return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    mode_t mode = st.st_mode & 07777;
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
        bool kept = ::fchown(fd, st.st_uid, st.st_gid) == 0;
        // Not allowed to give the file away: keep at least the group when we
        // belong to it, and never carry set-id bits onto a file of ours.
        if (!kept) {
            kept = st.st_uid == ::geteuid() && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
            if (!kept) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        }
    }
    return ::fchmod(fd, mode) == 0;
}

// The kernel's rule for links in shared folders: in a sticky folder that
// others may write, a link is followed only when it is the follower's own or
// the folder owner's. It holds here whatever the system's setting says, so a
// save never lands where another user pointed it.
bool MayFollow(int folder, const struct stat& link) {
    struct stat dir;
    if (::fstat(folder, &dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

bool IsPlainName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// Where the kernel found the file an open descriptor stands for: the folder
// (opened) and the name in it. The kernel's own record of the descriptor is
// read, no link of the user's; the name is then checked to be that very file
// in that very folder, so nothing swapped meanwhile is taken for it.
bool PlaceOf(int fd, int* folder, std::string* name) {
    struct stat file;
    if (::fstat(fd, &file) != 0) return false;
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    std::string at(PATH_MAX, '\0');
    ssize_t n = ::readlink(proc, at.data(), at.size());
    if (n <= 0 || static_cast<size_t>(n) >= at.size() || at[0] != '/') {
        if (n >= 0) errno = ENOENT;
        return false;
    }
    at.resize(static_cast<size_t>(n));
    size_t slash = at.rfind('/');
    *name = at.substr(slash + 1);
    const std::string where = slash == 0 ? "/" : at.substr(0, slash);
    int dfd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    struct stat there;
    if (!IsPlainName(*name) || ::fstatat(dfd, name->c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_dev != file.st_dev || there.st_ino != file.st_ino) {
        ::close(dfd);
        errno = EAGAIN;
        return false;
    }
    *folder = dfd;
    return true;
}

// Removes the target when this replacement made it (empty, through a link)
// and it is still the file that was made.
void RemoveMadeTarget(Replacement* r) {
    if (!r->madeTarget || r->folder < 0) return;
    struct stat st;
    if (::fstatat(r->folder, r->target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == 0 && st.st_uid == ::geteuid())
        ::unlinkat(r->folder, r->target.c_str(), 0);
    r->madeTarget = false;
}

void Close(Replacement* r) {
    if (r->fd >= 0) ::close(r->fd);
    if (r->folder >= 0) ::close(r->folder);
    r->fd = r->folder = -1;
}

// Finds the folder and name of the file to replace: the path's own, or,
// when it is a link this user may follow, those of the file the kernel
// finds through it (made empty when there is none yet).
bool FindTarget(const std::string& path, Replacement* r) {
    size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!IsPlainName(name)) {
        errno = EISDIR;
        return false;
    }
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    struct stat st;
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            ::close(dfd);
            return false;
        }
        r->folder = dfd;
        r->target = std::move(name);
        return true;
    }
    if (!S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) {
            ::close(dfd);
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        r->folder = dfd;
        r->target = std::move(name);
        return true;
    }
    if (!MayFollow(dfd, st)) {
        ::close(dfd);
        errno = EACCES;
        return false;
    }
    // The kernel follows the link (its own rule applies again); a link to
    // nothing yet makes the file it names, as any open through it would.
    bool made = false;
    int fd = ::openat(dfd, name.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::openat(dfd, name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        made = fd >= 0;
    }
    ::close(dfd);
    if (fd < 0) return false;
    struct stat file;
    if (::fstat(fd, &file) != 0) {
        ::close(fd);
        return false;
    }
    if (!S_ISREG(file.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(file.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    bool found = PlaceOf(fd, &r->folder, &r->target);
    ::close(fd);
    if (!found) return false;
    r->madeTarget = made;
    return true;
}

}  // namespace

bool BeginReplacement(const std::string& path, Replacement* r) {
    *r = Replacement{};
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (!FindTarget(path, r)) {
        int saved = errno;
        Close(r);
        errno = saved;
        return false;
    }
    const std::string prefix = TempPrefix(r->target);
    RemoveStaleTemporaries(r->folder, prefix);

    std::string temp = prefix + std::string(kRandomChars, 'X') + kSuffix;
    char* random = temp.data() + prefix.size();
    int fd;
    for (;;) {
        RandomChars(random, kRandomChars);
        fd = ::openat(r->folder, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) break;
        // A taken name, whoever took it and whatever it is, just means another.
        if (errno != EEXIST && errno != EINTR) {
            int saved = errno;
            RemoveMadeTarget(r);
            Close(r);
            errno = saved;
            return false;
        }
    }
    r->fd = fd;
    r->temp = std::move(temp);
    return true;
}

bool FinishReplacement(Replacement* r) {
    if (r->fd < 0 || r->folder < 0) return false;
    bool ok = TakeOverIdentity(r->fd, *r);
    ok = ok && ::fsync(r->fd) == 0;
    ok = ::close(r->fd) == 0 && ok;
    r->fd = -1;
    ok = ok && ::renameat(r->folder, r->temp.c_str(), r->folder, r->target.c_str()) == 0;
    if (!ok) {
        int saved = errno;
        ::unlinkat(r->folder, r->temp.c_str(), 0);
        RemoveMadeTarget(r);
        Close(r);
        errno = saved;
        return false;
    }
    // The rename is done and cannot be undone; a folder that cannot be
    // flushed (some file systems refuse) still holds the new file.
    ::fsync(r->folder);
    Close(r);
    return true;
}

void AbandonReplacement(Replacement* r) {
    if (r->fd >= 0) ::close(r->fd);
    r->fd = -1;
    if (!r->temp.empty() && r->folder >= 0) ::unlinkat(r->folder, r->temp.c_str(), 0);
    r->temp.clear();
    RemoveMadeTarget(r);
    Close(r);
}

bool ReplaceFileAtomically(const std::string& path, const char* data, size_t size) {
    Replacement r;
    if (!BeginReplacement(path, &r)) return false;
    bool ok = !TakeWriteFailure();
    size_t done = 0;
    while (ok && done < size) {
        ssize_t n = ::write(r.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (!ok) {
        AbandonReplacement(&r);
        return false;
    }
    return FinishReplacement(&r);
}

}  // namespace plat
