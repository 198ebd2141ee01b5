// The paint's walk over display lines lands exactly where the layout says
// lines start, whatever the bytes and the width.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "document/document.h"
#include "document/layout.h"
#include "document/viewsettings.h"

namespace {

// Texts made of the bytes that decide the layout: newlines, first halves
// of characters (of GB and of GBK), single bytes just below them, and
// ordinary letters; lines short and long, so both the newline and the width
// end them.
std::vector<char> RandomText(std::mt19937& rng) {
    static const unsigned char kBytes[] = {'\n', 'a', ' ', '\r', 0x7E, 0xA0, 0xA1, 0xB0, 0xD6, 0xFE, 0xFF, 0x81, 0x40};
    std::uniform_int_distribution<int> length(0, 900), pick(0, sizeof kBytes - 1), newlineEvery(1, 300);
    const int n = length(rng);
    const int every = newlineEvery(rng);
    std::vector<char> text;
    for (int i = 0; i < n; ++i) {
        unsigned char b = kBytes[pick(rng)];
        if (b == '\n' && rng() % every != 0) b = 0xB0;  // long runs of characters between newlines
        text.push_back(static_cast<char>(b));
    }
    text.push_back('\n');
    return text;
}

}  // namespace

TEST(LineWalk, AgreesWithTheLayoutEverywhere) {
    const TextDocumentRecord savedDoc = TextDocument;
    const ViewSettingsRecord savedSettings = ViewSettings;
    // 0xA0 leads under GBK and 0xFF stands alone: the same texts break apart
    // elsewhere.
    for (int16_t code : {CODE_GB, CODE_GBK}) {
        ViewSettings.CodeUsed = code;
        SCOPED_TRACE(code == CODE_GB ? "GB" : "GBK");
        std::mt19937 rng(20261222);
        for (int round = 0; round < 3000; ++round) {
            std::vector<char> text = RandomText(rng);
            const int32_t size = static_cast<int32_t>(text.size());
            text.push_back('\0');
            text.push_back('\0');
            TextDocument = {};
            TextDocument.Text = text.data();
            TextDocument.Size = size;
            static const int16_t kWidths[] = {1, 2, 3, 63, 64, 65, 80, 127, 128, 253};
            ViewSettings.BytePerLine = round % 2 ? kWidths[round / 2 % 10] : static_cast<int16_t>(1 + rng() % 253);
            TextDocument.LineCount = CountLines();
            int32_t stepped = 0;
            for (int32_t n = 0; n <= TextDocument.LineCount + 2; ++n) {
                ASSERT_EQ(LineOffset(n), WalkLines(0, n))
                    << "round " << round << " width " << ViewSettings.BytePerLine << " line " << n;
                ASSERT_EQ(LineOffset(n), stepped) << "round " << round << " line " << n;
                stepped = WalkLines(stepped, 1);
            }
        }
    }
    TextDocument = savedDoc;
    ViewSettings = savedSettings;
}
