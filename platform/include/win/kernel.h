// KERNEL operations of the layer, under their Windows names.
//
// Sizes and offsets of memory blocks and files are 32-bit; a block may be far
// larger than 64 KB. Nothing here throws or aborts on a shortage: an
// allocation that cannot be satisfied returns 0 like any other failure.
#pragma once

#include <cstdarg>

#include "win/types.h"

WIN_API_BEGIN

#ifndef WINAPI_C
#define WINAPI_C extern "C"
#endif

// ---------------------------------------------------------------- global memory
// Blocks never actually move, but a caller must still lock a block to reach
// its bytes; the lock count is kept so unbalanced locking is visible.
// A big block is given huge pages where the system has them; with
// GMEM_NOCOMPACT it keeps to small pages, which the system need not compact
// memory to find.
WINAPI_C HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Resizes a block, keeping its bytes (and zero-filling growth with
// GMEM_ZEROINIT). A locked block is resized too; its pointer may change.
// Returns the same handle, or 0 with the block left as it was.
WINAPI_C HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
// Pointer to the first byte, adding one lock; nullptr for a bad handle.
WINAPI_C LPVOID GlobalLock(HGLOBAL block);
// Removes one lock. Nonzero while the block stays locked, 0 once unlocked.
WINAPI_C BOOL GlobalUnlock(HGLOBAL block);
// 0 on success, the handle itself when it was not a live block.
WINAPI_C HGLOBAL GlobalFree(HGLOBAL block);
// Byte count asked for at allocation (or the last resize); 0 for a bad handle.
WINAPI_C DWORD GlobalSize(HGLOBAL block);
// Layer extension: TRUE once a page of the file whose bytes the block holds
// went missing from the file while the block lived (the file was cut short
// or rewritten shorter); the block reads zeros there. FALSE otherwise and
// for a bad handle.
WINAPI_C BOOL GlobalFileChanged(HGLOBAL block);
// Low byte: the lock count (saturating at 255). Bad handle: GMEM_INVALID_HANDLE.
WINAPI_C UINT GlobalFlags(HGLOBAL block);
inline constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

// ---------------------------------------------------------------- local memory
// Local blocks are handles like global ones; LocalLock reaches the bytes.
WINAPI_C HLOCAL LocalAlloc(UINT flags, UINT bytes);
WINAPI_C LPVOID LocalLock(HLOCAL block);
WINAPI_C BOOL LocalUnlock(HLOCAL block);
WINAPI_C HLOCAL LocalFree(HLOCAL block);
WINAPI_C UINT LocalSize(HLOCAL block);

// ---------------------------------------------------------------- files
// Paths are byte strings passed to the system unchanged. A directory is not a
// file: opening one fails.
#pragma pack(push, 1)
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[128];
};
#pragma pack(pop)
typedef OFSTRUCT* LPOFSTRUCT;

