// Test hooks over the document's walks: set what document/tuning.h leaves
// to the text's size and the processor. Linked by tests, benchmarks and fuzz
// targets (orvane_document_testing), never by the program.
#pragma once

#include <cstdint>

// Walk with the processor's widest vector instructions (the default) or
// with the narrower ones every x86-64 has, so tests can compare both.
// Returns whether the wide ones are now in use.
bool LayoutTest_UseWideInstructions(bool wide);
// Count every text in `pieces` pieces (at most 64) cut every `pieceBytes`
// bytes, the last one taking the rest, so small texts meet piece
// boundaries; 0 pieces goes back to choosing by size.
void LayoutTest_CountInPieces(int32_t pieces, int32_t pieceBytes);
// Let the table of line starts grow `times` more times and then refuse, as
// a full heap would; a negative count never refuses.
void LayoutTest_RefuseIndexGrowthAfter(int32_t times);
// Search every text in pieces of this many bytes, on threads, so small
// texts meet piece boundaries; 0 goes back to choosing by size.
void SearchTest_PieceBytes(int32_t bytes);
