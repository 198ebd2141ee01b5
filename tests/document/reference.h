// The independent reader of the conversion tests (gbk_reference.py, over
// Python's codecs and iconv), and hex helpers for what it exchanges.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/tempdir.h"

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

inline std::string Unhex(const std::string& h) {
    std::string bytes;
    for (size_t i = 0; i + 1 < h.size(); i += 2) bytes += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return bytes;
}

// What the reader makes of each text in code ("utf-8", "big5", "utf-16",
// "utf-16-be", "gb18030"); empty when there is no python3 here.
inline std::vector<std::string> Reference(const std::string& code, const std::vector<std::string>& texts) {
    TempDir dir;
    std::string in;
    for (const std::string& t : texts) in += Hex(t) + "\n";
    const std::string inPath = dir.Write("in.txt", in), outPath = dir.File("out.txt");
    const std::string cmd = "python3 '" ORVANE_TESTS_DIR "/document/gbk_reference.py' " + code + " < '" + inPath +
                            "' > '" + outPath + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    std::vector<std::string> out;
    std::ifstream f(outPath);
    for (std::string line; std::getline(f, line);) out.push_back(Unhex(line));
    return out.size() == texts.size() ? out : std::vector<std::string>{};
}
