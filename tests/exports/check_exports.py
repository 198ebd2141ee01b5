#!/usr/bin/env python3
"""Checks a shared library's dynamic exports against its version script.

Usage: check_exports.py LIBRARY MAP [--seam NAME]... HEADER_OR_FOLDER...

Fails unless the functions `nm -D --defined-only` shows are exactly the
names the version script lists as global, every one a function (no data, no
C++ symbol), every one declared in the given public headers (save the names
given with --seam), and every function those headers declare listed.
"""
import os
import re
import subprocess
import sys

# Defined by the linker in every shared object, not by the library's code.
LINKER_SYMBOLS = {"_edata", "_end", "__bss_start", "_init", "_fini"}


def listed(map_path):
    text = re.sub(r"/\*.*?\*/", "", open(map_path, encoding="utf-8").read(), flags=re.S)
    body = re.search(r"global:(.*?)local:", text, flags=re.S)
    if not body:
        sys.exit(f"{map_path}: no global: ... local: section")
    return {n.strip() for n in body.group(1).split(";") if n.strip()}


def exported(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    symbols = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] not in LINKER_SYMBOLS:
            symbols[parts[2]] = parts[1]
    return symbols


def headers_text(paths):
    text = ""
    for p in paths:
        files = [os.path.join(p, f) for f in sorted(os.listdir(p))] if os.path.isdir(p) else [p]
        for f in files:
            if f.endswith(".h"):
                text += open(f, encoding="utf-8").read()
    return text


# A function declaration on one line of a header: a return type, the name,
# its open parenthesis (inline definitions, typedefs and macros are not).
DECLARATION = re.compile(r'^(?:WINAPI_C\s+|extern "C"\s+)?(?:const\s+)?[A-Za-z_]\w*(?:\s*\*+\s*|\s+)(?:\*\s*)?([A-Za-z_]\w*)\s*\(')


def declared(text):
    names = set()
    for line in text.splitlines():
        s = line.strip()
        if s.startswith(("//", "#", "typedef", "inline", "static_assert", "return", "case", "enum", "struct")) or "{" in s:
            continue
        m = DECLARATION.match(s)
        if m:
            names.add(m.group(1))
    return names


def main(argv):
    args, seams = [], set()
    it = iter(argv[1:])
    for a in it:
        if a == "--seam":
            seams.add(next(it))
        else:
            args.append(a)
    if len(args) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    library, map_path, headers = args[0], args[1], args[2:]
    want, have = listed(map_path), exported(library)
    problems = []
    for name in sorted(set(have) - want):
        problems.append(f"exported but not listed: {name}")
    for name in sorted(want - set(have)):
        problems.append(f"listed but not exported: {name}")
    for name, kind in sorted(have.items()):
        if kind != "T":
            problems.append(f"not a function ({kind}): {name}")
        if name.startswith("_Z"):
            problems.append(f"a C++ symbol: {name}")
    text = headers_text(headers)
    for name in sorted(want - seams):
        if not re.search(r"\b" + re.escape(name) + r"\s*\(", text):
            problems.append(f"listed but declared in no public header: {name}")
    for name in sorted(declared(text) - want):
        problems.append(f"declared in a public header but not listed: {name}")
    for p in problems:
        print(f"{os.path.basename(library)}: {p}")
    if not problems:
        print(f"{os.path.basename(library)}: {len(have)} functions, exactly the listed ones")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
