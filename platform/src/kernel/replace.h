// Replacing a file as a whole: the new bytes go to a fresh file beside the
// one they replace, which takes its place by rename only once every byte is
// on the disk. Readers see the old file or the new one, never half of one,
// and a failure at any step leaves the old file as it was.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// A replacement being written: an open descriptor on the temporary file, and
// the folder that holds it and the target, which every later step works
// relative to, so no name on the way can be swapped under it.
struct Replacement {
    int fd = -1;
    int folder = -1;          // descriptor of the folder of temporary and target
    std::string temp;         // the temporary's name in that folder
    std::string target;       // the target's name in that folder
    bool madeTarget = false;  // the target was made empty through a link, to go on failure
};

// Creates the temporary for path. A target that is a symbolic link is
// followed by the kernel, and only where the kernel's rule for shared folders
// lets this user follow it, whatever the system's setting: in a folder that
// others may write and that is sticky, only a link of the user's own or of
// the folder's owner. Then the file it names is what gets replaced. The
// temporary has an unpredictable name that fits beside any target name, is
// created exclusively (never through a link another user planted) and
// readable only by its owner until it is in place. Temporaries of this
// pattern that a killed writer left beside the target (ours, older than a
// minute) are removed first. Fails (false, errno set) when the target exists
// and is not a regular file, or is a link that may not be followed (EACCES).
bool BeginReplacement(const std::string& path, Replacement* r);

// Gives the temporary the old file's mode (and owner and group where this
// process may), flushes it to the disk, renames it over the target and
// flushes the folder. The descriptor is closed in every case; on failure the
// temporary is removed and the target is left as it was.
bool FinishReplacement(Replacement* r);

// Closes and removes the temporary; the target stays as it was.
void AbandonReplacement(Replacement* r);

// The whole of the above for bytes already in memory.
bool ReplaceFileAtomically(const std::string& path, const char* data, size_t size);

}  // namespace plat
