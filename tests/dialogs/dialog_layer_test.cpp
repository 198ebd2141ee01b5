// Dialogs of the layer: templates, the modal loop, keyboard and mouse,
// controls, and the colour dialog's contract.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/template.h"
#include "drive.h"
#include "wintest/answerer.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "wintest/counts.h"
#include "wintest/gdi.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

// Builds dialog templates in memory, parses them, registers them as resources and runs the dialogs
// they describe, checking geometry, focus, keys, clicks, drawing, fonts and return values. A modal
// call blocks the test, so its steps are handed to IdleSteps beforehand and run one per idle
// moment inside the dialog's own loop. The dialog procedure and the colour dialog's hook are plain
// functions that record what they receive in static logs, which the fixtures reset before each
// test. Input takes effect after the step that produced it, so results are mostly read in the next
// step or after the dialog has returned. The fixtures also compare live window, brush and device
// context counts to find leaks.
constexpr HINSTANCE kInstance = 0x4D;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

constexpr DLGTEMPLATE kDialog{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 10, 20, 120, 80, "Probe", 8, "Helv"};
constexpr DLGITEMTEMPLATE kItems[] = {
    {4, 60, 40, 14, IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "OK"},
    {50, 60, 40, 14, IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "&Cancel"},
    {4, 4, 40, 12, 10, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, DLGCLASS_EDIT, nullptr, "7"},
    {50, 4, 40, 10, 20, kChild | SS_LEFT | WS_GROUP, DLGCLASS_STATIC, nullptr, ""},
    {4, 24, 40, 10, 31, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "One"},
    {50, 24, 40, 10, 32, kChild | BS_AUTORADIOBUTTON, DLGCLASS_BUTTON, nullptr, "Two"},
    // Beyond the dialog's area: it exists but no key reaches it.
    {4, 400, 40, 12, 40, kChild | WS_BORDER | WS_TABSTOP, DLGCLASS_EDIT, nullptr, ""},
};

std::vector<uint8_t> ProbeTemplate() {
    return BuildDialogTemplate(kDialog, kItems, static_cast<BYTE>(std::size(kItems)));
}

// ---------------------------------------------------------------- templates

TEST(DialogTemplate, ReadsBackWhatWasWritten) {
    std::vector<uint8_t> bytes = ProbeTemplate();
    plat::DialogTemplate t;
    ASSERT_TRUE(plat::ParseDialogTemplate(bytes.data(), bytes.size(), &t));
    EXPECT_EQ(kDialog.style, t.style);
    EXPECT_EQ((std::vector<int16_t>{10, 20, 120, 80}), (std::vector<int16_t>{t.x, t.y, t.cx, t.cy}));
    EXPECT_EQ("Probe", t.caption);
    EXPECT_EQ(8, t.pointSize);
    EXPECT_EQ("Helv", t.faceName);
    ASSERT_EQ(std::size(kItems), t.items.size());
    for (size_t i = 0; i < t.items.size(); ++i) {
        const plat::DialogItem& got = t.items[i];
        EXPECT_EQ(static_cast<WORD>(kItems[i].id), got.id) << i;
        EXPECT_EQ(kItems[i].style, got.style) << i;
        EXPECT_EQ(kItems[i].text, got.text) << i;
        EXPECT_EQ((std::vector<int16_t>{kItems[i].x, kItems[i].y, kItems[i].cx, kItems[i].cy}),
                  (std::vector<int16_t>{got.x, got.y, got.cx, got.cy}));
    }
    EXPECT_EQ("BUTTON", t.items[0].className);
    EXPECT_EQ("EDIT", t.items[2].className);
    EXPECT_EQ("STATIC", t.items[3].className);
}

TEST(DialogTemplate, NamedClassesOrdinalTextsAndExtraBytes) {
    // Without DS_SETFONT: no font fields. One item of a class named by
    // string, with an ordinal text and two extra bytes.
    std::vector<uint8_t> b = {0x00, 0x00, 0xC8, 0x00, 1,   1, 0,    2,    0,    3, 0,    4,    0,    0,
                              0,    'C',  0,    5,    0,   6, 0,    7,    0,    8, 0,    0xFF, 0xFF, 0x00,
                              0x00, 0x00, 0x50, 'M',  'y', 0, 0xFF, 0x2A, 0x00, 2, 0xAA, 0xBB};
    plat::DialogTemplate t;
    ASSERT_TRUE(plat::ParseDialogTemplate(b.data(), b.size(), &t));
    EXPECT_EQ("C", t.caption);
    EXPECT_EQ(0, t.pointSize);
    ASSERT_EQ(1u, t.items.size());
    EXPECT_EQ("My", t.items[0].className);
    // A text given as an ordinal comes back as a string, a hash sign followed by the decimal
    // number, so callers handle one type for both kinds of text.
    EXPECT_EQ("#42", t.items[0].text);
    EXPECT_EQ(0xFFFF, t.items[0].id);
}

