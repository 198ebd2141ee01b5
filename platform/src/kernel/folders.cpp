// The per-user folders; see folders.h.
#include "kernel/folders.h"

#include <pwd.h>
#include <unistd.h>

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

}  // namespace plat
