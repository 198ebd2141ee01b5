// Work shared out among threads for the walks over a big text.
#pragma once

#include <atomic>
#include <barrier>
#include <cstdint>
#include <system_error>
#include <thread>

#include "win/kernel.h"

// No walk over the text takes more threads than this, however many
// processors there are: past it the memory, not the processors, sets the pace.
inline constexpr unsigned kMostWalkThreads = 16;

// The threads a walk of `pieces` pieces may take: as many processors as the
// process may run on, no more than there are pieces, at most
// kMostWalkThreads, at least one.
inline unsigned WalkThreadsFor(int32_t pieces) {
    UINT n = GetUsableProcessorCount();
    if (n > kMostWalkThreads) n = kMostWalkThreads;
    if (pieces < 1) return 1;
    if (n > static_cast<UINT>(pieces)) n = static_cast<UINT>(pieces);
    return n < 1 ? 1 : n;
}

// Runs a walk of steps on one team of up to `threads` threads, the calling
// one among them. Step s hands out work(s, i) for every i below
// stepSize(s), each i to whichever thread asks next, so one that started
// late or runs slow leaves its share to the others. stepSize(s) is asked
// by one thread once all have finished step s - 1, so it may read what
// they wrote; a negative size ends the walk. A thread that cannot be
// started leaves its share too. All are joined before it returns, so what
// work wrote is there for the caller to read.
template <class Size, class Work>
void RunStepsOnThreads(unsigned threads, const Size& stepSize, const Work& work) {
    std::atomic<int32_t> next{0};
    int32_t step = 0;
    int32_t size = stepSize(0);
    if (size < 0) return;
    if (threads < 1) threads = 1;
    if (threads > kMostWalkThreads) threads = kMostWalkThreads;
    auto advance = [&]() noexcept {
        size = stepSize(++step);
        next.store(0, std::memory_order_relaxed);
    };
    std::barrier sync(static_cast<std::ptrdiff_t>(threads), advance);
    auto run = [&] {
        for (;;) {
            for (int32_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < size;) work(step, i);
            sync.arrive_and_wait();
            if (size < 0) return;
        }
    };
    // Each helper goes to a processor of its own, the k-th after this
    // thread's, before it takes any work: left where the system starts it,
    // a helper here waited on this thread's processor for 40-70 ms while
    // the other lent one stood idle (a two-core count of 1 GiB took 0.8
    // times one core's time instead of half).
    const DWORD home = GetCurrentProcessorNumber();
    std::thread helpers[kMostWalkThreads];
    for (unsigned k = 1; k < threads; ++k) {
        try {
            helpers[k] = std::thread([&run, home, k] {
                MoveToProcessorAfter(home, k);
                run();
            });
        } catch (const std::system_error&) {
            sync.arrive_and_drop();
        }
    }
    run();
    for (unsigned k = 1; k < threads; ++k)
        if (helpers[k].joinable()) helpers[k].join();
}

// Runs work(i) for every i below count, as a walk of one step.
template <class Work>
void ForEachOnThreads(int32_t count, unsigned threads, const Work& work) {
    if (count > 0 && threads > static_cast<unsigned>(count)) threads = static_cast<unsigned>(count);
    RunStepsOnThreads(
        threads, [count](int32_t step) { return step == 0 ? count : -1; }, [&work](int32_t, int32_t i) { work(i); });
}
