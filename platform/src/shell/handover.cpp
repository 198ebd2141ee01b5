// A later launch of the program hands its file to the running instance over
// a Unix socket in a folder of the user's own beside the instance lock. Only
// a peer of the same user is listened to, or handed anything: the folder is
// 0700, the socket 0600, and both ends check the other's uid.
//
// The running instance reads hand-overs on a thread of its own, so a peer
// that is slow, silent or one of thousands never holds up the window: each
// message must arrive whole within a short deadline and a bounded size. The
// files it names wait in a short queue and go to the window one at a time,
// from the main loop and never inside a modal loop (a message box, a dialog,
// a menu, a file dialog): the next one only once the window has finished
// with the last.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/instance.h"
#include "shell/shell.h"
#include "user/loop.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// A message is the sender's display, a NUL, and an absolute path (or
// nothing, to bring the window to the front only).
constexpr size_t kMaxDisplay = 255;
constexpr size_t kMaxMessage = kMaxDisplay + 1 + PATH_MAX;
constexpr auto kMessageDeadline = std::chrono::milliseconds(200);
constexpr auto kLaunchDeadline = std::chrono::seconds(5);
constexpr auto kRetryConnect = std::chrono::milliseconds(20);
// Peers read at once; more wait in the listener's backlog.
constexpr size_t kPeersAtOnce = 64;
// Files kept while the window is busy; an older one goes for a newer one.
constexpr size_t kFilesKept = 8;
constexpr char kTaken = '1';

std::string SafeName(const std::string& programName) {
    std::string name = programName.empty() ? "program" : programName;
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

bool IsPrivateFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The folder of the socket, only when it is a real folder of this user that
// nobody else may enter. The listening side (holding the lock) repairs what
// is there: a folder of the wrong mode, a link, a file or someone else's
// folder in its place gives way to a correct one. A later launch changes
// nothing.
bool HandOverFolder(const std::string& folder, bool repair) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && IsPrivateFolder(st)) return true;
    if (!repair) return false;
    if (::lstat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
            if (::chmod(folder.c_str(), 0700) != 0) return false;
        } else if (S_ISDIR(st.st_mode)) {
            // Not ours to use, but it stands in a folder of ours: moved aside
            // and removed with what it holds (remove_all follows no link).
            const std::string aside = folder + ".broken-" + std::to_string(::getpid());
            if (::rename(folder.c_str(), aside.c_str()) != 0) return false;
            std::error_code ec;
            std::filesystem::remove_all(aside, ec);
        } else if (::unlink(folder.c_str()) != 0) {
            return false;
        }
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::lstat(folder.c_str(), &st) == 0 && IsPrivateFolder(st);
}

// Where the socket is. Only the listening side makes or mends the folder: a
// later launch leaves no trace of its own.
bool SocketAddress(const std::string& programName, bool listening, sockaddr_un* addr, std::string* path) {
    std::string base = InstanceLockFolder();
    if (base.empty()) return false;
    std::string folder = base + "/" + SafeName(programName) + ".handover";
    if (!HandOverFolder(folder, listening)) return false;
    *path = folder + "/socket";
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path->size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path->c_str(), path->size() + 1);
    return true;
}

// The display this instance shows its windows on; empty when it has none of
// its own kind (Qt's offscreen platform and the like), as no launch can see
// such an instance's window.
std::string DisplayIdentity() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return "";
        std::string d = display;
        // ":1" and ":1.0" are the same server.
        size_t colon = d.rfind(':');
        if (size_t dot = d.find('.', colon == std::string::npos ? 0 : colon); dot != std::string::npos) d.resize(dot);
        return "x11 " + d;
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        return std::string("wayland ") + (display && *display ? display : "wayland-0");
    }
    return "";
}

bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Waits for fd to be ready (POLLIN or POLLOUT) until the deadline.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (rc < 0 && errno == EINTR) continue;
        return rc > 0 && (p.revents & (events | POLLHUP)) != 0;
    }
}

// ---------------------------------------------------------------- the queue

// What the reader thread hands to the window's thread.
struct Waiting {
    std::mutex lock;
    std::deque<std::string> files;
    bool raise = false;
};

// Never destroyed: a process that ends without StopListening (exit from
// anywhere) must not tear the queue down under a reader still running.
Waiting& g_waiting = *new Waiting;
// The window is handling a handed-over file (main thread only).
bool g_delivering = false;
bool g_deliveryScheduled = false;

void DeliverNow();

