// A 1920x1080 screen of 45 lines of 60 GB2312 characters: one SelectObject
// and one one-byte TextOut a character in the faces of "GBJ16.FON", beside
// QPainter::drawText of the same text in Unifont at 16 pixels.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win/gdi.h"

namespace {

// The grid fits the 1920x1080 surface: a row ends at x = 16 + 60 * 16 = 976 and the last line's
// bottom is at y = 45 * 22 = 990.
constexpr int kLines = 45, kColumns = 60, kAdvance = 16, kLineHeight = 22;

// Level-one characters from B0 A1 on, a different run on every line.
std::string GbLine(int line) {
    std::string s;
    for (int j = 0; j < kColumns; ++j) {
        // 39 rows of 94 keep the lead byte within 0xB0..0xD6. The 45 * 60 = 2700 characters stay
        // below 3666, so no character repeats on the screen.
        int k = (line * kColumns + j) % (39 * 94);
        s += static_cast<char>(0xB0 + k / 94);
        s += static_cast<char>(0xA1 + k % 94);
    }
    return s;
}

std::string ToUtf8(const std::string& gb) {
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    // Twice the input is room enough: a two-byte GB2312 character becomes at most three bytes of
    // UTF-8. iconv counts outLeft down, and the resize below cuts the unused tail.
    std::string out(gb.size() * 2, '\0');
    char* in = const_cast<char*>(gb.data());
    char* o = out.data();
    size_t inLeft = gb.size(), outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

void BM_TextOutOneBytePerCharacter(benchmark::State& state) {
    std::string file = std::string(FONTSET_DIR) + "/GBJ16.FON";
    if (AddFontResource(file.c_str()) != 35) {
        state.SkipWithError("GBJ16.FON is not built");
        return;
    }
    HFONT faces[35];
    for (int f = 0; f < 35; ++f) {
        LOGFONT lf{};
        lf.lfHeight = 16;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "GBJ16_%02d", f + 1);
        faces[f] = CreateFontIndirect(&lf);
    }
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateCompatibleBitmap(0, 1920, 1080);
    HGDIOBJ oldBitmap = SelectObject(dc, bmp);
    HGDIOBJ oldFont = SelectObject(dc, faces[0]);
    SetTextAlign(dc, TA_BOTTOM);
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(GbLine(i));
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            // Read as unsigned, since a plain char may be signed and bytes from 0xA1 up would then
            // give negative indexes.
            const auto* s = reinterpret_cast<const uint8_t*>(lines[i].data());
            int16_t pen = 16;
            for (int j = 0; j < kColumns * 2; j += 2) {
                // Glyphs are numbered by row and column, 94 to a row, with five rows left out:
                // lead 0xA9 ends at 845 and 0xAF starts at 846. Each face holds 224 of them from
                // code 32 on. B0 A1 gives 15 * 94 - 470 = 940, so face 4 and code 940 % 224 + 32 =
                // 76.
                int index = (s[j] - 0xA1) * 94 + (s[j + 1] - 0xA1) - (s[j] >= 0xAF ? 470 : 0);
                SelectObject(dc, faces[index / 224]);
                char code = static_cast<char>(index % 224 + 32);
                TextOut(dc, pen, static_cast<int16_t>((i + 1) * kLineHeight), &code, 1);
                pen = static_cast<int16_t>(pen + kAdvance);
            }
        }
        benchmark::ClobberMemory();
    }
    // The old objects go back into the DC first, because a font or bitmap still selected in a DC
    // must not be deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bmp);
    for (HFONT f : faces) DeleteObject(f);
    RemoveFontResource(file.c_str());
}
BENCHMARK(BM_TextOutOneBytePerCharacter)->Unit(benchmark::kMicrosecond);

void BM_QPainterDrawText(benchmark::State& state) {
    int id = QFontDatabase::addApplicationFont(UNIFONT_OTF);
    if (id < 0) {
        state.SkipWithError("Unifont's OpenType font is not installed");
        return;
    }
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(16);
    std::vector<QString> lines;
    // Converted ahead of the loop, so the timing covers drawing and not decoding.
    for (int i = 0; i < kLines; ++i) lines.push_back(QString::fromStdString(ToUtf8(GbLine(i))));
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.setBackground(Qt::white);
        p.setBackgroundMode(Qt::OpaqueMode);
        // Qt takes y as the baseline, not the bottom of the cell, so the text is placed 2 pixels
        // above the line's bottom.
        for (int i = 0; i < kLines; ++i) p.drawText(16, (i + 1) * kLineHeight - 2, lines[i]);
        p.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QPainterDrawText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
