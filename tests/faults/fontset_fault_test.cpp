// A font-set file that is removed, cut short or spoilt after the library
// found it and before it is loaded: the user is told, nothing crashes, and
// the other set still loads and draws.
#include <unistd.h>

#include <fstream>

#include "commands.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "qorl.h"
#include "qorltest.h"
#include "wintest/answerer.h"
#include "wintest/counts.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

const char kText[] = "\xb0\xa1\xb0\xa2\xb0\xa3 GB text\n";

void Command(WORD id) { SendMessage(MainWindow, WM_COMMAND, id, 0); }

// How the traditional set's file is spoilt once the probe has seen it.
void Spoil(const std::string& how, const fs::path& file) {
    if (how == "removed") {
        fs::remove(file);
    } else if (how == "headers-only") {
        fs::resize_file(file, 64);
    } else if (how == "cut") {
        fs::resize_file(file, fs::file_size(file) / 3);
    } else if (how == "garbage") {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, '\x5a');
    }
}

// Whether any pixel of the client area has the text colour.
bool DrawsText(HWND hwnd) {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    if (!PlatformTest_WindowPixels(hwnd, &px, &w, &h)) return false;
    for (uint32_t p : px)
        if ((p & 0xFFFFFF) == 0) return true;
    return false;
}

}  // namespace

TEST(FontSetFaults, ASpoiltSetIsReportedAndTheOtherStillDraws) {
    for (const char* how : {"removed", "headers-only", "cut", "garbage"}) {
        SCOPED_TRACE(how);
        Sandbox sb({FontFile::Gbj16, FontFile::Gbf16});
        fs::path text = sb.AddFile("a.gb", kText);
        EXPECT_TRUE(sb.RunChild("SwitchToSpoiltSet", {{"ORVANE_SPOIL", how}, {"ORVANE_FILE", text.string()}}));
    }
}

TEST(InChild, SwitchToSpoiltSet) {
    CHILD_ONLY();
    const std::string how = ChildArg("ORVANE_SPOIL");
    const std::string file = ChildArg("ORVANE_FILE");
    // The library probed its folder when it was loaded, before this line.
    ASSERT_TRUE(ISAVAILABLECHFONT(QORL_FANTI));
    Spoil(how, ChildSandbox() / "lib" / "GBF16.FON");
    bool told = false;
    int code = RunViewer({file}, {
                                     [&] {
                                         ASSERT_TRUE(TextDocument.Loaded);
                                         PlatformTest_ClearRecorded();
                                         PlatformTest_ScriptAnswer("MessageBox", IDOK);
                                         Command(IDM_FANTI);
                                         auto boxes = PlatformTest_RecordedOf("MessageBox");
                                         told = !boxes.empty();
                                         if (told) {
                                             EXPECT_EQ(boxes[0].text, "Error init chinese fonts!");
                                             EXPECT_EQ(boxes[0].caption, "== Error ==");
                                             EXPECT_FALSE(TextDocument.Loaded);
                                         } else {
                                             // A file cut after some whole faces still gives those.
                                             EXPECT_EQ(how, "cut");
                                             EXPECT_GT(PlatformLiveCount(ObjectKind::Font), 0);
                                         }
                                         PlatformTest_ClearAnswers();
                                     },
                                     [&] {
                                         Command(IDM_JIANTI);
                                         EXPECT_EQ(ViewSettings.FontUsed, QORL_JIANTI);
                                         EXPECT_NE(QorlTest_FaceSlot(0), 0);
                                         EXPECT_TRUE(PlatformTest_RecordedOf("MessageBox").size() <= 1);
                                         // The document comes back with the next file opened.
                                         PlatformTest_ScriptAnswer("GetOpenFileName", TRUE, file.c_str());
                                         Command(IDM_OPEN);
                                         EXPECT_TRUE(TextDocument.Loaded);
                                         UpdateWindow(MainWindow);
                                         EXPECT_TRUE(DrawsText(MainWindow));
                                     },
                                 });
    EXPECT_EQ(code, 0);
    if (how != "cut") {
        EXPECT_TRUE(told);
    }
}
