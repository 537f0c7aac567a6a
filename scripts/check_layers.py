#!/usr/bin/env python3
"""Checks that every folder of the suite includes only folders at or below it.

The order is written once, below, lowest first. Folders on one line share a
rank and may include each other (display, recording and navigation talk only
through declared seams); a program's own folder never includes another
program's folder. Exits non-zero and lists each offending include line.
"""
import os
import re
import sys

# Lowest first; names on one line share a rank.
ORDER = [
    ["platform"],
    ["core"],
    ["display", "recording", "navigation"],
    ["mainframe"],
    ["controlpages"],
    ["configpages"],
    ["bathymetry"],
    ["nerivade", "vantu", "subbottom", "coveragemapper", "contactbook", "setup", "utilities"],
    ["programs"],
]
PROGRAM_FOLDERS = set(ORDER[-2])
# The fixture sonar stands above the core; tests, benchmarks and fuzz targets
# of any folder may use it.
TEST_SUPPORT = {"tools"}
TOP = {"bench", "fuzz"}
# Every time stamp of the core comes from the clock-keeping leaf.
ALLOWED = {("core", "recording/clock")}

RANK = {name: i for i, names in enumerate(ORDER) for name in names}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    return path.split("/", 1)[0]


def allowed(src, target):
    src_top, dst_top = folder_of(src), folder_of(target)
    if src_top in TOP or src_top == dst_top:
        return True
    in_tests = "/tests/" in "/" + src
    if dst_top in TEST_SUPPORT:
        return in_tests or src_top == "programs"
    if src_top in TEST_SUPPORT:
        return dst_top in RANK and RANK[dst_top] <= RANK["core"]
    if src_top not in RANK or dst_top not in RANK:
        return True
    for a, b in ALLOWED:
        if src_top == a and target.startswith(b + "/"):
            return True
    if src_top in PROGRAM_FOLDERS and dst_top in PROGRAM_FOLDERS:
        return False
    return RANK[dst_top] <= RANK[src_top]


def main(root):
    bad = []
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top.startswith("build") or not os.path.isdir(os.path.join(root, top)):
            continue
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
            for name in filenames:
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and "/" in m.group(1) and not allowed(rel, m.group(1)):
                            bad.append(f"{rel}:{number}: includes {m.group(1)}")
    for line in bad:
        print(line)
    if bad:
        print(f"{len(bad)} include(s) reach a higher folder", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
