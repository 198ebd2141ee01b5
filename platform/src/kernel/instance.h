// Where the instance lock lives, for what must live beside it.
#pragma once

#include <string>

namespace plat {

// The per-user folder of the instance lock (it may not exist yet).
std::string InstanceLockFolder();

}  // namespace plat
