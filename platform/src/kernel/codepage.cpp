// The code page in use. Conversions go through the C library's iconv, the
// same tables the viewer's own were made from at build time, so a character
// typed into a dialog has the bytes it has in the text.
#include "kernel/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "win/kernel.h"

namespace plat {
namespace {

UINT g_codePage = CP_WESTERN;

const char* IconvName(UINT cp) {
    switch (cp) {
    case CP_GBK: return "GBK";
    case CP_GB2312: return "GB2312";
    default: return "CP1252";
    }
}

// One converter each way for the code page in use, made when first needed.
struct Converters {
    UINT codePage = 0;
    iconv_t encode = reinterpret_cast<iconv_t>(-1);
    iconv_t decode = reinterpret_cast<iconv_t>(-1);
};
Converters g_conv;
std::mutex g_convLock;

void Reset(iconv_t* c) {
    if (*c != reinterpret_cast<iconv_t>(-1)) iconv_close(*c);
    *c = reinterpret_cast<iconv_t>(-1);
}

Converters& Current() {
    if (g_conv.codePage != g_codePage) {
        Reset(&g_conv.encode);
        Reset(&g_conv.decode);
        g_conv.codePage = g_codePage;
        g_conv.encode = iconv_open(IconvName(g_codePage), "UTF-32LE");
        g_conv.decode = iconv_open("UTF-32LE", IconvName(g_codePage));
    }
    return g_conv;
}

bool Lead(unsigned char b, UINT cp) {
    if (cp == CP_GBK) return b >= 0x81 && b <= 0xFE;
    if (cp == CP_GB2312) return b >= 0xA1 && b <= 0xFE;
    return false;
}

}  // namespace

bool EncodeCharacter(char32_t cp, std::string* out) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
        return true;
    }
    std::lock_guard<std::mutex> hold(g_convLock);
    Converters& c = Current();
    if (c.encode == reinterpret_cast<iconv_t>(-1)) return false;
    unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                           static_cast<unsigned char>(cp >> 16), static_cast<unsigned char>(cp >> 24)};
    char bytes[8];
    char* inp = reinterpret_cast<char*>(in);
    char* outp = bytes;
    size_t inLeft = sizeof in, outLeft = sizeof bytes;
    iconv(c.encode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(c.encode, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return false;
    const size_t n = sizeof bytes - outLeft;
    const auto first = static_cast<unsigned char>(bytes[0]);
    // Only a character of the code page's own form is one: in a Chinese
    // code a single byte above 0x7F (GBK's 0x80 for the euro sign) is not.
    const bool chinese = g_codePage != CP_WESTERN;
    if (n == 1 && chinese && first >= 0x80) return false;
    if (n == 2 && !(chinese && Lead(first, g_codePage))) return false;
    if (n < 1 || n > 2) return false;
    out->append(bytes, n);
    return true;
}

}  // namespace plat

using namespace plat;

extern "C" {

UINT GetACP(void) { return g_codePage; }

BOOL PlatformSetCodePage(UINT codePage) {
    if (codePage != CP_WESTERN && codePage != CP_GBK && codePage != CP_GB2312) return FALSE;
    std::lock_guard<std::mutex> hold(g_convLock);
    g_codePage = codePage;
    return TRUE;
}

BOOL IsDBCSLeadByte(BYTE b) { return Lead(b, g_codePage) ? TRUE : FALSE; }

}  // extern "C"
