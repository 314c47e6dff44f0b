#!/usr/bin/env python3
"""Checks that the includes and the libraries keep the floors.

The source folders form floors, lowest first (FLOORS below, the one place the
order is written). A file includes headers of its own floor and of the
floors below it, never of one above; a library's target_link_libraries names
libraries of its own floor and the floors below, never of one above, so the
static libraries link in this order with no group. Further:
  - a folder that holds C++ sources and has no floor is a fault (a new folder
    takes its place in FLOORS);
  - within the platform floor (platform/table, platform/door) the folders
    include one another with no cycle.
Prints each fault with the file and line and the floors it crosses; exits 1
when there is one.

  check_includes.py [--root DIR]    (DIR: the tree to check; this checkout)
"""
import os
import re
import sys

# Lowest first. platform/ knows nothing of the game; share/ holds the small
# pieces and the header-only rules two programs read; install/ (the upgrader)
# reads share/'s header-only rules and links nothing of the game; serve/ hosts calls and runs no game rules; core/ runs
# the loop and reaches the areas only through its registries; the areas
# follow in the order their includes allow; zonepack/ and venus/ use the
# areas; tools/ read shared rules of the areas; app/ is the program's entry
# and its wiring.
FLOORS = [
    "platform",
    "share",
    "install",
    "serve",
    "core",
    "scores",
    "zone",
    "mission",
    "center",
    "comm",
    "battle",
    "trap",
    "sysop",
    "zonepack",
    "venus",
    "tools",
    "app",
]
# Folders of the tree that hold no floor's sources.
NOT_FLOORS = {"tests", "bench", "content", "docs", "cmake", "package", "scripts"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
TARGET = re.compile(r"\b(add_library|add_executable)\s*\(\s*([A-Za-z0-9_.+-]+)")
LINK = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)", re.S)
ORDER = " < ".join(FLOORS)


def folder_of(path):
    """The folder of a path of the tree: platform/<layer>, else the top one."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def floor_of(folder):
    top = folder.split("/")[0]
    return FLOORS.index(top) if top in FLOORS else None


def files(root, top, endings):
    for base, dirs, names in os.walk(os.path.join(root, top)):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(endings):
                yield os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/")


def floorless_folders(root):
    """Top folders with C++ sources that have no floor (build trees left out)."""
    for name in sorted(os.listdir(root)):
        full = os.path.join(root, name)
        if (not os.path.isdir(full) or name.startswith(".") or name in FLOORS or name in NOT_FLOORS
                or os.path.exists(os.path.join(full, "CMakeCache.txt"))):
            continue
        if any(True for _ in files(root, name, (".h", ".cpp"))):
            yield name


def include_faults(root, faults):
    edges = {}  # platform folder -> {platform folder: "file:line"}
    for top in FLOORS:
        for path in files(root, top, (".h", ".cpp")):
            mine = folder_of(path)
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    header = m.group(1)
                    theirs = folder_of(header)
                    if theirs == mine:
                        continue
                    where = f"{path}:{number}"
                    low, high = floor_of(mine), floor_of(theirs)
                    if high is None:
                        faults.append(f"{where}: {header} is of no floor ({ORDER})")
                    elif high > low:
                        faults.append(f"{where}: the {FLOORS[low]} floor includes {header} of the "
                                      f"{FLOORS[high]} floor above it ({ORDER})")
                    elif high == low:
                        edges.setdefault(mine, {}).setdefault(theirs, where)
    # A cycle among the folders of one floor: depth-first, the path kept.
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt, where in sorted(edges.get(node, {}).items()):
            if state.get(nxt) == 1:
                faults.append("cycle " + " -> ".join(trail[trail.index(nxt):] + [nxt]) +
                              f" (one edge at {where})")
            elif state.get(nxt) is None:
                visit(nxt, trail + [nxt])
        state[node] = 2

    for node in sorted(edges):
        if state.get(node) is None:
            visit(node, [node])


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.split("\n"))


def link_faults(root, faults):
    """target_link_libraries of the floors' CMakeLists.txt against the order."""
    owner = {}  # target -> floor index
    lists = []
    for top in FLOORS:
        for path in files(root, top, ("CMakeLists.txt",)):
            with open(os.path.join(root, path), encoding="utf-8") as f:
                text = strip_comments(f.read())
            lists.append((path, text))
            for m in TARGET.finditer(text):
                owner[m.group(2)] = floor_of(folder_of(path))
    for path, text in lists:
        for m in LINK.finditer(text):
            words = m.group(1).split()
            if not words or words[0] not in owner:
                continue
            target, low = words[0], owner[words[0]]
            number = text.count("\n", 0, m.start()) + 1
            for lib in words[1:]:
                high = owner.get(lib)
                if high is not None and high > low:
                    faults.append(f"{path}:{number}: {target} of the {FLOORS[low]} floor links {lib} of the "
                                  f"{FLOORS[high]} floor above it ({ORDER})")


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(argv) == 3 and argv[1] == "--root":
        root = os.path.abspath(argv[2])
    elif len(argv) != 1:
        print(__doc__.strip().split("\n")[-1].strip(), file=sys.stderr)
        return 2
    faults = []
    for name in floorless_folders(root):
        faults.append(f"{name}/: a folder of sources with no floor ({ORDER})")
    include_faults(root, faults)
    link_faults(root, faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
