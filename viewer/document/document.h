// Loading a file into the one text document of the viewer. Its header
// brings the record and the algorithms the loader runs over it.
#pragma once

#include <cstdint>

#include "document/hz.h"
#include "document/layout.h"
#include "document/text.h"
#include "win/types.h"

// Reads the file into memory, makes the code its bytes show the code in use
// while Detect is on (DetectCode), ends the text with a newline and a NUL,
// decodes HZ or converts the text when that is the code in use, counts the lines and
// captions the main window. 1 on success; 0 after telling the user why (a
// file that cannot be opened leaves the current document untouched).
// With ended, a big text's lines are counted aside (BeginCountingLines):
// LineCount then holds the settled lines alone until SettleLineCount.
int16_t OpenDocument(LPCSTR path, CountEnded ended = nullptr);
// Reads the file of the current document again from its path and makes
// code the code in use: the text becomes the file's bytes as they are now,
// decoded or converted by code, with the lines counted again. 1 on
// success. When the file cannot be read again (gone, unreadable, too big
// for memory), the text, the code in use and everything else stay as they
// were, the user is told as Open tells it, and the result is 0. Also 0,
// silently, when there is no document to read again. A count aside of the
// old text is stopped once the new one is read; ended as for OpenDocument.
int16_t ReadDocumentAgain(int16_t code, CountEnded ended = nullptr);
// Waits for a count aside to end and takes its result: LineCount and Width
// become the whole text's. Nothing when none runs.
void SettleLineCount();
// The path the current document was read from; empty when there is none.
LPCSTR DocumentPath();
// Releases the current block, then allocates one of Size + 2 bytes.
int16_t AllocDocument();
// The code whose decoding or conversion made the text out of the file's
// bytes: CODE_GB while the text holds the bytes as read (GB and GBK take
// them as they are; only the count blanks carriage returns). Loading sets
// it back to CODE_GB.
extern int16_t TextMadeBy;
// Nonzero when UTF-16 text without a byte-order mark is read big-endian:
// set by detection at each open of a file whose ASCII shows big-endian
// units; 0 (little-endian) after any other open.
extern int16_t Utf16BigEndian;
// Decodes (HZ) or converts (UTF-8, Big5, UTF-16, GB18030) the document's
// text in place, unless it was decoded or converted already since the
// file was read: a second conversion would take GBK bytes for the file's
// own. The text keeps its final newline and the NUL after it; the lines
// are not counted again here. GB and GBK change nothing.
void ConvertTextOnce(int16_t code);
// Unlocks and frees the block and clears every field.
void ReleaseDocument();
// Tells the user, once per document, when pages of its file went missing
// while it was shown (the file was cut short or rewritten on disk): the
// text reads zeros there until the file is read again.
void TellIfChangedOnDisk();
