// What every fuzz target shares: a private folder for the files it makes,
// and a loud stop when a property that must hold does not.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/tempdir.h"

// One folder for the whole run, removed at exit.
inline const TempDir& FuzzFolder() {
    static TempDir folder;
    return folder;
}

inline std::string FuzzWrite(const char* name, const uint8_t* data, size_t size) {
    return FuzzFolder().Write(name, std::string(reinterpret_cast<const char*>(data), size));
}

// Writes the file beside its place and renames it there: a new file each
// time, as the profile writers make them, so nothing kept of the old one
// can be taken for it.
inline std::string FuzzReplace(const char* name, const std::string& bytes) {
    const std::string temp = FuzzFolder().Write(std::string(name) + ".new", bytes);
    const std::string path = FuzzFolder().File(name);
    if (std::rename(temp.c_str(), path.c_str()) != 0) std::abort();
    return path;
}

// A broken property is a finding like a crash: libFuzzer saves the input.
#define FUZZ_CHECK(cond)                                                                      \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)
