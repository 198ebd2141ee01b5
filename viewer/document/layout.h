// Display lines: the text broken into lines of at most BytePerLine columns.
//
// A lead byte starts a two-column character and takes the next byte with
// it, whatever it is; any other byte but the newline is one column. With GB
// and HZ text the lead bytes are 0xA1 and above, with GBK and UTF-8 (which
// is GBK by the time it is laid out) 0x81 to 0xFE. Every operation reads the
// code in use when it is called.
// A line ends at a newline (consumed) or after the character that reaches
// the width (a newline right after it is consumed too). The three operations
// below agree exactly on this layout.
//
// Line numbers and counts are 32-bit so documents of any length can be shown.
// The width is clamped to 1..253 where it is used, so a line always fits the
// 256-byte line buffer and nothing outside the text and its NUL is read.
#pragma once

#include <cstdint>

#include "win/types.h"

// Largest line (in bytes) ExtractLine can write into the caller's buffer,
// including its two closing bytes.
inline constexpr int16_t kLineBufferBytes = 256;

// The width in columns the layout uses for the current BytePerLine.
int32_t LayoutWidth();
// A value that differs whenever the width in use or the lead bytes do:
// a line start found under one key is no line start under another.
int32_t LayoutRuleKey();
// Counts the display lines, replaces each carriage return that is a
// character of its own by a space, and sets TextDocument.Width (8 pixels per
// column of the widest line). On the way it notes where every
// kLineIndexStep-th line starts, so that LineOffset lays out at most that
// many lines wherever it is asked to start. A big text is counted in pieces
// on several threads, all of them finished when it returns; the result is
// the same in every respect.
int32_t CountLines();
// Called on the counting thread when a count aside has ended.
using CountEnded = void (*)();
// Counts the lines as CountLines does, but for a big text only its first
// screens before it returns: their carriage returns blanked, their notes
// taken, TextDocument.Width set for them; the rest is counted on a thread of
// its own, which calls ended there once it is done (not after a stop).
// Returns the lines counted so far: all of them for a small text, or when
// ended is null, and then no count runs aside. While one does, the layout
// operations below see the settled lines alone (LineOffset gives the end of
// them for any line past them) and read no byte beyond them.
int32_t BeginCountingLines(CountEnded ended);
// A text whose bytes past its first `ready` are still to be made (the
// rest of a conversion) when its count begins. The counting thread calls
// make(context) before it counts anything, even when the count is stopped
// meanwhile, since the text must be whole: it writes the rest of the text
// from `ready` on, its final newline and NUL included, within `bound`
// bytes, and returns the whole text's size. Once that thread is joined
// (the count taken or stopped), taken(context) runs on the window's
// thread, which makes the document whole: its Size the made one. The
// window's thread reads none of the bytes from `ready` on meanwhile.
// While the bytes made do not hold the settled lines, more(context) makes
// more of them on the window's thread and returns the new `ready`, or the
// old one when it cannot. When the text is not counted aside after all
// (too small, or the made bytes too few), make and taken run at once.
struct TextStillToMake {
    size_t ready = 0;
    size_t bound = 0;
    size_t expected = 0;  // the whole text's likely size, for the estimate
    int32_t (*make)(void* context) = nullptr;
    size_t (*more)(void* context) = nullptr;
    void (*taken)(void* context) = nullptr;
    void* context = nullptr;
};
int32_t BeginCountingLines(CountEnded ended, const TextStillToMake& rest);
// Whether a count runs aside, its result not yet taken.
bool LinesBeingCounted();
// The window has shown what it shows first: the count aside, which waits
// for this (or a quarter of a second) before it takes the processors and
// the memory map, goes on now. Nothing when none runs.
void LetCountGoOn();
// Whether a count aside still waits for LetCountGoOn.
bool CountWaitsToGoOn();
// Whether that count's thread is done, so taking its result waits for nothing.
bool AsideCountEnded();
// The lines the whole text may be thought to hold until the count aside
// ends, from the settled ones; 0 when none runs.
int32_t EstimatedLineCount();
// Waits for the count aside to end and takes its result: the whole text's
// lines (returned), width and notes, exactly those CountLines gives. -1 when
// none runs.
int32_t FinishCountingLines();
// Stops the count aside and waits for its threads; the notes are dropped
// and the text may still hold carriage returns past the settled lines.
// Nothing when none runs. Whatever frees the text, or counts again, stops it
// first (ForgetLineIndex, CountLines, BeginCountingLines).
void StopCountingLines();
// Byte offset where display line n starts: 0 for n <= 0, Size for any n past
// the last line.
int32_t LineOffset(int32_t n);
// The lead bytes of the code in use, from first to last: a byte in that
// range starts a two-byte character wherever a character starts.
void LeadByteRange(unsigned char* first, unsigned char* last);
// Offset of the display line that lies `lines` display lines after the one
// starting at offset (a line start of the text); never past the end of the
// text. Walking from 0 gives what LineOffset(lines) gives. A paint steps on
// from the line the last one started at with it.
int32_t WalkLines(int32_t offset, int32_t lines);

inline constexpr int32_t kLineIndexStep = 256;
// The line, at or before n, from which LineOffset(n) lays out: a noted one
// while the notes still describe the text and width in use, else 0.
int32_t IndexedLineBefore(int32_t n);
// Drops the notes of line starts. Whatever frees the text or puts another
// in its place calls it: a new text may well land at the same address and
// size, and nothing else would tell the two apart.
void ForgetLineIndex();
// Copies the display line starting at offset into buffer (which must hold
// kLineBufferBytes). Returns its length k; buffer[k] is NUL and buffer[k + 1]
// is a newline when the line consumed one, so the next line starts at
// offset + k + (buffer[k + 1] == '\n').
int16_t ExtractLine(LPSTR buffer, int32_t offset);
