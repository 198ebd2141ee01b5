// A private X server and child processes for tests and benchmarks that run
// the built programs as a person would. POSIX only; nothing of the layer.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace xsession {

inline bool HaveProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Environment of the current process with some variables replaced.
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        if (!changes.count(key)) env.push_back(entry);
    }
    for (const auto& [k, v] : changes) env.push_back(k + "=" + v);
    return env;
}

// A private home for one viewer run on a display: fresh configuration and
// runtime folders under the temporary folder, and the environment that puts
// the program there and on that display.
struct ViewerHome {
    std::filesystem::path root;
    std::vector<std::string> env;
};
inline ViewerHome MakeViewerHome(const std::string& name, const std::string& display) {
    namespace fs = std::filesystem;
    ViewerHome home;
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return home;
    home.root = pattern;
    fs::create_directories(home.root / "config");
    fs::create_directories(home.root / "run");
    fs::permissions(home.root / "run", fs::perms::owner_all);
    // The session bus is the one a SessionBus of the test would listen on
    // in the runtime folder, never the bus of whoever runs the tests: what
    // the viewer starts through it stays the test's, and ends with it.
    home.env = EnvironmentWith({{"DISPLAY", display},
                                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.root / "run" / "bus").string()},
                                {"QT_QPA_PLATFORM", "xcb"},
                                {"XDG_CONFIG_HOME", (home.root / "config").string()},
                                {"XDG_STATE_HOME", (home.root / "state").string()},
                                {"XDG_RUNTIME_DIR", (home.root / "run").string()}});
    return home;
}

// Starts argv[0] (searched in PATH) with that environment; output to
// outputPath when given, else inherited. Returns the pid, -1 on failure.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outputPath = "") {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (!outputPath.empty()) {
        int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

// Exit code of pid, or -1 when it did not end within the time (it is then
// killed) or ended by a signal. usage, when given, receives what the
// process used (its peak resident set, for one).
inline int WaitFor(pid_t pid, double seconds, struct rusage* usage = nullptr) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (true) {
        pid_t r = wait4(pid, &status, WNOHANG, usage);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Ends pid when it goes out of scope, whatever failed before: a program
// under test never outlives its test.
struct Reaper {
    explicit Reaper(pid_t p) : pid(p) {}
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;
    ~Reaper() { WaitFor(pid, 0); }
    pid_t pid;
};

// Runs a command to its end; its exit code (-1 on timeout) and output.
inline int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* output,
               double seconds = 20) {
    std::string pattern = (std::filesystem::temp_directory_path() / "xsession-out-XXXXXX").string();
    char* path = pattern.data();
    int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    pid_t pid = Spawn(argv, env, path);
    int code = WaitFor(pid, seconds);
    if (output) {
        output->clear();
        if (FILE* f = std::fopen(path, "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) output->append(buf, n);
            std::fclose(f);
        }
    }
    unlink(path);
    return code;
}

// Polls done() until it holds (true) or the time runs out (false).
inline bool WaitUntil(const std::function<bool()>& done, double seconds, int everyMs = 40) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
}

// An Xvfb server on a free display for the life of the object.
//
// Many tests start servers at once, and Xvfb's own search for a free display
// (-displayfd) races with itself under load: two servers can take one
// number, or one gives up. So the display is picked here, at random from a
// wide range, and counts as ours only once the server's lock file names our
// process and its socket takes connections; a server that ends first had a
// taken number, and another is tried.
class Server {
public:
    explicit Server(const char* geometry = "1280x1024x24") {
        // One engine for the process: servers made within the same second
        // must not try the same numbers.
        static std::mt19937 pick{std::random_device{}()};
        for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
            const int number = 200 + static_cast<int>(pick() % 30000);
            // Built in two steps: GCC 12 takes ":" + the number for an
            // overlapping copy (-Wrestrict).
            std::string display(1, ':');
            display.append(std::to_string(number));
            pid_ = fork();
            if (pid_ == 0) {
                int null = open("/dev/null", O_WRONLY);
                if (null >= 0) {
                    dup2(null, 1);
                    dup2(null, 2);
                }
                // -noreset: a desktop's server keeps running between programs;
                // one that resets whenever its last client leaves makes the
                // next program wait for it.
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", geometry, "-nolisten", "tcp", "-noreset",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid_ < 0) return;
            bool ended = false;
            bool up = WaitUntil(
                [&] {
                    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return ended = true;
                    return LockNames(number, pid_) && Accepts(number);
                },
                30, 20);
            if (up) {
                display_ = display;
            } else {
                if (!ended) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, nullptr, 0);
                }
                pid_ = -1;
            }
        }
    }
    ~Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            WaitFor(pid_, 5);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Ok() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }
    // Ends the server now, as a display that goes away under its programs.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        WaitFor(pid_, 5);
        pid_ = -1;
    }

