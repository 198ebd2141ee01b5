// The user's six choices and Detect, held in memory while the viewer runs. The settings
// file fills them at start and receives them at exit; in between, commands
// and dialogs change only this record.
#pragma once

#include <cstdint>

#include "win/types.h"

// The code of the text files. HZ is decoded, and UTF-8, Big5, UTF-16 and
// GB18030 are converted to GBK, in place; GBK and the converted codes lay
// out and draw with GBK's wider lead-byte range.
enum CodeMode : int16_t {
    CODE_GB = 0,
    CODE_HZ = 1,
    CODE_GBK = 2,
    CODE_UTF8 = 3,
    CODE_BIG5 = 4,
    CODE_UTF16 = 5,
    CODE_GB18030 = 6
};

// Whether the text of code is converted to GBK bytes when it is read.
inline constexpr bool IsConvertedCode(int16_t code) {
    return code == CODE_UTF8 || code == CODE_BIG5 || code == CODE_UTF16 || code == CODE_GB18030;
}
// Whether the text in use is GBK bytes: laid out with GBK's lead range and
// drawn with the extension set.
inline constexpr bool IsGbkText(int16_t code) { return code == CODE_GBK || IsConvertedCode(code); }

inline constexpr int16_t kDefaultBytePerLine = 80;
inline constexpr int16_t kDefaultLineSpace = 6;

struct ViewSettingsRecord {
    int16_t CodeUsed;     // a CodeMode
    int16_t FontUsed;     // font set: QORL_JIANTI (simplified) or QORL_FANTI (traditional)
    int16_t BytePerLine;  // bytes per display line, as read: the layout clamps it where used
    int16_t LineSpace;    // pixels added to the font height
    COLORREF TextColor;
    COLORREF BkColor;
    int16_t Detect;  // nonzero: every open decides the file's code from its bytes
};

inline constexpr ViewSettingsRecord kDefaultViewSettings{
    CODE_GB, 1, kDefaultBytePerLine, kDefaultLineSpace, RGB(0, 0, 0), RGB(255, 255, 255), 0};

extern ViewSettingsRecord ViewSettings;
// Whether the font library found each set; nonzero when available.
extern int16_t JianTiAvailable;
extern int16_t FanTiAvailable;