TEST(DialogTemplate, EveryCutShortTemplateAndUnknownClassIsRefused) {
    std::vector<uint8_t> bytes = ProbeTemplate();
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so a read past the end is a sanitizer error.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        plat::DialogTemplate t;
        EXPECT_FALSE(plat::ParseDialogTemplate(cut.data(), cut.size(), &t)) << n;
    }
    DLGITEMTEMPLATE listBox{0, 0, 10, 10, 1, kChild, 0x83, nullptr, ""};
    std::vector<uint8_t> unknown = BuildDialogTemplate(kDialog, &listBox, 1);
    plat::DialogTemplate t;
    EXPECT_FALSE(plat::ParseDialogTemplate(unknown.data(), unknown.size(), &t));
}

// ---------------------------------------------------------------- running dialogs

// A dialog procedure whose answers the test writes; it logs every message.
struct ProbeLog {
    std::vector<UINT> messages;
    std::vector<WPARAM> commands;
    // When set, it decides the result of each message alone: the built-in handling of OK and
    // Cancel no longer runs, so the test must end the dialog itself.
    std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> answer;
};
// Static because DialogBox takes a bare function pointer, which leaves no room for captured state.
// Only one test's data may live here at a time.
ProbeLog& Log() {
    static ProbeLog log;
    return log;
}

// Logs first and answers afterwards, so the log is complete even when a test supplies its own
// answer. By default OK ends the dialog with 10 and Cancel with 20, two values that tell the tests
// which command closed it and that differ from the failure results -1 and -2.
extern "C" BOOL ProbeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().messages.push_back(msg);
    if (msg == WM_COMMAND) Log().commands.push_back(wParam);
    if (Log().answer) return Log().answer(dialog, msg, wParam, lParam);
    if (msg == WM_INITDIALOG) return 1;
    if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(dialog, static_cast<int16_t>(wParam == IDOK ? 10 : 20));
        return 1;
    }
    return 0;
}

extern "C" LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Gives each test a visible owner window, the registered "Probe" template and a leak check. The
// counts are taken once the owner exists and its first messages are pumped, so they include the
// owner, and TearDown must compare them before it destroys that window.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Besides emptying the lists, this drops an answer left by an earlier test, whose captured
        // references would point at locals that no longer exist.
        Log() = ProbeLog{};
        std::vector<uint8_t> bytes = ProbeTemplate();
        ASSERT_TRUE(RegisterResource(kInstance, RT_DIALOG, "Probe", bytes.data(), static_cast<DWORD>(bytes.size())));
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "DialogTestOwner";
        RegisterClass(&wc);
        owner_ = CreateWindow("DialogTestOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 300, 0, 0,
                              kInstance, nullptr);
        ASSERT_NE(0, owner_);
        PlatformTest_Pump();
        windows_ = PlatformLiveCount(ObjectKind::Window);
        brushes_ = PlatformLiveCount(ObjectKind::Brush);
    }
    void TearDown() override {
        PlatformTest_SetIdleHook(nullptr);
        // Whatever a dialog made while it ran has gone with it.
        EXPECT_EQ(windows_, PlatformLiveCount(ObjectKind::Window));
        EXPECT_EQ(brushes_, PlatformLiveCount(ObjectKind::Brush));
        // Compared with zero instead of a starting count: each device context a test or a dialog
        // obtains has to be released by now.
        EXPECT_EQ(0, PlatformLiveCount(ObjectKind::DC));
        // One test destroys the owner itself, hence the check. Pumping and then clearing the queue
        // keeps leftover messages from reaching the next test.
        if (IsWindow(owner_)) DestroyWindow(owner_);
        PlatformTest_Pump();
        PlatformTest_ClearQueue();
    }
    // The driver has to exist before DialogBox is called, because that call does not return until
    // the dialog ends and the steps run from within it. Its destructor removes the idle hook after
    // the result has been taken. If the steps run out with the dialog still open, IdleSteps waits
    // for more than 200 further idle calls, then reports a failure and ends the dialog with -2.
    int16_t Run(std::vector<std::function<void()>> steps) {
        IdleSteps driver(std::move(steps));
        return DialogBox(kInstance, "Probe", owner_, ProbeProc);
    }
    HWND owner_ = 0;
    int32_t windows_ = 0, brushes_ = 0;
};

