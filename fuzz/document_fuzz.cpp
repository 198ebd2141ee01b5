// Arbitrary bytes opened as a document, in either code and at any line
// width from -5 to 300, then every display line counted, found and
// extracted. Counting, finding and extracting must describe one layout.
#include <cstdint>
#include <cstring>
#include <memory>

#include "document/document.h"
#include "document/hz.h"
#include "document/layout.h"
#include "document/testing/walktest.h"
#include "document/viewsettings.h"
#include "fuzz_support.h"
#include "wintest/answerer.h"

namespace {

int16_t WidthFrom(uint8_t lo, uint8_t hi) { return static_cast<int16_t>((lo | hi << 8) % 306 - 5); }

// Finding line n lays out up to 255 lines from the nearest noted one;
// checking it for every line of a long document would multiply a run's work
// by that, so long ones are sampled.
bool CheckOffsetOf(int32_t n, int32_t lines) { return lines <= 128 || n % 61 == 0; }

void WalkEveryLine() {
    const TextDocumentRecord& d = TextDocument;
    FUZZ_CHECK(d.Loaded && d.Size >= 1);
    FUZZ_CHECK(d.Text[d.Size - 1] == '\n' && d.Text[d.Size] == '\0');
    FUZZ_CHECK(d.LineCount >= 0 && d.Width >= 0 && d.Width <= LayoutWidth() * 8);

    // The buffer is exactly as large as painting's, on the heap, so a write
    // past it is an AddressSanitizer report.
    std::unique_ptr<char[]> line(new char[kLineBufferBytes]);
    int32_t offset = 0;
    for (int32_t n = 0; n < d.LineCount; ++n) {
        if (CheckOffsetOf(n, d.LineCount)) FUZZ_CHECK(LineOffset(n) == offset);
        int16_t k = ExtractLine(line.get(), offset);
        FUZZ_CHECK(k >= 0 && k <= LayoutWidth() + 1);
        FUZZ_CHECK(line[k] == '\0');
        FUZZ_CHECK(std::memcmp(line.get(), d.Text + offset, static_cast<size_t>(k)) == 0);
        int32_t next = offset + k + (line[k + 1] == '\n' ? 1 : 0);
        FUZZ_CHECK(next > offset && next <= d.Size);
        offset = next;
    }
    FUZZ_CHECK(LineOffset(d.LineCount) == offset);
    FUZZ_CHECK(LineOffset(-1) == 0);
    FUZZ_CHECK(LineOffset(d.LineCount + 1) == d.Size);
    FUZZ_CHECK(LineOffset(INT32_MAX) == d.Size);
    // Painting may ask for the line after the last one when scrolled to the
    // end; what it gets must stay inside the text.
    int16_t k = ExtractLine(line.get(), LineOffset(d.LineCount));
    FUZZ_CHECK(offset + k <= d.Size + 1);
    ExtractLine(line.get(), d.Size);
}

}  // namespace

// Byte 0: bit 0 the code, bit 1 a reflow afterwards, bit 2 the reflow's
// code, bit 3 a count in pieces (bits 4-6: 2 to 64 of them). Bytes 1-2: the
// width; bytes 3-4: the reflow's width. The rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    ViewSettings.CodeUsed = (data[0] & 1) ? CODE_HZ : CODE_GB;
    ViewSettings.BytePerLine = WidthFrom(data[1], data[2]);
    std::string path = FuzzWrite("document.txt", data + 5, size - 5);
    FUZZ_CHECK(OpenDocument(path.c_str()) == 1);
    FUZZ_CHECK(TextDocument.Size == static_cast<int32_t>(size - 5) + (size > 5 && data[size - 1] == '\n' ? 0 : 1));
    WalkEveryLine();

    if (data[0] & 8) {
        // The count in pieces on several threads, as a text of 16 MiB or
        // more is counted, forced on this text: it must find what the one
        // walk found, and the same layout.
        const int32_t lines = TextDocument.LineCount;
        const int32_t width = TextDocument.Width;
        LayoutTest_CountInPieces(2 << ((data[0] >> 4) % 6), 0);
        TextDocument.LineCount = CountLines();
        LayoutTest_CountInPieces(0, 0);
        FUZZ_CHECK(TextDocument.LineCount == lines && TextDocument.Width == width);
        WalkEveryLine();
    }

    if (data[0] & 2) {
        // As the Page Setup and code commands reflow the loaded text.
        ViewSettings.BytePerLine = WidthFrom(data[3], data[4]);
        if (data[0] & 4) {
            ViewSettings.CodeUsed = CODE_HZ;
            DecodeHz();
            // Decoded text has no escape left: a second pass changes nothing.
            std::string once(TextDocument.Text, static_cast<size_t>(TextDocument.Size) + 1);
            DecodeHz();
            FUZZ_CHECK(std::memcmp(once.data(), TextDocument.Text, once.size()) == 0);
        }
        TextDocument.LineCount = CountLines();
        WalkEveryLine();
    }
    ReleaseDocument();
    PlatformTest_ClearRecorded();
    return 0;
}
