// The generated samples, read as a person would open them: the HZ file,
// decoded, must hold exactly the GB file's bytes once the escapes (now
// blanks) are taken out again.
#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "support/tempdir.h"
#include "text_fixture.h"

namespace {

const std::string kSamples = ORVANE_SAMPLES_DIR;

class Samples : public DocumentTest {};

}  // namespace

TEST_F(Samples, HzSampleDecodesToTheGbSample) {
    const std::string gbPath = kSamples + "/classics-gb2312.txt";
    const std::string hzPath = kSamples + "/classics-hz.txt";
    const std::string gb = ReadAll(gbPath);
    const std::string hz = ReadAll(hzPath);
    ASSERT_GT(gb.size(), 2000u);

    ASSERT_EQ(OpenDocument(gbPath.c_str()), 1);
    EXPECT_EQ(Text(), gb);
    EXPECT_GT(TextDocument.LineCount, 40);
    EXPECT_EQ(TextDocument.Width, 640);  // the essays' paragraphs wrap

    ViewSettings.CodeUsed = CODE_HZ;
    ASSERT_EQ(OpenDocument(hzPath.c_str()), 1);
    std::string decoded = Text();
    ASSERT_EQ(decoded.size(), hz.size());
    std::string withoutEscapes;
    for (size_t i = 0; i < hz.size(); ++i) {
        if (hz[i] == '~' && i + 1 < hz.size() && (hz[i + 1] == '{' || hz[i + 1] == '}')) {
            ++i;
            continue;
        }
        withoutEscapes += decoded[i];
    }
    EXPECT_EQ(withoutEscapes, gb);
}