// Runs on the window's thread: once no modal loop runs, brings the window
// to the front for the hand-overs since the last time, and gives it the
// oldest file kept.
// The file goes from a turn of the main loop of its own, so code that opens
// a modal loop right after another ended (two boxes in a row) never has it
// arrive inside the second.
void Deliver() {
    // Raising the window under an open box would take the keyboard from the
    // box: that waits for the box to close too.
    if (g_delivering || ModalLoopsRunning() > 0) return;
    bool raise;
    {
        std::lock_guard<std::mutex> hold(g_waiting.lock);
        raise = g_waiting.raise;
        g_waiting.raise = false;
    }
    if (raise) HandFilesToWindow({}, false);
    if (g_deliveryScheduled) return;
    g_deliveryScheduled = true;
    QTimer::singleShot(0, [] {
        g_deliveryScheduled = false;
        DeliverNow();
    });
}

void DeliverNow() {
    if (g_delivering || ModalLoopsRunning() > 0) return;
    std::string next;
    {
        std::lock_guard<std::mutex> hold(g_waiting.lock);
        if (g_waiting.files.empty()) return;
        next = std::move(g_waiting.files.front());
        g_waiting.files.pop_front();
    }
    // The window handles it at once, as a sent message: when the call
    // returns, it is done with the file (and any box it showed is closed).
    g_delivering = true;
    const bool taken = HandFilesToWindow({next}, true);
    g_delivering = false;
    if (!taken) {
        // No window takes files yet: the file waits for one.
        std::lock_guard<std::mutex> hold(g_waiting.lock);
        if (g_waiting.files.size() < kFilesKept) g_waiting.files.push_front(std::move(next));
        return;
    }
    Deliver();
}

// ---------------------------------------------------------------- the reader

struct Peer {
    int fd;
    std::string bytes;
    Clock::time_point deadline;
};

class Listener {
public:
    bool Start(const std::string& programName);
    void Stop();
    bool Running() const { return fd_ >= 0; }
    void Wake() {
        const uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
    }

private:
    void Read();
    // A whole message from a peer: kept when it is one, and answered.
    void Take(Peer& peer);

    int fd_ = -1;
    int stopFd_ = -1;  // written to end the reader
    int wakeFd_ = -1;  // written when something waits for the window's thread
    std::string path_;
    std::string display_;
    std::thread reader_;
    QSocketNotifier* notifier_ = nullptr;
};

Listener& g_listener = *new Listener;  // never destroyed, as the queue
// The program whose instance lock this process took as the first instance.
std::optional<std::string> g_lockHolder;

bool Listener::Start(const std::string& programName) {
    if (fd_ >= 0) return true;
    display_ = DisplayIdentity();
    // No launch could see this instance's window: it takes none.
    if (display_.empty()) return false;
    sockaddr_un addr{};
    if (!SocketAddress(programName, true, &addr, &path_)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // The caller holds the instance lock, so a socket left here is from an
    // instance that is gone.
    ::unlink(path_.c_str());
    mode_t old = ::umask(0177);
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (rc != 0 || ::listen(fd, SOMAXCONN) != 0 || stop < 0 || wake < 0) {
        for (int f : {fd, stop, wake})
            if (f >= 0) ::close(f);
        if (rc == 0) ::unlink(path_.c_str());
        return false;
    }
    fd_ = fd;
    stopFd_ = stop;
    wakeFd_ = wake;
    notifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] {
        uint64_t count;
        (void)!::read(wakeFd_, &count, sizeof count);
        Deliver();
    });
    try {
        reader_ = std::thread([this] { Read(); });
    } catch (const std::system_error&) {
        Stop();
        return false;
    }
    return true;
}

void Listener::Stop() {
    if (fd_ < 0) return;
    if (reader_.joinable()) {
        const uint64_t one = 1;
        (void)!::write(stopFd_, &one, sizeof one);
        reader_.join();
    }
    delete notifier_;
    notifier_ = nullptr;
    ::close(fd_);
    ::unlink(path_.c_str());
    ::close(stopFd_);
    ::close(wakeFd_);
    fd_ = stopFd_ = wakeFd_ = -1;
    std::lock_guard<std::mutex> hold(g_waiting.lock);
    g_waiting.files.clear();
    g_waiting.raise = false;
}

