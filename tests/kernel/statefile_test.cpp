// The state file's place: a folder of the user's own under the state home,
// made when missing, refused when it is anyone else's to change.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "win/kernel.h"

namespace {

std::string StatePath(const char* program = "orvane", const char* file = "state.ini") {
    char path[512] = "x";
    int16_t n = GetStateFilePath(program, file, path, sizeof path);
    EXPECT_EQ(static_cast<size_t>(n), std::string(path).size());
    return path;
}

mode_t ModeOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(StateFile, LivesInTheStateHomeWhoseFoldersAreMadePrivate) {
    TempDir dir;
    ScopedEnv state("XDG_STATE_HOME", dir.File("deep/state"));
    EXPECT_EQ(StatePath(), dir.File("deep/state/orvane/state.ini"));
    EXPECT_EQ(ModeOf(dir.File("deep/state")), 0700u);
    EXPECT_EQ(ModeOf(dir.File("deep/state/orvane")), 0700u);

    // The profile functions read and write it like any other file.
    const std::string file = StatePath();
    ASSERT_TRUE(WritePrivateProfileString("window", "Left", "12", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, file.c_str()));
    EXPECT_EQ(ReadAll(file), "[window]\nLeft=12\n");
}

TEST(StateFile, WithoutAStateHomeTheHomeFolderHoldsIt) {
    TempDir dir;
    ScopedEnv home("HOME", dir.path());
    ScopedEnv relative("XDG_STATE_HOME", "relative/state");  // not absolute: ignored
    EXPECT_EQ(StatePath(), dir.File(".local/state/orvane/state.ini"));
}

TEST(StateFile, NoPathWhereTheFolderIsNotTheUsersOwnOrCannotBeMade) {
    TempDir dir;
    const std::string shared = dir.File("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string blocked = dir.Write("blocked", "a file where the folder would be");
    const std::string linked = dir.File("linked");
    ASSERT_EQ(::mkdir(linked.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("elsewhere").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.File("elsewhere").c_str(), 0777), 0);
    ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), (linked + "/orvane").c_str()), 0);
    for (const std::string& home : {shared, blocked, linked}) {
        ScopedEnv state("XDG_STATE_HOME", home);
        EXPECT_EQ(StatePath(), "") << home;
    }
    ScopedEnv state("XDG_STATE_HOME", dir.File("fine"));
    EXPECT_EQ(StatePath("orvane", "a/b"), "");
    EXPECT_EQ(StatePath("", "state.ini"), "");
    char tiny[8];
    EXPECT_EQ(GetStateFilePath("orvane", "state.ini", tiny, sizeof tiny), 0);
    EXPECT_EQ(tiny[0], 0);
}
