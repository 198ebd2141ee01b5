// Loading a file into the one document block.
#include "document/document.h"

#include <cstring>
#include <string>

#include "document/convert.h"
#include "document/globals.h"
#include "document/hz.h"
#include "document/big5.h"
#include "document/detect.h"
#include "document/gb18030.h"
#include "document/tuning.h"
#include "document/utf16.h"
#include "document/utf8.h"
#include "document/viewsettings.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

constexpr int16_t kMessageBytes = 100;
constexpr char kEllipsis[] = "...";
// Size is a signed 32-bit count that may grow by the newline we append.
constexpr int64_t kLargestFile = INT32_MAX - 1;

// Formats a text whose only conversion is a final %s naming a path into
// the message buffer. A path too long for it keeps its end, which names the
// file, and loses its beginning: "Can't open file ...dir/name.txt".
void FormatWithPath(char (&out)[kMessageBytes], LPCSTR format, LPCSTR path) {
    size_t fixed = std::strlen(format) - 2;  // the format without its "%s"
    size_t room = static_cast<size_t>(kMessageBytes) - 1 - fixed;
    size_t length = std::strlen(path);
    if (length <= room) {
        wsprintf(out, kMessageBytes, format, path);
        return;
    }
    char shortened[kMessageBytes];
    size_t keep = room - (sizeof(kEllipsis) - 1);
    wsprintf(shortened, kMessageBytes, "%s%s", kEllipsis, path + (length - keep));
    wsprintf(out, kMessageBytes, format, shortened);
}

void ReportWithPath(LPCSTR format, LPCSTR path) {
    char text[kMessageBytes];
    FormatWithPath(text, format, path);
    MessageBox(MainWindow, text, path, MB_ICONHAND);
}

void SayNoMemory() { MessageBox(MainWindow, "Can't allocate memory!", "Orvane", MB_ICONHAND); }

int16_t RefuseAllocation() {
    ReleaseDocument();
    SayNoMemory();
    return 0;
}

// Ends the n bytes at t with a newline (unless the last one is one) and a
// NUL; returns the size of the text so ended.
int32_t EndText(LPSTR t, int32_t n) {
    if (n > 0 && t[n - 1] == '\n') {
        t[n] = '\0';
        return n;
    }
    t[n] = '\n';
    t[n + 1] = '\0';
    return n + 1;
}

// The same for the document's text, whose size it stores.
void FinishText(LONG n) { TextDocument.Size = EndText(TextDocument.Text, n); }

// The path of the current document, for reading it again.
std::string OpenedPath;

// The order of the UTF-16 text being converted, settled before its pieces
// are handed out.
bool g_utf16BigEndian = false;

int32_t Utf16InOrder(char* text, int32_t size, bool atStart) {
    return Utf16StretchToGbk(text, size, g_utf16BigEndian, atStart);
}
int32_t Big5Stretch(char* text, int32_t size, bool) { return Big5ToGbk(text, size); }
int32_t Gb18030Stretch(char* text, int32_t size, bool) { return Gb18030ToGbk(text, size); }

// The conversion of a code and where its text may be cut into stretches;
// false for a code whose bytes are taken as they are.
bool ConversionOf(int16_t code, StretchConversion* convert, StretchCut* cut) {
    *cut = CutAfterNewline;
    switch (code) {
    case CODE_HZ: *convert = DecodeHzStretch; return true;
    case CODE_UTF8: *convert = Utf8StretchToGbk; return true;
    case CODE_BIG5: *convert = Big5Stretch; return true;
    case CODE_UTF16:
        *convert = Utf16InOrder;
        *cut = CutAfterUtf16Unit;
        return true;
    case CODE_GB18030: *convert = Gb18030Stretch; return true;
    default: return false;
    }
}

// The text of one code at `from` as GBK bytes at `to` (which may be
// `from`), in pieces side by side when it is big; returns the new size.
// Without opensText the bytes go on a text whose start was converted
// already. UTF-16's order is settled by the text's start.
int32_t ConvertToGbk(int16_t code, const char* from, char* to, int32_t size, bool opensText = true) {
    StretchConversion convert = nullptr;
    StretchCut cut = nullptr;
    if (!ConversionOf(code, &convert, &cut)) {
        if (to != from) std::memmove(to, from, static_cast<size_t>(size));
        return size;
    }
    if (code == CODE_UTF16 && opensText) g_utf16BigEndian = Utf16OrderOf(from, size, Utf16BigEndian != 0);
    return ConvertInPiecesFrom(from, to, size, convert, cut, opensText);
}

// From this size on a whole file is read as its own pages, mapped (the
// layer's rule): a conversion then writes its result to a fresh block, as
// writing those pages in place would take a fault for each one.
constexpr int32_t kConvertIntoFreshBlockBytes = int32_t{2} << 20;

