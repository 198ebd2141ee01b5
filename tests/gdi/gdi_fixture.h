// Shared pieces of the GDI tests: a memory canvas to draw on and read back,
// and a fixture that fails a test which leaves GDI objects alive.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "win/gdi.h"
#include "wintest/counts.h"

// A memory DC holding a 32-bit bitmap of its own, filled with one colour.
class Canvas {
public:
    Canvas(int16_t w, int16_t h, COLORREF fill = RGB(255, 255, 255)) : w_(w), h_(h) {
        dc = CreateCompatibleDC(0);
        HDC screen = GetDC(0);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(0, screen);
        previous_ = SelectObject(dc, bitmap);
        Fill(fill);
    }
    ~Canvas() {
        SelectObject(dc, previous_);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, w_, h_};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    COLORREF At(int16_t x, int16_t y) const { return GetPixel(dc, x, y); }
    // One character a pixel, rows joined by '|': '#' for ink, '.' otherwise.
    std::string Picture(COLORREF ink) const {
        std::string s;
        for (int16_t y = 0; y < h_; ++y) {
            if (y) s += '|';
            for (int16_t x = 0; x < w_; ++x) s += At(x, y) == ink ? '#' : '.';
        }
        return s;
    }
    // The smallest rectangle holding every pixel that is not `other`.
    RECT Bounds(COLORREF other) const {
        RECT r{w_, h_, 0, 0};
        for (int16_t y = 0; y < h_; ++y)
            for (int16_t x = 0; x < w_; ++x)
                if (At(x, y) != other) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max<int16_t>(r.right, x + 1);
                    r.bottom = std::max<int16_t>(r.bottom, y + 1);
                }
        return r;
    }

    HDC dc = 0;
    HBITMAP bitmap = 0;

private:
    int16_t w_, h_;
    HGDIOBJ previous_ = 0;
};

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const RECT& r) {
    return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

// Every GDI test ends with exactly the objects it started with.
class GdiTest : public ::testing::Test {
protected:
    static constexpr std::array<ObjectKind, 6> kKinds{ObjectKind::DC,  ObjectKind::Font,   ObjectKind::Brush,
                                                      ObjectKind::Pen, ObjectKind::Bitmap, ObjectKind::Palette};
    void SetUp() override {
        for (size_t i = 0; i < kKinds.size(); ++i) before_[i] = PlatformLiveCount(kKinds[i]);
    }
    void TearDown() override {
        for (size_t i = 0; i < kKinds.size(); ++i)
            EXPECT_EQ(PlatformLiveCount(kKinds[i]), before_[i])
                << "live objects of kind " << static_cast<int>(kKinds[i]);
    }

private:
    std::array<int32_t, 6> before_{};
};
