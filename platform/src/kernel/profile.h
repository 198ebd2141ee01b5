// The reader and editor of a profile's text, on a text in memory: what the
// profile calls do to a file's text once it is read, so the parser can be
// tried on texts without a file.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace plat {

// The value of key in section, section and key matched without regard to
// case, the first of each winning; false when either is missing.
bool ProfileTextValue(std::string_view text, std::string_view section, std::string_view key, std::string* value);

// The number a value reads as: an optional sign and the leading digits,
// taken modulo 65536; the default for an empty value.
UINT ProfileNumber(const std::string& value, int16_t defaultValue);

// One edit, as WritePrivateProfileString makes it: the key set to value,
// the key removed (value null), or the whole section removed (key null). The
// text ends with a line end, as every text read from a file does.
void ProfileTextEdit(std::string* text, LPCSTR section, LPCSTR key, LPCSTR value);

}  // namespace plat
