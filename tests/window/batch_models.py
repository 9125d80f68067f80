#!/usr/bin/env python3
"""Reads the models a batch run wrote, with readers written from the file layouts alone, and
checks them against the example: sample.nc on the 100 x 100 x 30 block at pitch 0.5.

Input: "<kind> <path>" lines (expect.txt). Kinds: dmf, dmf_cut (a DMF of the example's cut),
dmf_after_stop (a DMF where the cut after an M00 must be present), dmf_same_as:<other> (the
same grid as another DMF), dmf_grid_as:<other> (a DMF of another program than the example's, cut
somewhere: the same grid as another DMF), dmfz (the compressed container holding a DMF), dmfz_of:<dmf> (a .DMFZ
holding that DMF byte for byte, compressed as small as wimlib compresses it natively),
dmf_decoded_from:<dmfz> and dmfz_same_dmf_as:<dmfz> (a DMF, or a .DMFZ, with the grid of the DMF
inside a .DMFZ, cell for cell), native_reads_as:<dmf> (a .DMFZ that the native build's own readers,
dmfz_native_read named by PALDEX_NATIVE_DMFZ_READ, decode to that DMF byte for byte and load as it
cell for cell, and that is compressed as small as the native build compresses the DMF; the native
build's .DMFZ of the DMF is left beside it as native.dmfz), stl_ascii, stl_binary,
stl_swapped (big-endian binary), vrml_faces, vrml_grid; swung:<axis>,<a>,<b>,<angle>,<source> (a
DMF loaded swung about X or Y through the pivot (a, b) by angle degrees, against the turned solid
computed here from the source DMF); stl_import:<stl> (a DMF imported from a binary STL, each
node against a vertical ray cast through the STL's facets); copy_of:<source> (the grid of another DMF of any size); resimulated_of:<source> (the same, every
height within half the NC output's least increment); quarter_z:<source> (a model loaded turned
a quarter about Z through the origin, against the source DMF's grid turned); moved:, raised:,
merged: (a batch work operation's result against its source computed here, see check_edit);
differs:<+margin>,<base>,<source> (a difference painting: the paint mark on exactly the cells
where the source stands more than the margin above the base, computed here cell by cell);
native_differs:<+margin>,<base>,<source> (the same painting as the native build's own code gives
it from the same files, through difference_native_check named by PALDEX_NATIVE_DIFFERENCE_CHECK).
Exit code 0 when every model passes; each failure is printed.
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "work"))
import dmfz_codec  # noqa: E402  (the independent .DMFZ codec: wimlib's LZMS, the container here)
DMF_READER = os.path.join(HERE, "..", "work", "dmf_reader.py")
TOP, DEEPEST, BOTTOM = 30.0, 25.0, 0.0  # the block top and bottom; the holes end 5 mm below the top
NODES = 201
NO_HEIGHT = -100000.0  # a base-model cell without data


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
    if kind.startswith("dmf_grid_as:"):
        # Another program than the example's: only the grid of the batch model it must equal.
        other = unix(kind.split(":", 1)[1])
        _, _, g = dmf_grid(other)
        if g is None or g != h:
            return ["%s: the grid differs from %s" % (path, other)]
        if min(h) >= TOP:
            return ["%s: nothing was cut" % path]
        return []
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


def check_dmfz_of(path, kind):
    dmf = open(unix(kind.split(":", 1)[1]), "rb").read()
    packed = open(path, "rb").read()
    try:
        inside = dmfz_codec.decode(packed)
    except dmfz_codec.Damaged as e:
        return ["%s: wimlib's decoder refuses it: %s" % (path, e)]
    if inside != dmf:
        return ["%s: does not hold %s byte for byte" % (path, kind.split(":", 1)[1])]
    native = len(dmfz_codec.encode(dmf))
    if len(packed) > native * 1.05:
        return ["%s: %d bytes, wimlib compresses the DMF natively to %d" % (path, len(packed), native)]
    return []


def dmfz_grid(path):
    """The grid of the DMF inside a .DMFZ, through the independent codec and DMF reader."""
    with tempfile.NamedTemporaryFile(suffix=".dmf") as f:
        f.write(dmfz_codec.decode(open(path, "rb").read()))
        f.flush()
        return reader_grid(f.name)


def check_dmfz_grid(path, kind):
    name, source = kind.split(":", 1)
    want = dmfz_grid(unix(source))
    got = dmfz_grid(path) if name == "dmfz_same_dmf_as" else reader_grid(path)
    return check_grid(path, got, want)


def run_native(variable, target, args, path):
    """Runs a native build's checker named by the environment variable: its failure, or none."""
    tool = os.environ.get(variable, "")
    if not os.access(tool, os.X_OK):
        return ["%s: the native checker %r is not built (cmake --build build/native --target %s)"
                % (path, tool, target)]
    out = subprocess.run([tool] + args, capture_output=True, text=True)
    if out.returncode != 0:
        return ["%s: the native build's %s: %s" % (path, target, (out.stdout + out.stderr).strip())]
    print("native %s, %s: %s" % (target, os.path.basename(path), out.stdout.strip().replace("\n", "; ")))
    return []


