// The viewer's menu and icon resources, built in the layout the layer's
// resource tables expect of a 16-bit program.
#include "resources.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "menu.h"
#include "dialogs.h"
#include "win/resource.h"
#include "win/user.h"

namespace {

enum class ViewerIcon { Main, Yin1, Yin2 };

// ---------------------------------------------------------------- the menu

void PutWord(std::vector<uint8_t>& out, WORD w) {
    out.push_back(LOBYTE(w));
    out.push_back(HIBYTE(w));
}

void PutText(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void PutPopup(std::vector<uint8_t>& out, std::string_view text, bool last) {
    PutWord(out, static_cast<WORD>(MF_POPUP | (last ? MF_END : 0)));
    PutText(out, text);
}

void PutItem(std::vector<uint8_t>& out, std::string_view text, WORD id, WORD flags, bool last) {
    PutWord(out, static_cast<WORD>(flags | (last ? MF_END : 0)));
    PutWord(out, id);
    PutText(out, text);
}

std::vector<uint8_t> BuildPopupMenu() {
    std::vector<uint8_t> m;
    PutWord(m, 0);  // version
    PutWord(m, 0);  // offset of the first item after the header
    // One unnamed pop-up holds the whole menu the user sees.
    PutPopup(m, "", true);
    // The text after a tab is the key of the accelerator table below.
    PutPopup(m, "&File", false);
    PutItem(m, "&Open\tCtrl+O", IDM_OPEN, 0, false);
    // Filled with the recent files each time the menu opens.
    PutPopup(m, "&Recent", false);
    PutItem(m, "", IDM_RECENT_FIRST, MF_GRAYED, true);
    PutItem(m, "&Find...\tCtrl+F", IDM_FIND, 0, false);
    PutItem(m, "&Go To...\tCtrl+G", IDM_GOTO, 0, false);
    PutItem(m, "", 0, MF_SEPARATOR, false);
    PutItem(m, "E&xit\tCtrl+Q", IDM_EXIT, 0, true);
    // Nothing is selected when the program starts, so both copies are gray.
    PutPopup(m, "&Copy", false);
    PutItem(m, "Select &All\tCtrl+A", IDM_SELECTALL, 0, false);
    PutItem(m, "to C&lipboard\tCtrl+C", IDM_TO_CLIPBOARD, MF_GRAYED, false);
    PutItem(m, "to .&DIB file\tCtrl+S", IDM_TO_DIB, MF_GRAYED, true);
    PutPopup(m, "Co&des", false);
    PutItem(m, "&GB", IDM_GB, 0, false);
    PutItem(m, "&HZ", IDM_HZ, 0, false);
    PutItem(m, "GBK", IDM_GBK, 0, false);
    PutItem(m, "UTF-8", IDM_UTF8, 0, false);
    PutItem(m, "Big5", IDM_BIG5, 0, false);
    PutItem(m, "UTF-16", IDM_UTF16, 0, false);
    PutItem(m, "GB18030", IDM_GB18030, 0, false);
    PutItem(m, "", 0, MF_SEPARATOR, false);
    PutItem(m, "&Detect", IDM_DETECT, 0, true);
    PutPopup(m, "Fo&nts", false);
    PutItem(m, "JianTi", IDM_JIANTI, 0, false);
    PutItem(m, "FanTi", IDM_FANTI, 0, true);
    PutItem(m, "C&olors", IDM_COLORS, 0, false);
    PutItem(m, "&Page", IDM_PAGE, 0, false);
    PutItem(m, "Fit &Window", IDM_FITWINDOW, 0, false);
    PutPopup(m, "&Help", true);
    PutItem(m, "How to &use ...\tF1", IDM_USAGE, 0, false);
    PutItem(m, "&About Orvane...", IDM_ABOUT, 0, true);
    return m;
}

// ---------------------------------------------------------------- the keys

// The keys that reach the menu's commands without the mouse, in the order
// they are tried; each entry is a flags byte, the key and the command.
std::vector<uint8_t> BuildAccelerators() {
    struct Key {
        BYTE flags;
        WORD key;
        WORD command;
    };
    static const Key keys[] = {
        {FVIRTKEY | FCONTROL, 'O', IDM_OPEN},   {FVIRTKEY | FCONTROL, 'C', IDM_TO_CLIPBOARD},
        {FVIRTKEY | FCONTROL, 'S', IDM_TO_DIB}, {FVIRTKEY | FCONTROL, 'Q', IDM_EXIT},
        {FVIRTKEY, VK_F1, IDM_USAGE},           {FVIRTKEY | FSHIFT, VK_F10, IDM_KEYMENU},
        {FVIRTKEY, VK_APPS, IDM_KEYMENU},        {FVIRTKEY, VK_F5, IDM_RELOAD},
        {FVIRTKEY | FCONTROL, VK_OEM_PLUS, IDM_ZOOMIN},
        {FVIRTKEY | FCONTROL, VK_OEM_MINUS, IDM_ZOOMOUT},
        {FVIRTKEY | FCONTROL, '0', IDM_ZOOMRESET},       {FVIRTKEY | FCONTROL, 'F', IDM_FIND},
        {FVIRTKEY, VK_F3, IDM_FINDNEXT},        {FVIRTKEY | FSHIFT, VK_F3, IDM_FINDPREV},
        {FVIRTKEY | FCONTROL, 'G', IDM_GOTO},   {FVIRTKEY | FCONTROL, 'A', IDM_SELECTALL},
    };
    std::vector<uint8_t> table;
    const size_t count = sizeof keys / sizeof keys[0];
    for (size_t i = 0; i < count; ++i) {
        table.push_back(static_cast<uint8_t>(keys[i].flags | (i + 1 == count ? 0x80 : 0)));
        PutWord(table, keys[i].key);
        PutWord(table, keys[i].command);
    }
    return table;
}

// ---------------------------------------------------------------- the icons

constexpr int kIconSize = 32;

// The sixteen colours of the display adapters the program was drawn for;
// a pixel names one by its hexadecimal digit.
constexpr uint32_t kPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// A page with its corner folded and the character for "middle" on it.
// '.' is transparent.
constexpr const char* kMainIconArt[kIconSize] = {
    "................................", "................................", ".....000000000000000............",
    ".....0FFFFFFFFFFFFF00...........", ".....0FFFFFFFFFFFFF070..........", ".....0FFFFFFFFFFFFF0770.........",
    ".....0FFFFFFFFF99FF07770........", ".....0FFFFFFFFF99FF077770.......", ".....0FFFFFFFFF99FF0000000......",
    ".....0FFFFFFFFF99FFFFFFFF08.....", ".....0FFFFFFFFF99FFFFFFFF08.....", ".....0FFF9999999999999FFF08.....",
    ".....0FFF9FFFFF99FFFF9FFF08.....", ".....0FFF9FFFFF99FFFF9FFF08.....", ".....0FFF9FFFFF99FFFF9FFF08.....",
    ".....0FFF9FFFFF99FFFF9FFF08.....", ".....0FFF9FFFFF99FFFF9FFF08.....", ".....0FFF9FFFFF99FFFF9FFF08.....",
    ".....0FFF9999999999999FFF08.....", ".....0FFFFFFFFF99FFFFFFFF08.....", ".....0FFFFFFFFF99FFFFFFFF08.....",
    ".....0FFFFFFFFF99FFFFFFFF08.....", ".....0FFFFFFFFF99FFFFFFFF08.....", ".....0FFFFFFFFF99FFFFFFFF08.....",
    ".....0FFFFFFFFF99FFFFFFFF08.....", ".....0FFFFFFFFF99FFFFFFFF08.....", ".....0FFFFFFFFF99FFFFFFFF08.....",
    ".....0FFFFFFFFF99FFFFFFFF08.....", ".....0FFFFFFFFFFFFFFFFFFF08.....", ".....0000000000000000000008.....",
    ".......88888888888888888888.....", "................................",
};

// Pixels of an icon picture: -1 transparent, else a palette index.
using IconPixels = int8_t[kIconSize][kIconSize];

void PixelsFromArt(const char* const* art, IconPixels& px) {
    for (int y = 0; y < kIconSize; ++y) {
        std::string_view row = art[y];
        for (int x = 0; x < kIconSize; ++x) {
            char c = x < static_cast<int>(row.size()) ? row[static_cast<size_t>(x)] : '.';
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            px[y][x] = static_cast<int8_t>(v);
        }
    }
}

// A yin-yang disc. The second state is the first turned a quarter round,
// so the two alternate visibly when shown one after the other.
void YinYangPixels(bool turned, IconPixels& px) {
    const double c = (kIconSize - 1) / 2.0;
    const double r = c - 0.5;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            // Turning a quarter round swaps the roles of the axes.
            double u = (turned ? y : x) - c;
            double v = (turned ? (kIconSize - 1 - x) : y) - c;
            double d = std::hypot(u, v);
            int8_t colour = -1;
            if (d <= r + 0.5) {
                double upper = std::hypot(u, v + r / 2);
                double lower = std::hypot(u, v - r / 2);
                bool dark = u < 0;
                if (upper <= r / 2) dark = true;
                if (lower <= r / 2) dark = false;
                if (upper <= r / 7) dark = false;
                if (lower <= r / 7) dark = true;
                colour = dark ? 0 : 15;
                if (d > r - 0.6) colour = 0;  // the rim
            }
            px[y][x] = colour;
        }
    }
}

