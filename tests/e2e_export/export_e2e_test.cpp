// The dragged area copied as a person copies it: the viewer under a private X
// server, the mouse and keys from xdotool, the clipboard read by xclip, the
// saved file read by Python's PIL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <X11/Xlib.h>

#include "support/xsession.h"

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::string>;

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
    // The server hands the program these events in order, so none waits
    // for the one before it.
    Sh(env, {"xdotool", "mousemove", "--window", window, s(x1), s(y1)});
    Sh(env, {"xdotool", "mousedown", "1"});
    Sh(env, {"xdotool", "mousemove", "--window", window, s((x1 + x2) / 2), s((y1 + y2) / 2)});
    Sh(env, {"xdotool", "mousemove", "--window", window, s(x2), s(y2)});
    Sh(env, {"xdotool", "mouseup", "1"});
}

// Opens the pop-up menu over the window and picks the item of a submenu,
// each key sent once the menu it goes to shows.
bool MenuCommand(const Env& env, const std::string& window, const char* submenu, const char* item) {
    Sh(env, {"xdotool", "mousemove", "--window", window, "400", "300"});
    Sh(env, {"xdotool", "click", "3"});
    if (!xsession::WaitForMenus(env, 1)) return false;
    Sh(env, {"xdotool", "key", submenu});
    if (!xsession::WaitForMenus(env, 2)) return false;
    Sh(env, {"xdotool", "key", item});
    return xsession::WaitForMenus(env, 0);
}

// Whether a clipboard manager has taken its selection on the display.
bool ManagerRunning(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    const bool owned = XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD_MANAGER", False)) != None;
    XCloseDisplay(dpy);
    return owned;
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

    pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", ORVANE_SAMPLE_GB}, env, (home / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    int code = -1;
    const std::string window = xsession::FindWindow(env, "Tulvex - ");
    ASSERT_FALSE(window.empty()) << "no viewer window appeared";
    int wx = 0, wy = 0;
    ASSERT_TRUE(WindowOrigin(env, window, &wx, &wy));

    // The screen before anything is selected, once the text shows and
    // nothing changes any more.
    const fs::path before = home / "before.png";
    xsession::Screen last;
    ASSERT_TRUE(xsession::WaitForScreen(
        env, before,
        [&](const xsession::Screen& s) {
            bool settled = s.Count([&](int x, int y) { return s.IsDark(x, y); }) > 20000 && s.Differences(last) == 0;
            last = s;
            return settled;
        },
        nullptr))
        << "the text did not show; see " << before;

    // A band over the text, copied to the clipboard and read by another program.
    const int x1 = 40, y1 = 30, x2 = 330, y2 = 170;
    Drag(env, window, x2, y2, x1, y1);  // from the lower right: the corners come out of order
    ASSERT_TRUE(MenuCommand(env, window, "c", "l")) << "the menu did not take to Clipboard";
    std::string why;
    for (const char* type : {"png", "bmp"}) {
        const fs::path clip = home / (std::string("clip.") + type);
        // The copy is done when the clipboard offers the image.
        xsession::WaitUntil(
            [&] {
                Sh(env,
                   {"sh", "-c",
                    std::string("xclip -selection clipboard -t image/") + type + " -o > '" + clip.string() + "'"},
                   &code);
                return code == 0;
            },
            15, 100);
        ASSERT_EQ(code, 0) << "the clipboard gives no image/" << type;
        EXPECT_TRUE(SameArea(env, before, wx + x1, wy + y1, clip, &why)) << type << ": " << why;
        EXPECT_NE(why.find(std::to_string(x2 - x1) + "x" + std::to_string(y2 - y1)), std::string::npos) << why;
    }

    // The same area saved under a name typed without an extension.
    Drag(env, window, x1, y1, x2, y2);
    ASSERT_TRUE(MenuCommand(env, window, "c", "d")) << "the menu did not take to File";
    const std::string saveDialog = xsession::FindWindow(env, "Save As");
    ASSERT_FALSE(saveDialog.empty()) << "no save dialog appeared";
    ASSERT_TRUE(xsession::WaitForFocus(env, saveDialog)) << "the save dialog did not take the keys";
    const fs::path typed = home / "out" / "area";
    Sh(env, {"xdotool", "type", "--delay", "20", typed.string()});
    Sh(env, {"xdotool", "key", "Return"});
    // The file appears whole: it is written aside and renamed into place.
    const fs::path saved = home / "out" / "area.dib";
    ASSERT_TRUE(xsession::WaitUntil([&] { return fs::exists(saved); }, 15, 100)) << "no " << saved << " was written";
    EXPECT_TRUE(SameArea(env, before, wx + x1, wy + y1, saved, &why)) << why;
    EXPECT_NE(why.find("BMP " + std::to_string(x2 - x1) + "x" + std::to_string(y2 - y1)), std::string::npos) << why;

    // File, then Exit, once the save dialog has gone.
    ASSERT_TRUE(xsession::WindowGone(env, "Save As"));
    ASSERT_TRUE(MenuCommand(env, window, "f", "x")) << "the menu did not take Exit";
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10));
    if (!HasFailure()) fs::remove_all(home);
}

