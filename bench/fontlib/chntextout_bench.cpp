// A 1920x1080 memory surface filled with 45 lines of 60 GB2312 characters
// through CHNTEXTOUT with the JianTi set loaded, beside QPainter::drawText of
// the same text in Unifont's OpenType font at 16 pixels on a QImage of the
// same size. The font library's target: at most half of Qt's time. Text read
// as GBK through CHNTEXTOUTEX, half of it from the extension set, is
// measured beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QStringDecoder>
#include <string>
#include <vector>

#include "qorl.h"
#include "win/gdi.h"

namespace {

constexpr int16_t kWidth = 1920, kHeight = 1080;
constexpr int kLines = 45, kColumns = 60, kLineHeight = kHeight / kLines;

// Characters of GB2312 from B0 A1 on, a run of its own on every line.
std::vector<std::string> GbLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        std::string s;
        for (int j = 0; j < kColumns; ++j) {
            const int k = (i * kColumns + j) % (72 * 94);
            const int lead = 0xB0 + k / 94, trail = 0xA1 + k % 94;
            // Row 0xD7 ends early: its last five places are unassigned.
            s += static_cast<char>(lead);
            s += static_cast<char>(lead == 0xD7 && trail > 0xF9 ? 0xF9 : trail);
        }
        lines.push_back(s);
    }
    return lines;
}

// The same text as Qt holds it.
QString FromGb(const std::string& gb) {
    QStringDecoder decode("GB2312");
    return decode(QByteArrayView(gb.data(), static_cast<qsizetype>(gb.size())));
}

// A memory DC over a bitmap of the screen's size, text aligned to its
// baseline's bottom as the viewer draws it; released with the object.
struct ScreenBitmap {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
    ScreenBitmap() {
        HDC screen = GetDC(0);
        bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
        ReleaseDC(0, screen);
        dc = CreateCompatibleDC(0);
        old = SelectObject(dc, bitmap);
        SetTextAlign(dc, TA_BOTTOM | TA_LEFT);
    }
    ~ScreenBitmap() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    ScreenBitmap(const ScreenBitmap&) = delete;
    ScreenBitmap& operator=(const ScreenBitmap&) = delete;
};

void BM_ChnTextOutScreen(benchmark::State& state) {
    const TEXTMETRIC* metrics = nullptr;
    if (!ISAVAILABLECHFONT(QORL_JIANTI) || INITCHINESEFONTS(QORL_JIANTI, &metrics) == 0) {
        state.SkipWithError("no JianTi font set beside libQORL.so");
        return;
    }
    ScreenBitmap canvas;
    HDC dc = canvas.dc;
    const std::vector<std::string> lines = GbLines();
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i)
            CHNTEXTOUT(dc, 0, static_cast<int16_t>((i + 1) * kLineHeight), lines[static_cast<size_t>(i)].c_str(),
                       static_cast<int16_t>(lines[static_cast<size_t>(i)].size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
    CLEARCHINESEFONTS(QORL_JIANTI);
}
BENCHMARK(BM_ChnTextOutScreen)->Unit(benchmark::kMicrosecond);

// The same screen read as GBK, every other character one of GBK's beyond
// GB2312 (lead bytes 0x81..0xA0), from the extension set.
void BM_ChnTextOutExGbkScreen(benchmark::State& state) {
    const TEXTMETRIC* metrics = nullptr;
    if (!ISAVAILABLECHFONT(QORL_JIANTI) || INITCHINESEFONTS(QORL_JIANTI, &metrics) == 0 || INITEXTFONTS() == 0) {
        state.SkipWithError("no JianTi set or no GBKX16.FON beside libQORL.so");
        CLEARCHINESEFONTS(QORL_JIANTI);
        return;
    }
    ScreenBitmap canvas;
    HDC dc = canvas.dc;
    std::vector<std::string> lines = GbLines();
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = 0; j < lines[i].size(); j += 4) {
            lines[i][j] = static_cast<char>(0x81 + (i + j) % 32);
            lines[i][j + 1] = static_cast<char>(0x40 + (i * 7 + j) % 63);
        }
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i)
            CHNTEXTOUTEX(dc, 0, static_cast<int16_t>((i + 1) * kLineHeight), lines[static_cast<size_t>(i)].c_str(),
                         static_cast<int16_t>(lines[static_cast<size_t>(i)].size()), QORL_TEXT_GBK);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
    CLEAREXTFONTS();
    CLEARCHINESEFONTS(QORL_JIANTI);
}
BENCHMARK(BM_ChnTextOutExGbkScreen)->Unit(benchmark::kMicrosecond);

void BM_QtDrawTextScreen(benchmark::State& state) {
    const int id = QFontDatabase::addApplicationFont(UNIFONT_OTF);
    if (id < 0) {
        state.SkipWithError("Unifont's OpenType font is not installed (Debian package fonts-unifont)");
        return;
    }
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(16);
    std::vector<QString> lines;
    for (const std::string& s : GbLines()) lines.push_back(FromGb(s));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int ascent = QFontMetrics(font).ascent();
    for (auto _ : state) {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.setBackground(Qt::white);
        p.setBackgroundMode(Qt::OpaqueMode);
        for (int i = 0; i < kLines; ++i)
            p.drawText(0, (i + 1) * kLineHeight - 16 + ascent, lines[static_cast<size_t>(i)]);
        p.end();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
}
BENCHMARK(BM_QtDrawTextScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A widgets application, as the layer would make one itself.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
