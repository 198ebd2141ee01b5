// Unicode to GBK for the characters of the Basic Multilingual Plane, made
// at build time from iconv's GBK table (tools/mkgbktable). The GBK code of
// cp (0x80 or more) is kGbkPages[kGbkPageOf[cp >> 8]][cp & 0xFF]: lead
// byte high, trail byte low, 0 when GBK has no such character. Page 0 is
// all 0.
#pragma once

#include <cstdint>

extern const uint8_t kGbkPageOf[256];
extern const uint16_t kGbkPages[][256];
