// Menus: built or loaded from MENU resources, marked by command, shown with
// QMenu. The choice reaches the owner as a posted WM_COMMAND.
#include <QAction>
#include <QMenu>
#include <QPointer>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "clamp.h"
#include "kernel/handles.h"
#include "user/input.h"
#include "user/loop.h"
#include "user/resource.h"
#include "user/window.h"
#include "win/resource.h"
#include "observer.h"

namespace plat {
namespace {

// Keeps menus as trees of items behind handles and makes a QMenu copy just for showing one.
// AppendMenu and LoadMenuIndirect fill the trees, and the calls that read or change a single item
// by command reach it through FindItem. TrackPopupMenu copies the tree with BuildQMenu, runs the
// copy in ExecTrackedMenu and posts the chosen id once the copy is gone. While it is open,
// g_tracked points at the copy, and the PlatformTest_ functions work on that, so a change to the
// tree does not show in an open menu.
struct MenuItem {
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    UINT id = 0;
    std::string text;
    HMENU sub = 0;
};

// Items name their sub-menus by handle, which is looked up again through Get at each use.
struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// The state flags taken over from callers and resources; other bits, such as MF_END, are not
// stored in an item.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;
// AppendMenu refuses a menu inside itself, but A can hold B while B holds A. This limit ends the
// recursive walks over such a ring. Counting from 0, it allows 17 levels.
constexpr int kMaxDepth = 16;

Menu* Get(HMENU h) { return HandleGet<Menu>(ObjectKind::Menu, h); }

HMENU NewMenu(bool popup) {
    auto* m = new Menu;
    m->popup = popup;
    // The handle table refers to the menu from here on; without a handle nothing could reach it,
    // so it is deleted.
    HMENU h = HandleAlloc(ObjectKind::Menu, m);
    if (!h) delete m;
    return h;
}

// The item named by command (searching nested pop-ups depth first) or by
// position; the menu holding it and its index there.
bool FindItem(HMENU menu, UINT item, UINT flags, Menu** owner, size_t* index, int depth = 0) {
    Menu* m = Get(menu);
    if (!m || depth > kMaxDepth) return false;
    // A position counts in this menu alone, separators and pop-ups included; nested menus are not
    // searched.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        *owner = m;
        *index = item;
        return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        // A pop-up has no command of its own, so it can be found by position but not by command.
        // Where an id occurs twice, the first in depth-first order wins.
        if (it.flags & MF_POPUP) {
            if (FindItem(it.sub, item, flags, owner, index, depth + 1)) return true;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            *owner = m;
            *index = i;
            return true;
        }
    }
    return false;
}

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool Word(UINT* out) {
        if (end - p < 2) return false;
        *out = plat::ReadLe16(p);
        p += 2;
        return true;
    }
    bool Text(std::string* out) {
        const void* nul = std::memchr(p, 0, static_cast<size_t>(end - p));
        if (!nul) return false;
        out->assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(nul) - p);
        p = static_cast<const uint8_t*>(nul) + 1;
        return true;
    }
};

// Reads one list of items: a flags word, an id word unless it is a pop-up, then the text. A pop-up
// is followed at once by its own list, read by recursion. The bytes 80 00 65 00 'O' 'K' 00 are a
// whole list: MF_END, id 101, text "OK".
bool ParseItems(Reader& r, HMENU into, int depth) {
    if (depth > kMaxDepth) return false;
    for (;;) {
        UINT flags = 0, id = 0;
        std::string text;
        if (!r.Word(&flags)) return false;
        bool popup = (flags & MF_POPUP) != 0;
        if (!popup && !r.Word(&id)) return false;
        if (!r.Text(&text)) return false;
        MenuItem item;
        item.flags = flags & (kStateBits | MF_POPUP | MF_SEPARATOR);
        item.id = id;
        item.text = text;
        // The resource compiler writes a separator as an empty item numbered 0.
        if (!popup && id == 0 && text.empty()) item.flags |= MF_SEPARATOR;
        if (popup) {
            item.sub = NewMenu(true);
            if (!item.sub) return false;
            // Attached before its own items are read, so that when they fail to parse, DestroyTree
            // reaches the half-built pop-up from the root.
            Get(into)->items.push_back(item);
            if (!ParseItems(r, item.sub, depth + 1)) return false;
        } else {
            Get(into)->items.push_back(item);
        }
        // Tested on the raw flags, as the mask above has taken MF_END out of item.flags. Data that
        // stops before this mark fails at the next read.
        if (flags & MF_END) return true;
    }
}