TEST_F(DialogTest, OpensOverItsOwnerWithItsControlsAndTheFocusOnTheFirstTabStop) {
    HWND dialog = 0;
    int16_t result = Run({[&] {
        dialog = FocusedDialog();
        ASSERT_NE(0, dialog);
        EXPECT_EQ(WM_INITDIALOG, Log().messages.empty() ? 0 : Log().messages.front());
        // The OK button, first of the template, has the focus.
        EXPECT_EQ(GetDlgItem(dialog, IDOK), GetFocus());
        char caption[16] = {};
        GetWindowText(dialog, caption, sizeof caption);
        EXPECT_STREQ("Probe", caption);
        // Dialog units: four across and eight down make one character of the face.
        DWORD units = GetDialogBaseUnits();
        int cx = LOWORD(units), cy = HIWORD(units);
        POINT origin{0, 0};
        ClientToScreen(owner_, &origin);
        RECT r;
        GetWindowRect(dialog, &r);
        EXPECT_EQ(origin.x + 10 * cx / 4, r.left);
        EXPECT_EQ(origin.y + 20 * cy / 8, r.top);
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(120 * cx / 4, client.right);
        EXPECT_EQ(80 * cy / 8, client.bottom);
        // Controls in template order, each placed in dialog units.
        HWND child = GetWindow(dialog, GW_CHILD);
        for (const DLGITEMTEMPLATE& item : kItems) {
            ASSERT_NE(0, child);
            EXPECT_EQ(item.id, GetDlgCtrlID(child));
            child = GetWindow(child, GW_HWNDNEXT);
        }
        GetWindowRect(GetDlgItem(dialog, 10), &r);
        POINT c{0, 0};
        ClientToScreen(dialog, &c);
        EXPECT_EQ(c.x + 4 * cx / 4, r.left);
        EXPECT_EQ(c.y + 4 * cy / 8, r.top);
        // Modal to its owner only.
        EXPECT_FALSE(IsWindowEnabled(owner_));
        EndDialog(dialog, 77);
    }});
    EXPECT_EQ(77, result);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogTest, EnterEscapeAndCloseGiveOkAndCancel) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        int16_t result;
    };
    std::vector<Case> cases = {
        {"Enter on the edit presses the default button",
         [](HWND d) {
             SetFocus(GetDlgItem(d, 10));
             PressKey(VK_RETURN);
         },
         10},
        {"Enter on Cancel presses Cancel",
         [](HWND d) {
             // With the focus on a push button, Enter presses that button instead of the default
             // one; the case before it starts from the edit, which is no button, and so reaches
             // OK.
             SetFocus(GetDlgItem(d, IDCANCEL));
             PressKey(VK_RETURN);
         },
         20},
        {"Escape", [](HWND) { PressKey(VK_ESCAPE); }, 20},
        {"the system menu's Close", [](HWND d) { PostMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, 20},
        {"the frame's close button", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); }, 20},
        {"a click on OK", [](HWND d) { ClickMiddle(GetDlgItem(d, IDOK)); }, 10},
        {"Space on the focused Cancel",
         [](HWND d) {
             SetFocus(GetDlgItem(d, IDCANCEL));
             PressKey(VK_SPACE);
         },
         20},
        {"the marked letter of &Cancel, outside an edit", [](HWND) { PressKey('C'); }, 20},
    };
    for (const Case& c : cases) {
        // Each case opens a new dialog with an empty log, so the count of commands below belongs
        // to that case alone. Exactly one is expected: a key that both pressed a button and
        // triggered the default would show up as two.
        Log() = ProbeLog{};
        int16_t result = Run({[&] { c.act(FocusedDialog()); }});
        EXPECT_EQ(c.result, result) << c.name;
        EXPECT_EQ(1u, Log().commands.size()) << c.name;
    }
}

// Keys reach the window that has the focus when they are pressed, so each
// step presses one key and the next one looks at what it did.
TEST_F(DialogTest, TabWalksTheTabStopsInTemplateOrderAndSkipsWhatIsOutOfSight) {
    std::vector<int16_t> seen;
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 6; ++i) {
        steps.push_back([&, i] {
            // The control seen in round i is where the Tab of round i - 1 led, so round 0 records
            // nothing. The trace is OK, Tab to Cancel, edit 10, radio 31, back to OK, Cancel, and
            // then the sixth press, with Shift, returns to OK; the closing step records that last
            // stop.
            if (i > 0) seen.push_back(GetDlgCtrlID(GetFocus()));
            PressKey(VK_TAB, i == 5);
        });
    }
    steps.push_back([&] {
        seen.push_back(GetDlgCtrlID(GetFocus()));
        // Shift is let go while the dialog still holds the focus, because ReleaseShift does
        // nothing when no window has it.
        ReleaseShift();
        EndDialog(FocusedDialog(), 0);
    });
    Run(steps);
    // From OK: Cancel, the edit, the first radio button, round to OK and on;
    // Shift+Tab goes back.
    EXPECT_EQ((std::vector<int16_t>{IDCANCEL, 10, 31, IDOK, IDCANCEL, IDOK}), seen);
}

