// Global and local memory blocks behind 16-bit handles.
//
// Both kinds share one implementation; only the handle kind (and so the live
// count a test sees) differs. Blocks are plain heap memory that never moves,
// so a lock just hands out the pointer and counts.
#include <cstdlib>
#include <cstring>
#include <new>

#include "clamp.h"
#include "kernel/handles.h"
#include "kernel/hooks.h"
#include "win/kernel.h"
#include "wintest/kernel.h"

namespace {

struct MemBlock {
    unsigned char* data = nullptr;
    DWORD size = 0;
    uint32_t locks = 0;
};

int16_t g_failAllocs = 0;

bool ShouldFailAlloc() { return plat::TakePending(g_failAllocs); }

// A zero-byte block still gets storage so that its pointer is distinct and
// valid to lock.
size_t StorageFor(DWORD bytes) { return bytes == 0 ? 1 : static_cast<size_t>(bytes); }

HANDLE AllocBlock(ObjectKind kind, bool zero, DWORD bytes) {
    if (ShouldFailAlloc()) return 0;
    auto* b = new (std::nothrow) MemBlock;
    if (!b) return 0;
    size_t n = StorageFor(bytes);
    b->data = static_cast<unsigned char*>(zero ? std::calloc(n, 1) : std::malloc(n));
    if (!b->data) {
        delete b;
        return 0;
    }
    b->size = bytes;
    HANDLE h = plat::HandleAlloc(kind, b);
    if (h == 0) {
        std::free(b->data);
        delete b;
    }
    return h;
}

HANDLE ReAllocBlock(ObjectKind kind, HANDLE h, DWORD bytes, bool zero) {
    MemBlock* b = plat::HandleGet<MemBlock>(kind, h);
    if (!b || ShouldFailAlloc()) return 0;
    void* p = std::realloc(b->data, StorageFor(bytes));
    if (!p) return 0;
    b->data = static_cast<unsigned char*>(p);
    if (zero && bytes > b->size) std::memset(b->data + b->size, 0, bytes - b->size);
    b->size = bytes;
    return h;
}

LPVOID LockBlock(ObjectKind kind, HANDLE h) {
    MemBlock* b = plat::HandleGet<MemBlock>(kind, h);
    if (!b) return nullptr;
    ++b->locks;
    return b->data;
}

BOOL UnlockBlock(ObjectKind kind, HANDLE h) {
    MemBlock* b = plat::HandleGet<MemBlock>(kind, h);
    if (!b || b->locks == 0) return FALSE;
    --b->locks;
    return b->locks != 0 ? TRUE : FALSE;
}

HANDLE FreeBlock(ObjectKind kind, HANDLE h) {
    MemBlock* b = plat::HandleGet<MemBlock>(kind, h);
    if (!b) return h;
    plat::HandleFree(h);
    std::free(b->data);
    delete b;
    return 0;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    return AllocBlock(ObjectKind::GlobalMem, (flags & GMEM_ZEROINIT) != 0, bytes);
}

HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags) {
    return ReAllocBlock(ObjectKind::GlobalMem, block, bytes, (flags & GMEM_ZEROINIT) != 0);
}

LPVOID GlobalLock(HGLOBAL block) { return LockBlock(ObjectKind::GlobalMem, block); }
BOOL GlobalUnlock(HGLOBAL block) { return UnlockBlock(ObjectKind::GlobalMem, block); }
HGLOBAL GlobalFree(HGLOBAL block) { return FreeBlock(ObjectKind::GlobalMem, block); }

DWORD GlobalSize(HGLOBAL block) {
    MemBlock* b = plat::HandleGet<MemBlock>(ObjectKind::GlobalMem, block);
    return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL block) {
    MemBlock* b = plat::HandleGet<MemBlock>(ObjectKind::GlobalMem, block);
    if (!b) return GMEM_INVALID_HANDLE;
    return static_cast<UINT>(b->locks > 255 ? 255 : b->locks);
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    return AllocBlock(ObjectKind::LocalMem, (flags & LMEM_ZEROINIT) != 0, bytes);
}
LPVOID LocalLock(HLOCAL block) { return LockBlock(ObjectKind::LocalMem, block); }
BOOL LocalUnlock(HLOCAL block) { return UnlockBlock(ObjectKind::LocalMem, block); }
HLOCAL LocalFree(HLOCAL block) { return FreeBlock(ObjectKind::LocalMem, block); }

UINT LocalSize(HLOCAL block) {
    MemBlock* b = plat::HandleGet<MemBlock>(ObjectKind::LocalMem, block);
    return b ? static_cast<UINT>(b->size) : 0;
}

void PlatformTest_FailNextGlobalAllocs(int16_t n) { g_failAllocs = n < 0 ? 0 : n; }

int16_t PlatformTest_GlobalLockCount(HGLOBAL block) {
    MemBlock* b = plat::HandleGet<MemBlock>(ObjectKind::GlobalMem, block);
    if (!b) return -1;
    return plat::ClampSize16(b->locks);
}