void DestroyTree(HMENU h, int depth) {
    Menu* m = Get(h);
    if (!m) return;
    // The handle goes first: if a ring or a second parent leads here again, Get finds nothing and
    // the menu is not deleted twice.
    HandleFree(h);
    if (depth <= kMaxDepth)
        for (const MenuItem& it : m->items)
            if (it.flags & MF_POPUP) DestroyTree(it.sub, depth + 1);
    delete m;
}

// Copies one level into q and recurses for pop-ups. chosen and top are the same at all levels, so
// any item can report its id and close the whole menu; chosen must stay valid as long as top.
void BuildQMenu(QMenu* q, HMENU h, UINT* chosen, QMenu* top, int depth) {
    Menu* m = Get(h);
    if (!m || depth > kMaxDepth) return;
    for (const MenuItem& it : m->items) {
        if (it.flags & MF_SEPARATOR) {
            q->addSeparator();
            continue;
        }
        QString text = QString::fromLocal8Bit(it.text.c_str());
        bool enabled = (it.flags & (MF_GRAYED | MF_DISABLED)) == 0;
        if (it.flags & MF_POPUP) {
            QMenu* sub = q->addMenu(text);
            sub->setEnabled(enabled);
            BuildQMenu(sub, it.sub, chosen, top, depth + 1);
            continue;
        }
        QAction* a = q->addAction(text);
        a->setEnabled(enabled);
        if (it.flags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        UINT id = it.id;
        // With top as the context object, the connection ends when the menu is destroyed.
        QObject::connect(a, &QAction::triggered, top, [chosen, id, top] {
            *chosen = id;
            top->hide();
        });
    }
}

}  // namespace

QAction* ExecTrackedMenu(QMenu& menu, int x, int y) {
    if (NobodyCanAnswer()) return nullptr;
    NoteShowing(Showing::Menu, &menu);
    // An item chosen by a test's trigger() closes the menu as a click does.
    QPointer<QAction> triggered;
    QObject::connect(&menu, &QMenu::triggered, &menu, [&](QAction* a) {
        triggered = a;
        menu.hide();
    });
    QAction* chosen = nullptr;
    {
        QtModalScope modal;
        MenuTrackingScope tracking;
        chosen = menu.exec(QPoint(x, y));
    }
    NoteShowing(Showing::Menu, nullptr);
    return chosen ? chosen : triggered.data();
}

}  // namespace plat

using namespace plat;

extern "C" {

HMENU CreateMenu(void) { return NewMenu(false); }
HMENU CreatePopupMenu(void) { return NewMenu(true); }

BOOL AppendMenu(HMENU menu, UINT flags, UINT idNewItem, LPCSTR text) {
    Menu* m = Get(menu);
    if (!m) return FALSE;
    MenuItem item;
    item.flags = flags & (kStateBits | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_POPUP) {
        // With MF_POPUP, idNewItem is a menu handle. It must be a living menu, and from here on it
        // is destroyed together with its parent.
        if (!Get(idNewItem) || idNewItem == menu) return FALSE;
        item.sub = idNewItem;
    } else {
        item.id = idNewItem;
    }
    if (!(flags & MF_SEPARATOR) && text) item.text = text;
    m->items.push_back(item);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t i = 0;
    if (!FindItem(menu, item, flags, &owner, &i)) return FALSE;
    MenuItem gone = owner->items[i];
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(i));
    if (gone.flags & MF_POPUP) DestroyTree(gone.sub, 0);
    return TRUE;
}

HMENU LoadMenuIndirect(const void* data, DWORD size) {
    // Four bytes hold the two header words, so the reads below cannot fail.
    if (!data || size < 4) return 0;
    Reader r{static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size};
    UINT version = 0, offset = 0;
    r.Word(&version);
    r.Word(&offset);
    // The offset counts from the end of the header. With 20 bytes in all, 16 remain, and a larger
    // offset would put the cursor past the end.
    if (offset > static_cast<UINT>(r.end - r.p)) return 0;
    r.p += offset;
    HMENU h = NewMenu(false);
    if (!h) return 0;
    if (!ParseItems(r, h, 0)) {
        DestroyTree(h, 0);
        return 0;
    }
    return h;
}

