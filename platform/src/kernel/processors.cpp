// The processors this process may run on, and a thread's place among them.
#include <sched.h>

#include <thread>

#include "win/kernel.h"

UINT GetUsableProcessorCount(void) {
    // The affinity mask is what the scheduler will actually lend us (a
    // container's or taskset's share), not what the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<UINT>(n);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

DWORD GetCurrentProcessorNumber(void) {
    const int cpu = ::sched_getcpu();
    return cpu < 0 ? 0 : static_cast<DWORD>(cpu);
}

DWORD MoveToProcessorAfter(DWORD from, UINT step) {
    cpu_set_t have;
    CPU_ZERO(&have);
    if (step == 0 || ::sched_getaffinity(0, sizeof(have), &have) != 0) return GetCurrentProcessorNumber();
    const int usable = CPU_COUNT(&have);
    if (usable < 1) return GetCurrentProcessorNumber();
    // Counted round the processors the thread may use, so a whole round
    // comes back to from; a from that is not among them counts from where
    // it would stand.
    int cpu = from < CPU_SETSIZE ? static_cast<int>(from) : 0;
    for (UINT left = (step - 1) % static_cast<UINT>(usable) + 1; left > 0;) {
        cpu = (cpu + 1) % CPU_SETSIZE;
        if (CPU_ISSET(cpu, &have)) --left;
    }
    // Allowed that one processor alone, the thread is moved there before
    // the call returns; given all of them back, it stays there until the
    // scheduler finds a reason to move it, as with any other thread.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (::sched_setaffinity(0, sizeof(one), &one) != 0) return GetCurrentProcessorNumber();
    ::sched_setaffinity(0, sizeof(have), &have);
    return static_cast<DWORD>(cpu);
}
