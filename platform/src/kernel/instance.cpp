// Previous-instance detection: an flock on a per-user file. The kernel drops
// the lock when the holding process ends, however it ends, so a crashed
// instance never blocks the next start.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

#include "kernel/instance.h"
#include "win/kernel.h"

std::string plat::InstanceLockFolder() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && run[0] == '/') return run;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config";
}

namespace {

// Locks held by this process, by program name; their descriptors stay open
// until the process ends.
std::map<std::string, int>& held() {
    static auto* m = new std::map<std::string, int>;
    return *m;
}

}  // namespace

BOOL PlatformAcquireInstanceLock(LPCSTR programName) {
    std::string name = programName && *programName ? programName : "program";
    for (char& c : name)
        if (c == '/') c = '_';
    if (held().count(name)) return TRUE;
    std::string folder = plat::InstanceLockFolder();
    ::mkdir(folder.c_str(), 0700);
    std::string path = folder + "/" + name + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
