// The font registry: bitmap faces read from Windows .FON files, and the
// fonts made from them.
//
// FreeType's Windows-font driver reads each font resource of a file as one
// face. Registering a file checks every face and every glyph's entry, so a
// damaged file is refused at once; a glyph's bits are rendered the first time
// it is drawn, and never again. Many faces of a file may name one small font
// resource, so a file of a few kilobytes can describe gigabytes of glyphs:
// a file is weighed as it is read, with every glyph rendered, and refused
// when that would pass a fixed cap.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_WINFONTS_H

#include "ascii.h"
#include "clamp.h"
#include "gdi/objects.h"
#include "observer.h"

namespace plat::gdi {

// The file's bytes stay with the face: FreeType reads a memory face in place.
struct FaceFile {
    std::shared_ptr<const std::vector<FT_Byte>> bytes;
    FT_Face face = nullptr;
    ~FaceFile() {
        if (face) FT_Done_Face(face);
    }
};

namespace {
// Glyphs wider or cells taller than this are no raster font we can mean.
constexpr int kMaxCell = 512;
}  // namespace

const uint8_t* Face::BlankRows() {
    static const std::vector<uint8_t> blank(size_t{kMaxCell} * (kMaxCell / 8), 0);
    return blank.data();
}

bool Face::Render(uint8_t code) const {
    Glyph& g = glyphs[code];
    const size_t size = static_cast<size_t>(g.rowBytes) * static_cast<size_t>(height);
    const size_t at = bits.size();
    try {
        // Grow by doubling, as a vector does, but never past what every glyph needs.
        if (bits.capacity() < at + size) bits.reserve(std::min(std::max(at + size, 2 * bits.capacity()), fullBits));
        bits.resize(at + size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    g.offset = static_cast<uint32_t>(at);
    for (Glyph& other : glyphs)
        if (other.source == code) other.offset = g.offset;
    rendered.set(code);
    if (!file || !file->face) return true;
    FT_Face ft = file->face;
    // The driver numbers glyphs from 1 at the first character. A glyph whose
    // bits turn out damaged stays blank rather than fail a whole page.
    if (FT_Load_Glyph(ft, static_cast<FT_UInt>(code - tm.tmFirstChar + 1), FT_LOAD_DEFAULT) != 0) return true;
    const FT_GlyphSlot slot = ft->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP || bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width != g.width ||
        bm.pitch < 0)
        return true;
    // Bitmap rows sit in the cell by their top above the baseline.
    const int shift = ascent - slot->bitmap_top;
    const size_t copy = std::min<size_t>(g.rowBytes, static_cast<size_t>(bm.pitch));
    uint8_t* out = bits.data() + g.offset;
    for (unsigned r = 0; r < bm.rows; ++r) {
        const int row = static_cast<int>(r) + shift;
        if (row < 0 || row >= height) continue;
        const FT_Byte* in = bm.buffer + static_cast<size_t>(r) * static_cast<size_t>(bm.pitch);
        std::memcpy(out + static_cast<size_t>(row) * g.rowBytes, in, copy);
    }
    return true;
}

namespace {

constexpr const char* kSystemFontFile = "ORVSYS16.FON";
// Where Debian's fonts-wine puts its Windows font files.
constexpr const char* kWindowsFontDir = "/usr/share/wine/fonts";
constexpr int16_t kDialogFaceHeight = 16;
// A .FON file is a few hundred kilobytes; beyond this it is no font file of ours.
constexpr off_t kMaxFontFile = off_t{64} << 20;
// What the faces of one file may hold with every glyph rendered: the file's
// bytes, FreeType's faces and ours. Our sets weigh under 1 MiB.
constexpr size_t kMaxFileMemory = size_t{64} << 20;

// FreeType's allocations are counted, so that what a face costs it can be
// weighed with the rest. Each block keeps its size in front of it.
size_t FreeTypeBytes = 0;
constexpr size_t kBlockHead = alignof(std::max_align_t);

void* CountedAlloc(FT_Memory, long size) {
    auto* p = static_cast<char*>(std::malloc(static_cast<size_t>(size) + kBlockHead));
    if (!p) return nullptr;
    *reinterpret_cast<size_t*>(p) = static_cast<size_t>(size);
    FreeTypeBytes += static_cast<size_t>(size);
    return p + kBlockHead;
}

void CountedFree(FT_Memory, void* block) {
    if (!block) return;
    char* p = static_cast<char*>(block) - kBlockHead;
    FreeTypeBytes -= *reinterpret_cast<size_t*>(p);
    std::free(p);
}

void* CountedRealloc(FT_Memory memory, long, long size, void* block) {
    if (!block) return CountedAlloc(memory, size);
    char* p = static_cast<char*>(block) - kBlockHead;
    const size_t old = *reinterpret_cast<size_t*>(p);
    auto* q = static_cast<char*>(std::realloc(p, static_cast<size_t>(size) + kBlockHead));
    if (!q) return nullptr;
    *reinterpret_cast<size_t*>(q) = static_cast<size_t>(size);
    FreeTypeBytes = FreeTypeBytes - old + static_cast<size_t>(size);
    return q + kBlockHead;
}

FT_Library FreeType() {
    static FT_MemoryRec_ memory{nullptr, CountedAlloc, CountedFree, CountedRealloc};
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_New_Library(&memory, &l) != 0) return static_cast<FT_Library>(nullptr);
        FT_Add_Default_Modules(l);
        FT_Set_Default_Properties(l);
        return l;
    }();
    return lib;
}

BYTE Clamp8(int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); }