def check_native_read(path, kind):
    native = os.path.join(os.path.dirname(path), "native.dmfz")
    return run_native("PALDEX_NATIVE_DMFZ_READ", "dmfz_native_read",
                      [path, unix(kind.split(":", 1)[1]), native], path)


def check_native_differs(path, kind):
    margin, base, source = kind.split(":", 1)[1].split(",")
    return run_native("PALDEX_NATIVE_DIFFERENCE_CHECK", "difference_native_check",
                      [unix(source), unix(base), margin, path], path)


def check_vrml_color(path, kind):
    """The material colour Coin's VRML reader finds (vrml_coin_check beside dmfz_native_read) against
    the colour the kind names as 0-255 bytes, each over 255, on the geometry it names
    (vrml_color:R,G,B:ElevationGrid)."""
    rgb, geometry = kind.split(":")[1:3]
    want = [int(v) / 255.0 for v in rgb.split(",")]
    tool = os.path.join(os.path.dirname(os.environ.get("PALDEX_NATIVE_DMFZ_READ", "")), "vrml_coin_check")
    if not os.access(tool, os.X_OK):
        return ["%s: the native checker %r is not built (cmake --build build/native --target vrml_coin_check)"
                % (path, tool)]
    # Coin keeps a few objects to its exit: the sanitiser's leak report would cut its output short.
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    out = subprocess.run([tool, path], capture_output=True, text=True, env=env)
    lines = dict(line.split("=", 1) for line in out.stdout.splitlines() if "=" in line)
    if lines.get("parsed") != "1" or lines.get("shapes") != "1" or "color" not in lines:
        return ["%s: Coin reads no shape with a colour: %s" % (path, out.stdout.strip())]
    if lines.get("geometry") != "VRML" + geometry:
        return ["%s: Coin reads a %s, not a %s" % (path, lines.get("geometry"), geometry)]
    got = [float(v) for v in lines["color"].split()]
    if any(abs(g - w) > 0.0005 for g, w in zip(got, want)):
        return ["%s: diffuseColor %s, the work colour is %s" % (path, lines["color"], want)]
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


def check_closed(verts, path):
    """Every edge of the mesh, by its exact end points, is used by two facets running it opposite
    ways: one closed surface without T-junctions or reversed facets."""
    uses = {}
    for k in range(0, len(verts), 3):
        for i in range(3):
            a, b = tuple(verts[k + i]), tuple(verts[k + (i + 1) % 3])
            key = (a, b) if a < b else (b, a)
            f, r = uses.get(key, (0, 0))
            uses[key] = (f + 1, r) if a < b else (f, r + 1)
    bad = sum(1 for f, r in uses.values() if (f, r) != (1, 1))
    return ["%s: %d edges not shared by two facets running them opposite ways" % (path, bad)] if bad else []


def check_admesh(path):
    """admesh's own count of open edges and parts, where admesh is installed."""
    try:
        out = subprocess.run(["admesh", path], capture_output=True).stdout.decode("latin-1")
    except OSError:
        return []
    disconnected = re.search(r"Total disconnected facets\s*:\s*(\d+)", out)
    parts = re.search(r"Number of parts\s*:\s*(\d+)", out)
    if not disconnected or not parts:
        return ["%s: admesh could not read it" % path]
    if disconnected.group(1) != "0" or parts.group(1) != "1":
        return ["%s: admesh finds %s facets with open edges in %s parts" % (path, disconnected.group(1), parts.group(1))]
    return []