// A page of the file went missing while the text was converted from it.
int16_t g_changedWhileConverted = 0;

// The block a big text is converted into, of room bytes; 0 when none can
// be had. In small pages: a huge page the system must first put together
// (it compacts memory for one) made a converted open of 1 GiB half as slow
// again, measured after the same warming (document_bench).
HGLOBAL FreshTextBlock(DWORD room) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_NOCOMPACT, room); }

// Once the whole text is converted from the file's block into the
// document's: the file's block goes (noting a page it lost), and the
// document's keeps only its first `kept` bytes, the pages past them given
// back.
void TakeConvertedBlock(HGLOBAL source, DWORD kept) {
    if (GlobalFileChanged(source)) g_changedWhileConverted = 1;
    GlobalUnlock(source);
    GlobalFree(source);
    if (kept < GlobalSize(TextDocument.Block) && GlobalReAlloc(TextDocument.Block, kept, 0)) {
        GlobalUnlock(TextDocument.Block);
        TextDocument.Text = static_cast<LPSTR>(GlobalLock(TextDocument.Block));
    }
}

// Converts the text of code into a fresh block of room bytes when it is a
// big block's and one can be had, the old block given back; else in place. Returns
// the new size.
int32_t ConvertDocumentText(int16_t code, DWORD room) {
    const int32_t size = TextDocument.Size;
    HGLOBAL fresh = TextDocument.Block && size >= kConvertIntoFreshBlockBytes ? FreshTextBlock(room) : 0;
    if (!fresh) return ConvertToGbk(code, TextDocument.Text, TextDocument.Text, size);
    HGLOBAL source = TextDocument.Block;
    const char* from = TextDocument.Text;
    TextDocument.Block = fresh;
    TextDocument.Text = static_cast<LPSTR>(GlobalLock(fresh));
    const int32_t n = ConvertToGbk(code, from, TextDocument.Text, size);
    // The room past the text for its ending stays; the pages past a
    // shorter result go back.
    TakeConvertedBlock(source, static_cast<DWORD>(n) + (room - static_cast<DWORD>(size)));
    return n;
}

// A big text in a converted code shows its first page before the whole of
// it is converted: the head, up to a place the code may be cut at, is
// converted at once into the fresh block, and grown while it is too short
// for the first lines to be settled from it; the counting thread converts
// the rest from the file's pages before it counts (BeginCountingLines).
// The file's block stays until then, as the rest is read from it. A cut
// starts a stretch that converts on its own, so the bytes are those of one
// conversion. The head starts at a size that holds the first screens of
// most texts, so that one conversion and one walk over it mostly do, and
// grows by doubling up to a bound past which all is converted at once.
constexpr int32_t kConvertedHeadBytes = int32_t{128} << 10;
constexpr int32_t kLongestConvertedHead = int32_t{16} << 20;

struct ConvertedRest {
    int16_t code = CODE_GB;
    HGLOBAL source = 0;  // the file's bytes
    const char* from = nullptr;
    int32_t size = 0;      // the bytes to convert (for HZ, the text ended)
    int32_t headFrom = 0;  // those the head took
    LPSTR to = nullptr;
    int32_t headTo = 0;  // the head's result
    int32_t made = 0;    // the whole text's size, set by the counting thread
    StretchCut cut = nullptr;
};
// The window's thread's, but for what MakeConvertedRest writes while the
// count's thread runs; the one reads it only once the other is joined.
ConvertedRest g_rest;

int32_t MakeConvertedRest(void* context) {
    auto& r = *static_cast<ConvertedRest*>(context);
    const int32_t n = r.headTo + ConvertToGbk(r.code, r.from + r.headFrom, r.to + r.headTo, r.size - r.headFrom, false);
    if (r.code == CODE_HZ) {
        // The decoded text keeps its size and its newline.
        r.to[n] = '\0';
        r.made = n;
    } else {
        r.made = EndText(r.to, n);
    }
    return r.made;
}

// Converts as much again of the head, up to the next cut; the bytes made
// so far, the same when there is no cut before the end or the bound.
size_t MakeMoreOfTheHead(void* context) {
    auto& r = *static_cast<ConvertedRest*>(context);
    const auto n = static_cast<size_t>(r.size);
    const auto from = static_cast<size_t>(r.headFrom);
    const size_t end = r.cut(r.from, 2 * from, n);
    if (end >= n || end > static_cast<size_t>(kLongestConvertedHead)) return static_cast<size_t>(r.headTo);
    r.headTo += ConvertToGbk(r.code, r.from + from, r.to + r.headTo, static_cast<int32_t>(end - from), false);
    r.headFrom = static_cast<int32_t>(end);
    TextDocument.Size = r.headTo;
    return static_cast<size_t>(r.headTo);
}

