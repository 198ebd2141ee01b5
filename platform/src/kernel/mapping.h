// A file's pages mapped into a memory block in place of a copy of them.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace plat {

// Maps `length` bytes of the file open as fd, from `offset` on, privately
// (a write makes the page the block's own, the file never changes) over
// the pages of a mapped memory block starting at `at`. All three must be
// whole pages and the stretch must lie within one block that holds no
// other file's pages. False, with the block as it was, when any of that
// fails: the caller then reads the bytes.
bool MapFileIntoBlock(unsigned char* at, int fd, off_t offset, size_t length);

}  // namespace plat