std::vector<uint8_t> EncodeIcon(const IconPixels& px) {
    std::vector<uint8_t> out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&out](uint16_t v) { PutWord(out, v); };
    constexpr uint32_t xorRow = kIconSize / 2;  // 4 bits a pixel
    constexpr uint32_t andRow = 4;              // 1 bit a pixel, whole words
    put32(40);
    put32(kIconSize);
    put32(kIconSize * 2);  // colour rows and mask rows
    put16(1);
    put16(4);
    put32(BI_RGB);
    put32(kIconSize * (xorRow + andRow));
    put32(0);
    put32(0);
    put32(16);
    put32(0);
    for (uint32_t rgb : kPalette) {
        out.push_back(static_cast<uint8_t>(rgb));        // blue
        out.push_back(static_cast<uint8_t>(rgb >> 8));   // green
        out.push_back(static_cast<uint8_t>(rgb >> 16));  // red
        out.push_back(0);
    }
    for (int y = kIconSize - 1; y >= 0; --y) {
        for (int x = 0; x < kIconSize; x += 2) {
            int hi = px[y][x] < 0 ? 0 : px[y][x];
            int lo = px[y][x + 1] < 0 ? 0 : px[y][x + 1];
            out.push_back(static_cast<uint8_t>((hi << 4) | lo));
        }
    }
    for (int y = kIconSize - 1; y >= 0; --y) {
        for (int x = 0; x < kIconSize; x += 8) {
            uint8_t bits = 0;
            for (int b = 0; b < 8; ++b)
                if (px[y][x + b] < 0) bits = static_cast<uint8_t>(bits | (0x80 >> b));
            out.push_back(bits);
        }
    }
    return out;
}

