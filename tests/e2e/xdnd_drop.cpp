// Drops addresses on a window as a file manager does, through the XDND
// protocol: xdnd_drop WINDOW URI... (WINDOW as a decimal or 0x number).
// Exit code 0 when the target took the drop, 2 when it refused it, 1 when
// the protocol could not be run to its end.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Display* dpy = nullptr;
Window source = 0;
Atom aAware, aEnter, aPosition, aStatus, aDrop, aFinished, aLeave, aSelection, aActionCopy, aUriList, aTargets;
std::string payload;

// The top-level window that carries XdndAware: the window itself or an
// ancestor (a window manager's frame lies above it, not below).
Window AwareWindow(Window w, long* version) {
    for (Window cur = w; cur;) {
        Atom type;
        int format;
        unsigned long n, rest;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, cur, aAware, 0, 1, False, AnyPropertyType, &type, &format, &n, &rest, &data) ==
                Success &&
            data && n == 1) {
            *version = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
            return cur;
        }
        if (data) XFree(data);
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, cur, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        cur = parent == root ? 0 : parent;
    }
    return 0;
}

void Send(Window target, Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XFlush(dpy);
}

void AnswerSelection(const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = r.property ? r.property : r.target;
    if (r.target == aTargets) {
        Atom targets[2] = {aTargets, aUriList};
        XChangeProperty(dpy, r.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets), 2);
    } else if (r.target == aUriList) {
        XChangeProperty(dpy, r.requestor, reply.xselection.property, aUriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(payload.data()), static_cast<int>(payload.size()));
    } else {
        reply.xselection.property = None;
    }
    XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
    XFlush(dpy);
}

// Handles events until a client message of that type arrives (true) or
// the time runs out (false); selection requests are answered meanwhile.
bool Await(Atom type, XClientMessageEvent* out, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == SelectionRequest) AnswerSelection(e.xselectionrequest);
            if (e.type == ClientMessage && e.xclient.message_type == type) {
                *out = e.xclient;
                return true;
            }
        }
        // Sleeps until the server sends something, or the time is up.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    }
    return false;
}

// A timestamp of the server, from a property change of our own.
Time ServerTime() {
    XChangeProperty(dpy, source, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XWindowEvent(dpy, source, PropertyChangeMask, &e);
    return e.xproperty.time;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: xdnd_drop WINDOW URI...\n");
        return 1;
    }
    dpy = XOpenDisplay(nullptr);
    if (!dpy) return 1;
    Window target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    for (int i = 2; i < argc; ++i) payload += std::string(argv[i]) + "\r\n";
    aAware = XInternAtom(dpy, "XdndAware", False);
    aEnter = XInternAtom(dpy, "XdndEnter", False);
    aPosition = XInternAtom(dpy, "XdndPosition", False);
    aStatus = XInternAtom(dpy, "XdndStatus", False);
    aDrop = XInternAtom(dpy, "XdndDrop", False);
    aFinished = XInternAtom(dpy, "XdndFinished", False);
    aLeave = XInternAtom(dpy, "XdndLeave", False);
    aSelection = XInternAtom(dpy, "XdndSelection", False);
    aActionCopy = XInternAtom(dpy, "XdndActionCopy", False);
    aUriList = XInternAtom(dpy, "text/uri-list", False);
    aTargets = XInternAtom(dpy, "TARGETS", False);

    long version = 0;
    Window aware = AwareWindow(target, &version);
    if (!aware) {
        std::fprintf(stderr, "xdnd_drop: the window takes no drops\n");
        return 1;
    }
    if (version > 5) version = 5;
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    source = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                           CWEventMask, &attrs);
    Time now = ServerTime();
    XSetSelectionOwner(dpy, aSelection, source, now);

    // The middle of the target, on the screen.
    XWindowAttributes wa{};
    XGetWindowAttributes(dpy, aware, &wa);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, aware, DefaultRootWindow(dpy), wa.width / 2, wa.height / 2, &x, &y, &child);

    Send(aware, aEnter, version << 24, static_cast<long>(aUriList), 0, 0);
    Send(aware, aPosition, 0, (static_cast<long>(x) << 16) | (y & 0xFFFF), static_cast<long>(now),
         static_cast<long>(aActionCopy));
    XClientMessageEvent status{};
    if (!Await(aStatus, &status, 10)) {
        std::fprintf(stderr, "xdnd_drop: no status from the target\n");
        return 1;
    }
    if (!(status.data.l[1] & 1)) {
        Send(aware, aLeave, 0, 0, 0, 0);
        // Closing waits until the server has handled the leave, so a drag
        // that a next program starts cannot overtake it.
        XCloseDisplay(dpy);
        return 2;
    }
    Send(aware, aDrop, 0, static_cast<long>(now), 0, 0);
    XClientMessageEvent finished{};
    if (!Await(aFinished, &finished, 10)) {
        std::fprintf(stderr, "xdnd_drop: the target never finished\n");
        return 1;
    }
    // Version 5 says whether the drop was taken.
    bool taken = version < 5 || (finished.data.l[1] & 1);
    XDestroyWindow(dpy, source);
    XCloseDisplay(dpy);
    return taken ? 0 : 2;
}
