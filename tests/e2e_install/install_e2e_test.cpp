// The Debian package as a user gets it. Unpacked into a folder, it holds
// every file and its program opens the sample there; installed with apt-get,
// the installed program opens the installed sample, and removal leaves no
// file behind.
//
// Installing changes the machine, so that case runs only when asked to
// (ORVANE_E2E_INSTALL=1, which only the CI script sets) and as root; the
// unpacked copy needs neither.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/xsession.h"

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

std::string Trimmed(const std::string& s) {
    size_t end = s.find_last_not_of(" \n\r\t");
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The header of a Game Boy ROM image: the logo every cartridge carries at
// 0x104 and a title, in an image of 32 KiB.
void WriteRomHeader(const fs::path& p) {
    static const unsigned char kLogo[48] = {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83,
                                            0x00, 0x0C, 0x00, 0x0D, 0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E,
                                            0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99, 0xBB, 0xBB, 0x67, 0x63,
                                            0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};
    std::string image(32768, '\0');
    for (size_t i = 0; i < sizeof kLogo; ++i) image[0x104 + i] = static_cast<char>(kLogo[i]);
    image.replace(0x134, 8, "TESTCART");
    std::ofstream(p, std::ios::binary) << image;
}

// The package, made from the build as it stands, in work; "" on failure
// (with cpack's output in *why).
std::string MakePackage(const fs::path& work, std::string* why) {
    if (Shell("cd '" + work.string() + "' && cpack -G DEB --config '" ORVANE_BUILD_DIR "/CPackConfig.cmake'", why) != 0)
        return "";
    for (const auto& e : fs::directory_iterator(work))
        if (e.path().extension() == ".deb") return e.path().string();
    return "";
}

// What every package must hold, as paths below its root.
const std::vector<std::string> kPackagedFiles = {"/usr/bin/orvane",
                                                 "/usr/lib/orvane/libQORL.so",
                                                 "/usr/lib/orvane/libplatform.so",
                                                 "/usr/lib/orvane/GBJ16.FON",
                                                 "/usr/lib/orvane/ORVSYS16.FON",
                                                 "/usr/share/applications/orvane.desktop",
                                                 "/usr/share/mime/packages/orvane.xml",
                                                 "/usr/share/icons/hicolor/32x32/apps/orvane.png",
                                                 "/usr/share/man/man1/orvane.1.gz",
                                                 "/usr/share/doc/orvane/copyright",
                                                 "/usr/share/doc/orvane/changelog.gz",
                                                 "/usr/share/orvane/samples/classics-gb2312.txt"};

// Runs the program on the sample under a private X server with its own
// settings folders in work, looks at the text it shows and closes it from
// its own menu: right button, File, Exit.
void OpenLookAndClose(const fs::path& work, const std::string& program, const std::string& sample) {
    fs::create_directories(work / "config");
    fs::create_directories(work / "run");
    fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);
    xsession::Server server;
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    auto env = xsession::EnvironmentWith({{"DISPLAY", server.Display()},
                                          {"QT_QPA_PLATFORM", "xcb"},
                                          {"LD_LIBRARY_PATH", ""},
                                          {"XDG_CONFIG_HOME", (work / "config").string()},
                                          {"XDG_STATE_HOME", (work / "state").string()},
                                          {"XDG_RUNTIME_DIR", (work / "run").string()}});
    pid_t viewer = xsession::Spawn({program, sample}, env, (work / "viewer.log").string());
    ASSERT_GT(viewer, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() { xsession::WaitFor(pid, 0); }
    } reaper{viewer};
    ASSERT_FALSE(xsession::FindWindow(env, "Tulvex - ", 20).empty())
        << "no window captioned with the file appeared: " << Slurp(work / "viewer.log");
    const fs::path shot = work / "shown.png";
    double light = 0, dark = 0;
    // The maximised window: white, with the black strokes of the text.
    xsession::WaitUntil(
        [&] {
            std::string out;
            xsession::Run({"import", "-window", "root", shot.string()}, env, &out, 20);
            light = Share(shot, "50%");
            dark = 1 - light;
            return light > 0.5 && dark > 0.01;
        },
        15, 100);
    EXPECT_GT(light, 0.5) << "see " << shot;
    EXPECT_GT(dark, 0.01) << "no text shown; see " << shot;

    std::string out;
    xsession::Xdo(env, {"mousemove", "300", "300", "click", "3"});
    ASSERT_TRUE(xsession::WaitForMenus(env, 1)) << "no menu appeared";
    xsession::Xdo(env, {"key", "f"});
    ASSERT_TRUE(xsession::WaitForMenus(env, 2)) << "the File menu did not open";
    xsession::Xdo(env, {"key", "x"});
    EXPECT_EQ(0, xsession::WaitFor(viewer, 10)) << "the viewer did not end from its Exit command";
    EXPECT_TRUE(fs::exists(work / "config" / "Orvane.ini"));
    std::printf("screenshot of the packaged program: %s\n", shot.c_str());
}

}  // namespace

