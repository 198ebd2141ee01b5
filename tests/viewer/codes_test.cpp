// The codes beyond GB and HZ: GBK, UTF-8, Big5, UTF-16 and GB18030 in the
// menu, their marks and settings, the extension set they bring, reading the
// file again when a code is chosen, and what their text looks like.
#include <cstdlib>
#include <fstream>

#include "commands.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "mainwnd.h"
#include "qorl.h"
#include "qorltest.h"
#include "wintest/answerer.h"
#include "wintest/user.h"
#include "win/user.h"

namespace {

using Keys = std::map<std::string, std::string>;

bool Checked(WORD id) { return (GetMenuState(PopupMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
void Command(WORD id) { SendMessage(MainWindow, WM_COMMAND, id, 0); }
std::string Bytes() { return std::string(TextDocument.Text, static_cast<size_t>(TextDocument.Size)); }
bool ExtensionSetLoaded() { return QorlTest_ExtFaceSlot(0) != 0; }

// Exactly the mark of code among the Codes items.
void ExpectMarked(WORD code) {
    for (WORD id : {IDM_GB, IDM_HZ, IDM_GBK, IDM_UTF8, IDM_BIG5, IDM_UTF16, IDM_GB18030})
        EXPECT_EQ(id == code, Checked(id)) << "item " << id;
}

// 喆 (beyond GB2312), 中, a letter; then 镕堃 and 〇; the GBK bytes and the
// UTF-8 bytes of the same text.
const std::string kGbkText = "\x86\xB4\xD6\xD0 a\n\xE9\x46\x88\xD2\n\xA9\x96\n";
const std::string kUtf8Text = "\xEF\xBB\xBF\xE5\x96\x86\xE4\xB8\xAD a\n\xE9\x95\x95\xE5\xA0\x83\n\xE3\x80\x87\n";

// In a child: the main window sized w x h and painted; its pixels.
std::vector<uint32_t> PaintedPixels(int16_t w, int16_t h, int32_t* width) {
    MoveWindow(MainWindow, 0, 0, w, h, TRUE);
    UpdateWindow(MainWindow);
    PlatformTest_Pump();
    std::vector<uint32_t> px;
    int32_t height = 0;
    PlatformTest_WindowPixels(MainWindow, &px, width, &height);
    return px;
}

// In a child: the pixels kept in the sandbox file ORVANE_SHOT names.
void SavePixels(const std::vector<uint32_t>& px) {
    std::ofstream out(ChildSandbox() / ChildArg("ORVANE_SHOT"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size() * 4));
}

// In the parent: whether two children saved the same picture, not empty.
::testing::AssertionResult SamePictures(const Sandbox& sb, const char* a, const char* b) {
    std::ifstream fa(sb.Root() / a, std::ios::binary), fb(sb.Root() / b, std::ios::binary);
    const std::string pa(std::istreambuf_iterator<char>(fa), {}), pb(std::istreambuf_iterator<char>(fb), {});
    if (pa.empty()) return ::testing::AssertionFailure() << a << " holds no picture";
    if (pa != pb) return ::testing::AssertionFailure() << a << " and " << b << " differ";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Codes, ChoosingGbkOrUtf8MarksItLoadsTheExtensionSetAndIsSaved) {
    Sandbox sb({FontFile::Gbj16, FontFile::Gbkx16});
    EXPECT_TRUE(sb.RunChild("ChooseCodes"));
    Keys keys = sb.IniKeys();
    EXPECT_EQ("0", keys["CodeUsed"]);
    EXPECT_EQ("UTF-8", keys["Encoding"]);
    EXPECT_EQ(11u, keys.size());

    // Started with UTF-8 in use, the set comes at once; going back to HZ
    // leaves the file with the ten keys alone.
    EXPECT_TRUE(sb.RunChild("StartsInUtf8BackToHz"));
    keys = sb.IniKeys();
    EXPECT_EQ("1", keys["CodeUsed"]);
    EXPECT_EQ(0u, keys.count("Encoding"));
    EXPECT_EQ(10u, keys.size());
}

TEST(InChild, ChooseCodes) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);  // the usage box of a start without a file
    int code = RunViewer({}, {
                                 [&] {
                                     ExpectMarked(IDM_GB);
                                     EXPECT_FALSE(ExtensionSetLoaded());  // start-up with GB does not pay for it
                                     Command(IDM_GBK);
                                     ExpectMarked(IDM_GBK);
                                     EXPECT_EQ(CODE_GBK, ViewSettings.CodeUsed);
                                     EXPECT_TRUE(ExtensionSetLoaded());
                                     Command(IDM_GB);
                                     ExpectMarked(IDM_GB);
                                     Command(IDM_GB18030);
                                     ExpectMarked(IDM_GB18030);
                                     Command(IDM_UTF16);
                                     ExpectMarked(IDM_UTF16);
                                     Command(IDM_BIG5);
                                     ExpectMarked(IDM_BIG5);
                                     EXPECT_EQ(CODE_BIG5, ViewSettings.CodeUsed);
                                     Command(IDM_UTF8);
                                     ExpectMarked(IDM_UTF8);
                                     EXPECT_EQ(CODE_UTF8, ViewSettings.CodeUsed);
                                     EXPECT_TRUE(ExtensionSetLoaded());
                                 },
                             });
    EXPECT_EQ(0, code);
}

TEST(InChild, StartsInUtf8BackToHz) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    int code = RunViewer({}, {
                                 [&] {
                                     ExpectMarked(IDM_UTF8);
                                     EXPECT_TRUE(ExtensionSetLoaded());
                                     Command(IDM_HZ);
                                     ExpectMarked(IDM_HZ);
                                 },
                             });
    EXPECT_EQ(0, code);
}

// Choosing a code after a conversion starts again from the file's bytes:
// UTF-8 then GB shows the file's bytes, not "?" left by the conversion;
// UTF-8 again converts them afresh, GBK then shows them raw; a choice of
// GB after GB keeps the text in memory.
TEST(Codes, ChoosingACodeAfterAConversionReadsTheFileAgain) {
    Sandbox sb({FontFile::Gbj16, FontFile::Gbkx16});
    fs::path file = sb.AddFile("a.txt", kUtf8Text);
    EXPECT_TRUE(sb.RunChild("ReadAgain", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, ReadAgain) {
    CHILD_ONLY();
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [&] {
                                 EXPECT_EQ(kUtf8Text, Bytes());  // opened as GB: the file's own bytes
                                 Command(IDM_UTF8);
                                 EXPECT_EQ(kGbkText, Bytes());
                                 Command(IDM_GB);
                                 ExpectMarked(IDM_GB);
                                 EXPECT_EQ(kUtf8Text, Bytes());
                                 Command(IDM_UTF8);
                                 EXPECT_EQ(kGbkText, Bytes());
                                 Command(IDM_UTF8);
                                 EXPECT_EQ(kGbkText, Bytes());
                                 Command(IDM_GBK);
                                 ExpectMarked(IDM_GBK);
                                 EXPECT_EQ(kUtf8Text, Bytes());
                                 Command(IDM_GB);
                                 EXPECT_EQ(kUtf8Text, Bytes());
                             },
                         });
    EXPECT_EQ(0, code);
}

// HZ decodes the text in place; GB then keeps the decoded text, as it
// always did, but GBK reads the file's own bytes again: the decoded
// escape's 0xA0 would lead a GBK pair.
TEST(Codes, HzThenGbkShowsTheFileBytesAndHzThenGbKeepsTheDecodedText) {
    Sandbox sb({FontFile::Gbj16, FontFile::Gbkx16});
    fs::path file = sb.AddFile("a.hz", "~{VP~}a\n");
    EXPECT_TRUE(sb.RunChild("HzThenGbk", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, HzThenGbk) {
    CHILD_ONLY();
    const std::string decoded = " \xA0\xD6\xD0  a\n";
    int code = RunViewer({ChildArg("ORVANE_FILE")}, {
                                                        [&] {
                                                            Command(IDM_HZ);
                                                            EXPECT_EQ(decoded, Bytes());
                                                            Command(IDM_GB);
                                                            EXPECT_EQ(decoded, Bytes());
                                                            Command(IDM_GBK);
                                                            ExpectMarked(IDM_GBK);
                                                            EXPECT_EQ("~{VP~}a\n", Bytes());
                                                        },
                                                    });
    EXPECT_EQ(0, code);
}

// A file that is gone by the time a code is chosen: the text, the code
// and the marks stay, and the message is Open's. The top line stays where
// it was when the file is read again.
TEST(Codes, AFileGoneBeforeTheCodeIsChosenChangesNothing) {
    Sandbox sb({FontFile::Gbj16, FontFile::Gbkx16});
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "\xD6\xD0 line\n";
    fs::path file = sb.AddFile("a.txt", lines);
    EXPECT_TRUE(sb.RunChild("FileGone", {{"ORVANE_FILE", file.string()}}));
}

TEST(InChild, FileGone) {
    CHILD_ONLY();
    const std::string path = ChildArg("ORVANE_FILE");
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    int code = RunViewer({path}, {
                                     [&] {
                                         SendMessage(MainWindow, WM_VSCROLL, SB_LINEDOWN, 0);
                                         SendMessage(MainWindow, WM_VSCROLL, SB_LINEDOWN, 0);
                                         ASSERT_EQ(2, ViewGeometry.VScrollPos);
                                         Command(IDM_UTF8);
                                         ExpectMarked(IDM_UTF8);
                                         EXPECT_EQ(2, ViewGeometry.VScrollPos);  // the top line kept
                                         const std::string before = Bytes();
                                         PlatformTest_ClearRecorded();
                                         std::filesystem::remove(path);
                                         Command(IDM_GB);
                                         ExpectMarked(IDM_UTF8);
                                         EXPECT_EQ(CODE_UTF8, ViewSettings.CodeUsed);
                                         EXPECT_EQ(before, Bytes());
                                         EXPECT_EQ(2, ViewGeometry.VScrollPos);
                                         auto boxes = PlatformTest_RecordedOf("MessageBox");
                                         ASSERT_EQ(1u, boxes.size());
                                         EXPECT_EQ("Can't open file " + path, boxes[0].text);
                                         EXPECT_EQ(path, boxes[0].caption);
                                     },
                                 });
    EXPECT_EQ(0, code);
}

// A GBK file and a file of each converted code of the same text show the
// same pixels, and those are the text's: ink in the first cell, drawn from
// the extension set rather than as the hollow box of a pair without a
// glyph. The GB18030 file writes its space as the four-byte no-break space.
TEST(Codes, GbkAndConvertedFilesOfOneTextPaintTheSamePixels) {
    struct File {
        const char* encoding;
        std::string gbk, bytes;
    };
    const std::string zhongwen = "\xD6\xD0\xCE\xC4 a\n";
    const File files[] = {
        {"UTF-8", kGbkText, kUtf8Text},
        {"Big5", zhongwen, "\xA4\xA4\xA4\xE5 a\n"},
        {"UTF-16", zhongwen, std::string("\xFF\xFE-N\x87\x65 \0a\0\n\0", 12)},
        {"GB18030", zhongwen, "\xD6\xD0\xCE\xC4\x81\x30\x84\x32" "a\n"},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.encoding);
        Sandbox sb({FontFile::Gbj16, FontFile::Gbkx16});
        fs::path gbk = sb.AddFile("a.gbk", f.gbk), other = sb.AddFile("a.txt", f.bytes);
        sb.WriteIni(IniText({{"Encoding", "GBK"}}));
        EXPECT_TRUE(sb.RunChild("Shot", {{"ORVANE_FILE", gbk.string()}, {"ORVANE_SHOT", "gbk.px"}}));
        sb.WriteIni(IniText({{"Encoding", f.encoding}}));
        EXPECT_TRUE(sb.RunChild("Shot", {{"ORVANE_FILE", other.string()}, {"ORVANE_SHOT", "other.px"}}));
        EXPECT_TRUE(SamePictures(sb, "gbk.px", "other.px"));
    }
}

// A tab and the other control bytes the layout draws take one blank cell
// each, as a space does, not the "?" of a byte the system set lacks.
TEST(Codes, ControlBytesDrawAsBlankCells) {
    Sandbox sb({FontFile::Gbj16});
    fs::path controls = sb.AddFile("a.gb", "\xD6\xD0\ta\x01\x1F\x7F" "b\n"), spaces = sb.AddFile("b.gb", "\xD6\xD0 a   b\n");
    EXPECT_TRUE(sb.RunChild("Shot", {{"ORVANE_FILE", controls.string()}, {"ORVANE_SHOT", "controls.px"}}));
    EXPECT_TRUE(sb.RunChild("Shot", {{"ORVANE_FILE", spaces.string()}, {"ORVANE_SHOT", "spaces.px"}}));
    EXPECT_TRUE(SamePictures(sb, "controls.px", "spaces.px"));
}

// Each file of the corpus (real Chinese text written in every code by
// Python's codecs, tests/corpus) that the viewer converts, opened with
// Detect on, paints the pixels of the same text written as GBK.
TEST(Codes, EachConvertedCorpusFilePaintsItsTextAsGbk) {
    Sandbox sb({FontFile::Gbj16, FontFile::Gbkx16});
    const fs::path corpus = sb.Root() / "corpus";
    const std::string cmd = "python3 '" ORVANE_TESTS_DIR "/corpus/variants.py' '" + corpus.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no python3 here";
    std::ifstream manifest(corpus / "manifest");
    int files = 0;
    for (std::string name, code; manifest >> name >> code;) {
        if (!fs::exists(corpus / (name + ".gbk"))) continue;
        SCOPED_TRACE(name);
        ++files;
        sb.WriteIni(IniText({{"Encoding", "GBK"}}));
        EXPECT_TRUE(sb.RunChild("Picture", {{"ORVANE_FILE", (corpus / (name + ".gbk")).string()}, {"ORVANE_SHOT", "gbk.px"}}));
        sb.WriteIni(IniText({{"Detect", "1"}}));
        EXPECT_TRUE(sb.RunChild("Picture", {{"ORVANE_FILE", (corpus / name).string()}, {"ORVANE_SHOT", "other.px"}}));
        EXPECT_TRUE(SamePictures(sb, "gbk.px", "other.px"));
    }
    EXPECT_EQ(files, 25);
}

TEST(InChild, Picture) {
    CHILD_ONLY();
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [&] {
                                 int32_t w = 0;
                                 SavePixels(PaintedPixels(640, 400, &w));
                             },
                         });
    EXPECT_EQ(0, code);
}

