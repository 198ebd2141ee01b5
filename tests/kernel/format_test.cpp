/*
 * Checks wsprintf and the lstr string calls against exact expected text. Conversion cases go
 * through one helper that formats into a fixed buffer and compares the returned count with the
 * text's length. The truncation case calls wsprintf directly, with marker bytes beyond the size it
 * passes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/kernel.h"

namespace {

std::string Fmt(const char* format, auto... args) {
    // Expected results have to stay under 128 characters, or the text would be cut here.
    char buf[128];
    int16_t n = wsprintf(buf, sizeof buf, format, args...);
    EXPECT_EQ(n, static_cast<int16_t>(std::strlen(buf)));
    return buf;
}

}  // namespace

TEST(Wsprintf, Conversions) {
    EXPECT_EQ(Fmt("%d|%i|%d", 42, -7, 0), "42|-7|0");
    EXPECT_EQ(Fmt("%u %x %X", 65535u, 0xBEEFu, 0xBEEFu), "65535 beef BEEF");
    EXPECT_EQ(Fmt("%ld %lu %lx", LONG{-2000000000}, DWORD{4000000000u}, DWORD{0xDEADBEEFu}),
              "-2000000000 4000000000 deadbeef");
    EXPECT_EQ(Fmt("[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42), "[   42][42   ][00042][-0042]");
    EXPECT_EQ(Fmt("[%3s][%-3s][%s]", "a", "b", "longer"), "[  a][b  ][longer]");
    EXPECT_EQ(Fmt("%c%c 100%%", 'o', 'k'), "ok 100%");
    EXPECT_EQ(Fmt("%s|", static_cast<const char*>(nullptr)), "|");
    EXPECT_EQ(Fmt("%q stays"), "%q stays");
    EXPECT_EQ(Fmt("Tulvex - %s", "/tmp/a b.txt"), "Tulvex - /tmp/a b.txt");
}

TEST(Wsprintf, NeverWritesPastTheBufferAndAlwaysEndsIt) {
    // 16 + 300 + 6 = 322 characters, so 323 is the first size that holds it whole; size 20 must
    // give 19 characters and the terminator.
    const std::string full = "Can't open file " + std::string(300, 'p') + " 12345";
    for (int16_t size = 1; size <= 340; ++size) {
        std::string buf(400, '#');
        int16_t n = wsprintf(buf.data(), size, "Can't open file %s %d", std::string(300, 'p').c_str(), 12345);
        size_t expect = std::min<size_t>(full.size(), static_cast<size_t>(size) - 1);
        ASSERT_EQ(n, static_cast<int16_t>(expect)) << size;
        ASSERT_EQ(buf.compare(0, expect, full, 0, expect), 0) << size;
        ASSERT_EQ(buf[expect], '\0') << size;
        for (size_t i = static_cast<size_t>(size); i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << size;
    }
    char untouched = '#';
    EXPECT_EQ(wsprintf(&untouched, 0, "%d", 5), 0);
    EXPECT_EQ(untouched, '#');
}

TEST(Strings, CopyConcatLengthCompare) {
    char buf[32];
    lstrcpy(buf, "Orvane");
    lstrcat(buf, ".ini");
    EXPECT_STREQ(buf, "Orvane.ini");
    EXPECT_EQ(lstrlen(buf), 10);
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrcmpi("SETTING", "setting"), 0);
    // In ASCII 'a' (97) sorts above 'B' (66), so only a comparison that folds case gives a
    // negative result.
    EXPECT_LT(lstrcmpi("a", "B"), 0);
}
