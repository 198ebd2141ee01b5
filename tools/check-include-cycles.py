#!/usr/bin/env python3
"""Fails when the units of a source folder include each other in a cycle.

A unit is a file pair x.h/x.cpp (or either alone), named by its path under
the folder without the extension. Only quoted includes count; one that
names no file of the folder (the layer's headers, qorl.h) is left out. An
include is looked up as the compiler finds it: beside the including file
first, then in the include folders of the build (-I, or the -I flags of the
folder's sources in a compile_commands.json); with neither given, from the
folder's root.

Usage: check-include-cycles.py [--compile-commands FILE] [-I DIR]... [folder]
       (default folder: viewer/ of this tree)
Prints every cycle found and exits 1 when there is one, or when not one
include of the folder resolves to a file of it (the search path is wrong,
so no cycle could be seen); 0 otherwise.
"""
import json
import os
import re
import shlex
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def unit_of(path, root):
    rel = os.path.relpath(path, root)
    return os.path.splitext(rel)[0].replace(os.sep, "/")


def include_dirs_of(compile_commands, root):
    """The -I folders of the sources under root, in the order the build gives them."""
    dirs = []
    with open(compile_commands, encoding="utf-8") as f:
        entries = json.load(f)
    for e in entries:
        source = os.path.normpath(os.path.join(e.get("directory", ""), e["file"]))
        if not source.startswith(root + os.sep):
            continue
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        for i, a in enumerate(args):
            d = None
            if a in ("-I", "-isystem", "-iquote") and i + 1 < len(args):
                d = args[i + 1]
            elif a.startswith("-I") and len(a) > 2:
                d = a[2:]
            if d:
                d = os.path.normpath(os.path.join(e.get("directory", ""), d))
                if d not in dirs:
                    dirs.append(d)
    return dirs


def read_graph(root, search):
    """The units and what each includes; and how many includes resolved."""
    files = []
    for folder, _, names in os.walk(root):
        files += [os.path.join(folder, n) for n in names if n.endswith(SOURCE_SUFFIXES)]
    known = {os.path.normpath(f) for f in files}
    graph = {unit_of(f, root): set() for f in files}
    resolved = 0
    for f in sorted(files):
        here = unit_of(f, root)
        with open(f, encoding="utf-8", errors="replace") as text:
            for line in text:
                m = INCLUDE.match(line)
                if not m:
                    continue
                for base in [os.path.dirname(f)] + search:
                    target = os.path.normpath(os.path.join(base, m.group(1)))
                    if os.path.isfile(target):
                        if target in known:
                            resolved += 1
                            to = unit_of(target, root)
                            if to != here:
                                graph[here].add(to)
                        break
    return graph, resolved


def strong_components(graph):
    """Tarjan's algorithm, without recursion so deep graphs cannot overflow."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def shortest_cycle(graph, component, first):
    """A shortest path from first back to itself inside the component."""
    members = set(component)
    paths = {first: [first]}
    queue = [first]
    while queue:
        node = queue.pop(0)
        for child in sorted(graph[node]):
            if child not in members:
                continue
            if child == first:
                return paths[node] + [first]
            if child not in paths:
                paths[child] = paths[node] + [child]
                queue.append(child)
    return component


def main(argv):
    search, commands, rest = [], None, []
    args = iter(argv[1:])
    for a in args:
        if a == "-I":
            search.append(next(args, ""))
        elif a.startswith("-I"):
            search.append(a[2:])
        elif a == "--compile-commands":
            commands = next(args, "")
        else:
            rest.append(a)
    root = rest[0] if rest else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "viewer")
    root = os.path.normpath(os.path.abspath(root))
    if not os.path.isdir(root):
        print(f"{root}: no such folder", file=sys.stderr)
        return 2
    search = [os.path.normpath(os.path.abspath(d)) for d in search]
    if commands:
        search += [d for d in include_dirs_of(commands, root) if d not in search]
    if not search and not commands:
        search = [root]
    graph, resolved = read_graph(root, search)
    if resolved == 0:
        print(f"{root}: not one include resolves to a file of the folder; the include folders are wrong")
        return 1
    components = strong_components(graph)
    for component in components:
        print(f"{root}: units that include each other: {', '.join(component)}")
        shown = set()
        for member in component:
            cycle = shortest_cycle(graph, component, member)
            key = frozenset(zip(cycle, cycle[1:]))
            if key not in shown:
                shown.add(key)
                print("  cycle: " + " -> ".join(cycle))
    if not components:
        print(f"{root}: {len(graph)} units, no include cycle")
    return 1 if components else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