void TakeConvertedRest(void* context) {
    auto& r = *static_cast<ConvertedRest*>(context);
    TextDocument.Size = r.made;
    TakeConvertedBlock(r.source, static_cast<DWORD>(r.made) + 1u);  // the text and its NUL
    r = ConvertedRest{};
}

// Converts the head of the document's text of code into a fresh block and
// sets out the rest for the count to make; false, with nothing changed,
// when the text is too small for that (or no block can be had) and is to be
// converted at once.
bool ConvertHeadFirst(int16_t code, TextStillToMake* rest) {
    StretchConversion convert = nullptr;
    StretchCut cut = nullptr;
    const int32_t size = TextDocument.Size;
    if (!ConversionOf(code, &convert, &cut) || !TextDocument.Block || size < kConvertIntoFreshBlockBytes) return false;
    const int64_t want = g_walkTuning.asideHeadBytes > 0 ? g_walkTuning.asideHeadBytes : kConvertedHeadBytes;
    if (want >= size) return false;
    const size_t headFrom = cut(TextDocument.Text, static_cast<size_t>(want), static_cast<size_t>(size));
    if (headFrom >= static_cast<size_t>(size)) return false;
    const DWORD room = static_cast<DWORD>(size) + (code == CODE_HZ ? 1u : 2u);
    HGLOBAL fresh = FreshTextBlock(room);
    if (!fresh) return false;
    auto* to = static_cast<LPSTR>(GlobalLock(fresh));
    const auto head = static_cast<int32_t>(headFrom);
    g_rest = ConvertedRest{code, TextDocument.Block, TextDocument.Text, size, head, to, 0, 0, cut};
    g_rest.headTo = ConvertToGbk(code, TextDocument.Text, to, head);
    TextDocument.Block = fresh;
    TextDocument.Text = to;
    TextDocument.Size = g_rest.headTo;  // made so far; the whole once taken
    TextMadeBy = code;
    ForgetLineIndex();
    rest->ready = static_cast<size_t>(g_rest.headTo);
    rest->bound = room;
    const double ratio = static_cast<double>(g_rest.headTo) / static_cast<double>(head);
    rest->expected = static_cast<size_t>(static_cast<double>(size) * ratio);
    rest->make = MakeConvertedRest;
    rest->more = MakeMoreOfTheHead;
    rest->taken = TakeConvertedRest;
    rest->context = &g_rest;
    return true;
}

// Opens path and finds its length. When either fails the user is told and
// the result is HFILE_ERROR; nothing else has changed.
HFILE OpenMeasured(LPCSTR path, int64_t* length) {
    HFILE file = _lopen(path, OF_READ);
    if (file == HFILE_ERROR) {
        ReportWithPath("Can't open file %s", path);
        return HFILE_ERROR;
    }
    *length = GetFileLength64(file);
    if (*length < 0) {
        _lclose(file);
        ReportWithPath("Can't read file %s", path);
        return HFILE_ERROR;
    }
    return file;
}

// The n bytes just read become the text of the code in use: decoded or
// converted, ended, and counted. A converted code reads the file's bytes
// alone (a newline added first would be half a UTF-16 unit) and is ended
// after; HZ decodes the ended text, as it always has.
void SettleText(LONG n, CountEnded ended) {
    TextMadeBy = CODE_GB;  // these are the file's own bytes again
    if (IsConvertedCode(ViewSettings.CodeUsed)) TextDocument.Size = n;
    else FinishText(n);
    TextStillToMake rest;
    if (ended && ConvertHeadFirst(ViewSettings.CodeUsed, &rest)) {
        TextDocument.LineCount = BeginCountingLines(ended, rest);
        return;
    }
    ConvertTextOnce(ViewSettings.CodeUsed);
    TextDocument.LineCount = BeginCountingLines(ended);
}

}  // namespace

int16_t TextMadeBy = CODE_GB;
int16_t Utf16BigEndian = 0;

void SettleLineCount() {
    if (LinesBeingCounted()) TextDocument.LineCount = FinishCountingLines();
}

void ConvertTextOnce(int16_t code) {
    // The conversion rewrites the text the count may still be reading, and
    // the carriage returns come out as after a count to the end.
    SettleLineCount();
    if (TextMadeBy != CODE_GB || !TextDocument.Text || TextDocument.Size < 0) return;
    if (code == CODE_HZ) {
        // The decoded text keeps its size and its newline; only the NUL
        // after it is the block's own.
        const int32_t size = ConvertDocumentText(CODE_HZ, static_cast<DWORD>(TextDocument.Size) + 1u);
        TextDocument.Text[size] = '\0';
        TextMadeBy = CODE_HZ;
        return;
    }
    if (!IsConvertedCode(code)) return;
    // The converted text is never longer, so the block still has room to
    // end it with a newline and a NUL.
    FinishText(ConvertDocumentText(code, static_cast<DWORD>(TextDocument.Size) + 2u));
    TextMadeBy = code;
    // Line starts noted for the longer text no longer hold.
    ForgetLineIndex();
}

