#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "win/kernel.h"
#include "wintest/kernel.h"

namespace {

// Points the per-user configuration folder at a fresh temporary one.
class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = dir_.File("config");
        configHome_.emplace("XDG_CONFIG_HOME", config_);
    }
    std::string Ini() const { return config_ + "/Orvane.ini"; }

    TempDir dir_;
    std::string config_;
    std::optional<ScopedEnv> configHome_;
};

}  // namespace

TEST_F(Profile, MissingThingsGiveTheDefaultAndAWriteCreatesThem) {
    EXPECT_EQ(GetPrivateProfileInt("setting", "BytePerLine", 80, "Orvane.ini"), 80u);
    ASSERT_TRUE(WritePrivateProfileString("setting", "BytePerLine", "64", "Orvane.ini"));
    ASSERT_TRUE(WritePrivateProfileString("setting", "LineSpace", "6", "Orvane.ini"));
    EXPECT_EQ(ReadAll(Ini()), "[setting]\nBytePerLine=64\nLineSpace=6\n");
    EXPECT_EQ(GetPrivateProfileInt("SETTING", "byteperline", 80, "Orvane.ini"), 64u);
    EXPECT_EQ(GetPrivateProfileInt("setting", "Missing", 7, "Orvane.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileInt("other", "BytePerLine", -1, "Orvane.ini"), 0xFFFFu);
}

TEST_F(Profile, ReadingNumbers) {
    struct Case {
        const char* value;
        UINT expected;
    } cases[] = {
        {"12", 12}, {"  7", 7}, {"12ab", 12}, {"abc", 0}, {"", 99}, {"-1", 65535},
        {"-6", 65530}, {"+5", 5}, {"70000", 4464}, {"300", 300},
    };
    std::filesystem::create_directories(config_);
    for (const Case& c : cases) {
        dir_.Write("config/Orvane.ini", std::string("[setting]\nKey=") + c.value + "\n");
        EXPECT_EQ(GetPrivateProfileInt("setting", "Key", 99, "Orvane.ini"), c.expected) << '"' << c.value << '"';
    }
}

TEST_F(Profile, AWriteChangesOneKeyAndKeepsTheRest) {
    std::filesystem::create_directories(config_);
    const std::string before =
        "; kept comment\r\n[other]\nCodeUsed=5\n\n[Setting]\n  codeused = 1 \nFontUsed=2\n\n[last]\nx=y\n";
    dir_.Write("config/Orvane.ini", before);
    ASSERT_TRUE(WritePrivateProfileString("setting", "CodeUsed", "0", "Orvane.ini"));
    ASSERT_TRUE(WritePrivateProfileString("setting", "LineSpace", "-3", "Orvane.ini"));
    EXPECT_EQ(ReadAll(Ini()),
              "; kept comment\r\n[other]\nCodeUsed=5\n\n[Setting]\nCodeUsed=0\nFontUsed=2\nLineSpace=-3\n\n[last]\nx=y\n");
    EXPECT_EQ(GetPrivateProfileInt("other", "CodeUsed", 0, "Orvane.ini"), 5u);
    EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("setting", "LineSpace", 0, "Orvane.ini")), -3);

    char buf[8];
    EXPECT_EQ(GetPrivateProfileString("last", "x", "d", buf, sizeof buf, "Orvane.ini"), 1);
    EXPECT_STREQ(buf, "y");

    // A null value removes the key, a null key the section.
    ASSERT_TRUE(WritePrivateProfileString("setting", "FontUsed", nullptr, "Orvane.ini"));
    ASSERT_TRUE(WritePrivateProfileString("other", nullptr, nullptr, "Orvane.ini"));
    EXPECT_EQ(ReadAll(Ini()), "; kept comment\r\n[Setting]\nCodeUsed=0\nLineSpace=-3\n\n[last]\nx=y\n");
}

TEST_F(Profile, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(WritePrivateProfileString("setting", "BytePerLine", "80", "Orvane.ini"));
    const std::string before = ReadAll(Ini());
    PlatformTest_FailNextFileWrites(1);
    EXPECT_FALSE(WritePrivateProfileString("setting", "BytePerLine", "64", "Orvane.ini"));
    EXPECT_EQ(ReadAll(Ini()), before);
    // No temporary file is left beside it.
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(config_)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u);

    // A folder that does not exist is not created for a full path.
    std::string elsewhere = dir_.File("no/such/dir/x.ini");
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", elsewhere.c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("no")));
}

TEST_F(Profile, FullPathsAreUsedAsGiven) {
    std::string path = dir_.File("own.ini");
    ASSERT_TRUE(WritePrivateProfileString("a", "b", "3", path.c_str()));
    EXPECT_EQ(ReadAll(path), "[a]\nb=3\n");
    EXPECT_EQ(GetPrivateProfileInt("a", "b", 0, path.c_str()), 3u);
    EXPECT_FALSE(std::filesystem::exists(config_));
}
