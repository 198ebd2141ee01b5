// The layer's one handle table. Every object the layer hands out (windows,
// device contexts, GDI objects, memory blocks, menus, ...) gets a 16-bit
// number here, so the system sees Windows-style handles and tests can count
// what is still alive, kind by kind.
#pragma once

#include <cstdint>

#include "kernel/objectkind.h"

namespace plat {

// Allocates a handle for obj of the given kind; 0 when the table is full.
// Stock objects are never counted as live and can never be freed.
uint16_t HandleAlloc(ObjectKind kind, void* obj, bool stock = false);
// The object behind h when h is live and of that kind, else nullptr.
void* HandleLookup(ObjectKind kind, uint16_t h);
template <class T>
T* HandleGet(ObjectKind kind, uint16_t h) {
    return static_cast<T*>(HandleLookup(kind, h));
}
// The kind of a live handle, ObjectKind::None for anything else.
ObjectKind HandleKind(uint16_t h);
bool HandleIsStock(uint16_t h);
// Releases the number (not the object: its owner deletes that). False for
// a handle that is not live or is a stock object.
bool HandleFree(uint16_t h);
// Number of live (non-stock) handles of one kind.
int32_t LiveCount(ObjectKind kind);

}  // namespace plat
