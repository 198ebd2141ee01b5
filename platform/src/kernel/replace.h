// Replacing a file as a whole: the new bytes go to a fresh file beside the
// one they replace, which takes its place by rename only once every byte is
// on the disk. Readers see the old file or the new one, never half of one,
// and a failure at any step leaves the old file as it was.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// A replacement being written: an open descriptor on the temporary file.
struct Replacement {
    int fd = -1;
    std::string temp;    // the temporary file, beside the target
    std::string target;  // the file it replaces: the path with its links followed
};

// Creates the temporary for path. A symlinked path is followed to the file it
// names, which is what gets replaced. The temporary has an unpredictable name
// that fits beside any target name, is created exclusively (never through a
// link an other user planted) and readable only by its owner until it is in
// place. Temporaries of this pattern that a killed writer left beside the
// target (ours, older than a minute) are removed first. Fails (false, errno
// set) when the target exists and is not a regular file.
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
