// Reading and writing the state file. Paths are kept absolute, so the same
// file opened from two working folders is one entry.
#include "state.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "document/document.h"
#include "document/viewsettings.h"
#include "mainwnd.h"
#include "win/kernel.h"
#include "win/user.h"

SessionStateRecord SessionState;

namespace {

constexpr LPCSTR kWindowSection = "window";
constexpr LPCSTR kRecentSection = "recent";
constexpr LPCSTR kOpenSection = "open";
constexpr LPCSTR kViewSection = "view";

// The state file's path, or empty when there is no folder of the user's own
// for it: then nothing is read or written.
bool StatePath(char* path, int16_t size) { return GetStateFilePath("orvane", "state.ini", path, size) > 0; }

// A whole signed 32-bit number, or the fallback for anything else.
int32_t ReadNumber(LPCSTR section, LPCSTR key, int32_t fallback, LPCSTR file) {
    char text[24];
    GetPrivateProfileString(section, key, "", text, sizeof text, file);
    if (!text[0]) return fallback;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (*end != 0 || value < INT32_MIN || value > INT32_MAX) return fallback;
    return static_cast<int32_t>(value);
}

void WriteNumber(LPCSTR section, LPCSTR key, int32_t value, LPCSTR file) {
    char text[16];
    wsprintf(text, sizeof text, "%ld", static_cast<LONG>(value));
    WritePrivateProfileString(section, key, text, file);
}

bool KnownCode(int32_t code) { return code >= CODE_GB && code <= CODE_GB18030; }

// A path the file can hold and give back as it was: absolute, and no blank
// at either end nor line break inside, which the profile lines would lose.
bool Keepable(const char* path) {
    size_t n = std::strlen(path);
    if (n == 0 || n >= static_cast<size_t>(kStatePathBytes) || path[0] != '/') return false;
    if (path[n - 1] == ' ' || path[n - 1] == '\t') return false;
    return std::strpbrk(path, "\r\n") == nullptr;
}

// The absolute form of a path as opened; false when it has none we keep.
bool AbsoluteOf(LPCSTR path, char* out) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) return false;
    const std::string text = full.lexically_normal().string();
    if (text.size() >= static_cast<size_t>(kStatePathBytes)) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return Keepable(out);
}

void Key(char* key, size_t size, LPCSTR name, int16_t index) {
    wsprintf(key, static_cast<int16_t>(size), "%s%d", name, index + 1);
}

void ReadRecent(LPCSTR file) {
    SessionState.RecentCount = 0;
    for (int16_t i = 0; i < kRecentFiles; ++i) {
        char key[16];
        RecentFileRecord& entry = SessionState.Recent[SessionState.RecentCount];
        Key(key, sizeof key, "File", i);
        GetPrivateProfileString(kRecentSection, key, "", entry.Path, kStatePathBytes, file);
        if (!Keepable(entry.Path) || FindRecent(entry.Path)) continue;
        Key(key, sizeof key, "Line", i);
        entry.TopLine = ReadNumber(kRecentSection, key, 0, file);
        if (entry.TopLine < 0) entry.TopLine = 0;
        Key(key, sizeof key, "Code", i);
        const int32_t code = ReadNumber(kRecentSection, key, CODE_GB, file);
        entry.Code = static_cast<int16_t>(KnownCode(code) ? code : CODE_GB);
        ++SessionState.RecentCount;
    }
}

}  // namespace

void LoadState() {
    SessionState = SessionStateRecord{};
    ViewGeometry.Zoom = 1;
    ViewGeometry.FitWindow = FALSE;
    char file[kStatePathBytes];
    if (!StatePath(file, sizeof file)) return;
    RECT& r = SessionState.NormalRect;
    const int32_t left = ReadNumber(kWindowSection, "Left", INT32_MIN, file);
    const int32_t top = ReadNumber(kWindowSection, "Top", INT32_MIN, file);
    const int32_t right = ReadNumber(kWindowSection, "Right", INT32_MIN, file);
    const int32_t bottom = ReadNumber(kWindowSection, "Bottom", INT32_MIN, file);
    // A rectangle of the layer's signed 16-bit coordinates with some area.
    if (left >= INT16_MIN && top >= INT16_MIN && right <= INT16_MAX && bottom <= INT16_MAX && right > left &&
        bottom > top) {
        r = RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                 static_cast<int16_t>(bottom)};
        SessionState.HasPlacement = TRUE;
        SessionState.Maximised = ReadNumber(kWindowSection, "Maximized", 0, file) == 1;
    }
    ReadRecent(file);
    const int32_t zoom = ReadNumber(kViewSection, "Zoom", 1, file);
    ViewGeometry.Zoom = static_cast<int16_t>(zoom >= 1 && zoom <= kMaxZoom ? zoom : 1);
    ViewGeometry.FitWindow = ReadNumber(kViewSection, "FitWindow", 0, file) == 1;
    const int32_t filter = ReadNumber(kOpenSection, "Filter", 0, file);
    SessionState.OpenFilter = static_cast<int16_t>(filter >= 1 && filter <= INT16_MAX ? filter : 0);
    GetPrivateProfileString(kOpenSection, "Folder", "", SessionState.OpenFolder, kStatePathBytes, file);
    if (!Keepable(SessionState.OpenFolder)) SessionState.OpenFolder[0] = 0;
}