std::vector<uint8_t> BuildIcon(ViewerIcon which) {
    IconPixels px;
    if (which == ViewerIcon::Main) PixelsFromArt(kMainIconArt, px);
    else YinYangPixels(which == ViewerIcon::Yin2, px);
    return EncodeIcon(px);
}

// An icon group naming one image by its number.
std::vector<uint8_t> BuildIconGroup(const std::vector<uint8_t>& image, WORD imageId) {
    std::vector<uint8_t> g;
    PutWord(g, 0);  // reserved
    PutWord(g, 1);  // icons, not cursors
    PutWord(g, 1);  // one image
    g.push_back(kIconSize);
    g.push_back(kIconSize);
    g.push_back(16);
    g.push_back(0);
    PutWord(g, 1);  // planes
    PutWord(g, 4);  // bits a pixel
    uint32_t size = static_cast<uint32_t>(image.size());
    for (int i = 0; i < 4; ++i) g.push_back(static_cast<uint8_t>(size >> (8 * i)));
    PutWord(g, imageId);
    return g;
}

// The menu as a 16-bit menu resource: a header of two words, then every item
// as flags, command number (not for pop-ups) and NUL-terminated text.
const std::vector<uint8_t>& PopupMenuResource() {
    static const std::vector<uint8_t> menu = BuildPopupMenu();
    return menu;
}

// One 32 x 32 icon image of 16 colours: BITMAPINFOHEADER with the height
// doubled, 16 palette entries, the 4-bit colour rows, then the 1-bit mask
// rows (1 = transparent), both bottom row first.
const std::vector<uint8_t>& IconImage(ViewerIcon which) {
    static const std::vector<uint8_t> images[3] = {BuildIcon(ViewerIcon::Main), BuildIcon(ViewerIcon::Yin1),
                                                   BuildIcon(ViewerIcon::Yin2)};
    return images[static_cast<int>(which)];
}

}  // namespace

void RegisterViewerResources(HINSTANCE instance) {
    const std::vector<uint8_t>& menu = PopupMenuResource();
    RegisterResource(instance, RT_MENU, "PopMenu", menu.data(), static_cast<DWORD>(menu.size()));
    static const std::vector<uint8_t> keys = BuildAccelerators();
    RegisterResource(instance, RT_ACCELERATOR, "PopKeys", keys.data(), static_cast<DWORD>(keys.size()));

    // The groups keep the order of the icons in the program's table.
    struct IconEntry {
        ViewerIcon which;
        LPCSTR name;
        WORD id;
    };
    static const IconEntry icons[] = {
        {ViewerIcon::Main, "MainIcon", 1}, {ViewerIcon::Yin1, "YinIcon1", 2}, {ViewerIcon::Yin2, "YinIcon2", 3}};
    static std::vector<uint8_t> groups[3];
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t>& image = IconImage(icons[i].which);
        RegisterResource(instance, RT_ICON, MAKEINTRESOURCE(icons[i].id), image.data(),
                         static_cast<DWORD>(image.size()));
        groups[i] = BuildIconGroup(image, icons[i].id);
        RegisterResource(instance, RT_GROUP_ICON, icons[i].name, groups[i].data(),
                         static_cast<DWORD>(groups[i].size()));
    }
    RegisterDialogResources(instance);
}
