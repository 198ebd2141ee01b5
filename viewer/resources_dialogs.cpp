// The viewer's dialog templates, as the 16-bit resource compiler laid them
// out: Page Setup, the About box, the colour dialog, Find and Go To.
#include <vector>

#include "dialogs.h"
#include "find.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "win/resource.h"

namespace {

// Describes dialogs as constant tables and turns them into template bytes that the program's
// resource tables can find by name. Each dialog is a frame record paired with an array of item
// rows; Build packs one such pair, and RegisterDialogResources keeps the packed bytes and
// registers them. Nothing is built before that call. The item rows start from the style below,
// directly or through the edit style of the colour dialog, so their controls are created as
// visible children.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// ---------------------------------------------------------------- Page Setup

constexpr DLGTEMPLATE kLineSetup{WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                             50,
                             40,
                             108,
                             86,
                             "Page Setup",
                             8,
                             "MS Sans Serif"};
constexpr DLGITEMTEMPLATE kLineSetupItems[] = {
    {15, 64, 36, 14, IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "OK"},
    {61, 64, 32, 14, IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, DLGCLASS_BUTTON, nullptr, "Cancel"},
    {64, 11, 26, 13, IDC_WIDTH, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, DLGCLASS_EDIT, nullptr, ""},
    {64, 39, 27, 13, IDC_SPACING, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, DLGCLASS_EDIT, nullptr, ""},
    {14, 14, 46, 11, IDC_WIDTHLABEL, kChild | SS_LEFT | WS_GROUP, DLGCLASS_STATIC, nullptr, ""},
    {14, 42, 46, 11, IDC_SPACELABEL, kChild | SS_LEFT | WS_GROUP, DLGCLASS_STATIC, nullptr, ""},
};

// ---------------------------------------------------------------- About

constexpr DLGTEMPLATE kAboutBox{WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 22, 17, 144, 75, "About Orvane v1.31", 0, nullptr};
constexpr DLGITEMTEMPLATE kAboutItems[] = {
    {39, 7, 89, 8, -1, kChild | SS_CENTER | WS_GROUP, DLGCLASS_STATIC, nullptr, "Tulvex"},
    {71, 22, 48, 12, IDC_CREDIT, kChild | SS_LEFT | WS_GROUP, DLGCLASS_STATIC, nullptr, ""},
    {56, 33, 58, 8, -1, kChild | SS_CENTER | WS_GROUP, DLGCLASS_STATIC, nullptr, "February 1994"},
    {53, 51, 60, 14, IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, DLGCLASS_BUTTON, nullptr,
     "OK ,I like it."},
    {16, 24, 16, 21, -1, kChild | SS_ICON, DLGCLASS_STATIC, nullptr, "YinIcon2"},
};

// ---------------------------------------------------------------- Colors
// Only the first seven controls lie inside the dialog; the rest belong to
// the full colour dialog and stay out of sight.

constexpr DLGTEMPLATE kChooseColor{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 2, 0, 150, 90, "Colors", 8, "Helv"};
constexpr DWORD kGroup = WS_GROUP;
constexpr DWORD kTab = WS_TABSTOP;
constexpr DWORD kEdit = kChild | WS_BORDER | kGroup | kTab;
constexpr DLGITEMTEMPLATE kChooseColorItems[] = {
    {7, 4, 133, 9, -1, kChild | SS_LEFT | kGroup, DLGCLASS_STATIC, nullptr, "&Basic Colors:"},
    {4, 14, 140, 28, 721, kChild | SS_SIMPLE | kGroup | kTab, DLGCLASS_STATIC, nullptr, ""},
    {22, 70, 44, 14, IDOK, kChild | BS_DEFPUSHBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "&Apply"},
    {78, 70, 44, 14, IDCANCEL, kChild | BS_PUSHBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "&Close"},
    {20, 48, 102, 18, 101, kChild | BS_GROUPBOX, DLGCLASS_BUTTON, nullptr, ""},
    {27, 54, 39, 10, 111, kChild | BS_AUTORADIOBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "Text"},
    {70, 54, 53, 10, 112, kChild | BS_AUTORADIOBUTTON | kTab, DLGCLASS_BUTTON, nullptr, "Background"},
    {4, 1666, 140, 9, -1, kChild | SS_LEFT | kGroup, DLGCLASS_STATIC, nullptr, "&Custom Colors:"},
    {4, 166, 140, 86, 720, kChild | SS_SIMPLE | kGroup, DLGCLASS_STATIC, nullptr, ""},
    {4, 150, 140, 14, 719, kChild | BS_PUSHBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr,
     "&Define Custom Colors..."},
    {100, 166, 44, 14, 1038, kChild | BS_PUSHBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "&Help"},
    {152, 4, 118, 116, 710, kChild | SS_BLACKFRAME, DLGCLASS_STATIC, nullptr, ""},
    {280, 4, 8, 116, 702, kChild | SS_SIMPLE, DLGCLASS_STATIC, nullptr, ""},
    {152, 124, 40, 26, 709, kChild | SS_BLACKFRAME, DLGCLASS_STATIC, nullptr, ""},
    {300, 200, 4, 14, 713, kChild | BS_PUSHBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "&o"},
    {152, 151, 20, 9, -1, kChild | SS_RIGHT | kGroup, DLGCLASS_STATIC, nullptr, "Color|"},
    {172, 151, 20, 9, -1, kChild | SS_LEFT | kGroup, DLGCLASS_STATIC, nullptr, "S&olid"},
    {194, 126, 20, 9, 723, kChild | SS_RIGHT | kGroup, DLGCLASS_STATIC, nullptr, "&Hue:"},
    {216, 124, 18, 12, 703, kEdit, DLGCLASS_EDIT, nullptr, ""},
    {194, 140, 20, 9, 724, kChild | SS_RIGHT | kGroup, DLGCLASS_STATIC, nullptr, "&Sat:"},
    {216, 138, 18, 12, 704, kEdit, DLGCLASS_EDIT, nullptr, ""},
    {194, 154, 20, 9, 725, kChild | SS_RIGHT | kGroup, DLGCLASS_STATIC, nullptr, "&Lum:"},
    {216, 152, 18, 12, 705, kEdit, DLGCLASS_EDIT, nullptr, ""},
    {243, 126, 24, 9, 726, kChild | SS_RIGHT | kGroup, DLGCLASS_STATIC, nullptr, "&Red:"},
    {269, 124, 18, 12, 706, kEdit, DLGCLASS_EDIT, nullptr, ""},
    {243, 140, 24, 9, 727, kChild | SS_RIGHT | kGroup, DLGCLASS_STATIC, nullptr, "&Green:"},
    {269, 138, 18, 12, 707, kEdit, DLGCLASS_EDIT, nullptr, ""},
    {243, 154, 24, 9, 728, kChild | SS_RIGHT | kGroup, DLGCLASS_STATIC, nullptr, "Bl&ue:"},
    {269, 152, 18, 12, 708, kEdit, DLGCLASS_EDIT, nullptr, ""},
    {152, 166, 142, 14, 712, kChild | BS_PUSHBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "Add to Custom Colors"},
};

// ---------------------------------------------------------------- Find
// The common find dialog's controls, with a line of its own below them for
// how many hits there are.

constexpr DLGTEMPLATE kFindText{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 30, 73, 236, 72, "Find", 8, "Helv"};
constexpr DLGITEMTEMPLATE kFindTextItems[] = {
    {4, 8, 42, 8, stc1, kChild | SS_LEFT, DLGCLASS_STATIC, nullptr, "Fi&nd what:"},
    {47, 7, 128, 12, edt1, kChild | WS_BORDER | kGroup | kTab | ES_AUTOHSCROLL, DLGCLASS_EDIT, nullptr, ""},
    {4, 42, 64, 12, chx2, kChild | BS_AUTOCHECKBOX | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "Match &case"},
    {107, 26, 68, 28, grp1, kChild | BS_GROUPBOX | kGroup, DLGCLASS_BUTTON, nullptr, "Direction"},
    {111, 38, 20, 12, rad1, kChild | BS_AUTORADIOBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "&Up"},
    {138, 38, 30, 12, rad2, kChild | BS_AUTORADIOBUTTON, DLGCLASS_BUTTON, nullptr, "&Down"},
    {182, 5, 50, 14, IDOK, kChild | BS_DEFPUSHBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "&Find Next"},
    {182, 23, 50, 14, IDCANCEL, kChild | BS_PUSHBUTTON | kGroup | kTab, DLGCLASS_BUTTON, nullptr, "Cancel"},
    {4, 60, 170, 9, IDC_FINDCOUNT, kChild | SS_LEFT | kGroup, DLGCLASS_STATIC, nullptr, ""},
};

// ---------------------------------------------------------------- Go To

constexpr DLGTEMPLATE kGoToLine{WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                            50,
                            40,
                            132,
                            50,
                            "Go To Line",
                            8,
                            "MS Sans Serif"};
constexpr DLGITEMTEMPLATE kGoToLineItems[] = {
    {8, 10, 50, 9, -1, kChild | SS_LEFT | kGroup, DLGCLASS_STATIC, nullptr, "&Line number:"},
    {62, 8, 60, 13, IDC_LINENUMBER, kChild | WS_BORDER | kTab | ES_AUTOHSCROLL, DLGCLASS_EDIT, nullptr, ""},
    {16, 30, 44, 14, IDOK, kChild | BS_DEFPUSHBUTTON | kTab, DLGCLASS_BUTTON, nullptr, "OK"},
    {72, 30, 44, 14, IDCANCEL, kChild | BS_PUSHBUTTON | kTab, DLGCLASS_BUTTON, nullptr, "Cancel"},
};

template <size_t N>
std::vector<uint8_t> Build(const DLGTEMPLATE& dialog, const DLGITEMTEMPLATE (&items)[N]) {
    static_assert(N <= 255, "a template holds at most 255 items");
    return BuildDialogTemplate(dialog, items, static_cast<BYTE>(N));
}

}  // namespace

void RegisterDialogResources(HINSTANCE instance) {
    struct Entry {
        LPCSTR name;
        std::vector<uint8_t> bytes;
    };
    static const Entry templates[] = {
        {"Line_Setup", Build(kLineSetup, kLineSetupItems)},
        {"AboutBox", Build(kAboutBox, kAboutItems)},
        {"ChooseColor16", Build(kChooseColor, kChooseColorItems)},
        {"FindText16", Build(kFindText, kFindTextItems)},
        {"GoToLine", Build(kGoToLine, kGoToLineItems)},
    };
    for (const Entry& e : templates)
        RegisterResource(instance, RT_DIALOG, e.name, e.bytes.data(), static_cast<DWORD>(e.bytes.size()));
}
