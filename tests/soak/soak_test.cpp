// A long run of seeded random user actions on the real viewer: files of
// every kind opened, the window resized, scrolled by every means, areas
// dragged and copied, codes, font sets, Page Setup values and colours
// changed, About shown. After every action the program must still be there
// and consistent; at the end every object it made must be gone again, and
// its resident memory must not have grown after the first thousand.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "colordlg.h"
#include "commands.h"
#include "dialogs.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "drive.h"
#include "harness.h"
#include "mainwnd.h"
#include "main.h"
#include "wintest/answerer.h"
#include "win/clipboard.h"
#include "win/dialog.h"
#include "win/entry.h"
#include "win/gdi.h"
#include "wintest/counts.h"
#include "wintest/user.h"
#include "win/user.h"
#include "support/xsession.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_SOAK_ASAN 1
#endif
#endif

namespace {

constexpr ObjectKind kCounted[] = {ObjectKind::Window,    ObjectKind::DC,       ObjectKind::Font,
                                   ObjectKind::Brush,     ObjectKind::Bitmap,   ObjectKind::Palette,
                                   ObjectKind::GlobalMem, ObjectKind::LocalMem, ObjectKind::Menu};
constexpr const char* kCountedNames[] = {"windows",  "DCs",           "fonts",        "brushes", "bitmaps",
                                         "palettes", "global blocks", "local blocks", "menus"};
constexpr size_t kKinds = sizeof kCounted / sizeof kCounted[0];

// The texts the parent puts into the sandbox, by kind.
std::string SomeGb(size_t lines) {
    std::string s;
    for (size_t i = 0; i < lines; ++i)
        s += "\xb5\xda" + std::to_string(i) + " \xd6\xd0\xce\xc4\xce\xc4\xb1\xbe GB text line\n";
    return s;
}

std::string Binary(size_t n) {
    std::mt19937 r(7);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(r());
    return s;
}

// name -> bytes; "missing" and "folder" are paths that are no text file.
std::vector<std::pair<std::string, std::string>> SoakFiles() {
    return {
        {"small.gb", SomeGb(30)},
        {"tall.gb", SomeGb(40000)},  // more display lines than a 16-bit count holds
        {"codes.hz", "~{<:Ky3!~} HZ ~~ ~{0!0\"\n~{ unclosed\n" + std::string(300, 'w') + "\n"},
        {"empty.txt", ""},
        {"crlf.txt", "one\r\ntwo\r\n\r\nthree\r"},
        {"wide.txt", std::string(5000, 'x') + "\xb0\xa1\xb0"},
        {"noise.bin", Binary(20000)},
    };
}

// The clipboard's bitmap is the clipboard's: it lets go of it when
// emptied, as when another program takes the clipboard over.
void EmptyTheClipboard() {
    if (OpenClipboard(MainWindow)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

class Soak {
public:
    Soak(unsigned seed, int actions, const std::string& folder) : rng_(seed), actions_(actions), folder_(folder) {
        for (const auto& [name, bytes] : SoakFiles()) files_.push_back(folder + "/" + name);
        files_.push_back(folder + "/missing.txt");
        files_.push_back(folder);
    }

    // The steps of every action, generated as they are reached.
    void OnIdle() {
        if (PlatformTest_MessageBoxOpen()) {
            ADD_FAILURE() << "an unexpected message box: " << PlatformTest_MessageBoxText();
            PlatformTest_MessageBoxAnswer(IDOK);
            return;
        }
        if (!pending_.empty()) {
            auto step = std::move(pending_.front());
            pending_.erase(pending_.begin());
            step();
            return;
        }
        if (done_ >= actions_ && !measuredEnd_) {
            measuredEnd_ = true;
            MeasureInKnownState(&residentAtEnd_, countsAtEnd_);
            return;
        }
        if (done_ >= actions_ && pending_.empty()) {
            if (!closing_ && MainWindow && IsWindow(MainWindow)) {
                closing_ = true;
                EmptyTheClipboard();
                PostMessage(MainWindow, WM_CLOSE, 0, 0);
            }
            return;
        }
        CheckAfterAction();
        if (done_ == 1000 && !measured1000_) {
            measured1000_ = true;
            MeasureInKnownState(&residentAt1000_, countsAt1000_);
            return;
        }
        ++done_;
        NextAction();
    }

    long residentAt1000_ = 0;
    long residentAtEnd_ = 0;
    // Objects alive in the same known state: what the run piles up while
    // it lasts shows here even when shutdown releases it all.
    int32_t countsAt1000_[kKinds] = {}, countsAtEnd_[kKinds] = {};
    int menus_ = 0;    // menus that opened
    int dialogs_ = 0;  // dialogs that opened
    int counts_[16] = {};

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    int16_t Between(int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng_)); }
    void Then(std::function<void()> step) { pending_.push_back(std::move(step)); }

    // Memory in use depends on what is shown (the document, the window's
    // size) and on what the clipboard holds, so both figures are taken with
    // the same file, size and set, and an empty clipboard.
    void MeasureInKnownState(long* into, int32_t* counts) {
        Then(EmptyTheClipboard);
        const std::string small = folder_ + "/small.gb";
        Then([small] { PlatformTest_ScriptAnswer("GetOpenFileName", TRUE, small.c_str()); });
        Menu({"File", "Open"});
        Then([] {
            PlatformTest_ClearAnswers();
            PlatformTest_Resize(MainWindow, 800, 600);
        });
        Menu({"Codes", "GB"});
        Menu({"Fonts", "JianTi"});
        Then([] {});
        Then([into, counts] {
            EXPECT_EQ(ViewSettings.FontUsed, 1);
            // The allocator keeps freed pages of the largest moment of the
            // run (a big window, a big document, a big clipboard bitmap at
            // once); handed back first, what stays is what the program holds.
            for (size_t i = 0; i < kKinds; ++i) counts[i] = PlatformLiveCount(kCounted[i]);
            const long raw = ResidentBytes();
            malloc_trim(0);
            *into = ResidentBytes();
            const struct mallinfo2 heap = mallinfo2();
            std::printf("soak: resident %ld KiB (%ld KiB before free pages went back), heap in use %zu KiB\n",
                        *into / 1024, raw / 1024, (heap.uordblks + heap.hblkhd) / 1024);
        });
    }

    void CheckAfterAction() {
        ASSERT_TRUE(MainWindow && IsWindow(MainWindow)) << "after action " << done_;
        ASSERT_FALSE(PlatformTest_MenuOpen()) << "after action " << done_;
        if (TextDocument.Block) {
            ASSERT_GE(TextDocument.Size, 1);
            ASSERT_EQ(TextDocument.Text[TextDocument.Size - 1], '\n');
            ASSERT_EQ(TextDocument.Text[TextDocument.Size], '\0');
        }
        ASSERT_GE(ViewGeometry.VScrollPos, 0);
        ASSERT_LE(ViewGeometry.VScrollPos, std::max(ViewGeometry.VScrollMax, 0));
        ASSERT_GE(ViewGeometry.LineHeight, 1);
        ASSERT_GE(ViewGeometry.CharWidth, 1);
    }

    POINT AnyPoint() {
        // Mostly inside the client area, sometimes past its edges.
        RECT r;
        GetClientRect(MainWindow, &r);
        return POINT{Between(-40, r.right + 40), Between(-40, r.bottom + 40)};
    }

    // The pop-up menu as a person uses it: right button, then the item.
    void Menu(std::vector<std::string> path) {
        POINT p = AnyPoint();
        p.x = std::max<int16_t>(0, std::min<int16_t>(p.x, 50));
        p.y = std::max<int16_t>(0, std::min<int16_t>(p.y, 50));
        Then([p] { PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Right, p.x, p.y, MK_RBUTTON); });
        Then([this, path] {
            if (!PlatformTest_MenuOpen()) return;
            ++menus_;
            if (!PlatformTest_MenuChoose(path)) PlatformTest_MenuClose();
            PlatformTest_Mouse(MainWindow, TestMouse::Release, TestButton::Right, 1, 1);
        });
    }

