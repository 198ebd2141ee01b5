// Private profile files: "[section]" headers and "key=value" lines.
//
// A write never edits the file in place: the new text goes to a temporary
// file in the same folder, which then replaces the old one by rename, so a
// crash or a full disk leaves either the old file or the new one, never half.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/hooks.h"
#include "win/kernel.h"

namespace {

std::string ConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return std::string(home && *home ? home : "/tmp") + "/.config";
}

bool IsBareName(LPCSTR file) { return std::strchr(file, '/') == nullptr; }

std::string ProfilePath(LPCSTR file) {
    if (IsBareName(file)) return ConfigDir() + "/" + file;
    return file;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
    return true;
}

// The name of a "[name]" line, or false for any other line.
bool SectionName(std::string_view line, std::string_view* name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    *name = Trim(line.substr(1, close - 1));
    return true;
}

// Key and value of a "key=value" line; comments and other lines are not keys.
bool KeyLine(std::string_view line, std::string_view* key, std::string_view* value) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return true;
}

// Reads the whole file as lines. A missing file is an empty profile; a file
// that exists but cannot be read is an error (false), so a write never
// replaces a profile it could not see.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
    lines->clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    std::string text;
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines->emplace_back(text, start, nl - start);
        start = nl + 1;
    }
    return true;
}

struct SectionSpan {
    size_t header = SIZE_MAX;  // index of the "[section]" line, SIZE_MAX when absent
    size_t end = 0;            // one past the section's last line
};

SectionSpan FindSection(const std::vector<std::string>& lines, std::string_view section) {
    SectionSpan span;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (!SectionName(lines[i], &name)) continue;
        if (span.header != SIZE_MAX) {
            span.end = i;
            return span;
        }
        if (SameName(name, section)) span.header = i;
    }
    span.end = lines.size();
    return span;
}

size_t FindKey(const std::vector<std::string>& lines, const SectionSpan& span, std::string_view key) {
    if (span.header == SIZE_MAX) return SIZE_MAX;
    for (size_t i = span.header + 1; i < span.end; ++i) {
        std::string_view k, v;
        if (KeyLine(lines[i], &k, &v) && SameName(k, key)) return i;
    }
    return SIZE_MAX;
}

// The value of a key, or false when file, section or key is missing.
bool LookUp(LPCSTR section, LPCSTR key, LPCSTR file, std::string* value) {
    if (!section || !key || !file) return false;
    std::vector<std::string> lines;
    if (!ReadLines(ProfilePath(file), &lines)) return false;
    size_t at = FindKey(lines, FindSection(lines, section), key);
    if (at == SIZE_MAX) return false;
    std::string_view k, v;
    KeyLine(lines[at], &k, &v);
    *value = std::string(v);
    return true;
}

bool MakeDir(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    return MakeDir(dir.substr(0, slash)) && (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST);
}

// Writes text to a fresh file beside path and renames it over path.
bool ReplaceFile(const std::string& path, const std::string& text) {
    std::string target = path;
    char real[PATH_MAX];
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), real)) target = real;
    mode_t mode = 0644;
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && !plat::TakeWriteFailure();
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int16_t defaultValue, LPCSTR file) {
    std::string value;
    if (!LookUp(section, key, file, &value) || value.empty()) return static_cast<UINT>(defaultValue);
    const char* p = value.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = (v * 10u + static_cast<uint32_t>(*p - '0')) & 0xFFFFu;
    if (negative) v = (0x10000u - v) & 0xFFFFu;
    return static_cast<UINT>(v);
}

int16_t GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buf, int16_t bufSize,
                                LPCSTR file) {
    if (!buf || bufSize <= 0) return 0;
    std::string value;
    if (!LookUp(section, key, file, &value)) value = defaultValue ? defaultValue : "";
    size_t n = value.size();
    if (n > static_cast<size_t>(bufSize) - 1) n = static_cast<size_t>(bufSize) - 1;
    std::memcpy(buf, value.data(), n);
    buf[n] = '\0';
    return static_cast<int16_t>(n);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section || !file || !*file) return FALSE;
    // A line break in a name or value would make a second line of its own.
    for (LPCSTR s : {section, key, value})
        if (s && std::strpbrk(s, "\r\n")) return FALSE;
    std::string path = ProfilePath(file);
    if (IsBareName(file) && !MakeDir(ConfigDir())) return FALSE;

    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) return FALSE;
    SectionSpan span = FindSection(lines, section);
    if (!key) {
        if (span.header != SIZE_MAX)
            lines.erase(lines.begin() + static_cast<ptrdiff_t>(span.header), lines.begin() + static_cast<ptrdiff_t>(span.end));
    } else {
        size_t at = FindKey(lines, span, key);
        std::string line = key;
        line += '=';
        if (value) line += value;
        if (at != SIZE_MAX) {
            if (value) lines[at] = line;
            else lines.erase(lines.begin() + static_cast<ptrdiff_t>(at));
        } else if (value) {
            if (span.header == SIZE_MAX) {
                if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
                std::string header = "[";
                header += section;
                header += ']';
                lines.push_back(std::move(header));
                lines.push_back(line);
            } else {
                // After the section's last non-blank line, so blank separators stay between sections.
                size_t insert = span.end;
                while (insert > span.header + 1 && Trim(lines[insert - 1]).empty()) --insert;
                lines.insert(lines.begin() + static_cast<ptrdiff_t>(insert), line);
            }
        }
    }
    std::string text;
    for (const std::string& l : lines) {
        text += l;
        text += '\n';
    }
    return ReplaceFile(path, text) ? TRUE : FALSE;
}
