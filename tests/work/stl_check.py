#!/usr/bin/env python3
"""Reads an STL file with numpy-stl (an independent reader) and prints what the tests check.

  stl_check.py check FILE     -> facets=, volume=, degenerate=, worst_normal= (the smallest dot
                                 product of a stored normal with the one of its vertex order),
                                 open_edges= (edges, by their exact end points, not used by
                                 exactly two facets), misdirected_edges= (edges two facets run
                                 the same way: one of them faces inwards)
  stl_check.py write KIND FILE SHAPE -> writes a test mesh: KIND ascii, binary or swapped;
                                 SHAPE cube, sphere or prism
  stl_check.py unswap IN OUT  -> writes the binary STL of a byte-swapped one (every 32-bit word
                                 of the count and the facets reversed; the attribute words kept),
                                 for readers that take little-endian files only
"""
import math
import struct
import sys

import numpy
from stl import mesh as stl_mesh
from stl import Mode


def check(path):
    m = stl_mesh.Mesh.from_file(path)
    volume, _, _ = m.get_mass_properties()
    v0, v1, v2 = m.v0.astype(numpy.float64), m.v1.astype(numpy.float64), m.v2.astype(numpy.float64)
    n = numpy.cross(v1 - v0, v2 - v0)
    length = numpy.linalg.norm(n, axis=1)
    degenerate = int(numpy.sum(length == 0))
    stored = m.normals.astype(numpy.float64)
    stored_len = numpy.linalg.norm(stored, axis=1)
    ok = (length > 0) & (stored_len > 0)
    dots = numpy.sum(n[ok] * stored[ok], axis=1) / (length[ok] * stored_len[ok])
    worst = float(dots.min()) if dots.size else 1.0
    uses = {}
    for tri in m.vectors.astype(numpy.float64):
        pts = [tuple(p) for p in tri]
        for k in range(3):
            a, b = pts[k], pts[(k + 1) % 3]
            key = (a, b) if a < b else (b, a)
            forward, backward = uses.get(key, (0, 0))
            uses[key] = (forward + 1, backward) if a < b else (forward, backward + 1)
    open_edges = sum(1 for f, b in uses.values() if f + b != 2)
    misdirected = sum(1 for f, b in uses.values() if f + b == 2 and f != 1)
    print("facets=%d" % len(m.v0))
    print("open_edges=%d" % open_edges)
    print("misdirected_edges=%d" % misdirected)
    print("volume=%.9g" % volume)
    print("degenerate=%d" % degenerate)
    print("worst_normal=%.9f" % worst)


def cube():
    # A 10 x 8 x 5 box from (1, 2, -3).
    x0, y0, z0, x1, y1, z1 = 1.0, 2.0, -3.0, 11.0, 10.0, 2.0
    p = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
         (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    faces = [(0, 2, 1), (0, 3, 2), (4, 5, 6), (4, 6, 7), (0, 1, 5), (0, 5, 4),
             (1, 2, 6), (1, 6, 5), (2, 3, 7), (2, 7, 6), (3, 0, 4), (3, 4, 7)]
    return [(p[a], p[b], p[c]) for a, b, c in faces]


def sphere():
    # Radius 5 about (0, 0, 0), 48 x 24 facets in latitude and longitude bands.
    r, nu, nv = 5.0, 48, 24
    def pt(i, j):
        u = 2 * math.pi * i / nu
        v = math.pi * j / nv - math.pi / 2
        return (r * math.cos(v) * math.cos(u), r * math.cos(v) * math.sin(u), r * math.sin(v))
    tris = []
    for i in range(nu):
        for j in range(nv):
            a, b, c, d = pt(i, j), pt(i + 1, j), pt(i + 1, j + 1), pt(i, j + 1)
            if j > 0:
                tris.append((a, b, c))
            if j < nv - 1:
                tris.append((a, c, d))
    return tris


def prism():
    # A triangular prism: cross-section (0, 0), (8, 0), (3, 6) in XZ, 12 long in Y, then turned
    # by 30 degrees about Z, so that its ridge and edges run across the grid.
    s = [(0.0, 0.0), (8.0, 0.0), (3.0, 6.0)]
    lo = [(x, 0.0, z) for x, z in s]
    hi = [(x, 12.0, z) for x, z in s]
    tris = [(lo[0], lo[1], lo[2]), (hi[0], hi[2], hi[1])]
    for k in range(3):
        a, b = k, (k + 1) % 3
        tris.append((lo[a], hi[b], lo[b]))
        tris.append((lo[a], hi[a], hi[b]))
    c, sn = math.cos(math.radians(30)), math.sin(math.radians(30))
    turn = lambda p: (c * p[0] - sn * p[1], sn * p[0] + c * p[1], p[2])
    return [tuple(turn(p) for p in t) for t in tris]


def write(kind, path, shape):
    tris = {"cube": cube, "sphere": sphere, "prism": prism}[shape]()
    m = stl_mesh.Mesh(numpy.zeros(len(tris), dtype=stl_mesh.Mesh.dtype))
    for i, t in enumerate(tris):
        m.vectors[i] = numpy.array(t)
    m.update_normals()
    if kind == "ascii":
        m.save(path, mode=Mode.ASCII)
        return
    m.save(path, mode=Mode.BINARY)
    if kind == "swapped":
        swap_words(path, path, "<", ">")


def swap_words(source, target, read, write):
    data = bytearray(open(source, "rb").read())
    n = struct.unpack_from(read + "I", data, 80)[0]
    if len(data) < 84 + 50 * n:
        sys.exit("%s: %d facets do not fit its %d bytes" % (source, n, len(data)))
    struct.pack_into(write + "I", data, 80, n)
    for k in range(n):
        at = 84 + 50 * k
        words = struct.unpack_from(read + "12f", data, at)
        struct.pack_into(write + "12f", data, at, *words)
    open(target, "wb").write(bytes(data))


if __name__ == "__main__":
    if sys.argv[1] == "check":
        check(sys.argv[2])
    elif sys.argv[1] == "unswap":
        swap_words(sys.argv[2], sys.argv[3], ">", "<")
    else:
        write(sys.argv[2], sys.argv[3], sys.argv[4])
