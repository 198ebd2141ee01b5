// mkfonset: makes the font-set files of the Chinese font library from GNU
// Unifont, and synthetic sets for tests.
//
//   mkfonset --out DIR [--unifont FILE]
//       GBJ16.FON, GBF16.FON (needs OpenCC), CH16.FON, GBKX16.FON (GBK's
//       characters beyond GB2312) and ORVSYS16.FON.
//   mkfonset --synthetic --out DIR --file NAME --prefix PREFIX [--faces N | --faces FIRST-LAST]
//       one set whose glyphs draw their own face number and code.
//
// A missing source is reported and what can be made is made: the build must
// go on without fonts rather than fail. Only a file that cannot be written
// is an error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "charmaps.h"
#include "fonfile.h"
#include "fontsets.h"
#include "unifont.h"

namespace {

using namespace mkfonset;

constexpr const char* kDefaultUnifont = "/usr/share/unifont/unifont.hex";

struct Options {
    std::string out;
    std::string unifont = kDefaultUnifont;
    bool synthetic = false;
    std::string file;
    std::string prefix;
    int first = 1;
    int last = 35;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: mkfonset --out DIR [--unifont FILE]\n"
                 "       mkfonset --synthetic --out DIR --file NAME --prefix PREFIX [--faces N|FIRST-LAST]\n");
    return 2;
}

// "N" means faces 1..N; "A-B" faces A..B. Face numbers have two digits.
bool ParseFaces(const char* s, int* first, int* last) {
    char* end = nullptr;
    long a = std::strtol(s, &end, 10), b = a;
    if (end == s) return false;
    if (*end == '-') {
        const char* rest = end + 1;
        b = std::strtol(rest, &end, 10);
        if (end == rest) return false;
    } else {
        b = a;
        a = 1;
    }
    if (*end || a < 1 || b > 99 || a > b) return false;
    *first = static_cast<int>(a);
    *last = static_cast<int>(b);
    return true;
}

bool ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--synthetic") {
            o->synthetic = true;
        } else if (a == "--out" && hasValue) {
            o->out = argv[++i];
        } else if (a == "--unifont" && hasValue) {
            o->unifont = argv[++i];
        } else if (a == "--file" && hasValue) {
            o->file = argv[++i];
        } else if (a == "--prefix" && hasValue) {
            o->prefix = argv[++i];
        } else if (a == "--faces" && hasValue) {
            if (!ParseFaces(argv[++i], &o->first, &o->last)) return false;
        } else {
            return false;
        }
    }
    if (o->out.empty()) return false;
    return !o->synthetic || (!o->file.empty() && !o->prefix.empty());
}

std::string ModuleName(const std::string& file) {
    std::string m = file.substr(0, file.find('.'));
    return m.empty() ? "FONTS" : m;
}

bool Write(const Options& o, const std::string& file, const std::vector<RasterFace>& faces) {
    std::string error;
    std::vector<uint8_t> image = FonImage(ModuleName(file), faces, &error);
    if (image.empty() || !WriteFile(o.out + "/" + file, image, &error)) {
        std::fprintf(stderr, "mkfonset: cannot make %s: %s\n", file.c_str(), error.c_str());
        return false;
    }
    std::printf("mkfonset: made %s/%s (%zu face%s)\n", o.out.c_str(), file.c_str(), faces.size(),
                faces.size() == 1 ? "" : "s");
    return true;
}

int MakeRealSets(const Options& o) {
    std::string error;
    Unifont uni;
    if (!uni.Load(o.unifont, &error)) {
        std::printf("mkfonset: GNU Unifont is missing (%s; Debian package unifont): no font sets made\n",
                    error.c_str());
        return 0;
    }
    bool ok = Write(o, "ORVSYS16.FON", {SystemFace(uni)});
    std::vector<char32_t> gb = Gb2312Table(&error);
    if (gb.empty()) {
        std::printf("mkfonset: %s: no Chinese font sets made\n", error.c_str());
        return ok ? 0 : 1;
    }
    ok = Write(o, "GBJ16.FON", GbFaces({"GBJ16_", 35, true}, gb, uni, nullptr)) && ok;
    ok = Write(o, "CH16.FON", GbFaces({"CH16_", 37, false}, gb, uni, nullptr)) && ok;
    std::vector<char32_t> gbk = GbkExtensionTable(&error);
    if (gbk.empty()) std::printf("mkfonset: %s: GBKX16.FON not made\n", error.c_str());
    else ok = Write(o, "GBKX16.FON", GbkFaces("GBKX16_", gbk, uni)) && ok;
    Traditional trad;
    if (trad.Open(&error)) {
        ok = Write(o, "GBF16.FON", GbFaces({"GBF16_", 35, true}, gb, uni, &trad)) && ok;
    } else {
        std::printf("mkfonset: %s (Debian package libopencc-dev): GBF16.FON not made\n", error.c_str());
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, &o)) return Usage();
    if (o.synthetic) return Write(o, o.file, SyntheticFaces(o.prefix, o.first, o.last)) ? 0 : 1;
    return MakeRealSets(o);
}
