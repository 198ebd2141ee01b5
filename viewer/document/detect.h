// Deciding a file's code from its bytes, for an open while Detect is
// checked.
#pragma once

#include <cstdint>

// At most this much of the file is read to decide; the pairs of GBK, Big5
// and GB18030 are weighed over the first kDetectPairBytes of it.
inline constexpr int32_t kDetectBytes = 1 << 20;
inline constexpr int32_t kDetectPairBytes = 128 << 10;

struct DetectedCode {
    int16_t code;       // a CodeMode
    int16_t bigEndian;  // for UTF-16: nonzero when its units are big-endian
};

// The code of the size bytes at text (the first kDetectBytes are read;
// cut says the file goes on beyond size), tried in this order: a
// byte-order mark (UTF-8, UTF-16); well-formed UTF-8 with at least one
// multi-byte sequence; UTF-16 without a mark, by the zero bytes of its
// ASCII at even or odd offsets; no byte of 0x80 or more: HZ when an escape
// pair "~{" ... "~}" is there, else current; then, by the pairs: GB18030
// when it has four-byte sequences and is otherwise valid GBK; GB when
// every pair is a GB2312 character; valid as both GBK and Big5: the one
// whose reading holds more common characters (kCommonCharacters); valid
// means every pair stands for a character of iconv's table outside the
// private use area, which the tables give the user-defined rows; valid as
// only one: that one; neither: the one with fewer invalid sequences. A
// sequence cut short by the end of what is read is not invalid when cut
// (the end of the first MiB, or of the part whose pairs are weighed).
DetectedCode DetectCode(const uint8_t* text, int32_t size, bool cut, int16_t current);