// Mode: OF_READ, OF_WRITE or OF_READWRITE (sharing bits are ignored).
WINAPI_C HFILE _lopen(LPCSTR path, int16_t mode);
// Creates or truncates a file for writing; attribute 0 is a normal file.
WINAPI_C HFILE _lcreat(LPCSTR path, int16_t attribute);
// Reads and writes return the byte count, or HFILE_ERROR (as UINT 0xFFFF for
// the 16-bit forms). A read stops early only at the end of the file.
WINAPI_C UINT _lread(HFILE file, LPVOID buffer, UINT bytes);
WINAPI_C LONG _hread(HFILE file, LPVOID buffer, LONG bytes);
// Layer extension: _hread for a caller that will rewrite the bytes it reads.
// _hread of a whole file into a big block maps the file's pages there, and
// a page written becomes the block's own one fault at a time; this one
// always copies the bytes, which costs less when most pages will change.
WINAPI_C LONG _hreadcopy(HFILE file, LPVOID buffer, LONG bytes);
WINAPI_C UINT _lwrite(HFILE file, const void* buffer, UINT bytes);
WINAPI_C LONG _hwrite(HFILE file, const void* buffer, LONG bytes);
// Origin 0 start, 1 current, 2 end. New position, or HFILE_ERROR when the
// file cannot seek or the position would not fit a LONG (the position is
// then left where it was).
WINAPI_C LONG _llseek(HFILE file, LONG offset, int16_t origin);
// 0 on success, HFILE_ERROR for a handle that is not open.
WINAPI_C HFILE _lclose(HFILE file);
// OF_EXIST tests for a file and leaves nothing open (returns 1 when it is
// there); OF_CREATE creates or truncates; OF_DELETE removes. szPathName gets
// the path as given (cut to fit), nErrCode an errno-style reason on failure.
WINAPI_C HFILE OpenFile(LPCSTR path, LPOFSTRUCT info, UINT style);
// Layer extension: the whole length of an open file without moving its read
// position, in 64 bits, so a caller can tell a file too large for a LONG from
// a file whose length cannot be found (-1: not seekable or not open).
WINAPI_C int64_t GetFileLength64(HFILE file);
// Layer extension: the processors this process may run on (its CPU
// affinity), at least 1. Work shared among threads takes no more than this.
WINAPI_C UINT GetUsableProcessorCount(void);
// The processor the calling thread runs on at this instant (0 when that
// cannot be told).
WINAPI_C DWORD GetCurrentProcessorNumber(void);
// Layer extension: moves the calling thread to the processor `step` places
// after processor `from` among those it may use, counted round (a whole
// round comes back to from), and leaves it free to run on any of them from
// there. A team of threads that each take their own step from the
// processor of the thread that started them is spread from its first
// instant: some systems start every new thread on its creator's processor
// and leave it waiting there for tens of milliseconds while others are
// idle. Returns the processor the thread moved to; step 0, or a move the
// system refuses, leaves it where it is and returns that processor.
WINAPI_C DWORD MoveToProcessorAfter(DWORD from, UINT step);
// Layer extension: a file written to take the place of path as a whole. The
// handle is an empty new file beside path (path itself is untouched) that
// reads, writes and seeks like any other. CommitReplacementFile puts it in
// place of path in one step, so that no reader ever sees it half-written:
// a symlinked path is followed and the file it names is replaced, and the
// new file keeps the old one's mode and, where this process may, its owner.
// It closes the handle and returns 0, or HFILE_ERROR with path left as it
// was. _lclose without a commit drops the new file. Opening fails when path
// names something that is not a regular file (a folder, a device).
WINAPI_C HFILE OpenReplacementFile(LPCSTR path);
WINAPI_C HFILE CommitReplacementFile(HFILE file);

// ---------------------------------------------------------------- strings
WINAPI_C int16_t lstrlen(LPCSTR s);  // 0 for nullptr; saturates at 32767
WINAPI_C LPSTR lstrcpy(LPSTR dst, LPCSTR src);
WINAPI_C LPSTR lstrcat(LPSTR dst, LPCSTR src);
WINAPI_C int16_t lstrcmpi(LPCSTR a, LPCSTR b);
// Bounded formatting: never writes more than bufSize bytes and always ends
// the text with a NUL (for bufSize >= 1); returns the length stored.
// Conversions: %d %i %u %x %X %c %s %% with width, '0' and '-' flags; an 'l'
// before d/i/u/x/X takes a 32-bit LONG/DWORD argument, otherwise an int.
// A null %s prints nothing.
WINAPI_C int16_t wsprintf(LPSTR buf, int16_t bufSize, LPCSTR format, ...);
WINAPI_C int16_t wvsprintf(LPSTR buf, int16_t bufSize, LPCSTR format, va_list args);

