// The per-user folders that profiles and the instance lock live in.
#pragma once

#include <string>

namespace plat {

// $HOME, else the home folder the password file names; empty when neither.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is absolute, else <home>/.config; empty without
// any home.
std::string UserConfigFolder();

}  // namespace plat
