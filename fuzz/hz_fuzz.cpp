// The HZ decoder alone on arbitrary text, held to a model that takes its
// steps one byte at a time as they are written down: open, close, line end,
// high bit, next byte. The decoder skips from tilde to tilde outside HZ
// mode; the two must agree byte for byte, and a second pass must change
// nothing.
#include <cstdint>
#include <cstring>
#include <memory>

#include "document/document.h"
#include "document/hz.h"
#include "fuzz_support.h"

namespace {

// t[size] is the NUL after the text.
void ModelHz(unsigned char* t, size_t size) {
    bool hz = false;
    for (size_t i = 0; i < size; ++i) {
        if (t[i] == '~' && t[i + 1] == '{') {
            hz = true;
            t[i] = ' ';
            t[++i] = ' ';
        }
        if (t[i] == '~' && t[i + 1] == '}') {
            hz = false;
            t[i] = ' ';
            t[++i] = ' ';
        }
        if (t[i] == '\r' || t[i] == '\n') hz = false;
        if (hz) t[i] |= 0x80;
    }
}

}  // namespace

// Byte 0, bit 0: end the text with a newline, as the loader does. The rest
// is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const bool newline = data[0] & 1;
    const size_t n = size - 1 + (newline ? 1 : 0);
    // Exactly the text and its NUL, so any read past them is a report.
    std::unique_ptr<unsigned char[]> text(new unsigned char[n + 1]);
    std::unique_ptr<unsigned char[]> model(new unsigned char[n + 1]);
    std::memcpy(text.get(), data + 1, size - 1);
    if (newline) text[n - 1] = '\n';
    text[n] = '\0';
    std::memcpy(model.get(), text.get(), n + 1);

    TextDocumentRecord saved = TextDocument;
    TextDocument.Text = reinterpret_cast<char*>(text.get());
    TextDocument.Size = static_cast<int32_t>(n);
    FUZZ_CHECK(DecodeHz() == 1);
    ModelHz(model.get(), n);
    FUZZ_CHECK(std::memcmp(text.get(), model.get(), n + 1) == 0);
    FUZZ_CHECK(DecodeHz() == 1);
    FUZZ_CHECK(std::memcmp(text.get(), model.get(), n + 1) == 0);
    TextDocument = saved;
    return 0;
}
