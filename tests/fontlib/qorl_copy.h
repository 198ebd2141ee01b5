// A copy of the font library (its test variant, libQORL_testing.so, named
// libQORL.so) in a private folder of its own, with the font files a test
// chooses beside it. Each copy lives at a path of its own, so loading
// it gives the library fresh state and a fresh probe.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qorl.h"
#include "qorltest.h"
#include "support/tempdir.h"

// How one font file of a test folder is made.
struct SetFile {
    std::string file;    // e.g. "GBJ16.FON"
    std::string prefix;  // face names: prefix and two digits
    std::string faces;   // "35", or "2-35" to leave face 01 out
};

// Faces of the synthetic sets that stand for the real ones.
inline const SetFile kGbj16{"GBJ16.FON", "GBJ16_", "35"};
inline const SetFile kCh16{"CH16.FON", "CH16_", "37"};
inline const SetFile kGbf16{"GBF16.FON", "GBF16_", "35"};
inline const SetFile kGbkx16{"GBKX16.FON", "GBKX16_", "72"};

inline void MakeSyntheticSet(const std::string& dir, const SetFile& f) {
    const std::string cmd = std::string("'") + MKFONSET_PATH + "' --synthetic --out '" + dir + "' --file '" + f.file +
                            "' --prefix '" + f.prefix + "' --faces " + f.faces + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class QorlCopy {
public:
    QorlCopy() = default;
    QorlCopy(const QorlCopy&) = delete;
    QorlCopy& operator=(const QorlCopy&) = delete;
    ~QorlCopy() {
        if (lib_) dlclose(lib_);
    }

    // The library's folder lies deeper than the 80 bytes a module path once
    // had to fit in, so every test also shows that a deep install works.
    void Make(const std::vector<SetFile>& sets) {
        dir_ = tmp_.path() + "/a-folder-deeper-than-eighty-bytes-as-installs-often-are/and/deeper/still";
        std::filesystem::create_directories(dir_);
        ASSERT_GT(dir_.size(), 80u);
        std::filesystem::copy_file(QORL_LIBRARY_PATH, dir_ + "/libQORL.so");
        for (const SetFile& s : sets) MakeSyntheticSet(dir_, s);
    }
    // A font file the build made, beside the copy; false when there is none.
    bool CopyBuiltSet(const std::string& file) {
        std::error_code ec;
        std::filesystem::copy_file(std::string(FONT_SET_DIR) + "/" + file, dir_ + "/" + file, ec);
        return !ec;
    }
    void Load() {
        lib_ = dlopen((dir_ + "/libQORL.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
        Resolve(Init, "INITCHINESEFONTS");
        Resolve(Clear, "CLEARCHINESEFONTS");
        Resolve(Available, "ISAVAILABLECHFONT");
        Resolve(ChnTextOut, "CHNTEXTOUT");
        Resolve(EnumProc, "ENUMCHFONTPROC");
        Resolve(Wep, "WEP");
        Resolve(FaceSlot, "QorlTest_FaceSlot");
        Resolve(RowSkip, "QorlTest_RowSkip");
        Resolve(ChnTextOutEx, "CHNTEXTOUTEX");
        Resolve(InitExt, "INITEXTFONTS");
        Resolve(ClearExt, "CLEAREXTFONTS");
        Resolve(ExtFaceSlot, "QorlTest_ExtFaceSlot");
    }
    void MakeAndLoad(const std::vector<SetFile>& sets) {
        Make(sets);
        if (!::testing::Test::HasFatalFailure()) Load();
    }

    const std::string& Dir() const { return dir_; }
    const TempDir& Tmp() const { return tmp_; }

    decltype(&INITCHINESEFONTS) Init = nullptr;
    decltype(&CLEARCHINESEFONTS) Clear = nullptr;
    decltype(&ISAVAILABLECHFONT) Available = nullptr;
    decltype(&CHNTEXTOUT) ChnTextOut = nullptr;
    decltype(&ENUMCHFONTPROC) EnumProc = nullptr;
    decltype(&WEP) Wep = nullptr;
    decltype(&QorlTest_FaceSlot) FaceSlot = nullptr;
    decltype(&QorlTest_RowSkip) RowSkip = nullptr;
    decltype(&CHNTEXTOUTEX) ChnTextOutEx = nullptr;
    decltype(&INITEXTFONTS) InitExt = nullptr;
    decltype(&CLEAREXTFONTS) ClearExt = nullptr;
    decltype(&QorlTest_ExtFaceSlot) ExtFaceSlot = nullptr;

private:
    template <class F>
    void Resolve(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(lib_, name));
        ASSERT_NE(f, nullptr) << name;
    }

    TempDir tmp_;
    std::string dir_;
    void* lib_ = nullptr;
};
