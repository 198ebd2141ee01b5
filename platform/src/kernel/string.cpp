// Byte strings and the bounded formatter.
#include <cctype>
#include <cstring>

#include "ascii.h"
#include "clamp.h"
#include "win/kernel.h"

// Gives the program string calls that tolerate null and a printf-style formatter that stays inside
// its buffer. The length, copy, append and compare calls treat a null source as an empty string.
// The copying ones are given no size, so the caller must provide the room. wsprintf hands its
// arguments to wvsprintf, which walks the format once, turns numbers into text with Digits and
// sends its output through BoundedOut.
int16_t lstrlen(LPCSTR s) {
    if (!s) return 0;
    return plat::ClampSize16(std::strlen(s));
}

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    if (!src) src = "";
    // memmove rather than strcpy, so the two strings may overlap; the + 1 carries the closing NUL
    // along.
    std::memmove(dst, src, std::strlen(src) + 1);
    return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    if (!src) return dst;
    std::memmove(dst + std::strlen(dst), src, std::strlen(src) + 1);
    return dst;
}

int16_t lstrcmpi(LPCSTR a, LPCSTR b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(plat::AsciiLower(*a));
        int cb = static_cast<unsigned char>(plat::AsciiLower(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

namespace {

// Appends to a buffer of fixed capacity, dropping what does not fit while
// always keeping room for the closing NUL.
struct BoundedOut {
    char* buf;
    size_t cap;  // bytes available for text (bufSize - 1)
    size_t len = 0;

    void Put(char c) {
        if (len < cap) buf[len++] = c;
    }
    void Repeat(char c, int n) {
        for (; n > 0; --n) Put(c);
    }
    void Field(const char* s, size_t n, int width, bool left, char pad) {
        // The fill is worked out before a sign is split off, so the total width holds: "-42" in
        // width 5 gives '-', two zeros, then "42".
        int fill = width > static_cast<int>(n) ? width - static_cast<int>(n) : 0;
        if (!left) {
            // Zero padding goes after a sign, as in "-0042".
            if (pad == '0' && n > 0 && *s == '-') {
                Put('-');
                ++s;
                --n;
            }
            Repeat(pad, fill);
        }
        for (size_t i = 0; i < n; ++i) Put(s[i]);
        if (left) Repeat(' ', fill);
    }
};

// Writes no NUL and returns the count. Digits come out lowest first and are then reversed; the do
// loop makes 0 give "0". tmp is enough for base 10 (20 digits at 64 bits) and 16, not for base 2.
size_t Digits(char* out, unsigned long long v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[24];
    size_t n = 0;
    do {
        tmp[n++] = set[v % base];
        v /= base;
    } while (v);
    for (size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    return n;
}

}  // namespace

// Returns the number of bytes stored, not the number the full text would have needed.
int16_t wvsprintf(LPSTR buf, int16_t bufSize, LPCSTR format, va_list args) {
    if (!buf || bufSize <= 0) return 0;
    BoundedOut out{buf, static_cast<size_t>(bufSize) - 1};
    const char* f = format ? format : "";
    while (*f) {
        if (*f != '%') {
            out.Put(*f++);
            continue;
        }
        const char* start = f++;
        bool left = false;
        char pad = ' ';
        // A leading 0 is taken here as a flag, so "%05d" gives pad '0' and width 5, while the 0 in
        // "%10d" belongs to the width.
        for (; *f == '-' || *f == '0'; ++f) {
            if (*f == '-') left = true;
            else pad = '0';
        }
        int width = 0;
        while (*f >= '0' && *f <= '9') {
            // Stops growing at 1000 or more, so the width cannot pass 9999, yet further digits are
            // still skipped.
            if (width < 1000) width = width * 10 + (*f - '0');
            ++f;
        }
        bool isLong = false;
        if (*f == 'l') {
            isLong = true;
            ++f;
        }
        if (left) pad = ' ';
        char num[32];
        switch (*f) {
        case 'd':
        case 'i': {
            long long v =
                isLong ? static_cast<long long>(va_arg(args, LONG)) : static_cast<long long>(va_arg(args, int));
            size_t n = 0;
            // Negated as unsigned, because the lowest signed value has no positive counterpart.
            unsigned long long mag =
                v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
            if (v < 0) num[n++] = '-';
            n += Digits(num + n, mag, 10, false);
            out.Field(num, n, width, left, pad);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long v = isLong ? static_cast<unsigned long long>(va_arg(args, DWORD))
                                          : static_cast<unsigned long long>(va_arg(args, unsigned int));
            size_t n = Digits(num, v, *f == 'u' ? 10 : 16, *f == 'X');
            out.Field(num, n, width, left, pad);
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(args, int));
            out.Field(&c, 1, width, left, ' ');
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "";
            out.Field(s, std::strlen(s), width, left, ' ');
            break;
        }
        case '%': out.Put('%'); break;
        default:
            // Not a conversion we know: keep the text as written, consume nothing.
            for (const char* p = start; p < f; ++p) out.Put(*p);
            if (*f) out.Put(*f);
            break;
        }
        // A format that ends inside a conversion leaves f on the NUL, which must not be stepped
        // over.
        if (*f) ++f;
    }
    // len never exceeds cap, so the NUL fits even when text was dropped.
    buf[out.len] = '\0';
    return static_cast<int16_t>(out.len);
}

// With bufSize 5, "%d" and 123456 store "1234" and return 4.
int16_t wsprintf(LPSTR buf, int16_t bufSize, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int16_t n = wvsprintf(buf, bufSize, format, args);
    va_end(args);
    return n;
}
