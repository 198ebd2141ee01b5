// The dragged area copied as a person copies it: the viewer under a private X
// server, the mouse and keys from xdotool, the clipboard read by xclip, the
// saved file read by Python's PIL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <X11/Xlib.h>

#include "xsession.h"

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::string>;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Sh(const Env& env, const std::vector<std::string>& argv, int* code = nullptr) {
    std::string out;
    int c = xsession::Run(argv, env, &out);
    if (code) *code = c;
    return out;
}

// Where the window's top-left corner is on the screen.
bool WindowOrigin(const Env& env, const std::string& window, int* x, int* y) {
    std::istringstream in(Sh(env, {"xdotool", "getwindowgeometry", "--shell", window}));
    std::string line;
    bool gotX = false, gotY = false;
    while (std::getline(in, line)) {
        if (line.rfind("X=", 0) == 0) *x = std::stoi(line.substr(2)), gotX = true;
        if (line.rfind("Y=", 0) == 0) *y = std::stoi(line.substr(2)), gotY = true;
    }
    return gotX && gotY;
}

// Drags with the left button over the window from (x1, y1) to (x2, y2).
void Drag(const Env& env, const std::string& window, int x1, int y1, int x2, int y2) {
    auto s = [](int v) { return std::to_string(v); };
    Sh(env, {"xdotool", "mousemove", "--window", window, s(x1), s(y1)});
    Pause(150);
    Sh(env, {"xdotool", "mousedown", "1"});
    Pause(100);
    Sh(env, {"xdotool", "mousemove", "--window", window, s((x1 + x2) / 2), s((y1 + y2) / 2)});
    Pause(100);
    Sh(env, {"xdotool", "mousemove", "--window", window, s(x2), s(y2)});
    Pause(100);
    Sh(env, {"xdotool", "mouseup", "1"});
    Pause(200);
}

// Opens the pop-up menu over the window and picks Copy, then the item.
void CopyCommand(const Env& env, const std::string& window, const char* mnemonic) {
    Sh(env, {"xdotool", "mousemove", "--window", window, "400", "300"});
    Sh(env, {"xdotool", "click", "3"});
    Pause(600);
    Sh(env, {"xdotool", "key", "c"});
    Pause(300);
    Sh(env, {"xdotool", "key", mnemonic});
    Pause(600);
}

// Starts the viewer on the sample text; its pid and its window once shown.
void StartViewer(const Env& env, const fs::path& home, pid_t* viewer, std::string* window) {
    *viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", ORVANE_SAMPLE_GB}, env, (home / "viewer.log").string());
    ASSERT_GT(*viewer, 0);
    int code = -1;
    std::string found = Sh(env, {"xdotool", "search", "--sync", "--onlyvisible", "--name", " - "}, &code);
    ASSERT_EQ(code, 0) << "no viewer window appeared";
    *window = found.substr(0, found.find('\n'));
}

// Picks File, then Exit, from the pop-up menu.
void ExitCommand(const Env& env, const std::string& window) {
    Sh(env, {"xdotool", "mousemove", "--window", window, "400", "300"});
    Sh(env, {"xdotool", "click", "3"});
    Pause(500);
    Sh(env, {"xdotool", "key", "f"});
    Pause(300);
    Sh(env, {"xdotool", "key", "x"});
}

// Whether a clipboard manager has taken its selection on the display.
bool ManagerRunning(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    const bool owned = XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD_MANAGER", False)) != None;
    XCloseDisplay(dpy);
    return owned;
}

// Polls until `done` holds or the seconds pass.
template <typename F>
bool Within(double seconds, F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Pause(50);
    }
    return true;
}

// The system's Python, which has the distribution's PIL, before any other
// Python on the path.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool SameArea(const Env& env, const fs::path& shot, int x, int y, const fs::path& picture, std::string* why) {
    int code = -1;
    *why = Sh(env, {Python(), SAME_AREA, shot.string(), std::to_string(x), std::to_string(y), picture.string()}, &code);
    return code == 0;
}

}  // namespace

