#!/usr/bin/env python3
"""Judges llvm-cov's export of a coverage run for src/.

Prints the figures for lines, branches and MC/DC conditions, and lists each
line never run, each branch direction never taken and each condition never shown to decide its
decision on its own. Those named in the document's table (between the
markers `<!-- coverage exceptions -->` and `<!-- end of coverage
exceptions -->`: a file, a piece of its code on the line, and the reason)
are excused; any other fails the run, and so does a row that excuses
nothing any more. A template's instantiations count as one piece of code:
a branch is taken when any instantiation takes it.

Lines come from the LCOV form of the same export, which merges them.

  tools/coverage_check.py COVERAGE.json COVERAGE.lcov DOCUMENT.md
"""
import json
import os
import re
import sys


def exceptions(document):
    text = open(document, encoding="utf-8").read()
    m = re.search(r"<!-- coverage exceptions -->(.*?)<!-- end of coverage exceptions -->", text, re.S)
    if not m:
        sys.exit(f"{document}: no coverage exceptions table")
    rows = []
    for line in m.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 3 and cells[0].startswith("`src/"):
            rows.append((cells[0].strip("`"), cells[1].strip("`"), cells[2]))
    return rows


def lines_never_run(lcov, root):
    """(file, line) of each line of src/ that was never run, and the count
    of lines that could be."""
    never, count, name = [], 0, None
    for row in open(lcov, encoding="utf-8"):
        if row.startswith("SF:"):
            name = row[3:].strip().removeprefix(root)
        elif row.startswith("DA:") and name.startswith("src/"):
            line, hits = row[3:].split(",")[:2]
            count += 1
            if int(hits) == 0:
                never.append((name, int(line)))
    return never, count


def main(export, lcov, document):
    data = json.load(open(export))["data"][0]
    root = os.getcwd() + "/"
    never, line_count = lines_never_run(lcov, root)
    lines = [line_count - len(never), line_count]
    branches = [0, 0]
    conditions = [0, 0]
    untaken = []  # (file, line, what)
    for f in data["files"]:
        name = f["filename"].removeprefix(root)
        if not name.startswith("src/"):
            continue
        taken = {}
        for b in f["branches"]:  # line, column, end line, end column, true, false, ...
            t, e = taken.get(tuple(b[:4]), (0, 0))
            taken[tuple(b[:4])] = (t + b[4], e + b[5])
        for (line, column, *_), (t, e) in sorted(taken.items()):
            branches[0] += (t > 0) + (e > 0)
            branches[1] += 2
            for count, way in ((t, "true"), (e, "false")):
                if count == 0:
                    untaken.append((name, line, f"{name}:{line}:{column}: the branch never {way}"))
        shown = {}
        for m in f["mcdc_records"]:  # line, column, end line, end column, ..., independence
            old = shown.get(tuple(m[:4]))
            shown[tuple(m[:4])] = [a or b for a, b in zip(old, m[6])] if old else list(m[6])
        for (line, column, *_), each in sorted(shown.items()):
            conditions[0] += sum(each)
            conditions[1] += len(each)
            for i, ok in enumerate(each):
                if not ok:
                    untaken.append((name, line, f"{name}:{line}:{column}: condition {i + 1} of "
                                    f"{len(each)} never shown to decide on its own"))

    def figure(what, pair):
        return f"{what} {pair[0]}/{pair[1]} ({100 * pair[0] / pair[1]:.1f}%)" if pair[1] else f"{what} none"

    print(f"src/: {figure('lines', lines)}, {figure('branches', branches)}, "
          f"{figure('MC/DC conditions', conditions)}")
    untaken += [(name, line, f"{name}:{line}: the line never runs") for name, line in never]
    rows = exceptions(document)
    used = set()
    failures = 0
    sources = {}
    for name, line, what in untaken:
        text = sources.setdefault(name, open(name, encoding="utf-8").read().splitlines())[line - 1]
        excused = [i for i, (file, code, _) in enumerate(rows) if file == name and code in text]
        if excused:
            used.update(excused)
            print(f"   excused: {what} ({rows[excused[0]][2]})")
        else:
            failures += 1
            print(f"   UNTAKEN: {what}: {text.strip()}")
    for i, (file, code, _) in enumerate(rows):
        if i not in used:
            failures += 1
            print(f"   STALE: {document} excuses `{code}` in {file}, which is taken or gone")
    print(f"{failures} problems" if failures else "every branch and condition of src/ taken, or excused")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
