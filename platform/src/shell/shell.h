// The shell part of the layer, for the program entry.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace plat {

// The local file that a file:// address names ("file:///tmp/a%20b" is
// "/tmp/a b"); false for any other text, or an address of another host.
bool LocalPathOfFileUrl(const std::string& text, std::string* path);
// Gives the files to the first top-level window that accepts them, as a
// WM_DROPFILES without a point, and asks the window manager to bring that
// window to the front. False when no window accepts files.
bool HandFilesToWindow(const std::vector<std::string>& files);

// The running instance listens for the file of a later launch, from this
// user only, until StopListening. Nothing happens when it cannot listen.
void ListenForLaterLaunches(const std::string& programName);
void StopListening();
// A later launch hands its command line (a path, made absolute against the
// working folder) to the running instance and waits briefly for it to be
// taken. False when nobody took it.
bool HandOverToRunningInstance(const std::string& programName, const std::string& commandLine);

}  // namespace plat
