// Generated GB2312 texts for the benchmarks: Chinese paragraphs of 20 to 400
// characters with GB punctuation and now and then a line of ASCII, like the
// essays of the samples but as many bytes of them as a benchmark needs.
// They are made at run time and never kept.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

namespace gbtext {

// Appends paragraphs to s until it holds at least bytes bytes; a generator
// that goes on from where it stopped, so a file can be made in chunks.
class Writer {
public:
    void AppendUntil(std::string& s, size_t bytes) {
        while (s.size() < bytes) {
            if (rng_() % 16 == 0) {
                s += "Chapter ";
                s += std::to_string(rng_() % 1000);
                s += '\n';
            }
            size_t chars = 20 + rng_() % 380;
            for (size_t i = 0; i < chars; ++i) {
                if (rng_() % 12 == 0) {
                    s += "\xA3\xAC";  // full-width comma
                } else {
                    s += static_cast<char>(0xB0 + rng_() % 0x48);
                    s += static_cast<char>(0xA1 + rng_() % 0x5E);
                }
            }
            s += "\xA1\xA3\n";  // full stop
        }
    }

private:
    std::mt19937 rng_{8};
};

inline std::string Make(size_t bytes) {
    std::string s;
    s.reserve(bytes + 1024);
    Writer().AppendUntil(s, bytes);
    return s;
}

// A text of about bytes bytes in a new file under dir; its path, or an
// empty string when it could not be written.
inline std::string WriteFile(const std::string& dir, size_t bytes) {
    std::string path = dir + "/gbtext-" + std::to_string(bytes >> 20) + "M-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    Writer w;
    std::string chunk;
    size_t written = 0;
    bool ok = true;
    constexpr size_t kChunk = size_t{8} << 20;
    while (ok && written < bytes) {
        chunk.clear();
        w.AppendUntil(chunk, bytes - written < kChunk ? bytes - written : kChunk);
        ok = write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
        written += chunk.size();
    }
    // Written back before any timing starts, so no sample shares the disk
    // with the writeback of its own text; the pages stay in the cache.
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(path.c_str());
        return "";
    }
    return path;
}

}  // namespace gbtext