TEST(InChild, Shot) {
    CHILD_ONLY();
    int code = RunViewer({ChildArg("ORVANE_FILE")},
                         {
                             [&] {
                                 int32_t w = 0;
                                 const std::vector<uint32_t> px = PaintedPixels(320, 120, &w);
                                 ASSERT_GT(w, 40);
                                 // The first cell: 16 x 16 from x = 16, bottom at the line height.
                                 const int top = ViewGeometry.LineHeight - 16;
                                 int ink = 0;
                                 for (int y = top; y < top + 16; ++y)
                                     for (int x = 16; x < 32; ++x)
                                         ink += (px[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == 0;
                                 EXPECT_GT(ink, 20);
                                 // The hollow box would have its corner pixel one in from the cell.
                                 EXPECT_NE(0u, px[static_cast<size_t>(top + 1) * w + 17] & 0xFFFFFF);
                                 SavePixels(px);
                             },
                         });
    EXPECT_EQ(0, code);
}

// With Detect on, the file's code becomes the one in use and bears the
// mark; choosing a code leaves Detect on. Unchecked, Detect leaves the
// settings at the exit.
TEST(Codes, DetectMovesTheMarkToTheFilesCodeAndIsSavedWhileChecked) {
    Sandbox sb({FontFile::Gbj16, FontFile::Gbkx16});
    fs::path file = sb.AddFile("a.txt", kUtf8Text);
    sb.WriteIni(IniText({{"Detect", "1"}}));
    EXPECT_TRUE(sb.RunChild("Detects", {{"ORVANE_FILE", file.string()}}));
    Keys keys = sb.IniKeys();
    EXPECT_EQ("UTF-8", keys["Encoding"]);
    EXPECT_EQ(0u, keys.count("Detect"));
}

TEST(InChild, Detects) {
    CHILD_ONLY();
    int code = RunViewer({ChildArg("ORVANE_FILE")}, {
                                                        [&] {
                                                            EXPECT_TRUE(Checked(IDM_DETECT));
                                                            ExpectMarked(IDM_UTF8);
                                                            EXPECT_EQ(kGbkText, Bytes());
                                                            EXPECT_TRUE(ExtensionSetLoaded());
                                                            Command(IDM_GB);
                                                            EXPECT_EQ(kUtf8Text, Bytes());
                                                            EXPECT_TRUE(Checked(IDM_DETECT));
                                                            Command(IDM_UTF8);
                                                            Command(IDM_DETECT);
                                                            EXPECT_FALSE(Checked(IDM_DETECT));
                                                            ExpectMarked(IDM_UTF8);
                                                        },
                                                    });
    EXPECT_EQ(0, code);
}