TEST_F(DialogTest, TypingReplacesTheNumberTheTabSelectedAndReadsBack) {
    UINT value = 0;
    BOOL ok = FALSE;
    std::vector<std::function<void()>> steps = {
        [&] {
            EXPECT_EQ(7u, GetDlgItemInt(FocusedDialog(), 10, &ok, FALSE));
            PressKey(VK_TAB);
        },
        [&] { PressKey(VK_TAB); },  // onto the edit: its text is selected
        [&] { TypeText("3"); },
        [&] { TypeText("5"); },
        [&] {
            // The text so far: "7" is selected by Tab, "3" replaces it, "5" makes "35", which is
            // read here. Backspace then leaves "3" and the next step's "9" makes "39", showing
            // that later keys edit the text instead of replacing it again.
            value = GetDlgItemInt(FocusedDialog(), 10, &ok, FALSE);
            PressKey(VK_BACK);
        },
        [&] { TypeText("9"); },
        [&] {
            HWND d = FocusedDialog();
            char text[8] = {};
            GetDlgItemText(d, 10, text, sizeof text);
            EXPECT_STREQ("39", text);
            EndDialog(d, 0);
        },
    };
    Run(steps);
    EXPECT_EQ(35u, value);
    EXPECT_TRUE(ok);
}

TEST_F(DialogTest, ReadingNumbers) {
    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    // Surrounding spaces are allowed, but one stray letter refuses the whole text: "12a" gives 0,
    // not 12. The limits are those of 16 bits, 65535 unsigned and 32767 signed. A negative number
    // comes back as its bit pattern, so -5 is 65536 - 5 = 65531, or 0xFFFB. Since a refused text
    // also yields 0, only the flag tells it from a real "0".
    const Case cases[] = {
        {"", FALSE, 0, FALSE},         {"35", FALSE, 35, TRUE},    {" 7 ", FALSE, 7, TRUE},
        {"abc", FALSE, 0, FALSE},      {"12a", FALSE, 0, FALSE},   {"0", FALSE, 0, TRUE},
        {"65535", FALSE, 65535, TRUE}, {"65536", FALSE, 0, FALSE}, {"99999999999", FALSE, 0, FALSE},
        {"-5", FALSE, 0, FALSE},       {"-5", TRUE, 0xFFFB, TRUE}, {"32768", TRUE, 0, FALSE},
    };
    Run({[&] {
        HWND d = FocusedDialog();
        for (const Case& c : cases) {
            SetDlgItemText(d, 10, c.text);
            // Neither TRUE nor FALSE, so a call that forgot to write the flag would fail the
            // comparison in both kinds of case.
            BOOL translated = 2;
            EXPECT_EQ(c.value, GetDlgItemInt(d, 10, &translated, c.isSigned)) << c.text;
            EXPECT_EQ(c.translated, translated) << c.text;
        }
        SetDlgItemInt(d, 10, 40, FALSE);
        EXPECT_EQ(40u, GetDlgItemInt(d, 10, nullptr, FALSE));
        EndDialog(d, 0);
    }});
}

TEST_F(DialogTest, RadioButtonsOfAGroupExcludeEachOther) {
    Run({[&] {
             HWND d = FocusedDialog();
             CheckRadioButton(d, 31, 32, 31);
             EXPECT_EQ(1u, IsDlgButtonChecked(d, 31));
             EXPECT_EQ(0u, IsDlgButtonChecked(d, 32));
             // The click's outcome is examined in the next step, when the loop has had a chance to
             // handle the messages it caused.
             ClickMiddle(GetDlgItem(d, 32));
         },
         [&] {
             HWND d = FocusedDialog();
             EXPECT_EQ(0u, IsDlgButtonChecked(d, 31));
             EXPECT_EQ(1u, IsDlgButtonChecked(d, 32));
             EXPECT_EQ(GetDlgItem(d, 32), GetFocus());
             EndDialog(d, 0);
         }});
    // A single command, from the click: setting the state through CheckRadioButton must not notify
    // the procedure.
    EXPECT_EQ((std::vector<WPARAM>{32}), Log().commands);
}

