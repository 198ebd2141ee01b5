// One first open of a file, as the viewer's File Open does it, in a process
// of its own so that the document block is memory no earlier open touched.
// Prints the nanoseconds the open and line count took and the line count.
#include <chrono>
#include <cstdio>

#include "document/document.h"
#include "document/viewsettings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    ViewSettings = kDefaultViewSettings;
    auto start = std::chrono::steady_clock::now();
    int16_t opened = OpenDocument(argv[1]);
    auto end = std::chrono::steady_clock::now();
    if (opened != 1) return 1;
    std::printf("%lld %ld\n", static_cast<long long>(std::chrono::nanoseconds(end - start).count()),
                static_cast<long>(TextDocument.LineCount));
    ReleaseDocument();
    return 0;
}
