// A later launch of the program hands its file to the running instance over
// a Unix socket in a folder of the user's own beside the instance lock. Only
// a peer of the same user is listened to, or handed anything: the folder is
// 0700, the socket 0600, and both ends check the other's uid.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "kernel/instance.h"
#include "shell/shell.h"

namespace plat {
namespace {

// A path longer than any the system opens is not read to its end.
constexpr size_t kMaxMessage = PATH_MAX + 1;
constexpr int kReplyWaitMs = 5000;
constexpr int kReadWaitMs = 2000;
constexpr char kTaken = '1';

struct Listener {
    int fd = -1;
    std::string path;
    QSocketNotifier* notifier = nullptr;
};
Listener g_listener;

// The folder (made when missing, if asked to), and only when it is a real
// folder of this user that nobody else may enter.
bool OwnFolder(const std::string& folder, bool make) {
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Where the socket is. Only the listening side makes the folders: a later
// launch leaves no trace of its own.
bool SocketAddress(const std::string& programName, bool make, sockaddr_un* addr, std::string* path) {
    std::string name = programName.empty() ? "program" : programName;
    for (char& c : name)
        if (c == '/') c = '_';
    std::string base = InstanceLockFolder();
    if (base.empty()) return false;
    std::string folder = base + "/" + name + ".handover";
    if (!OwnFolder(folder, make)) return false;
    *path = folder + "/socket";
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path->size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path->c_str(), path->size() + 1);
    return true;
}

bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

// Waits for fd to be ready (POLLIN or POLLOUT) up to ms milliseconds.
bool WaitReady(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int rc;
    do rc = ::poll(&p, 1, ms);
    while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (events | POLLHUP)) != 0;
}

// The whole message up to the peer's end of writing, or false.
bool ReadMessage(int fd, std::string* text) {
    char buf[1024];
    while (text->size() <= kMaxMessage) {
        if (!WaitReady(fd, POLLIN, kReadWaitMs)) return false;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text->append(buf, static_cast<size_t>(n));
    }
    return false;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        if (!WaitReady(fd, POLLOUT, kReplyWaitMs)) return false;
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void TakeOne() {
    int fd = ::accept4(g_listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    std::string line;
    if (SameUser(fd) && ReadMessage(fd, &line) && line.find('\0') == std::string::npos) {
        // An empty line would open nothing: it is answered, not handed on.
        bool taken = line.empty() || HandFilesToWindow({line});
        if (taken) WriteAll(fd, &kTaken, 1);
    }
    ::close(fd);
}

}  // namespace

void ListenForLaterLaunches(const std::string& programName) {
    if (g_listener.fd >= 0) return;
    sockaddr_un addr{};
    std::string path;
    if (!SocketAddress(programName, true, &addr, &path)) return;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    // The caller holds the instance lock, so a socket left here is from an
    // instance that is gone.
    ::unlink(path.c_str());
    mode_t old = ::umask(077);
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    g_listener.fd = fd;
    g_listener.path = path;
    g_listener.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(g_listener.notifier, &QSocketNotifier::activated, g_listener.notifier, [] { TakeOne(); });
}

void StopListening() {
    if (g_listener.fd < 0) return;
    delete g_listener.notifier;
    ::close(g_listener.fd);
    ::unlink(g_listener.path.c_str());
    g_listener = Listener{};
}

bool HandOverToRunningInstance(const std::string& programName, const std::string& commandLine) {
    if (commandLine.empty()) return false;
    std::string path = commandLine;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return false;
        path = std::string(cwd) + "/" + path;
    }
    if (path.size() > kMaxMessage) return false;
    sockaddr_un addr{};
    std::string socketPath;
    if (!SocketAddress(programName, false, &addr, &socketPath)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && SameUser(fd) &&
              WriteAll(fd, path.data(), path.size()) && ::shutdown(fd, SHUT_WR) == 0;
    char reply = 0;
    ok = ok && WaitReady(fd, POLLIN, kReplyWaitMs) && ::read(fd, &reply, 1) == 1 && reply == kTaken;
    ::close(fd);
    return ok;
}

}  // namespace plat