void Listener::Read() {
    std::vector<Peer> peers;
    std::vector<pollfd> polled;
    for (;;) {
        polled.clear();
        polled.push_back({stopFd_, POLLIN, 0});
        // A full table leaves later peers in the backlog until one ends.
        polled.push_back({peers.size() < kPeersAtOnce ? fd_ : -1, POLLIN, 0});
        Clock::time_point soonest = Clock::time_point::max();
        for (const Peer& p : peers) {
            polled.push_back({p.fd, POLLIN, 0});
            if (p.deadline < soonest) soonest = p.deadline;
        }
        int rc = ::poll(polled.data(), polled.size(), peers.empty() ? -1 : MillisecondsLeft(soonest));
        if (rc < 0 && errno != EINTR) break;
        if (rc > 0 && polled[0].revents) break;
        // Peers first: their entries of the table are the ones just polled.
        for (size_t i = 0; i < peers.size(); ++i) {
            if (rc <= 0 || !(polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Peer& p = peers[i];
            char buf[4096];
            for (;;) {
                ssize_t n = ::read(p.fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno == EAGAIN) break;
                if (n == 0) Take(p);
                if (n <= 0 || p.bytes.size() + static_cast<size_t>(n) > kMaxMessage) {
                    ::close(p.fd);
                    p.fd = -1;
                    break;
                }
                p.bytes.append(buf, static_cast<size_t>(n));
            }
        }
        const Clock::time_point now = Clock::now();
        for (Peer& p : peers)
            if (p.fd >= 0 && p.deadline <= now) {
                ::close(p.fd);
                p.fd = -1;
            }
        std::erase_if(peers, [](const Peer& p) { return p.fd < 0; });
        while (rc > 0 && (polled[1].revents & POLLIN) && peers.size() < kPeersAtOnce) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0) break;
            if (!SameUser(c)) {
                ::close(c);
                continue;
            }
            try {
                peers.push_back({c, std::string(), Clock::now() + kMessageDeadline});
            } catch (const std::bad_alloc&) {
                ::close(c);
                break;
            }
        }
    }
    for (const Peer& p : peers) ::close(p.fd);
}

void Listener::Take(Peer& peer) {
    std::string path;
    if (!ReadHandOver(peer.bytes, display_, &path)) return;
    {
        std::lock_guard<std::mutex> hold(g_waiting.lock);
        g_waiting.raise = true;
        if (!path.empty()) {
            if (g_waiting.files.size() >= kFilesKept) g_waiting.files.pop_front();
            g_waiting.files.push_back(std::move(path));
        }
    }
    Wake();
    (void)!::send(peer.fd, &kTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// A connected, non-blocking socket to the running instance within the
// deadline; -1 when nobody listens or nobody takes the call in time.
int Connect(const sockaddr_un& addr, Clock::time_point deadline) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno == EINPROGRESS) {
            int err = 0;
            socklen_t len = sizeof err;
            if (WaitReady(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                return fd;
            break;
        }
        // A full backlog: the instance is busy or stopped; tried again until
        // the deadline.
        if (errno != EAGAIN || Clock::now() + kRetryConnect >= deadline) break;
        std::this_thread::sleep_for(kRetryConnect);
    }
    ::close(fd);
    return -1;
}

bool WriteAll(int fd, const char* data, size_t size, Clock::time_point deadline) {
    while (size > 0) {
        if (!WaitReady(fd, POLLOUT, deadline)) return false;
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void DeliverAfterModalLoops() {
    if (g_listener.Running()) Deliver();
}

}  // namespace

bool ReadHandOver(std::string_view message, std::string_view display, std::string* path) {
    if (message.size() > kMaxMessage || display.empty()) return false;
    const size_t nul = message.find('\0');
    if (nul == std::string_view::npos || message.substr(0, nul) != display) return false;  // another display's
    const std::string_view named = message.substr(nul + 1);
    // A relative path would be read against this instance's folder, not the
    // sender's; a NUL would cut the path short.
    if (named.find('\0') != std::string_view::npos || (!named.empty() && named[0] != '/')) return false;
    path->assign(named);
    return true;
}

void ListenForLaterLaunches(const std::string& programName) {
    g_lockHolder = programName;
    if (g_listener.Start(programName)) SetModalLoopsEndedHook(DeliverAfterModalLoops);
}

void StopListening() {
    SetModalLoopsEndedHook(nullptr);
    g_listener.Stop();
    // From here on a launch finds nobody to hand over to: it must be free to
    // start as the first instance, not wait for one that no longer listens.
    if (g_lockHolder) ReleaseInstanceLock(*g_lockHolder);
    g_lockHolder.reset();
}

void HandOverWindowReady() { DeliverAfterModalLoops(); }

bool HandOverToRunningInstance(const std::string& programName, const std::string& commandLine) {
    const Clock::time_point deadline = Clock::now() + kLaunchDeadline;
    std::string path = commandLine;
    if (!path.empty() && path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return false;
        path = std::string(cwd) + "/" + path;
    }
    const std::string display = DisplayIdentity();
    if (display.empty() || display.size() > kMaxDisplay) return false;
    std::string message = display;
    message += '\0';
    message += path;
    if (message.size() > kMaxMessage) return false;
    sockaddr_un addr{};
    std::string socketPath;
    if (!SocketAddress(programName, false, &addr, &socketPath)) return false;
    int fd = Connect(addr, deadline);
    if (fd < 0) return false;
    bool ok = SameUser(fd) && WriteAll(fd, message.data(), message.size(), deadline) && ::shutdown(fd, SHUT_WR) == 0;
    char reply = 0;
    while (ok) {
        if (!WaitReady(fd, POLLIN, deadline)) {
            ok = false;
            break;
        }
        ssize_t n = ::read(fd, &reply, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        ok = n == 1 && reply == kTaken;
        break;
    }
    ::close(fd);
    return ok;
}

}  // namespace plat