private:
    // Whether the server's lock file names that process.
    static bool LockNames(int number, pid_t pid) {
        std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
        long named = 0;
        return lock >> named && named == pid;
    }
    // Whether the server's socket takes a connection.
    static bool Accepts(int number) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%d", number);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    }

    pid_t pid_ = -1;
    std::string display_;
};

// The key = value lines of a settings file, sections ignored.
inline std::map<std::string, std::string> IniKeys(const std::filesystem::path& ini) {
    std::map<std::string, std::string> keys;
    std::ifstream in(ini);
    std::string line;
    while (std::getline(in, line))
        if (auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    return keys;
}

// ---------------------------------------------------------------- waiting
// Nothing here waits a fixed time for the screen: every wait polls for the
// effect it expects until a deadline, so a busy machine only makes it slower.

// Runs xdotool with these arguments; whether it succeeded.
inline bool Xdo(const std::vector<std::string>& env, std::vector<std::string> args, std::string* output = nullptr) {
    std::string out;
    args.insert(args.begin(), "xdotool");
    return Run(args, env, output ? output : &out) == 0;
}

// The windows whose name (by "--name") or class (by "--class") matches the
// pattern now, visible ones only unless onlyVisible is false; none when the
// search failed, as xdotool's does when a window of the display is destroyed
// while it searches. Every window search of the tests goes through here.
inline std::vector<std::string> SearchWindows(const std::vector<std::string>& env, const std::string& pattern,
                                              const std::string& by = "--name", bool onlyVisible = true) {
    std::vector<std::string> args = {"search"};
    if (onlyVisible) args.push_back("--onlyvisible");
    args.insert(args.end(), {by, pattern});
    std::string out;
    std::vector<std::string> windows;
    if (!Xdo(env, args, &out)) return windows;
    std::istringstream list(out);
    for (std::string w; list >> w;) windows.push_back(w);
    return windows;
}

// The first visible window whose name matches, polling until the deadline;
// "" when none appeared. A failed search counts as "not yet": xdotool also
// fails when any window of the display is destroyed while it searches. The
// deadline is generous: with a busy loop on every core beside the tests, a
// program and its window manager took over 15 s to show a window.
inline std::string FindWindow(const std::vector<std::string>& env, const std::string& name, double seconds = 30) {
    std::string found;
    WaitUntil(
        [&] {
            const std::vector<std::string> windows = SearchWindows(env, name);
            found = windows.empty() ? "" : windows[0];
            return !found.empty();
        },
        seconds);
    return found;
}

// Whether no visible window of that name is left by the deadline. A search
// must fail twice in a row, so one that failed on a vanishing window of
// another name does not count as gone.
inline bool WindowGone(const std::vector<std::string>& env, const std::string& name, double seconds = 10) {
    int misses = 0;
    return WaitUntil(
        [&] {
            misses = SearchWindows(env, name).empty() ? misses + 1 : 0;
            return misses >= 2;
        },
        seconds);
}

// Waits until the window has the keyboard focus, so that keys typed next
// reach it and not the window it was opened from.
inline bool WaitForFocus(const std::vector<std::string>& env, const std::string& window, double seconds = 15) {
    return WaitUntil(
        [&] {
            std::string out;
            return Xdo(env, {"getwindowfocus"}, &out) && out.substr(0, out.find('\n')) == window;
        },
        seconds);
}

// The program's open pop-up menu levels: visible windows of its class that
// Qt names after the program alone (in _NET_WM_NAME; their WM_NAME is
// empty), where the main window and the dialogs carry captions. A failed
// search counts as none.
inline int CountMenus(const std::vector<std::string>& env, const std::string& windowClass = "orvane") {
    int menus = 0;
    for (const std::string& window : SearchWindows(env, windowClass, "--class")) {
        std::string name;
        // Qt names a menu after the program's class ("Orvane").
        if (Xdo(env, {"getwindowname", window}, &name) && name.size() == windowClass.size() + 1 &&
            strncasecmp(name.c_str(), windowClass.c_str(), windowClass.size()) == 0)
            ++menus;
    }
    return menus;
}

// Waits until exactly `count` menu levels show, so a key goes to the menu
// it is meant for. A count must be seen twice in a row, so a search that
// failed on a vanishing window does not pass for none.
inline bool WaitForMenus(const std::vector<std::string>& env, int count, double seconds = 15) {
    int seen = 0;
    return WaitUntil(
        [&] {
            seen = CountMenus(env) == count ? seen + 1 : 0;
            return seen >= 2;
        },
        seconds);
}

// A screenshot of the whole display, kept as a PNG to look at and read
// back through a plain PPM.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, rows top first
    bool Ok() const { return width > 0 && height > 0; }
    int At(int x, int y, int c) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
    bool IsRed(int x, int y) const { return At(x, y, 0) == 255 && At(x, y, 1) == 0 && At(x, y, 2) == 0; }
    bool IsWhite(int x, int y) const { return At(x, y, 0) == 255 && At(x, y, 1) == 255 && At(x, y, 2) == 255; }
    bool IsDark(int x, int y) const { return At(x, y, 0) + At(x, y, 1) + At(x, y, 2) < 200; }
    // Pixels of the whole screen for which the test holds.
    int Count(const std::function<bool(int, int)>& test) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += test(x, y) ? 1 : 0;
        return n;
    }
    // Pixels that differ from another screenshot of the same size.
    int Differences(const Screen& other) const {
        if (other.rgb.size() != rgb.size()) return width * height;
        int n = 0;
        for (size_t i = 0; i < rgb.size(); i += 3)
            n += (rgb[i] != other.rgb[i] || rgb[i + 1] != other.rgb[i + 1] || rgb[i + 2] != other.rgb[i + 2]) ? 1 : 0;
        return n;
    }
};

