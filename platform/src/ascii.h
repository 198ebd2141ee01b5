// ASCII case, as names of classes, resources, faces and drivers compare:
// only the letters A-Z fold, whatever the locale, so no byte of a GB2312 or
// UTF-8 name changes. The one case fold of the layer.
#pragma once

#include <string>
#include <string_view>

namespace plat {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLowered(std::string s) {
    for (char& c : s) c = AsciiLower(c);
    return s;
}

// The same name, letters of either case alike.
inline bool SameAsciiName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

}  // namespace plat
