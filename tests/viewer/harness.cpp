#include "harness.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "document/globals.h"
#include "main.h"
#include "win/entry.h"
#include "wintest/user.h"
#include "win/user.h"
#include "support/xsession.h"

namespace {

// A file that cannot be opened gives an empty string, which is how IniKeys returns an empty map
// without a settings file.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void CopyFromBuild(const char* name, const fs::path& to) {
    fs::copy_file(fs::path(ORVANE_BIN_DIR) / name, to, fs::copy_options::overwrite_existing);
}

// Writes the generated set under the name GBJ16.FON, so it takes the place of the real JianTi file
// in this sandbox.
void MakeSynthetic(const fs::path& lib) {
    std::string out;
    int code = xsession::Run({ORVANE_BIN_DIR "/mkfonset", "--synthetic", "--out", lib.string(), "--file", "GBJ16.FON",
                              "--prefix", "GBJ16_", "--faces", "35"},
                             xsession::EnvironmentWith({}), &out);
    if (code != 0) ADD_FAILURE() << "mkfonset --synthetic failed: " << out;
}

}  // namespace

Sandbox::Sandbox(std::vector<FontFile> fonts) {
    char tmpl[] = "/tmp/orvane-viewer-XXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "run");
    fs::create_directories(root_ / "lib");
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path lib = root_ / "lib";
    // The test binary's in-process cases run the variant with test hooks;
    // each sandbox gives both their font files.
    CopyFromBuild("libQORL.so", lib / "libQORL.so");
    CopyFromBuild("libQORL_testing.so", lib / "libQORL_testing.so");
    for (FontFile f : fonts) {
        switch (f) {
        case FontFile::Gbj16: CopyFromBuild("GBJ16.FON", lib / "GBJ16.FON"); break;
        case FontFile::Ch16: CopyFromBuild("CH16.FON", lib / "CH16.FON"); break;
        case FontFile::Gbf16: CopyFromBuild("GBF16.FON", lib / "GBF16.FON"); break;
        case FontFile::SyntheticGbj16: MakeSynthetic(lib); break;
        case FontFile::BrokenGbj16: std::ofstream(lib / "GBJ16.FON") << "not a font file"; break;
        case FontFile::BrokenGbf16: std::ofstream(lib / "GBF16.FON") << "not a font file"; break;
        case FontFile::Gbkx16: CopyFromBuild("GBKX16.FON", lib / "GBKX16.FON"); break;
        }
    }
    // A user whose settings were written before Detect existed: the ten
    // keys of a first exit, so that an open takes the code in use.
    WriteIni(IniText({{"CodeUsed", "0"},
                      {"FontUsed", "1"},
                      {"BytePerLine", "80"},
                      {"LineSpace", "6"},
                      {"TextColorRed", "0"},
                      {"TextColorGreen", "0"},
                      {"TextColorBlue", "0"},
                      {"BkColorRed", "255"},
                      {"BkColorGreen", "255"},
                      {"BkColorBlue", "255"}}));
}

void Sandbox::RemoveIni() const { fs::remove(Ini()); }

Sandbox::~Sandbox() {
    // After a failure the folder stays, with the child's log and settings, for a look at what
    // happened.
    if (!::testing::Test::HasFailure()) fs::remove_all(root_);
}

void Sandbox::WriteIni(const std::string& text) const { std::ofstream(Ini()) << text; }

std::map<std::string, std::string> Sandbox::IniKeys() const {
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadAll(Ini()));
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        // Splits at the first '=', so a value may contain more of them. Lines without one, such as
        // "[setting]", are skipped, and a repeated key keeps its last value.
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

fs::path Sandbox::AddFile(const std::string& name, const std::string& bytes) const {
    fs::path p = root_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::vector<std::string> Sandbox::ChildEnv(const std::map<std::string, std::string>& extra) const {
    std::map<std::string, std::string> env = {
        {"ORVANE_VIEWER_CHILD", "1"},
        {"ORVANE_SANDBOX", root_.string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_STATE_HOME", (root_ / "state").string()},
        {"XDG_RUNTIME_DIR", (root_ / "run").string()},
        {"LD_LIBRARY_PATH", (root_ / "lib").string()},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    for (const auto& [k, v] : extra) env[k] = v;
    return xsession::EnvironmentWith(env);
}

int Sandbox::StartChild(const std::string& name, const std::map<std::string, std::string>& env) const {
    return xsession::Spawn({"/proc/self/exe", "--gtest_filter=InChild." + name}, ChildEnv(env),
                           (root_ / (name + ".log")).string());
}

::testing::AssertionResult Sandbox::WaitChild(int pid, const std::string& name) const {
    // This limit is above the 45-second alarm in RunViewer, so a hung viewer is ended by its own
    // alarm first.
    int code = xsession::WaitFor(pid, 60);
    std::string log = ReadAll(root_ / (name + ".log"));
    if (code != 0) return ::testing::AssertionFailure() << "child " << name << " ended with " << code << ":\n" << log;
    // An exit code of 0 is not enough: a name that matches no test, or a skipped test, also ends
    // with 0.
    if (log.find("[  PASSED  ] 1 test") == std::string::npos)
        return ::testing::AssertionFailure() << "child " << name << " ran no test:\n" << log;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Sandbox::RunChild(const std::string& name,
                                             const std::map<std::string, std::string>& env) const {
    return WaitChild(StartChild(name, env), name);
}

fs::path ChildSandbox() {
    const char* root = std::getenv("ORVANE_SANDBOX");
    return root ? fs::path(root) : fs::path();
}

std::string ChildArg(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

int RunViewer(const std::vector<std::string>& args, std::vector<Step> steps) {
    // A case that hangs must end as a failure, not stall the suite.
    alarm(45);
    std::vector<std::string> words = {"orvane"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into words, which therefore must not grow or go away before
    // PlatformMain returns.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    size_t next = 0;
    bool closing = false;
    PlatformTest_SetIdleHook([&] {
        // Every box a case expects has its answer armed; one that really
        // opens would run the next steps inside its own loop.
        if (PlatformTest_MessageBoxOpen()) {
            ADD_FAILURE() << "an unexpected message box opened: " << PlatformTest_MessageBoxText();
            PlatformTest_MessageBoxAnswer(IDOK);
            return;
        }
        if (next < steps.size()) {
            // next moves on before the step runs, because a step may open a menu whose own loop
            // calls this hook again; that call must get the following step.
            Step step = steps[next++];
            step();
        } else if (!closing && MainWindow && IsWindow(MainWindow)) {
            // Idle moments can recur before the window is gone, and the flag keeps the close to a
            // single message.
            closing = true;
            PostMessage(MainWindow, WM_CLOSE, 0, 0);
        }
    });
    int code = PlatformMain(static_cast<int>(words.size()), argv.data(), WinMain, "orvane");
    // The hook refers to locals of this function, so it has to be removed before they go out of
    // scope.
    PlatformTest_SetIdleHook(nullptr);
    alarm(0);
    return code;
}

std::string IniText(const std::map<std::string, std::string>& keys) {
    std::string text = "[setting]\n";
    for (const auto& [k, v] : keys) text += k + "=" + v + "\n";
    return text;
}
