// The limit of a first open: the cached file mapped and every page of it
// touched, on 8 threads. Prints the nanoseconds that took and the pages.
// With --fresh=MiB it touches that much fresh memory instead, in small
// pages as the block of a converted text is (GMEM_NOCOMPACT): the least a
// text that is rewritten (decoded or converted) costs beyond the file's.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE | --fresh=MiB\n", argv[0]);
        return 2;
    }
    const bool fresh = std::strncmp(argv[1], "--fresh=", 8) == 0;
    auto start = std::chrono::steady_clock::now();
    int fd = -1;
    size_t size = 0;
    void* p = MAP_FAILED;
    if (fresh) {
        size = static_cast<size_t>(std::atol(argv[1] + 8)) << 20;
        if (size == 0) return 2;
        p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
        fd = open(argv[1], O_RDONLY);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) return 1;
        size = static_cast<size_t>(st.st_size);
        p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    if (p == MAP_FAILED) return 1;
    auto* bytes = static_cast<volatile unsigned char*>(p);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = (size + page - 1) / page;
    constexpr unsigned kThreads = 8;
    std::atomic<unsigned> sum{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            unsigned s = 0;
            for (size_t i = pages * t / kThreads; i < pages * (t + 1) / kThreads; ++i) {
                if (fresh) bytes[i * page] = 1;
                s += bytes[i * page];
            }
            sum += s;
        });
    }
    for (std::thread& t : threads) t.join();
    auto end = std::chrono::steady_clock::now();
    std::printf("%lld %zu\n", static_cast<long long>(std::chrono::nanoseconds(end - start).count()), pages);
    munmap(p, size);
    if (fd >= 0) close(fd);
    return sum.load() == 0xFFFFFFFFu ? 3 : 0;
}
