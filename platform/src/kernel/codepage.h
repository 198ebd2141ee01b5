// Unicode text into the code page in use, for what the keyboard, an input
// method and the clipboard deliver.
#pragma once

#include <string>

namespace plat {

// Appends the bytes of code point cp in the code page in use; false (and
// nothing appended) when the code page has no character for it.
bool EncodeCharacter(char32_t cp, std::string* out);

}  // namespace plat