TEST(ExportEndToEnd, TheDraggedAreaGoesToTheClipboardAndToADibFileAsShown) {
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"xdotool", "import", "xclip", "python3"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed";
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";

    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-export-e2e", server.Display());
    const fs::path& home = sandbox.root;
    fs::create_directories(home / "out");
    const Env env = sandbox.env;

    pid_t viewer = -1;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartViewer(env, home, &viewer, &window));
    int code = -1;
    Pause(800);
    int wx = 0, wy = 0;
    ASSERT_TRUE(WindowOrigin(env, window, &wx, &wy));

    // The screen before anything is selected.
    const fs::path before = home / "before.png";
    Sh(env, {"import", "-window", "root", before.string()});

    // A band over the text, copied to the clipboard and read by another program.
    const int x1 = 40, y1 = 30, x2 = 330, y2 = 170;
    Drag(env, window, x2, y2, x1, y1);  // from the lower right: the corners come out of order
    CopyCommand(env, window, "l");
    std::string why;
    for (const char* type : {"png", "bmp"}) {
        const fs::path clip = home / (std::string("clip.") + type);
        Sh(env, {"sh", "-c", std::string("xclip -selection clipboard -t image/") + type + " -o > '" + clip.string() + "'"},
           &code);
        ASSERT_EQ(code, 0) << "the clipboard gives no image/" << type;
        EXPECT_TRUE(SameArea(env, before, wx + x1, wy + y1, clip, &why)) << type << ": " << why;
        EXPECT_NE(why.find(std::to_string(x2 - x1) + "x" + std::to_string(y2 - y1)), std::string::npos) << why;
    }

    // The same area saved under a name typed without an extension.
    Drag(env, window, x1, y1, x2, y2);
    CopyCommand(env, window, "d");
    Pause(500);
    const fs::path typed = home / "out" / "area";
    Sh(env, {"xdotool", "type", "--delay", "20", typed.string()});
    Pause(200);
    Sh(env, {"xdotool", "key", "Return"});
    const fs::path saved = home / "out" / "area.dib";
    for (int i = 0; i < 50 && !fs::exists(saved); ++i) Pause(100);
    ASSERT_TRUE(fs::exists(saved)) << "no " << saved << " was written";
    Pause(300);
    EXPECT_TRUE(SameArea(env, before, wx + x1, wy + y1, saved, &why)) << why;
    EXPECT_NE(why.find("BMP " + std::to_string(x2 - x1) + "x" + std::to_string(y2 - y1)), std::string::npos) << why;

    ExitCommand(env, window);
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10));
    if (!HasFailure()) fs::remove_all(home);
}

// A program that ends normally offers its clipboard to the clipboard
// manager on its way out, so the copy still pastes after the viewer is gone.
TEST(ExportEndToEnd, TheCopiedAreaStillPastesAfterTheViewerExits) {
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"xdotool", "import", "xclip", "python3", "dbus-run-session", "xfsettingsd"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed";
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-clipboard-e2e", server.Display());
    const fs::path& home = sandbox.root;
    const Env env = sandbox.env;

    // The settings daemon of a desktop holds the clipboard manager.
    pid_t manager = xsession::Spawn({"dbus-run-session", "--", "xfsettingsd", "--disable-wm-check"}, env,
                                    (home / "manager.log").string());
    ASSERT_GT(manager, 0);
    ASSERT_TRUE(Within(20, [&] { return ManagerRunning(server.Display()); })) << "no clipboard manager came up";

    pid_t viewer = -1;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartViewer(env, home, &viewer, &window));
    // A band over the text, copied (again, until the window has taken it).
    const int x1 = 40, y1 = 30, x2 = 330, y2 = 170;
    const fs::path copied = home / "copied.png", pasted = home / "pasted.png";
    auto paste = [&](const fs::path& to) {
        int c = -1;
        Sh(env, {"sh", "-c", "xclip -selection clipboard -t image/png -o > '" + to.string() + "'"}, &c);
        return c == 0 && fs::exists(to) && fs::file_size(to) > 0;
    };
    ASSERT_TRUE(Within(20, [&] {
        Drag(env, window, x1, y1, x2, y2);
        CopyCommand(env, window, "l");
        return paste(copied);
    })) << "the copy never reached the clipboard";

    ExitCommand(env, window);
    EXPECT_EQ(0, xsession::WaitFor(viewer, 20));
    ASSERT_TRUE(Within(10, [&] { return paste(pasted); })) << "the image went with the viewer";
    std::string why;
    EXPECT_TRUE(SameArea(env, copied, 0, 0, pasted, &why)) << why;
    EXPECT_NE(why.find(std::to_string(x2 - x1) + "x" + std::to_string(y2 - y1)), std::string::npos) << why;

    kill(manager, SIGTERM);
    xsession::WaitFor(manager, 5);
    if (!HasFailure()) fs::remove_all(home);
}
