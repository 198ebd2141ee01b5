# How the corpus texts here were cut from Debian's packages (run once by
# hand; the cuts are committed): about 3 KiB from the start of each source,
# ending at a line end, kept as the packages ship them (UTF-8).
#
#   python3 tests/corpus/cut.py tests/corpus
import gzip
import sys

SOURCES = {
    "tang300.txt": "/usr/share/games/fortunes/tang300",            # fortunes-zh
    "song100.txt": "/usr/share/games/fortunes/song100",            # fortunes-zh
    "ls_zh_CN.txt": "/usr/share/man/zh_CN/man1/ls.1.gz",           # manpages-zh
    "ls_zh_TW.txt": "/usr/share/man/zh_TW/man1/ls.1.gz",           # manpages-zh
}


def read(path: str) -> bytes:
    with (gzip.open(path) if path.endswith(".gz") else open(path, "rb")) as f:
        return f.read()


for name, path in SOURCES.items():
    data = read(path)
    cut = data[:3072]
    cut = cut[: cut.rfind(b"\n") + 1]
    with open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(cut)
