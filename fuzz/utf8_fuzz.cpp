// UTF-8 converted in place to GBK, of arbitrary bytes in a buffer of exactly
// their size: the text never grows, nothing outside it is touched, ASCII
// stays where the bytes before it left it, and every byte that comes out is
// ASCII or part of a GBK pair.
#include <cstdint>
#include <cstring>
#include <memory>

#include "document/utf8.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    std::memcpy(text.get(), data, size);
    const int32_t n = Utf8ToGbk(text.get(), static_cast<int32_t>(size));
    FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) <= size);
    // Text of ASCII alone comes out as it went in.
    bool ascii = true;
    for (size_t i = 0; i < size && ascii; ++i) ascii = data[i] < 0x80;
    if (ascii) FUZZ_CHECK(n == static_cast<int32_t>(size) && std::memcmp(text.get(), data, size) == 0);
    // Every byte above 0x7F leads a GBK pair or trails one.
    const auto* out = reinterpret_cast<const uint8_t*>(text.get());
    for (int32_t i = 0; i < n; ++i) {
        if (out[i] < 0x80) continue;
        FUZZ_CHECK(i + 1 < n && out[i] >= 0x81 && out[i] <= 0xFE && out[i + 1] >= 0x40 && out[i + 1] <= 0xFE &&
                   out[i + 1] != 0x7F);
        ++i;
    }
    return 0;
}