    static bool Enabled(WORD id) { return !(GetMenuState(PopupMenu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)); }

    void NextAction() {
        const int kind = Pick(12);
        ++counts_[kind];
        switch (kind) {
        case 0: {  // open a file, or cancel the dialog
            const std::string& f = files_[static_cast<size_t>(Pick(static_cast<int>(files_.size())))];
            const bool cancel = Pick(8) == 0;
            Then([f, cancel] {
                PlatformTest_ScriptAnswer("GetOpenFileName", cancel ? FALSE : TRUE, f.c_str());
                // The loader's message for what cannot be opened.
                PlatformTest_ScriptAnswer("MessageBox", IDOK);
            });
            Menu({"File", "Open"});
            Then([] { PlatformTest_ClearAnswers(); });
            break;
        }
        case 1: {
            const int16_t w = Between(1, 1300), h = Between(1, 1000);
            Then([w, h] { PlatformTest_Resize(MainWindow, w, h); });
            break;
        }
        case 2: {  // the scroll bars: arrows, troughs, their own actions, the thumb
            const int16_t bar = Pick(2) ? SB_VERT : SB_HORZ;
            const auto part = static_cast<TestScrollPart>(Pick(6));
            const int how = Pick(3);
            const int32_t to = Between(0, 40000);
            Then([=, this] {
                if (how == 0) PlatformTest_ScrollClick(MainWindow, bar, part);
                else if (how == 1) PlatformTest_ScrollAction(MainWindow, bar, part);
                else PlatformTest_ScrollDrag(MainWindow, bar, {to / 3, to / 2, to});
            });
            break;
        }
        case 3: {  // the keys and the wheel
            static const WORD keys[] = {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_LEFT, VK_RIGHT, 'A'};
            const WORD vk = keys[Pick(9)];
            const bool wheel = Pick(4) == 0;
            const int16_t delta = static_cast<int16_t>(Pick(2) ? 120 : -360);
            Then([=, this] {
                if (wheel) {
                    PlatformTest_Wheel(MainWindow, 10, 10, delta);
                } else {
                    PlatformTest_Key(MainWindow, vk, true);
                    if (vk == VK_NEXT) PlatformTest_Key(MainWindow, vk, true, true);
                    PlatformTest_Key(MainWindow, vk, false);
                }
            });
            break;
        }
        case 4: {  // drag an area with the left button
            const POINT a = AnyPoint(), b = AnyPoint(), c = AnyPoint();
            Then([a] { PlatformTest_Mouse(MainWindow, TestMouse::Press, TestButton::Left, a.x, a.y, MK_LBUTTON); });
            Then([b] { PlatformTest_Mouse(MainWindow, TestMouse::Move, TestButton::Left, b.x, b.y, MK_LBUTTON); });
            Then([c] { PlatformTest_Mouse(MainWindow, TestMouse::Release, TestButton::Left, c.x, c.y); });
            break;
        }
        case 5:  // copy the area to the clipboard
            Menu({"Copy", "to Clipboard"});
            break;
        case 6: {  // copy the area to a file, or cancel
            const std::string out = folder_ + "/out" + std::to_string(Pick(3)) + (Pick(2) ? ".dib" : ".bmp");
            const bool cancel = Pick(5) == 0;
            Then([out, cancel] {
                if (Enabled(IDM_TO_DIB))
                    PlatformTest_ScriptAnswer("GetSaveFileName", cancel ? FALSE : TRUE, out.c_str());
            });
            Menu({"Copy", "to .DIB file"});
            Then([] { PlatformTest_ClearAnswers(); });
            break;
        }
        case 7: Menu({"Codes", Pick(2) ? "GB" : "HZ"}); break;
        case 8: Menu({"Fonts", Pick(2) ? "JianTi" : "FanTi"}); break;
        case 9: {  // Page Setup with values in and out of range
            static const char* widths[] = {"40", "1", "126", "127", "0", "-5", "abc", "", "99999", "63"};
            static const char* spaces[] = {"6", "0", "1", "32751", "32752", "-3", "x", "", "65535", "20"};
            const char* w = widths[Pick(10)];
            const char* s = spaces[Pick(10)];
            const bool ok = Pick(4) != 0;
            Menu({"Page"});
            Then([=, this] {
                HWND d = FocusedDialog();
                if (!d) return;
                ++dialogs_;
                SetDlgItemText(d, IDC_WIDTH, w);
                SetDlgItemText(d, IDC_SPACING, s);
                PressKey(ok ? VK_RETURN : VK_ESCAPE);
            });
            break;
        }
        case 10: {  // colours, in and out of range
            static const char* parts[] = {"0", "255", "128", "300", "-1", "z", ""};
            const char *r = parts[Pick(7)], *g = parts[Pick(7)], *b = parts[Pick(7)];
            const bool back = Pick(2), ok = Pick(3) != 0;
            Menu({"Colors"});
            Then([=, this] {
                HWND d = FocusedDialog();
                if (!d) return;
                ++dialogs_;
                CheckRadioButton(d, IDC_TEXTRADIO, IDC_BACKRADIO, back ? IDC_BACKRADIO : IDC_TEXTRADIO);
                SetDlgItemText(d, IDC_RED, r);
                SetDlgItemText(d, IDC_GREEN, g);
                SetDlgItemText(d, IDC_BLUE, b);
                PressKey(ok ? VK_RETURN : VK_ESCAPE);
            });
            Then([] {
                // A box the dialog may show for what it cannot take.
                if (HWND d = FocusedDialog()) PressKey(VK_ESCAPE), (void)d;
            });
            break;
        }
        default:  // About, or the usage text
            if (Pick(2)) {
                Menu({"Help", "About Orvane..."});
                Then([this] {
                    if (!FocusedDialog()) return;
                    ++dialogs_;
                    PressKey(VK_RETURN);
                });
            } else {
                Then([] { PlatformTest_ScriptAnswer("MessageBox", IDOK); });
                Menu({"Help", "How to use ..."});
                Then([] { PlatformTest_ClearAnswers(); });
            }
            break;
        }
    }

