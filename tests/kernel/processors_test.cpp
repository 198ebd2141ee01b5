// A thread moved among the processors the process may use lands on the one
// asked for and keeps every one of them for later.
#include <gtest/gtest.h>

#include <sched.h>

#include <vector>

#include "win/kernel.h"

namespace {

std::vector<int> UsableProcessors(cpu_set_t* set) {
    CPU_ZERO(set);
    EXPECT_EQ(sched_getaffinity(0, sizeof(*set), set), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, set)) cpus.push_back(c);
    return cpus;
}

TEST(Processors, AThreadMovesTheStepsAskedRoundTheUsableOnesAndKeepsThemAll) {
    cpu_set_t before;
    const std::vector<int> cpus = UsableProcessors(&before);
    ASSERT_FALSE(cpus.empty());
    ASSERT_EQ(GetUsableProcessorCount(), cpus.size());
    const auto n = static_cast<UINT>(cpus.size());
    struct Case {
        DWORD from;
        UINT step;
        int lands;
    };
    std::vector<Case> cases;
    for (UINT step = 1; step <= 2 * n + 1; ++step)
        cases.push_back({static_cast<DWORD>(cpus.front()), step, cpus[step % n]});
    // From the last usable one, the next is the first again.
    cases.push_back({static_cast<DWORD>(cpus.back()), 1, cpus.front()});
    // A processor the thread may not use counts from where it stands.
    if (cpus.back() < CPU_SETSIZE - 1) cases.push_back({static_cast<DWORD>(CPU_SETSIZE - 1), 1, cpus.front()});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " step " << c.step);
        EXPECT_EQ(MoveToProcessorAfter(c.from, c.step), static_cast<DWORD>(c.lands));
        cpu_set_t after;
        UsableProcessors(&after);
        EXPECT_TRUE(CPU_EQUAL(&before, &after));
    }
    // Step 0 moves nothing: the thread's own processor, still one it may use.
    EXPECT_TRUE(CPU_ISSET(static_cast<int>(MoveToProcessorAfter(static_cast<DWORD>(cpus.front()), 0)), &before));
    EXPECT_TRUE(CPU_ISSET(static_cast<int>(GetCurrentProcessorNumber()), &before));
}

}  // namespace
