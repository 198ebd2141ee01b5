// The per-user folders that profiles, the state files and the instance lock
// live in.
#pragma once

#include <string>

namespace plat {

// $HOME, else the home folder the password file names; empty when neither.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is absolute, else <home>/.config; empty without
// any home.
std::string UserConfigFolder();

// $XDG_STATE_HOME when it is absolute, else <home>/.local/state; empty
// without any home.
std::string UserStateFolder();

// A folder is the user's own when the user owns it and nobody else may add
// or swap names in it: what lives there is the user's to write and to trust.
bool IsOwnFolder(const std::string& folder);

// Whether the folder a path's name lies in exists: the working folder for a
// bare name, "/" for a name right under it.
bool FolderOfExists(const std::string& path);

// Makes the folder and any missing folders above it, each 0700; true when
// it exists afterwards.
bool MakeFolders(const std::string& dir);

// Where the user's settings live: the first of $XDG_CONFIG_HOME (when
// absolute), $HOME/.config and the password file's home plus /.config that
// is a folder of the user's own or not there yet (then it is the one to
// make, 0700). A folder that exists and is not the user's own is skipped, so
// another user can never choose what this one reads or where it writes; a
// shared folder such as /tmp/.config is never tried. Empty when there is
// none: the settings then are the defaults and nothing is written.
std::string SettingsFolder();

}  // namespace plat
