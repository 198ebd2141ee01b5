// The user's choices kept in "Orvane.ini" between runs.
#pragma once

#include <cstdint>

#include "win/types.h"

// The tallest display line, in pixels: scroll positions times the line
// height must stay within the 16-bit coordinates of the layer.
inline constexpr int32_t kMaxLineHeight = INT16_MAX;

// Reads the ten keys and settles the font set against the sets installed.
// 0 when no font set is available at all (the user has been told).
int16_t LoadSettings();
// Writes all ten keys. Returns 1.
int16_t SaveSettings();

// A line spacing read from the file that would make the line height of the
// loaded set leave 1..32767 falls back to the default, since painting
// divides by the line height. Called once the set's height is known.
void SettleLineSpace(int16_t fontHeight);

// The line height of a set of that height with the current spacing, kept
// within 1..32767 whatever the spacing holds.
int16_t ComputeLineHeight(int16_t fontHeight);
