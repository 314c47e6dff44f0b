#!/usr/bin/env python3
"""Checks the include graph of the game's folders.

  - nothing under platform/ includes a header of another folder;
  - share/ includes only share/ and platform/;
  - core/ includes only core/, share/ and platform/; the program's entry
    (core/main.cpp, core/areas.cpp) wires the areas in and may name them;
  - among the game's folders the graph has no cycle (an area may include
    another area's header only when that one includes nothing of it, also
    not through a third).
Prints each fault with the file and line; exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME = ["share", "core", "sysop", "zone", "mission", "trap", "battle", "center", "comm",
        "scores", "serve"]
ENTRY = {"app/main.cpp", "app/areas.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    if path.startswith("platform/"):
        return "/".join(path.split("/")[:2])
    return path.split("/")[0]


def sources(top):
    for base, _, files in os.walk(os.path.join(ROOT, top)):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(base, name), ROOT)


def main():
    faults = []
    edges = {}  # folder -> {folder: "file:line"}
    for top in GAME + ["platform"]:
        for path in sources(top):
            mine = folder_of(path)
            with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    theirs = folder_of(m.group(1))
                    if theirs == mine:
                        continue
                    where = f"{path}:{number}"
                    if mine.startswith("platform/"):
                        if not theirs.startswith("platform/"):
                            faults.append(f"{where}: platform includes {m.group(1)}")
                        continue
                    if theirs.startswith("platform/"):
                        continue
                    if mine == "share" and theirs != "share":
                        faults.append(f"{where}: share/ includes {m.group(1)}")
                    if mine == "core" and theirs != "share" and path not in ENTRY:
                        faults.append(f"{where}: core/ includes the area header {m.group(1)}")
                    if path not in ENTRY and theirs in GAME:
                        edges.setdefault(mine, {}).setdefault(theirs, where)
    # A cycle among the folders: depth-first search with the path kept.
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt, where in sorted(edges.get(node, {}).items()):
            if state.get(nxt) == 1:
                loop = trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
                faults.append("cycle " + " -> ".join(loop) + f" (one edge at {where})")
            elif state.get(nxt) is None:
                visit(nxt, trail + [nxt])
        state[node] = 2

    for node in sorted(edges):
        if state.get(node) is None:
            visit(node, [node])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
