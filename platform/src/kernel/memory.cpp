// Global and local memory blocks behind 16-bit handles.
//
// Both kinds share one implementation; only the handle kind (and so the live
// count a test sees) differs. A block's storage does not move while it lives
// (only a resize may move it), so a lock just hands out the pointer and counts.
//
// Small blocks are heap memory. A large block (a whole document) is a mapping
// of its own that starts at a huge-page boundary and is marked for huge
// pages, so the first touch of its pages costs one fault per 2 MiB instead of
// one per 4 KiB (unless GMEM_NOCOMPACT asks for small pages, which need no
// compacting to find); freeing it gives the memory straight back to the system.
// The mapping ends with the block's last page: a tail shorter than a huge
// page stays in small pages rather than cost a whole huge page of memory.
//
// A whole file read into such a block gets the file's pages mapped there,
// privately, in place of fresh ones (see kernel/mapping.h): the text then
// costs no copy and no second copy of the page cache, and a page becomes
// the block's own only when it is written. A page the file no longer has
// (it was cut short while shown) would fault: the fault gets a page of
// zeros instead, and the block remembers that its file changed.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "clamp.h"
#include "kernel/handles.h"
#include "kernel/hooks.h"
#include "kernel/mapping.h"
#include "win/kernel.h"
#include "kernel/memory.h"

namespace {

struct MemBlock {
    unsigned char* data = nullptr;
    DWORD size = 0;
    uint32_t locks = 0;
    size_t mapped = 0;         // length of the block's own mapping; 0 for heap storage
    int fileRange = -1;        // its slot in g_fileRanges while it maps a file's pages
    bool fileChanged = false;  // a page of its file went missing and reads as zeros
};

// ---------------------------------------------------------------- file pages
// The stretches of blocks that hold a file's pages, for the fault handler,
// which may run on any thread at any moment and so reads only these.
struct FileRange {
    std::atomic<uintptr_t> start{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> changed{false};
};
constexpr int kFileRanges = 16;
FileRange g_fileRanges[kFileRanges];
uintptr_t g_pageBytes = 4096;
struct sigaction g_previousBusHandler;

// Mapped blocks, so a read can tell whether its buffer is one.
std::vector<MemBlock*>& MappedBlocks() {
    static auto* v = new std::vector<MemBlock*>;
    return *v;
}

void ForgetMappedBlock(MemBlock* b) {
    auto& v = MappedBlocks();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == b) {
            v[i] = v.back();
            v.pop_back();
            return;
        }
}

// A fault on a page of a block's file that the file no longer has: a page
// of zeros takes its place and the read or write is made again. Any other
// fault goes where it would have gone without this handler.
void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (FileRange& r : g_fileRanges) {
        const uintptr_t start = r.start.load(std::memory_order_acquire);
        if (start == 0 || at < start || at >= r.end.load(std::memory_order_acquire)) continue;
        void* page = reinterpret_cast<void*>(at & ~(g_pageBytes - 1));
        if (::mmap(page, g_pageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            r.changed.store(true, std::memory_order_relaxed);
            return;
        }
    }
    const struct sigaction& was = g_previousBusHandler;
    if ((was.sa_flags & SA_SIGINFO) && was.sa_sigaction) {
        was.sa_sigaction(sig, info, context);
        return;
    }
    if (!(was.sa_flags & SA_SIGINFO) && was.sa_handler != SIG_DFL && was.sa_handler != SIG_IGN) {
        was.sa_handler(sig);
        return;
    }
    // The default: the fault comes again and ends the process, as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
}

bool InstallBusHandler() {
    static const bool installed = [] {
        g_pageBytes = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction act {};
        act.sa_sigaction = OnBusError;
        act.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&act.sa_mask);
        return ::sigaction(SIGBUS, &act, &g_previousBusHandler) == 0;
    }();
    return installed;
}

int TakeFileRange(uintptr_t start, uintptr_t end) {
    for (int i = 0; i < kFileRanges; ++i) {
        FileRange& r = g_fileRanges[i];
        if (r.start.load(std::memory_order_relaxed) != 0) continue;
        r.changed.store(false, std::memory_order_relaxed);
        r.end.store(end, std::memory_order_relaxed);
        r.start.store(start, std::memory_order_release);
        return i;
    }
    return -1;
}