TEST_F(DialogTest, ArrowsWalkARadioGroupChoosingAsTheyGo) {
    std::vector<int16_t> chosen;
    auto note = [&] {
        HWND d = FocusedDialog();
        // Records 0 when neither button is checked, so a moment without a choice would show up in
        // the list.
        chosen.push_back(IsDlgButtonChecked(d, 31) ? 31 : IsDlgButtonChecked(d, 32) ? 32 : 0);
    };
    Run({[&] {
             HWND d = FocusedDialog();
             CheckRadioButton(d, 31, 32, 31);
             SetFocus(GetDlgItem(d, 31));
             // From 31, Down chooses 32, Down again wraps to 31, and Left wraps backwards to 32.
             // Edit 40 follows the buttons without a WS_GROUP of its own, so by the styles it
             // belongs to their group, yet the arrows have to pass over it.
             PressKey(VK_DOWN);
         },
         [&] {
             note();
             PressKey(VK_DOWN);  // round to the first
         },
         [&] {
             note();
             PressKey(VK_LEFT);
         },
         [&] {
             note();
             EXPECT_EQ(GetDlgItem(FocusedDialog(), 32), GetFocus());
             EndDialog(FocusedDialog(), 0);
         }});
    EXPECT_EQ((std::vector<int16_t>{32, 31, 32}), chosen);
}

TEST_F(DialogTest, WhatAProcedureDrawsAfterAStaticAskedForColoursStaysUntilItsNextPaint) {
    // The procedure answers each colour request of the static by posting
    // itself a message that draws a black square into it.
    constexpr UINT kDraw = WM_USER + 9;
    int requests = 0, draws = 0;
    // Takes over from ProbeProc's own handling, so it must answer WM_INITDIALOG itself, and the
    // last step ends the dialog explicitly. It captures locals by reference, which is sound
    // because they outlive the Run call below.
    Log().answer = [&](HWND d, UINT msg, WPARAM, LPARAM lParam) -> BOOL {
        if (msg == WM_INITDIALOG) return 1;
        // For this message the high word of lParam holds the kind of control and the low word its
        // window handle; both are checked so that other controls asking for colours do not count.
        if (msg == WM_CTLCOLOR && HIWORD(static_cast<DWORD>(lParam)) == CTLCOLOR_STATIC &&
            LOWORD(static_cast<DWORD>(lParam)) == GetDlgItem(d, 20)) {
            ++requests;
            // Posted, not drawn on the spot: the request arrives while the static is about to
            // paint, and its own background would cover anything drawn now. The queued message is
            // handled after that paint.
            PostMessage(d, kDraw, 0, 0);
        }
        if (msg == kDraw) {
            ++draws;
            HWND s = GetDlgItem(d, 20);
            HDC dc = GetDC(s);
            RECT r{0, 0, 6, 6};
            FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
            ReleaseDC(s, dc);
            return 1;
        }
        return 0;
    };
    int before = 0;
    Run({[&] {
             HWND s = GetDlgItem(FocusedDialog(), 20);
             EXPECT_GE(requests, 1);
             EXPECT_GE(draws, 1);
             EXPECT_EQ(RGB(0, 0, 0), PixelAt(s, 2, 2));
             // Remembered so the next step can prove that the invalidation caused a new request,
             // and not merely that the old square survived.
             before = requests;
             // Painted again (covered and uncovered): asks again, so the square comes back.
             InvalidateRect(s, nullptr, TRUE);
         },
         [&] {
             HWND s = GetDlgItem(FocusedDialog(), 20);
             EXPECT_GT(requests, before);
             EXPECT_EQ(RGB(0, 0, 0), PixelAt(s, 2, 2));
             // The square covers x from 0 to 5, so a point at x = 10 still shows the background
             // and proves that only the square was drawn.
             EXPECT_EQ(GetSysColor(COLOR_WINDOW), PixelAt(s, 10, 2));
             EndDialog(FocusedDialog(), 0);
         }});
}

TEST_F(DialogTest, AMissingTemplateOpensNothingAndAnOwnerThatGoesEndsTheDialog) {
    EXPECT_EQ(-1, DialogBox(kInstance, "NoSuchTemplate", owner_, ProbeProc));
    // An empty log shows that the procedure was never called, not even with WM_INITDIALOG.
    EXPECT_TRUE(Log().messages.empty());
    int16_t result = Run({[&] { DestroyWindow(owner_); }});
    EXPECT_EQ(-1, result);
    // TearDown compares with a count taken while the owner was alive, so the expectation is
    // lowered by one to match.
    windows_ -= 1;  // the owner itself is gone
}

