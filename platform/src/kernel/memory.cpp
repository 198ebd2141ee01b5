// Global and local memory blocks behind 16-bit handles.
//
// Both kinds share one implementation; only the handle kind (and so the live
// count a test sees) differs. A block's storage does not move while it lives
// (only a resize may move it), so a lock just hands out the pointer and counts.
//
// Small blocks are heap memory. A large block (a whole document) is a mapping
// of its own that starts at a huge-page boundary and is marked for huge
// pages, so the first touch of its pages costs one fault per 2 MiB instead of
// one per 4 KiB; freeing it gives the memory straight back to the system.
// The mapping ends with the block's last page: a tail shorter than a huge
// page stays in small pages rather than cost a whole huge page of memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "clamp.h"
#include "kernel/handles.h"
#include "kernel/hooks.h"
#include "win/kernel.h"
#include "kernel/memory.h"

namespace {

struct MemBlock {
    unsigned char* data = nullptr;
    DWORD size = 0;
    uint32_t locks = 0;
    size_t mapped = 0;  // length of the block's own mapping; 0 for heap storage
};


bool ShouldFailAlloc() { return plat::ShouldFail(plat::Fault::GlobalAlloc); }

constexpr size_t kHugePage = size_t{2} << 20;
// From this size on, where a block can hold a huge page, it gets a mapping of
// its own. Below it the heap hands out recycled memory that is mostly
// faulted in already.
constexpr size_t kMappedBlockBytes = kHugePage;

// A zero-byte block still gets storage so that its pointer is distinct and
// valid to lock.
size_t StorageFor(DWORD bytes) { return bytes == 0 ? 1 : static_cast<size_t>(bytes); }

// Maps length bytes (whole pages) at a huge-page boundary: maps
// one huge page more than asked and gives back the ends around the aligned
// part. Fresh anonymous memory reads as zeros.
unsigned char* MapAligned(size_t length) {
    size_t span = length + kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    uintptr_t tail = aligned + length;
    uintptr_t end = start + span;
    if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
    auto* p = reinterpret_cast<unsigned char*>(aligned);
    // Only advice: without huge pages the mapping still works page by page.
    ::madvise(p, length, MADV_HUGEPAGE);
    return p;
}

// Storage of n bytes for b (data and mapped), zeroed when asked; false when
// there is none to be had.
bool AcquireStorage(MemBlock& b, size_t n, bool zero) {
    if (n >= kMappedBlockBytes) {
        size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_t length = (n + page - 1) / page * page;
        b.data = MapAligned(length);
        b.mapped = b.data ? length : 0;
    } else {
        b.data = static_cast<unsigned char*>(zero ? std::calloc(n, 1) : std::malloc(n));
        b.mapped = 0;
    }
    return b.data != nullptr;
}

void ReleaseStorage(const MemBlock& b) {
    if (b.mapped != 0) ::munmap(b.data, b.mapped);
    else std::free(b.data);
}

HANDLE AllocBlock(ObjectKind kind, bool zero, DWORD bytes) {
    if (ShouldFailAlloc()) return 0;
    auto* b = new (std::nothrow) MemBlock;
    if (!b) return 0;
    if (!AcquireStorage(*b, StorageFor(bytes), zero)) {
        delete b;
        return 0;
    }
    b->size = bytes;
    HANDLE h = plat::HandleAlloc(kind, b);
    if (h == 0) {
        ReleaseStorage(*b);
        delete b;
    }
    return h;
}

// Moves b's bytes into storage for n bytes; b is unchanged when there is none.
bool MoveStorage(MemBlock& b, size_t n) {
    if (b.mapped == 0 && n < kMappedBlockBytes) {
        void* p = std::realloc(b.data, n);
        if (!p) return false;
        b.data = static_cast<unsigned char*>(p);
        return true;
    }
    MemBlock fresh;
    if (!AcquireStorage(fresh, n, false)) return false;
    std::memcpy(fresh.data, b.data, n < b.size ? n : static_cast<size_t>(b.size));
    ReleaseStorage(b);
    b.data = fresh.data;
    b.mapped = fresh.mapped;
    return true;
}

HANDLE ReAllocBlock(ObjectKind kind, HANDLE h, DWORD bytes, bool zero) {
    MemBlock* b = plat::HandleGet<MemBlock>(kind, h);
    if (!b || ShouldFailAlloc()) return 0;
    size_t n = StorageFor(bytes);
    // A mapped block keeps its mapping while the new size fits in it and
    // still deserves one; otherwise the bytes move.
    bool keep = b->mapped != 0 && n <= b->mapped && n >= kMappedBlockBytes;
    if (!keep && !MoveStorage(*b, n)) return 0;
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
    ReleaseStorage(*b);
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

int16_t plat::GlobalLockCount(HGLOBAL block) {
    MemBlock* b = plat::HandleGet<MemBlock>(ObjectKind::GlobalMem, block);
    if (!b) return -1;
    return plat::ClampSize16(b->locks);
}
