// Where a program keeps its state between runs: what is no setting (the
// window's place, the recent files) and may be lost without harm.
#include <cstring>
#include <string>

#include "kernel/folders.h"
#include "win/kernel.h"

int16_t GetStateFilePath(LPCSTR program, LPCSTR file, LPSTR buf, int16_t bufSize) {
    if (!buf || bufSize < 1) return 0;
    buf[0] = 0;
    if (!program || !*program || !file || !*file || std::strchr(program, '/') || std::strchr(file, '/')) return 0;
    // The state lives only in folders of the user's own, as the settings and
    // the instance lock do: a folder another user may write could swap the
    // file for a link to anything.
    const std::string root = plat::UserStateFolder();
    if (root.empty()) return 0;
    const std::string folder = root + "/" + program;
    if (!plat::IsOwnFolder(folder) && !plat::MakeFolders(folder)) return 0;
    if (!plat::IsOwnFolder(root) || !plat::IsOwnFolder(folder)) return 0;
    const std::string path = folder + "/" + file;
    if (path.size() >= static_cast<size_t>(bufSize)) return 0;
    std::memcpy(buf, path.c_str(), path.size() + 1);
    return static_cast<int16_t>(path.size());
}
