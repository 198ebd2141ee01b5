// Deciding a file's code from its bytes: each rule of the order, a cut at
// the end of what is read, and the open that takes the decision.
#include <gtest/gtest.h>

#include <string>

#include "document/detect.h"
#include "document/document.h"
#include "document/viewsettings.h"
#include "support/tempdir.h"
#include "text_fixture.h"

namespace {

DetectedCode Detect(const std::string& bytes, bool cut = false, int16_t current = CODE_GBK) {
    return DetectCode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), cut, current);
}

struct Case {
    const char* name;
    std::string bytes;
    bool cut;
    int16_t code;
    int16_t bigEndian;
};

}  // namespace

TEST(DetectCode, EachRuleInItsOrder) {
    const std::string zhongwenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
    const Case cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" "abc", false, CODE_UTF8, 0},
        {"UTF-16 mark, little-endian", std::string("\xFF\xFE-N", 4), false, CODE_UTF16, 0},
        {"UTF-16 mark, big-endian", std::string("\xFE\xFFN-", 4), false, CODE_UTF16, 1},
        {"UTF-8", zhongwenUtf8 + "\n", false, CODE_UTF8, 0},
        {"UTF-8 cut inside its last character", zhongwenUtf8 + "\xE4\xB8", true, CODE_UTF8, 0},
        {"UTF-8 ending short is no UTF-8", zhongwenUtf8 + "\xE4\xB8", false, CODE_GBK, 0},
        {"UTF-16 little-endian", std::string("-N\x87\x65\n\0a\0", 8), false, CODE_UTF16, 0},
        {"UTF-16 big-endian", std::string("N-\x65\x87\0\n\0a", 8), false, CODE_UTF16, 1},
        {"ASCII keeps the code in use", "plain text\n", false, CODE_GBK, 0},
        {"HZ", "~{VP~} text\n", false, CODE_HZ, 0},
        {"a tilde alone is no HZ", "~~{ not HZ\n", false, CODE_GBK, 0},
        {"GB18030 with a four-byte character", "\xD6\xD0\x94\x39\xFC\x36", false, CODE_GB18030, 0},
        {"GB", "\xD6\xD0\xCE\xC4\xA1\xA3", false, CODE_GB, 0},
        {"GB cut after a lead", "\xD6\xD0\xCE", true, CODE_GB, 0},
        {"GBK, no Big5", "\x86\xB4\xD6\xD0", false, CODE_GBK, 0},
        {"Big5, no GBK", "\xA4\x40\xA4\xA4", false, CODE_BIG5, 0},
        // Valid either way: 繁體中文 reads as common traditional characters
        // in Big5; 中国镕 as common simplified ones in GBK.
        {"both, Big5 the more common", "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5", false, CODE_BIG5, 0},
        {"both, GBK the more common", "\xD6\xD0\xB9\xFA\xE9\x46", false, CODE_GBK, 0},
        {"neither, GBK the fewer invalid", "\x80\xD6\xD0\x86\xB4", false, CODE_GBK, 0},
        {"neither, Big5 the fewer invalid", "\xA4\x40\xA4\x41\xFF", false, CODE_BIG5, 0},
        // Big5's user-defined rows (C6A1 on) hold no real text's characters.
        {"a Big5 reading through user-defined rows", "\xC7\xA1\xD7\xFA", false, CODE_GBK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DetectedCode got = Detect(c.bytes, c.cut);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.bigEndian, c.bigEndian);
    }
}

// Only the first MiB is read: what follows it decides nothing, and a
// character cut by that limit is not held against the text.
TEST(DetectCode, ReadsOnlyTheFirstMebibyte) {
    std::string text;
    while (text.size() + 3 <= static_cast<size_t>(kDetectBytes) - 1) text += "\xE4\xB8\xAD";
    ASSERT_EQ(text.size(), static_cast<size_t>(kDetectBytes) - 1);
    EXPECT_EQ(Detect(text + "\xE4\xB8\xAD\xFF").code, CODE_UTF8);
    EXPECT_EQ(Detect(std::string(kDetectBytes, 'a') + "\xD6\xD0", false, CODE_GB18030).code, CODE_GB18030);
}

class DetectingDocument : public DocumentTest {};

// With Detect on, an open makes the detected code the one in use before
// it converts and counts; with it off, the code in use stays.
TEST_F(DetectingDocument, OpenTakesTheDetectedCode) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", std::string("N-\0\n\0a", 6));  // 中, LF, a: UTF-16 big-endian
    ViewSettings.Detect = 1;
    ASSERT_EQ(OpenDocument(file.c_str()), 1);
    EXPECT_EQ(ViewSettings.CodeUsed, CODE_UTF16);
    EXPECT_EQ(Utf16BigEndian, 1);
    EXPECT_EQ(Text(), "\xD6\xD0\na\n");
    EXPECT_EQ(TextDocument.LineCount, 2);

    ViewSettings.Detect = 0;
    ViewSettings.CodeUsed = CODE_GB;
    ASSERT_EQ(OpenDocument(file.c_str()), 1);
    EXPECT_EQ(ViewSettings.CodeUsed, CODE_GB);
    EXPECT_EQ(Utf16BigEndian, 0);
    EXPECT_EQ(TextDocument.Size, 7);
}
