// "Orvane.ini": what a start reads from it and what the next exit writes.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "document/globals.h"
#include "document/viewsettings.h"
#include "harness.h"
#include "mainwnd.h"
#include "wintest/answerer.h"
#include "win/user.h"

namespace {

using Keys = std::map<std::string, std::string>;

// Values are the decimal text of the file, because the tests compare them as strings with what
// IniKeys reads back.
const Keys kDefaults = {
    {"CodeUsed", "0"},       {"FontUsed", "1"},       {"BytePerLine", "80"},  {"LineSpace", "6"},
    {"TextColorRed", "0"},   {"TextColorGreen", "0"}, {"TextColorBlue", "0"}, {"BkColorRed", "255"},
    {"BkColorGreen", "255"}, {"BkColorBlue", "255"},
};

// The map comes in by value, so kDefaults itself is never changed. A key in changes replaces the
// old value or is added: With(kDefaults, {{"Encoding", "GBK"}}) has eleven keys, the ten defaults
// and one more.
Keys With(Keys keys, const Keys& changes) {
    for (const auto& [k, v] : changes) keys[k] = v;
    return keys;
}

// One row of the table below. The fonts put into the sandbox matter as much as the file, since a
// FontUsed whose set is not installed is exchanged for the other one.
struct SettingsCase {
    const char* name;
    std::vector<FontFile> fonts;
    // Tells a missing file from one with few keys. When false, file is not looked at and the copy
    // taken during the run must be empty.
    bool writeFile;
    Keys file;     // what "Orvane.ini" holds before the start
    Keys written;  // all ten keys after the exit
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingsCase. A failure then prints the name of the case.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class SettingsRoundTrip : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsRoundTrip, ExitWritesTheValuesInUse) {
    const SettingsCase& c = GetParam();
    Sandbox sb(c.fonts);
    if (c.writeFile) sb.WriteIni(IniText(c.file));
    else sb.RemoveIni();
    ASSERT_TRUE(sb.RunChild("StartAndClose"));
    EXPECT_EQ(c.written, sb.IniKeys());
    // While the program ran, the file kept what it held.
    std::ifstream during(sb.Root() / "during.ini");
    std::string text(std::istreambuf_iterator<char>(during), {});
    EXPECT_EQ(c.writeFile ? IniText(c.file) : "", text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRoundTrip,
    ::testing::Values(
        // A first start, without the file, detects codes; a file of the
        // keys without Detect does not, and keeps the ten keys alone.
        SettingsCase{"NoFile", {FontFile::Gbj16, FontFile::Gbf16}, false, {}, With(kDefaults, {{"Detect", "1"}})},
        SettingsCase{"EmptyFile", {FontFile::Gbj16}, true, {}, With(kDefaults, {{"Detect", "1"}})},
        SettingsCase{"DetectKept", {FontFile::Gbj16}, true, {{"Detect", "1"}}, With(kDefaults, {{"Detect", "1"}})},
        SettingsCase{"DetectOtherValueOff", {FontFile::Gbj16}, true, {{"CodeUsed", "0"}, {"Detect", "2"}}, kDefaults},
        SettingsCase{"CodeTwoIsGb", {FontFile::Gbj16}, true, {{"CodeUsed", "2"}}, kDefaults},
        SettingsCase{"CodeOneIsHz", {FontFile::Gbj16}, true, {{"CodeUsed", "1"}}, With(kDefaults, {{"CodeUsed", "1"}})},
        SettingsCase{
            "JianTiMissing", {FontFile::Gbf16}, true, {{"FontUsed", "1"}}, With(kDefaults, {{"FontUsed", "2"}})},
        SettingsCase{"FanTiMissing", {FontFile::Gbj16}, true, {{"FontUsed", "2"}}, kDefaults},
        SettingsCase{"OnlyCh16ServesJianTi", {FontFile::Ch16}, true, {{"FontUsed", "2"}}, kDefaults},
        SettingsCase{"ColourLowByte",
                     {FontFile::Gbj16},
                     true,
                     {{"TextColorRed", "300"}, {"BkColorBlue", "256"}},
                     With(kDefaults, {{"TextColorRed", "44"}, {"BkColorBlue", "0"}})},
        // Widths the line buffer of a paint holds, and the first ones it does not.
        SettingsCase{
            "WidthOne", {FontFile::Gbj16}, true, {{"BytePerLine", "1"}}, With(kDefaults, {{"BytePerLine", "1"}})},
        SettingsCase{
            "Width253", {FontFile::Gbj16}, true, {{"BytePerLine", "253"}}, With(kDefaults, {{"BytePerLine", "253"}})},
        SettingsCase{"WidthZero", {FontFile::Gbj16}, true, {{"BytePerLine", "0"}}, kDefaults},
        SettingsCase{"Width254", {FontFile::Gbj16}, true, {{"BytePerLine", "254"}}, kDefaults},
        SettingsCase{"WidthNegative", {FontFile::Gbj16}, true, {{"BytePerLine", "-80"}}, kDefaults},
        // The sets are 16 pixels high: the line height must stay in 1..32767.
        SettingsCase{
            "HeightOne", {FontFile::Gbj16}, true, {{"LineSpace", "-15"}}, With(kDefaults, {{"LineSpace", "-15"}})},
        SettingsCase{"HeightZero", {FontFile::Gbj16}, true, {{"LineSpace", "-16"}}, kDefaults},
        SettingsCase{"HeightLargest",
                     {FontFile::Gbj16},
                     true,
                     {{"LineSpace", "32751"}},
                     With(kDefaults, {{"LineSpace", "32751"}})},
        SettingsCase{"HeightTooLarge", {FontFile::Gbj16}, true, {{"LineSpace", "32752"}}, kDefaults},
        // The eleventh key: written while a code beyond GB and HZ is in use, read in any
        // case but only beside a CodeUsed that reads as GB, removed otherwise.
        SettingsCase{"EncodingGbk",
                     {FontFile::Gbj16},
                     true,
                     {{"CodeUsed", "0"}, {"Encoding", "GBK"}},
                     With(kDefaults, {{"Encoding", "GBK"}})},
        SettingsCase{"EncodingUtf8AnyCase",
                     {FontFile::Gbj16},
                     true,
                     {{"Encoding", "uTf-8"}},
                     With(kDefaults, {{"Encoding", "UTF-8"}})},
        SettingsCase{"EncodingBesideCodeTwo",
                     {FontFile::Gbj16},
                     true,
                     {{"CodeUsed", "2"}, {"Encoding", "gbk"}},
                     With(kDefaults, {{"Encoding", "GBK"}})},
        SettingsCase{"EncodingBesideHzIgnored",
                     {FontFile::Gbj16},
                     true,
                     {{"CodeUsed", "1"}, {"Encoding", "GBK"}},
                     With(kDefaults, {{"CodeUsed", "1"}})},
        SettingsCase{"EncodingBig5", {FontFile::Gbj16}, true, {{"Encoding", "big5"}}, With(kDefaults, {{"Encoding", "Big5"}})},
        SettingsCase{"EncodingUtf16", {FontFile::Gbj16}, true, {{"Encoding", "UTF-16"}}, With(kDefaults, {{"Encoding", "UTF-16"}})},
        SettingsCase{"EncodingGb18030",
                     {FontFile::Gbj16},
                     true,
                     {{"Encoding", "gb18030"}},
                     With(kDefaults, {{"Encoding", "GB18030"}})},
        SettingsCase{"EncodingUnknownRemoved", {FontFile::Gbj16}, true, {{"Encoding", "EUC-TW"}}, kDefaults},
        SettingsCase{"EncodingEmptyRemoved", {FontFile::Gbj16}, true, {{"Encoding", ""}}, kDefaults}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// An "Orvane.ini" that is no file reads as missing and is never waited on:
// the window shows with the defaults, and the exit leaves the thing as it is.
TEST(Settings, AProfileThatIsNoFileStartsWithTheDefaults) {
    struct Case {
        const char* name;
        std::function<int(const fs::path&)> make;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { return mkfifo(p.c_str(), 0600); }},
        {"a link to /dev/zero", [](const fs::path& p) { return symlink("/dev/zero", p.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sb({FontFile::Gbj16});
        sb.RemoveIni();
        ASSERT_EQ(0, c.make(sb.Ini()));
        const fs::file_type type = fs::symlink_status(sb.Ini()).type();
        EXPECT_TRUE(sb.RunChild("StartsWithTheDefaults"));
        EXPECT_EQ(type, fs::symlink_status(sb.Ini()).type());
    }
}

TEST(InChild, StartsWithTheDefaults) {
    CHILD_ONLY();
    // A start without a file shows the usage box, and the answer must be queued before RunViewer
    // reaches it.
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    // The step runs while the window is up, so it sees the settings in use before the exit writes
    // anything.
    int code = RunViewer({}, {[] {
                             EXPECT_TRUE(IsWindowVisible(MainWindow));
                             EXPECT_EQ(CODE_GB, ViewSettings.CodeUsed);
                             EXPECT_EQ(1, ViewSettings.FontUsed);
                             EXPECT_EQ(80, ViewSettings.BytePerLine);
                             EXPECT_EQ(6, ViewSettings.LineSpace);
                             EXPECT_EQ(RGB(0, 0, 0), ViewSettings.TextColor);
                             EXPECT_EQ(RGB(255, 255, 255), ViewSettings.BkColor);
                         }});
    EXPECT_EQ(0, code);
}

// A set number other than 1 or 2 reads as JianTi before the installed sets
// settle it, so a hand-edited file cannot keep the program from starting.
TEST(Settings, UnknownSetReadsAsJianTi) {
    struct Case {
        // Kept as text because some values do not fit an int. 4294967299 is 2^32 + 3, so even cut
        // to 32 bits it is 3 and still no known set.
        const char* value;
        std::vector<FontFile> fonts;
        const char* written;
    };
    // With both sets installed the result is 1, which shows the choice of JianTi. With Gbf16 alone
    // JianTi cannot be served, and the same kind of value ends as 2.
    const Case cases[] = {
        {"0", {FontFile::Gbj16, FontFile::Gbf16}, "1"},
        {"3", {FontFile::Gbj16, FontFile::Gbf16}, "1"},
        {"7", {FontFile::Gbj16, FontFile::Gbf16}, "1"},
        {"-1", {FontFile::Gbj16, FontFile::Gbf16}, "1"},
        {"32768", {FontFile::Gbj16, FontFile::Gbf16}, "1"},
        {"4294967299", {FontFile::Gbj16, FontFile::Gbf16}, "1"},
        {"0", {FontFile::Gbf16}, "2"},
        {"99999", {FontFile::Gbf16}, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Sandbox sb(c.fonts);
        // FontUsed is the only key in the file, so the other nine must come out as the defaults.
        sb.WriteIni(IniText({{"FontUsed", c.value}}));
        ASSERT_TRUE(sb.RunChild("StartAndClose"));
        EXPECT_EQ(With(kDefaults, {{"FontUsed", c.written}}), sb.IniKeys());
    }
}

// The remaining combination: 7 reads as JianTi, Gbj16 serves it, and the 1 written back equals the
// default.
TEST(Settings, UnknownSetWithoutFanTiBecomesJianTi) {
    Sandbox sb({FontFile::Gbj16});
    sb.WriteIni(IniText({{"FontUsed", "7"}}));
    ASSERT_TRUE(sb.RunChild("StartAndClose"));
    EXPECT_EQ(kDefaults, sb.IniKeys());
}

// Child half of the tests that compare the settings before and after a run. It changes no setting
// itself, so whatever the exit writes comes from the start.
TEST(InChild, StartAndClose) {
    CHILD_ONLY();
    PlatformTest_ScriptAnswer("MessageBox", IDOK);
    int code = RunViewer({}, {[] {
                             // Copied inside the step because the exit rewrites the file. A
                             // missing file reads as empty text, which is what the NoFile case
                             // expects.
                             std::ifstream in(ChildSandbox() / "config" / "Orvane.ini");
                             std::ofstream(ChildSandbox() / "during.ini")
                                 << std::string(std::istreambuf_iterator<char>(in), {});
                             // What the window works with follows the settings in use.
                             EXPECT_EQ(ViewSettings.LineSpace + 16, ViewGeometry.LineHeight);
                         }});
    EXPECT_EQ(0, code);
}
