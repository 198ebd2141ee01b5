// Private profile files: "[section]" headers and "key=value" lines.
//
// Writes are gathered in memory, one text per file, and reach the disk
// together: when the program asks for the flush (all of section, key and
// value null) or when the process exits. Reads of a file with writes still
// pending see those writes. The disk file is never edited in place: the new
// text replaces it as a whole (kernel/replace.h), so a crash or a kill at
// any moment leaves either the old file or the new one.
//
// Every operation walks the text once. Only lines holding a '[' or a '='
// can be headers or keys, and those are found with memchr, so a file of
// millions of blank lines costs little more than reading it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>

#include "kernel/folders.h"
#include "kernel/hooks.h"
#include "kernel/profile.h"
#include "kernel/replace.h"
#include "win/kernel.h"

namespace {

constexpr size_t kNone = SIZE_MAX;

bool IsBareName(LPCSTR file) { return std::strchr(file, '/') == nullptr; }

// The path of a profile: a bare name lives in the user's settings folder.
// Empty when the user has no folder of their own for it: such a profile is
// never read (the caller's defaults stand) nor written, and the user is told
// once.
std::string ProfilePath(LPCSTR file) {
    if (!IsBareName(file)) return file;
    std::string folder = plat::SettingsFolder();
    if (folder.empty()) {
        static const bool told = [] {
            std::fprintf(stderr,
                         "%s: no settings folder of this user's own (one that nobody else may write); "
                         "running with the defaults and saving no settings\n",
                         program_invocation_short_name);
            return true;
        }();
        (void)told;
        return "";
    }
    return folder + "/" + file;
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

// A line of the text: [start, end), end at its '\n' (every text ends with one).
struct Line {
    size_t start = kNone;
    size_t end = kNone;
};

// Walks the lines that hold a '[' or a '=' in order, skipping the rest at
// memchr's pace. Each byte is looked at a bounded number of times.
class Candidates {
public:
    Candidates(std::string_view text, size_t from) : text_(text), pos_(from) {
        bracket_ = Find('[');
        equals_ = Find('=');
    }

    bool Next(Line* line) {
        if (pos_ >= text_.size()) return false;
        if (bracket_ < pos_) bracket_ = Find('[');
        if (equals_ < pos_) equals_ = Find('=');
        size_t hit = bracket_ < equals_ ? bracket_ : equals_;
        if (hit >= text_.size()) {
            pos_ = text_.size();
            return false;
        }
        const char* base = text_.data();
        const void* before = hit > pos_ ? ::memrchr(base + pos_, '\n', hit - pos_) : nullptr;
        line->start = before ? static_cast<size_t>(static_cast<const char*>(before) - base) + 1 : pos_;
        const void* after = std::memchr(base + hit, '\n', text_.size() - hit);
        line->end = after ? static_cast<size_t>(static_cast<const char*>(after) - base) : text_.size();
        pos_ = line->end + 1;
        return true;
    }

private:
    size_t Find(char c) const {
        if (pos_ >= text_.size()) return text_.size();
        const void* p = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
        return p ? static_cast<size_t>(static_cast<const char*>(p) - text_.data()) : text_.size();
    }

    std::string_view text_;
    size_t pos_;
    size_t bracket_;  // the first '[' at or after the last look-up, or the end
    size_t equals_;
};

std::string_view LineText(std::string_view text, const Line& l) { return text.substr(l.start, l.end - l.start); }

struct SectionSpan {
    size_t header = kNone;  // start of the "[section]" line; kNone when absent
    size_t body = 0;        // start of the line after it
    size_t end = 0;         // start of the next section's header, or the text's end
};

SectionSpan FindSection(std::string_view text, std::string_view section) {
    SectionSpan span;
    Candidates walk(text, 0);
    Line line;
    while (walk.Next(&line)) {
        std::string_view name;
        if (!SectionName(LineText(text, line), &name)) continue;
        if (span.header != kNone) {
            span.end = line.start;
            return span;
        }
        if (SameName(name, section)) {
            span.header = line.start;
            span.body = line.end < text.size() ? line.end + 1 : text.size();
        }
    }
    span.end = text.size();
    return span;
}

Line FindKey(std::string_view text, const SectionSpan& span, std::string_view key) {
    if (span.header == kNone) return {};
    Candidates walk(text.substr(0, span.end), span.body);
    Line line;
    while (walk.Next(&line)) {
        std::string_view k, v;
        if (KeyLine(LineText(text, line), &k, &v) && SameName(k, key)) return line;
    }
    return {};
}

enum class ReadResult { Read, Missing, NotAFile, Failed };

// Reads a whole profile file. Only a regular file is a profile: anything
// else (a FIFO, a device, a socket, a folder) reads as no file at all and is
// never opened in a way that could wait. A text that does not end its last
// line gets the line end, as every later write would give it.
ReadResult ReadText(const std::string& path, std::string* text, struct stat* read) {
    text->clear();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    if (!S_ISREG(st.st_mode)) return ReadResult::NotAFile;
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    // The name may have been swapped for something else since the stat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::NotAFile;
    }
    try {
        text->reserve(static_cast<size_t>(st.st_size) + 1);
        char chunk[65536];
        for (;;) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                text->clear();
                return ReadResult::Failed;
            }
            if (n == 0) break;
            text->append(chunk, static_cast<size_t>(n));
        }
        if (!text->empty() && text->back() != '\n') text->push_back('\n');
    } catch (const std::bad_alloc&) {
        ::close(fd);
        text->clear();
        text->shrink_to_fit();
        return ReadResult::Failed;
    }
    ::close(fd);
    *read = st;
    return ReadResult::Read;
}

