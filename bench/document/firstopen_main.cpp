// One first open of a file, as the viewer's File Open does it, in a process
// of its own so that the document block is memory no earlier open touched.
// Prints the nanoseconds the open and line count took, the line count, and
// the kilobytes of the process's own memory once the text is open: its
// dirty private pages and its anonymous pages (/proc/self/smaps_rollup).
//
// Options before the file: --code=N opens with that code in use (0 GB,
// 1 HZ, 3 UTF-8, as the settings number them), --cores=K runs on the first
// K processors the process may use, as a machine that lends only those
// (--on=A,B,... on exactly those processors), and --aside opens as the viewer does, the count (and for a converted
// code, the conversion of all but the head) going on aside: the time is
// then the one until the first page can be painted, and a fifth figure is
// the nanoseconds until the count has ended, from the same start.
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "document/document.h"
#include "document/viewsettings.h"

namespace {

// A field of /proc/self/smaps_rollup in kB, -1 when it is not there.
long RollupKb(const char* field) {
    std::ifstream in("/proc/self/smaps_rollup");
    const size_t n = std::strlen(field);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

bool KeepCores(int cores) {
    cpu_set_t have, keep;
    CPU_ZERO(&keep);
    if (sched_getaffinity(0, sizeof(have), &have) != 0) return false;
    for (int c = 0, kept = 0; c < CPU_SETSIZE && kept < cores; ++c) {
        if (!CPU_ISSET(c, &have)) continue;
        CPU_SET(c, &keep);
        ++kept;
    }
    return sched_setaffinity(0, sizeof(keep), &keep) == 0;
}

// --on=A,B,...: exactly those processors, as a benchmark lends them while
// it keeps itself off them; the list may name ones the caller itself has
// given up for that.
bool RunOn(const char* list) {
    cpu_set_t keep;
    CPU_ZERO(&keep);
    for (const char* p = list;;) {
        char* end = nullptr;
        const long c = std::strtol(p, &end, 10);
        if (end == p || c < 0 || c >= CPU_SETSIZE) return false;
        CPU_SET(static_cast<int>(c), &keep);
        if (*end == '\0') break;
        if (*end != ',') return false;
        p = end + 1;
    }
    return sched_setaffinity(0, sizeof(keep), &keep) == 0;
}

void Ended() {}

}  // namespace

int main(int argc, char** argv) {
    ViewSettings = kDefaultViewSettings;
    int arg = 1;
    bool aside = false;
    for (; arg < argc - 1; ++arg) {
        if (std::strcmp(argv[arg], "--aside") == 0) {
            aside = true;
            continue;
        }
        if (std::strncmp(argv[arg], "--code=", 7) == 0) {
            ViewSettings.CodeUsed = static_cast<int16_t>(std::atoi(argv[arg] + 7));
        } else if (std::strncmp(argv[arg], "--cores=", 8) == 0) {
            if (!KeepCores(std::atoi(argv[arg] + 8))) return 1;
        } else if (std::strncmp(argv[arg], "--on=", 5) == 0) {
            if (!RunOn(argv[arg] + 5)) return 1;
        } else {
            break;
        }
    }
    if (arg != argc - 1) {
        std::fprintf(stderr, "usage: %s [--code=N] [--cores=K | --on=CPU,...] [--aside] FILE\n", argv[0]);
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    int16_t opened = OpenDocument(argv[arg], aside ? Ended : nullptr);
    auto end = std::chrono::steady_clock::now();
    if (opened != 1) return 1;
    auto whole = end;
    if (aside) {
        LetCountGoOn();
        SettleLineCount();
        whole = std::chrono::steady_clock::now();
    }
    std::printf("%lld %ld %ld %ld %lld\n", static_cast<long long>(std::chrono::nanoseconds(end - start).count()),
                static_cast<long>(TextDocument.LineCount), RollupKb("Private_Dirty"), RollupKb("Anonymous"),
                static_cast<long long>(std::chrono::nanoseconds(whole - start).count()));
    ReleaseDocument();
    return 0;
}
