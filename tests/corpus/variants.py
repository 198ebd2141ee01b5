# The independent writer of the corpus: every text of this folder written
# in each code it can be written in, by Python's codecs, into OUT, with a
# manifest line "file code" per file (the code detection must find), and
# for each file the viewer converts, FILE.gbk: the same text written as
# GBK by the reader's rule for characters GBK lacks (gbk_reference.py).
#
#   python3 variants.py OUT
import codecs
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "document"))
_argv, sys.argv = sys.argv, sys.argv[:1] + ["none"]
import gbk_reference  # noqa: E402  (its main reads nothing with "none")
sys.argv = _argv

# A character a code lacks is written as the white square, as the viewer
# shows one GBK lacks.
codecs.register_error("square", lambda e: ("\u25a1" * (e.end - e.start), e.end))

SIMPLIFIED = ["tang300.txt", "song100.txt", "ls_zh_CN.txt"]
TRADITIONAL = ["ls_zh_TW.txt"]
BEYOND_GB2312 = "喆镕堃\n"            # GBK has them, GB2312 not
FOUR_BYTES = "㐀䶵 𠀀\n"             # GB18030 writes them in four bytes


def variants(text: str, simplified: bool, extra: bool = True):
    v = []
    if simplified:
        v.append(("gb", "GB", text.encode("gb2312", "square")))
        v.append(("hz", "HZ", text.encode("hz", "square")))
        v.append(("gbk", "GBK", (text + (BEYOND_GB2312 if extra else "")).encode("gbk", "square")))
    else:
        v.append(("big5", "Big5", text.encode("big5", "square")))
        v.append(("gbk", "GBK", text.encode("gbk", "square")))
    v.append(("utf8", "UTF-8", text.encode("utf-8")))
    v.append(("bom.utf8", "UTF-8", text.encode("utf-8-sig")))
    v.append(("utf16", "UTF-16", text.encode("utf-16")))           # with its mark
    v.append(("le.utf16", "UTF-16", text.encode("utf-16-le")))
    v.append(("be.utf16", "UTF-16BE", text.encode("utf-16-be")))
    v.append(("gb18030", "GB18030", (text + (FOUR_BYTES if extra else "")).encode("gb18030")))
    return v


CONVERTERS = {
    "UTF-8": gbk_reference.from_utf8,
    "UTF-16": lambda d: gbk_reference.from_utf16(d, False),
    "UTF-16BE": lambda d: gbk_reference.from_utf16(d, True),
    "GB18030": gbk_reference.from_gb18030,
}


def main(out: str) -> None:
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "manifest"), "w") as manifest:
        for name in SIMPLIFIED + TRADITIONAL:
            with open(os.path.join(HERE, name), encoding="utf-8") as f:
                text = f.read()
            for suffix, code, data in variants(text, name in SIMPLIFIED):
                file = f"{name[:-4]}.{suffix}"
                with open(os.path.join(out, file), "wb") as f:
                    f.write(data)
                manifest.write(f"{file} {code}\n")
                convert = CONVERTERS.get(code)
                if code == "Big5":
                    convert = lambda d: gbk_reference.from_big5(d, gbk_reference.Iconv(b"BIG5"))  # noqa: E731
                if convert:
                    with open(os.path.join(out, file + ".gbk"), "wb") as f:
                        f.write(convert(data))


if __name__ == "__main__":
    main(sys.argv[1])
