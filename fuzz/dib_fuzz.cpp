// The DIB header functions on arbitrary headers, and BitmapToDib of bitmaps
// of arbitrary sizes and depths with arbitrary palettes, whatever way the
// layer completes the header. Every packed DIB must hold what its header
// says, and every object must be given back.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dibutil.h"
#include "fuzz_support.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "wintest/counts.h"
#include "wintest/gdi.h"

namespace {

constexpr ObjectKind kKinds[] = {ObjectKind::Bitmap, ObjectKind::Palette, ObjectKind::DC, ObjectKind::GlobalMem};

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Dword(const uint8_t* p) { return Word(p) | static_cast<uint32_t>(Word(p + 2)) << 16; }

// A header of exactly the length its first field claims (40 for an info
// header, 12 otherwise), so any read past it is a report.
void CheckHeaderFunctions(const uint8_t* data) {
    const size_t length = Dword(data) == sizeof(BITMAPINFOHEADER) ? sizeof(BITMAPINFOHEADER) : sizeof(BITMAPCOREHEADER);
    std::unique_ptr<uint8_t[]> header(new uint8_t[length]);
    std::memcpy(header.get(), data, length);
    const WORD colors = DibNumColors(header.get());
    const WORD bytes = DibPaletteSize(header.get());
    const uint32_t entry = length == sizeof(BITMAPINFOHEADER) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE);
    FUZZ_CHECK(bytes == static_cast<WORD>(colors * entry) || uint32_t{colors} * entry > 0xFFFF);
}

HPALETTE MakePalette(const uint8_t* data, size_t size, uint16_t entries) {
    std::vector<uint8_t> record(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * entries);
    auto* lp = reinterpret_cast<LOGPALETTE*>(record.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = entries;
    for (uint16_t i = 0; i < entries; ++i) {
        uint8_t b = size ? data[i % size] : 0;
        lp->palPalEntry[i] =
            PALETTEENTRY{b, static_cast<uint8_t>(b * 7), static_cast<uint8_t>(i), static_cast<uint8_t>(b & 7)};
    }
    return CreatePalette(lp);
}

void CheckPackedDib(PackedDib dib, int16_t width, int16_t height) {
    const DWORD total = GlobalSize(dib);
    auto* base = static_cast<const uint8_t*>(GlobalLock(dib));
    FUZZ_CHECK(base && total >= sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, base, sizeof bi);
    FUZZ_CHECK(bi.biSize == sizeof(BITMAPINFOHEADER));
    FUZZ_CHECK(bi.biWidth == width && bi.biHeight == height);
    const uint64_t rows =
        (uint64_t{static_cast<uint32_t>(width)} * bi.biBitCount + 31) / 32 * 4 * static_cast<uint32_t>(height);
    // 0 is a valid size for uncompressed rows: a reader computes it.
    FUZZ_CHECK(bi.biSizeImage == 0 || bi.biSizeImage >= rows);
    FUZZ_CHECK(uint64_t{total} >=
               uint64_t{bi.biSize} + DibPaletteSize(base) + std::max<uint64_t>(rows, bi.biSizeImage));
    GlobalUnlock(dib);

    std::string path = FuzzFolder().File("out.dib");
    if (WriteDibFile(dib, path.c_str()) == DIBERR_NONE)
        FUZZ_CHECK(ReadAll(path).size() == sizeof(BITMAPFILEHEADER) + total);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The .dib files go to memory (a tmpfs), where flushing them to the disk
    // costs nothing: the target spends its time in the code under test.
    struct stat st;
    if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) setenv("TMPDIR", "/dev/shm", 1);
    CheckHeaderFunctions(std::vector<uint8_t>(40, 0).data());  // loads the layer before counting
    return 0;
}

// Bytes 0-39: a header for the header functions. 40-41 width, 42-43
// height, 44 the kind of bitmap and of palette, 45-46 palette entries,
// 47-50 the colour count the layer puts into completed headers; the rest
// colours the palette.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 51) return 0;
    CheckHeaderFunctions(data);

    int32_t before[std::size(kKinds)];
    for (size_t i = 0; i < std::size(kKinds); ++i) before[i] = PlatformLiveCount(kKinds[i]);

    // Every row padding and depth shows at these sizes; larger bitmaps only
    // cost time a run should spend on other inputs.
    const int16_t width = static_cast<int16_t>(Word(data + 40) % 256 + 1);
    const int16_t height = static_cast<int16_t>(Word(data + 42) % 160 + 1);
    const uint8_t kind = data[44];
    HBITMAP bitmap = 0;
    switch (kind & 3) {
    case 0: bitmap = CreateBitmap(width, height, 1, 1, nullptr); break;
    case 1: bitmap = CreateBitmap(width, height, 1, 32, nullptr); break;
    default: {
        HDC screen = GetDC(0);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(0, screen);
    }
    }
    FUZZ_CHECK(bitmap != 0);
    HPALETTE palette = 0;
    if (kind & 4) palette = MakePalette(data + 51, size - 51, static_cast<uint16_t>(Word(data + 45) % 1100 + 1));
    PlatformTest_SetDibHeaderCompletion((kind & 8) != 0, (kind & 16) ? Dword(data + 47) : 0);

    PackedDib dib = BitmapToDib(bitmap, palette);
    if (dib) {
        CheckPackedDib(dib, width, height);
        FreeDib(dib);
    }
    PlatformTest_SetDibHeaderCompletion(FALSE, 0);
    FUZZ_CHECK(DeleteObject(bitmap));
    if (palette) FUZZ_CHECK(DeleteObject(palette));
    for (size_t i = 0; i < std::size(kKinds); ++i) FUZZ_CHECK(PlatformLiveCount(kKinds[i]) == before[i]);
    return 0;
}
