// The right-button menu and what its commands do to the document, the code
// and the font set. The dialogs, the colours and the copies have their own
// files; this one only hands their numbers on.
#include "commands.h"

#include "colordlg.h"
#include "dialogs.h"
#include "dibutil.h"
#include "find.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/viewsettings.h"
#include "mainwnd.h"
#include "qorl.h"
#include "selection.h"
#include "settings.h"
#include "state.h"
#include "win/kernel.h"
#include "win/shell.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/user.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr LPCSTR kUsage =
    "RIGHT click to pop-up the MEMU;\n"
    "click <File/Open> to open a GB or HZ file;\n"
    "click <File/Exit> to exit;\n"
    "drag LEFT mouse button to select an area;\n"
    "click <Copy/to Clipborad> to copy to clipboard;\n"
    "click <Copy/to .DIB file> to copy to a bitmap file;\n"
    "cilck <Codes> to change between GB & HZ.\n"
    "cilck <Fonts> to change between JianTi & FanTi.\n"
    "cilck <Colors> to change Text & Bk colors.\n"
    "cilck <Page> to set line width & line space.\n";

// Each pair is a description and its pattern; the empty string ends the list.
constexpr char kOpenFilter[] = "GuoBiao Files (*.gb)\0*.gb\0HZ Files (*.hz)\0*.hz\0All Files (*.*)\0*.*\0";
constexpr int16_t kOpenFilters = 3;

