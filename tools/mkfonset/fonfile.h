// Writing Windows font resource files: a 16-bit executable (an MZ stub and
// an NE header) whose resource table holds a font directory and one raster
// font resource per face.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkfonset {

// One glyph row: 16 pixels, the leftmost in bit 15.
using GlyphRows = std::vector<uint16_t>;

// A fixed-pitch raster face, every glyph width x height pixels.
struct RasterFace {
    std::string name;       // the face name the font registry reports
    std::string copyright;  // at most 60 bytes are kept
    uint8_t charset = 0;
    uint16_t width = 16;  // 1 to 16
    uint16_t height = 16;
    uint16_t ascent = 14;
    uint8_t firstChar = 32;
    uint8_t lastChar = 255;
    uint8_t defaultChar = 32;  // a code between firstChar and lastChar
    // height rows for each code firstChar..lastChar, in order.
    GlyphRows rows;

    GlyphRows::iterator Glyph(int code) { return rows.begin() + static_cast<long>(code - firstChar) * height; }
};

// A face of the given shape with every glyph empty.
RasterFace EmptyFace(const std::string& name, uint8_t charset, uint16_t width);

// The whole file image; empty (with a reason in error) when a face cannot
// be written, e.g. a face too large for the 16-bit offsets of its format.
std::vector<uint8_t> FonImage(const std::string& moduleName, const std::vector<RasterFace>& faces, std::string* error);

// Writes the image next to path and renames it into place, so a reader
// never meets a half-written file.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& image, std::string* error);

}  // namespace mkfonset
