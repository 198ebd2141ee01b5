// The shell part of the layer, for the program entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace plat {

// The local file that a file: address names, its escapes undone byte for
// byte ("file:///tmp/a%20b" is "/tmp/a b", "%D6%D0" the two bytes of a GBK
// name), never read as text. False for any other text, an address of
// another host, a broken escape, or a path that would hold a NUL.
bool LocalPathOfFileUrl(std::string_view text, std::string* path);
// The local files of a drop's text/uri-list (lines of addresses, comments
// skipped), in their order; addresses that name no local file are left out.
std::vector<std::string> LocalFilesOfUriList(std::string_view list);
// Gives the files to the first top-level window that accepts them, as a
// WM_DROPFILES without a point, and asks the window manager to bring that
// window to the front (with no files, only that). False when no window
// accepts files. The files of a hand-over are sent (the window handles them
// before the call returns); a drop from the desktop is posted.
bool HandFilesToWindow(const std::vector<std::string>& files, bool handOver);

// A hand-over message as the running instance reads it: the sender's
// display, a NUL, then an absolute path without a NUL, or nothing (only the
// window to the front). False for a message of another display (or when
// this instance has none), a relative path, or one too long.
bool ReadHandOver(std::string_view message, std::string_view display, std::string* path);

// The running instance listens for the files of later launches, from this
// user and this display only, until StopListening. Nothing happens when it
// cannot listen, or has no display of its own that a launch could share.
void ListenForLaterLaunches(const std::string& programName);
// Stops listening, removes the socket, and gives up the instance lock taken
// as the first instance, so a launch from then on starts as the first.
void StopListening();
// A window has begun to accept files: files waiting for one go to it.
void HandOverWindowReady();
// A later launch hands its command line (a path, made absolute against the
// working folder; empty to bring the running window to the front) to the
// running instance, and waits at most five seconds in all for it to be
// taken. False when nobody took it: the launch then starts on its own.
bool HandOverToRunningInstance(const std::string& programName, const std::string& commandLine);

}  // namespace plat
