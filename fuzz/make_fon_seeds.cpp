// Writes the seed corpus of the .FON target: small font files made by our
// own font-set writer, so the fuzzer starts from files the registry reads,
// and cut copies of them.
//
//   fuzz_make_fon_seeds <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "fonfile.h"

namespace {

// Few glyphs of few rows keep the seeds small; each glyph shows its code.
mkfonset::RasterFace SmallFace(const std::string& name, uint16_t width, uint16_t height, uint8_t last) {
    mkfonset::RasterFace f;
    f.name = name;
    f.width = width;
    f.height = height;
    f.ascent = static_cast<uint16_t>(height - 1);
    f.firstChar = 32;
    f.lastChar = last;
    f.defaultChar = 32;
    for (int c = f.firstChar; c <= f.lastChar; ++c)
        for (int r = 0; r < height; ++r) f.rows.push_back(static_cast<uint16_t>((c << 8) ^ (r * 0x1111)));
    return f;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::string error;
    std::vector<uint8_t> one = mkfonset::FonImage("SEED1", {SmallFace("SEED_01", 8, 8, 40)}, &error);
    std::vector<uint8_t> two =
        mkfonset::FonImage("SEED2", {SmallFace("SEED_01", 16, 16, 34), SmallFace("SEED_02", 5, 3, 255)}, &error);
    if (one.empty() || two.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    bool ok = Write(dir + "/one_face", one) && Write(dir + "/two_faces", two);
    // Cut inside the headers, inside the resource table and inside a face.
    for (size_t cut : {size_t{64}, size_t{0x90}, two.size() / 2, two.size() - 1})
        ok = ok && Write(dir + "/two_faces_cut_" + std::to_string(cut),
                         std::vector<uint8_t>(two.begin(), two.begin() + static_cast<long>(cut)));
    return ok ? 0 : 1;
}
