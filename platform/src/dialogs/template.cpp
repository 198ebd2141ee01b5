// Reading and writing 16-bit dialog templates. Every read is checked against
// the end of the bytes: a template comes from resources a program supplies.
#include "bytes.h"
#include "dialogs/template.h"

#include <cstring>

#include "user/resource.h"
#include "win/dialog.h"

namespace plat {
namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Byte(BYTE* v) {
        if (pos_ + 1 > size_) return false;
        *v = data_[pos_++];
        return true;
    }
    bool Word(WORD* v) {
        if (pos_ + 2 > size_) return false;
        *v = plat::ReadLe16(data_ + pos_);
        pos_ += 2;
        return true;
    }
    bool Short(int16_t* v) {
        WORD w;
        if (!Word(&w)) return false;
        *v = static_cast<int16_t>(w);
        return true;
    }
    bool Dword(DWORD* v) {
        WORD lo, hi;
        if (!Word(&lo) || !Word(&hi)) return false;
        *v = static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
        return true;
    }
    bool String(std::string* s) {
        const void* end = pos_ < size_ ? std::memchr(data_ + pos_, 0, size_ - pos_) : nullptr;
        if (!end) return false;
        size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data_ + pos_));
        s->assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n + 1;
        return true;
    }
    // A name that may be given by number: 0xFF, then the number.
    bool Name(std::string* s) {
        if (pos_ < size_ && data_[pos_] == 0xFF) {
            ++pos_;
            WORD ordinal;
            if (!Word(&ordinal)) return false;
            *s = NumberName(ordinal);
            return true;
        }
        return String(s);
    }
    bool Skip(size_t n) {
        if (n > size_ - pos_) return false;
        pos_ += n;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool ClassName(BYTE classId, std::string* name) {
    switch (classId) {
    case DLGCLASS_BUTTON: *name = "BUTTON"; return true;
    case DLGCLASS_EDIT: *name = "EDIT"; return true;
    case DLGCLASS_STATIC: *name = "STATIC"; return true;
    default: return false;  // list boxes and the rest are not built here
    }
}

void PutWord(std::vector<uint8_t>& out, WORD w) {
    out.push_back(LOBYTE(w));
    out.push_back(HIBYTE(w));
}
void PutDword(std::vector<uint8_t>& out, DWORD d) {
    PutWord(out, LOWORD(d));
    PutWord(out, HIWORD(d));
}
void PutString(std::vector<uint8_t>& out, LPCSTR s) {
    if (s) out.insert(out.end(), s, s + std::strlen(s));
    out.push_back(0);
}

}  // namespace

// Fields gather in a local that is moved out only at the end, so a false return leaves *out
// untouched.
bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate* out) {
    if (!data || !out) return false;
    Reader r(data, size);
    DialogTemplate t;
    BYTE count;
    if (!r.Dword(&t.style) || !r.Byte(&count) || !r.Short(&t.x) || !r.Short(&t.y) || !r.Short(&t.cx) ||
        !r.Short(&t.cy) || !r.Name(&t.menu) || !r.String(&t.className) || !r.String(&t.caption))
        return false;
    // These two fields exist only under this style bit; reading them without it would eat the
    // first item's bytes.
    if (t.style & DS_SETFONT) {
        if (!r.Word(&t.pointSize) || !r.String(&t.faceName)) return false;
    }
    for (int i = 0; i < count; ++i) {
        DialogItem item;
        BYTE classId, extra;
        if (!r.Short(&item.x) || !r.Short(&item.y) || !r.Short(&item.cx) || !r.Short(&item.cy) || !r.Word(&item.id) ||
            !r.Dword(&item.style) || !r.Byte(&classId))
            return false;
        // The high bit marks a predefined class. 'E' is 0x45, so it starts a name instead: "E"
        // plus "DIT".
        if (classId & 0x80) {
            if (!ClassName(classId, &item.className)) return false;
        } else {
            // The first letter of a class named by string is that byte.
            std::string rest;
            if (classId == 0 || !r.String(&rest)) return false;
            item.className = static_cast<char>(classId) + rest;
        }
        // The extra bytes are not kept, but must be stepped over to reach the next item.
        if (!r.Name(&item.text) || !r.Byte(&extra) || !r.Skip(extra)) return false;
        t.items.push_back(std::move(item));
    }
    *out = std::move(t);
    return true;
}

}  // namespace plat

DWORD WriteDialogTemplate(const DLGTEMPLATE* template_, const DLGITEMTEMPLATE* items, BYTE count, BYTE* bytes,
                          DWORD size) {
    if (!template_) return 0;
    const DLGTEMPLATE& dialog = *template_;
    using plat::PutDword;
    using plat::PutString;
    using plat::PutWord;
    std::vector<uint8_t> out;
    PutDword(out, dialog.style);
    out.push_back(count);
    for (int16_t v : {dialog.x, dialog.y, dialog.cx, dialog.cy}) PutWord(out, static_cast<WORD>(v));
    out.push_back(0);  // no menu
    out.push_back(0);  // the dialog class
    PutString(out, dialog.caption);
    if (dialog.style & DS_SETFONT) {
        PutWord(out, dialog.pointSize);
        PutString(out, dialog.faceName);
    }
    for (BYTE i = 0; items && i < count; ++i) {
        const DLGITEMTEMPLATE& it = items[i];
        for (int16_t v : {it.x, it.y, it.cx, it.cy, it.id}) PutWord(out, static_cast<WORD>(v));
        PutDword(out, it.style);
        if (it.classId) out.push_back(it.classId);
        else PutString(out, it.className);
        PutString(out, it.text);
        out.push_back(0);  // no extra bytes
    }
    if (bytes && out.size() <= size) std::memcpy(bytes, out.data(), out.size());
    return static_cast<DWORD>(out.size());
}
