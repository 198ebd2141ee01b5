// Previous-instance detection: an flock on a per-user file. The kernel drops
// the lock when the holding process ends, however it ends, so a crashed
// instance never blocks the next start.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kernel/folders.h"
#include "kernel/instance.h"
#include "win/kernel.h"

namespace {

// Where the lock may live, best first: the runtime folder, then the
// configuration folder. A folder that is missing, shared or someone else's
// is skipped, so another user can never hold this user's lock.
struct LockFolder {
    std::string path;
    bool mayMake;  // the configuration folder may not exist yet; the runtime folder is the system's to make
};

std::vector<LockFolder> LockFolders() {
    std::vector<LockFolder> folders;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && run[0] == '/') folders.push_back({run, false});
    folders.push_back({"/run/user/" + std::to_string(::geteuid()), false});
    std::string config = plat::UserConfigFolder();
    if (!config.empty()) folders.push_back({config, true});
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        folders.push_back({std::string(pw->pw_dir) + "/.config", true});
    return folders;
}

// Opens the lock file in a folder of ours: a plain file of ours, reached
// without following a link. -1 when there is none to be had there.
int OpenLockIn(const LockFolder& folder, const std::string& name) {
    if (!plat::IsOwnFolder(folder.path)) {
        if (!folder.mayMake || ::mkdir(folder.path.c_str(), 0700) != 0 || !plat::IsOwnFolder(folder.path)) return -1;
    }
    std::string path = folder.path + "/" + name + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder of the lock file the last acquisition opened, held or not.
std::string& LastLockFolder() {
    static auto* folder = new std::string;
    return *folder;
}

// Locks held by this process, by program name; their descriptors stay open
// until the process ends.
std::map<std::string, int>& held() {
    static auto* m = new std::map<std::string, int>;
    return *m;
}

std::string LockName(LPCSTR programName) {
    std::string name = programName && *programName ? programName : "program";
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

}  // namespace

BOOL PlatformAcquireInstanceLock(LPCSTR programName) {
    const std::string name = LockName(programName);
    if (held().count(name)) return TRUE;
    int fd = -1;
    for (const LockFolder& folder : LockFolders())
        if ((fd = OpenLockIn(folder, name)) >= 0) {
            LastLockFolder() = folder.path;
            break;
        }
    if (fd < 0) return TRUE;
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? FALSE : TRUE;
    }
    held()[name] = fd;
    return TRUE;
}

std::string plat::InstanceLockFolder() { return LastLockFolder(); }

void plat::ReleaseInstanceLock(const std::string& programName) {
    auto it = held().find(LockName(programName.c_str()));
    if (it == held().end()) return;
    ::close(it->second);  // the kernel drops the flock with the last descriptor
    held().erase(it);
}
