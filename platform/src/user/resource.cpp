// The program's resource tables, icons and cursors.
#include "ascii.h"
#include "bytes.h"
#include "user/resource.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/handles.h"
#include "user/loop.h"
#include "win/resource.h"
#include "win/user.h"

namespace plat {
namespace {

// Keeps copies of resource bytes in a process-wide table keyed by instance, type number and
// normalised name. RegisterResource must fill it before a lookup can succeed; FindResource then
// yields the entry's handle, LoadResource passes that same handle on, and LockResource exposes the
// stored bytes themselves. LoadIcon decodes registered images on first use and then answers from a
// cache, while LoadCursor maps a few system numbers to Qt shapes.
struct ResourceEntry {
    HINSTANCE instance = 0;
    WORD type = 0;
    std::string name;
    std::vector<uint8_t> bytes;
    HRSRC handle = 0;
};

// A number as "#12", a string in lower case: the forms compare as Windows does.
std::string NameKey(LPCSTR name) {
    if (!name) return std::string();
    if (IS_INTRESOURCE(name)) return NumberName(reinterpret_cast<uintptr_t>(name));
    std::string s = name;
    if (s.size() > 1 && s[0] == '#') {
        size_t i = 1;
        unsigned long v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 65536) v = v * 10 + (s[i++] - '0');
        if (i == s.size() && v < 65536) return NumberName(v);
    }
    return plat::AsciiLowered(s);
}

using Key = std::tuple<HINSTANCE, WORD, std::string>;
// Entries sit behind unique_ptr because resource handles hold their raw addresses, which must not
// move as the map grows.
std::map<Key, std::unique_ptr<ResourceEntry>>& Table() {
    static auto* t = new std::map<Key, std::unique_ptr<ResourceEntry>>;  // lives for the process
    return *t;
}

ResourceEntry* Find(HINSTANCE instance, WORD type, LPCSTR name) {
    std::string key = NameKey(name);
    auto& t = Table();
    // The exact instance wins; otherwise the first match in key order is taken, whatever its
    // instance.
    auto it = t.find(Key{instance, type, key});
    if (it != t.end()) return it->second.get();
    // A program has one set of resources; tests may name it by any instance.
    for (auto& [k, e] : t)
        if (std::get<1>(k) == type && std::get<2>(k) == key) return e.get();
    return nullptr;
}

// Types are stored as numbers, so "#14" and the integer 14 both give 14, while a plain word gives
// 0.
WORD TypeNumber(LPCSTR type) {
    if (!type) return 0;
    if (IS_INTRESOURCE(type)) return static_cast<WORD>(reinterpret_cast<uintptr_t>(type));
    std::string k = NameKey(type);
    if (k.size() > 1 && k[0] == '#') return static_cast<WORD>(std::stoul(k.substr(1)));
    return 0;
}

struct IconObj {
    QIcon icon;
};
struct CursorObj {
    Qt::CursorShape shape = Qt::ArrowCursor;
};

// A Win16 icon image (header, colours, colour rows, mask rows) as a picture;
// a null image when the bytes do not hold a whole one.
QImage DecodeIconImage(const uint8_t* p, DWORD size) {
    if (!p || size < 40 || ReadLe32(p) < 40) return QImage();
    uint32_t hdr = ReadLe32(p);
    int32_t w = static_cast<int32_t>(ReadLe32(p + 4));
    int32_t h2 = static_cast<int32_t>(ReadLe32(p + 8));
    uint16_t bpp = ReadLe16(p + 14);
    uint32_t used = ReadLe32(p + 32);
    if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || (h2 & 1)) return QImage();
    int32_t h = h2 / 2;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return QImage();
    uint64_t colours = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
    if (colours > 256) return QImage();
    uint64_t xorStride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
    uint64_t andStride = ((static_cast<uint64_t>(w) + 31) / 32) * 4;
    uint64_t need = hdr + colours * 4 + xorStride * h + andStride * h;
    if (hdr > size || need > size) return QImage();
    const uint8_t* pal = p + hdr;
    const uint8_t* xorBits = pal + colours * 4;
    const uint8_t* andBits = xorBits + xorStride * h;
    QImage img(w, h, QImage::Format_ARGB32);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* xr = xorBits + xorStride * (h - 1 - y);
        const uint8_t* ar = andBits + andStride * (h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t rgb = 0;
            if (bpp <= 8) {
                uint32_t bitpos = static_cast<uint32_t>(x) * bpp;
                uint32_t v = (xr[bitpos / 8] >> (8 - bpp - bitpos % 8)) & ((1u << bpp) - 1);
                if (v < colours) rgb = (pal[v * 4 + 2] << 16) | (pal[v * 4 + 1] << 8) | pal[v * 4];
            } else {
                const uint8_t* q = xr + static_cast<size_t>(x) * (bpp / 8);
                rgb = (q[2] << 16) | (q[1] << 8) | q[0];
            }
            bool transparent = (ar[x / 8] >> (7 - x % 8)) & 1;
            img.setPixel(x, y, transparent ? 0u : (0xFF000000u | rgb));
        }
    }
    return img;
}

}  // namespace