// A program that ends normally offers its clipboard to the clipboard
// manager on its way out, so the copy still pastes after the viewer is gone.
TEST(ExportEndToEnd, TheCopiedAreaStillPastesAfterTheViewerExits) {
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"xdotool", "xclip", "python3", "dbus-daemon", "xfsettingsd"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed";
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-clipboard-e2e", server.Display());
    const fs::path& home = sandbox.root;
    // What the settings daemon and the viewer start through D-Bus (its
    // settings store, the accessibility bus, a desktop's virtual file
    // systems) runs on a bus of the test's own, and ends with it.
    xsession::SessionBus bus(sandbox.env, (home / "bus.log").string());
    ASSERT_TRUE(bus.Ok()) << "no session bus came up";
    const Env env = bus.Env(sandbox.env);

    // The settings daemon of a desktop holds the clipboard manager.
    pid_t manager = xsession::Spawn({"xfsettingsd", "--disable-wm-check"}, env, (home / "manager.log").string());
    ASSERT_GT(manager, 0);
    xsession::Reaper managerReaper(manager);
    ASSERT_TRUE(xsession::WaitUntil([&] { return ManagerRunning(server.Display()); }, 20))
        << "no clipboard manager came up";

    pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", ORVANE_SAMPLE_GB}, env, (home / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    const std::string window = xsession::FindWindow(env, "Tulvex - ");
    ASSERT_FALSE(window.empty()) << "no viewer window appeared";

    // A band over the text, copied until the clipboard offers it (the first
    // drag may come before the window takes the mouse).
    const int x1 = 40, y1 = 30, x2 = 330, y2 = 170;
    const fs::path copied = home / "copied.png", pasted = home / "pasted.png";
    auto paste = [&](const fs::path& to) {
        int c = -1;
        Sh(env, {"sh", "-c", "xclip -selection clipboard -t image/png -o > '" + to.string() + "'"}, &c);
        return c == 0 && fs::exists(to) && fs::file_size(to) > 0;
    };
    ASSERT_TRUE(xsession::WaitUntil(
        [&] {
            Drag(env, window, x1, y1, x2, y2);
            return MenuCommand(env, window, "c", "l") && xsession::WaitUntil([&] { return paste(copied); }, 2, 100);
        },
        20, 100))
        << "the copy never reached the clipboard";

    ASSERT_TRUE(MenuCommand(env, window, "f", "x")) << "the menu did not take Exit";
    EXPECT_EQ(0, xsession::WaitFor(viewer, 20));
    ASSERT_TRUE(xsession::WaitUntil([&] { return paste(pasted); }, 10, 100)) << "the image went with the viewer";
    std::string why;
    EXPECT_TRUE(SameArea(env, copied, 0, 0, pasted, &why)) << why;
    EXPECT_NE(why.find(std::to_string(x2 - x1) + "x" + std::to_string(y2 - y1)), std::string::npos) << why;

    kill(manager, SIGTERM);
    xsession::WaitFor(manager, 5);
    // Nothing the session started outlives it: no daemon, no mount.
    bus.End();
    EXPECT_EQ(xsession::ProcessesUnder(home), std::vector<std::string>{});
    EXPECT_EQ(xsession::MountsUnder(home), std::vector<std::string>{});
    if (!HasFailure()) fs::remove_all(home);
}

// While the viewer's exit waits for a clipboard manager that never answers
// (up to five seconds), a launch is not lost: the ending viewer has given up
// its lock, so the launch starts as the first and shows its file.
TEST(ExportEndToEnd, ALaunchWhileTheViewerWaitsForTheClipboardManagerShowsItsFile) {
    if (!xsession::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"xdotool", "xclip"}) ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed";
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    const xsession::ViewerHome sandbox = xsession::MakeViewerHome("orvane-silent-manager", server.Display());
    const fs::path& home = sandbox.root;
    const Env env = sandbox.env;

    // A clipboard manager that takes the selection and never reads a request.
    Display* silent = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(silent, nullptr);
    const Window own = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = XInternAtom(silent, "CLIPBOARD_MANAGER", False);
    XSetSelectionOwner(silent, manager, own, CurrentTime);
    XSync(silent, False);
    ASSERT_EQ(XGetSelectionOwner(silent, manager), own);

    pid_t viewer = xsession::Spawn({ORVANE_BIN_DIR "/orvane", ORVANE_SAMPLE_GB}, env, (home / "viewer.log").string());
    xsession::Reaper first(viewer);
    const std::string window = xsession::FindWindow(env, "Tulvex - ");
    ASSERT_FALSE(window.empty()) << "no viewer window appeared";
    const fs::path copied = home / "copied.png";
    ASSERT_TRUE(xsession::WaitUntil(
        [&] {
            Drag(env, window, 40, 30, 330, 170);
            int c = -1;
            auto paste = [&] {
                Sh(env, {"sh", "-c", "xclip -selection clipboard -t image/png -o > '" + copied.string() + "'"}, &c);
                return c == 0 && fs::exists(copied) && fs::file_size(copied) > 0;
            };
            return MenuCommand(env, window, "c", "l") && xsession::WaitUntil(paste, 2, 100);
        },
        20, 100))
        << "the copy never reached the clipboard";

    ASSERT_TRUE(MenuCommand(env, window, "f", "x")) << "the menu did not take Exit";
    ASSERT_TRUE(xsession::WindowGone(env, "^Tulvex - "));
    const fs::path other = home / "other.gb";
    fs::copy_file(ORVANE_SAMPLE_GB, other);
    pid_t launch = xsession::Spawn({ORVANE_BIN_DIR "/orvane", other.string()}, env, (home / "launch.log").string());
    xsession::Reaper second(launch);
    EXPECT_EQ(waitpid(viewer, nullptr, WNOHANG), 0) << "the first viewer ended before the launch: nothing was tried";
    EXPECT_FALSE(xsession::FindWindow(env, "^Tulvex - " + other.string() + "$").empty())
        << "the launch was lost while the first viewer ended";
    EXPECT_EQ(0, xsession::WaitFor(viewer, 20));
    XCloseDisplay(silent);
}