LPCSTR DocumentPath() { return OpenedPath.c_str(); }

namespace {
int16_t g_toldChangedOnDisk = 0;  // for the current document
}  // namespace

void TellIfChangedOnDisk() {
    if (g_toldChangedOnDisk || !TextDocument.Block) return;
    if (!g_changedWhileConverted && !GlobalFileChanged(TextDocument.Block)) return;
    g_toldChangedOnDisk = 1;
    MessageBox(MainWindow, "The file changed on disk; press F5 to read it again", DocumentPath(), MB_ICONEXCLAMATION);
}

void ReleaseDocument() {
    // No counting thread may be reading the block when it goes.
    StopCountingLines();
    g_toldChangedOnDisk = 0;
    g_changedWhileConverted = 0;
    if (TextDocument.Block != 0) {
        GlobalUnlock(TextDocument.Block);
        GlobalFree(TextDocument.Block);
    }
    ForgetLineIndex();
    TextDocument = TextDocumentRecord{};
}

int16_t AllocDocument() {
    int32_t size = TextDocument.Size;
    ReleaseDocument();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size) + 2u);
    if (block == 0) return RefuseAllocation();
    TextDocument.Block = block;
    TextDocument.Size = size;
    TextDocument.Text = static_cast<LPSTR>(GlobalLock(block));
    return 1;
}

namespace {

// Reads the whole file into the document's block, a big one as the file's
// own pages. A text the code rewrites is converted from those pages into a
// fresh block (ConvertDocumentText), so none of them is written.
LONG ReadText(HFILE file, LPSTR text, LONG bytes) { return _hread(file, text, bytes); }

}  // namespace

int16_t OpenDocument(LPCSTR path, CountEnded ended) {
    if (!path) path = "";
    // Nothing has been released yet: a file we cannot open or measure
    // leaves the current document as it was.
    int64_t length = 0;
    HFILE file = OpenMeasured(path, &length);
    if (file == HFILE_ERROR) return 0;
    if (length > kLargestFile) {
        _lclose(file);
        return RefuseAllocation();
    }
    TextDocument.Size = static_cast<int32_t>(length);
    if (!AllocDocument()) {
        _lclose(file);
        return 0;
    }
    LONG n = ReadText(file, TextDocument.Text, TextDocument.Size);
    _lclose(file);
    if (n < 0) {
        // The old document is gone already; keep none rather than bytes
        // that were never read.
        ReleaseDocument();
        ReportWithPath("Can't read file %s", path);
        return 0;
    }
    OpenedPath = path;
    if (ViewSettings.Detect) {
        const DetectedCode found =
            DetectCode(reinterpret_cast<const uint8_t*>(TextDocument.Text), n, false, ViewSettings.CodeUsed);
        ViewSettings.CodeUsed = found.code;
        Utf16BigEndian = found.bigEndian;
    } else {
        Utf16BigEndian = 0;
    }
    SettleText(n, ended);
    char caption[kMessageBytes];
    FormatWithPath(caption, "Tulvex - %s", path);
    SetWindowText(MainWindow, caption);
    TextDocument.Loaded = 1;
    return 1;
}

int16_t ReadDocumentAgain(int16_t code, CountEnded ended) {
    if (!TextDocument.Block || OpenedPath.empty()) return 0;
    // The new bytes go to a block of their own, so that the old text stays
    // whole until the file has been read to its end.
    const std::string path = OpenedPath;
    int64_t length = 0;
    HFILE file = OpenMeasured(path.c_str(), &length);
    if (file == HFILE_ERROR) return 0;
    HGLOBAL block = length > kLargestFile ? 0 : GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(length) + 2u);
    if (block == 0) {
        _lclose(file);
        SayNoMemory();
        return 0;
    }
    auto* text = static_cast<LPSTR>(GlobalLock(block));
    LONG n = ReadText(file, text, static_cast<LONG>(length));
    _lclose(file);
    if (n < 0) {
        GlobalUnlock(block);
        GlobalFree(block);
        ReportWithPath("Can't read file %s", path.c_str());
        return 0;
    }
    const int16_t loaded = TextDocument.Loaded;
    ReleaseDocument();
    TextDocument.Block = block;
    TextDocument.Text = text;
    TextDocument.Loaded = loaded;
    ViewSettings.CodeUsed = code;
    SettleText(n, ended);
    return 1;
}
