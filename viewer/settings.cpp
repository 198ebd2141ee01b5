// Reading and writing "Orvane.ini". The file is read once at start and
// written once at a normal exit; in between only the record in memory changes.
#include "settings.h"

#include "document/layout.h"
#include "document/viewsettings.h"
#include "qorl.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

constexpr LPCSTR kFile = "Orvane.ini";
constexpr LPCSTR kSection = "setting";

WORD ReadKey(LPCSTR key, WORD fallback) { return GetPrivateProfileInt(kSection, key, fallback, kFile); }

void WriteNumber(LPCSTR key, int value) {
    char text[16];
    wsprintf(text, sizeof text, "%d", value);
    WritePrivateProfileString(kSection, key, text, kFile);
}

// Each component key supplies one byte of the colour; larger numbers keep
// their low eight bits.
COLORREF ReadColour(LPCSTR red, LPCSTR green, LPCSTR blue, WORD fallback) {
    return RGB(LOBYTE(ReadKey(red, fallback)), LOBYTE(ReadKey(green, fallback)), LOBYTE(ReadKey(blue, fallback)));
}

// The eleventh key names a code beyond GB and HZ; it is written only while
// one of them is in use, so with GB or HZ the file holds the ten keys alone.
constexpr LPCSTR kEncodingKey = "Encoding";
struct EncodingName {
    int16_t code;
    LPCSTR name;
};
constexpr EncodingName kEncodingNames[] = {
    {CODE_GBK, "GBK"}, {CODE_UTF8, "UTF-8"}, {CODE_BIG5, "Big5"}, {CODE_UTF16, "UTF-16"}, {CODE_GB18030, "GB18030"}};

// The code the key names (in any case), else GB.
int16_t ReadEncoding() {
    char name[16];
    GetPrivateProfileString(kSection, kEncodingKey, "", name, sizeof name, kFile);
    for (const EncodingName& e : kEncodingNames)
        if (lstrcmpi(name, e.name) == 0) return e.code;
    return CODE_GB;
}

// The name the key is written with while code is in use; null (the key
// removed) for GB and HZ.
LPCSTR EncodingNameOf(int16_t code) {
    for (const EncodingName& e : kEncodingNames)
        if (e.code == code) return e.name;
    return nullptr;
}

constexpr LPCSTR kDetectKey = "Detect";
constexpr LPCSTR kKeys[] = {"CodeUsed",     "FontUsed",       "BytePerLine",   "LineSpace",
                            "TextColorRed", "TextColorGreen", "TextColorBlue", "BkColorRed",
                            "BkColorGreen", "BkColorBlue",    kEncodingKey,    kDetectKey};

// Whether the file holds the key, whatever its value.
bool HasKey(LPCSTR key) {
    constexpr char kAbsent[] = "\x01";  // no value of a line of text is this
    char value[4];
    GetPrivateProfileString(kSection, key, kAbsent, value, sizeof value, kFile);
    return lstrcmpi(value, kAbsent) != 0;
}

// Detect is on for a new user, whose settings hold none of the keys yet;
// a file the program wrote before Detect existed holds the ten keys
// without it and keeps its behaviour: Detect off.
int16_t ReadDetect() {
    for (LPCSTR key : kKeys)
        if (HasKey(key)) return ReadKey(kDetectKey, 0) == 1 ? 1 : 0;
    return 1;
}

}  // namespace

int16_t LoadSettings() {
    ViewSettings.CodeUsed = ReadKey("CodeUsed", 0) == 1 ? CODE_HZ : CODE_GB;
    if (ViewSettings.CodeUsed == CODE_GB) ViewSettings.CodeUsed = ReadEncoding();
    ViewSettings.FontUsed = static_cast<int16_t>(ReadKey("FontUsed", QORL_JIANTI));
    ViewSettings.BytePerLine = static_cast<int16_t>(ReadKey("BytePerLine", kDefaultBytePerLine));
    ViewSettings.LineSpace = static_cast<int16_t>(ReadKey("LineSpace", kDefaultLineSpace));
    ViewSettings.TextColor = ReadColour("TextColorRed", "TextColorGreen", "TextColorBlue", 0);
    ViewSettings.BkColor = ReadColour("BkColorRed", "BkColorGreen", "BkColorBlue", 255);
    ViewSettings.Detect = ReadDetect();

    // A line must fit the paint's line buffer; the file keeps what it holds
    // until the next exit writes the width in use.
    if (ViewSettings.BytePerLine < 1 || ViewSettings.BytePerLine > kLineBufferBytes - 3)
        ViewSettings.BytePerLine = kDefaultBytePerLine;
    // Only sets 1 and 2 exist. Any other number would make start-up fail
    // before it writes anything, so the program could never start again.
    if (ViewSettings.FontUsed < 1 || ViewSettings.FontUsed > 2) ViewSettings.FontUsed = 1;

    JianTiAvailable = ISAVAILABLECHFONT(QORL_JIANTI);
    FanTiAvailable = ISAVAILABLECHFONT(QORL_FANTI);
    if (!JianTiAvailable && !FanTiAvailable) {
        MessageBox(GetFocus(), "NO chinese font available!", "== Error ==", MB_ICONHAND);
        return 0;
    }
    if (ViewSettings.FontUsed == QORL_JIANTI) {
        if (!JianTiAvailable) ViewSettings.FontUsed = QORL_FANTI;
    } else if (!FanTiAvailable) {
        ViewSettings.FontUsed = QORL_JIANTI;
    }
    return 1;
}

void SettleLineSpace(int16_t fontHeight) {
    int32_t height = int32_t{fontHeight} + ViewSettings.LineSpace;
    if (height < 1 || height > kMaxLineHeight) ViewSettings.LineSpace = kDefaultLineSpace;
}

int16_t ComputeLineHeight(int16_t fontHeight) {
    int32_t height = int32_t{fontHeight} + ViewSettings.LineSpace;
    if (height < 1) height = 1;
    if (height > kMaxLineHeight) height = kMaxLineHeight;
    return static_cast<int16_t>(height);
}

int16_t SaveSettings() {
    WritePrivateProfileString(kSection, "CodeUsed", ViewSettings.CodeUsed == CODE_HZ ? "1" : "0", kFile);
    WriteNumber("FontUsed", ViewSettings.FontUsed);
    WriteNumber("BytePerLine", ViewSettings.BytePerLine);
    WriteNumber("LineSpace", ViewSettings.LineSpace);
    WriteNumber("TextColorRed", GetRValue(ViewSettings.TextColor));
    WriteNumber("TextColorGreen", GetGValue(ViewSettings.TextColor));
    WriteNumber("TextColorBlue", GetBValue(ViewSettings.TextColor));
    WriteNumber("BkColorRed", GetRValue(ViewSettings.BkColor));
    WriteNumber("BkColorGreen", GetGValue(ViewSettings.BkColor));
    WriteNumber("BkColorBlue", GetBValue(ViewSettings.BkColor));
    WritePrivateProfileString(kSection, kEncodingKey, EncodingNameOf(ViewSettings.CodeUsed), kFile);
    WritePrivateProfileString(kSection, kDetectKey, ViewSettings.Detect ? "1" : nullptr, kFile);
    // The keys reach the disk together, in one replacement of the file:
    // an exit cut short leaves the old settings or the new ones, never a mix.
    WritePrivateProfileString(nullptr, nullptr, nullptr, kFile);
    return 1;
}
