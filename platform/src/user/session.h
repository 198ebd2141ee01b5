// The end of a session the program did not ask for (signals, a lost
// display), for the program entry.
#pragma once

namespace plat {

// From here until StopWatchingSessionEnd, SIGTERM, SIGHUP and SIGINT, and an
// exit while the display connection breaks, send WM_ENDSESSION (TRUE) to
// every top-level window, write pending profiles and give up the hand-over
// socket; a signal then ends the process with 0, or 128 + the signal when a
// profile could not be written. A second signal meanwhile ends it at once.
void WatchSessionEnd();
void StopWatchingSessionEnd();

}  // namespace plat