// ---------------------------------------------------------------- the code page
// The code the program's text is in, which typed and pasted text is turned
// into: 1252 (single bytes, the default), 936 (GBK: lead bytes 0x81..0xFE)
// or 20936 (GB2312: lead bytes 0xA1..0xFE). A double-byte character is its
// lead byte, then its trail byte.
enum : UINT { CP_WESTERN = 1252, CP_GBK = 936, CP_GB2312 = 20936 };
WINAPI_C UINT GetACP(void);
// Layer extension: the program says which code its text is in, as a
// Chinese edition of the system was set up for one; FALSE (and no change)
// for any other number.
WINAPI_C BOOL PlatformSetCodePage(UINT codePage);
// Whether b leads a double-byte character in the code page in use.
WINAPI_C BOOL IsDBCSLeadByte(BYTE b);

// ---------------------------------------------------------------- modules
// Full path of a module's file, cut to fit. 0, and any module handle not
// made by GetModuleOfAddress (such as the program's instance handle), name
// the program. Returns the length stored, 0 for a handle that is no module.
WINAPI_C int16_t GetModuleFileName(HMODULE module, LPSTR buf, int16_t bufSize);
// Layer extension: the module (program or shared library) whose code or data
// holds addr, so a library can find the folder it was loaded from. nullptr
// names the program. The handle stays valid for the life of the process.
WINAPI_C HMODULE GetModuleOfAddress(const void* addr);

// Procedure instances are identities on this platform: every procedure
// already reaches its own data.
WINAPI_C FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
WINAPI_C void FreeProcInstance(FARPROC proc);

// Prints the message to stderr and ends the process at once (exit code 3).
WINAPI_C [[noreturn]] void FatalAppExit(UINT action, LPCSTR message);

// ---------------------------------------------------------------- profiles
// A file named without a '/' lives in the per-user configuration folder
// ($XDG_CONFIG_HOME, else ~/.config); any other path is used as given.
// Section and key names match without regard to case.
//
// GetPrivateProfileInt: a missing file, section or key, or an empty value,
// gives the default. Otherwise leading blanks are skipped, an optional sign
// and the leading decimal digits are read, and the result is taken modulo
// 65536 ("-1" reads as 65535, "12ab" as 12); a value with no leading digit
// reads as 0.
WINAPI_C UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int16_t defaultValue, LPCSTR file);
// Copies the value (or the default) into buf, cut to fit; returns its length.
WINAPI_C int16_t GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buf, int16_t bufSize,
                                         LPCSTR file);
// Sets one key and keeps every other line of the file; creates the section,
// the file and the configuration folder as needed. A null value removes the
// key, a null key the whole section. Writes are gathered in memory and the
// reads of this process see them; the file is replaced as a whole, once,
// when section, key and value are all null (the flush; a null file too
// flushes every file) and at process exit, so it is never seen half-written.
// The flush returns 0 when the file could not be replaced, leaving the old
// file as it was. A file that is not a regular file reads as missing and is
// never replaced.
WINAPI_C BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// Layer extension: the path of a file that keeps a program's state between
// runs, what is no setting and may be lost without harm (the window's place,
// the recent files): <state folder>/<program>/<file>, the state folder being
// $XDG_STATE_HOME, else ~/.local/state. Missing folders are made (0700).
// Returns the length stored, or 0 (buf empty) when either folder is not the
// user's own (owned by the user, writable by nobody else) or cannot be made,
// a name holds a '/', or the path does not fit: the program then keeps no
// state. The file is read and written with the profile functions above.
WINAPI_C int16_t GetStateFilePath(LPCSTR program, LPCSTR file, LPSTR buf, int16_t bufSize);

// ---------------------------------------------------------------- instances
// Takes a per-user lock named after the program that lasts as long as this
// process. FALSE when another live process holds it, i.e. a previous
// instance runs; TRUE otherwise (also when no lock can be made at all, so a
// broken runtime folder never keeps the program from starting). Calling it
// again in the same process returns TRUE.
WINAPI_C BOOL PlatformAcquireInstanceLock(LPCSTR programName);

WIN_API_END
