#!/usr/bin/env python3
"""Reads the models a batch run wrote, with readers written from the file layouts alone, and
checks them against the example: sample.nc on the 100 x 100 x 30 block at pitch 0.5.

Input: "<kind> <path>" lines (expect.txt). Kinds: dmf, dmf_cut (a DMF of the example's cut),
dmf_after_stop (a DMF where the cut after an M00 must be present), dmf_same_as:<other> (the
same grid as another DMF), dmfz (the compressed container holding a DMF), stl_ascii, stl_binary,
stl_swapped (big-endian binary), vrml_faces, vrml_grid; swung:<axis>,<a>,<b>,<angle>,<source> (a
DMF loaded swung about X or Y through the pivot (a, b) by angle degrees, against the turned solid
computed here from the source DMF); copy_of:<source> (the grid of another DMF of any size); quarter_z:<source> (a model loaded turned
a quarter about Z through the origin, against the source DMF's grid turned); moved:, raised:,
merged: (a batch work operation's result against its source computed here, see check_edit).
Exit code 0 when every model passes; each failure is printed.
"""
import math
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DMF_READER = os.path.join(HERE, "..", "work", "dmf_reader.py")
TOP, DEEPEST, BOTTOM = 30.0, 25.0, 0.0  # the block top and bottom; the holes end 5 mm below the top
NODES = 201


def unix(path):
    # Paths are written by the Windows side: Z:\work\... or /work/... with backslashes.
    p = path.strip().replace("\\", "/")
    if re.match(r"^[A-Za-z]:/", p):
        p = p[2:]
    return p


def dmf_grid(path):
    data = open(path, "rb").read()
    nx, ny = struct.unpack_from("<2i", data, 112)
    unit = struct.unpack_from("<d", data, 140)[0]
    uniform = struct.unpack_from("<i", data, 152)[0]
    if unit != 0.0 or uniform:
        return nx, ny, None
    return nx, ny, struct.unpack_from("<%df" % (nx * ny), data, 156)


def check_example_heights(heights, name):
    errors = []
    low = min(heights)
    cut = sum(1 for h in heights if h < TOP - 1e-3)
    if abs(low - DEEPEST) > 0.05:
        errors.append("%s: lowest height %.3f, the holes end at %.1f" % (name, low, DEEPEST))
    if max(heights) > TOP + 1e-3:
        errors.append("%s: a height above the block top" % name)
    if cut < 2000:
        errors.append("%s: only %d cells cut" % (name, cut))
    return errors


def check_dmf(path, kind):
    out = subprocess.run([sys.executable, DMF_READER, path], capture_output=True, text=True)
    if out.returncode != 0 or "size_ok=1" not in out.stdout:
        return ["%s: not a well-formed DMF: %s" % (path, out.stdout.strip())]
    nx, ny, h = dmf_grid(path)
    if (nx, ny) != (NODES, NODES):
        return ["%s: %d x %d nodes, the example block has %d x %d" % (path, nx, ny, NODES, NODES)]
    if h is None:
        return ["%s: saved as an uncut block" % path]
    errors = check_example_heights(h, path)
    if kind == "dmf_after_stop":
        # stops.nc: G54 puts X0 Y0 at (25, 25); after its M00 it cuts Y0 -> Y20 at X20, 1 mm deep.
        ix, iy = int(45 / 0.5), int(40 / 0.5)
        if h[iy * nx + ix] > TOP - 0.5:
            errors.append("%s: the cut after the stop is missing (%.3f)" % (path, h[iy * nx + ix]))
        return [e for e in errors if "holes" not in e and "cells cut" not in e]
    if kind.startswith("dmf_same_as:"):
        other = unix(kind.split(":", 1)[1])
        _, _, g = dmf_grid(other)
        if g != h:
            errors.append("%s: the grid differs from %s" % (path, other))
    return errors


def check_dmfz(path):
    data = open(path, "rb").read()
    if data[:4] != b"\x0a\x51\xe5\xc0":
        return ["%s: no compressed-buffer signature" % path]
    if data[:16].find(b"PALDEX") >= 0 or len(data) < 200:
        return ["%s: not a compressed model" % path]
    return []