TEXTMETRIC MetricsOf(const FT_WinFNT_HeaderRec& h) {
    TEXTMETRIC tm{};
    tm.tmHeight = ClampSize16(h.pixel_height);
    tm.tmAscent = ClampSize16(h.ascent);
    tm.tmDescent = ClampSize16(static_cast<long>(h.pixel_height) - h.ascent);
    tm.tmInternalLeading = ClampSize16(h.internal_leading);
    tm.tmExternalLeading = ClampSize16(h.external_leading);
    tm.tmAveCharWidth = ClampSize16(h.avg_width);
    tm.tmMaxCharWidth = ClampSize16(h.max_width);
    tm.tmWeight = ClampSize16(h.weight);
    tm.tmItalic = h.italic;
    tm.tmUnderlined = h.underline;
    tm.tmStruckOut = h.strike_out;
    tm.tmFirstChar = h.first_char;
    tm.tmLastChar = h.last_char;
    // The file counts the default and break characters from the first one.
    tm.tmDefaultChar = Clamp8(h.first_char + h.default_char);
    tm.tmBreakChar = Clamp8(h.first_char + h.break_char);
    tm.tmPitchAndFamily = h.pitch_and_family;
    tm.tmCharSet = h.charset;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = ClampSize16(h.horizontal_resolution);
    tm.tmDigitizedAspectY = ClampSize16(h.vertical_resolution);
    return tm;
}

// Codes outside first..last draw the default glyph, as Windows does.
void FillMissingGlyphs(Face& f) {
    int first = f.tm.tmFirstChar, last = f.tm.tmLastChar;
    int def = f.tm.tmDefaultChar >= first && f.tm.tmDefaultChar <= last ? f.tm.tmDefaultChar : first;
    for (int c = 0; c < 256; ++c)
        if (c < first || c > last) f.glyphs[c] = f.glyphs[def];
}

// One face of a file, its glyphs measured and to be rendered when first
// drawn; null when the face is not a bitmap font FreeType can read in full.
// The face takes the FreeType face over.
std::shared_ptr<Face> ReadFace(std::shared_ptr<FaceFile> file) {
    FT_Face ft = file->face;
    FT_WinFNT_HeaderRec h;
    if (FT_Get_WinFNT_Header(ft, &h) != 0 || !ft->family_name) return nullptr;
    if (h.pixel_height == 0 || h.pixel_height > kMaxCell || h.ascent > h.pixel_height || h.first_char > h.last_char)
        return nullptr;
    auto f = std::make_shared<Face>();
    f->name.assign(ft->family_name, strnlen(ft->family_name, LF_FACESIZE - 1));
    f->tm = MetricsOf(h);
    f->height = f->tm.tmHeight;
    f->ascent = f->tm.tmAscent;
    size_t bytes = 0;
    for (int c = h.first_char; c <= h.last_char; ++c) {
        // Only the glyph's entry is read here; FreeType cannot render a glyph
        // without columns, so the face has none of them.
        if (FT_Load_Glyph(ft, static_cast<FT_UInt>(c - h.first_char + 1), FT_LOAD_BITMAP_METRICS_ONLY) != 0)
            return nullptr;
        const FT_GlyphSlot slot = ft->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP || bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 ||
            bm.width > static_cast<unsigned>(kMaxCell))
            return nullptr;
        Glyph& g = f->glyphs[c];
        g.width = static_cast<uint16_t>(bm.width);
        g.rowBytes = static_cast<uint16_t>((bm.width + 7) / 8);
        g.source = static_cast<uint8_t>(c);
        bytes += static_cast<size_t>(g.rowBytes) * static_cast<size_t>(f->height);
    }
    f->fullBits = bytes;
    f->file = std::move(file);
    FillMissingGlyphs(*f);
    return f;
}

