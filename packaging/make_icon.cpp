// Writes the program's main icon as a PNG for the desktop's icon theme,
// from the very "MainIcon" resource the program registers, so the launcher
// shows what the window shows.
//
//   orvane_make_icon <out.png> [size]
//
// The picture is 32x32 pixel art; other sizes (16 to 256) take every pixel
// from one pixel of it, never a blend, so the icon stays as crisp as the
// art: sizes that are whole multiples of 32 repeat each pixel as a square,
// 48 takes the nearest one, 16 and 24 the inkiest of those they cover.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
    PutBig32(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBig32(png, Crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) blocks: a few kilobytes of icon
// need no compressor.
Bytes Zlib(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, b << 16 | a);
    return z;
}

// The image the "MainIcon" group names first, as the program registers it.
Bytes MainIconImage() {
    HINSTANCE self = GetModuleOfAddress(nullptr);
    RegisterViewerResources(self);
    HRSRC group = FindResource(self, "MainIcon", MAKEINTRESOURCE(RT_GROUP_ICON));
    const auto* g = group ? static_cast<const uint8_t*>(LockResource(LoadResource(self, group))) : nullptr;
    if (!g || SizeofResource(self, group) < 6 + 14) return {};
    const WORD id = static_cast<WORD>(g[6 + 12] | g[6 + 13] << 8);
    HRSRC image = FindResource(self, MAKEINTRESOURCE(id), MAKEINTRESOURCE(RT_ICON));
    const auto* p = image ? static_cast<const uint8_t*>(LockResource(LoadResource(self, image))) : nullptr;
    return p ? Bytes(p, p + SizeofResource(self, image)) : Bytes{};
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[2]) : 32;
    if ((argc != 2 && argc != 3) || size < 16 || size > 256) {
        std::fprintf(stderr, "usage: %s <out.png> [size 16..256]\n", argv[0]);
        return 2;
    }
    // The image: a 40-byte header (height doubled for the mask), 16
    // colours, 4-bit rows, then 1-bit mask rows; both bottom row first.
    const Bytes icon = MainIconImage();
    constexpr int kSize = 32, kHeader = 40, kColors = 16;
    constexpr size_t kColorRow = kSize / 2, kMaskRow = kSize / 8;
    const size_t colorsAt = kHeader, pixelsAt = colorsAt + kColors * 4, maskAt = pixelsAt + kColorRow * kSize;
    if (icon.size() < maskAt + kMaskRow * kSize) {
        std::fprintf(stderr, "the main icon is not a 32x32 image of 16 colours\n");
        return 1;
    }
    // The picture's pixels as RGBA, top row first.
    uint8_t rgba[kSize][kSize][4];
    for (int y = 0; y < kSize; ++y) {
        const int row = kSize - 1 - y;
        for (int x = 0; x < kSize; ++x) {
            const uint8_t pair = icon[pixelsAt + row * kColorRow + x / 2];
            const int index = x % 2 ? pair & 0xF : pair >> 4;
            const uint8_t* quad = &icon[colorsAt + index * 4];  // blue, green, red, 0
            const bool clear = icon[maskAt + row * kMaskRow + x / 8] & (0x80 >> (x % 8));
            const uint8_t px[4] = {quad[2], quad[1], quad[0], static_cast<uint8_t>(clear ? 0 : 255)};
            std::memcpy(rgba[y][x], px, 4);
        }
    }
    // Larger sizes: each pixel takes the picture's pixel under its centre.
    // Smaller ones: the pixels it covers vote, the one with the most ink
    // (opaque, then darkest) wins, so lines one pixel wide stay.
    auto ink = [](const uint8_t* px) { return px[3] ? 1 + 765 - (px[0] + px[1] + px[2]) : 0; };
    auto pick = [&](int dy, int dx) -> const uint8_t* {
        if (size >= kSize) return rgba[(2 * dy + 1) * kSize / (2 * size)][(2 * dx + 1) * kSize / (2 * size)];
        const uint8_t* best = nullptr;
        for (int y = dy * kSize / size; y < ((dy + 1) * kSize + size - 1) / size; ++y)
            for (int x = dx * kSize / size; x < ((dx + 1) * kSize + size - 1) / size; ++x)
                if (!best || ink(rgba[y][x]) > ink(best)) best = rgba[y][x];
        return best;
    };
    Bytes raw;  // RGBA rows, top row first, each after its filter byte
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < size; ++x) {
            const uint8_t* px = pick(y, x);
            raw.insert(raw.end(), px, px + 4);
        }
    }
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBig32(ihdr, static_cast<uint32_t>(size));
    PutBig32(ihdr, static_cast<uint32_t>(size));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", Zlib(raw));
    Chunk(png, "IEND", {});
    FILE* f = std::fopen(argv[1], "wb");
    bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}
