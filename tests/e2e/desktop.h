// A desktop for the end-to-end tests: Xvfb with openbox, and one viewer
// run on it with its own home, process and window.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/xsession.h"

namespace fs = std::filesystem;

inline std::string Trimmed(const std::string& s) {
    size_t end = s.find_last_not_of(" \n\r\t");
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

inline std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::string out;
    xsession::Run(argv, env, &out);
    return Trimmed(out);
}

inline bool PollUntil(const std::function<bool()>& done, double seconds = 15) {
    return xsession::WaitUntil(done, seconds);
}

// Xvfb with openbox managing its windows.
class Desktop {
public:
    explicit Desktop(const char* geometry)
        : server_(geometry), wm_(xsession::EnvironmentWith({{"DISPLAY", server_.Display()}})) {}
    bool Ok() const { return server_.Ok() && wm_.Ok(); }
    const std::string& Display() const { return server_.Display(); }
    // The display goes away under its programs.
    void Stop() { server_.Stop(); }

private:
    xsession::Server server_;
    xsession::WindowManager wm_;
};

// One viewer run on the desktop: its home, its process, its window.
struct Viewer {
    xsession::ViewerHome home;
    fs::path dir;  // the files it is shown, in a folder of their own
    pid_t pid = -1;
    std::string window;

    Viewer(const std::string& name, const std::string& display) : home(xsession::MakeViewerHome(name, display)) {
        dir = home.root / "files";
        fs::create_directories(dir);
    }
    ~Viewer() {
        if (pid > 0) xsession::WaitFor(pid, 0);
    }
    fs::path Text(const std::string& name) const {
        fs::copy_file(ORVANE_SAMPLE_GB, dir / name, fs::copy_options::overwrite_existing);
        return dir / name;
    }
    // orvane with argv, run in dir; true once its window shows that caption.
    bool Start(const std::string& arg, const std::string& caption) {
        pid = xsession::Spawn(
            {"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", dir.string(), ORVANE_BIN_DIR "/orvane", arg}, home.env,
            (home.root / "viewer.log").string());
        if (pid <= 0) return false;
        window = xsession::FindWindow(home.env, "^" + caption + "$");
        // Keys go to the window only once the window manager has made it
        // the active one.
        return !window.empty() && PollUntil([&] { return Output({"xdotool", "getactivewindow"}, home.env) == window; });
    }
    std::string Caption() const { return Output({"xdotool", "getwindowname", window}, home.env); }
    bool CaptionBecomes(const std::string& want) const {
        return PollUntil([&] { return Caption() == want; });
    }
    void Keys(const std::string& keys) const {
        std::string out;
        std::istringstream list(keys);
        std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers"};
        for (std::string k; list >> k;) argv.push_back(k);
        xsession::Run(argv, home.env, &out);
    }
    // Ctrl+Q, and the exit code the viewer ends with (-1: it did not end).
    int Quit() {
        // Keys go to the active window, and after a dialog closes the window
        // manager gives the main window the focus back a moment later.
        PollUntil([&] { return Output({"xdotool", "getactivewindow"}, home.env) == window; }, 5);
        Keys("ctrl+q");
        int code = xsession::WaitFor(pid, 10);
        pid = -1;
        return code;
    }
    std::string Log() const {
        std::ifstream in(home.root / "viewer.log");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

inline bool HaveTools() {
    for (const char* tool :
         {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xclip", "xmodmap", "import", "convert", "identify",
          "wmctrl"})
        if (!xsession::HaveProgram(tool)) return false;
    return true;
}
