// Searching the text for a string of bytes of the code in use.
//
// A hit starts only where a character starts, by the layout's lead-byte
// rule of the code in use: a pair is never matched from its second byte.
// Without matchCase the ASCII letters of the string match either case; no
// other byte (and no byte of a pair) is folded. The text is searched as it
// stands, after any decoding or conversion.
#pragma once

#include <cstdint>

struct SearchKey {
    const char* bytes;  // the string, in bytes of the code in use
    int32_t length;     // at least 1
    bool matchCase;
};

// The first hit that starts at or after from; -1 when there is none.
int32_t FindForward(const SearchKey& key, int32_t from);
// The last hit that ends at or before `before` (an offset just past its last
// byte); -1 when there is none.
int32_t FindBackward(const SearchKey& key, int32_t before);
// The hits that start in [from, to), overlapping ones each counted.
int32_t CountHits(const SearchKey& key, int32_t from, int32_t to);
