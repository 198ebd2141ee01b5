// The program's one message queue: posting, sending, fetching, dispatching.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clamp.h"
#include "user/loop.h"
#include "user/window.h"
#include "observer.h"

namespace plat {
namespace {

// A queued message, and for input the shift keys held when it was made.
struct Queued : MSG {
    Queued(const MSG& m, unsigned held = kNotInput) : MSG(m), shifts(held) {}
    static constexpr unsigned kNotInput = ~0u;
    unsigned shifts;
};
std::deque<Queued> g_queue;

// The queue belongs to the thread that runs the windows. Another thread's
// post waits here, under a lock of its own, until that thread takes it in:
// whenever it looks at the queue, and at once through an event of Qt's,
// which also wakes a loop that sleeps. Nothing else of the queue is touched
// off that thread.
std::thread::id g_queueThread = std::this_thread::get_id();
std::mutex g_crossLock;
std::vector<MSG> g_crossPosted;
std::atomic<bool> g_crossWaiting{false};
// The shift keys of the input message handed out last.
unsigned g_inputShifts = 0;

void HandedOut(const Queued& q) {
    if (q.shifts != Queued::kNotInput) g_inputShifts = q.shifts;
}
bool g_quitPosted = false;
int16_t g_quitCode = 0;
DWORD g_lastMessageTime = 0;
// Qt loops of ours that are running with no GetMessage of ours inside them.
int g_qtModalDepth = 0;
bool g_drainScheduled = false;
// Qt loops of ours running at all, and our widget handlers running.
int g_qtScopes = 0;
int g_eventScopes = 0;
std::vector<QPointer<QWidget>> g_doomed;
QApplication* g_application = nullptr;  // the one EnsureApplication made

DWORD Now() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

POINT CursorPoint() {
    if (!QCoreApplication::instance()) return POINT{0, 0};
    QPoint p = QCursor::pos();
    return POINT{Clamp16(p.x()), Clamp16(p.y())};
}

// A window filter takes the window's children along, as dialogs need.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd != 0 && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// Moves what other threads posted to the queue, in the order they posted
// it; a message for a window destroyed meanwhile is dropped, as its post
// would have been refused.
void TakeInCrossPosts() {
    if (!g_crossWaiting.load(std::memory_order_acquire)) return;
    std::vector<MSG> posted;
    {
        std::lock_guard<std::mutex> hold(g_crossLock);
        posted.swap(g_crossPosted);
        g_crossWaiting.store(false, std::memory_order_relaxed);
    }
    for (const MSG& m : posted)
        if (m.hwnd == 0 || LookupWindow(m.hwnd)) g_queue.push_back(m);
}

bool TakeQueued(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
    TakeInCrossPosts();
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (!Matches(*it, hwnd, lo, hi)) continue;
        *out = *it;
        if (remove) {
            HandedOut(*it);
            g_queue.erase(it);
        }
        return true;
    }
    // WM_QUIT waits until everything before it has been handed out, and is
    // seen by any filter, as a loop must end whatever it waits for.
    if (g_quitPosted) {
        *out = MSG{0, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, Now(), CursorPoint()};
        if (remove) g_quitPosted = false;
        return true;
    }
    return false;
}

// The first shown window with a damaged client, parents before children.
HWND DamagedWindow(HWND filter) {
    for (HWND h : AllWindows()) {
        Window* w = LookupWindow(h);
        if (!w || !w->hasUpdate || w->destroying) continue;
        if (filter != 0 && h != filter && !IsChild(filter, h)) continue;
        if (!IsShownDeep(h)) continue;
        return h;
    }
    return 0;
}

bool TakePaint(MSG* out, HWND hwnd, UINT lo, UINT hi) {
    if (!(lo == 0 && hi == 0) && (WM_PAINT < lo || WM_PAINT > hi)) return false;
    HWND h = DamagedWindow(hwnd);
    if (!h) return false;
    *out = MSG{h, WM_PAINT, 0, 0, Now(), CursorPoint()};
    return true;
}

void ScheduleDrain() {
    if (g_drainScheduled || g_qtModalDepth == 0 || !QCoreApplication::instance()) return;
    g_drainScheduled = true;
    QTimer::singleShot(0, [] {
        g_drainScheduled = false;
        if (g_qtModalDepth > 0) DispatchPending();
    });
}

// Our own loop takes over from any Qt loop around it for as long as it runs.
class OwnLoopScope {
public:
    OwnLoopScope() : saved_(g_qtModalDepth) { g_qtModalDepth = 0; }
    ~OwnLoopScope() {
        g_qtModalDepth = saved_;
        ScheduleDrain();
    }

private:
    int saved_;
};

bool WidgetsIdle() { return g_qtScopes == 0 && g_eventScopes == 0; }

void FlushDoomedWidgets() {
    if (g_doomed.empty() || !WidgetsIdle()) return;
    std::vector<QPointer<QWidget>> doomed;
    doomed.swap(g_doomed);
    for (QPointer<QWidget>& w : doomed) delete w.data();
}

}  // namespace

