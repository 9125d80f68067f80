#!/usr/bin/env python3
"""Reads an optimised NC program as a machine would run it, with LinuxCNC's rs274.

  opt_nc_check.py <program> <offset x,y,z> <block x,y,top> <reach> <escape height> <unit>

The program's coordinates lie on the block as grid = program + offset (the tool tip's Z too: the
tool length is in the Z words). Checks: rs274 reads it to its end without an error; every rapid
that moves in XY passes at or above the block top plus the escape height wherever the tool
(reach: its radius) is over the block, and never below the higher end of the air move it stands
for (the end of the last feed before it, the start of the next feed after it); no word holds a
value that a 32-bit word of least increments (unit per millimetre) cannot hold. Prints each fault;
exit code 0 when there is none.
"""
import math
import os
import re
import subprocess
import sys
import tempfile

TOL = 0.0015  # one least increment and rs274's four decimals


def triple(text):
    return [float(v) for v in text.split(",")]


def rs274_moves(path):
    text = open(path, encoding="latin-1").read()
    with tempfile.TemporaryDirectory() as d:
        tools = "".join("T%s P%s Z0 D10 ;\n" % (t, t) for t in sorted(set(re.findall(r"T([0-9]+)", text))))
        table = os.path.join(d, "tools.tbl")
        open(table, "w").write(tools)
        ngc = os.path.join(d, "program.ngc")
        open(ngc, "w").write(text)
        out = subprocess.run(["rs274", "-t", table, "-g", ngc], stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, cwd=d)
    moves, plane = [], 17
    for line in out.stdout.splitlines():
        m = re.search(r"N\.\.\.\.\. (\w+)\((.*)\)", line)
        if not m:
            continue
        call, args = m.group(1), m.group(2)
        if call == "SELECT_PLANE":
            plane = {"CANON_PLANE_XY": 17, "CANON_PLANE_XZ": 18, "CANON_PLANE_YZ": 19}.get(args.strip(), 17)
            continue
        if call not in ("STRAIGHT_TRAVERSE", "STRAIGHT_FEED", "ARC_FEED"):
            continue
        v = [float(x) for x in args.split(",")[:6]]
        if call == "ARC_FEED":
            # first end, second end, first centre, second centre, turn, normal end
            end = {17: (v[0], v[1], v[5]), 18: (v[1], v[5], v[0]), 19: (v[5], v[0], v[1])}[plane]
        else:
            end = tuple(v[:3])
        moves.append(("T" if call == "STRAIGHT_TRAVERSE" else "F", end))
    return out.returncode, out.stdout + out.stderr, moves


def rapid_faults(moves, offset, block, reach, escape):
    faults = []
    size_x, size_y, top = block
    at, last_feed = (0.0, 0.0, 0.0), None
    for i, (kind, end) in enumerate(moves):
        if kind != "T":
            at = last_feed = end
            continue
        if abs(end[0] - at[0]) > 1e-9 or abs(end[1] - at[1]) > 1e-9:
            n = int(math.ceil(math.hypot(end[0] - at[0], end[1] - at[1]) / 0.1)) + 1
            over = False
            for k in range(n + 1):
                t = k / n
                x = at[0] + t * (end[0] - at[0]) + offset[0]
                y = at[1] + t * (end[1] - at[1]) + offset[1]
                if -reach <= x <= size_x + reach and -reach <= y <= size_y + reach:
                    over = True
                    break
            where = "rapid to X%.3f Y%.3f Z%.3f" % end
            if over and end[2] + offset[2] < top + escape - TOL:
                faults.append("%s passes over the block below its top %.3f plus %.1f" % (where, top - offset[2], escape))
            if last_feed is not None and end[2] < last_feed[2] - TOL:
                faults.append("%s lies below the end of the feed before it, Z%.3f" % (where, last_feed[2]))
            j = i + 1
            while j < len(moves) and moves[j][0] == "T":
                j += 1
            if j < len(moves):
                before = moves[j - 1][1]
                target = before[2]
                nxt = moves[j][1]
                if abs(nxt[0] - before[0]) < 1e-9 and abs(nxt[1] - before[1]) < 1e-9:
                    target = min(target, nxt[2])  # fed straight down: it starts from there
                if end[2] < target - TOL:
                    faults.append("%s lies below the start of the feed after it, Z%.3f" % (where, target))
        at = end
    return faults


def range_faults(text, unit):
    faults = []
    for letter, value in re.findall(r"([A-Z])(-?[0-9]+\.?[0-9]*)", text):
        increments = float(value) * unit if "." in value else float(value)
        if abs(increments) > 2147483647:
            faults.append("%s%s exceeds a 32-bit word" % (letter, value))
    return faults


def main():
    path, offset, block, reach, escape, unit = sys.argv[1:7]
    offset, block, reach, escape, unit = triple(offset), triple(block), float(reach), float(escape), float(unit)
    status, said, moves = rs274_moves(path)
    faults = []
    if status != 0:
        faults.append("rs274 ended with %d:\n%s" % (status, said[-2000:]))
    if not moves:
        faults.append("rs274 read no move")
    faults += rapid_faults(moves, offset, block, reach, escape)
    faults += range_faults(open(path, encoding="latin-1").read(), unit)
    for f in faults:
        print("%s: %s" % (path, f))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
