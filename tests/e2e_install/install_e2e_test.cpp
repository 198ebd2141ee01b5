// The Debian package as a user gets it: installed with apt-get, the sample
// opened with the installed program on a private X server and looked at,
// then removed without a file left behind.
//
// Installing changes the machine, so the case runs only when asked to
// (ORVANE_E2E_INSTALL=1, as the CI script does) and as root.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "xsession.h"

namespace fs = std::filesystem;

namespace {

int Shell(const std::string& command, std::string* output, double seconds = 300) {
    return xsession::Run({"sh", "-c", command + " 2>&1"}, xsession::EnvironmentWith({}), output, seconds);
}

std::string Quiet(const std::string& command) {
    std::string out;
    Shell(command, &out);
    return out;
}

// Share of the screen that is light, and of it that is dark, by
// ImageMagick's own reading of the screenshot.
double Share(const fs::path& png, const char* threshold) {
    std::string out;
    Shell("convert '" + png.string() + "' -colorspace gray -threshold " + threshold + " -format '%[fx:mean]' info:",
          &out);
    return std::atof(out.c_str());
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(InstalledPackage, InstallsOpensTheSampleAndRemovesCleanly) {
    if (!std::getenv("ORVANE_E2E_INSTALL")) GTEST_SKIP() << "set ORVANE_E2E_INSTALL=1 to install the package";
    if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
    for (const char* tool : {"cpack", "apt-get", "dpkg-query", "Xvfb", "xdotool", "import", "convert"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed";
    if (Shell("dpkg-query -W -f='${Status}' orvane | grep -q 'ok installed'", nullptr) == 0)
        GTEST_SKIP() << "orvane is installed on this machine already; it is left alone";

    const fs::path work = fs::path(ORVANE_TEST_OUT);
    fs::remove_all(work);
    fs::create_directories(work / "config");
    fs::create_directories(work / "run");
    fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);

    // The package, made from the build as it stands.
    std::string out;
    ASSERT_EQ(Shell("cd '" + work.string() + "' && cpack -G DEB --config '" ORVANE_BUILD_DIR "/CPackConfig.cmake'", &out),
              0)
        << out;
    std::string deb;
    for (const auto& e : fs::directory_iterator(work))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << out;

    ASSERT_EQ(Shell("DEBIAN_FRONTEND=noninteractive apt-get install -y '" + deb + "'", &out), 0) << out;
    // From here on the package comes off again whatever happens.
    // The package's ldconfig script keeps dpkg's record of it after removal
    // (no file); purging drops that record too.
    struct Remover {
        ~Remover() {
            Quiet("DEBIAN_FRONTEND=noninteractive apt-get remove -y orvane");
            Quiet("dpkg --purge orvane");
        }
    } remover;
    std::vector<std::string> files;
    {
        std::istringstream list(Quiet("dpkg-query -L orvane"));
        for (std::string line; std::getline(list, line);)
            if (fs::is_regular_file(line)) files.push_back(line);
    }
    for (const char* must : {"/usr/bin/orvane", "/usr/lib/orvane/libQORL.so", "/usr/lib/orvane/libplatform.so",
                             "/usr/lib/orvane/GBJ16.FON", "/usr/lib/orvane/ORVSYS16.FON",
                             "/usr/share/applications/orvane.desktop", "/usr/share/mime/packages/orvane.xml",
                             "/usr/share/icons/hicolor/32x32/apps/orvane.png", "/usr/share/man/man1/orvane.1.gz",
                             "/usr/share/orvane/samples/classics-gb2312.txt"})
        EXPECT_TRUE(std::find(files.begin(), files.end(), must) != files.end()) << must;

    // A file manager offers the program for both kinds of file: the MIME
    // database knows the extensions, the desktop database the program.
    if (xsession::HaveProgram("update-mime-database")) {
        const std::string globs = Slurp("/usr/share/mime/globs2");
        EXPECT_NE(globs.find("text/x-gb2312:*.gb"), std::string::npos);
        EXPECT_NE(globs.find("text/x-hz:*.hz"), std::string::npos);
    }
    if (xsession::HaveProgram("update-desktop-database")) {
        const std::string cache = Slurp("/usr/share/applications/mimeinfo.cache");
        EXPECT_NE(cache.find("text/x-gb2312=orvane.desktop"), std::string::npos) << cache;
        EXPECT_NE(cache.find("text/x-hz=orvane.desktop"), std::string::npos);
    }
    if (xsession::HaveProgram("desktop-file-validate")) {
        EXPECT_EQ(Shell("desktop-file-validate /usr/share/applications/orvane.desktop", &out), 0) << out;
    }

    // The installed program, found on PATH, opens the installed sample.
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    auto env = xsession::EnvironmentWith({{"DISPLAY", server.Display()},
                                          {"QT_QPA_PLATFORM", "xcb"},
                                          {"LD_LIBRARY_PATH", ""},
                                          {"XDG_CONFIG_HOME", (work / "config").string()},
                                          {"XDG_RUNTIME_DIR", (work / "run").string()}});
    pid_t viewer = xsession::Spawn({"orvane", "/usr/share/orvane/samples/classics-gb2312.txt"}, env,
                                   (work / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() { xsession::WaitFor(pid, 0); }
    } reaper{viewer};
    ASSERT_EQ(0, xsession::Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Tulvex - "}, env, &out, 20))
        << "no window captioned with the file appeared: " << Slurp(work / "viewer.log");
    const fs::path shot = work / "installed.png";
    double light = 0, dark = 0;
    for (int tries = 0; tries < 25; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        xsession::Run({"import", "-window", "root", shot.string()}, env, &out, 20);
        light = Share(shot, "50%");
        dark = 1 - light;
        if (light > 0.5 && dark > 0.01) break;
    }
    // The maximised window: white, with the black strokes of the text.
    EXPECT_GT(light, 0.5) << "see " << shot;
    EXPECT_GT(dark, 0.01) << "no text shown; see " << shot;

    // Closed from its own menu: right button, File, Exit.
    xsession::Run({"xdotool", "mousemove", "300", "300", "click", "3"}, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xsession::Run({"xdotool", "key", "f"}, env, &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xsession::Run({"xdotool", "key", "x"}, env, &out);
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10)) << "the installed viewer did not end from its Exit command";
    EXPECT_TRUE(fs::exists(work / "config" / "Orvane.ini"));

    ASSERT_EQ(Shell("DEBIAN_FRONTEND=noninteractive apt-get remove -y orvane", &out), 0) << out;
    EXPECT_NE(Shell("dpkg-query -W -f='${Status}' orvane | grep -q 'ok installed'", nullptr), 0);
    for (const std::string& f : files) EXPECT_FALSE(fs::exists(f)) << f << " is left after removal";
    if (xsession::HaveProgram("update-desktop-database")) {
        EXPECT_EQ(Slurp("/usr/share/applications/mimeinfo.cache").find("orvane.desktop"), std::string::npos);
    }
    std::printf("screenshot of the installed program: %s\n", shot.c_str());
}
