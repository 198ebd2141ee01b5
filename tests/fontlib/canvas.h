// A memory bitmap for drawing tests: white, black text on white, and a
// reader of the synthetic sets' glyphs from its pixels.
#pragma once

#include <utility>
#include <vector>

#include "synthetic.h"
#include "win/gdi.h"

namespace {

constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr int16_t kW = 128, kH = 32;

// A white memory bitmap with black text over a white background.
class Canvas {
public:
    Canvas() {
        HDC screen = GetDC(0);
        bitmap_ = CreateCompatibleBitmap(screen, kW, kH);
        ReleaseDC(0, screen);
        dc_ = CreateCompatibleDC(0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, kW, kH};
        FillRect(dc_, &all, GetStockObject(WHITE_BRUSH));
        SetTextColor(dc_, kInk);
        SetBkColor(dc_, kPaper);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> px;
        for (int16_t y = 0; y < kH; ++y)
            for (int16_t x = 0; x < kW; ++x) px.push_back(GetPixel(dc_, x, y));
        return px;
    }
    bool Blank() const {
        for (COLORREF c : Pixels())
            if (c != kPaper) return false;
        return true;
    }
    void Erase(int16_t x, int16_t width) {
        RECT r{x, 0, static_cast<int16_t>(x + width), kH};
        FillRect(dc_, &r, GetStockObject(WHITE_BRUSH));
    }
    // Face and code of the synthetic glyph whose cell starts at (x, top);
    // {-1, -1} when the cell holds no such glyph.
    std::pair<int, int> Glyph(int16_t x, int16_t top, COLORREF ink = kInk) const {
        auto row = [&](int r) {
            uint16_t bits = 0;
            for (int16_t i = 0; i < 16; ++i)
                if (GetPixel(dc_, static_cast<int16_t>(x + i), static_cast<int16_t>(top + r)) == ink)
                    bits |= static_cast<uint16_t>(0x8000 >> i);
            return bits;
        };
        const uint16_t code = row(mkfonset::kSyntheticCodeRow), check = row(mkfonset::kSyntheticCodeRow + 1);
        if (row(0) != 0xFFFF || (code ^ check) != 0xFFFF) return {-1, -1};
        return {code >> 8, code & 0xFF};
    }

private:
    HBITMAP bitmap_ = 0;
    HDC dc_ = 0;
    HGDIOBJ old_ = 0;
};

}  // namespace
