// Registers and removes fonts from inside a library of its own.
#include "win/gdi.h"

extern "C" __attribute__((visibility("default"))) int16_t CallerAddFont(const char* file) {
    return AddFontResource(file);
}
extern "C" __attribute__((visibility("default"))) int16_t CallerRemoveFont(const char* file) {
    return RemoveFontResource(file);
}
