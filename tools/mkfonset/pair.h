// One character of two (or up to four) bytes through an iconv converter to UTF-32, shared by
// the tools that read glibc's tables of GB2312 and GBK.
#pragma once

#include <iconv.h>

#include <cstddef>

namespace mkfonset {

// The character of one pair in the code cd converts from (to "UTF-32LE"),
// or 0 when the code assigns the pair nothing.
char32_t ConvertPair(iconv_t cd, unsigned lead, unsigned trail);
// The same for a sequence of one to four bytes.
char32_t ConvertBytes(iconv_t cd, const unsigned char* bytes, size_t count);

}  // namespace mkfonset
