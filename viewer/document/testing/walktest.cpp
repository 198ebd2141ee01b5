#include "document/testing/walktest.h"

#include "document/tuning.h"

bool LayoutTest_UseWideInstructions(bool wide) {
    g_walkTuning.wideVectors = wide;
    return WideVectorsInUse();
}

void LayoutTest_CountInPieces(int32_t pieces, int32_t pieceBytes) {
    g_walkTuning.countPieces = pieces > 0 ? pieces : 0;
    g_walkTuning.countPieceBytes = pieceBytes > 0 ? pieceBytes : 0;
}

void LayoutTest_RefuseIndexGrowthAfter(int32_t times) {
    g_walkTuning.indexGrowthsLeft.store(times, std::memory_order_relaxed);
}

void SearchTest_PieceBytes(int32_t bytes) { g_walkTuning.searchPieceBytes = bytes > 0 ? bytes : 0; }
