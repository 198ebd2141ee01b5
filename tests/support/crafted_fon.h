// A hostile .FON file: a 16-bit executable whose resource table may list the
// same small raster font resource as face after face, with glyphs as large
// as the format allows, so a few kilobytes on disk describe gigabytes of
// glyph bits. The real font sets come from tools/mkfonset; this writer only
// makes the shapes those sets never have.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct CraftedFon {
    uint16_t faces = 1;    // resource table entries, all naming the one font resource
    uint16_t width = 16;   // pixels of every glyph
    uint16_t height = 16;  // rows of every glyph (the face's pixel height)
    uint8_t firstChar = 0;
    uint8_t lastChar = 255;
    std::string name = "CRAFTED";
    uint32_t padding = 0;  // zero bytes after the resource, to give the file a size
    // Every glyph's entry points at one shared bitmap; with this set, that
    // bitmap starts so near the resource's end that its bits run past it.
    bool bitsPastEnd = false;
};

namespace crafted_fon_detail {

inline void U8(std::string& b, uint32_t v) { b.push_back(static_cast<char>(v & 0xFF)); }
inline void U16(std::string& b, uint32_t v) {
    U8(b, v);
    U8(b, v >> 8);
}
inline void U32(std::string& b, uint32_t v) {
    U16(b, v & 0xFFFF);
    U16(b, v >> 16);
}
inline void Put16(std::string& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A version 3 font resource (32-bit glyph offsets): header, glyph table,
// one glyph's bits, face name.
inline std::string FontResource(const CraftedFon& c) {
    const uint32_t count = static_cast<uint32_t>(c.lastChar - c.firstChar + 1);
    const uint32_t header = 148;
    const uint32_t table = (count + 1) * 6;
    const uint32_t glyphBytes = static_cast<uint32_t>((c.width + 7) / 8) * c.height;
    const uint32_t bitsAt = header + table;
    const uint32_t nameAt = bitsAt + glyphBytes;
    const uint32_t total = nameAt + static_cast<uint32_t>(c.name.size()) + 1;
    // Past the end: the bitmap would start on the name's last byte.
    const uint32_t glyphAt = c.bitsPastEnd ? total - 1 : bitsAt;
    std::string b;
    U16(b, 0x0300);  // version
    U32(b, total);
    b.append(60, '\0');  // copyright
    U16(b, 0);           // raster
    U16(b, c.height * 72u / 96u);
    U16(b, 96);
    U16(b, 96);
    U16(b, c.height);  // ascent
    U16(b, 0);
    U16(b, 0);
    U8(b, 0);
    U8(b, 0);
    U8(b, 0);
    U16(b, 400);
    U8(b, 0);  // charset
    U16(b, c.width);
    U16(b, c.height);
    U8(b, 0x30);  // fixed pitch
    U16(b, c.width);
    U16(b, c.width);
    U8(b, c.firstChar);
    U8(b, c.lastChar);
    U8(b, 0);  // default character: the first
    U8(b, 0);
    U16(b, ((c.width + 7) / 8 + 1u) & ~1u);
    U32(b, 0);  // device name
    U32(b, nameAt);
    U32(b, 0);
    U32(b, bitsAt);
    U8(b, 0);
    // Version 3 fields: flags (fixed), spacing, colour table, reserved.
    U32(b, 1);
    b.append(30 - 4, '\0');
    for (uint32_t i = 0; i <= count; ++i) {
        U16(b, c.width);
        U32(b, glyphAt);
    }
    b.append(glyphBytes, '\x55');
    b += c.name;
    b.push_back('\0');
    return b;
}

}  // namespace crafted_fon_detail

inline std::string CraftedFonImage(const CraftedFon& c) {
    using namespace crafted_fon_detail;
    constexpr uint32_t kShift = 4;
    const std::string font = FontResource(c);
    std::string b;
    // MZ stub: only the magic and the offset of the NE header matter.
    U16(b, 0x5A4D);
    b.append(0x3C - b.size(), '\0');
    U32(b, 0x40);
    const size_t ne = b.size();
    b.append(64, '\0');
    const size_t resTable = b.size();
    U16(b, kShift);
    U16(b, 0x8008);  // fonts
    U16(b, c.faces);
    U32(b, 0);
    std::vector<size_t> entries;
    for (uint32_t i = 0; i < c.faces; ++i) {
        entries.push_back(b.size());
        U16(b, 0);
        U16(b, 0);
        U16(b, 0x1C30);
        U16(b, 0x8000 | (i + 1));
        U16(b, 0);
        U16(b, 0);
    }
    U16(b, 0);  // end of the types
    U8(b, 0);   // no names
    const size_t names = b.size();
    b.append(((b.size() + 15) & ~size_t{15}) - b.size(), '\0');
    const uint32_t at = static_cast<uint32_t>(b.size() >> kShift);
    const uint32_t units = static_cast<uint32_t>((font.size() + 15) >> kShift);
    for (size_t e : entries) {
        Put16(b, e, at);
        Put16(b, e + 2, units);
    }
    b += font;
    b.append(((b.size() + 15) & ~size_t{15}) - b.size(), '\0');
    b.append(c.padding, '\0');
    Put16(b, ne, 0x454E);  // "NE"
    Put16(b, ne + 36, static_cast<uint32_t>(resTable - ne));
    // Offsets from the NE header are 16-bit: a table of more than some 5,400
    // faces runs past what they reach, and readers take its end as far as
    // they can see.
    Put16(b, ne + 38, static_cast<uint32_t>(std::min<size_t>(names - ne, 0xFFFF)));
    Put16(b, ne + 54, 0x02);  // Windows
    return b;
}
