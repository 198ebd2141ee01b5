// One two-byte character through an iconv converter; see pair.h.
#include "pair.h"

#include <cstddef>
#include <cstdint>

namespace mkfonset {

char32_t ConvertBytes(iconv_t cd, const unsigned char* bytes, size_t count) {
    char in[4] = {};
    if (count == 0 || count > sizeof in) return 0;
    for (size_t i = 0; i < count; ++i) in[i] = static_cast<char>(bytes[i]);
    unsigned char out[8] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = count, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // An unassigned sequence is refused, or taken a byte at a time.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || ol != 4) return 0;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
}

char32_t ConvertPair(iconv_t cd, unsigned lead, unsigned trail) {
    const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
    return ConvertBytes(cd, pair, 2);
}

}  // namespace mkfonset
