/*
 * Loads the hex file into a table indexed directly by code point, so Find is a bounds check and an
 * array access. Load has to succeed first; until then the table is empty and each lookup yields
 * the blank glyph of width 0.
 */
#include "unifont.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace mkfonset {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads n hex digits from s; false on anything else.
bool ParseHex(const std::string& s, size_t at, size_t n, uint32_t* out) {
    if (at + n > s.size()) return false;
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = HexDigit(s[at + i]);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
}

}  // namespace

bool Unifont::Load(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // Replaces the glyphs of an earlier load; entries no line fills keep width 0.
    glyphs_.assign(0x10000, UnifontGlyph{});
    size_t loaded = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t colon = line.find(':');
        uint32_t cp = 0;
        // Lines of other planes, or damaged ones, are no concern of ours.
        if (colon == std::string::npos || colon > 6 || !ParseHex(line, 0, colon, &cp) || cp > 0xFFFF) continue;
        const size_t digits = line.size() - colon - 1;
        if (digits != 32 && digits != 64) continue;
        UnifontGlyph g;
        g.width = digits == 32 ? 8 : 16;
        // Each digit holds 4 pixels, so a row takes 2 or 4 digits.
        const size_t perRow = g.width / 4;
        bool ok = true;
        for (size_t r = 0; r < 16 && ok; ++r) {
            uint32_t v = 0;
            ok = ParseHex(line, colon + 1 + r * perRow, perRow, &v);
            // Narrow rows move to the high byte to keep the leftmost pixel in bit 15: 0x18 becomes
            // 0x1800.
            g.rows[r] = static_cast<uint16_t>(g.width == 8 ? v << 8 : v);
        }
        if (!ok) continue;
        // Stored only once all 16 rows parse; a later line for the same character wins.
        glyphs_[cp] = g;
        ++loaded;
    }
    if (loaded == 0) {
        *error = path + ": no glyph found";
        glyphs_.clear();
        return false;
    }
    return true;
}

const UnifontGlyph& Unifont::Find(char32_t cp) const {
    // Static, so the returned reference outlives the call.
    static const UnifontGlyph none;
    return cp < glyphs_.size() ? glyphs_[cp] : none;
}

}  // namespace mkfonset