// The block no longer holds its file's pages where the slot says (it is
// freed or moved): what the slot saw stays with the block.
void DropFileRange(MemBlock& b) {
    if (b.fileRange < 0) return;
    FileRange& r = g_fileRanges[b.fileRange];
    r.start.store(0, std::memory_order_release);
    r.end.store(0, std::memory_order_release);
    if (r.changed.load(std::memory_order_relaxed)) b.fileChanged = true;
    b.fileRange = -1;
}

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
unsigned char* MapAligned(size_t length, bool hugePages) {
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
    if (hugePages) ::madvise(p, length, MADV_HUGEPAGE);
    return p;
}

// Storage of n bytes for b (data and mapped), zeroed when asked; false when
// there is none to be had.
bool AcquireStorage(MemBlock& b, size_t n, bool zero, bool hugePages = true) {
    if (n >= kMappedBlockBytes) {
        size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_t length = (n + page - 1) / page * page;
        b.data = MapAligned(length, hugePages);
        b.mapped = b.data ? length : 0;
        if (b.data) MappedBlocks().push_back(&b);
    } else {
        b.data = static_cast<unsigned char*>(zero ? std::calloc(n, 1) : std::malloc(n));
        b.mapped = 0;
    }
    return b.data != nullptr;
}

void ReleaseStorage(MemBlock& b) {
    if (b.mapped != 0) {
        DropFileRange(b);
        ForgetMappedBlock(&b);
        ::munmap(b.data, b.mapped);
    } else {
        std::free(b.data);
    }
}

HANDLE AllocBlock(ObjectKind kind, bool zero, DWORD bytes, bool hugePages = true) {
    if (ShouldFailAlloc()) return 0;
    auto* b = new (std::nothrow) MemBlock;
    if (!b) return 0;
    if (!AcquireStorage(*b, StorageFor(bytes), zero, hugePages)) {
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
    if (fresh.mapped != 0) {
        ForgetMappedBlock(&fresh);
        MappedBlocks().push_back(&b);
    }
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
    // A block that shrinks where it is gives back the whole pages past its
    // new end (a converted text is shorter than the file it was read from).
    if (keep && bytes < b->size) {
        const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t from = (n + page - 1) / page * page;
        if (from < b->mapped) ::madvise(b->data + from, b->mapped - from, MADV_DONTNEED);
    }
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

namespace plat {

bool MapFileIntoBlock(unsigned char* at, int fd, off_t offset, size_t length) {
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(at);
    if (length == 0 || start % page != 0 || length % page != 0 || static_cast<uintptr_t>(offset) % page != 0)
        return false;
    MemBlock* b = nullptr;
    for (MemBlock* m : MappedBlocks()) {
        const auto data = reinterpret_cast<uintptr_t>(m->data);
        if (start >= data && start - data <= m->mapped && length <= m->mapped - (start - data)) b = m;
    }
    // One stretch of a file per block: a second read into it is copied.
    if (!b || b->fileRange >= 0 || !InstallBusHandler()) return false;
    // Mapped elsewhere first, then moved over the block's pages in one
    // step, so a file that cannot be mapped leaves the block as it was.
    void* pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, offset);
    if (pages == MAP_FAILED) return false;
    const int slot = TakeFileRange(start, start + length);
    if (slot < 0) {
        ::munmap(pages, length);
        return false;
    }
    if (::mremap(pages, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED) {
        b->fileRange = slot;
        DropFileRange(*b);
        ::munmap(pages, length);
        return false;
    }
    b->fileRange = slot;
    return true;
}

}  // namespace plat

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    // A huge page is found by compacting memory when none is free:
    // GMEM_NOCOMPACT asks for small pages alone.
    return AllocBlock(ObjectKind::GlobalMem, (flags & GMEM_ZEROINIT) != 0, bytes, (flags & GMEM_NOCOMPACT) == 0);
}

HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags) {
    return ReAllocBlock(ObjectKind::GlobalMem, block, bytes, (flags & GMEM_ZEROINIT) != 0);
}

LPVOID GlobalLock(HGLOBAL block) { return LockBlock(ObjectKind::GlobalMem, block); }
BOOL GlobalUnlock(HGLOBAL block) { return UnlockBlock(ObjectKind::GlobalMem, block); }
HGLOBAL GlobalFree(HGLOBAL block) { return FreeBlock(ObjectKind::GlobalMem, block); }

BOOL GlobalFileChanged(HGLOBAL block) {
    MemBlock* b = plat::HandleGet<MemBlock>(ObjectKind::GlobalMem, block);
    if (!b) return FALSE;
    if (b->fileRange >= 0 && g_fileRanges[b->fileRange].changed.load(std::memory_order_relaxed)) return TRUE;
    return b->fileChanged ? TRUE : FALSE;
}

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
