// GetDIBits: the pixels of a bitmap in the device-independent layout, rows of
// whole 32-bit words, bottom row first unless the height is negative.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gdi/objects.h"
#include "gdi/palette.h"
#include "observer.h"

namespace plat::gdi {
namespace {

constexpr uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                               0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The colours the rows index: black and white, the sixteen VGA colours, or
// the DC's palette laid over the hardware palette.
std::vector<uint32_t> ColorTable(const DCObj& dc, WORD bits) {
    std::vector<uint32_t> table;
    if (bits == 1) {
        table = {0x000000, 0xFFFFFF};
    } else if (bits == 4) {
        table.assign(kVga, kVga + 16);
    } else if (bits == 8) {
        table.assign(HardwarePalette(), HardwarePalette() + kHardwareColors);
        // The stock palette stands for the hardware palette as it is.
        if (dc.paletteObj && !HandleIsStock(dc.palette)) {
            const auto& entries = dc.paletteObj->entries;
            for (size_t i = 0; i < entries.size() && i < table.size(); ++i) table[i] = PaletteEntryPixel(entries[i]);
        }
    }
    return table;
}

uint32_t Distance(uint32_t a, uint32_t b) {
    auto d = [](int x, int y) { return static_cast<uint32_t>((x - y) * (x - y)); };
    return d(a >> 16 & 0xFF, b >> 16 & 0xFF) + d(a >> 8 & 0xFF, b >> 8 & 0xFF) + d(a & 0xFF, b & 0xFF);
}

// Index of the table colour nearest to a pixel, remembered per colour since
// screens hold few distinct ones.
class Matcher {
public:
    explicit Matcher(const std::vector<uint32_t>& table) : table_(table) {}
    uint8_t operator()(uint32_t px) {
        auto it = cache_.find(px);
        if (it != cache_.end()) return it->second;
        size_t best = 0;
        uint32_t bestD = UINT32_MAX;
        for (size_t i = 0; i < table_.size() && bestD != 0; ++i) {
            uint32_t d = Distance(px, table_[i]);
            if (d < bestD) bestD = d, best = i;
        }
        cache_.emplace(px, static_cast<uint8_t>(best));
        return static_cast<uint8_t>(best);
    }

private:
    const std::vector<uint32_t>& table_;
    std::unordered_map<uint32_t, uint8_t> cache_;
};

void EncodeRow(const uint32_t* src, int32_t srcWidth, int32_t width, WORD bits, Matcher& match, BYTE* out) {
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t px = x < srcWidth ? src[x] & 0x00FFFFFFu : 0;
        switch (bits) {
        case 1:
            if (match(px)) out[x >> 3] = static_cast<BYTE>(out[x >> 3] | (0x80u >> (x & 7)));
            break;
        case 4: out[x >> 1] = static_cast<BYTE>(out[x >> 1] | (match(px) << ((x & 1) ? 0 : 4))); break;
        case 8: out[x] = match(px); break;
        case 24:
            out[3 * x] = static_cast<BYTE>(px);
            out[3 * x + 1] = static_cast<BYTE>(px >> 8);
            out[3 * x + 2] = static_cast<BYTE>(px >> 16);
            break;
        default:
            out[4 * x] = static_cast<BYTE>(px);
            out[4 * x + 1] = static_cast<BYTE>(px >> 8);
            out[4 * x + 2] = static_cast<BYTE>(px >> 16);
            out[4 * x + 3] = 0;
            break;
        }
    }
}

}  // namespace
}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

extern "C" {

int16_t GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    DCObj* dc = LookupDC(hdc);
    BitmapObj* bmp = LookupBitmap(bitmap);
    if (!dc || !bmp || !info || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFOHEADER& bi = info->bmiHeader;
    if (bi.biSize != sizeof(BITMAPINFOHEADER)) return 0;
    if (bi.biBitCount == 0) {
        // Asked for the bitmap's own layout.
        bi.biWidth = bmp->surface.width;
        bi.biHeight = bmp->surface.height;
        bi.biPlanes = 1;
        bi.biBitCount = bmp->bitsPixel;
    }
    const WORD depth = bi.biBitCount;
    if (bi.biCompression != BI_RGB || (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)) return 0;
    const int64_t width = bi.biWidth;
    const int64_t height = std::llabs(static_cast<long long>(bi.biHeight));
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return 0;
    const bool bottomUp = bi.biHeight > 0;
    const DWORD rowBytes = static_cast<DWORD>((width * depth + 31) / 32 * 4);
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);

    // The colour table follows the header. Only as many entries are written
    // as the header asked for on the way in: the caller sized the table by it.
    const std::vector<uint32_t> table = ColorTable(*dc, depth);
    size_t entries = depth <= 8 ? table.size() : 0;
    if (bi.biClrUsed != 0) entries = std::min<size_t>(bi.biClrUsed, depth <= 8 ? table.size() : kHardwareColors);
    auto* quads = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + bi.biSize);
    for (size_t i = 0; i < entries; ++i) {
        const uint32_t c = i < table.size() ? table[i] : HardwarePalette()[i];
        quads[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
    bi.biSizeImage = imageBytes;
    if (Observer* o = TheObserver()) o->DibHeaderCompleted(bi);
    if (!bits) return static_cast<int16_t>(height);

    if (start >= height) return 0;
    const UINT count = static_cast<UINT>(std::min<int64_t>(lines, height - start));
    const Surface& s = bmp->surface;
    Matcher match(table);
    auto* out = static_cast<BYTE*>(bits);
    for (UINT r = 0; r < count; ++r) {
        const int64_t dibRow = int64_t{start} + r;
        const int64_t y = bottomUp ? height - 1 - dibRow : dibRow;
        BYTE* row = out + static_cast<size_t>(r) * rowBytes;
        std::memset(row, 0, rowBytes);
        if (y < s.height) {
            EncodeRow(s.px.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width), s.width,
                      static_cast<int32_t>(width), depth, match, row);
        } else {
            EncodeRow(nullptr, 0, static_cast<int32_t>(width), depth, match, row);
        }
    }
    return static_cast<int16_t>(count);
}

}  // extern "C"