def stl_vertices_ascii(path):
    text = open(path, "r").read()
    if not text.startswith("solid"):
        raise ValueError("no solid header")
    facets = text.count("facet normal")
    verts = [tuple(float(v) for v in m.groups()) for m in re.finditer(r"vertex\s+(\S+)\s+(\S+)\s+(\S+)", text)]
    if len(verts) != 3 * facets or "endsolid" not in text:
        raise ValueError("%d facets, %d vertices" % (facets, len(verts)))
    return verts


def stl_vertices_binary(path, endian):
    data = open(path, "rb").read()
    n = struct.unpack_from(endian + "I", data, 80)[0]
    if len(data) != 84 + 50 * n or n == 0:
        raise ValueError("%d facets for %d bytes" % (n, len(data)))
    verts = []
    for i in range(n):
        f = struct.unpack_from(endian + "12f", data, 84 + 50 * i)
        verts += [f[3:6], f[6:9], f[9:12]]
    return verts


def check_vertices(verts, path):
    xs, ys, zs = zip(*verts)
    errors = []
    if min(xs) < -1e-3 or max(xs) > 100.001 or min(ys) < -1e-3 or max(ys) > 100.001:
        errors.append("%s: vertices outside the block" % path)
    # A closed solid: the block bottom (0) below, the cut surface above it.
    surface = [z for z in zs if z > BOTTOM + 1e-3]
    if abs(min(zs) - BOTTOM) > 1e-3 or not surface:
        errors.append("%s: no bottom at %.1f (lowest %.3f)" % (path, BOTTOM, min(zs)))
    elif abs(min(surface) - DEEPEST) > 0.05 or max(zs) > TOP + 1e-3:
        errors.append("%s: surface heights %.3f to %.3f" % (path, min(surface), max(zs)))
    return errors


def check_vrml_faces(path):
    text = open(path).read()
    if not text.startswith("#VRML V2.0") or "IndexedFaceSet" not in text:
        return ["%s: not a VRML face set" % path]
    pts = re.search(r"point\s*\[(.*?)\]", text, re.S)
    verts = [tuple(float(v) for v in p.split()) for p in pts.group(1).split(",") if p.strip()]
    return check_vertices(verts, path)


def check_vrml_grid(path):
    text = open(path).read()
    dims = re.search(r"xDimension\s+(\d+)\s+zDimension\s+(\d+)", text)
    if not text.startswith("#VRML V2.0") or not dims:
        return ["%s: not a VRML elevation grid" % path]
    if (int(dims.group(1)), int(dims.group(2))) != (NODES, NODES):
        return ["%s: %s x %s nodes" % (path, dims.group(1), dims.group(2))]
    body = re.search(r"height\s*\[(.*?)\]", text, re.S)
    heights = [float(v) for v in body.group(1).replace(",", " ").split()]
    if len(heights) != NODES * NODES:
        return ["%s: %d heights" % (path, len(heights))]
    return check_example_heights(heights, path)


def reader_grid(path):
    """The grid of a DMF as the independent reader prints it."""
    out = subprocess.run([sys.executable, DMF_READER, "--cells", path], capture_output=True, text=True)
    if out.returncode != 0 or "size_ok=1" not in out.stdout:
        raise ValueError("not a well-formed DMF: %s" % out.stdout.strip())
    f = dict(line.split("=", 1) for line in out.stdout.splitlines())
    return {"nx": int(f["nx"]), "ny": int(f["ny"]), "pitch": float(f["pitch"].split(",")[1]),
            "origin": [float(v) for v in f["origin"].split(",")], "bottom": float(f["bottom"]),
            "heights": [float(v) for v in f["heights"].split(",")]}


def turned(axis, pivot, angle, point):
    """point turned by angle degrees about the axis X or Y through pivot."""
    r = math.radians(angle)
    s, c = math.sin(r), math.cos(r)
    x, y, z = (point[i] - pivot[i] for i in range(3))
    if axis == "X":
        q = (x, c * y - s * z, s * y + c * z)
    else:
        q = (s * z + c * x, y, c * z - s * x)
    return [q[i] + pivot[i] for i in range(3)]


