// Replacing a file through a temporary beside it; see replace.h.
#include "kernel/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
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
constexpr int kMostLinks = 40;  // as the kernel allows in one path
constexpr time_t kStaleSeconds = 60;

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TempPrefix(const std::string& name) {
    std::string prefix(1, '.');
    prefix.append(name, 0, kKeptNameBytes);
    prefix += '.';
    return prefix;
}

// Follows a symlinked path to the path of the file it names, which need not
// exist yet. Only the last component is followed: the folders on the way are
// the same folders for the temporary and for the target.
bool FollowLinks(const std::string& path, std::string* target) {
    std::string at = path;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            *target = at;  // a file yet to be made
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *target = at;
            return true;
        }
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) >= link.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<size_t>(n));
        at = !link.empty() && link[0] == '/' ? link : FolderOf(at) + "/" + link;
    }
    errno = ELOOP;
    return false;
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
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
bool TakeOverIdentity(int fd, const std::string& target) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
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

void SyncFolder(const std::string& folder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    // The rename is done and cannot be undone; a folder that cannot be
    // flushed (some file systems refuse) still holds the new file.
    ::fsync(dfd);
    ::close(dfd);
}

}  // namespace

bool BeginReplacement(const std::string& path, Replacement* r) {
    *r = Replacement{};
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string target;
    if (!FollowLinks(path, &target)) return false;
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    const std::string folder = FolderOf(target);
    const std::string prefix = TempPrefix(NameOf(target));
    RemoveStaleTemporaries(folder, prefix);

    std::string temp = folder + "/" + prefix + std::string(kRandomChars, 'X') + kSuffix;
    char* random = temp.data() + folder.size() + 1 + prefix.size();
    int fd;
    for (;;) {
        RandomChars(random, kRandomChars);
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) break;
        // A taken name, whoever took it and whatever it is, just means another.
        if (errno != EEXIST && errno != EINTR) return false;
    }
    r->fd = fd;
    r->temp = std::move(temp);
    r->target = std::move(target);
    return true;
}

bool FinishReplacement(Replacement* r) {
    if (r->fd < 0) return false;
    bool ok = TakeOverIdentity(r->fd, r->target);
    ok = ok && ::fsync(r->fd) == 0;
    ok = ::close(r->fd) == 0 && ok;
    r->fd = -1;
    ok = ok && ::rename(r->temp.c_str(), r->target.c_str()) == 0;
    if (!ok) {
        int saved = errno;
        ::unlink(r->temp.c_str());
        errno = saved;
        return false;
    }
    SyncFolder(FolderOf(r->target));
    return true;
}

void AbandonReplacement(Replacement* r) {
    if (r->fd >= 0) ::close(r->fd);
    r->fd = -1;
    if (!r->temp.empty()) ::unlink(r->temp.c_str());
    r->temp.clear();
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
