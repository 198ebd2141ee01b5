// The program's resource tables and icons made from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "user_fixture.h"
#include "win/resource.h"

namespace {

// Registers resources in memory under made-up module numbers and loads them back by name or
// number, first as raw bytes and then as icons. Entries stay apart by module, type and name. An
// icon can be reached through a group, which refers to an image registered under its own number,
// or from an image directly.
TEST(ResourceTest, NamesMatchWithoutCaseAndNumbersByEitherForm) {
    const char data[] = "abc";
    // The length 3 leaves out the terminator. The other entry gets 2, so the size shows which one
    // a lookup found.
    ASSERT_TRUE(RegisterResource(7, RT_DIALOG, "Line_Setup", data, 3));
    ASSERT_TRUE(RegisterResource(7, RT_DIALOG, MAKEINTRESOURCE(12), data, 2));
    struct Case {
        LPCSTR name;
        DWORD size;
    };
    const Case cases[] = {{"line_setup", 3}, {"LINE_SETUP", 3}, {MAKEINTRESOURCE(12), 2}, {"#12", 2}};
    for (const Case& c : cases) {
        HRSRC r = FindResource(7, c.name, MAKEINTRESOURCE(RT_DIALOG));
        ASSERT_NE(r, 0);
        EXPECT_EQ(SizeofResource(7, r), c.size);
        HGLOBAL g = LoadResource(7, r);
        ASSERT_NE(g, 0);
        EXPECT_EQ(std::memcmp(LockResource(g), "abc", c.size), 0);
        FreeResource(g);
    }
    EXPECT_EQ(FindResource(7, "Line_Setup", MAKEINTRESOURCE(RT_MENU)), 0);  // another type
    EXPECT_EQ(FindResource(7, "Nothing", MAKEINTRESOURCE(RT_DIALOG)), 0);
    EXPECT_FALSE(RegisterResource(7, RT_DIALOG, nullptr, data, 3));
}

// A 32x32 icon image of 16 colours: header, palette, colour rows, mask rows.
std::vector<uint8_t> IconBytes() {
    // 40 + 64 + 512 + 128 = 744 bytes: a row of 32 pixels takes 16 bytes at four bits each and 4
    // bytes in the mask.
    std::vector<uint8_t> b(40 + 16 * 4 + 32 * 16 + 32 * 4, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 32);
    // The height counts colour and mask rows together, so 32 becomes 64.
    put32(8, 64);
    b[12] = 1;
    b[14] = 4;
    b[40 + 4 * 1 + 2] = 255;  // colour 1: red
    // Each byte holds two pixels of colour 1.
    for (size_t i = 0; i < 32 * 16; ++i) b[40 + 64 + i] = 0x11;
    return b;
}

TEST(ResourceTest, IconsLoadFromGroupsOrImagesAndRefuseBrokenBytes) {
    std::vector<uint8_t> image = IconBytes();
    std::vector<uint8_t> group = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0, 0, 0, 0, 5, 0};
    ASSERT_TRUE(RegisterResource(8, RT_ICON, MAKEINTRESOURCE(5), image.data(), static_cast<DWORD>(image.size())));
    ASSERT_TRUE(RegisterResource(8, RT_GROUP_ICON, "MainIcon", group.data(), static_cast<DWORD>(group.size())));
    HICON icon = LoadIcon(8, "mainicon");
    EXPECT_NE(icon, 0);
    EXPECT_EQ(LoadIcon(8, "MainIcon"), icon);  // shared, as resources are
    // One byte short, so the mask's last row is incomplete.
    std::vector<uint8_t> cut(image.begin(), image.end() - 1);
    ASSERT_TRUE(RegisterResource(8, RT_ICON, "Broken", cut.data(), static_cast<DWORD>(cut.size())));
    EXPECT_EQ(LoadIcon(8, "Broken"), 0);
    EXPECT_EQ(LoadIcon(8, "Missing"), 0);
    EXPECT_NE(LoadCursor(0, IDC_ARROW), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Icon), 0);  // shared icons are not the program's to free
}

}  // namespace
