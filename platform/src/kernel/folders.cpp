// The per-user folders; see folders.h.
#include "kernel/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // The entry is in static storage that later lookups may overwrite, so the path is returned as
    // a copy.
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : "";
}

std::string UserConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    std::string home = HomeFolder();
    // Appending to an empty home would give "/.config", a folder at the filesystem root.
    return home.empty() ? home : home + "/.config";
}

std::string UserStateFolder() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    std::string home = HomeFolder();
    return home.empty() ? home : home + "/.local/state";
}

bool IsOwnFolder(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool FolderOfExists(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    return MakeFolders(dir.substr(0, slash)) && (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST);
}

std::string SettingsFolder() {
    std::string candidates[3];
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') candidates[0] = xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') candidates[1] = std::string(home) + "/.config";
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        candidates[2] = std::string(pw->pw_dir) + "/.config";
    for (const std::string& folder : candidates) {
        if (folder.empty()) continue;
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 && errno == ENOENT) return folder;
        if (IsOwnFolder(folder)) return folder;
    }
    return "";
}

}  // namespace plat