TEST_F(DialogTest, AModelessDialogLeavesItsOwnerEnabledAndAnswersKeysThroughTheProgramsLoop) {
    HWND d = CreateDialog(kInstance, "Probe", owner_, ProbeProc);
    ASSERT_NE(0, d);
    EXPECT_EQ(WM_INITDIALOG, Log().messages.front());
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_FALSE(IsWindowVisible(d));  // the template has no WS_VISIBLE
    ShowWindow(d, SW_SHOW);
    // PressKey sends to whichever window has the focus, so the dialog is shown and its edit
    // focused before Escape is pressed.
    SetFocus(GetDlgItem(d, 10));
    PressKey(VK_ESCAPE);
    // The program's own loop hands dialog keys to IsDialogMessage.
    MSG msg;
    // Drains what is queued and stops when nothing is left, so it cannot block. A message
    // IsDialogMessage has handled must not be dispatched too, or the same key would be processed
    // twice.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(d, &msg)) DispatchMessage(&msg);
    EXPECT_EQ((std::vector<WPARAM>{IDCANCEL}), Log().commands);
    // No modal loop owns this dialog's lifetime, so the test destroys it before TearDown counts
    // the windows.
    DestroyWindow(d);
    PlatformTest_Pump();
}

TEST_F(DialogTest, EachDialogIsRecordedAndAnArmedAnswerStandsInForIt) {
    PlatformTest_ClearRecorded();
    PlatformTest_ScriptAnswer("DialogBox", 33);
    EXPECT_EQ(33, DialogBox(kInstance, "Probe", owner_, ProbeProc));
    EXPECT_TRUE(Log().messages.empty());
    // The armed answer served one call only: this one opens a real dialog, where Enter on the
    // focused OK gives 10. Both calls appear in the record below, whether or not a window was
    // opened.
    EXPECT_EQ(10, Run({[] { PressKey(VK_RETURN); }}));
    std::vector<RecordedCall> calls = PlatformTest_RecordedOf("DialogBox");
    ASSERT_EQ(2u, calls.size());
    for (const RecordedCall& c : calls) {
        EXPECT_EQ(owner_, c.window);
        EXPECT_EQ("Probe", c.text);
        EXPECT_EQ("Probe", c.caption);
    }
}

// ---------------------------------------------------------------- the colour dialog

constexpr DLGTEMPLATE kColourDialog{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 2, 0, 150, 90, "Colors", 8, "Helv"};
constexpr DLGITEMTEMPLATE kColourItems[] = {
    {4, 14, 140, 28, 721, kChild | SS_SIMPLE | WS_GROUP | WS_TABSTOP, DLGCLASS_STATIC, nullptr, ""},
    {22, 70, 44, 14, IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "&Apply"},
    {78, 70, 44, 14, IDCANCEL, kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "&Close"},
    {269, 124, 18, 12, 706, kChild | WS_BORDER | WS_GROUP | WS_TABSTOP, DLGCLASS_EDIT, nullptr, ""},
    {269, 138, 18, 12, 707, kChild | WS_BORDER | WS_GROUP | WS_TABSTOP, DLGCLASS_EDIT, nullptr, ""},
    {269, 152, 18, 12, 708, kChild | WS_BORDER | WS_GROUP | WS_TABSTOP, DLGCLASS_EDIT, nullptr, ""},
};

struct HookLog {
    std::vector<UINT> messages;
    const CHOOSECOLOR* record = nullptr;
    std::function<UINT(HWND, UINT, WPARAM)> answer;
};
HookLog& Hook() {
    static HookLog log;
    return log;
}
// Returning 0 leaves the message to the dialog and a nonzero value keeps it from the dialog.
// Without an answer set, the hook only watches.
extern "C" UINT ProbeHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Hook().messages.push_back(msg);
    // The first message carries the caller's own record in lParam; the pointer is kept so that a
    // test can check it is the same object and not a copy.
    if (msg == WM_INITDIALOG) Hook().record = static_cast<const CHOOSECOLOR*>(PlatformLParamToPointer(lParam));
    return Hook().answer ? Hook().answer(dialog, msg, wParam) : 0;
}

class ColourDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Hook() = HookLog{};
        std::vector<uint8_t> bytes =
            BuildDialogTemplate(kColourDialog, kColourItems, static_cast<BYTE>(std::size(kColourItems)));
        ASSERT_TRUE(RegisterResource(kInstance, RT_DIALOG, "Colours", bytes.data(), static_cast<DWORD>(bytes.size())));
        HRSRC found = FindResource(kInstance, "Colours", MAKEINTRESOURCE(RT_DIALOG));
        cc_.lStructSize = CHOOSECOLOR_SIZE_16;
        cc_.hwndOwner = owner_;
        cc_.hInstance = LoadResource(kInstance, found);
        cc_.rgbResult = RGB(255, 255, 255);
        cc_.lpCustColors = custom_;
        cc_.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATEHANDLE;
        cc_.lpfnHook = ProbeHook;
        for (int i = 0; i < 16; ++i) custom_[i] = RGB(static_cast<BYTE>(i * 16), static_cast<BYTE>(255 - i), 7);
    }
    BOOL Choose(std::vector<std::function<void()>> steps) {
        IdleSteps driver(std::move(steps));
        return ChooseColor(&cc_);
    }
    static COLORREF Edits(HWND d) {
        return RGB(static_cast<BYTE>(GetDlgItemInt(d, 706, nullptr, FALSE)),
                   static_cast<BYTE>(GetDlgItemInt(d, 707, nullptr, FALSE)),
                   static_cast<BYTE>(GetDlgItemInt(d, 708, nullptr, FALSE)));
    }
    CHOOSECOLOR cc_{};
    COLORREF custom_[16]{};
};

