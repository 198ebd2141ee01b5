// Where the instance lock lives, for what must live beside it.
#pragma once

#include <string>

namespace plat {

// The folder of the user's own where the last PlatformAcquireInstanceLock
// found the lock file (the running instance's lock, when it was busy); empty
// when it found none.
std::string InstanceLockFolder();

// Gives up the lock this process holds for programName (nothing when it
// holds none): a later launch is then a first launch again.
void ReleaseInstanceLock(const std::string& programName);

}  // namespace plat
