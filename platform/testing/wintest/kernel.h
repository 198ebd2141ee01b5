// Fault hooks of the KERNEL part: make the next allocations, reads or writes
// fail as a full heap or a failing disk would, and read a block's lock count.
#pragma once

#include <cstdint>

#include "win/kernel.h"

// The next n global or local allocations (and reallocations) fail.
void PlatformTest_FailNextGlobalAllocs(int16_t n);
// The next n file reads (_lread/_hread) fail with HFILE_ERROR.
void PlatformTest_FailNextFileReads(int16_t n);
// The next n file writes fail: _lwrite/_hwrite, and the writing of a
// profile's replacement file.
void PlatformTest_FailNextFileWrites(int16_t n);
// Number of pieces the last file read was shared into (1: read in one go).
int16_t PlatformTest_LastReadPieces();
// Lock count of a live global block, -1 for a bad handle.
int16_t PlatformTest_GlobalLockCount(HGLOBAL block);
