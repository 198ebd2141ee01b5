// The MENU resource reader on arbitrary bytes: a menu it builds must hold
// exactly the items a plain reading of the bytes finds, at every level, and
// every menu handle it made must be gone once the menu is destroyed, or at
// once when the bytes are refused.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "win/resource.h"
#include "win/user.h"
#include "wintest/counts.h"

namespace {

constexpr int kMaxDepth = 16;

struct Item {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    std::vector<Item> sub;
};

struct Bytes {
    const uint8_t* p;
    const uint8_t* end;
    bool Word(UINT* v) {
        if (end - p < 2) return false;
        *v = static_cast<UINT>(p[0] | p[1] << 8);
        p += 2;
        return true;
    }
    bool Text(std::string* s) {
        for (const uint8_t* q = p; q < end; ++q)
            if (*q == 0) {
                s->assign(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
                p = q + 1;
                return true;
            }
        return false;
    }
};

// Items of one level up to the one marked MF_END; a pop-up's items follow
// its own text. False when the bytes end first or nest too deep.
bool Level(Bytes& b, std::vector<Item>* items, int depth) {
    if (depth > kMaxDepth) return false;
    for (;;) {
        Item it;
        UINT flags = 0;
        if (!b.Word(&flags)) return false;
        const bool popup = flags & MF_POPUP;
        if (!popup && !b.Word(&it.id)) return false;
        if (!b.Text(&it.text)) return false;
        it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
        if (!popup && it.id == 0 && it.text.empty()) it.flags |= MF_SEPARATOR;
        if (popup && !Level(b, &it.sub, depth + 1)) return false;
        items->push_back(std::move(it));
        if (flags & MF_END) return true;
    }
}

bool Model(const uint8_t* data, size_t size, std::vector<Item>* items) {
    Bytes b{data, data + size};
    UINT version = 0, offset = 0;
    if (!b.Word(&version) || !b.Word(&offset)) return false;
    if (offset > static_cast<UINT>(b.end - b.p)) return false;
    b.p += offset;
    return Level(b, items, 0);
}

void Compare(HMENU menu, const std::vector<Item>& items) {
    FUZZ_CHECK(IsMenu(menu));
    FUZZ_CHECK(GetMenuItemCount(menu) == static_cast<int16_t>(std::min<size_t>(items.size(), 32767)));
    for (size_t i = 0; i < items.size() && i < 32767; ++i) {
        const Item& it = items[i];
        const int16_t pos = static_cast<int16_t>(i);
        const bool popup = it.flags & MF_POPUP;
        FUZZ_CHECK(GetMenuItemID(menu, pos) == (popup ? 0xFFFFu : it.id));
        char text[64];
        const int16_t n = GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const size_t fits = std::min<size_t>(it.text.size(), sizeof text - 1);
        FUZZ_CHECK(n == static_cast<int16_t>(fits) && it.text.compare(0, fits, text, fits) == 0);
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (popup) {
            FUZZ_CHECK(state == ((it.flags & 0xFF) | std::min<size_t>(it.sub.size(), 255) << 8));
            HMENU sub = GetSubMenu(menu, pos);
            FUZZ_CHECK(sub != 0);
            Compare(sub, it.sub);
        } else {
            FUZZ_CHECK(state == it.flags);
            FUZZ_CHECK(GetSubMenu(menu, pos) == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t before = PlatformLiveCount(ObjectKind::Menu);
    std::vector<Item> items;
    const bool valid = Model(data, size, &items);
    // Through the resource table, as a program loads its menus.
    FUZZ_CHECK(RegisterResource(0, RT_MENU, "FUZZ", data, static_cast<DWORD>(size)));
    HMENU menu = LoadMenu(0, "FUZZ");
    FUZZ_CHECK((menu != 0) == valid);
    if (menu) {
        Compare(menu, items);
        // Marks set by command reach the first item of that number, depth first.
        CheckMenuItem(menu, 1, MF_BYCOMMAND | MF_CHECKED);
        EnableMenuItem(menu, 1, MF_BYCOMMAND | MF_GRAYED);
        FUZZ_CHECK(DestroyMenu(menu));
        FUZZ_CHECK(!IsMenu(menu));
    }
    FUZZ_CHECK(PlatformLiveCount(ObjectKind::Menu) == before);
    return 0;
}
