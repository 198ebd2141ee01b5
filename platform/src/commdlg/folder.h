// Where the open and save dialogs start.
#pragma once

#include <QString>

#include <string>

#include "win/types.h"

namespace plat {

// The folder a file dialog opens in: the one the caller names; else the
// folder of the file last chosen in any file dialog of this run, while it
// exists; else the working directory.
QString StartFolder(LPCSTR initialDir);
// A file dialog handed this path to its caller.
void NoteChosenFile(const std::string& path);

}  // namespace plat
