# The independent reader of the UTF-8 conversion tests: Python's own UTF-8
# decoder and GBK codec. Each input line is the hex of a text; each output
# line the hex of the GBK bytes it must become.
import sys


def convert(data: bytes) -> bytes:
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    out = bytearray()
    # surrogateescape keeps every byte of an ill-formed sequence apart.
    for ch in data.decode("utf-8", "surrogateescape"):
        if "\udc80" <= ch <= "\udcff":
            out += b"?"
            continue
        try:
            out += ch.encode("gbk")
        except UnicodeEncodeError:
            out += b"\xa1\xf5"
    return bytes(out)


for line in sys.stdin:
    print(convert(bytes.fromhex(line.strip())).hex())
