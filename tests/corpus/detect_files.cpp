// detect_files: the code the viewer's detection finds for each file named
// on the command line, one line "CODE BIGENDIAN PATH" each (CODE a
// CodeMode number); for the accuracy report of accuracy.py.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "document/detect.h"
#include "document/viewsettings.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream f(argv[i], std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(f), {});
        const bool cut = bytes.size() > static_cast<size_t>(kDetectBytes);
        const int32_t size = cut ? kDetectBytes : static_cast<int32_t>(bytes.size());
        const DetectedCode d = DetectCode(reinterpret_cast<const uint8_t*>(bytes.data()), size, cut, CODE_GB);
        std::printf("%d %d %s\n", d.code, d.bigEndian, argv[i]);
    }
    return 0;
}