QtEventScope::QtEventScope() { ++g_eventScopes; }
QtEventScope::~QtEventScope() { --g_eventScopes; }

void DeleteWidgetSoon(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    if (WidgetsIdle()) {
        delete widget;
        return;
    }
    g_doomed.emplace_back(widget);
}

void EnsureApplication(const char* programName) {
    if (QCoreApplication::instance()) return;
    g_queueThread = std::this_thread::get_id();
    // Without any display there is nobody to show windows to: rather than
    // fail to start, the program runs on Qt's offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static std::string name;
    name = programName && *programName ? programName : "platform";
    static char* argv[] = {nullptr, nullptr};
    argv[0] = name.data();
    g_application = new QApplication(argc, argv);  // until the program's entry ends it
    // Qt spreads any fill taller than about a hundred lines over its thread
    // pool, one thread per processor. What Qt fills for us is scroll bars a
    // few pixels wide (window pixels are copied, not filled), where starting
    // and waking those threads costs several times the fill itself; one
    // helper thread is enough.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

void EndApplication() {
    if (!g_application || QCoreApplication::instance() != g_application) return;
    FlushDoomedWidgets();
    // Its destructor is where Qt offers what the program left on the
    // clipboard to a clipboard manager, so the copy outlives the program.
    delete g_application;
    g_application = nullptr;
}

void QueueChanged() {
    if (!QCoreApplication::instance()) return;
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
    ScheduleDrain();
}

void PurgeQueue(HWND hwnd) {
    TakeInCrossPosts();
    std::erase_if(g_queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    unsigned held = 0;
    if (GetKeyState(VK_SHIFT) < 0) held |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) held |= MK_CONTROL;
    if (GetKeyState(VK_MENU) < 0) held |= kAltHeld;
    g_queue.push_back(Queued(MSG{hwnd, msg, wParam, lParam, Now(), CursorPoint()}, held));
    QueueChanged();
}

unsigned InputShifts() { return g_inputShifts; }

bool NobodyCanAnswer() {
    EnsureApplication();
    Observer* o = TheObserver();
    return !(o && o->Driving()) && QGuiApplication::platformName() == QLatin1String("offscreen");
}

void DispatchPending() {
    MSG m;
    // Bounded, so a window that keeps posting to itself cannot hold a Qt loop.
    for (int n = 0; n < 10000; ++n) {
        TakeInCrossPosts();
        if (!g_queue.empty()) {
            m = g_queue.front();
            HandedOut(g_queue.front());
            g_queue.pop_front();
        } else if (!TakePaint(&m, 0, 0, 0)) {
            return;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

QtModalScope::QtModalScope() : savedDepth_(g_qtModalDepth) {
    ++g_qtModalDepth;
    ++g_qtScopes;
    if (Observer* o = TheObserver()) o->QtLoopBegins();
    if (!g_queue.empty() || DamagedWindow(0)) ScheduleDrain();
}

QtModalScope::~QtModalScope() {
    if (Observer* o = TheObserver()) o->QtLoopEnds();
    g_qtModalDepth = savedDepth_;
    --g_qtScopes;
}

void DrainQueue() {
    EnsureApplication();
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        FlushDoomedWidgets();
        bool idle = true;
        MSG m;
        while (TakeQueued(&m, 0, 0, 0, false) && m.message != WM_QUIT) {
            TakeQueued(&m, 0, 0, 0, true);
            TranslateMessage(&m);
            DispatchMessage(&m);
            idle = false;
        }
        while (TakePaint(&m, 0, 0, 0)) {
            DispatchMessage(&m);
            idle = false;
        }
        if (idle) return;
    }
}

void ClearQueue() {
    TakeInCrossPosts();
    g_queue.clear();
    g_quitPosted = false;
}

bool TakeQuit(int16_t* code) {
    if (!g_quitPosted) return false;
    if (code) *code = g_quitCode;
    g_quitPosted = false;
    return true;
}

bool NothingPending() {
    TakeInCrossPosts();
    return g_queue.empty() && !g_quitPosted && !DamagedWindow(0);
}

bool InQtLoop() { return g_qtModalDepth > 0; }

}  // namespace plat

using namespace plat;

extern "C" {

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : AllWindows()) {
            Window* w = LookupWindow(h);
            if (w && IsTopLevel(*w) && !w->destroying && w->proc) w->proc(h, msg, wParam, lParam);
        }
        return 0;
    }
    Window* w = LookupWindow(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (std::this_thread::get_id() != g_queueThread) {
        // From another thread: the window is looked up once the message is
        // taken in, and the cursor is not asked for (only that thread may).
        // A broadcast is not taken from other threads.
        if (hwnd == HWND_BROADCAST) return FALSE;
        {
            std::lock_guard<std::mutex> hold(g_crossLock);
            g_crossPosted.push_back(MSG{hwnd, msg, wParam, lParam, Now(), POINT{0, 0}});
            g_crossWaiting.store(true, std::memory_order_release);
        }
        // Qt's posted events are safe to make on any thread and wake the
        // loop that waits for them; the call runs on the windows' thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [] {
                    TakeInCrossPosts();
                    QueueChanged();
                },
                Qt::QueuedConnection);
        return TRUE;
    }
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : AllWindows()) {
            Window* w = LookupWindow(h);
            if (w && IsTopLevel(*w) && !w->destroying)
                g_queue.push_back(MSG{h, msg, wParam, lParam, Now(), CursorPoint()});
        }
        QueueChanged();
        return TRUE;
    }
    // hwnd 0 is a message to the program itself: GetMessage hands it out and
    // DispatchMessage drops it.
    if (hwnd != 0 && !LookupWindow(hwnd)) return FALSE;
    g_queue.push_back(MSG{hwnd, msg, wParam, lParam, Now(), CursorPoint()});
    QueueChanged();
    return TRUE;
}

