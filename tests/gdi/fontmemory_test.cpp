// What a font file may cost: glyph memory follows the glyphs drawn, and a
// file whose faces would need more than a fixed cap is refused, however
// small the file itself is.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "gdi_fixture.h"
#include "support/crafted_fon.h"
#include "support/tempdir.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;
// The cap a registered file's faces must stay within.
constexpr size_t kCap = 64 * kMiB;

// Kilobytes of a field of /proc/self/status ("VmHWM", "VmSize").
size_t StatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stoull(line.substr(n + 1)) * 1024;
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// What one registration did, measured in a child process of its own so
// that its peak memory is its own.
struct Outcome {
    int32_t faces = -1;         // what AddFontResource returned
    size_t registerPeak = 0;    // peak growth while registering
    size_t oneGlyphPeak = 0;    // ... and after drawing one glyph
    size_t everyGlyphPeak = 0;  // ... and after drawing every glyph of one face
    int32_t inkOfA = -1;        // pixels the glyph of 'A' inked
};

Outcome Register(const std::string& path, const CraftedFon& fon) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A registration that does not hold back must not take the machine
        // with it (the sanitizers need their address space unlimited).
        if (!kSanitized) {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = StatusBytes("VmSize") + 2048 * kMiB;
            setrlimit(RLIMIT_AS, &limit);
        }
        Outcome o;
        Canvas canvas(static_cast<int16_t>(fon.width), static_cast<int16_t>(fon.height));
        SetTextColor(canvas.dc, RGB(255, 0, 0));
        SetBkColor(canvas.dc, RGB(255, 255, 255));
        const size_t start = StatusBytes("VmHWM");
        o.faces = AddFontResource(path.c_str());
        o.registerPeak = StatusBytes("VmHWM") - start;
        if (o.faces > 0) {
            LOGFONT lf{};
            lf.lfHeight = static_cast<int16_t>(fon.height);
            std::strncpy(lf.lfFaceName, fon.name.c_str(), LF_FACESIZE - 1);
            HFONT font = CreateFontIndirect(&lf);
            HGDIOBJ old = SelectObject(canvas.dc, font);
            TextOut(canvas.dc, 0, 0, "A", 1);
            o.oneGlyphPeak = StatusBytes("VmHWM") - start;
            const std::string picture = canvas.Picture(RGB(255, 0, 0));
            o.inkOfA = static_cast<int32_t>(std::count(picture.begin(), picture.end(), '#'));
            for (int c = fon.firstChar; c <= fon.lastChar; ++c) {
                char ch = static_cast<char>(c);
                TextOut(canvas.dc, 0, 0, &ch, 1);
            }
            o.everyGlyphPeak = StatusBytes("VmHWM") - start;
            SelectObject(canvas.dc, old);
            DeleteObject(font);
            RemoveFontResource(path.c_str());
        }
        ssize_t n = write(fds[1], &o, sizeof o);
        _exit(n == static_cast<ssize_t>(sizeof o) ? 0 : 1);
    }
    close(fds[1]);
    Outcome o;
    ssize_t n = pid > 0 ? read(fds[0], &o, sizeof o) : -1;
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (n != static_cast<ssize_t>(sizeof o)) return {};
    return o;
}

// The image of `fon` padded to exactly `bytes`.
std::string PaddedTo(CraftedFon fon, size_t bytes) {
    const size_t bare = CraftedFonImage(fon).size();
    fon.padding = bytes > bare ? static_cast<uint32_t>(bytes - bare) : 0;
    return CraftedFonImage(fon);
}

size_t GlyphBytes(const CraftedFon& f) {
    return static_cast<size_t>((f.width + 7) / 8) * f.height * static_cast<size_t>(f.lastChar - f.firstChar + 1);
}

}  // namespace

TEST_F(GdiTest, FontFilesThatWouldNeedMoreThanTheCapAreRefused) {
    struct Case {
        const char* what;
        CraftedFon fon;
        size_t fileBytes;  // 0: as written
    };
    const Case cases[] = {
        // 2.4 GB of glyphs in 40 KB.
        {"300 faces of 512x512 glyphs", {300, 512, 512, 0, 255, "GBJ16_01", 0, false}, 40 * 1024},
        // Each face is cheap; together they are not. FreeType wants some
        // 118 bytes of file a face, hence the padding.
        {"32767 faces of 16x16 glyphs", {32767, 16, 16, 0, 255, "GBJ16_01", 0, false}, 4200000},
        {"9 faces of 512x512 glyphs", {9, 512, 512, 0, 255, "BIG", 0, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string image = c.fileBytes ? PaddedTo(c.fon, c.fileBytes) : CraftedFonImage(c.fon);
        if (c.fileBytes) {
            ASSERT_EQ(image.size(), c.fileBytes);
        }
        const std::string path = dir.Write("CRAFTED.FON", image);
        Outcome o = Register(path, c.fon);
        EXPECT_EQ(o.faces, 0);
        // Reading stops once the cap is passed: the peak stays near it.
        EXPECT_LT(o.registerPeak, kCap + 32 * kMiB);
    }
}

TEST_F(GdiTest, GlyphMemoryFollowsTheGlyphsDrawn) {
    struct Case {
        const char* what;
        CraftedFon fon;
        bool ink;  // whether 'A' shows the bits of the file
    };
    const Case cases[] = {
        // 7 x 8 MiB of glyphs: just within the cap.
        {"7 faces of 512x512 glyphs", {7, 512, 512, 0, 255, "BIG", 0, false}, true},
        {"two 512x512 glyphs", {2, 512, 512, 'A', 'B', "TWO", 0, false}, true},
        // The shared bitmap starts on the resource's last byte.
        {"bits past the end", {1, 16, 16, 32, 126, "PAST", 0, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.Write("CRAFTED.FON", CraftedFonImage(c.fon));
        Outcome o = Register(path, c.fon);
        ASSERT_EQ(o.faces, c.fon.faces);
        // Registration reserves no glyph bits, drawing one costs about one
        // glyph, drawing a whole face about the face (the bits grow by
        // doubling, and the old block is copied before it goes; under the
        // sanitizers freed blocks stay in quarantine).
        EXPECT_LT(o.registerPeak, 4 * kMiB);
        EXPECT_LT(o.oneGlyphPeak, 4 * kMiB);
        EXPECT_GE(o.everyGlyphPeak + 4 * kMiB, GlyphBytes(c.fon));
        EXPECT_LT(o.everyGlyphPeak, (kSanitized ? 4 : 2) * GlyphBytes(c.fon) + 4 * kMiB);
        // The bitmap is every other pixel of each row byte: half the cell.
        EXPECT_EQ(o.inkOfA, c.ink ? c.fon.width * c.fon.height / 2 : 0);
    }
}
