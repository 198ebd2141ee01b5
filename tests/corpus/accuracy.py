# The detector's accuracy on the whole texts of Debian's fortunes-zh and
# manpages-zh (zh_CN and zh_TW), and on short texts cut from them (one
# line, one character), each written in every code it can be written in
# (variants.py). A file counts as read right when the detected code reads
# its bytes as the text they were written from (GB, GBK and GB18030 read
# a text of GB2312 characters alike); the exact code is counted too.
#
#   python3 tests/corpus/accuracy.py build/bin/detect_files [WORKDIR]
import codecs
import collections
import glob
import gzip
import os
import random
import subprocess
import sys
import tempfile

import variants

CODES = {0: "GB", 1: "HZ", 2: "GBK", 3: "UTF-8", 4: "Big5", 5: "UTF-16", 6: "GB18030"}


def decode(data: bytes, code: int, big: int):
    name = {0: "gb2312", 1: "hz", 2: "gbk", 3: "utf-8-sig", 4: "big5", 6: "gb18030"}.get(code)
    try:
        if code == 5:
            if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
                return data.decode("utf-16")
            return data.decode("utf-16-be" if big else "utf-16-le")
        return data.decode(name)
    except (UnicodeDecodeError, LookupError):
        return None


def texts():
    """Every text of the two packages: (name, text, simplified)."""
    for path in sorted(glob.glob("/usr/share/games/fortunes/*")):
        if path.endswith(".dat") or os.path.islink(path):
            continue
        yield os.path.basename(path), open(path, encoding="utf-8", errors="replace").read(), True
    for lang, simplified in (("zh_CN", True), ("zh_TW", False)):
        for path in sorted(glob.glob(f"/usr/share/man/{lang}/man*/*.gz")):
            with gzip.open(path) as f:
                yield f"{lang}/{os.path.basename(path)}", f.read().decode("utf-8", "replace"), simplified


def run(detector: str, cases, work: str):
    """cases: (kind, code name, text, bytes). Returns the tallies."""
    paths = []
    for i, (_, _, _, data) in enumerate(cases):
        p = os.path.join(work, f"{i}")
        with open(p, "wb") as f:
            f.write(data)
        paths.append(p)
    found = []
    for k in range(0, len(paths), 500):
        out = subprocess.run([detector] + paths[k:k + 500], capture_output=True, text=True, check=True).stdout
        found += [tuple(int(x) for x in line.split()[:2]) for line in out.splitlines()]
    right = collections.Counter()
    exact = collections.Counter()
    total = collections.Counter()
    for (kind, code, text, data), (got, big) in zip(cases, found):
        key = (kind, code)
        total[key] += 1
        want = code.replace("BE", "")
        exact[key] += CODES[got] == want and (code != "UTF-16BE" or big == 1) and (code != "UTF-16" or big == 0 or data[:2] in (b"\xff\xfe", b"\xfe\xff"))
        right[key] += decode(data, got, big) == text
    for p in paths:
        os.remove(p)
    return total, right, exact


def main() -> None:
    detector = sys.argv[1]
    random.seed(19)
    whole, lines, chars = [], [], []
    for name, text, simplified in texts():
        for _, code, data in variants.variants(text, simplified, extra=True):
            back = decode(data, {"GB": 0, "HZ": 1, "GBK": 2, "UTF-8": 3, "Big5": 4, "UTF-16": 5, "UTF-16BE": 5, "GB18030": 6}[code], code == "UTF-16BE")
            whole.append(("whole", code, back, data))
        chinese = [l for l in text.splitlines() if any(ord(c) > 0x2E80 for c in l)]
        for line in random.sample(chinese, min(3, len(chinese))):
            for _, code, data in variants.variants(line + "\n", simplified, extra=False):
                back = decode(data, {"GB": 0, "HZ": 1, "GBK": 2, "UTF-8": 3, "Big5": 4, "UTF-16": 5, "UTF-16BE": 5, "GB18030": 6}[code], code == "UTF-16BE")
                lines.append(("line", code, back, data))
        han = sorted({c for c in text if 0x4E00 <= ord(c) <= 0x9FFF})
        for c in random.sample(han, min(3, len(han))):
            for _, code, data in variants.variants(c, simplified, extra=False):
                back = decode(data, {"GB": 0, "HZ": 1, "GBK": 2, "UTF-8": 3, "Big5": 4, "UTF-16": 5, "UTF-16BE": 5, "GB18030": 6}[code], code == "UTF-16BE")
                chars.append(("char", code, back, data))
    with tempfile.TemporaryDirectory() as work:
        for cases in (whole, lines, chars):
            total, right, exact = run(detector, cases, work)
            for key in sorted(total):
                print(f"{key[0]:5} {key[1]:8} {total[key]:5} files  read right {right[key] / total[key]:7.2%}"
                      f"  exact code {exact[key] / total[key]:7.2%}")


main()
