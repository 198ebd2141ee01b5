// Turns the HZ escapes of the loaded text into GB bytes, in place.
#pragma once

#include <cstdint>

// Every "~{" becomes a space and 0xA0, every "~}" two spaces; between them, up
// to the end of the line, each byte gets its high bit set. The byte count
// never changes, so running it again on decoded text changes nothing.
// Returns 1; with no text it does nothing.
int16_t DecodeHz();
// The same over a stretch of text that starts a line; nothing past it is
// read. The size never changes: returns size.
int32_t DecodeHzStretch(char* text, int32_t size, bool atStart);
// The same with the wider vector instructions when `wide` and the
// processor has them, else the narrower ones: the bytes are the same.
int32_t DecodeHzStretchAs(char* text, int32_t size, bool atStart, bool wide);