    std::mt19937 rng_;
    int actions_;
    int done_ = 0;
    bool closing_ = false;
    bool measured1000_ = false, measuredEnd_ = false;
    std::string folder_;
    std::vector<std::string> files_;
    std::vector<std::function<void()>> pending_;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int Actions() {
    const char* n = std::getenv("ORVANE_SOAK_ACTIONS");
    return n && *n ? std::atoi(n) : 10000;
}

}  // namespace

TEST(Soak, TenThousandRandomActionsLeaveNothingBehind) {
    Sandbox sb({FontFile::Gbj16, FontFile::Gbf16});
    for (const auto& [name, bytes] : SoakFiles()) sb.AddFile(name, bytes);
    const std::string name = "RandomActions";
    int pid = sb.StartChild(name, {{"ORVANE_SOAK_ACTIONS", std::to_string(Actions())}});
    int code = xsession::WaitFor(pid, 1200);
    const std::string log = ReadAll(sb.Root() / (name + ".log"));
    // The figures the child found, for whoever reads the test's output.
    for (std::istringstream lines(log); !lines.eof();) {
        std::string line;
        std::getline(lines, line);
        if (line.rfind("soak:", 0) == 0) std::printf("%s\n", line.c_str());
    }
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
}

TEST(InChild, RandomActions) {
    CHILD_ONLY();
    const int actions = std::atoi(ChildArg("ORVANE_SOAK_ACTIONS").c_str());
    int32_t before[kKinds];
    for (size_t i = 0; i < kKinds; ++i) before[i] = PlatformLiveCount(kCounted[i]);

    Soak soak(20261222u, actions, ChildSandbox().string());
    PlatformTest_SetIdleHook([&] { soak.OnIdle(); });
    std::string first = (ChildSandbox() / "small.gb").string();
    char program[] = "orvane";
    char* argv[] = {program, first.data(), nullptr};
    const int code = PlatformMain(2, argv, WinMain, "orvane");
    PlatformTest_SetIdleHook(nullptr);
    EXPECT_EQ(code, 0);

    for (size_t i = 0; i < kKinds; ++i) {
        std::printf("soak: %s %d at the start, %d after 1000 actions, %d after the last, %d after exit\n",
                    kCountedNames[i], before[i], soak.countsAt1000_[i], soak.countsAtEnd_[i],
                    PlatformLiveCount(kCounted[i]));
        EXPECT_EQ(PlatformLiveCount(kCounted[i]), before[i]) << kCountedNames[i];
        if (actions > 1000) {
            EXPECT_EQ(soak.countsAtEnd_[i], soak.countsAt1000_[i]) << kCountedNames[i];
        }
    }
    // What the actions reached, so a run that did nothing shows as such.
    std::printf("soak: %d menus and %d dialogs opened\n", soak.menus_, soak.dialogs_);
    EXPECT_GT(soak.menus_, actions / 3);
    const long end = soak.residentAtEnd_;
    std::printf("soak: %d actions; resident %ld KiB after 1000 actions, %ld KiB at the end (%+ld KiB)\n", actions,
                soak.residentAt1000_ / 1024, end / 1024, (end - soak.residentAt1000_) / 1024);
    std::fflush(stdout);
#ifndef ORVANE_SOAK_ASAN
    // AddressSanitizer holds freed memory back in quarantine, so only the
    // plain build can judge growth.
    if (actions > 1000) {
        EXPECT_LE(end - soak.residentAt1000_, 1L << 20);
    }
#endif
}