void Mark(WORD item, bool on) { CheckMenuItem(PopupMenu, item, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

// The Codes items in the order of the codes they choose (CodeMode).
constexpr WORD kCodeItems[] = {IDM_GB, IDM_HZ, IDM_GBK, IDM_UTF8, IDM_BIG5, IDM_UTF16, IDM_GB18030};
constexpr int16_t kCodeCount = static_cast<int16_t>(sizeof kCodeItems / sizeof kCodeItems[0]);

// Exactly one code bears the mark: the one in use, GB for any other value.
void MarkCode() {
    const int16_t code = ViewSettings.CodeUsed >= 0 && ViewSettings.CodeUsed < kCodeCount ? ViewSettings.CodeUsed : int16_t{CODE_GB};
    for (int16_t c = 0; c < kCodeCount; ++c) Mark(kCodeItems[c], c == code);
    // What is typed or pasted into a dialog arrives in the code of the text.
    PlatformSetCodePage(IsGbkText(code) ? CP_GBK : CP_GB2312);
}

// Whether the extension set was loaded by UseExtFonts.
bool ExtFontsLoaded = false;

// The code marked and its fonts at hand, the text left as it is.
void TakeCode(int16_t code) {
    ViewSettings.CodeUsed = code;
    MarkCode();
    if (IsGbkText(code)) UseExtFonts();
}

void OpenAndShow(HWND hwnd, LPCSTR file) {
    // Loading may release the old text before it fails, so the line start
    // the last paint remembered is stale either way.
    ForgetPaintStart();
    ForgetLastHit();
    if (!OpenKnownDocument(file)) return;
    ResizeView(hwnd);
    RepaintView(hwnd);
}

// Each recent file is an item "&1 path" ... "&9 path", the current one
// first; a file that is gone is gray. The list is built as the menu opens,
// so it shows what the disk holds then.
void FillRecentMenu() {
    HMENU file = GetSubMenu(PopupMenu, 0);
    HMENU recent = GetSubMenu(file, kRecentMenuPosition);
    if (!recent) return;
    while (GetMenuItemCount(recent) > 0) DeleteMenu(recent, 0, MF_BYPOSITION);
    for (int16_t i = 0; i < SessionState.RecentCount; ++i) {
        const char* path = SessionState.Recent[i].Path;
        // A '&' of the path is shown as itself, not as a key mark.
        char number[8];
        wsprintf(number, sizeof number, "&%d ", i + 1);
        std::string text = number;
        for (const char* p = path; *p; ++p) {
            if (*p == '&') text += '&';
            text += *p;
        }
        std::error_code error;
        const bool gone = !std::filesystem::exists(path, error);
        AppendMenu(recent, gone ? MF_GRAYED : 0, static_cast<UINT>(IDM_RECENT_FIRST + i), text.c_str());
    }
    EnableMenuItem(file, kRecentMenuPosition, MF_BYPOSITION | (SessionState.RecentCount ? 0 : MF_GRAYED));
}

void RecentCommand(HWND hwnd, int16_t index) {
    if (index < 0 || index >= SessionState.RecentCount) return;
    // The entry moves when it is opened; the path must outlive that.
    std::string path = SessionState.Recent[index].Path;
    ClearSelection(hwnd);
    OpenAndShow(hwnd, path.c_str());
}

// The dialog starts in the folder of the file shown, else in the one the
// last choice came from, with the filter last used.
void OpenCommand(HWND hwnd) {
    char file[256] = "";
    char folder[kStatePathBytes] = "";
    if (TextDocument.Loaded && DocumentPath()) FolderOf(DocumentPath(), folder);
    else lstrcpy(folder, SessionState.OpenFolder);
    OPENFILENAME ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_16;
    ofn.hwndOwner = MainWindow;
    ofn.lpstrFilter = kOpenFilter;
    ofn.nFilterIndex = SessionState.OpenFilter >= 1 && SessionState.OpenFilter <= kOpenFilters
                           ? static_cast<DWORD>(SessionState.OpenFilter)
                           : 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileName(&ofn)) return;
    if (ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= kOpenFilters)
        SessionState.OpenFilter = static_cast<int16_t>(ofn.nFilterIndex);
    FolderOf(file, SessionState.OpenFolder);
    OpenAndShow(hwnd, file);
}

void FitWindowCommand(HWND hwnd) {
    ViewGeometry.FitWindow = ViewGeometry.FitWindow ? FALSE : TRUE;
    MarkFitWindow();
    if (ViewGeometry.FitWindow) ResizeView(hwnd);
}

// F5: the shown file read again in the code in use, at the same top line.
void ReloadCommand(HWND hwnd) {
    if (!TextDocument.Loaded) return;
    ClearSelection(hwnd);
    ReadAgainWithCode(hwnd, ViewSettings.CodeUsed);
}

// A set that fails to load hides the document, since its text would be
// drawn with faces that are gone; the set stays the one in use, so that
// shutdown unloads and saves it.
void SwitchFontSet(HWND hwnd, int16_t set) {
    if (ViewSettings.FontUsed == set) return;
    CLEARCHINESEFONTS(ViewSettings.FontUsed);
    if (!INITCHINESEFONTS(set, &FontMetrics)) {
        MessageBox(GetFocus(), "Error init chinese fonts!", "== Error ==", MB_ICONHAND);
        TextDocument.Loaded = 0;
    }
    ViewSettings.FontUsed = set;
    Mark(set == QORL_JIANTI ? IDM_JIANTI : IDM_FANTI, true);
    Mark(set == QORL_JIANTI ? IDM_FANTI : IDM_JIANTI, false);
    RepaintView(hwnd);
}

// Whether choosing code must start again from the file's bytes: a
// converted code reads them, not the text in memory (the count may have
// blanked a carriage return that was half a character); and text that was
// converted, or decoded from HZ, is no longer the bytes another code reads.
// Only GB after HZ keeps the decoded text.
bool NeedsFileBytes(int16_t code) {
    if (!TextDocument.Block) return false;
    if (IsConvertedCode(code) || IsConvertedCode(TextMadeBy)) return true;
    return TextMadeBy == CODE_HZ && code != CODE_GB;
}

void CodeCommand(HWND hwnd, int16_t code) {
    if (NeedsFileBytes(code)) {
        ReadAgainWithCode(hwnd, code);
        return;
    }
    ViewSettings.CodeUsed = code;
    ForgetLastHit();
    MarkCode();
    // Going back to GB leaves decoded text as it is: the bytes of the file
    // are only read again when another code needs them.
    if (IsGbkText(code)) UseExtFonts();
    ConvertTextOnce(code);
    Reflow(hwnd);
}

// Detect only changes what the next open does; choosing a code leaves it.
void DetectCommand() {
    ViewSettings.Detect = ViewSettings.Detect ? 0 : 1;
    Mark(IDM_DETECT, ViewSettings.Detect != 0);
}

// The menu at a point of the client area, as the right button opens it.
void ShowPopupMenu(HWND hwnd, int16_t x, int16_t y) {
    FillRecentMenu();
    POINT pt{x, y};
    ClientToScreen(hwnd, &pt);
    TrackPopupMenu(PopupMenu, TPM_LEFTALIGN | TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
}

// A key stands for its item only while the item can be chosen from the menu.
bool ItemGrayed(WPARAM command) {
    UINT state = GetMenuState(PopupMenu, command, MF_BYCOMMAND);
    return state != 0xFFFF && (state & (MF_GRAYED | MF_DISABLED)) != 0;
}

}  // namespace

int16_t OpenKnownDocument(LPCSTR file) {
    // The shown file's entry keeps where the reader was before it goes.
    NoteShownPlace();
    const RecentFileRecord* known = FindRecent(file);
    const int16_t before = ViewSettings.CodeUsed;
    const int32_t top = known ? known->TopLine : 0;
    if (known) TakeCode(known->Code);
    // The code the reader last saw the file in wins over detection.
    const int16_t detect = ViewSettings.Detect;
    if (known) ViewSettings.Detect = 0;
    const int16_t opened = OpenDocument(file, NoticeLinesCounted);
    ViewSettings.Detect = detect;
    if (!opened) {
        // The text that stays keeps the code it was shown in.
        if (ViewSettings.CodeUsed != before) TakeCode(before);
        return 0;
    }
    // Detect may have made another code the one in use.
    TakeCode(ViewSettings.CodeUsed);
    RememberOpened(file);
    // The next size message holds it to the end of the text.
    ViewGeometry.VScrollPos = top;
    return 1;
}

void UseExtFonts() {
    if (ExtFontsLoaded) return;
    ExtFontsLoaded = INITEXTFONTS() != 0;
}

void ReleaseExtFonts() {
    if (!ExtFontsLoaded) return;
    CLEAREXTFONTS();
    ExtFontsLoaded = false;
}

int16_t ReadAgainWithCode(HWND hwnd, int16_t code) {
    if (!ReadDocumentAgain(code, NoticeLinesCounted)) return 0;
    ForgetLastHit();
    TakeCode(code);
    // The top line stays where it is while the text still has it; the size
    // message brings it within the new range.
    ForgetPaintStart();
    SetViewMetrics();
    ResizeView(hwnd);
    RepaintView(hwnd);
    return 1;
}

void ShowUsage(HWND owner) { MessageBox(owner, kUsage, "Orvane v1.31", MB_ICONINFORMATION); }

void LoadPopupMenu() {
    LoadedMenu = LoadMenu(ProgramInstance, "PopMenu");
    PopupMenu = GetSubMenu(LoadedMenu, 0);
    MarkCode();
    MarkFitWindow();
    Mark(IDM_DETECT, ViewSettings.Detect != 0);
    // A set the library did not find stays gray for the whole run.
    if (ViewSettings.FontUsed == QORL_JIANTI) {
        Mark(IDM_JIANTI, true);
        if (FanTiAvailable) Mark(IDM_FANTI, false);
        else EnableMenuItem(PopupMenu, IDM_FANTI, MF_BYCOMMAND | MF_GRAYED);
    } else {
        Mark(IDM_FANTI, true);
        if (JianTiAvailable) Mark(IDM_JIANTI, false);
        else EnableMenuItem(PopupMenu, IDM_JIANTI, MF_BYCOMMAND | MF_GRAYED);
    }
}

void DestroyPopupMenus() {
    // Destroying the loaded menu takes its pop-ups with it, so the second
    // test usually finds nothing left.
    if (LoadedMenu && IsMenu(LoadedMenu)) DestroyMenu(LoadedMenu);
    LoadedMenu = 0;
    if (PopupMenu && IsMenu(PopupMenu)) DestroyMenu(PopupMenu);
    PopupMenu = 0;
}

LRESULT OnRButtonDown(HWND hwnd, LPARAM lParam) {
    ShowPopupMenu(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return 0;
}

LRESULT OnDropFiles(HWND hwnd, WPARAM wParam) {
    HDROP drop = static_cast<HDROP>(wParam);
    // Only the first of several files is opened; the band over the old text
    // goes before the text changes under it, as with the open dialog.
    UINT length = DragQueryFile(drop, 0, nullptr, 0);
    HLOCAL block = length ? LocalAlloc(LMEM_ZEROINIT, static_cast<UINT>(length + 1)) : 0;
    if (block) {
        LPSTR path = static_cast<LPSTR>(LocalLock(block));
        if (DragQueryFile(drop, 0, path, static_cast<UINT>(length + 1)) == length) {
            ClearSelection(hwnd);
            OpenAndShow(hwnd, path);
        }
        LocalUnlock(block);
        LocalFree(block);
    }
    DragFinish(drop);
    return 0;
}

LRESULT OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(static_cast<DWORD>(lParam)) == 1 && ItemGrayed(wParam)) return 0;
    switch (wParam) {
    case IDM_KEYMENU: ShowPopupMenu(hwnd, 0, 0); return 0;
    case IDM_OPEN: OpenCommand(hwnd); return 0;
    case IDM_EXIT: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
    case IDM_USAGE: ShowUsage(MainWindow); return 0;
    case IDM_ABOUT: return OnAboutCommand(hwnd);
    case IDM_PAGE: ForgetLastHit(); return OnPageCommand(hwnd);
    case IDM_FIND: OnFindCommand(hwnd); return 0;
    case IDM_FINDNEXT: OnFindAgain(hwnd, true); return 0;
    case IDM_FINDPREV: OnFindAgain(hwnd, false); return 0;
    case IDM_GOTO: return OnGoToCommand(hwnd);
    case IDM_SELECTALL: SelectWholeText(hwnd); return 0;
    case IDM_TO_CLIPBOARD: CopySelectionToClipboard(hwnd); return 0;
    case IDM_TO_DIB: SaveSelectionToFile(hwnd); return 0;
    case IDM_COLORS: return OnColorsCommand(hwnd);
    case IDM_JIANTI: SwitchFontSet(hwnd, QORL_JIANTI); return 0;
    case IDM_FANTI: SwitchFontSet(hwnd, QORL_FANTI); return 0;
    case IDM_GB: CodeCommand(hwnd, CODE_GB); return 0;
    case IDM_HZ: CodeCommand(hwnd, CODE_HZ); return 0;
    case IDM_GBK: CodeCommand(hwnd, CODE_GBK); return 0;
    case IDM_UTF8: CodeCommand(hwnd, CODE_UTF8); return 0;
    case IDM_BIG5: CodeCommand(hwnd, CODE_BIG5); return 0;
    case IDM_UTF16: CodeCommand(hwnd, CODE_UTF16); return 0;
    case IDM_GB18030: CodeCommand(hwnd, CODE_GB18030); return 0;
    case IDM_RELOAD: ReloadCommand(hwnd); return 0;
    case IDM_FITWINDOW: FitWindowCommand(hwnd); return 0;
    case IDM_ZOOMIN: SetZoom(hwnd, static_cast<int16_t>(ViewGeometry.Zoom + 1)); return 0;
    case IDM_ZOOMOUT: SetZoom(hwnd, static_cast<int16_t>(ViewGeometry.Zoom - 1)); return 0;
    case IDM_ZOOMRESET: SetZoom(hwnd, 1); return 0;
    case IDM_DETECT: DetectCommand(); return 0;
    case IDM_RECENT_FIRST + 0:
    case IDM_RECENT_FIRST + 1:
    case IDM_RECENT_FIRST + 2:
    case IDM_RECENT_FIRST + 3:
    case IDM_RECENT_FIRST + 4:
    case IDM_RECENT_FIRST + 5:
    case IDM_RECENT_FIRST + 6:
    case IDM_RECENT_FIRST + 7:
    case IDM_RECENT_FIRST + 8: RecentCommand(hwnd, static_cast<int16_t>(wParam - IDM_RECENT_FIRST)); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