// The pixels of a picture file (a PNG), its alpha dropped; empty when it
// cannot be read.
inline Screen ReadScreen(const std::vector<std::string>& env, const std::filesystem::path& png) {
    std::string out;
    Screen s;
    std::filesystem::path ppm = png;
    ppm.replace_extension(".ppm");
    if (Run({"convert", png.string(), "-depth", "8", ppm.string()}, env, &out) != 0) return s;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> s.width >> s.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || s.width <= 0 || s.height <= 0) return Screen{};
    s.rgb.resize(static_cast<size_t>(s.width) * s.height * 3);
    in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size()));
    if (!in) return Screen{};
    std::error_code ec;
    std::filesystem::remove(ppm, ec);
    return s;
}

inline Screen Shoot(const std::vector<std::string>& env, const std::filesystem::path& png) {
    std::string out;
    if (Run({"import", "-window", "root", png.string()}, env, &out) != 0) return Screen{};
    return ReadScreen(env, png);
}

// Takes screenshots until one shows what shows() looks for, or the time
// runs out; the last one taken is left in *last (and in png) either way.
inline bool WaitForScreen(const std::vector<std::string>& env, const std::filesystem::path& png,
                          const std::function<bool(const Screen&)>& shows, Screen* last, double seconds = 15) {
    Screen s;
    bool seen = WaitUntil(
        [&] {
            s = Shoot(env, png);
            return s.Ok() && shows(s);
        },
        seconds, 100);
    if (last) *last = std::move(s);
    return seen;
}

// Waits until the screen differs from before in more than `pixels` pixels:
// a menu or window has appeared or gone.
inline bool WaitForChange(const std::vector<std::string>& env, const std::filesystem::path& png, const Screen& before,
                          int pixels, Screen* last = nullptr, double seconds = 15) {
    return WaitForScreen(
        env, png, [&](const Screen& s) { return s.Differences(before) > pixels; }, last, seconds);
}

// A window manager (openbox) on the display for the life of the object, so
// that windows get frames, stacking and focus as on a desktop. Ok() once it
// runs: it has set _NET_SUPPORTING_WM_CHECK on the root window.
class WindowManager {
public:
    explicit WindowManager(const std::vector<std::string>& env, const std::string& logPath = "/dev/null") {
        if (!HaveProgram("openbox")) return;
        pid_ = Spawn({"openbox", "--sm-disable"}, env, logPath);
        if (pid_ <= 0) return;
        running_ = WaitUntil(
            [&] {
                std::string out;
                return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env, &out) == 0 &&
                       out.find("window id #") != std::string::npos;
            },
            15);
    }
    ~WindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            WaitFor(pid_, 5);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Ok() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

// ---------------------------------------------------------------- ending
// Every server and daemon a test starts ends with the test, children and
// mounts included: a run leaves nothing behind on the machine.

