#!/usr/bin/env python3
"""Reads the models a batch run wrote, with readers written from the file layouts alone, and
checks them against the example: sample.nc on the 100 x 100 x 30 block at pitch 0.5.

Input: "<kind> <path>" lines (expect.txt). Kinds: dmf, dmf_cut (a DMF of the example's cut),
dmf_after_stop (a DMF where the cut after an M00 must be present), dmf_same_as:<other> (the
same grid as another DMF), dmfz (the compressed container holding a DMF), stl_ascii, stl_binary,
stl_swapped (big-endian binary), vrml_faces, vrml_grid.
Exit code 0 when every model passes; each failure is printed.
"""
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


def check(kind, path):
    try:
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
