// The handle table: 16-bit handles of every kind of object, and their live counts.
#include "kernel/handles.h"

#include <deque>
#include <new>
#include <vector>

namespace plat {
namespace {

struct Slot {
    ObjectKind kind = ObjectKind::None;
    bool stock = false;
    void* obj = nullptr;
};

// Handle values 1 to 0xFFFE; 0 means none and 0xFFFF is the broadcast window.
constexpr uint32_t kMaxHandle = 0xFFFE;

// Slots exist up to the highest number handed out so far: numbers are given
// in order, and a program that makes a few hundred objects should not fill a
// megabyte of slots before it starts.
struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1);
    std::deque<uint16_t> freeList;
    uint32_t next = 1;
    int32_t live[static_cast<int>(ObjectKind::Count)] = {};
};

Table& table() {
    static Table* t = new Table;  // never destroyed: handles may be used during exit
    return *t;
}

}  // namespace

uint16_t HandleAlloc(ObjectKind kind, void* obj, bool stock) {
    Table& t = table();
    uint16_t h = 0;
    // Fresh numbers first, so a stale handle does not name a new object soon.
    if (t.next <= kMaxHandle) {
        try {
            t.slots.emplace_back();
        } catch (const std::bad_alloc&) {
            return 0;
        }
        h = static_cast<uint16_t>(t.next++);
    } else if (!t.freeList.empty()) {
        h = t.freeList.front();
        t.freeList.pop_front();
    } else {
        return 0;
    }
    t.slots[h] = Slot{kind, stock, obj};
    if (!stock) ++t.live[static_cast<int>(kind)];
    return h;
}

void* HandleLookup(ObjectKind kind, uint16_t h) {
    const std::vector<Slot>& slots = table().slots;
    if (h == 0 || h >= slots.size()) return nullptr;
    const Slot& s = slots[h];
    return s.kind == kind ? s.obj : nullptr;
}

ObjectKind HandleKind(uint16_t h) {
    const std::vector<Slot>& slots = table().slots;
    if (h == 0 || h >= slots.size()) return ObjectKind::None;
    return slots[h].kind;
}

bool HandleIsStock(uint16_t h) {
    const std::vector<Slot>& slots = table().slots;
    if (h == 0 || h >= slots.size()) return false;
    return slots[h].stock;
}

bool HandleFree(uint16_t h) {
    Table& t = table();
    if (h == 0 || h >= t.slots.size()) return false;
    Slot& s = t.slots[h];
    if (s.kind == ObjectKind::None || s.stock) return false;
    --t.live[static_cast<int>(s.kind)];
    s = Slot{};
    t.freeList.push_back(h);
    return true;
}

int32_t LiveCount(ObjectKind kind) {
    int k = static_cast<int>(kind);
    if (k <= 0 || k >= static_cast<int>(ObjectKind::Count)) return 0;
    return table().live[k];
}

}  // namespace plat