def stl_facets_binary(path):
    """The facets of a binary STL as the count says, bytes after the last one ignored."""
    data = open(path, "rb").read()
    n = struct.unpack_from("<I", data, 80)[0]
    if len(data) < 84 + 50 * n or n == 0:
        raise ValueError("%d facets for %d bytes" % (n, len(data)))
    return [struct.unpack_from("<9f", data, 96 + 50 * i) for i in range(n)]


def check_stl_import(path, kind):
    """Each node of the imported grid against a ray cast through the mesh: never above the
    highest point the mesh reaches within a small distance of the node (three ten-thousandths
    of the pitch, where the import may take an edge's height), never below the highest facet
    the ray passes through, and the bottom where no facet is."""
    facets = stl_facets_binary(unix(kind.split(":", 1)[1]))
    g = reader_grid(path)
    nx, ny, p, (x0, y0) = g["nx"], g["ny"], g["pitch"], g["origin"][:2]
    r = 3e-4 * p
    through = [None] * (nx * ny)
    near = [None] * (nx * ny)
    for f in facets:
        a, b, c = f[0:3], f[3:6], f[6:9]
        e1x, e1y, e2x, e2y = b[0] - a[0], b[1] - a[1], c[0] - a[0], c[1] - a[1]
        det = e1x * e2y - e1y * e2x
        if det == 0:
            continue
        gx = ((b[2] - a[2]) * e2y - (c[2] - a[2]) * e1y) / det
        gy = ((c[2] - a[2]) * e1x - (b[2] - a[2]) * e2x) / det
        rise = 2 * r * math.hypot(gx, gy)
        zhi = max(a[2], b[2], c[2])
        i0 = max(0, int(math.floor((min(a[0], b[0], c[0]) - r - x0) / p)))
        i1 = min(nx - 1, int(math.ceil((max(a[0], b[0], c[0]) + r - x0) / p)))
        j0 = max(0, int(math.floor((min(a[1], b[1], c[1]) - r - y0) / p)))
        j1 = min(ny - 1, int(math.ceil((max(a[1], b[1], c[1]) + r - y0) / p)))
        for j in range(j0, j1 + 1):
            y = y0 + j * p
            for i in range(i0, i1 + 1):
                x = x0 + i * p
                px, py = x - a[0], y - a[1]
                u = (px * e2y - py * e2x) / det
                v = (e1x * py - e1y * px) / det
                k = j * nx + i
                if u >= 0 and v >= 0 and u + v <= 1:
                    z = a[2] + u * (b[2] - a[2]) + v * (c[2] - a[2])
                    through[k] = z if through[k] is None else max(through[k], z)
                else:
                    best, z = None, None
                    for q, s in ((a, b), (b, c), (c, a)):
                        ex, ey = s[0] - q[0], s[1] - q[1]
                        t = min(1.0, max(0.0, ((x - q[0]) * ex + (y - q[1]) * ey) / (ex * ex + ey * ey)))
                        d = math.hypot(q[0] + t * ex - x, q[1] + t * ey - y)
                        if best is None or d < best:
                            best, z = d, q[2] + t * (s[2] - q[2])
                    if best > r:
                        continue
                near[k] = min(zhi, z + rise) if near[k] is None else max(near[k], min(zhi, z + rise))
    errors, covered = [], 0
    name = os.path.basename(path)
    for k, h in enumerate(g["heights"]):
        slack = 1e-5 * (1 + abs(h))
        top = g["bottom"] if near[k] is None else near[k]
        if through[k] is not None:
            covered += 1
        if h > top + slack or (through[k] is not None and h < through[k] - slack):
            errors.append("%s: node %d, %d holds %r; the ray meets %r, the mesh reaches %r beside it"
                          % (name, k % nx, k // nx, h, through[k], near[k]))
    if covered < nx * ny // 4:
        errors.append("%s: only %d nodes under the mesh" % (name, covered))
    return errors[:5]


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
    if not re.search(r"IndexedFaceSet\s*\{[^}]*convex\s+FALSE", text):
        return ["%s: the face set leaves its walls convex (VRML's default), readers fan them" % path]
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


# An NC program written back rounds every word to the controller's least increment (0.001 mm), so
# the steps of its run may lie up to half an increment off those of its source's run: the grids
# agree cell for cell within that.
RESIMULATED_TOLERANCE = 0.0005


def check_resimulated(path, kind):
    source = unix(kind.split(":", 1)[1])
    got, want = reader_grid(path), reader_grid(source)
    if any(got[k] != want[k] for k in ("nx", "ny")) or got["origin"][:2] != want["origin"][:2]:
        return ["%s: not the grid size or place of %s" % (path, source)]
    off = [(k, a, b) for k, (a, b) in enumerate(zip(got["heights"], want["heights"]))
           if not abs(a - b) <= RESIMULATED_TOLERANCE]
    if off:
        k, a, b = off[0]
        return ["%s: %d cells differ from %s by more than %g (cell %d: %r against %r)"
                % (path, len(off), source, RESIMULATED_TOLERANCE, k, a, b)]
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


def check_differs(path, kind):
    sign_margin, base, source = kind.split(":", 1)[1].split(",", 2)
    margin = float(sign_margin)
    src, bas = reader_grid(unix(source)), reader_grid(unix(base))
    out = subprocess.run([sys.executable, DMF_READER, "--cells", path], capture_output=True, text=True)
    f = dict(line.split("=", 1) for line in out.stdout.splitlines())
    if "attrs" not in f:
        return ["%s: no attribute layer: the difference marked nothing" % path]
    attrs = [int(v) for v in f["attrs"].split(",")]
    want = [b != NO_HEIGHT and b < h - margin for h, b in zip(src["heights"], bas["heights"])]
    name = os.path.basename(path)
    if not any(want) or all(want):
        return ["%s: the fixture marks %d of %d cells; it must mark some, not all" % (name, sum(want), len(want))]
    errors = check_grid(path, reader_grid(path), dict(src, bottom=src["bottom"]))
    bad = [i for i, (a, w) in enumerate(zip(attrs, want)) if bool(a & 1) != w]
    if bad:
        errors.append("%s: cell %d %s the paint mark (%d of %d cells differ; source %.3f, base %.3f)" %
                      (name, bad[0], "lacks" if want[bad[0]] else "has", len(bad), len(want),
                       src["heights"][bad[0]], bas["heights"][bad[0]]))
    return errors


def check(kind, path):
    try:
        if kind.startswith("differs:"):
            return check_differs(path, kind)
        if kind.split(":", 1)[0] in ("moved", "raised", "merged"):
            return check_edit(path, kind)
        if kind.startswith("quarter_z:"):
            return check_quarter_z(path, kind)
        if kind.startswith("swung:"):
            return check_swung(path, kind)
        if kind.startswith("copy_of:"):
            return check_copy(path, kind)
        if kind.startswith("resimulated_of:"):
            return check_resimulated(path, kind)
        if kind.startswith("native_reads_as:"):
            return check_native_read(path, kind)
        if kind.startswith("native_differs:"):
            return check_native_differs(path, kind)
        if kind.startswith("dmfz_of:"):
            return check_dmfz_of(path, kind)
        if kind.split(":", 1)[0] in ("dmf_decoded_from", "dmfz_same_dmf_as"):
            return check_dmfz_grid(path, kind)
        if kind.startswith("dmf") and kind != "dmfz":
            return check_dmf(path, kind)
        if kind == "dmfz":
            return check_dmfz(path)
        if kind.startswith("stl_import:"):
            return check_stl_import(path, kind)
        if kind == "stl_ascii":
            verts = stl_vertices_ascii(path)
            return check_vertices(verts, path) + check_closed(verts, path) + check_admesh(path)
        if kind == "stl_binary":
            verts = stl_vertices_binary(path, "<")
            return check_vertices(verts, path) + check_closed(verts, path) + check_admesh(path)
        if kind == "stl_swapped":
            verts = stl_vertices_binary(path, ">")
            return check_vertices(verts, path) + check_closed(verts, path)
        if kind.startswith("vrml_color:"):
            return check_vrml_color(path, kind)
        if kind == "vrml_faces":
            return check_vrml_faces(path)
        if kind == "vrml_grid":
            return check_vrml_grid(path)
    except (OSError, ValueError, struct.error, AttributeError, dmfz_codec.Damaged) as e:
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