def swung_grid(src, axis, pivot, angle):
    """The model a swung load must make of src: every profile of the solid (a column's for a turn
    about X, a row's about Y: the heights closed by the bottom) turned, and each cell the top of
    the turned solid above it, the lowest turned point where nothing is."""
    p, nx, ny, b = src["pitch"], src["nx"], src["ny"], src["bottom"]
    x0, y0 = src["origin"][0], src["origin"][1]
    h = src["heights"]
    along = 1 if axis == "X" else 0  # the coordinate each profile runs along
    lines = nx if axis == "X" else ny
    count = ny if axis == "X" else nx
    profiles = []
    for line in range(lines):
        def node(i, z):
            return (x0 + line * p, y0 + i * p, z) if axis == "X" else (x0 + i * p, y0 + line * p, z)
        top = [node(i, h[i * nx + line] if axis == "X" else h[line * nx + i]) for i in range(count)]
        ring = [node(0, b)] + top + [node(count - 1, b), node(0, b)]
        profiles.append([turned(axis, pivot, angle, v) for v in ring])
    every = [v for ring in profiles for v in ring]
    low = [min(v[i] for v in every) for i in range(3)]
    high = [max(v[i] for v in every) for i in range(3)]
    cells = max(2, int((high[along] - low[along]) / p + 1.5))
    tol = p * 1e-6
    out_nx, out_ny = (nx, cells) if axis == "X" else (cells, ny)
    heights = [low[2]] * (out_nx * out_ny)
    for line, ring in enumerate(profiles):
        for k in range(cells):
            u = low[along] + k * p
            best = None
            for a, q in zip(ring, ring[1:]):
                ua, uq = a[along], q[along]
                if ua == uq or u < min(ua, uq) - tol or u > max(ua, uq) + tol:
                    continue
                t = min(1.0, max(0.0, (u - ua) / (uq - ua)))
                z = a[2] + t * (q[2] - a[2])
                best = z if best is None else max(best, z)
            if best is not None:
                heights[(k * out_nx + line) if axis == "X" else (line * out_nx + k)] = max(low[2], best)
    origin = (x0, low[1]) if axis == "X" else (low[0], y0)
    return {"nx": out_nx, "ny": out_ny, "origin": origin, "bottom": low[2], "heights": heights}


def check_swung(path, kind):
    # kind: swung:<axis>,<a>,<b>,<angle>,<source>; a and b are the pivot's two other coordinates.
    axis, a, b, angle, source = kind.split(":", 1)[1].split(",", 4)
    pivot = [0.0, 0.0, 0.0]
    others = (1, 2) if axis == "X" else (0, 2)
    pivot[others[0]], pivot[others[1]] = float(a), float(b)
    want = swung_grid(reader_grid(unix(source)), axis, pivot, float(angle))
    got = reader_grid(path)
    name = os.path.basename(path)
    if (got["nx"], got["ny"]) != (want["nx"], want["ny"]):
        return ["%s: %d x %d cells, the turned model has %d x %d" % (name, got["nx"], got["ny"], want["nx"], want["ny"])]
    errors = []
    for i, key in enumerate(("origin X", "origin Y")):
        if abs(got["origin"][i] - want["origin"][i]) > 1e-6:
            errors.append("%s: %s %r, the turned model's %r" % (name, key, got["origin"][i], want["origin"][i]))
    worst = max(range(len(want["heights"])), key=lambda i: abs(got["heights"][i] - want["heights"][i]))
    if abs(got["heights"][worst] - want["heights"][worst]) > 1e-4:
        errors.append("%s: cell %d is %r, the turned model's %r" % (name, worst, got["heights"][worst],
                                                                     want["heights"][worst]))
    return errors


def check_copy(path, kind):
    source = unix(kind.split(":", 1)[1])
    got, want = reader_grid(path), reader_grid(source)
    if any(got[k] != want[k] for k in ("nx", "ny", "heights")) or got["origin"][:2] != want["origin"][:2]:
        return ["%s: not the grid of %s" % (path, source)]
    return []


def check_quarter_z(path, kind):
    # A quarter turn about Z through the origin: (x, y) -> (-y, x); the source's row iy becomes
    # the column ny - 1 - iy.
    src, got = reader_grid(unix(kind.split(":", 1)[1])), reader_grid(path)
    nx, ny, p = src["nx"], src["ny"], src["pitch"]
    name = os.path.basename(path)
    if (got["nx"], got["ny"]) != (ny, nx):
        return ["%s: %d x %d cells, the source turned is %d x %d" % (name, got["nx"], got["ny"], ny, nx)]
    origin = (-(src["origin"][1] + (ny - 1) * p), src["origin"][0])
    if any(abs(got["origin"][i] - origin[i]) > 1e-6 for i in range(2)):
        return ["%s: origin %r, the source turned has %r" % (name, got["origin"][:2], origin)]
    for j in range(nx):
        for i in range(ny):
            want = src["heights"][(ny - 1 - i) * nx + j]
            if abs(got["heights"][j * ny + i] - want) > 1e-4:
                return ["%s: cell (%d, %d) is %r, the source turned has %r" % (name, i, j, got["heights"][j * ny + i], want)]
    return []


