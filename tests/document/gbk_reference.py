# The independent reader of the conversion tests: Python's own decoders and
# GBK codec (and, for Big5 pairs, glibc iconv's BIG5 table, which the
# viewer's table is made from). The argument names the code: utf-8, big5,
# utf-16 (little-endian without a mark), utf-16-be or gb18030. Each input
# line is the hex of a text; each output line the hex of the GBK bytes it
# must become.
import ctypes
import sys

DOTS = {"\u30fb", "\u2027", "\u2022", "\u22c5", "\u2219"}


def gbk(ch: str) -> bytes:
    """One character as GBK bytes, with the one rule for those GBK lacks."""
    try:
        return ch.encode("gbk")
    except UnicodeEncodeError:
        if ch == "\u00a0":
            return b" "
        return b"\xa1\xa4" if ch in DOTS else b"\xa1\xf5"


def from_utf8(data: bytes) -> bytes:
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    out = bytearray()
    # surrogateescape keeps every byte of an ill-formed sequence apart.
    for ch in data.decode("utf-8", "surrogateescape"):
        out += b"?" if "\udc80" <= ch <= "\udcff" else gbk(ch)
    return bytes(out)


def from_utf16(data: bytes, big: bool) -> bytes:
    if data[:2] == b"\xff\xfe":
        big, data = False, data[2:]
    elif data[:2] == b"\xfe\xff":
        big, data = True, data[2:]
    even = len(data) - len(data) % 2
    out = bytearray()
    for ch in data[:even].decode("utf-16-be" if big else "utf-16-le", "surrogatepass"):
        out += b"?" if "\ud800" <= ch <= "\udfff" else gbk(ch)
    if even < len(data):
        out += b"?"
    return bytes(out)


class Iconv:
    def __init__(self, code: bytes):
        self.libc = ctypes.CDLL(None)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        p = ctypes.POINTER(ctypes.c_char_p)
        s = ctypes.POINTER(ctypes.c_size_t)
        self.libc.iconv.argtypes = [ctypes.c_void_p, p, s, p, s]
        self.libc.iconv.restype = ctypes.c_size_t
        self.cd = self.libc.iconv_open(b"UTF-32LE", code)

    def char(self, seq: bytes):
        inb = ctypes.create_string_buffer(seq, len(seq))
        outb = ctypes.create_string_buffer(16)
        ip = ctypes.c_char_p(ctypes.addressof(inb))
        op = ctypes.c_char_p(ctypes.addressof(outb))
        il, ol = ctypes.c_size_t(len(seq)), ctypes.c_size_t(16)
        self.libc.iconv(self.cd, None, None, None, None)
        r = self.libc.iconv(self.cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
        if r == ctypes.c_size_t(-1).value or il.value or ol.value != 12:
            return None
        return outb.raw[:4].decode("utf-32-le")


def from_big5(data: bytes, big5: Iconv) -> bytes:
    out, i = bytearray(), 0
    while i < len(data):
        b = data[i]
        if b < 0x80:
            out.append(b)
            i += 1
        elif 0xA1 <= b <= 0xF9 and i + 1 < len(data) and (0x40 <= data[i + 1] <= 0x7E or 0xA1 <= data[i + 1] <= 0xFE):
            ch = big5.char(data[i:i + 2])
            out += b"??" if ch is None else gbk(ch)
            i += 2
        else:
            out += b"?"
            i += 1
    return bytes(out)


def from_gb18030(data: bytes) -> bytes:
    out, i = bytearray(), 0
    lead = range(0x81, 0xFF)
    digit = range(0x30, 0x3A)
    while i < len(data):
        b = data[i]
        rest = data[i + 1:i + 4]
        if b < 0x80:
            out.append(b)
            i += 1
        elif b in lead and len(rest) >= 1 and 0x40 <= rest[0] <= 0xFE and rest[0] != 0x7F:
            out += data[i:i + 2]
            i += 2
        elif b in lead and len(rest) == 3 and rest[0] in digit and rest[1] in lead and rest[2] in digit:
            try:
                out += gbk(data[i:i + 4].decode("gb18030"))
            except UnicodeDecodeError:
                out += b"????"
            i += 4
        else:
            out += b"?"
            i += 1
    return bytes(out)


def main() -> None:
    code = sys.argv[1] if len(sys.argv) > 1 else "utf-8"
    if code == "none":  # imported by another writer
        return
    big5 = Iconv(b"BIG5") if code == "big5" else None
    convert = {
        "utf-8": from_utf8,
        "utf-16": lambda d: from_utf16(d, False),
        "utf-16-be": lambda d: from_utf16(d, True),
        "big5": lambda d: from_big5(d, big5),
        "gb18030": from_gb18030,
    }[code]
    for line in sys.stdin:
        print(convert(bytes.fromhex(line.strip())).hex())


main()
