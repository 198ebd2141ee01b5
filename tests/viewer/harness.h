// Running the real viewer inside a test.
//
// Every case runs in a child process of the test binary, in a sandbox of its
// own: a configuration folder (where "Orvane.ini" lives), a runtime folder
// (the instance lock) and a library folder holding a copy of the font
// library with the font files the case wants. The child finds that copy
// first on its library path, and the library finds its font files beside
// itself, so each case sees exactly the sets it installed and a fresh
// library state.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Font files a sandbox can hold: the real sets of the build, a synthetic
// set whose glyphs show their face and code, or a file that is no font.
enum class FontFile { Gbj16, Ch16, Gbf16, SyntheticGbj16, BrokenGbj16, BrokenGbf16, Gbkx16 };

class Sandbox {
public:
    explicit Sandbox(std::vector<FontFile> fonts);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& Root() const { return root_; }
    fs::path Ini() const { return root_ / "config" / "Orvane.ini"; }
    // A sandbox starts with the ten keys a first exit writes (Detect off);
    // RemoveIni leaves none, as for a new user.
    void WriteIni(const std::string& text) const;
    void RemoveIni() const;
    // Keys of section "setting" as the file holds them now; empty without a file.
    std::map<std::string, std::string> IniKeys() const;
    // A file in the sandbox with these bytes; returns its path.
    fs::path AddFile(const std::string& name, const std::string& bytes) const;

    // Runs test InChild.<name> of this binary in a child inside the sandbox.
    // Extra variables reach the child's environment.
    ::testing::AssertionResult RunChild(const std::string& name,
                                        const std::map<std::string, std::string>& env = {}) const;
    // Starts it without waiting; returns the pid.
    int StartChild(const std::string& name, const std::map<std::string, std::string>& env = {}) const;
    ::testing::AssertionResult WaitChild(int pid, const std::string& name) const;

private:
    std::vector<std::string> ChildEnv(const std::map<std::string, std::string>& env) const;
    fs::path root_;
};

// In the child: the sandbox it runs in, and a variable the parent passed.
fs::path ChildSandbox();
std::string ChildArg(const char* name);

// Body of an InChild test: skipped when the binary is run by hand, since
// only a sandbox gives the case the fonts and folders it assumes.
#define CHILD_ONLY()                                                                       \
    do {                                                                                   \
        if (!std::getenv("ORVANE_VIEWER_CHILD")) GTEST_SKIP() << "runs only in a sandbox"; \
    } while (0)

// Runs the program's WinMain through the layer's entry with these arguments
// (after the program name). Each step runs at an idle moment of whatever
// loop is running, one step per moment; after the last one the main window
// is closed if it still exists. Returns WinMain's exit code.
using Step = std::function<void()>;
int RunViewer(const std::vector<std::string>& args, std::vector<Step> steps);

// Lines of a settings file text: "[setting]" and each key=value.
std::string IniText(const std::map<std::string, std::string>& keys);
