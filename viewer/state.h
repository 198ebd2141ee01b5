// What the viewer keeps between runs that is no choice of the user's: the
// window's place, the recent files and where the reader was in each. It
// lives in a file of its own beside nothing else ("state.ini" in the user's
// state folder), so "Orvane.ini" keeps its ten keys. Losing it costs only
// the memory of the last session: a file that cannot be read reads as
// empty, one that cannot be written is left as it was.
#pragma once

#include <cstdint>

#include "win/types.h"

inline constexpr int16_t kRecentFiles = 9;
// Paths longer than this are shown but not remembered.
inline constexpr int16_t kStatePathBytes = 4096;

struct RecentFileRecord {
    char Path[kStatePathBytes];  // absolute, as it was opened
    int32_t TopLine;             // the display line at the top of the window
    int16_t Code;                // a CodeMode
};

struct SessionStateRecord {
    BOOL HasPlacement;  // the rectangle below was read or taken from the window
    RECT NormalRect;    // the main window when neither maximised nor minimised
    BOOL Maximised;
    int16_t RecentCount;
    RecentFileRecord Recent[kRecentFiles];  // the newest first
    BOOL FirstIsShown;                      // Recent[0] is the document in the window
    int16_t OpenFilter;                     // the open dialog's filter last used, from 1; 0: none yet
    char OpenFolder[kStatePathBytes];       // the folder of the file last chosen there
};
extern SessionStateRecord SessionState;

// Reads the state file; whatever cannot be read stays empty.
void LoadState();
// Writes the whole record in one replacement of the file. FALSE when it
// could not be written (the old file, if any, is left whole).
BOOL SaveState();

// The main window is going: its placement is kept for the next run.
void KeepWindowPlacement(HWND hwnd);
// Gives the main window its remembered placement and shows it: maximised
// or at its rectangle. FALSE (nothing done) when none is remembered.
BOOL RestoreWindowPlacement(HWND hwnd, int16_t cmdShow);

// The absolute folder of a path into folder (kStatePathBytes); empty when
// it has none that can be kept.
void FolderOf(LPCSTR path, char* folder);

// The entry of the recent list for that path, or nullptr.
const RecentFileRecord* FindRecent(LPCSTR path);
// The file was opened: it becomes the first entry, an older one of the same
// path folded into it, the tenth falling off. It is the shown document now.
void RememberOpened(LPCSTR path);
// The shown document's top line and code, noted in its entry before it
// goes or the state is written; nothing without a document.
void NoteShownPlace();
