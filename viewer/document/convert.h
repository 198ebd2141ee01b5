// Conversions of the whole text, shared among threads.
//
// A conversion that ends at every line (HZ) or whose characters never hold
// a newline byte (UTF-8, and every code whose trail bytes lie above 0x3F)
// starts afresh after each newline: pieces cut there convert on their own,
// side by side, and the bytes they give, put back together, are the one
// walk's.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts `size` bytes at `text` in place: the result is written over them
// from `text` on, never longer than what was read, and its length returned.
// `atStart` is true for the stretch that opens the text, the only place a
// byte-order mark is dropped.
using StretchConversion = int32_t (*)(char* text, int32_t size, bool atStart);

// The first place at or after `at`, and before `limit`, where a stretch may
// start; `limit` or more when there is none.
using StretchCut = size_t (*)(const char* text, size_t at, size_t limit);

// Right after a newline.
size_t CutAfterNewline(const char* text, size_t at, size_t limit);

// Converts the text with `convert`: in one walk when it is small, else in
// pieces cut by `cut` on as many threads as the process may use. Returns
// the new size.
int32_t ConvertInPieces(char* text, int32_t size, StretchConversion convert, StretchCut cut = CutAfterNewline);

// The same, reading the `size` bytes at `from` and writing the result at
// `to`, which has room for `size` bytes. `from` is only read (it may be a
// file's pages); `to` may be `from`. Without `opensText` the bytes are a
// later stretch of a text, cut where `cut` allows, whose first bytes were
// converted already: no byte-order mark is dropped from them.
int32_t ConvertInPiecesFrom(const char* from, char* to, int32_t size, StretchConversion convert,
                            StretchCut cut = CutAfterNewline, bool opensText = true);

// The same in `pieces` pieces (at most 64; 1 is the one walk), cut at the
// first place `cut` allows from every multiple of `pieceBytes` on.
int32_t ConvertInGivenPieces(char* text, int32_t size, StretchConversion convert, StretchCut cut, int32_t pieces,
                             size_t pieceBytes);
int32_t ConvertInGivenPiecesFrom(const char* from, char* to, int32_t size, StretchConversion convert, StretchCut cut,
                                 int32_t pieces, size_t pieceBytes);
