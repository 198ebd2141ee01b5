// CHNTEXTOUT (or CHNTEXTOUTEX reading GBK, with the extension set loaded
// when it is there) of arbitrary bytes and counts on a memory DC, with the
// simplified set, the traditional set or no set loaded. The string is
// exactly as long as the caller's contract asks (count bytes and the one
// after), so a read past it is a report; the context's font must be the same
// afterwards and no object may be left behind.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "qorl.h"
#include "win/gdi.h"
#include "wintest/counts.h"

namespace {

int16_t g_loaded = 0;  // the set loaded now, 0 for none
HDC g_dc = 0;
HFONT g_own = 0;  // the context's own font, which must come back

// Switching sets registers a file of 35 faces: only done when the input
// asks for another set than the one loaded.
void UseSet(int16_t id) {
    if (id == g_loaded) return;
    if (g_loaded) FUZZ_CHECK(CLEARCHINESEFONTS(g_loaded) == 1);
    g_loaded = 0;
    const TEXTMETRIC* metrics = nullptr;
    if (id && ISAVAILABLECHFONT(id) && INITCHINESEFONTS(id, &metrics) > 0) {
        FUZZ_CHECK(metrics != nullptr);
        g_loaded = id;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dc = CreateCompatibleDC(0);
    SelectObject(g_dc, CreateBitmap(160, 40, 1, 32, nullptr));
    LOGFONT lf{};
    std::strcpy(lf.lfFaceName, "System");
    g_own = CreateFontIndirect(&lf);
    SelectObject(g_dc, g_own ? g_own : GetStockObject(SYSTEM_FONT));
    // Which sets this run draws with, for whoever reads its log.
    for (int16_t id : {QORL_JIANTI, QORL_FANTI}) {
        const TEXTMETRIC* metrics = nullptr;
        int16_t faces = ISAVAILABLECHFONT(id) ? INITCHINESEFONTS(id, &metrics) : 0;
        std::fprintf(stderr, "chntextout: set %d has %d faces\n", id, faces);
        if (faces) CLEARCHINESEFONTS(id);
    }
    std::fprintf(stderr, "chntextout: the extension set has %d faces\n", INITEXTFONTS());
    return 0;
}

// Byte 0: the set (0 none, 1 simplified, 2 traditional), alignment,
// background mode and whether the text is read as GBK. Bytes 1-4: x and y. Byte 5: count, as a signed offset
// from the text's length. The rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    UseSet(static_cast<int16_t>(data[0] % 3));
    SetTextAlign(g_dc, (data[0] & 4) ? TA_BOTTOM : TA_TOP);
    SetBkMode(g_dc, (data[0] & 8) ? OPAQUE : TRANSPARENT);
    const int16_t x = static_cast<int16_t>(data[1] | data[2] << 8);
    const int16_t y = static_cast<int16_t>(data[3] | data[4] << 8);
    const size_t length = size - 6;
    int32_t count = static_cast<int32_t>(length) - static_cast<int8_t>(data[5]);
    if (count > static_cast<int32_t>(length)) count = static_cast<int32_t>(length);
    if (count > INT16_MAX) count = INT16_MAX;
    // count bytes and the one after them, and not a byte more.
    const size_t readable = count > 0 ? static_cast<size_t>(count) + 1 : 1;
    std::unique_ptr<char[]> text(new char[readable]);
    std::memset(text.get(), 0, readable);
    std::memcpy(text.get(), data + 6, std::min(length, readable));

    const int32_t fonts = PlatformLiveCount(ObjectKind::Font);
    int16_t result = (data[0] & 16) ? CHNTEXTOUTEX(g_dc, x, y, text.get(), static_cast<int16_t>(count), QORL_TEXT_GBK)
                                    : CHNTEXTOUT(g_dc, x, y, text.get(), static_cast<int16_t>(count));
    if (count <= 0 || text[0] == '\0') FUZZ_CHECK(result == 0);
    FUZZ_CHECK(PlatformLiveCount(ObjectKind::Font) == fonts);
    // The context still has its own font selected.
    HGDIOBJ current = SelectObject(g_dc, GetStockObject(SYSTEM_FONT));
    FUZZ_CHECK(current == (g_own ? g_own : GetStockObject(SYSTEM_FONT)));
    SelectObject(g_dc, current);
    return 0;
}
