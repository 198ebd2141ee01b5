/*
 * Exercises the global and local heap calls through their handles: allocation, locking, resizing,
 * freeing and running out of memory. Bytes are reached only through a lock, and the tests lock
 * again after a resize rather than keep the old pointer. Several tests take the live count first
 * and compare against it at the end, so a leaked or doubly counted block shows up. Shortage is
 * produced in two ways, by arming a failure counter and by limiting a child's address space.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "win/kernel.h"
#include "wintest/counts.h"
#include "wintest/kernel.h"

TEST(GlobalMemory, LockCountsAndLiveCountFollowTheBlock) {
    // The count is compared relative to this starting value, so blocks that are already alive do
    // not matter.
    int32_t live = PlatformLiveCount(ObjectKind::GlobalMem);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
    ASSERT_NE(h, 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), live + 1);
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(PlatformTest_GlobalLockCount(h), 0);

    void* a = GlobalLock(h);
    void* b = GlobalLock(h);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(PlatformTest_GlobalLockCount(h), 2);
    // The low byte of the flags carries the lock count, here 2 after two locks.
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 2u);
    EXPECT_NE(GlobalUnlock(h), 0);  // still locked once
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalUnlock(h), 0);  // unbalanced unlock changes nothing
    EXPECT_EQ(PlatformTest_GlobalLockCount(h), 0);

    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), live);
    // A freed handle is no block any more.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
}

TEST(GlobalMemory, ZeroInitAndReAllocKeepBytesBeyond64K) {
    const DWORD big = 200000;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, big);
    ASSERT_NE(h, 0);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (DWORD i = 0; i < big; ++i) ASSERT_EQ(p[i], 0) << i;
    p[0] = 1;
    p[big - 1] = 2;
    GlobalUnlock(h);

    // The handle must stay the same across a resize, since callers go on using it, but the bytes
    // may move, so the pointer is fetched again below.
    ASSERT_EQ(GlobalReAlloc(h, big * 2, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), big * 2);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[big - 1], 2);
    for (DWORD i = big; i < big * 2; ++i) ASSERT_EQ(p[i], 0) << i;
    GlobalUnlock(h);

    ASSERT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 10u);
    EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[0], 1);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(GlobalMemory, InjectedShortageFailsCleanly) {
    int32_t live = PlatformLiveCount(ObjectKind::GlobalMem);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(h, 0);
    // Fifteen characters and the terminator fill the 16 bytes exactly.
    std::memcpy(GlobalLock(h), "fifteen bytes..", 16);
    GlobalUnlock(h);

    // Two failures are armed: the new allocation uses up the first and the resize the second, so
    // the allocation after them has to succeed.
    PlatformTest_FailNextGlobalAllocs(2);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), 0);
    EXPECT_EQ(GlobalReAlloc(h, 1000, GMEM_MOVEABLE), 0);
    // The failed resize left the block as it was.
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "fifteen bytes..");
    GlobalUnlock(h);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), live + 1);

    // Only the armed number of calls fail.
    HGLOBAL again = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(again, 0);
    GlobalFree(again);
    GlobalFree(h);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), live);
}

TEST(LocalMemory, ZeroFilledBlockIsCountedUntilFreed) {
    int32_t live = PlatformLiveCount(ObjectKind::LocalMem);
    HLOCAL h = LocalAlloc(LMEM_ZEROINIT, 12);
    ASSERT_NE(h, 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::LocalMem), live + 1);
    auto* p = static_cast<char*>(LocalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_EQ(LocalSize(h), 12u);
    // A local handle is not a global block.
    EXPECT_EQ(GlobalLock(h), nullptr);
    LocalUnlock(h);
    EXPECT_EQ(LocalFree(h), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::LocalMem), live);
}

// A document-sized block lives in a mapping of its own; resizing it across
// that size and within its mapping must keep the bytes and zero what grows.
TEST(GlobalMemory, LargeBlocksResizeAcrossTheirOwnMappings) {
    constexpr DWORD MiB = 1u << 20;
    int32_t live = PlatformLiveCount(ObjectKind::GlobalMem);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32 * MiB);
    ASSERT_NE(h, 0);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (2 * MiB), 0u);  // whole huge pages
    EXPECT_TRUE(std::all_of(p, p + 32 * MiB, [](unsigned char c) { return c == 0; }));
    // A non-zero pattern tells bytes that were kept from bytes that were zeroed.
    std::memset(p, 0x5A, 32 * MiB);
    GlobalUnlock(h);

    struct Step {
        const char* what;
        DWORD size;
        bool zero;
    } steps[] = {
        {"grows past its mapping", 64 * MiB, true},
        {"shrinks within it", 40 * MiB, false},
        {"grows again within it over bytes once written", 60 * MiB, true},
        {"shrinks to a small block", MiB / 4, false},
        {"grows into a mapping again", 20 * MiB, true},
        {"shrinks to nothing", 0, false},
    };
    DWORD size = 32 * MiB;
    // This can only shrink: after the step to MiB / 4 just that much pattern is left, and growing
    // to 20 MiB must bring zeros, not old 0x5A bytes.
    DWORD patterned = 32 * MiB;  // bytes from the start that hold 0x5A; zeros follow up to size
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(GlobalReAlloc(h, s.size, GMEM_MOVEABLE | (s.zero ? GMEM_ZEROINIT : 0)), h);
        EXPECT_EQ(GlobalSize(h), s.size);
        p = static_cast<unsigned char*>(GlobalLock(h));
        // This holds for the last step too: a block of size 0 keeps its handle and still locks to
        // a non-null pointer.
        ASSERT_NE(p, nullptr);
        patterned = std::min(patterned, s.size);
        // Without the zero flag only bytes present before and after the step have known contents.
        // Going from 64 to 40 MiB, the first 32 MiB hold the pattern and 32 to 40 MiB must be
        // zero.
        DWORD zeroed = s.zero ? s.size : std::min(size, s.size);
        EXPECT_TRUE(std::all_of(p, p + patterned, [](unsigned char c) { return c == 0x5A; }));
        EXPECT_TRUE(std::all_of(p + patterned, p + zeroed, [](unsigned char c) { return c == 0; }));
        GlobalUnlock(h);
        size = s.size;
    }
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::GlobalMem), live);
}

#if !defined(__SANITIZE_ADDRESS__)
// With the address space used up, a large block is refused with 0, never an
// abort, and nothing stays counted.
TEST(GlobalMemoryDeathTest, LargeAllocationBeyondTheAddressSpaceReturnsZero) {
    // The block runs in a child process, so the lowered limit ends with it and cannot starve later
    // tests. The child reports through its exit code: 0 only if both allocations returned 0 and
    // the live count did not change.
    EXPECT_EXIT(
        {
            int32_t live = PlatformLiveCount(ObjectKind::GlobalMem);
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 1ull << 30;  // far below what 3 GiB asks
            setrlimit(RLIMIT_AS, &limit);
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3u << 30);
            HGLOBAL zeroed = GlobalAlloc(GMEM_ZEROINIT, 3u << 30);
            std::_Exit(h == 0 && zeroed == 0 && PlatformLiveCount(ObjectKind::GlobalMem) == live ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif
