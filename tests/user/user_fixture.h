// A window class whose procedure logs every message, for the USER tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

#include "wintest/answerer.h"
#include "win/gdi.h"
#include "wintest/counts.h"
#include "wintest/user.h"
#include "win/user.h"

// Records each message that reaches the test window class, so that tests can check what arrived
// and in which order. LoggingProc writes to one log shared by the whole program, then offers the
// message to the handler a test may have set, and otherwise to DefWindowProc. UserTest registers
// the class, resets the shared state before a test, and afterwards destroys the windows and checks
// that none are left.
struct LoggedMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<LoggedMessage>& MessageLog() {
    static std::vector<LoggedMessage> log;
    return log;
}

// Set by a test to handle messages itself; return true when handled.
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& TestHandler() {
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> h;
    return h;
}

extern "C" inline LRESULT LoggingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Logged before it is handled, so messages that handling it sends in turn come later in the
    // log.
    MessageLog().push_back(LoggedMessage{h, m, w, l});
    LRESULT r = 0;
    // An empty std::function throws when called, so it is tested first.
    if (TestHandler() && TestHandler()(h, m, w, l, &r)) return r;
    return DefWindowProc(h, m, w, l);
}

class UserTest : public ::testing::Test {
protected:
    static constexpr LPCSTR kClass = "UserTestClass";

    void SetUp() override {
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &LoggingProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.lpszClassName = kClass;
        RegisterClass(&wc);  // a second registration fails harmlessly
        MessageLog().clear();
        TestHandler() = nullptr;
        PlatformTest_ClearRecorded();
        PlatformTest_ClearAnswers();
    }

    void TearDown() override {
        // Goes first, since destroying windows still sends messages and the handler may refer to
        // locals of a finished test.
        TestHandler() = nullptr;
        PlatformTest_SetIdleHook(nullptr);
        // Destroying an owner can take its owned windows along, and tests destroy some themselves,
        // so each handle is checked first.
        for (HWND h : made_)
            if (IsWindow(h)) DestroyWindow(h);
        PlatformTest_Pump();
        PlatformTest_ClearQueue();
        EXPECT_EQ(PlatformLiveCount(ObjectKind::Window), 0);
        EXPECT_EQ(PlatformLiveCount(ObjectKind::DC), 0);
    }

    // Use this rather than CreateWindow, because TearDown destroys just the windows remembered
    // here.
    HWND MakeWindow(DWORD style, HWND parent, int16_t x, int16_t y, int16_t w, int16_t h) {
        HWND hwnd = CreateWindow(kClass, "test", style, x, y, w, h, parent, 0, 0, nullptr);
        made_.push_back(hwnd);
        return hwnd;
    }

    // The messages of one window, in order, keeping only those named.
    static std::vector<UINT> Messages(HWND h, std::initializer_list<UINT> keep) {
        std::vector<UINT> out;
        for (const LoggedMessage& m : MessageLog())
            if (m.hwnd == h && std::find(keep.begin(), keep.end(), m.msg) != keep.end()) out.push_back(m.msg);
        return out;
    }
    static std::vector<LoggedMessage> All(HWND h, UINT msg) {
        std::vector<LoggedMessage> out;
        for (const LoggedMessage& m : MessageLog())
            if (m.hwnd == h && m.msg == msg) out.push_back(m);
        return out;
    }
    // Gives a record of zeros when there is no such message, so compare a field that cannot be
    // zero to prove that one arrived.
    static LoggedMessage Last(HWND h, UINT msg) {
        std::vector<LoggedMessage> all = All(h, msg);
        return all.empty() ? LoggedMessage{0, 0, 0, 0} : all.back();
    }
    static int Count(HWND h, UINT msg) { return static_cast<int>(All(h, msg).size()); }

private:
    std::vector<HWND> made_;
};