def check_grid(path, got, want):
    """Differences of got from want (nx, ny, origin X and Y, heights, and bottom when given)."""
    name = os.path.basename(path)
    if (got["nx"], got["ny"]) != (want["nx"], want["ny"]):
        return ["%s: %d x %d cells, %d x %d expected" % (name, got["nx"], got["ny"], want["nx"], want["ny"])]
    errors = ["%s: origin %s %r, %r expected" % (name, "XY"[i], got["origin"][i], want["origin"][i])
              for i in range(2) if abs(got["origin"][i] - want["origin"][i]) > 1e-6]
    if "bottom" in want and abs(got["bottom"] - want["bottom"]) > 1e-6:
        errors.append("%s: bottom %r, %r expected" % (name, got["bottom"], want["bottom"]))
    bad = [i for i, (g, w) in enumerate(zip(got["heights"], want["heights"])) if abs(g - w) > 1e-5]
    if bad:
        errors.append("%s: cell %d is %r, %r expected" % (name, bad[0], got["heights"][bad[0]], want["heights"][bad[0]]))
    return errors


def check_edit(path, kind):
    # moved:<dx>,<dy>,<dz>,<source>  the source moved (origin, heights and bottom)
    # raised:<dz>,<source>           the source's heights raised, in place
    # merged:<+1|-1>,<other>,<source> the higher (lower) surface of the two, cell by cell
    name, args = kind.split(":", 1)
    if name == "merged":
        sign, other, source = args.split(",", 2)
        src, oth = reader_grid(unix(source)), reader_grid(unix(other))
        if sign.startswith("+"):
            heights = [max(h, m) for h, m in zip(src["heights"], oth["heights"])]
        else:
            heights = [m if src["bottom"] <= m < h else h for h, m in zip(src["heights"], oth["heights"])]
        want = dict(src, heights=heights)
    else:
        values, source = args.rsplit(",", 1)
        src = reader_grid(unix(source))
        d = [float(v) for v in values.split(",")]
        dx, dy, dz = d if name == "moved" else (0.0, 0.0, d[0])
        want = dict(src, origin=[src["origin"][0] + dx, src["origin"][1] + dy],
                    heights=[h + dz for h in src["heights"]])
        if name == "moved":
            want["bottom"] = src["bottom"] + dz
        else:
            del want["bottom"]
    if name == "merged":
        del want["bottom"]
    return check_grid(path, reader_grid(path), want)


def check(kind, path):
    try:
        if kind.split(":", 1)[0] in ("moved", "raised", "merged"):
            return check_edit(path, kind)
        if kind.startswith("quarter_z:"):
            return check_quarter_z(path, kind)
        if kind.startswith("swung:"):
            return check_swung(path, kind)
        if kind.startswith("copy_of:"):
            return check_copy(path, kind)
        if kind.startswith("dmf") and kind != "dmfz":
            return check_dmf(path, kind)
        if kind == "dmfz":
            return check_dmfz(path)
        if kind == "stl_ascii":
            return check_vertices(stl_vertices_ascii(path), path)
        if kind == "stl_binary":
            return check_vertices(stl_vertices_binary(path, "<"), path)
        if kind == "stl_swapped":
            return check_vertices(stl_vertices_binary(path, ">"), path)
        if kind == "vrml_faces":
            return check_vrml_faces(path)
        if kind == "vrml_grid":
            return check_vrml_grid(path)
    except (OSError, ValueError, struct.error, AttributeError) as e:
        return ["%s (%s): %s" % (path, kind, e)]
    return ["%s: unknown kind %s" % (path, kind)]


def main(list_path):
    errors, count = [], 0
    for line in open(list_path):
        line = line.strip()
        if not line:
            continue
        kind, path = line.split(" ", 1)
        count += 1
        errors += check(kind, unix(path))
    for e in errors:
        print("FAILED " + e)
    if count == 0:
        print("FAILED no models listed")
        return 1
    print("%d models read, %d failures" % (count, len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