// The last text read of each profile file, with what fstat said of the file
// as it was read. A profile is replaced whole (a new file) and any other
// write changes its change time, so while stat says the same the text is the
// same: a program that reads its keys one by one reads the file once.
struct Cached {
    struct stat st;
    std::string text;
};

std::map<std::string, Cached>& cache() {
    static auto* m = new std::map<std::string, Cached>;
    return *m;
}

bool Unchanged(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// ReadText through the cache. On Read, *text is the cached text, good until
// the next call.
ReadResult ReadCached(const std::string& path, const std::string** text) {
    struct stat st;
    auto it = cache().find(path);
    if (it != cache().end()) {
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && Unchanged(st, it->second.st)) {
            *text = &it->second.text;
            return ReadResult::Read;
        }
        cache().erase(it);
    }
    try {
        Cached fresh;
        ReadResult r = ReadText(path, &fresh.text, &fresh.st);
        if (r != ReadResult::Read) return r;
        *text = &cache().insert_or_assign(path, std::move(fresh)).first->second.text;
        return r;
    } catch (const std::bad_alloc&) {
        return ReadResult::Failed;
    }
}

// Texts with writes not yet on the disk, by the path of their file.
std::map<std::string, std::string>& pending() {
    static auto* m = new std::map<std::string, std::string>;
    return *m;
}

// Writes a pending text out and forgets it, whether or not the write worked:
// what is in memory then matches the disk again, or the caller was told.
bool FlushFailed = false;

bool Flush(std::map<std::string, std::string>::iterator it) {
    bool ok = plat::ReplaceFileAtomically(it->first, it->second.data(), it->second.size());
    cache().erase(it->first);
    pending().erase(it);
    if (!ok) FlushFailed = true;
    return ok;
}

bool FlushAll() {
    bool ok = true;
    while (!pending().empty()) ok = Flush(pending().begin()) && ok;
    return ok;
}

void FlushAtExit() { FlushAll(); }

// The value of a key, or false when file, section or key is missing.
bool LookUp(LPCSTR section, LPCSTR key, LPCSTR file, std::string* value) {
    if (!section || !key || !file) return false;
    const std::string path = ProfilePath(file);
    if (path.empty()) return false;
    std::string_view text;
    auto it = pending().find(path);
    if (it != pending().end()) {
        text = it->second;
    } else {
        const std::string* read = nullptr;
        if (ReadCached(path, &read) != ReadResult::Read) return false;
        text = *read;
    }
    return plat::ProfileTextValue(text, section, key, value);
}

