// The selection as text: the same walk over the display lines as painting
// makes, taking each character whose cell's centre the band covers.
#include "cliptext.h"

#include <cstring>

#include "document/document.h"
#include "document/gbktable.h"
#include "document/utf8.h"
#include "document/viewsettings.h"
#include "document/globals.h"
#include "mainwnd.h"
#include "qorl.h"
#include "selection.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
// The centre of a cell lies this far above the bottom of its line: the
// glyphs are 16 pixels high.
constexpr int32_t kCentreAbove = 8;

uint32_t PairCharacter(uint8_t lead, uint8_t trail, bool gbk) {
    uint16_t cp = 0;
    if (gbk) {
        if (lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F)
            cp = kUnicodeOfGbk[(lead - 0x81) * 190 + (trail - 0x40) - (trail > 0x7F ? 1 : 0)];
    } else if (lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE) {
        cp = kUnicodeOfGb2312[(lead - 0xA1) * 94 + (trail - 0xA1)];
    }
    // A GB2312 character is drawn from the set in use, so with FanTi it is
    // copied as the traditional character its glyph shows.
    if (ViewSettings.FontUsed == QORL_FANTI && lead >= 0xA1 && trail >= 0xA1) {
        const int32_t place = (lead - 0xA1) * 94 + (trail - 0xA1);
        if (kUnicodeOfGb2312[place]) cp = kFanTiOfGb2312[place];
    }
    return cp ? cp : kReplacement;
}

bool IsPair(uint8_t b, uint8_t c, bool gbk) {
    if (gbk) return b >= 0x81 && b <= 0xFE && c >= 0x40 && c <= 0xFE && c != 0x7F;
    return b >= 0xA1 && c >= 0xA1;
}

// The characters of one extracted line whose centres lie between left and
// right, for a line drawn from x.
void TakeLine(std::string& out, HDC dc, const char* line, int16_t length, int32_t x, const RECT& band, bool gbk) {
    const auto* text = reinterpret_cast<const unsigned char*>(line);
    int32_t pen = x;
    for (int32_t k = 0; k < length; ++k) {
        const uint8_t b = text[k];
        if (b == 0) break;  // drawing stops there too
        bool pair = false;
        const int32_t advance = CellAdvance(dc, text + k, gbk, &pair);
        const int32_t centre = pen + advance / 2;
        if (centre >= band.left && centre < band.right) AppendCharacter(out, b, text[k + 1], pair, gbk);
        pen += advance;
        if (pair) ++k;
    }
}

inline int32_t Utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : (cp < 0x800 ? 2 : (cp < 0x10000 ? 3 : 4)); }

// Each character of the whole text in turn, as the copy of a band reads
// it, and each newline as itself.
template <typename Take>
void WalkWholeText(bool gbk, Take take) {
    const auto* t = reinterpret_cast<const unsigned char*>(TextDocument.Text);
    const int32_t size = TextDocument.Size;
    for (int32_t i = 0; i < size; ++i) {
        const uint8_t b = t[i];
        if (b == '\n' || b < 0x80) {
            take(b);
        } else if (i + 1 < size && IsPair(b, t[i + 1], gbk)) {
            take(PairCharacter(b, t[i + 1], gbk));
            ++i;
        } else {
            take(kReplacement);
        }
    }
}

}  // namespace

int32_t CellAdvance(HDC dc, const unsigned char* at, bool gbk, bool* pair) {
    *pair = at[0] != 0 && IsPair(at[0], at[1], gbk);
    if (*pair) return ViewGeometry.CharWidth;
    // Drawn at the zoom: every pixel of the advance is that many wide.
    const int32_t zoom = ViewGeometry.Zoom < 1 ? 1 : ViewGeometry.Zoom;
    return LOWORD(GetTextExtent(dc, reinterpret_cast<const char*>(at), 1)) * zoom;
}

HGLOBAL SelectionPrimaryText() {
    if (Selection.WholeText) return WholeTextBlock();
    RECT band = Selection.Rect;
    if (NormalizeBand(&band) || !MainWindow) return 0;
    return SelectionTextBlock(MainWindow, band);
}

HGLOBAL WholeTextBlock() {
    if (!TextDocument.Loaded || !TextDocument.Text) return 0;
    // Past the settled lines the count may still be blanking carriage returns.
    SettleLineCount();
    const bool gbk = IsGbkText(ViewSettings.CodeUsed);
    uint64_t length = 0;
    WalkWholeText(gbk, [&length](uint32_t cp) { length += static_cast<uint64_t>(Utf8Length(cp)); });
    // The block's size is counted in 32 bits, its NUL included.
    if (length >= UINT32_MAX) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(length + 1));
    if (!block) return 0;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    std::string piece;
    uint64_t at = 0;
    auto flush = [&]() {
        std::memcpy(bytes + at, piece.data(), piece.size());
        at += piece.size();
        piece.clear();
    };
    WalkWholeText(gbk, [&](uint32_t cp) {
        AppendUtf8(piece, cp);
        if (piece.size() >= 65536) flush();
    });
    flush();
    bytes[at] = '\0';
    GlobalUnlock(block);
    return block;
}

void AppendCharacter(std::string& out, uint8_t lead, uint8_t trail, bool pair, bool gbk) {
    if (pair) AppendUtf8(out, PairCharacter(lead, trail, gbk));
    else AppendUtf8(out, lead < 0x80 ? lead : kReplacement);
}

std::string SelectionText(HDC dc, const RECT& band) {
    std::string out;
    const ViewGeometryRecord& g = ViewGeometry;
    if (!TextDocument.Loaded || g.LineHeight < 1) return out;
    const bool gbk = IsGbkText(ViewSettings.CodeUsed);
    // Line i is drawn with its bottom at (i - VScrollPos + 1) * LineHeight.
    const int32_t above = kCentreAbove * (g.Zoom < 1 ? 1 : g.Zoom);
    const int32_t firstRow = (int32_t{band.top} + above) / g.LineHeight - 1;
    int32_t first = g.VScrollPos + (firstRow < 0 ? 0 : firstRow);
    if (first < 0) first = 0;
    const int32_t x = int32_t{g.CharWidth} * (1 - g.HScrollPos);
    char line[kLineBufferBytes];
    int32_t offset = -1;
    bool anyLine = false, lineEnded = false;
    for (int32_t i = first; i < TextDocument.LineCount; ++i) {
        const int64_t centre = (int64_t{i} - g.VScrollPos + 1) * g.LineHeight - above;
        if (centre >= band.bottom) break;
        if (offset < 0) offset = LineOffset(i);
        const int16_t n = ExtractLine(line, offset);
        const bool ends = line[n + 1] == '\n';
        offset += n + (ends ? 1 : 0);
        if (centre < band.top) continue;
        // A line the width cut goes on in the next display line, so the
        // two paste as one line.
        if (anyLine && lineEnded) out += '\n';
        anyLine = true;
        lineEnded = ends;
        TakeLine(out, dc, line, n, x, band, gbk);
    }
    return out;
}

HGLOBAL SelectionTextBlock(HWND hwnd, const RECT& band) {
    HDC dc = GetDC(hwnd);
    const std::string text = SelectionText(dc, band);
    ReleaseDC(hwnd, dc);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    if (!block) return 0;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}
