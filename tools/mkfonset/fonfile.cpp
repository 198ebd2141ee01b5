#include "fonfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bytes.h"

namespace mkfonset {
namespace {

constexpr uint32_t kFntHeaderSize = 118;  // the version 2 header
constexpr uint32_t kFontDirEntryHeader = 113;
constexpr uint16_t kAlignShift = 4;  // resources start on 16-byte boundaries
constexpr uint32_t kNeOffset = 0x80;
constexpr uint16_t kResourceFlags = 0x1C30;  // moveable, pure, discardable

uint16_t RowBytes(uint16_t width) { return static_cast<uint16_t>((width + 7) / 8); }

// One font resource. Version 2 keeps glyph offsets in 16 bits, which holds
// 224 glyphs of 16x16 with room to spare.
bool FntResource(const RasterFace& f, Bytes* out, std::string* error) {
    const int count = f.lastChar - f.firstChar + 1;
    if (f.width < 1 || f.width > 16 || f.height < 1 || f.ascent > f.height || count < 1 ||
        f.rows.size() != static_cast<size_t>(count) * f.height || f.defaultChar < f.firstChar ||
        f.defaultChar > f.lastChar) {
        *error = "face " + f.name + " has an impossible shape";
        return false;
    }
    const uint32_t glyphBytes = static_cast<uint32_t>(RowBytes(f.width)) * f.height;
    // The table has one entry more than there are characters: the last one
    // stands for the blank that the format asks for after them.
    const uint32_t tableSize = static_cast<uint32_t>(count + 1) * 4;
    const uint32_t bitsOffset = kFntHeaderSize + tableSize;
    const uint32_t faceOffset = bitsOffset + glyphBytes * static_cast<uint32_t>(count + 1);
    const uint32_t total = faceOffset + static_cast<uint32_t>(f.name.size()) + 1;
    if (total > 0xFFFF) {
        *error = "face " + f.name + " is too large for its font format";
        return false;
    }
    Bytes& b = *out;
    b.U16(0x0200);  // version
    b.U32(total);
    b.Fixed(f.copyright, 60);
    b.U16(0);                                          // raster font
    b.U16(static_cast<uint32_t>(f.height) * 72 / 96);  // points at 96 dpi
    b.U16(96);                                         // vertical resolution
    b.U16(96);                                         // horizontal resolution
    b.U16(f.ascent);
    b.U16(0);    // internal leading
    b.U16(0);    // external leading
    b.U8(0);     // italic
    b.U8(0);     // underline
    b.U8(0);     // strike-out
    b.U16(400);  // weight: normal
    b.U8(f.charset);
    b.U16(f.width);  // pixel width: the face is fixed pitch
    b.U16(f.height);
    b.U8(0x30);      // modern family; bit 0 clear: fixed pitch
    b.U16(f.width);  // average width
    b.U16(f.width);  // maximum width
    b.U8(f.firstChar);
    b.U8(f.lastChar);
    b.U8(f.defaultChar - f.firstChar);  // both counted from the first character
    b.U8(0);
    b.U16((RowBytes(f.width) + 1u) & ~1u);  // bytes per row, even
    b.U32(0);                               // no device name
    b.U32(faceOffset);
    b.U32(0);  // bits pointer: filled by the loader
    b.U32(bitsOffset);
    b.U8(0);
    for (int i = 0; i <= count; ++i) {
        b.U16(f.width);
        b.U16(bitsOffset + glyphBytes * static_cast<uint32_t>(i));
    }
    // Glyph bits lie column by column: all rows of the leftmost 8 pixels,
    // then all rows of the next 8.
    for (int i = 0; i <= count; ++i) {
        for (uint16_t col = 0; col < RowBytes(f.width); ++col)
            for (uint16_t r = 0; r < f.height; ++r) {
                uint16_t row = i < count ? f.rows[static_cast<size_t>(i) * f.height + r] : 0;
                b.U8(static_cast<uint32_t>(row >> (8 - 8 * col)) & 0xFF);
            }
    }
    b.Str(f.name);
    return true;
}

// The font directory repeats the start of each font header, with the
// device and face names after it.
Bytes FontDirectory(const std::vector<Bytes>& fonts, const std::vector<RasterFace>& faces) {
    Bytes d;
    d.U16(static_cast<uint32_t>(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i) {
        d.U16(static_cast<uint32_t>(i + 1));
        const auto& h = fonts[i].Data();
        for (uint32_t k = 0; k < kFontDirEntryHeader - 4; ++k) d.U8(h[k]);
        d.U32(0);
        d.Str("");
        d.Str(faces[i].name);
    }
    return d;
}

// A DOS program that says what the file is and ends.
void MzStub(Bytes& b) {
    b.U16(0x5A4D);  // "MZ"
    b.U16(kNeOffset % 512);
    b.U16(1);  // pages
    b.U16(0);  // relocations
    b.U16(4);  // header paragraphs
    b.U16(0);
    b.U16(0xFFFF);
    b.U16(0);     // ss
    b.U16(0xB8);  // sp
    b.U16(0);     // checksum
    b.U16(0);     // ip
    b.U16(0);     // cs
    b.U16(0x40);  // relocation table
    b.U16(0);     // overlay
    b.Zeros(0x3C - b.Size());
    b.U32(kNeOffset);
    // push cs; pop ds; mov dx,msg; mov ah,9; int 21h; mov ax,4C01h; int 21h
    const uint8_t code[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
    for (uint8_t c : code) b.U8(c);
    const char msg[] = "This file holds fonts; it is no program.\r\n$";
    for (const char* p = msg; *p; ++p) b.U8(static_cast<uint8_t>(*p));
    b.Zeros(kNeOffset - b.Size());
}

void PascalString(Bytes& b, const std::string& s) {
    b.U8(static_cast<uint32_t>(s.size()));
    for (char c : s) b.U8(static_cast<uint8_t>(c));
}

}  // namespace

RasterFace EmptyFace(const std::string& name, uint8_t charset, uint16_t width) {
    RasterFace f;
    f.name = name;
    f.charset = charset;
    f.width = width;
    f.rows.assign(static_cast<size_t>(f.lastChar - f.firstChar + 1) * f.height, 0);
    return f;
}

std::vector<uint8_t> FonImage(const std::string& moduleName, const std::vector<RasterFace>& faces, std::string* error) {
    if (faces.empty() || faces.size() > 0x7FFF || moduleName.empty() || moduleName.size() > 255) {
        *error = "a font file needs a module name and 1 to 32767 faces";
        return {};
    }
    std::vector<Bytes> fonts(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        if (!FntResource(faces[i], &fonts[i], error)) return {};
    Bytes dir = FontDirectory(fonts, faces);

    Bytes b;
    MzStub(b);
    const size_t ne = b.Size();
    b.Zeros(64);  // the NE header, filled in below
    const size_t segTab = b.Size() - ne;

    // Resource table: the alignment shift, a type record for the directory
    // and one for the fonts, the end mark, then the resource name strings.
    const size_t rsrcTab = segTab;
    const size_t rsrcStart = b.Size();
    b.U16(kAlignShift);
    b.U16(0x8007);  // font directory
    b.U16(1);
    b.U32(0);
    const size_t dirEntry = b.Size();
    b.U16(0);
    b.U16(0);
    b.U16(kResourceFlags);
    const size_t dirName = b.Size();
    b.U16(0);  // id: offset of its name, known below
    b.U16(0);
    b.U16(0);
    b.U16(0x8008);  // fonts
    b.U16(static_cast<uint32_t>(faces.size()));
    b.U32(0);
    const size_t fontEntries = b.Size();
    for (size_t i = 0; i < faces.size(); ++i) {
        b.U16(0);
        b.U16(0);
        b.U16(kResourceFlags);
        b.U16(0x8000 | static_cast<uint32_t>(i + 1));
        b.U16(0);
        b.U16(0);
    }
    b.U16(0);
    b.Put16(dirName, static_cast<uint32_t>(b.Size() - rsrcStart));
    PascalString(b, "FONTDIR");
    b.U8(0);

    const size_t resTab = b.Size() - ne;
    PascalString(b, moduleName);
    b.U16(0);
    b.U8(0);
    const size_t modTab = b.Size() - ne;  // no module references
    const size_t impTab = modTab;
    b.U8(0);
    const size_t entTab = b.Size() - ne;
    b.U16(0);
    const size_t nresTab = b.Size();
    PascalString(b, "FONTRES 100,96,96 : " + moduleName);
    b.U16(0);
    b.U8(0);
    const size_t nresSize = b.Size() - nresTab;

    auto place = [&](size_t entry, const Bytes& res) {
        b.PadTo(size_t{1} << kAlignShift);
        b.Put16(entry, static_cast<uint32_t>(b.Size() >> kAlignShift));
        b.Put16(entry + 2, static_cast<uint32_t>((res.Size() + (1u << kAlignShift) - 1) >> kAlignShift));
        b.Append(res);
    };
    place(dirEntry, dir);
    for (size_t i = 0; i < fonts.size(); ++i) place(fontEntries + i * 12, fonts[i]);
    b.PadTo(size_t{1} << kAlignShift);
    if (b.Size() >> kAlignShift > 0xFFFF) {
        *error = "too many faces for one font file";
        return {};
    }

    b.Put16(ne + 0, 0x454E);  // "NE"
    b.Put16(ne + 2, 0x0A05);  // linker version 5.10
    b.Put16(ne + 4, static_cast<uint32_t>(entTab));
    b.Put16(ne + 6, 2);
    b.Put16(ne + 12, 0x8000);  // a library module with no code or data
    b.Put16(ne + 32, static_cast<uint32_t>(nresSize));
    b.Put16(ne + 34, static_cast<uint32_t>(segTab));
    b.Put16(ne + 36, static_cast<uint32_t>(rsrcTab));
    b.Put16(ne + 38, static_cast<uint32_t>(resTab));
    b.Put16(ne + 40, static_cast<uint32_t>(modTab));
    b.Put16(ne + 42, static_cast<uint32_t>(impTab));
    b.Put32(ne + 44, static_cast<uint32_t>(nresTab));
    b.Put16(ne + 50, kAlignShift);
    b.Put16(ne + 54, 0x02);    // for Windows
    b.Put16(ne + 62, 0x030A);  // Windows 3.10
    return b.Data();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& image, std::string* error) {
    const std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        *error = tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace mkfonset
