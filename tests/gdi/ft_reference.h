// FreeType read directly: the independent account of what a .FON face holds,
// against which the layer's registry and drawing are checked.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <string>

class FtFace {
public:
    FtFace(const std::string& path, long index) {
        if (FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, path.c_str(), index, &face_) == 0)
            ok_ = FT_Get_WinFNT_Header(face_, &header) == 0;
    }
    ~FtFace() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;

    bool ok() const { return ok_; }
    long faces() const { return face_ ? face_->num_faces : 0; }
    std::string name() const { return face_ && face_->family_name ? face_->family_name : ""; }
    int Width(unsigned char code) { return Load(code) ? static_cast<int>(face_->glyph->bitmap.width) : 0; }
    // Whether pixel (x, y) of the character's cell is ink; y counts from
    // the top of the cell.
    bool Ink(unsigned char code, int x, int y) {
        if (!Load(code)) return false;
        const FT_Bitmap& bm = face_->glyph->bitmap;
        int row = y - (header.ascent - face_->glyph->bitmap_top);
        if (x < 0 || x >= static_cast<int>(bm.width) || row < 0 || row >= static_cast<int>(bm.rows)) return false;
        return bm.buffer[row * bm.pitch + (x >> 3)] & (0x80 >> (x & 7));
    }

    FT_WinFNT_HeaderRec header{};

private:
    bool Load(unsigned char code) {
        if (!ok_ || code < header.first_char || code > header.last_char) return false;
        return FT_Load_Glyph(face_, code - header.first_char + 1, FT_LOAD_DEFAULT) == 0;
    }
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};
