// GNU Unifont's own glyphs, read straight from its hex file: the reference
// the font sets are checked against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Rows of Unifont's glyph of cp as 16 pixels, leftmost in bit 15, a
// half-width glyph in the left half; empty when the hex file has no such
// line. width, when given, receives 8 or 16.
inline std::vector<uint16_t> UnifontRows(const char* hexFile, char32_t cp, int* width = nullptr) {
    std::ifstream in(hexFile);
    char key[16];
    std::snprintf(key, sizeof key, "%04X:", static_cast<unsigned>(cp));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0) continue;
        const std::string hex = line.substr(std::strlen(key));
        const size_t perRow = hex.size() / 16;
        std::vector<uint16_t> rows;
        for (size_t r = 0; r < 16; ++r) {
            auto v = static_cast<uint16_t>(std::stoul(hex.substr(r * perRow, perRow), nullptr, 16));
            rows.push_back(perRow == 2 ? static_cast<uint16_t>(v << 8) : v);
        }
        if (width) *width = perRow == 2 ? 8 : 16;
        return rows;
    }
    return {};
}
