// Find: the common find dialog, modeless over the main window, and the
// searches it and the keys ask for. A hit becomes the selection band over
// its cells, so the copy commands take it like any band; the view moves only
// when the hit's line is not in view, and then puts it a third of the way
// down.
#include "find.h"

#include <cstring>
#include <string>

#include "cliptext.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/search.h"
#include "document/viewsettings.h"
#include "mainwnd.h"
#include "selection.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

FindStateRecord FindState{0, 0, {}, "", -1, 0, 0, -1, nullptr, 0, 0};

namespace {

// The string and case the hit, its rank and the count belong to.
char HitWhat[sizeof FindState.What] = "";
bool HitCase = false;

bool SameText() {
    return FindState.Text == TextDocument.Text && FindState.Size == TextDocument.Size &&
           FindState.Rule == LayoutRuleKey();
}

void NoteText() {
    FindState.Text = TextDocument.Text;
    FindState.Size = TextDocument.Size;
    FindState.Rule = LayoutRuleKey();
}

// The display line that holds offset: the last line that starts at or
// before it. LineOffset grows with the line number, and is quick from the
// lines the count noted, so a halving search finds it.
int32_t LineOfOffset(int32_t offset) {
    int32_t lo = 0, hi = TextDocument.LineCount - 1;
    if (hi < 0) return 0;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (LineOffset(mid) <= offset) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

int16_t Clamp16(int64_t v) {
    if (v < INT16_MIN) return INT16_MIN;
    if (v > INT16_MAX) return INT16_MAX;
    return static_cast<int16_t>(v);
}

// Pixels from the line's first cell to the hit's first cell and to the end
// of its last one on this display line (a hit cut by the width ends there).
void HitCells(HWND hwnd, int32_t lineStart, int32_t* left, int32_t* right) {
    char line[kLineBufferBytes];
    const int16_t n = ExtractLine(line, lineStart);
    const auto* bytes = reinterpret_cast<const unsigned char*>(line);
    const bool gbk = IsGbkText(ViewSettings.CodeUsed);
    const int32_t from = FindState.HitOffset - lineStart;
    const int32_t to = from + FindState.HitLength;
    HDC dc = GetDC(hwnd);
    int32_t pen = 0;
    *left = *right = 0;
    for (int32_t k = 0; k < n && k < to;) {
        if (k == from) *left = pen;
        bool pair = false;
        pen += CellAdvance(dc, bytes + k, gbk, &pair);
        k += pair ? 2 : 1;
        *right = pen;
    }
    ReleaseDC(hwnd, dc);
}

void ShowHit(HWND hwnd) {
    const ViewGeometryRecord& g = ViewGeometry;
    const int32_t line = LineOfOffset(FindState.HitOffset);
    const int32_t page = VisibleLines();
    if (line < g.VScrollPos || line >= g.VScrollPos + page) ScrollToLine(hwnd, line - page / 3);
    int32_t left = 0, right = 0;
    HitCells(hwnd, LineOffset(line), &left, &right);
    // Across, the hit is brought in from the side when it lies outside.
    int32_t x = int32_t{g.CharWidth} * (1 - g.HScrollPos);
    if (x + left < 0 || x + right > g.ClientWidth) {
        ScrollToColumn(hwnd, left / g.CharWidth);
        UpdateWindow(hwnd);
        x = int32_t{g.CharWidth} * (1 - g.HScrollPos);
    }
    const int64_t top = (int64_t{line} - g.VScrollPos) * g.LineHeight;
    RECT band{Clamp16(x + left), Clamp16(top), Clamp16(x + right), Clamp16(top + g.LineHeight)};
    SetSelection(hwnd, &band);
}

void ShowCount() {
    if (!FindState.Dialog || !IsWindow(FindState.Dialog)) return;
    char text[48];
    wsprintf(text, sizeof text, "%ld of %ld", static_cast<LONG>(FindState.HitRank),
             static_cast<LONG>(FindState.HitTotal));
    SetDlgItemText(FindState.Dialog, IDC_FINDCOUNT, text);
}

void CannotFind(HWND hwnd, const SearchKey& key) {
    // The string is in the code in use; the box shows UTF-8.
    std::string text = "Cannot find \"";
    const bool gbk = IsGbkText(ViewSettings.CodeUsed);
    const auto* b = reinterpret_cast<const unsigned char*>(key.bytes);
    for (int32_t i = 0; i < key.length; ++i) {
        const bool pair = b[i] >= 0x80 && i + 1 < key.length;
        AppendCharacter(text, b[i], pair ? b[i + 1] : 0, pair, gbk);
        if (pair) ++i;
    }
    text += "\"";
    HWND owner = FindState.Dialog && IsWindow(FindState.Dialog) ? FindState.Dialog : hwnd;
    MessageBox(owner, text.c_str(), "Find", MB_OK | MB_ICONINFORMATION);
}

void Search(HWND hwnd, bool down, bool matchCase) {
    const SearchKey key{FindState.What, static_cast<int32_t>(std::strlen(FindState.What)), matchCase};
    if (key.length == 0) return;
    if (!TextDocument.Loaded) {
        CannotFind(hwnd, key);
        return;
    }
    // The search reads the whole text, and the hit's line and the count of
    // hits are the whole count's.
    AwaitLineCount(MainWindow);
    if (!SameText()) ForgetLastHit();
    const bool sameKey = std::strcmp(HitWhat, FindState.What) == 0 && HitCase == matchCase;
    const int32_t last = sameKey ? FindState.HitOffset : -1;
    // Without a last hit the search starts at the top line of the view.
    int32_t from = last >= 0 ? last : LineOffset(ViewGeometry.VScrollPos);
    if (last >= 0 && down) from = last + FindState.HitLength;
    const int32_t hit = down ? FindForward(key, from) : FindBackward(key, from);
    if (hit < 0) {
        CannotFind(hwnd, key);
        return;
    }
    if (!sameKey || FindState.HitTotal < 0) FindState.HitTotal = CountHits(key, 0, TextDocument.Size);
    // The rank follows from the last one by the hits in between.
    if (last < 0) FindState.HitRank = CountHits(key, 0, hit + 1);
    else if (down) FindState.HitRank += CountHits(key, last + 1, hit + 1);
    else FindState.HitRank -= CountHits(key, hit + 1, last + 1);
    FindState.HitOffset = hit;
    FindState.HitLength = key.length;
    std::memcpy(HitWhat, FindState.What, sizeof HitWhat);
    HitCase = matchCase;
    NoteText();
    ShowHit(hwnd);
    ShowCount();
}

void OpenFindDialog(HWND hwnd) {
    FINDREPLACE& fr = FindState.Request;
    const DWORD kept = fr.lStructSize ? (fr.Flags & (FR_DOWN | FR_MATCHCASE)) : FR_DOWN;
    fr = FINDREPLACE{};
    fr.lStructSize = FINDREPLACE_SIZE_16;
    fr.hwndOwner = hwnd;
    HRSRC found = FindResource(ProgramInstance, "FindText16", MAKEINTRESOURCE(RT_DIALOG));
    fr.hInstance = found ? LoadResource(ProgramInstance, found) : 0;
    fr.Flags = kept | (fr.hInstance ? DWORD{FR_ENABLETEMPLATEHANDLE} : DWORD{0});
    fr.lpstrFindWhat = FindState.What;
    fr.wFindWhatLen = sizeof FindState.What;
    FindState.Message = RegisterWindowMessage(FINDMSGSTRING);
    FindState.Dialog = FindText(&fr);
    // The template is the dialog's now: it was read as the dialog was built.
    if (fr.hInstance) FreeResource(fr.hInstance);
    fr.hInstance = 0;
    fr.Flags &= ~FR_ENABLETEMPLATEHANDLE;
}

}  // namespace

void ForgetLastHit() {
    FindState.HitOffset = -1;
    FindState.HitLength = 0;
    FindState.HitRank = 0;
    FindState.HitTotal = -1;
    HitWhat[0] = '\0';
    FindState.Text = nullptr;
}

void OnFindCommand(HWND hwnd) {
    if (FindState.Dialog && IsWindow(FindState.Dialog)) {
        SetFocus(FindState.Dialog);
        return;
    }
    OpenFindDialog(hwnd);
}

void OnFindAgain(HWND hwnd, bool down) {
    if (FindState.What[0] == '\0') {
        OnFindCommand(hwnd);
        return;
    }
    Search(hwnd, down, (FindState.Request.Flags & FR_MATCHCASE) != 0);
}

LRESULT OnFindMessage(HWND hwnd, LPARAM lParam) {
    const auto* fr = static_cast<const FINDREPLACE*>(PlatformLParamToPointer(lParam));
    if (!fr) return 0;
    if (fr->Flags & FR_DIALOGTERM) {
        FindState.Dialog = 0;
        return 0;
    }
    if (fr->Flags & FR_FINDNEXT) Search(hwnd, (fr->Flags & FR_DOWN) != 0, (fr->Flags & FR_MATCHCASE) != 0);
    return 0;
}

BOOL FindDialogMessage(MSG* msg) {
    return FindState.Dialog && IsWindow(FindState.Dialog) && IsDialogMessage(FindState.Dialog, msg);
}
