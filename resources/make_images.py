#!/usr/bin/env python3
"""Writes the cursors and the tool popup bitmaps of the program into the given folder.

Cursors: 32x32 monochrome .cur files, a cross-hair with the hot spot in the middle and a small
mark that tells the tools apart (rotate arcs, zoom lens, pan arrows, hand-tool tips, zoom-box
corners). Bitmaps: 32x32 24-bit .bmp pictures of the mouse tools for the tool popup menu.
"""
import os
import struct
import sys

N = 32


def cursor_bits(kind):
    """The set pixels of a cursor picture: a set of (x, y), y down."""
    px = set()
    for i in range(6, 27):           # cross-hair
        if abs(i - 16) > 2:
            px.add((i, 16))
            px.add((16, i))
    if kind == "rotate":
        for x in range(4, 13):
            px.add((x, 3 + abs(x - 8) // 2))
        px.update({(4, 4), (4, 5), (5, 5)})
    elif kind == "zoom":
        for x in range(2, 11):
            for y in range(2, 11):
                r = (x - 6) ** 2 + (y - 6) ** 2
                if 9 <= r <= 16:
                    px.add((x, y))
    elif kind == "pan":
        for d in range(4):
            px.update({(3 + d, 6 - d), (3 + d, 6 + d), (9 - d, 6 - d), (9 - d, 6 + d)})
    elif kind == "light":
        for x in range(3, 10):
            for y in range(3, 10):
                if (x - 6) ** 2 + (y - 6) ** 2 <= 9:
                    px.add((x, y))
    elif kind.startswith("corner"):
        cx, cy = {"corner_ul": (2, 2), "corner_dr": (29, 29), "corner_ur": (29, 2),
                  "corner_dl": (2, 29), "corner_box": (2, 2)}[kind]
        sx = 1 if cx < 16 else -1
        sy = 1 if cy < 16 else -1
        for d in range(8):
            px.add((cx + sx * d, cy))
            px.add((cx, cy + sy * d))
    else:                            # hand tools and measures: a numbered tick mark
        count = {"measure": 1, "weld": 2, "grind": 3, "grind2": 4, "paper": 5, "brush": 6,
                 "spatula": 7, "m1": 8, "m2": 9, "tool_a": 10, "tool_b": 11, "spare": 12,
                 "view": 13}[kind]
        for k in range(count):
            x = 20 + (k % 6) * 2
            y = 2 + (k // 6) * 4
            px.update({(x, y), (x, y + 1), (x, y + 2)})
    return px


def write_cursor(path, kind):
    px = cursor_bits(kind)
    row = N // 8
    xor = bytearray()
    andm = bytearray()
    for y in reversed(range(N)):     # bottom-up rows
        xr = bytearray(row)
        ar = bytearray(b"\xff" * row)
        for x in range(N):
            if (x, y) in px:
                xr[x // 8] |= 0x80 >> (x % 8)     # white on black outline? plain: inverted
                ar[x // 8] &= ~(0x80 >> (x % 8)) & 0xFF
        xor += xr
        andm += ar
    # XOR bit 1 with AND bit 0 is white; the pixels around each set pixel become black for
    # contrast on any background.
    black = set()
    for (x, y) in px:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                q = (x + dx, y + dy)
                if q not in px and 0 <= q[0] < N and 0 <= q[1] < N:
                    black.add(q)
    andm = bytearray(andm)
    for (x, y) in black:
        r = N - 1 - y
        andm[r * row + x // 8] &= ~(0x80 >> (x % 8)) & 0xFF
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    header = struct.pack("<IiiHHIIiiII", 40, N, N * 2, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    image = header + palette + bytes(xor) + bytes(andm)
    hot = 16
    data = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", N, N, 2, 0, hot, hot, len(image), 22) + image
    with open(path, "wb") as f:
        f.write(data)


def write_bitmap(path, colour, mark):
    """A tool picture: a grey block with a coloured mark."""
    rows = []
    for y in range(N):
        row = bytearray()
        for x in range(N):
            b, g, r = 192, 192, 192
            if y >= 20 and 3 <= x < 29:
                b, g, r = 120, 120, 120
            if mark(x, y):
                r, g, b = colour
            row += bytes((b, g, r))
        rows.append(row)
    pixels = b"".join(bytes(r) for r in reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, N, N, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + pixels)


CURSORS = {238: "view", 239: "spare", 240: "tool_a", 241: "grind", 242: "grind2", 243: "zoom",
           244: "spatula", 245: "pan", 246: "paper", 247: "rotate", 248: "measure", 249: "weld",
           250: "corner_box", 251: "corner_ul", 252: "corner_dr", 253: "corner_ur",
           254: "corner_dl", 255: "brush", 257: "tool_b", 258: "light", 265: "m1", 266: "m2"}


def line(x0, y0, x1, y1, w=1):
    def f(x, y):
        dx, dy = x1 - x0, y1 - y0
        L = max(1, dx * dx + dy * dy)
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / L))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= w * w
    return f


BITMAPS = {
    154: ((200, 0, 0), line(4, 12, 28, 12)),                        # measure
    155: ((255, 140, 0), lambda x, y: 14 <= y < 20 and 6 <= x < 26),  # weld
    150: ((0, 0, 200), line(6, 4, 16, 18, 2)),                      # grind
    153: ((160, 110, 40), lambda x, y: 16 <= y < 20 and 4 <= x < 28),  # paper
    149: ((0, 140, 0), lambda x, y: (x - 14) ** 2 + (y - 10) ** 2 <= 30),  # NC search
    151: ((200, 0, 200), line(22, 2, 12, 18, 2)),                   # brush
    152: ((90, 90, 90), line(24, 4, 10, 18, 3)),                    # spatula
    264: ((220, 0, 0), lambda x, y: abs(x - 16) <= 1 or abs(y - 12) <= 1),  # stop cell, height
    270: ((0, 0, 220), lambda x, y: abs(x - 16) <= 1 or abs(y - 12) <= 1),  # stop cell
    228: ((0, 90, 200), lambda x, y: 36 <= (x - 16) ** 2 + (y - 12) ** 2 <= 64),  # view
    260: ((230, 200, 0), lambda x, y: (x - 16) ** 2 + (y - 9) ** 2 <= 25),  # light
}

if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for rid, kind in CURSORS.items():
        write_cursor(os.path.join(out, "cursor_%d.cur" % rid), kind)
    for rid, (colour, mark) in BITMAPS.items():
        write_bitmap(os.path.join(out, "tool_%d.bmp" % rid), colour, mark)
