// Failure injection shared by the KERNEL files: a test kit's observer may
// make reads, writes and allocations fail, to reach the error paths that a
// healthy disk and heap never take. Without one nothing fails.
#pragma once

#include "observer.h"

namespace plat {

inline bool ShouldFail(Fault fault) {
    Observer* o = TheObserver();
    return o && o->Fail(fault);
}

// True when the next file write is to fail.
inline bool TakeWriteFailure() { return ShouldFail(Fault::FileWrite); }

// Whether any profile file could not be replaced by a flush in this
// process: a program ended by a signal tells so in its exit status.
bool AProfileFlushFailed();

}  // namespace plat