TEST(PackageContents, UnpackedCopyHoldsEveryFileAndOpensTheSample) {
    for (const char* tool : {"cpack", "dpkg-deb", "Xvfb", "xdotool", "import", "convert"})
        if (!xsession::HaveProgram(tool)) GTEST_SKIP() << tool << " is needed";
    const fs::path work = fs::path(ORVANE_TEST_OUT) / "unpacked";
    fs::remove_all(work);
    fs::create_directories(work);
    std::string out;
    const std::string deb = MakePackage(work, &out);
    ASSERT_FALSE(deb.empty()) << out;

    // Debian's own checks find no error in it.
    if (xsession::HaveProgram("lintian")) {
        EXPECT_EQ(Shell("lintian --fail-on error '" + deb + "'", &out), 0) << out;
        EXPECT_EQ(out.find("\nE: "), std::string::npos) << out;
        EXPECT_NE(out.rfind("E: ", 0), 0u) << out;
    }

    std::string listing;
    ASSERT_EQ(Shell("dpkg-deb -c '" + deb + "'", &listing), 0) << listing;
    for (const std::string& must : kPackagedFiles)
        EXPECT_NE(listing.find("." + must + "\n"), std::string::npos) << must;

    // Run paths are relative to the program, so the unpacked tree runs as
    // it lies, with nothing of the build on the library path.
    const fs::path root = work / "root";
    ASSERT_EQ(Shell("dpkg-deb -x '" + deb + "' '" + root.string() + "'", &out), 0) << out;
    OpenLookAndClose(work, (root / "usr/bin/orvane").string(),
                     (root / "usr/share/orvane/samples/classics-gb2312.txt").string());
}

