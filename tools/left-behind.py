#!/usr/bin/env python3
"""Fails when a test run left a process running or a file system mounted.

Usage: left-behind.py FOLDER

tools/run-tests.sh gives its run a temporary folder of its own (TMPDIR), which
every process a test starts inherits in its environment, daemons started on
demand by a test's session bus included. Once the tests are done, a live
process (zombies aside) whose environment or working folder names FOLDER, or
a mount under it, was left behind: this waits a few seconds for stragglers
that are still ending, then prints what is left, ends it (the processes
killed, the mounts detached) so the machine is clean again, and exits 1.
The process running this and its ancestors, which carry the folder too, are
not counted.
"""
import os
import signal
import subprocess
import sys
import time


def ancestors():
    pids, pid = set(), os.getpid()
    while pid > 1:
        pids.add(pid)
        try:
            with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            break
    return pids


def processes(folder, real, skip):
    found, needle = {}, folder.encode()
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in skip:
            continue
        try:
            with open(f"/proc/{name}/stat", encoding="utf-8", errors="replace") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open(f"/proc/{name}/environ", "rb") as f:
                environment = f.read()
            try:
                cwd = os.readlink(f"/proc/{name}/cwd")
            except OSError:
                cwd = ""
            if needle not in environment and not (cwd == real or cwd.startswith(real + "/")):
                continue
            with open(f"/proc/{name}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except (OSError, IndexError):
            continue  # ended meanwhile, or not ours to read
        found[int(name)] = command
    return found


def unescape(point):
    out, k = "", 0
    while k < len(point):
        if point[k] == "\\" and k + 3 < len(point):
            out += chr(int(point[k + 1:k + 4], 8))
            k += 4
        else:
            out += point[k]
            k += 1
    return out


def mounts(folder):
    with open("/proc/self/mountinfo", encoding="utf-8", errors="replace") as f:
        points = [unescape(line.split()[4]) for line in f if len(line.split()) > 4]
    return [p for p in points if p == folder or p.startswith(folder + "/")]


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = os.path.abspath(argv[1])
    real = os.path.realpath(folder)
    skip = ancestors()
    deadline = time.monotonic() + 10
    while True:
        left, mounted = processes(folder, real, skip), mounts(real)
        if (not left and not mounted) or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    if not left and not mounted:
        return 0
    for pid, command in sorted(left.items()):
        print(f"left running by the tests: {pid} {command}", file=sys.stderr)
    for point in mounted:
        print(f"left mounted by the tests: {point}", file=sys.stderr)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    for point in sorted(mounted, key=len, reverse=True):
        if subprocess.run(["umount", "-l", point], capture_output=True).returncode != 0:
            subprocess.run(["fusermount3", "-u", "-z", point], capture_output=True)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
