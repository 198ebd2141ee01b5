// How the walks over a text share out their work, and whether the table of
// line starts may grow. The program leaves every field at its default, which
// chooses by the text's size and the processor; tests, benchmarks and fuzz
// targets change them (through document/testing/walktest.h) so that small
// texts meet piece boundaries, both vector widths are compared and a full
// heap is acted out.
#pragma once

#include <atomic>
#include <cstdint>

struct WalkTuning {
    // The count: 0 pieces chooses by size; otherwise this many pieces (at
    // most 64), cut every countPieceBytes bytes (0: every byte), the last
    // one taking the rest.
    int32_t countPieces = 0;
    int32_t countPieceBytes = 0;
    // The search: 0 chooses by size; otherwise pieces of this many bytes, on
    // two threads at least.
    int64_t searchPieceBytes = 0;
    // How many more times the table of line starts may grow before it is
    // refused; negative: it is never refused.
    std::atomic<int32_t> indexGrowthsLeft{-1};
    // Whether a walk may use the processor's widest vector instructions
    // when it has them; false keeps to the ones every x86-64 has.
    bool wideVectors = true;
    // The count aside (BeginCountingLines): texts of this many bytes or more
    // (0: the program's choice) have their first asideFirstLines lines (0:
    // the program's choice; else a multiple of kLineIndexStep) settled at
    // once and the rest counted on a thread of its own.
    int64_t asideFromBytes = 0;
    int32_t asideFirstLines = 0;
    // A big text in a converted code counted aside has its first this many
    // bytes (0: the program's choice), up to a place the code may be cut
    // at, converted before its first lines are settled; the count's thread
    // converts the rest.
    int64_t asideHeadBytes = 0;
    // Called on that thread before it counts, and on the window's thread
    // before it waits for that thread or stops it: a test holds the count
    // with the one and lets it go with the other. None in the program.
    // The count is known by its address while it runs.
    void (*asideBegins)(const void* count) = nullptr;
    void (*asideAwaited)(const void* count) = nullptr;
};

extern WalkTuning g_walkTuning;

// Whether walks use the widest vector instructions now.
bool WideVectorsInUse();