HMENU LoadMenu(HINSTANCE hInstance, LPCSTR name) {
    DWORD size = 0;
    const uint8_t* bytes = ResourceBytes(hInstance, RT_MENU, name, &size);
    return bytes ? LoadMenuIndirect(bytes, size) : 0;
}

HMENU GetSubMenu(HMENU menu, int16_t pos) {
    Menu* m = Get(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return 0;
    const MenuItem& it = m->items[static_cast<size_t>(pos)];
    return (it.flags & MF_POPUP) ? it.sub : 0;
}

// -1 means no such menu, while an empty menu gives 0.
int16_t GetMenuItemCount(HMENU menu) {
    Menu* m = Get(menu);
    return m ? ClampSize16(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int16_t pos) {
    Menu* m = Get(menu);
    // 0xFFFF stands for a bad menu, a bad position and a pop-up alike.
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return 0xFFFF;
    const MenuItem& it = m->items[static_cast<size_t>(pos)];
    return (it.flags & MF_POPUP) ? 0xFFFF : it.id;
}

int16_t GetMenuString(HMENU menu, UINT item, LPSTR buffer, int16_t size, UINT flags) {
    Menu* owner = nullptr;
    size_t i = 0;
    if (!FindItem(menu, item, flags, &owner, &i)) return 0;
    const std::string& t = owner->items[i].text;
    // Without a buffer the call just measures: it returns the length without the terminator.
    if (!buffer || size <= 0) return ClampSize16(t.size());
    // One byte is kept for the terminator: "Paste" into a buffer of 4 gives "Pas" and returns 3.
    size_t n = std::min<size_t>(t.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return static_cast<int16_t>(n);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t i = 0;
    if (!FindItem(menu, item, flags, &owner, &i)) return 0xFFFFFFFFu;
    MenuItem& it = owner->items[i];
    DWORD old = it.flags & MF_CHECKED;
    // flags carries both the way to find the item and the new state; without MF_CHECKED the mark
    // is removed.
    if (flags & MF_CHECKED) it.flags |= MF_CHECKED;
    else it.flags &= ~static_cast<UINT>(MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t i = 0;
    if (!FindItem(menu, item, flags, &owner, &i)) return -1;
    MenuItem& it = owner->items[i];
    BOOL old = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so flags with neither of them enables the item. The old
    // pair is returned, 0 meaning it was enabled; -1 is kept for an item not found.
    it.flags = (it.flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t i = 0;
    if (!FindItem(menu, item, flags, &owner, &i)) return 0xFFFF;
    const MenuItem& it = owner->items[i];
    UINT state = it.flags & (kStateBits | MF_POPUP | MF_SEPARATOR);
    if (it.flags & MF_POPUP) {
        // A pop-up tells its item count in the high byte.
        Menu* sub = Get(it.sub);
        // Capped at 255 to fit the byte. A grayed pop-up of 3 items gives 0x0311: count 3,
        // MF_POPUP 0x10 and MF_GRAYED 0x01.
        UINT n = sub ? static_cast<UINT>(std::min<size_t>(sub->items.size(), 255)) : 0;
        state = static_cast<UINT>((state & 0xFF) | (n << 8));
    }
    return state;
}

BOOL IsMenu(HMENU menu) { return Get(menu) ? TRUE : FALSE; }

// Takes the nested pop-ups along, so their handles end with this one.
BOOL DestroyMenu(HMENU menu) {
    if (!Get(menu)) return FALSE;
    DestroyTree(menu, 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT, int16_t x, int16_t y, int16_t, HWND owner, const RECT*) {
    if (!Get(menu) || !LookupWindow(owner)) return FALSE;
    // Stays 0 when the menu closes without a choice, so an item whose id is 0 posts nothing
    // either.
    UINT chosen = 0;
    {
        QMenu q(FrameWidgetOf(owner));
        BuildQMenu(&q, menu, &chosen, &q, 0);
        ExecTrackedMenu(q, x, y);
    }
    // The owner is looked up again because messages dispatched while the menu was open may have
    // destroyed it.
    if (chosen && LookupWindow(owner)) PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
    return TRUE;
}

}  // extern "C"
