// What a file dialog hands its caller: the chosen path in the caller's
// buffer, with the offsets of its name and extension.
#pragma once

#include <string>

#include "win/commdlg.h"

namespace plat {

// A name's extension follows its last dot; a name whose only dot is its
// first character (".profile") has none.
bool HasExtension(const std::string& path);
// Puts the path into the caller's buffer with its offsets and file title,
// and notes it as the file last chosen. A path that does not fit the buffer
// (with its NUL), or whose offsets would not fit their 16 bits, is refused:
// FALSE, and the caller's record stays as it was.
BOOL DeliverPath(OPENFILENAME* ofn, const std::string& path);

}  // namespace plat