TEST_F(ColourDialogTest, StartsWithTheRecordsColourAndAGridClickMakesACustomColourCurrent) {
    // A hook that keeps every Apply to itself; Close it leaves to the dialog.
    std::vector<COLORREF> applied;
    // Returning 1 for IDOK keeps the dialog open, which lets the test apply twice and compare both
    // colours; IDCANCEL falls through to 0 and closes it.
    Hook().answer = [&](HWND d, UINT msg, WPARAM wParam) -> UINT {
        if (msg == WM_INITDIALOG) return 1;
        if (msg == WM_COMMAND && wParam == IDOK) {
            applied.push_back(Edits(d));
            return 1;
        }
        return 0;
    };
    BOOL result = Choose({
        [&] {
            HWND d = FocusedDialog();
            ASSERT_NE(0, d);
            EXPECT_EQ(&cc_, Hook().record);
            EXPECT_EQ(WM_INITDIALOG, Hook().messages.front());
            EXPECT_EQ(RGB(255, 255, 255), Edits(d));
            // Only the owner is disabled: the program's other windows go on.
            EXPECT_FALSE(IsWindowEnabled(owner_));
            // The edits exist but lie outside what can be seen.
            RECT client, edit;
            GetClientRect(d, &client);
            GetWindowRect(GetDlgItem(d, 706), &edit);
            POINT o{0, 0};
            ClientToScreen(d, &o);
            EXPECT_GE(edit.left - o.x, client.right);
            PressKey(VK_RETURN);  // Apply: the hook keeps it, the dialog stays
        },
        [&] {
            HWND grid = GetDlgItem(FocusedDialog(), 721);
            RECT r;
            // The grid has eight cells in each of two rows. The third cell spans 2/8 to 3/8 of the
            // width, so its middle is 5/16, and 3/4 of the height is the middle of the lower row;
            // that is index 8 + 2 = 10 in the array.
            GetClientRect(grid, &r);
            // Second row, third cell: entry 11.
            ClickAt(grid, static_cast<int16_t>(r.right * 5 / 16), static_cast<int16_t>(r.bottom * 3 / 4));
        },
        [&] {
            HWND d = FocusedDialog();
            EXPECT_EQ(custom_[10], Edits(d));
            HWND grid = GetDlgItem(d, 721);
            RECT r;
            GetClientRect(grid, &r);
            // The grid shows the entries: the middle of the first cell has entry 1's colour.
            EXPECT_EQ(custom_[0],
                      PixelAt(grid, static_cast<int16_t>(r.right / 16), static_cast<int16_t>(r.bottom / 4)));
            PressKey(VK_RETURN);
        },
        [&] { PressKey(VK_ESCAPE); },
    });
    // The dialog was closed by Escape, so the call reports FALSE even though Apply was pressed
    // twice along the way.
    EXPECT_FALSE(result);
    EXPECT_EQ((std::vector<COLORREF>{RGB(255, 255, 255), custom_[10]}), applied);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(ColourDialogTest, OkLeftToTheDialogEndsItWithTheColourOfTheEdits) {
    BOOL result = Choose({[&] {
        HWND d = FocusedDialog();
        SetDlgItemInt(d, 706, 300, FALSE);  // larger numbers keep their low eight bits
        SetDlgItemInt(d, 707, 20, FALSE);
        SetDlgItemInt(d, 708, 30, FALSE);
        ClickMiddle(GetDlgItem(d, IDOK));
    }});
    EXPECT_TRUE(result);
    // 300 - 256 = 44. No answer is set in the hook, so the click on OK reaches the dialog, which
    // writes the colour into the record.
    EXPECT_EQ(RGB(44, 20, 30), cc_.rgbResult);
}

TEST_F(ColourDialogTest, AnArmedAnswerGivesItsColourWithoutOpening) {
    PlatformTest_ClearRecorded();
    PlatformTest_ScriptAnswer("ChooseColor", 1, "255");
    EXPECT_TRUE(ChooseColor(&cc_));
    // The scripted text is a decimal colour value with red in the lowest byte, so 255 is pure red.
    EXPECT_EQ(RGB(255, 0, 0), cc_.rgbResult);
    PlatformTest_ScriptAnswer("ChooseColor", 0);
    EXPECT_FALSE(ChooseColor(&cc_));
    EXPECT_TRUE(Hook().messages.empty());
    EXPECT_EQ(2u, PlatformTest_RecordedOf("ChooseColor").size());
}

TEST_F(ColourDialogTest, WithoutATemplateHandleNothingOpens) {
    cc_.hInstance = 0;
    EXPECT_FALSE(ChooseColor(&cc_));
    // First the flag is set with no handle, now the flag is gone too, and last comes a null
    // record; each must fail without reaching the hook.
    cc_.Flags &= ~CC_ENABLETEMPLATEHANDLE;
    EXPECT_FALSE(ChooseColor(&cc_));
    EXPECT_TRUE(Hook().messages.empty());
    EXPECT_FALSE(ChooseColor(nullptr));
}

}  // namespace