// One edit of a profile's text, as WritePrivateProfileString describes it.
void Edit(std::string* text, LPCSTR section, LPCSTR key, LPCSTR value) {
    SectionSpan span = FindSection(*text, section);
    if (!key) {
        if (span.header != kNone) text->erase(span.header, span.end - span.header);
        return;
    }
    Line at = FindKey(*text, span, key);
    std::string line = key;
    line += '=';
    if (value) line += value;
    if (at.start != kNone) {
        if (value) text->replace(at.start, at.end - at.start, line);
        else text->erase(at.start, at.end + 1 - at.start);
        return;
    }
    if (!value) return;
    line += '\n';
    if (span.header == kNone) {
        if (!text->empty()) {
            size_t last = text->size() - 1;  // the '\n' that ends the last line
            size_t prev = last == 0 ? std::string::npos : text->rfind('\n', last - 1);
            size_t start = prev == std::string::npos ? 0 : prev + 1;
            if (!Trim(std::string_view(*text).substr(start, last - start)).empty()) text->push_back('\n');
        }
        *text += '[';
        *text += section;
        *text += "]\n";
        *text += line;
        return;
    }
    // After the section's last non-blank line, so blank separators stay
    // between sections.
    size_t insert = span.end;
    while (insert > span.body) {
        size_t nl = insert - 1;  // the '\n' that ends the line before
        size_t prev = nl > span.body ? text->rfind('\n', nl - 1) : std::string::npos;
        size_t start = prev == std::string::npos || prev < span.body ? span.body : prev + 1;
        if (!Trim(std::string_view(*text).substr(start, nl - start)).empty()) break;
        insert = start;
    }
    text->insert(insert, line);
}

}  // namespace

bool plat::ProfileTextValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string* value) {
    Line at = FindKey(text, FindSection(text, section), key);
    if (at.start == kNone) return false;
    std::string_view k, v;
    KeyLine(LineText(text, at), &k, &v);
    try {
        *value = std::string(v);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

UINT plat::ProfileNumber(const std::string& value, int16_t defaultValue) {
    if (value.empty()) return static_cast<UINT>(defaultValue);
    const char* p = value.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = (v * 10u + static_cast<uint32_t>(*p - '0')) & 0xFFFFu;
    if (negative) v = (0x10000u - v) & 0xFFFFu;
    return static_cast<UINT>(v);
}

void plat::ProfileTextEdit(std::string* text, LPCSTR section, LPCSTR key, LPCSTR value) {
    Edit(text, section, key, value);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int16_t defaultValue, LPCSTR file) {
    std::string value;
    if (!LookUp(section, key, file, &value)) return static_cast<UINT>(defaultValue);
    return plat::ProfileNumber(value, defaultValue);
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
    if (!section && !key && !value) {
        if (!file) return FlushAll() ? TRUE : FALSE;
        if (!*file) return FALSE;
        auto it = pending().find(ProfilePath(file));
        return it == pending().end() || Flush(it) ? TRUE : FALSE;
    }
    if (!section || !file || !*file) return FALSE;
    // A line break in a name or value would make a second line of its own.
    for (LPCSTR s : {section, key, value})
        if (s && std::strpbrk(s, "\r\n")) return FALSE;
    std::string path = ProfilePath(file);
    if (path.empty()) return FALSE;
    if (IsBareName(file)) {
        // Made private, and checked again once made: nobody else may have
        // put a folder of theirs in its place meanwhile.
        std::string folder = path.substr(0, path.rfind('/'));
        if (!plat::MakeFolders(folder) || !plat::IsOwnFolder(folder)) return FALSE;
    }
    // Failures that the flush would meet anyway are told now, while the
    // caller still knows which write it was: a folder that is not there, a
    // file that cannot be read (a write never replaces a profile it could not
    // see), something in its place that is no file.
    if (!plat::FolderOfExists(path)) return FALSE;
    try {
        auto it = pending().find(path);
        if (it == pending().end()) {
            const std::string* read = nullptr;
            ReadResult result = ReadCached(path, &read);
            if (result == ReadResult::Failed || result == ReadResult::NotAFile) return FALSE;
            static const bool registered = std::atexit(FlushAtExit) == 0;
            (void)registered;
            // The pending text takes over from the cached one.
            it = pending().emplace(path, read ? std::move(cache()[path].text) : std::string()).first;
            cache().erase(path);
        }
        Edit(&it->second, section, key, value);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

bool plat::AProfileFlushFailed() { return FlushFailed; }
