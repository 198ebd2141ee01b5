// A private X server and child processes for tests and benchmarks that run
// the built programs as a person would. POSIX only; nothing of the layer.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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
    home.root = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    fs::remove_all(home.root);
    fs::create_directories(home.root / "config");
    fs::create_directories(home.root / "run");
    fs::permissions(home.root / "run", fs::perms::owner_all);
    home.env = EnvironmentWith({{"DISPLAY", display},
                                {"QT_QPA_PLATFORM", "xcb"},
                                {"XDG_CONFIG_HOME", (home.root / "config").string()},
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
// killed) or ended by a signal.
inline int WaitFor(pid_t pid, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (true) {
        pid_t r = waitpid(pid, &status, WNOHANG);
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
    char path[] = "/tmp/xsession-out-XXXXXX";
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

// An Xvfb server on a free display for the life of the object.
class Server {
public:
    explicit Server(const char* geometry = "1280x1024x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            // -noreset: a desktop's server keeps running between programs;
            // one that resets whenever its last client leaves makes the next
            // program wait for it.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry, "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n > 0) display_ = std::string(":") + std::to_string(std::atoi(buf));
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

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace xsession
