// A file that changes on disk while it is shown: the pages it lost show as
// zeros, the viewer goes on, and the user is told once.
#include <unistd.h>

#include <fstream>
#include <string>

#include "document/document.h"
#include "document/globals.h"
#include "harness.h"
#include "menu.h"
#include "wintest/answerer.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

constexpr char kChanged[] = "The file changed on disk; press F5 to read it again";

// Some 4 MiB of GB lines, enough for a block that holds the file's pages.
std::string BigText() {
    std::string line;
    for (int i = 0; i < 30; ++i) line += "\xB0\xA1";
    line += "\n";
    std::string text;
    while (text.size() < (size_t{4} << 20)) text += line;
    return text;
}

int Boxes(const char* text) {
    int n = 0;
    for (const RecordedCall& c : PlatformTest_RecordedOf("MessageBox")) n += c.text == text;
    return n;
}

void ShowEnd() {
    SendMessage(MainWindow, WM_VSCROLL, SB_BOTTOM, 0);
    InvalidateRect(MainWindow, nullptr, TRUE);
    UpdateWindow(MainWindow);
}

}  // namespace

TEST(ChangedOnDisk, AFileCutShortOrRewrittenWhileShownIsToldOnce) {
    for (const char* how : {"cut", "rewrite"}) {
        SCOPED_TRACE(how);
        Sandbox sb({FontFile::Gbj16});
        fs::path file = sb.AddFile("big.gb", BigText());
        EXPECT_TRUE(sb.RunChild("ChangedOnDisk", {{"ORVANE_FILE", file.string()}, {"ORVANE_CHANGE", how}}));
    }
}

TEST(InChild, ChangedOnDisk) {
    CHILD_ONLY();
    const std::string path = ChildArg("ORVANE_FILE");
    const bool cut = ChildArg("ORVANE_CHANGE") == "cut";
    int code = RunViewer({path}, {
                                     [&] {
                                         ShowEnd();
                                         EXPECT_EQ(0, Boxes(kChanged));
                                         if (cut) {
                                             ASSERT_EQ(0, truncate(path.c_str(), 4096));
                                         } else {
                                             std::ofstream(path, std::ios::binary) << "a new text\n";
                                         }
                                     },
                                     [&] {
                                         PlatformTest_ScriptAnswer("MessageBox", IDOK);
                                         ShowEnd();
                                         EXPECT_EQ(1, Boxes(kChanged));
                                         EXPECT_EQ('\0', TextDocument.Text[TextDocument.Size - 100]);
                                         EXPECT_EQ(cut ? '\xB0' : 'a', TextDocument.Text[0]);
                                     },
                                     [&] {
                                         // Further paints of lost pages tell nothing more.
                                         SendMessage(MainWindow, WM_VSCROLL, SB_TOP, 0);
                                         ShowEnd();
                                         EXPECT_EQ(1, Boxes(kChanged));
                                         EXPECT_TRUE(TextDocument.Loaded);
                                     },
                                     [&] {
                                         // F5 reads what the file holds now.
                                         SendMessage(MainWindow, WM_COMMAND, IDM_RELOAD, 0);
                                         ShowEnd();
                                         EXPECT_LT(TextDocument.Size, 5000);
                                         EXPECT_FALSE(GlobalFileChanged(TextDocument.Block));
                                         EXPECT_EQ(1, Boxes(kChanged));
                                     },
                                 });
    EXPECT_EQ(0, code);
}
