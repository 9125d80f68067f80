#!/usr/bin/env python3
"""Independent reader of .DMF work model files, written from the file layout alone.

Prints one "key=value" line per field: the header fields, the origin by the placement's
identity test, cell counts of each layer, the first and last height, sums of the attribute
bytes and line numbers, the bottom Z and whether the file size matches the header.
With --cells also every height ("heights=", row by row) and every attribute byte ("attrs=").
Exit code 0 when the file is well formed, 1 otherwise.
"""
import struct
import sys


def main(path, cells_wanted=False):
    data = open(path, "rb").read()
    out = []
    if len(data) < 168:
        print("error=short")
        return 1
    sig = data[0:16]
    e = struct.unpack_from("<12d", data, 16)
    nx, ny, version = struct.unpack_from("<3i", data, 112)
    pitch1, pitch2, unit = struct.unpack_from("<3d", data, 124)
    code, uniform = struct.unpack_from("<2i", data, 148)
    identity = list(e[0:9]) == [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]
    origin = (e[9], e[10], e[11]) if identity else (e[3], e[7], e[11])
    out.append("signature=%s" % sig.decode("ascii").replace(" ", "_"))
    out.append("placement=%s" % ",".join(repr(v) for v in e))
    out.append("origin=%r,%r,%r" % origin)
    out.append("nx=%d" % nx)
    out.append("ny=%d" % ny)
    out.append("version=%d" % version)
    out.append("pitch=%r,%r" % (pitch1, pitch2))
    out.append("z_unit=%r" % unit)
    out.append("code=%d" % code)
    out.append("uniform=%d" % uniform)
    cells = 1 if uniform else nx * ny
    has_attr = code >= 1
    has_lines = code >= 2
    pos = 156
    hfmt = "<%di" % cells if unit != 0.0 else "<%df" % cells
    heights = struct.unpack_from(hfmt, data, pos)
    pos += 4 * cells
    if unit != 0.0:
        # Integer heights are converted through a 32-bit float product.
        u = struct.unpack("<f", struct.pack("<f", unit))[0]
        heights = [struct.unpack("<f", struct.pack("<f", n * u))[0] for n in heights]
    out.append("height_first=%r" % heights[0])
    if cells_wanted:
        every = list(heights) * (nx * ny if uniform else 1)
        out.append("heights=%s" % ",".join(repr(v) for v in every))
    out.append("height_last=%r" % heights[-1])
    if has_attr:
        attrs = data[pos:pos + cells]
        pos += cells
        out.append("attr_sum=%d" % sum(attrs))
        if cells_wanted:
            out.append("attrs=%s" % ",".join(str(a) for a in (list(attrs) * (nx * ny if uniform else 1))))
    if has_lines:
        lines = struct.unpack_from("<%di" % cells, data, pos)
        pos += 4 * cells
        out.append("line_sum=%d" % sum(lines))
    zero, one = struct.unpack_from("<2i", data, pos)
    raw = data[pos + 8:pos + 12]
    if unit != 0.0:
        n = struct.unpack("<i", raw)[0]
        u = struct.unpack("<f", struct.pack("<f", unit))[0]
        bottom = struct.unpack("<f", struct.pack("<f", n * u))[0]
    else:
        bottom = struct.unpack("<f", raw)[0]
    pos += 12
    out.append("trailer=%d,%d" % (zero, one))
    out.append("bottom=%r" % bottom)
    out.append("size_ok=%d" % (1 if pos == len(data) else 0))
    print("\n".join(out))
    return 0 if pos == len(data) and sig == b"PALDEX          " else 1


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--cells"]
    sys.exit(main(args[0], "--cells" in sys.argv[1:]))
