// A drop's text/uri-list and a file: command line, on any bytes: every file
// that comes out is an absolute path without a NUL, short enough for a drop
// handle, and an address written for it, every byte escaped, names the same
// bytes again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "shell/shell.h"

namespace {

std::string Escaped(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (c == '/') {
            url += '/';
            continue;
        }
        url += '%';
        url += kHex[c >> 4];
        url += kHex[c & 15];
    }
    return url;
}

void CheckPath(const std::string& path) {
    FUZZ_CHECK(!path.empty() && path[0] == '/');
    FUZZ_CHECK(path.find('\0') == std::string::npos);
    FUZZ_CHECK(path.size() < 0xFFFF);
    std::string again;
    FUZZ_CHECK(plat::LocalPathOfFileUrl(Escaped(path), &again) && again == path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> files = plat::LocalFilesOfUriList(text);
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    FUZZ_CHECK(files.size() <= lines + 1);
    for (const std::string& f : files) CheckPath(f);
    std::string one;
    if (plat::LocalPathOfFileUrl(text, &one)) CheckPath(one);
    return 0;
}
