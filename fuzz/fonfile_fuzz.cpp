// AddFontResource and EnumFontFamilies on arbitrary .FON files and on
// truncated copies of them: every face the registry reports is created,
// measured and drawn, and removing the file gives back every object.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "win/gdi.h"
#include "wintest/counts.h"

namespace {

constexpr size_t kMostFaces = 64;

// LPARAM is 32 bits wide, too narrow for a pointer: the callbacks fill these.
std::vector<LOGFONT> g_faces;
int g_found = 0;

int16_t CollectFace(const LOGFONT* lf, const TEXTMETRIC* tm, int16_t, LPARAM) {
    FUZZ_CHECK(lf && tm);
    g_faces.push_back(*lf);
    return g_faces.size() < kMostFaces ? 1 : 0;
}

int16_t CountFace(const LOGFONT*, const TEXTMETRIC*, int16_t, LPARAM) {
    ++g_found;
    return 1;
}

void DrawFace(HDC dc, const LOGFONT& lf) {
    // The name the registry reported must be a string that finds the face.
    LOGFONT copy = lf;
    copy.lfFaceName[LF_FACESIZE - 1] = '\0';
    g_found = 0;
    EnumFontFamilies(dc, copy.lfFaceName, CountFace, 0);
    FUZZ_CHECK(g_found >= 1);

    HFONT font = CreateFontIndirect(&copy);
    if (!font) return;
    HGDIOBJ saved = SelectObject(dc, font);
    FUZZ_CHECK(saved != 0);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    char codes[256];
    for (int c = 0; c < 256; ++c) codes[c] = static_cast<char>(c);
    TextOut(dc, 0, 16, codes, 256);
    TextOut(dc, -30000, 32000, codes + 32, 1);
    GetTextExtent(dc, codes, 256);
    SelectObject(dc, saved);
    FUZZ_CHECK(DeleteObject(font));
}

void RegisterAndDraw(const std::string& path) {
    int16_t faces = AddFontResource(path.c_str());
    FUZZ_CHECK(faces >= 0);
    if (faces == 0) {
        FUZZ_CHECK(!RemoveFontResource(path.c_str()));
        return;
    }
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(64, 48, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    g_faces.clear();
    EnumFontFamilies(dc, nullptr, CollectFace, 0);
    std::vector<LOGFONT> found;
    found.swap(g_faces);
    for (const LOGFONT& lf : found) DrawFace(dc, lf);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    FUZZ_CHECK(RemoveFontResource(path.c_str()));
}

}  // namespace

// The file is the input; its last byte also says where a second copy of
// it is cut short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t fonts = PlatformLiveCount(ObjectKind::Font);
    const int32_t dcs = PlatformLiveCount(ObjectKind::DC);
    const int32_t bitmaps = PlatformLiveCount(ObjectKind::Bitmap);

    RegisterAndDraw(FuzzWrite("whole.fon", data, size));
    if (size > 2) {
        size_t cut = size * data[size - 1] / 256;
        RegisterAndDraw(FuzzWrite("cut.fon", data, cut));
    }

    FUZZ_CHECK(PlatformLiveCount(ObjectKind::Font) == fonts);
    FUZZ_CHECK(PlatformLiveCount(ObjectKind::DC) == dcs);
    FUZZ_CHECK(PlatformLiveCount(ObjectKind::Bitmap) == bitmaps);
    return 0;
}
