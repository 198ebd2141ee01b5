#include "document/testing/asidetest.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "document/tuning.h"

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
bool g_hold = false;
int g_waiting = 0;
// Counts the window's thread waited for or stopped before their thread
// passed the hold, and counts that passed it before that: the one side
// meets the other once, so an address used again starts afresh.
std::set<const void*> g_released;
std::set<const void*> g_passed;

void HoldBegins(const void* count) {
    std::unique_lock<std::mutex> lock(g_lock);
    ++g_waiting;
    g_changed.wait(lock, [count] { return !g_hold || g_released.count(count) != 0; });
    --g_waiting;
    if (g_released.erase(count) == 0) g_passed.insert(count);
}

void HoldAwaited(const void* count) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_passed.erase(count) != 0) return;
    g_released.insert(count);
    g_changed.notify_all();
}

}  // namespace

void CountTest_Aside(int64_t fromBytes, int32_t firstLines) {
    g_walkTuning.asideFromBytes = fromBytes > 0 ? fromBytes : 0;
    g_walkTuning.asideFirstLines = firstLines > 0 ? firstLines : 0;
}

void CountTest_ConvertedHead(int64_t headBytes) { g_walkTuning.asideHeadBytes = headBytes > 0 ? headBytes : 0; }

void CountTest_HoldAside(bool hold) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_hold = hold;
        g_changed.notify_all();
    }
    // Installed once and kept: a count that runs may look at them.
    if (hold && !g_walkTuning.asideBegins) {
        g_walkTuning.asideBegins = HoldBegins;
        g_walkTuning.asideAwaited = HoldAwaited;
    }
}

bool CountTest_AsideHeld() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_waiting > 0;
}
