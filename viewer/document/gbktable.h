// Between Unicode and GBK (and GB2312) for the characters of the Basic
// Multilingual Plane, made at build time from iconv's tables
// (tools/mkgbktable). The GBK code of
// cp (0x80 or more) is kGbkPages[kGbkPageOf[cp >> 8]][cp & 0xFF]: lead
// byte high, trail byte low, 0 when GBK has no such character. Page 0 is
// all 0.
#pragma once

#include <cstdint>

extern const uint8_t kGbkPageOf[256];
extern const uint16_t kGbkPages[][256];
// The same code as its two bytes, lead first, for every character a
// well-formed three-byte UTF-8 sequence can hold: kGbkPairOf[cp], {0, 0}
// when GBK has no such character and for all others (below U+0800, the
// surrogates).
extern const uint8_t kGbkPairOf[0x10000][2];

// The other way: the character of GBK pair (lead, trail) is
// kUnicodeOfGbk[(lead - 0x81) * 190 + t], where t counts the trail bytes
// 0x40..0xFE without 0x7F from 0; that of GB2312 pair (both bytes
// 0xA1..0xFE) kUnicodeOfGb2312[(lead - 0xA1) * 94 + trail - 0xA1]. 0 for a
// pair that is no character.
extern const uint16_t kUnicodeOfGbk[126 * 190];
extern const uint16_t kUnicodeOfGb2312[94 * 94];

// Big5 pair (lead 0xA1..0xF9, trail 0x40..0x7E or 0xA1..0xFE):
// kUnicodeOfBig5[(lead - 0xA1) * 157 + t], where t counts the trail bytes
// 0x40..0x7E, then 0xA1..0xFE, from 0. Four-byte GB18030 sequence b1 b2 b3
// b4 of the Basic Multilingual Plane: kUnicodeOfGb18030Four[n] with
// n = ((b1 - 0x81) * 10 + b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + b4 - 0x30,
// below 39420. 0 for no character.
extern const uint16_t kUnicodeOfBig5[89 * 157];
extern const uint16_t kUnicodeOfGb18030Four[39420];

// The characters common in real text, by which detection weighs a reading
// as GBK against one as Big5: bit cp & 15 of kCommonCharacters[cp >> 4].
// They are GB2312's first level and punctuation and Big5's frequently
// used characters and symbols.
extern const uint16_t kCommonCharacters[4096];

// The character the FanTi set draws for GB2312 pair (lead, trail), at the
// place of kUnicodeOfGb2312: its traditional form where the set has one.
extern const uint16_t kFanTiOfGb2312[94 * 94];