// ---------------------------------------------------------------- the faces of dialogs

TEST_F(DialogTest, ControlsDrawInTheProportionalFaceTheTemplateNamesAndTheFixedFaceWithoutTheFiles) {
    if (!std::filesystem::exists("/usr/share/wine/fonts/sserife.fon")) GTEST_SKIP() << "fonts-wine is not installed";
    HFONT stock = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    LOGFONT system{};
    ASSERT_GT(GetObject(stock, sizeof system, &system), 0);
    struct Case {
        DWORD setFont;
        const char* templateFace;
        const char* fontDir;  // nullptr: where the system keeps them
        const char* face;     // "" for the layer's own system face
        bool proportional;
    };
    const Case cases[] = {
        {DS_SETFONT, "MS Sans Serif", nullptr, "MS Sans Serif", true},
        {DS_SETFONT, "Helv", nullptr, "MS Sans Serif", true},  // the face Windows takes for Helv
        {DS_SETFONT, "Courier", nullptr, "System", true},      // a face fonts-wine lacks at 16 pixels
        {0, "", nullptr, "System", true},                      // no font of its own
        {DS_SETFONT, "Helv", "/nonexistent", "", false},       // without the files: the 8x16 face
    };
    const int32_t fonts = PlatformLiveCount(ObjectKind::Font);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.templateFace) + (c.fontDir ? " from " + std::string(c.fontDir) : ""));
        DLGTEMPLATE withFace = kDialog;
        withFace.style = (withFace.style & ~static_cast<DWORD>(DS_SETFONT)) | c.setFont;
        withFace.faceName = c.templateFace;
        std::vector<uint8_t> bytes = BuildDialogTemplate(withFace, kItems, static_cast<BYTE>(std::size(kItems)));
        const std::string name = std::string("Face") + c.templateFace + (c.fontDir ? "X" : "") + (c.setFont ? "" : "0");
        ASSERT_TRUE(
            RegisterResource(kInstance, RT_DIALOG, name.c_str(), bytes.data(), static_cast<DWORD>(bytes.size())));
        PlatformTest_SetDialogFontDir(c.fontDir);
        IdleSteps driver({[&] {
            HWND dialog = FocusedDialog();
            ASSERT_NE(0, dialog);
            HFONT font = static_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
            ASSERT_NE(0, font);
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                EXPECT_EQ(font, static_cast<HFONT>(SendMessage(child, WM_GETFONT, 0, 0)));
            LOGFONT lf{};
            ASSERT_GT(GetObject(font, sizeof lf, &lf), 0);
            EXPECT_STREQ(*c.face ? c.face : system.lfFaceName, lf.lfFaceName);
            HDC dc = GetDC(GetDlgItem(dialog, IDOK));
            HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRIC tm{};
            GetTextMetrics(dc, &tm);
            EXPECT_EQ(16, tm.tmHeight);
            // Narrow letters take less room than wide ones in a proportional face.
            const DWORD narrow = GetTextExtent(dc, "iiii", 4), wide = GetTextExtent(dc, "MMMM", 4);
            EXPECT_EQ(c.proportional, LOWORD(narrow) < LOWORD(wide));
            SelectObject(dc, old);
            // A fresh DC still draws in the 8x16 face: the text view keeps its 8 pixels a byte.
            GetTextMetrics(dc, &tm);
            EXPECT_EQ(8, tm.tmAveCharWidth);
            EXPECT_EQ(32, LOWORD(GetTextExtent(dc, "iiii", 4)));
            ReleaseDC(GetDlgItem(dialog, IDOK), dc);
            EndDialog(dialog, 1);
        }});
        EXPECT_EQ(1, DialogBox(kInstance, name.c_str(), owner_, ProbeProc));
        // The dialog's font went with it.
        EXPECT_EQ(fonts, PlatformLiveCount(ObjectKind::Font));
    }
    PlatformTest_SetDialogFontDir(nullptr);
}