BOOL SaveState() {
    char file[kStatePathBytes];
    if (!StatePath(file, sizeof file)) return FALSE;
    if (SessionState.HasPlacement) {
        const RECT& r = SessionState.NormalRect;
        WriteNumber(kWindowSection, "Left", r.left, file);
        WriteNumber(kWindowSection, "Top", r.top, file);
        WriteNumber(kWindowSection, "Right", r.right, file);
        WriteNumber(kWindowSection, "Bottom", r.bottom, file);
        WriteNumber(kWindowSection, "Maximized", SessionState.Maximised ? 1 : 0, file);
    }
    // The list is written whole, so entries that fell off leave the file.
    WritePrivateProfileString(kRecentSection, nullptr, nullptr, file);
    for (int16_t i = 0; i < SessionState.RecentCount; ++i) {
        const RecentFileRecord& entry = SessionState.Recent[i];
        char key[16];
        Key(key, sizeof key, "File", i);
        WritePrivateProfileString(kRecentSection, key, entry.Path, file);
        Key(key, sizeof key, "Line", i);
        WriteNumber(kRecentSection, key, entry.TopLine, file);
        Key(key, sizeof key, "Code", i);
        WriteNumber(kRecentSection, key, entry.Code, file);
    }
    WriteNumber(kViewSection, "Zoom", ViewGeometry.Zoom < 1 ? 1 : ViewGeometry.Zoom, file);
    WriteNumber(kViewSection, "FitWindow", ViewGeometry.FitWindow ? 1 : 0, file);
    if (SessionState.OpenFilter > 0) WriteNumber(kOpenSection, "Filter", SessionState.OpenFilter, file);
    if (SessionState.OpenFolder[0]) WritePrivateProfileString(kOpenSection, "Folder", SessionState.OpenFolder, file);
    return WritePrivateProfileString(nullptr, nullptr, nullptr, file);
}

void FolderOf(LPCSTR path, char* folder) {
    char full[kStatePathBytes];
    folder[0] = 0;
    if (!path || !AbsoluteOf(path, full)) return;
    const std::string parent = std::filesystem::path(full).parent_path().string();
    if (parent.size() < static_cast<size_t>(kStatePathBytes)) std::memcpy(folder, parent.c_str(), parent.size() + 1);
    if (!Keepable(folder)) folder[0] = 0;
}

void KeepWindowPlacement(HWND hwnd) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(hwnd, &placement) || IsRectEmpty(&placement.rcNormalPosition)) return;
    SessionState.HasPlacement = TRUE;
    SessionState.NormalRect = placement.rcNormalPosition;
    SessionState.Maximised = placement.showCmd == SW_SHOWMAXIMIZED;
}

BOOL RestoreWindowPlacement(HWND hwnd, int16_t cmdShow) {
    if (!SessionState.HasPlacement) return FALSE;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.rcNormalPosition = SessionState.NormalRect;
    placement.showCmd = SessionState.Maximised ? UINT{SW_SHOWMAXIMIZED} : static_cast<UINT>(cmdShow);
    return SetWindowPlacement(hwnd, &placement);
}

const RecentFileRecord* FindRecent(LPCSTR path) {
    char full[kStatePathBytes];
    if (!path || !AbsoluteOf(path, full)) return nullptr;
    for (int16_t i = 0; i < SessionState.RecentCount; ++i)
        if (std::strcmp(SessionState.Recent[i].Path, full) == 0) return &SessionState.Recent[i];
    return nullptr;
}

void RememberOpened(LPCSTR path) {
    RecentFileRecord entry{};
    SessionState.FirstIsShown = FALSE;
    if (!path || !AbsoluteOf(path, entry.Path)) return;
    entry.Code = ViewSettings.CodeUsed;
    int16_t at = 0;
    while (at < SessionState.RecentCount && std::strcmp(SessionState.Recent[at].Path, entry.Path) != 0) ++at;
    if (at == SessionState.RecentCount && at == kRecentFiles) --at;  // the oldest falls off
    else if (at == SessionState.RecentCount) ++SessionState.RecentCount;
    std::memmove(&SessionState.Recent[1], &SessionState.Recent[0], sizeof(RecentFileRecord) * static_cast<size_t>(at));
    SessionState.Recent[0] = entry;
    SessionState.FirstIsShown = TRUE;
}

void NoteShownPlace() {
    if (!TextDocument.Loaded || !SessionState.FirstIsShown || SessionState.RecentCount == 0) return;
    SessionState.Recent[0].TopLine = ViewGeometry.VScrollPos < 0 ? 0 : ViewGeometry.VScrollPos;
    SessionState.Recent[0].Code = ViewSettings.CodeUsed;
}