void PostQuitMessage(int16_t exitCode) {
    g_quitPosted = true;
    g_quitCode = exitCode;
    QueueChanged();
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT msgMin, UINT msgMax, UINT removeFlags) {
    if (!msg) return FALSE;
    OwnLoopScope own;
    bool remove = (removeFlags & PM_REMOVE) != 0;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (TakeQueued(msg, hwnd, msgMin, msgMax, remove) || TakePaint(msg, hwnd, msgMin, msgMax)) {
        g_lastMessageTime = msg->time;
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT msgMin, UINT msgMax) {
    if (!msg) return FALSE;
    EnsureApplication();
    OwnLoopScope own;
    FlushDoomedWidgets();
    for (;;) {
        if (TakeQueued(msg, hwnd, msgMin, msgMax, true)) break;
        // Input that Qt holds comes before paints, as on Windows.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (TakeQueued(msg, hwnd, msgMin, msgMax, true)) break;
        if (TakePaint(msg, hwnd, msgMin, msgMax)) break;
        // A test that drives the program keeps the loop turning.
        if (Observer* o = TheObserver(); o && o->Idle()) continue;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    g_lastMessageTime = msg->time;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN)) return FALSE;
    WPARAM vk = msg->wParam;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int ch = -1;
    if (vk >= 'A' && vk <= 'Z') {
        ch = ctrl ? static_cast<int>(vk - 'A' + 1) : (shift ? static_cast<int>(vk) : static_cast<int>(vk) + 32);
    } else if (vk >= '0' && vk <= '9' && !shift && !ctrl) {
        ch = static_cast<int>(vk);
    } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB) {
        ch = static_cast<int>(vk);
    }
    if (ch < 0) return FALSE;
    // Straight to the front: the character belongs right after its key.
    g_queue.push_front(MSG{msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam, msg->time, msg->pt});
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || msg->hwnd == 0) return 0;
    Window* w = LookupWindow(msg->hwnd);
    if (!w || !w->proc) return 0;
    LRESULT r = w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A procedure that ignored the paint must not get it again forever.
        if (Window* again = LookupWindow(msg->hwnd)) ValidateRect(again->hwnd, nullptr);
    }
    return r;
}

DWORD GetMessageTime(void) { return g_lastMessageTime; }
DWORD GetTickCount(void) { return Now(); }

}  // extern "C"
