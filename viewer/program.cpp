// The process entry: the layer makes the application, joins the arguments
// into the command line and calls WinMain. Two command lines are options,
// not paths, and are answered before any of that.
#include <cstdio>
#include <cstring>

#include "main.h"
#include "win/entry.h"

namespace {

constexpr const char kUsage[] =
    "Usage: orvane [FILE]\n"
    "Show a Chinese text file in GB2312, HZ, GBK, UTF-8, Big5, UTF-16 or\n"
    "GB18030. While Detect is checked in the Codes menu (the first start's\n"
    "choice), the code is read from the file itself.\n"
    "\n"
    "All arguments together, joined by single blanks, name one file; a file://\n"
    "address names the local file it stands for. Without a file the window\n"
    "opens with a short usage text. While the viewer runs, a second launch\n"
    "opens its file in the running window.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "A file named like an option is given with its folder: orvane ./--help\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kUsage, stdout) < 0 ? 1 : 0;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return std::printf("orvane %s\n", ORVANE_VERSION) < 0 ? 1 : 0;
    return PlatformMain(argc, argv, WinMain, "orvane");
}