QImage IconImage(HINSTANCE instance, LPCSTR name) {
    DWORD size = 0;
    const uint8_t* image = nullptr;
    DWORD groupSize = 0;
    if (const uint8_t* g = ResourceBytes(instance, RT_GROUP_ICON, name, &groupSize);
        g && groupSize >= 6 + 14 && ReadLe16(g + 2) == 1 && ReadLe16(g + 4) >= 1) {
        WORD id = ReadLe16(g + 6 + 12);
        image = ResourceBytes(instance, RT_ICON, MAKEINTRESOURCE(id), &size);
    }
    if (!image) image = ResourceBytes(instance, RT_ICON, name, &size);
    return DecodeIconImage(image, size);
}

namespace {

std::map<std::pair<HINSTANCE, std::string>, HICON>& IconCache() {
    static auto* c = new std::map<std::pair<HINSTANCE, std::string>, HICON>;
    return *c;
}

HICON MakeIcon(const QIcon& icon) {
    // Icons of resources are shared by every caller for the whole run, as
    // on Windows; they are not counted as live objects.
    return HandleAlloc(ObjectKind::Icon, new IconObj{icon}, true);
}

}  // namespace

QIcon IconOf(HICON icon) {
    IconObj* o = HandleGet<IconObj>(ObjectKind::Icon, icon);
    return o ? o->icon : QIcon();
}

QCursor CursorOf(HCURSOR cursor) {
    CursorObj* o = HandleGet<CursorObj>(ObjectKind::Cursor, cursor);
    return QCursor(o ? o->shape : Qt::ArrowCursor);
}

std::string NumberName(uintptr_t number) {
    // Appended rather than "#" + ...: GCC 12 warns wrongly about that form.
    std::string name(1, '#');
    name += std::to_string(number);
    return name;
}

// The pointer leads into the table's own storage, so registering the same key again may invalidate
// it. When nothing is found, size is left as it was.
const uint8_t* ResourceBytes(HINSTANCE instance, WORD type, LPCSTR name, DWORD* size) {
    ResourceEntry* e = Find(instance, type, name);
    if (!e) return nullptr;
    if (size) *size = static_cast<DWORD>(e->bytes.size());
    return e->bytes.data();
}

}  // namespace plat

using namespace plat;

extern "C" {

BOOL RegisterResource(HINSTANCE instance, WORD type, LPCSTR name, const void* data, DWORD size) {
    if (!name || (!data && size)) return FALSE;
    if (!IS_INTRESOURCE(name) && !*name) return FALSE;
    Key key{instance, type, NameKey(name)};
    auto& t = Table();
    auto& slot = t[key];
    // Registering a key again keeps its entry and handle, so an HRSRC already given out sees the
    // new bytes.
    if (!slot) {
        slot = std::make_unique<ResourceEntry>();
        slot->handle = HandleAlloc(ObjectKind::Resource, slot.get(), true);
    }
    slot->instance = instance;
    slot->type = type;
    slot->name = std::get<2>(key);
    const auto* b = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller's buffer need not outlive the call.
    slot->bytes.assign(b, b + size);
    return slot->handle ? TRUE : FALSE;
}

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    ResourceEntry* e = Find(instance, TypeNumber(type), name);
    return e ? e->handle : 0;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC res) { return HandleGet<ResourceEntry>(ObjectKind::Resource, res) ? res : 0; }

// Gives the shared bytes, not a copy: a write through the pointer changes the resource for
// everyone.
LPVOID LockResource(HGLOBAL loaded) {
    ResourceEntry* e = HandleGet<ResourceEntry>(ObjectKind::Resource, loaded);
    return e ? e->bytes.data() : nullptr;
}

BOOL UnlockResource(HGLOBAL) { return FALSE; }

// FALSE means success here. Nothing is released, and the handle stays usable.
BOOL FreeResource(HGLOBAL loaded) { return HandleGet<ResourceEntry>(ObjectKind::Resource, loaded) ? FALSE : TRUE; }

DWORD SizeofResource(HINSTANCE, HRSRC res) {
    ResourceEntry* e = HandleGet<ResourceEntry>(ObjectKind::Resource, res);
    return e ? static_cast<DWORD>(e->bytes.size()) : 0;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (!name) return 0;
    EnsureApplication();
    auto cacheKey = std::make_pair(instance, NameKey(name));
    auto& cache = IconCache();
    if (auto it = cache.find(cacheKey); it != cache.end()) return it->second;
    HICON h = 0;
    if (instance == 0) {
        // The system's own icons.
        h = MakeIcon(QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
    } else {
        QImage img = IconImage(instance, name);
        if (!img.isNull()) h = MakeIcon(QIcon(QPixmap::fromImage(img)));
    }
    if (h) cache[cacheKey] = h;
    return h;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (instance != 0 || !name || !IS_INTRESOURCE(name)) return 0;
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    Qt::CursorShape shape;
    switch (id) {
    case 32512: shape = Qt::ArrowCursor; break;
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    default: return 0;
    }
    static std::map<uintptr_t, HCURSOR> cursors;
    // A number's first request makes the handle, and later ones share it.
    HCURSOR& h = cursors[id];
    if (!h) h = HandleAlloc(ObjectKind::Cursor, new CursorObj{shape}, true);
    return h;
}

// TRUE only confirms that the handle is an icon; LoadIcon goes on returning it.
BOOL DestroyIcon(HICON icon) {
    // Icons from resources are shared and outlive every caller.
    return HandleGet<IconObj>(ObjectKind::Icon, icon) ? TRUE : FALSE;
}

}  // extern "C"
