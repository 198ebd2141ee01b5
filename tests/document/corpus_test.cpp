// The corpus of real Chinese text (tests/corpus: cuts of Debian's
// fortunes-zh and manpages-zh), written in every code by Python's codecs
// (variants.py): detection finds each file's code, and opening it with
// Detect on gives the bytes of the same text written as GBK.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/detect.h"
#include "document/document.h"
#include "document/viewsettings.h"
#include "reference.h"
#include "support/tempdir.h"
#include "text_fixture.h"

namespace {

struct CorpusFile {
    std::string name, code;
};

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The files variants.py writes into dir; empty when there is no python3.
std::vector<CorpusFile> WriteCorpus(const TempDir& dir) {
    const std::string cmd = "python3 '" ORVANE_TESTS_DIR "/corpus/variants.py' '" + dir.File("") + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    std::vector<CorpusFile> files;
    std::istringstream manifest(ReadFile(dir.File("manifest")));
    for (CorpusFile f; manifest >> f.name >> f.code;) files.push_back(f);
    return files;
}

const std::map<std::string, DetectedCode> kCodes = {
    {"GB", {CODE_GB, 0}},        {"HZ", {CODE_HZ, 0}},         {"GBK", {CODE_GBK, 0}},
    {"Big5", {CODE_BIG5, 0}},    {"UTF-8", {CODE_UTF8, 0}},    {"UTF-16", {CODE_UTF16, 0}},
    {"UTF-16BE", {CODE_UTF16, 1}}, {"GB18030", {CODE_GB18030, 0}},
};

class Corpus : public DocumentTest {};

}  // namespace

TEST_F(Corpus, DetectionFindsEachFilesCodeAndTheOpenGivesItsTextAsGbk) {
    TempDir dir;
    const std::vector<CorpusFile> files = WriteCorpus(dir);
    if (files.empty()) GTEST_SKIP() << "no python3 here";
    EXPECT_EQ(files.size(), 35u);
    for (const CorpusFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::string bytes = ReadFile(dir.File(f.name));
        ASSERT_FALSE(bytes.empty());
        const DetectedCode want = kCodes.at(f.code);
        const DetectedCode got = DetectCode(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<int32_t>(bytes.size()), false, CODE_GB);
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.bigEndian, want.bigEndian);

        if (!IsConvertedCode(want.code)) continue;
        ViewSettings.Detect = 1;
        ASSERT_EQ(OpenDocument(dir.File(f.name).c_str()), 1);
        EXPECT_EQ(ViewSettings.CodeUsed, want.code);
        std::string gbk = ReadFile(dir.File(f.name + ".gbk"));
        if (gbk.empty() || gbk.back() != '\n') gbk += '\n';
        EXPECT_EQ(Text(), gbk);
    }
}
