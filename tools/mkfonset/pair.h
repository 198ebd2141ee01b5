// One two-byte character through an iconv converter to UTF-32, shared by
// the tools that read glibc's tables of GB2312 and GBK.
#pragma once

#include <iconv.h>

namespace mkfonset {

// The character of one pair in the code cd converts from (to "UTF-32LE"),
// or 0 when the code assigns the pair nothing.
char32_t ConvertPair(iconv_t cd, unsigned lead, unsigned trail);

}  // namespace mkfonset