TEST(InstalledPackage, InstallsOpensTheSampleAndRemovesCleanly) {
    if (!std::getenv("ORVANE_E2E_INSTALL")) GTEST_SKIP() << "set ORVANE_E2E_INSTALL=1 to install the package";
    if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
    for (const char* tool : {"cpack", "apt-get", "dpkg-query", "Xvfb", "xdotool", "import", "convert"})
        ASSERT_TRUE(xsession::HaveProgram(tool)) << tool << " is needed";
    if (Shell("dpkg-query -W -f='${Status}' orvane | grep -q 'ok installed'", nullptr) == 0)
        GTEST_SKIP() << "orvane is installed on this machine already; it is left alone";

    const fs::path work = fs::path(ORVANE_TEST_OUT) / "installed";
    fs::remove_all(work);
    fs::create_directories(work);
    std::string out;
    const std::string deb = MakePackage(work, &out);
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
    for (const std::string& must : kPackagedFiles)
        EXPECT_TRUE(std::find(files.begin(), files.end(), must) != files.end()) << must;
    // The icon at every size of the theme, each as large as its folder says.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        const std::string icon = "/usr/share/icons/hicolor/" + n + "x" + n + "/apps/orvane.png";
        EXPECT_TRUE(std::find(files.begin(), files.end(), icon) != files.end()) << icon;
        EXPECT_EQ(Quiet("identify -format '%w %h' '" + icon + "'"), n + " " + n) << icon;
    }
    EXPECT_NE(Slurp("/usr/share/doc/orvane/copyright")
                  .find("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
              std::string::npos);
    EXPECT_NE(Slurp("/usr/share/doc/orvane/copyright").find("Paul Hardy"), std::string::npos)
        << "the licence of the Unifont glyphs the font sets are made from";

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
    OpenLookAndClose(work, "orvane", "/usr/share/orvane/samples/classics-gb2312.txt");

    // The file manager's view: a GB or HZ text opens in the viewer by its
    // name, a Game Boy ROM image named *.gb keeps its own type by its
    // header, and plain text offers the viewer without choosing it.
    if (xsession::HaveProgram("xdg-open") && xsession::HaveProgram("gio")) {
        fs::copy_file("/usr/share/orvane/samples/classics-gb2312.txt", work / "text.gb",
                      fs::copy_options::overwrite_existing);
        fs::copy_file("/usr/share/orvane/samples/classics-hz.txt", work / "text.hz",
                      fs::copy_options::overwrite_existing);
        fs::copy_file("/usr/share/orvane/samples/classics-gb2312.txt", work / "text.txt",
                      fs::copy_options::overwrite_existing);
        WriteRomHeader(work / "rom.gb");
        fs::create_directories(work / "data");
        xsession::Server server;
        ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
        // A desktop without its own file manager settings: the system's.
        auto desk = xsession::EnvironmentWith({{"DISPLAY", server.Display()},
                                               {"QT_QPA_PLATFORM", "xcb"},
                                               {"LD_LIBRARY_PATH", ""},
                                               {"XDG_CURRENT_DESKTOP", ""},
                                               {"XDG_DATA_HOME", (work / "data").string()},
                                               {"XDG_CONFIG_HOME", (work / "config").string()},
                                          {"XDG_STATE_HOME", (work / "state").string()},
                                               {"XDG_RUNTIME_DIR", (work / "run").string()}});
        struct Kind {
            const char* file;
            const char* type;
        };
        for (const Kind& k : {Kind{"text.gb", "text/x-gb2312"}, Kind{"text.hz", "text/x-hz"},
                              Kind{"rom.gb", "application/x-gameboy-rom"}, Kind{"text.txt", "text/plain"}}) {
            const std::string path = (work / k.file).string();
            xsession::Run({"xdg-mime", "query", "filetype", path}, desk, &out);
            EXPECT_EQ(Trimmed(out), k.type) << "xdg-mime on " << k.file;
            xsession::Run({"gio", "info", "-a", "standard::content-type", path}, desk, &out);
            EXPECT_NE(out.find(std::string("standard::content-type: ") + k.type), std::string::npos)
                << "gio on " << k.file << ": " << out;
        }
        for (const char* type : {"text/x-gb2312", "text/x-hz"}) {
            xsession::Run({"xdg-mime", "query", "default", type}, desk, &out);
            EXPECT_EQ(Trimmed(out), "orvane.desktop") << type;
        }
        // Plain text offers the viewer but keeps the program the desktop
        // chose for it (a desktop names one; a bare machine names none, and
        // then the first program by name is taken, whichever it is).
        std::ofstream(work / "config" / "mimeapps.list") << "[Default Applications]\ntext/plain=vim.desktop\n";
        if (fs::exists("/usr/share/applications/vim.desktop")) {
            xsession::Run({"gio", "mime", "text/plain"}, desk, &out);
            EXPECT_NE(out.find("\torvane.desktop"), std::string::npos) << "Open With lacks the viewer: " << out;
            EXPECT_NE(out.find("Default application for “text/plain”: vim.desktop"), std::string::npos) << out;
            xsession::Run({"xdg-mime", "query", "default", "text/plain"}, desk, &out);
            EXPECT_EQ(Trimmed(out), "vim.desktop");
        }

        // xdg-open runs the viewer and stays with it; a second opening hands
        // its file to the running window, and gio open does the same.
        pid_t opener = xsession::Spawn({"xdg-open", (work / "text.gb").string()}, desk, (work / "open.log").string());
        ASSERT_GT(opener, 0);
        struct OpenerReaper {
            pid_t pid;
            ~OpenerReaper() { xsession::WaitFor(pid, 0); }
        } openerReaper{opener};
        const std::string window = xsession::FindWindow(desk, "Tulvex - " + (work / "text.gb").string());
        ASSERT_FALSE(window.empty()) << "xdg-open did not show the GB text: " << Slurp(work / "open.log");
        auto captionBecomes = [&](const std::string& path) {
            const std::string want = "Tulvex - " + path;
            return xsession::WaitUntil(
                [&] {
                    std::string name;
                    xsession::Run({"xdotool", "getwindowname", window}, desk, &name);
                    return Trimmed(name) == want;
                },
                15);
        };
        EXPECT_EQ(0, xsession::Run({"xdg-open", (work / "text.hz").string()}, desk, &out)) << out;
        EXPECT_TRUE(captionBecomes((work / "text.hz").string())) << "xdg-open of the HZ text";
        EXPECT_EQ(0, xsession::Run({"gio", "open", (work / "text.gb").string()}, desk, &out)) << out;
        EXPECT_TRUE(captionBecomes((work / "text.gb").string())) << "gio open of the GB text";
        // Nothing on this machine opens a ROM image; the viewer is not asked.
        EXPECT_NE(0, xsession::Run({"xdg-open", (work / "rom.gb").string()}, desk, &out)) << out;
        EXPECT_NE(0, xsession::Run({"gio", "open", (work / "rom.gb").string()}, desk, &out)) << out;
        xsession::Run({"xdotool", "windowfocus", "--sync", window, "key", "ctrl+q"}, desk, &out);
        EXPECT_EQ(0, xsession::WaitFor(opener, 10)) << "the viewer xdg-open started did not end";
    }

    ASSERT_EQ(Shell("DEBIAN_FRONTEND=noninteractive apt-get remove -y orvane", &out), 0) << out;
    EXPECT_NE(Shell("dpkg-query -W -f='${Status}' orvane | grep -q 'ok installed'", nullptr), 0);
    for (const std::string& f : files) EXPECT_FALSE(fs::exists(f)) << f << " is left after removal";
    if (xsession::HaveProgram("update-desktop-database")) {
        EXPECT_EQ(Slurp("/usr/share/applications/mimeinfo.cache").find("orvane.desktop"), std::string::npos);
    }
}
