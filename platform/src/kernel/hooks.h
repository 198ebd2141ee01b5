// Failure injection shared by the KERNEL files, so tests can reach the error
// paths of reads and writes that a healthy disk never takes.
#pragma once

#include <cstdint>

namespace plat {

// Consumes one pending failure of a counter armed by a test hook.
inline bool TakePending(int16_t& pending) {
    if (pending <= 0) return false;
    --pending;
    return true;
}

// True (and one fewer pending) when the next file write is to fail.
bool TakeWriteFailure();

// Whether any profile file could not be replaced by a flush in this
// process: a program ended by a signal tells so in its exit status.
bool AProfileFlushFailed();

}  // namespace plat
