// The yardstick of a first open: what one core does with a plain read() of
// the whole file into a fresh malloc block and a memchr count of its
// newlines. Prints the nanoseconds that took and the newline count.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 1;
    size_t size = static_cast<size_t>(st.st_size);
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (!text) return 1;
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, text + done, size - done);
        if (n <= 0) return 1;
        done += static_cast<size_t>(n);
    }
    close(fd);
    size_t lines = 0;
    for (const char* p = text;
         (p = static_cast<const char*>(std::memchr(p, '\n', size - static_cast<size_t>(p - text)))); ++p)
        ++lines;
    auto end = std::chrono::steady_clock::now();
    std::printf("%lld %zu\n", static_cast<long long>(std::chrono::nanoseconds(end - start).count()), lines);
    std::free(text);
    return 0;
}