// The mount points at or under folder (a file system in user space that a
// desktop service put in the runtime folder it was given).
inline std::vector<std::string> MountsUnder(const std::filesystem::path& folder) {
    std::vector<std::string> mounts;
    const std::string root = folder.string();
    std::ifstream info("/proc/self/mountinfo");
    for (std::string line; std::getline(info, line);) {
        // Field 5 is the mount point, with space, tab, newline and
        // backslash written as octal escapes.
        std::istringstream fields(line);
        std::string field, point;
        for (int i = 0; i < 5 && fields >> field; ++i) point = field;
        std::string path;
        for (size_t k = 0; k < point.size(); ++k) {
            if (point[k] == '\\' && k + 3 < point.size()) {
                path.push_back(static_cast<char>(std::stoi(point.substr(k + 1, 3), nullptr, 8)));
                k += 3;
            } else {
                path.push_back(point[k]);
            }
        }
        if (path == root || path.rfind(root + "/", 0) == 0) mounts.push_back(path);
    }
    return mounts;
}

// The live processes (zombies aside) whose environment or working folder
// names folder: what a test started with a home there, and whatever those
// started in turn. "pid command" each.
inline std::vector<std::string> ProcessesUnder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    const std::string root = folder.string();
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || std::stol(pid) == getpid()) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string statLine;
        std::getline(stat, statLine);
        const size_t close = statLine.rfind(')');
        if (close == std::string::npos || close + 2 >= statLine.size() || statLine[close + 2] == 'Z') continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::ostringstream text;
        text << environ.rdbuf();
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", ec);
        const std::string dir = ec ? "" : cwd.string();
        if (text.str().find(root) == std::string::npos && dir.rfind(root, 0) != 0) continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::string command;
        std::getline(cmdline, command, '\0');
        found.push_back(pid + " " + command);
    }
    return found;
}

// A D-Bus session bus of the test's own, listening in the runtime folder
// of env (unix:path=$XDG_RUNTIME_DIR/bus, where MakeViewerHome points its
// programs), for the life of the object. What the bus starts on demand (a
// settings store, the accessibility bus, virtual file systems and their
// mounts, portals) runs as its child in the process group it leads; End()
// ends that group, reaps it, and unmounts whatever is still mounted in the
// runtime folder. The test process adopts the orphans of that group, so
// none is left to a parent that would never reap it.
class SessionBus {
public:
    explicit SessionBus(const std::vector<std::string>& env, const std::string& logPath = "/dev/null") {
        for (const std::string& e : env)
            if (e.rfind("XDG_RUNTIME_DIR=", 0) == 0) runtime_ = e.substr(16);
        if (runtime_.empty()) return;
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        int fds[2];
        if (pipe(fds) != 0) return;
        // Made before the fork: the child of a threaded process only execs.
        std::vector<std::string> argv = {"dbus-daemon", "--session", "--nofork",
                                         "--address=unix:path=" + (runtime_ / "bus").string(),
                                         "--print-address=" + std::to_string(fds[1])};
        std::vector<char*> args, envp;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log >= 0) {
                dup2(log, 1);
                dup2(log, 2);
            }
            close(fds[0]);
            execvpe(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // Both sides set the group, so it is there before either goes on.
        setpgid(pid_, pid_);
        // The bus prints its address once it takes connections.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                if (read(fds[0], &c, 1) != 1) break;
                line.push_back(c);
            }
        }
        close(fds[0]);
        if (line.find('\n') != std::string::npos) address_ = line.substr(0, line.find('\n'));
    }
    ~SessionBus() { End(); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool Ok() const { return !address_.empty(); }
    const std::string& Address() const { return address_; }
    // env with this bus as the session bus.
    std::vector<std::string> Env(const std::vector<std::string>& env) const {
        std::vector<std::string> with;
        for (const std::string& e : env)
            if (e.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) with.push_back(e);
        with.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
        return with;
    }
    // Ends the bus and everything it started: asked first, then killed.
    void End() {
        if (pid_ <= 0) return;
        auto groupGone = [&] {
            while (waitpid(-pid_, nullptr, WNOHANG) > 0) {}
            return kill(-pid_, 0) != 0 && errno == ESRCH;
        };
        kill(-pid_, SIGTERM);
        if (!WaitUntil(groupGone, 5, 20)) {
            kill(-pid_, SIGKILL);
            WaitUntil(groupGone, 5, 20);
        }
        pid_ = -1;
        // A file system whose server was killed stays mounted, and nothing
        // can be removed under it until it is detached.
        for (const std::string& m : MountsUnder(runtime_)) {
            if (umount2(m.c_str(), MNT_DETACH) != 0) {
                std::string out;
                Run({"fusermount3", "-u", "-z", m}, EnvironmentWith({}), &out);
            }
        }
    }

private:
    std::filesystem::path runtime_;
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace xsession
