// The processors this process may run on.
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
