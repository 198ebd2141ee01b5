// The private profile reader on texts with long lines and many sections:
// the input, repeated, is the text, and every value the reader gives must be
// the one a plain reading of the text finds, section and key matched
// without regard to case, the first of each winning. The reader runs on the
// text in memory; one input in 32 goes through a file and the profile calls
// as well, which must agree.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "kernel/profile.h"
#include "win/kernel.h"

namespace {

constexpr size_t kMaxFile = 16 * 1024;

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

struct Entry {
    std::string_view key, value;
};
struct Section {
    std::string_view name;
    std::vector<Entry> entries;  // in file order
};

// Lines end at '\n'; a trimmed line "[...]...", with a ']' in it, opens a
// section; a trimmed line not starting with ';' and holding '=' is a key.
std::vector<Section> Model(std::string_view text) {
    std::vector<Section> sections;
    bool inSection = false;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = Trimmed(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.size() >= 2 && line.front() == '[' && line.find(']') != std::string_view::npos) {
            sections.push_back({Trimmed(line.substr(1, line.find(']') - 1)), {}});
            inSection = true;
        } else if (inSection && !line.empty() && line.front() != ';' && line.find('=') != std::string_view::npos) {
            size_t eq = line.find('=');
            sections.back().entries.push_back({Trimmed(line.substr(0, eq)), Trimmed(line.substr(eq + 1))});
        }
    }
    return sections;
}

// What the reader must give: the first section of the name (later ones of
// the same name are never read), then the first key of the name in it.
bool Expected(const std::vector<Section>& sections, std::string_view section, std::string_view key,
              std::string_view* value) {
    for (const Section& s : sections) {
        if (!Same(s.name, section)) continue;
        for (const Entry& e : s.entries)
            if (Same(e.key, key)) {
                *value = e.value;
                return true;
            }
        return false;
    }
    return false;
}

UINT ExpectedInt(std::string_view v, int16_t fallback) {
    if (v.empty()) return static_cast<UINT>(fallback);
    size_t i = 0;
    bool negative = false;
    if (v[0] == '+' || v[0] == '-') negative = v[i++] == '-';
    uint32_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = (n * 10 + static_cast<uint32_t>(v[i] - '0')) % 65536;
    return negative ? (65536 - n) % 65536 : n;
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

void Check(const std::string& text, const std::string* file, const std::vector<Section>& model,
           const std::string& section, const std::string& key) {
    std::string_view want;
    const bool found = Expected(model, section, key, &want);
    std::string value = "<unset>";
    FUZZ_CHECK(plat::ProfileTextValue(text, section, key, &value) == found);
    if (found) FUZZ_CHECK(value == want);
    FUZZ_CHECK(plat::ProfileNumber(found ? value : std::string(), -7) == (found ? ExpectedInt(want, -7) : 65529u));
    if (!file) return;
    for (int16_t room : {int16_t{8}, int16_t{32767}}) {
        std::string buf(static_cast<size_t>(room), '\x7f');
        int16_t n = GetPrivateProfileString(section.c_str(), key.c_str(), "<none>", buf.data(), room, file->c_str());
        std::string_view expect = found ? want : std::string_view("<none>");
        const size_t fits = std::min<size_t>(expect.size(), static_cast<size_t>(room) - 1);
        FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) == fits);
        FUZZ_CHECK(buf.compare(0, fits, expect.substr(0, fits)) == 0 && buf[fits] == '\0');
    }
    FUZZ_CHECK(GetPrivateProfileInt(section.c_str(), key.c_str(), -7, file->c_str()) ==
               (found ? ExpectedInt(want, -7) : 65529u));
}

bool Nameable(std::string_view s) { return s.find('\0') == std::string_view::npos; }

}  // namespace

// Byte 0: how many times the rest is repeated to make the text (1 to 64),
// and with its top bits whether it also goes through a file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t times = 1 + data[0] % 64;
    const bool onDisk = (data[0] & 0xC0) == 0xC0 && (size & 7) == 0;
    const std::string_view piece(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text;
    for (size_t i = 0; i < times && text.size() + piece.size() <= kMaxFile; ++i) text += piece;
    // A path, so the reader never looks in the user's configuration folder;
    // put in place whole, as every writer of profiles does.
    std::string file;
    if (onDisk) file = FuzzReplace("Orvane.ini", text);
    // As the file reader gives it: every line ended.
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    const std::vector<Section> model = Model(text);
    const std::string* path = onDisk ? &file : nullptr;

    // The names the text holds, as written and in capitals, and names it
    // does not hold.
    size_t asked = 0;
    for (const Section& s : model) {
        if (!Nameable(s.name)) continue;
        for (const Entry& e : s.entries) {
            if (!Nameable(e.key)) continue;
            Check(text, path, model, std::string(s.name), std::string(e.key));
            Check(text, path, model, Upper(s.name), Upper(e.key));
            if (++asked >= 6) break;
        }
        Check(text, path, model, std::string(s.name), "no such key");
        if (asked >= 6) break;
    }
    Check(text, path, model, "no such section", "key");
    Check(text, path, model, "setting", "FontUsed");
    return 0;
}