// The whole file, or nothing when it cannot be read. Font files are small;
// one read serves every face, where opening each face by path would read
// and parse the file again for each one.
std::vector<FT_Byte> ReadWholeFile(const std::string& path) {
    std::vector<FT_Byte> bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxFontFile) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    close(fd);
    return bytes;
}

// Face `index` of a font file in memory. Only the Windows-font driver can
// read a .FON file, so it is asked directly instead of every driver in turn.
FT_Error OpenFace(FT_Library lib, const std::vector<FT_Byte>& file, FT_Long index, FT_Face* face) {
    static FT_Module const winfonts = FT_Get_Module(lib, "winfonts");
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY | (winfonts ? FT_OPEN_DRIVER : 0);
    args.memory_base = file.data();
    args.memory_size = static_cast<FT_Long>(file.size());
    args.driver = winfonts;
    return FT_Open_Face(lib, &args, index, face);
}

// What a face holds once every glyph of it is rendered, FreeType's part
// aside.
size_t FaceMemory(const Face& f) { return sizeof(Face) + f.name.capacity() + f.fullBits; }

// Every face of a .FON file; empty when the file is no font file, any of
// its faces is damaged, or its faces would need more than the cap.
std::vector<std::shared_ptr<const Face>> ReadFonFile(const std::string& path) {
    std::vector<std::shared_ptr<const Face>> faces;
    FT_Library lib = FreeType();
    if (!lib) return faces;
    try {
        auto file = std::make_shared<const std::vector<FT_Byte>>(ReadWholeFile(path));
        if (file->empty()) return faces;
        FT_Face first = nullptr;
        if (OpenFace(lib, *file, 0, &first) != 0) return faces;
        FT_Long count = first->num_faces;
        FT_Done_Face(first);
        size_t memory = file->size();
        for (FT_Long i = 0; i < count && i < 0x7FFF; ++i) {
            const size_t freeTypeBefore = FreeTypeBytes;
            auto source = std::make_shared<FaceFile>();
            source->bytes = file;
            if (OpenFace(lib, *file, i, &source->face) != 0) {
                source->face = nullptr;
                return {};
            }
            std::shared_ptr<Face> f = ReadFace(std::move(source));
            if (!f) return {};
            memory += FaceMemory(*f) + (FreeTypeBytes - freeTypeBefore);
            if (memory > kMaxFileMemory) return {};
            faces.push_back(std::move(f));
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
    return faces;
}

// Stands in for the system face when its file is missing: an 8x16 fixed
// face whose printable glyphs are hollow boxes, so text stays visible.
std::shared_ptr<const Face> BoxFace() {
    auto f = std::make_shared<Face>();
    f->name = "System";
    TEXTMETRIC& tm = f->tm;
    tm.tmHeight = 16;
    tm.tmAscent = 13;
    tm.tmDescent = 3;
    tm.tmAveCharWidth = 8;
    tm.tmMaxCharWidth = 8;
    tm.tmWeight = 400;
    tm.tmFirstChar = 32;
    tm.tmLastChar = 255;
    tm.tmDefaultChar = 32;
    tm.tmBreakChar = 32;
    tm.tmPitchAndFamily = 0x30;  // modern family, fixed pitch
    tm.tmCharSet = ANSI_CHARSET;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    f->height = 16;
    f->ascent = 13;
    // Glyph 0 of the bits is blank (space), glyph 1 the box; codes share them.
    f->bits.assign(32, 0);
    f->fullBits = f->bits.size();
    for (int r = 3; r <= 13; ++r) f->bits[static_cast<size_t>(16 + r)] = (r == 3 || r == 13) ? 0x7E : 0x42;
    for (int c = 0; c < 256; ++c) f->glyphs[c] = Glyph{8, 1, c == 32 ? 0u : 16u, static_cast<uint8_t>(c)};
    f->rendered.set();
    return f;
}

// ---------------------------------------------------------------- where files are

// The directory of the module (library or program) that holds addr.
std::string ModuleDirOf(const void* addr) {
    std::string path;
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(addr, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map && map->l_name &&
        map->l_name[0] == '/') {
        path = map->l_name;
    } else {
        // The main program has no name of its own in the link map.
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) path.assign(buf, static_cast<size_t>(n));
    }
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// A bare name belongs to the caller's directory; a path stands as given.
std::string ResolveFontFile(LPCSTR file, const void* caller) {
    if (std::strchr(file, '/')) return file;
    return ModuleDirOf(caller) + "/" + file;
}

std::string Canonical(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// ---------------------------------------------------------------- the registry

struct Registered {
    std::string path;  // canonical path of the file
    int32_t refs = 0;
    std::vector<std::shared_ptr<const Face>> faces;
};

std::vector<Registered>& Registry() {
    static auto* r = new std::vector<Registered>;  // fonts may be used during exit
    return *r;
}

Registered* FindRegistered(const std::string& canonical) {
    for (Registered& r : Registry())
        if (r.path == canonical) return &r;
    return nullptr;
}

bool SameName(const std::string& a, const char* b) { return plat::SameAsciiName(a, b ? b : ""); }

}  // namespace

std::shared_ptr<const Face> LoadSystemFace(const std::string& dir) {
    std::shared_ptr<const Face> best;
    for (const auto& f : ReadFonFile(dir + "/" + kSystemFontFile))
        if (!best || std::abs(f->height - 16) < std::abs(best->height - 16)) best = f;
    return best ? best : BoxFace();
}

std::shared_ptr<const Face> SystemFace() {
    static const std::shared_ptr<const Face> face =
        LoadSystemFace(ModuleDirOf(reinterpret_cast<const void*>(&SystemFace)));
    return face;
}

namespace {

// A test kit may read dialog faces from a folder of its own.
std::string DialogFontDir() {
    Observer* o = TheObserver();
    const char* dir = o ? o->DialogFontDir() : nullptr;
    return dir ? dir : kWindowsFontDir;
}

std::map<std::string, std::shared_ptr<const Face>>& DialogFaces() {
    static auto* faces = new std::map<std::string, std::shared_ptr<const Face>>;  // used until exit
    return *faces;
}

std::shared_ptr<const Face> FaceOfHeight(const char* file, const char* name, int16_t height) {
    for (const auto& f : ReadFonFile(DialogFontDir() + "/" + file))
        if (SameName(f->name, name) && f->height == height) return f;
    return nullptr;
}

}  // namespace

std::shared_ptr<const Face> DialogFace(const std::string& templateFace) {
    std::string key = plat::AsciiLowered(templateFace);
    if (key == "helv") key = "ms sans serif";  // the substitution Windows makes
    auto& faces = DialogFaces();
    // Faces are kept by the folder they came from as well.
    const std::string cached = DialogFontDir() + '\n' + key;
    if (auto it = faces.find(cached); it != faces.end()) return it->second;
    std::shared_ptr<const Face> face;
    if (key == "ms sans serif") face = FaceOfHeight("sserife.fon", "MS Sans Serif", kDialogFaceHeight);
    if (!face) face = FaceOfHeight("vgasys.fon", "System", kDialogFaceHeight);
    if (!face) face = SystemFace();
    faces.emplace(cached, face);
    return face;
}

HFONT CreateFaceFont(const std::shared_ptr<const Face>& face) {
    if (!face) return 0;
    auto* obj = new (std::nothrow) FontObj;
    if (!obj) return 0;
    obj->face = face;
    obj->lf = FaceLogFont(*face);
    return AdoptObject(ObjectKind::Font, obj);
}

LOGFONT FaceLogFont(const Face& face) {
    LOGFONT lf{};
    const TEXTMETRIC& tm = face.tm;
    lf.lfHeight = tm.tmHeight;
    lf.lfWidth = tm.tmAveCharWidth;
    lf.lfWeight = tm.tmWeight;
    lf.lfItalic = tm.tmItalic;
    lf.lfUnderline = tm.tmUnderlined;
    lf.lfStrikeOut = tm.tmStruckOut;
    lf.lfCharSet = tm.tmCharSet;
    lf.lfOutPrecision = 1;   // string precision: what a raster font gives
    lf.lfClipPrecision = 2;  // stroke precision
    lf.lfQuality = 1;        // draft
    // Metrics mark variable pitch with bit 0; a LOGFONT says 1 fixed, 2 variable.
    lf.lfPitchAndFamily = static_cast<BYTE>((tm.tmPitchAndFamily & 0xF0) | ((tm.tmPitchAndFamily & 1) ? 2 : 1));
    std::memcpy(lf.lfFaceName, face.name.c_str(), std::min<size_t>(face.name.size(), LF_FACESIZE - 1));
    return lf;
}

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

extern "C" {

int16_t AddFontResourceFor(LPCSTR file, const void* caller) {
    if (!file || !*file) return 0;
    std::string path = ResolveFontFile(file, caller);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    std::string canonical = Canonical(path);
    if (Registered* r = FindRegistered(canonical)) {
        ++r->refs;
        return static_cast<int16_t>(r->faces.size());
    }
    auto faces = ReadFonFile(canonical);
    if (faces.empty()) return 0;
    int16_t n = static_cast<int16_t>(faces.size());
    Registry().push_back(Registered{canonical, 1, std::move(faces)});
    return n;
}

BOOL RemoveFontResourceFor(LPCSTR file, const void* caller) {
    if (!file || !*file) return FALSE;
    std::string canonical = Canonical(ResolveFontFile(file, caller));
    auto& reg = Registry();
    for (auto it = reg.begin(); it != reg.end(); ++it) {
        if (it->path != canonical) continue;
        // Fonts made from the file keep their faces until they are deleted.
        if (--it->refs == 0) reg.erase(it);
        return TRUE;
    }
    return FALSE;
}

int16_t EnumFontFamilies(HDC hdc, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
    if (!LookupDC(hdc) || !proc) return 0;
    // A snapshot: the callback may register or remove files itself.
    std::vector<std::shared_ptr<const Face>> faces;
    for (const Registered& r : Registry())
        for (const auto& f : r.faces) {
            if (family) {
                if (SameName(f->name, family)) faces.push_back(f);
            } else if (std::none_of(faces.begin(), faces.end(),
                                    [&](const auto& g) { return SameName(g->name, f->name.c_str()); })) {
                faces.push_back(f);
            }
        }
    int16_t result = 0;
    for (const auto& f : faces) {
        LOGFONT lf = FaceLogFont(*f);
        TEXTMETRIC tm = f->tm;
        result = proc(&lf, &tm, RASTER_FONTTYPE, data);
        if (result == 0) break;
    }
    return result;
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return 0;
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf->lfFaceName, LF_FACESIZE);
    // Without a face name the system face serves; with one, only a face of
    // that name does: no substitution, so a missing set shows as a failure.
    std::shared_ptr<const Face> best;
    int bestDiff = INT_MAX;
    auto consider = [&](const std::shared_ptr<const Face>& f) {
        if (name[0] && !SameName(f->name, name)) return;
        int want = lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight;
        int have = lf->lfHeight < 0 ? f->tm.tmHeight - f->tm.tmInternalLeading : f->tm.tmHeight;
        int diff = lf->lfHeight == 0 ? 0 : std::abs(want - have);
        if (diff < bestDiff) {
            best = f;
            bestDiff = diff;
        }
    };
    if (name[0]) {
        for (const Registered& r : Registry())
            for (const auto& f : r.faces) consider(f);
    }
    consider(SystemFace());
    if (!best) return 0;
    auto* obj = new (std::nothrow) FontObj;
    if (!obj) return 0;
    obj->lf = *lf;
    obj->face = std::move(best);
    return AdoptObject(ObjectKind::Font, obj);
}

}  // extern "C"
