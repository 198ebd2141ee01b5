// The test kit's observer, installed into the layer, and the hooks of loops,
// faults and counts that tests set through it.
#include "kit.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <thread>

#include "wintest/counts.h"
#include "wintest/gdi.h"
#include "wintest/kernel.h"

namespace wintest {
namespace {

const plat::LayerAccess* g_layer = nullptr;

// Installed before main runs in every program that links the kit's objects,
// so the windows a test makes first are seen as well.
const bool g_installedAtStart = (TheKit(), true);

}  // namespace

Kit& TheKit() {
    static auto* kit = new Kit;  // never destroyed: the layer may call it during exit
    static const bool installed = (g_layer = PlatformInstallObserver(kit), true);
    (void)installed;
    return *kit;
}

const plat::LayerAccess& Layer() {
    TheKit();
    return *g_layer;
}

bool Kit::Fail(plat::Fault fault) {
    std::lock_guard<std::mutex> hold(faultLock);
    int16_t& pending = faults[static_cast<int>(fault)];
    if (pending <= 0) return false;
    --pending;
    return true;
}

void Kit::DibHeaderCompleted(BITMAPINFOHEADER& header) {
    if (leaveSizeImageZero) header.biSizeImage = 0;
    if (clrUsed != 0) header.biClrUsed = clrUsed;
}

void Kit::Shows(plat::Showing what, QWidget* widget) {
    std::vector<QPointer<QWidget>>& open = open_[what];
    if (widget) open.emplace_back(widget);
    else if (!open.empty()) open.pop_back();
}

QWidget* Kit::Open(plat::Showing what) const {
    auto it = open_.find(what);
    return it == open_.end() || it->second.empty() ? nullptr : it->second.back().data();
}

bool Kit::RunHook() {
    if (!idleHook) return false;
    // A copy, so a hook may replace itself while it runs.
    std::function<void()> hook = idleHook;
    hook();
    return true;
}

bool Kit::Idle() {
    if (!RunHook()) return false;
    // The loop polls instead of blocking while a test drives it, with a
    // short pause so the poll does not spin the processor.
    if (Layer().nothingPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void Kit::QtLoopBegins() {
    // A Qt loop of ours keeps the queue and the hook turning while it runs.
    // Without an application no Qt loop can run: nothing to keep flowing.
    QTimer* timer = nullptr;
    if (idleHook && QCoreApplication::instance()) {
        timer = new QTimer;
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (!Layer().inQtLoop()) return;
            Layer().dispatchPending();
            TheKit().RunHook();
        });
        timer->start();
    }
    loopTimers_.push_back(timer);
}

void Kit::QtLoopEnds() {
    if (loopTimers_.empty()) return;
    delete loopTimers_.back();
    loopTimers_.pop_back();
}

}  // namespace wintest

using wintest::Layer;
using wintest::TheKit;

// ---------------------------------------------------------------- counts and faults

int32_t PlatformLiveCount(ObjectKind kind) { return Layer().liveCount(kind); }

namespace {
void Arm(plat::Fault fault, int16_t n) {
    std::lock_guard<std::mutex> hold(TheKit().faultLock);
    TheKit().faults[static_cast<int>(fault)] = n < 0 ? 0 : n;
}
}  // namespace

void PlatformTest_FailNextGlobalAllocs(int16_t n) { Arm(plat::Fault::GlobalAlloc, n); }
void PlatformTest_FailNextFileReads(int16_t n) { Arm(plat::Fault::FileRead, n); }
void PlatformTest_FailNextFileWrites(int16_t n) { Arm(plat::Fault::FileWrite, n); }
int16_t PlatformTest_LastReadPieces() { return TheKit().lastReadPieces.load(std::memory_order_relaxed); }
int16_t PlatformTest_GlobalLockCount(HGLOBAL block) { return Layer().globalLockCount(block); }

void PlatformTest_SetDibHeaderCompletion(BOOL leaveSizeImageZero, DWORD clrUsed) {
    TheKit().leaveSizeImageZero = leaveSizeImageZero != 0;
    TheKit().clrUsed = clrUsed;
}

void PlatformTest_SetDialogFontDir(const char* dir) { TheKit().dialogFontDir = dir ? dir : ""; }

// ---------------------------------------------------------------- loops

void PlatformTest_SetIdleHook(std::function<void()> hook) { TheKit().idleHook = std::move(hook); }

bool PlatformTest_HasIdleHook() { return static_cast<bool>(TheKit().idleHook); }

void PlatformTest_Pump() { Layer().drainQueue(); }

bool PlatformTest_PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        PlatformTest_Pump();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool PlatformTest_TakeQuit(int16_t* code) { return Layer().takeQuit(code); }

void PlatformTest_ClearQueue() { Layer().clearQueue(); }
