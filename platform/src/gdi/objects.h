// The records behind GDI handles, for the GDI files of the layer.
//
// Every object lives on the heap and is reached through the one handle table
// (handles.h) under its ObjectKind. An object that is selected into a device
// context cannot be deleted, so a DC may keep plain pointers to what it has
// selected. Stock objects are made once, on first use, and live for the whole
// process.
//
// Pixels: every surface is 32-bit 0x00RRGGBB. A monochrome bitmap is a surface
// whose pixels are only 0x000000 (bit 0) or 0xFFFFFF (bit 1); drawing into it
// maps each colour to the nearer of the two, and BitBlt converts between
// monochrome and colour the Windows way (see gdi_raster.cpp).
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "gdi/surface.h"
#include "rect.h"
#include "win/gdi.h"

namespace plat::gdi {

// A rectangle in surface pixels, half-open, 32-bit so that logical 16-bit
// coordinates plus an origin never overflow (IsEmpty, Intersection and Union
// of rect.h work on it).
struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One bitmap face: every glyph is a run of packed 1-bit rows (most
// significant bit leftmost, rows of whole bytes, `height` rows a glyph), so
// drawing a character needs no decoding. A face read from a file is checked
// whole when the file is registered, but each glyph is rendered from the
// file the first time it is drawn, and only then takes memory: a Chinese set
// has thousands of glyphs and a page shows a few hundred. Faces belong to
// the program's one thread.
struct Glyph {
    uint16_t width = 0;
    uint16_t rowBytes = 0;
    uint32_t offset = 0;  // into Face::bits, once the glyph of `source` is rendered
    uint8_t source = 0;   // the code whose glyph this is: codes outside the face show the default one
};
struct FaceFile;  // what a face's glyphs are rendered from (gdi_fonts.cpp)
struct Face {
    std::string name;  // the face name of the font resource
    TEXTMETRIC tm{};
    int16_t height = 0;  // rows of every glyph (tmHeight)
    int16_t ascent = 0;
    // Codes outside first..last hold the default glyph. Offsets are filled
    // in as glyphs are rendered.
    mutable Glyph glyphs[256];
    // The rows of the glyphs rendered so far, in the order they were first
    // drawn; it never holds more than `fullBits`, the bytes of every glyph.
    mutable std::vector<uint8_t> bits;
    size_t fullBits = 0;
    mutable std::bitset<256> rendered;  // by Glyph::source; a glyph that cannot be rendered stays blank
    std::shared_ptr<FaceFile> file;     // null for a face made in memory

    // The rows of a code's glyph; valid until another glyph of the face is
    // first drawn.
    const uint8_t* Rows(uint8_t code) const {
        const Glyph& g = glyphs[code];
        if (!rendered[g.source] && !Render(g.source)) return BlankRows();
        return bits.data() + g.offset;
    }
    // False when there was no memory for the glyph's rows.
    bool Render(uint8_t code) const;
    // Enough blank rows for the largest glyph a face may have.
    static const uint8_t* BlankRows();
};
// The LOGFONT a face is enumerated with.
LOGFONT FaceLogFont(const Face& face);

struct BitmapObj {
    Surface surface;
    uint8_t bitsPixel = 32;  // 1 or 32; planes are always 1
    HDC selectedIn = 0;      // the one memory DC holding it (stock: ignored)
};
struct BrushObj {
    LOGBRUSH lb{};
    int32_t selected = 0;  // number of DCs holding it
};
struct PenObj {
    int16_t style = 0;  // 0 solid, 5 null, as Windows numbers them
    COLORREF color = 0;
    int32_t selected = 0;
};
struct FontObj {
    LOGFONT lf{};
    std::shared_ptr<const Face> face;  // outlives the registration of its file
    int32_t selected = 0;
};
// Logical palettes. The display is true colour, so a palette only carries
// entries for the DIB code to put in colour tables.
struct PaletteObj {
    std::vector<PALETTEENTRY> entries;
    int32_t selected = 0;
};

enum class DCKind : uint8_t { Memory, Window, Display };

struct DCObj {
    DCKind kind = DCKind::Memory;
    HWND hwnd = 0;               // window DCs only
    Surface* surface = nullptr;  // where the pixels go
    int32_t originX = 0;         // surface position of logical (0, 0)
    int32_t originY = 0;
    Box clip;           // surface pixels that may be drawn
    Box touched;        // surface pixels drawn since creation
    bool mono = false;  // the surface is a monochrome bitmap

    HBITMAP bitmap = 0;  // memory DCs only
    BitmapObj* bitmapObj = nullptr;
    HFONT font = 0;
    FontObj* fontObj = nullptr;
    HBRUSH brush = 0;
    BrushObj* brushObj = nullptr;
    HPEN pen = 0;
    PenObj* penObj = nullptr;
    HPALETTE palette = 0;
    PaletteObj* paletteObj = nullptr;

    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int16_t bkMode = OPAQUE;
    UINT textAlign = TA_TOP | TA_LEFT;
};

inline DCObj* LookupDC(HDC h) { return HandleGet<DCObj>(ObjectKind::DC, h); }
inline BitmapObj* LookupBitmap(HBITMAP h) { return HandleGet<BitmapObj>(ObjectKind::Bitmap, h); }
inline BrushObj* LookupBrush(HBRUSH h) { return HandleGet<BrushObj>(ObjectKind::Brush, h); }
inline FontObj* LookupFont(HFONT h) { return HandleGet<FontObj>(ObjectKind::Font, h); }
inline PaletteObj* LookupPalette(HPALETTE h) { return HandleGet<PaletteObj>(ObjectKind::Palette, h); }

// Hands a new record to the handle table; deletes it and gives 0 when the
// table is full (or obj is null, so `new (std::nothrow)` can go straight in).
template <class T>
uint16_t AdoptObject(ObjectKind kind, T* obj) {
    if (!obj) return 0;
    uint16_t h = HandleAlloc(kind, obj);
    if (!h) delete obj;
    return h;
}

// A display DC over the desktop surface (GetDC(0), CreateDC of the display).
HDC CreateDisplayDC();
// The stock 1x1 monochrome bitmap of fresh memory DCs.
HBITMAP StockMonoBitmap();
// The face of the stock SYSTEM_FONT (never null): the face nearest 16
// pixels of "ORVSYS16.FON" beside this library, read on first use.
std::shared_ptr<const Face> SystemFace();
// The same from the file in dir; without a readable file, a built-in 8x16
// face whose glyphs are hollow boxes, so text never vanishes.
std::shared_ptr<const Face> LoadSystemFace(const std::string& dir);
// The face the controls of a dialog draw their Latin text in, for the face
// its template names: that face where the proportional bitmap faces of the
// system's Windows font files have it at 16 pixels ("Helv" is "MS Sans
// Serif"), else their 16-pixel "System", else the system face.
std::shared_ptr<const Face> DialogFace(const std::string& templateFace);
// A new font object over that face (0 when none can be made); whoever asks
// for it deletes it.
HFONT CreateFaceFont(const std::shared_ptr<const Face>& face);
// The face text is drawn in: the DC's font, else the system face.
const Face& DCFace(const DCObj& dc);

// Colour a DC writes for c: monochrome targets get black or white.
uint32_t DevicePixel(const DCObj& dc, COLORREF c);
// The DC's drawable area now: its clip cut to the surface's present size.
Box DrawableBox(const DCObj& dc);
// Records that drawing touched b (surface pixels, already clipped).
inline void Touch(DCObj& dc, const Box& b) { dc.touched = Union(dc.touched, b); }

}  // namespace plat::gdi
