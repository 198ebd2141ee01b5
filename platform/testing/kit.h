// The test kit's observer: what the layer tells it, the answers and faults a
// test armed, the hook a test drives the program with, and the menus, boxes
// and file dialogs open now. For the kit's own files.
#pragma once

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "observer.h"
#include "wintest/answerer.h"
#include "wintest/user.h"

class QTimer;

namespace wintest {

class Kit final : public plat::Observer {
public:
    void Called(const char* kind, HWND window, const std::string& text, const std::string& caption,
                UINT style) override;
    bool Answer(const char* kind, int16_t* result, std::string* text) override;
    void OpenFileNameGiven(const OPENFILENAME& ofn, const std::vector<std::string>& filters) override;
    bool Fail(plat::Fault fault) override;
    void ReadPieces(int16_t pieces) override { lastReadPieces.store(pieces, std::memory_order_relaxed); }
    void DibHeaderCompleted(BITMAPINFOHEADER& header) override;
    const char* DialogFontDir() override { return dialogFontDir.empty() ? nullptr : dialogFontDir.c_str(); }
    void Shows(plat::Showing what, QWidget* widget) override;
    bool Idle() override;
    bool Driving() override { return static_cast<bool>(idleHook); }
    void QtLoopBegins() override;
    void QtLoopEnds() override;

    // Runs the idle hook; false when none is set.
    bool RunHook();
    // The menu, box or dialog of that kind open now (the innermost), or nullptr.
    QWidget* Open(plat::Showing what) const;

    // The recorder and the armed answers.
    std::deque<RecordedCall> recorded;
    std::map<std::string, std::deque<ScriptedAnswer>> armed;
    RecordedOpenFileName lastOpen;
    // Faults still to come, by kind; counted down from any thread.
    std::mutex faultLock;
    int16_t faults[3] = {};
    std::atomic<int16_t> lastReadPieces{0};
    // How GetDIBits completes headers, as another platform might.
    bool leaveSizeImageZero = false;
    DWORD clrUsed = 0;
    std::string dialogFontDir;  // empty: where the system keeps them
    std::function<void()> idleHook;

private:
    std::map<plat::Showing, std::vector<QPointer<QWidget>>> open_;
    std::vector<QTimer*> loopTimers_;
};

// The kit, installed into the layer the first time anything asks for it
// (and at start-up, in any program that links a part of the kit).
Kit& TheKit();
// What the kit may reach of the layer.
const plat::LayerAccess& Layer();

}  // namespace wintest
