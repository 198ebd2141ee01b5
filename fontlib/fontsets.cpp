// Font sets: the probe for the set files beside the library, loading a set
// (registering its file and making one font per face) and unloading it.
#include <climits>
#include <cstring>

#include "libstate.h"
#include "qorl.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

namespace qorl {

HFONT FaceTable[kFaceSlots];
uint16_t RowSkip;
int16_t SetFaceCount;
TEXTMETRIC FontMetrics;
HFONT ExtFaceTable[kExtFaces];

namespace {

HINSTANCE LibraryInstance;
// The library's directory with a font file name after it. Install folders
// can be as deep as the system allows, so the buffer holds the longest path.
char LibraryDir[PATH_MAX + 16];
BOOL Gbj16Found;
BOOL Ch16Found;
BOOL Gbf16Found;

struct FontSet {
    const char* file;
    const char* pattern;  // face names: the last two characters become "%02d"
    int16_t faces;
    uint16_t rowSkip;
};
constexpr FontSet kGbj16{"GBJ16.FON", "GBJ16_00", 35, 470};
constexpr FontSet kCh16{"CH16.FON", "CH16_00", 37, 0};
constexpr FontSet kGbf16{"GBF16.FON", "GBF16_00", 35, 470};
constexpr FontSet kGbkx16{"GBKX16.FON", "GBKX16_00", kExtFaces, 0};
// Whether this library registered the extension set's file.
BOOL ExtRegistered;

// The set that id stands for on this machine; null for an unknown id or a
// set whose file the probe did not find.
const FontSet* ChooseSet(int16_t id) {
    if (id == QORL_JIANTI) {
        if (Gbj16Found) return &kGbj16;
        if (Ch16Found) return &kCh16;
    } else if (id == QORL_FANTI && Gbf16Found) {
        return &kGbf16;
    }
    return nullptr;
}

BOOL FileBesideLibrary(size_t dirLength, LPCSTR name) {
    LibraryDir[dirLength] = '\0';
    lstrcat(LibraryDir, name);
    OFSTRUCT of;
    return OpenFile(LibraryDir, &of, OF_EXIST) != HFILE_ERROR;
}

void FontsChanged() { SendMessage(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

// The face number is the two digits at the end of the face name; 0 when
// the name is too short to hold them.
int FaceNumberOf(const LOGFONT* logfont) {
    const size_t len = strnlen(logfont->lfFaceName, LF_FACESIZE);
    if (len < 2) return 0;
    const int c1 = static_cast<unsigned char>(logfont->lfFaceName[len - 2]);
    const int c2 = static_cast<unsigned char>(logfont->lfFaceName[len - 1]);
    return 10 * c1 + c2 - 528;
}

void DeleteFaces(HFONT* table, int16_t count) {
    for (int16_t k = 0; k < count; ++k) {
        if (table[k]) DeleteObject(table[k]);
        table[k] = 0;
    }
}

// "GBJ16_00" and 7 give "GBJ16_07".
void FaceName(const FontSet& set, int16_t face, char* out, int16_t size) {
    lstrcpy(out, set.pattern);
    int16_t len = lstrlen(out);
    wsprintf(out + len - 2, static_cast<int16_t>(size - (len - 2)), "%02d", face);
}

// One font per face of set, each made by the enumeration callback; the
// number of faces that got one.
int16_t MakeFaces(const FontSet& set, FARPROC callback) {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    FARPROC proc = MakeProcInstance(callback, LibraryInstance);
    int16_t counter = 0;
    // lParam cannot hold a pointer here: the callback gets a token for it.
    LPARAM token = PlatformPointerToLParam(&counter);
    for (int16_t f = 1; f <= set.faces; ++f) {
        char name[LF_FACESIZE];
        FaceName(set, f, name, sizeof name);
        EnumFontFamilies(dc, name, reinterpret_cast<FONTENUMPROC>(proc), token);
    }
    PlatformReleaseLParam(token);
    FreeProcInstance(proc);
    ReleaseDC(desktop, dc);
    return counter;
}

// The extension set's counterpart of ENUMCHFONTPROC: its faces have slots
// of their own, and its metrics are not the set's that the caller measures by.
int16_t EnumExtFaceProc(const LOGFONT* logfont, const TEXTMETRIC*, int16_t, LPARAM data) {
    if (!logfont) return 0;
    const int face = FaceNumberOf(logfont);
    if (face < 1 || face > kExtFaces) return 0;
    HFONT font = CreateFontIndirect(logfont);
    if (!font) return 0;
    ExtFaceTable[face - 1] = font;
    if (auto* counter = static_cast<int16_t*>(PlatformLParamToPointer(data))) ++*counter;
    return 0;
}

}  // namespace

// Runs when the library is loaded. It cannot refuse the load on this
// platform; a library that cannot find itself simply finds no set.
BOOL ProbeFontFiles(HINSTANCE instance) {
    LibraryInstance = instance;
    int16_t length = GetModuleFileName(instance, LibraryDir, PATH_MAX);
    if (length == 0) return FALSE;
    Gbj16Found = FALSE;
    Ch16Found = FALSE;
    // The file name is not fixed here: cut at the last separator.
    const char* slash = std::strrchr(LibraryDir, '/');
    if (!slash) return FALSE;
    const size_t dir = static_cast<size_t>(slash - LibraryDir) + 1;
    if (FileBesideLibrary(dir, kGbj16.file)) Gbj16Found = TRUE;
    else if (FileBesideLibrary(dir, kCh16.file)) Ch16Found = TRUE;
    Gbf16Found = FileBesideLibrary(dir, kGbf16.file);
    LibraryDir[dir] = '\0';
    return TRUE;
}

namespace {
__attribute__((constructor)) void ProbeAtLoad() {
    ProbeFontFiles(GetModuleOfAddress(reinterpret_cast<const void*>(&ProbeFontFiles)));
}
}  // namespace

}  // namespace qorl

using namespace qorl;

extern "C" {

int16_t ISAVAILABLECHFONT(int16_t id) { return ChooseSet(id) ? 1 : 0; }

int16_t INITCHINESEFONTS(int16_t id, const TEXTMETRIC** metrics) {
    const FontSet* set = ChooseSet(id);
    if (!set) return 0;
    RowSkip = set->rowSkip;
    SetFaceCount = set->faces;
    if (AddFontResource(set->file) == 0) return 0;
    FontsChanged();

    // Fonts of a set that was never unloaded are still ours; nobody else
    // would delete them.
    DeleteFaces(FaceTable, set->faces);
    const int16_t counter = MakeFaces(*set, reinterpret_cast<FARPROC>(&ENUMCHFONTPROC));

    if (metrics) *metrics = &FontMetrics;
    // A registration no font came of would stay behind for good: the caller
    // sees a failure and has no reason to unload.
    if (counter == 0 && RemoveFontResource(set->file)) FontsChanged();
    return counter;
}

int16_t ENUMCHFONTPROC(const LOGFONT* logfont, const TEXTMETRIC* metrics, int16_t, LPARAM data) {
    if (!logfont) return 0;
    HFONT font = CreateFontIndirect(logfont);
    if (!font) return 0;
    const int face = FaceNumberOf(logfont);
    // A name that does not end in a face number of the set has no slot.
    if (face < 1 || face > SetFaceCount || face > kFaceSlots) {
        DeleteObject(font);
        return 0;
    }
    FaceTable[face - 1] = font;
    if (face == 1 && metrics) std::memcpy(&FontMetrics, metrics, sizeof FontMetrics);
    if (auto* counter = static_cast<int16_t*>(PlatformLParamToPointer(data))) ++*counter;
    return 0;
}

int16_t CLEARCHINESEFONTS(int16_t id) {
    const FontSet* set = ChooseSet(id);
    if (!set) return 0;
    DeleteFaces(FaceTable, set->faces);
    if (RemoveFontResource(set->file)) FontsChanged();
    return 1;
}

int16_t INITEXTFONTS() {
    if (ExtRegistered) {
        int16_t made = 0;
        for (HFONT f : ExtFaceTable) made = static_cast<int16_t>(made + (f ? 1 : 0));
        return made;
    }
    if (AddFontResource(kGbkx16.file) == 0) return 0;
    FontsChanged();
    const int16_t counter = MakeFaces(kGbkx16, reinterpret_cast<FARPROC>(&EnumExtFaceProc));
    if (counter == 0) {
        if (RemoveFontResource(kGbkx16.file)) FontsChanged();
        return 0;
    }
    ExtRegistered = TRUE;
    return counter;
}

int16_t CLEAREXTFONTS() {
    if (!ExtRegistered) return 0;
    DeleteFaces(ExtFaceTable, kExtFaces);
    ExtRegistered = FALSE;
    if (RemoveFontResource(kGbkx16.file)) FontsChanged();
    return 1;
}

int16_t WEP(int16_t) { return 1; }

}  // extern "C"
