// The 16-bit dialog template, read into a record the dialog builder uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace plat {

struct DialogItem {
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    DWORD style = 0;
    std::string className;  // "BUTTON", "EDIT", "STATIC" for the class bytes
    std::string text;       // an ordinal text is kept as "#<number>"
};

struct DialogTemplate {
    DWORD style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;
    std::string className;
    std::string caption;
    WORD pointSize = 0;
    std::string faceName;
    std::vector<DialogItem> items;
};

// False for bytes that end before the template does or that name an unknown
// class byte; nothing is read beyond size.
bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate* out);

}  // namespace plat
