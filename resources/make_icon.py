#!/usr/bin/env python3
"""Writes the program icon: a 32x32 32-bit ICO (a cut block on a blue ground)."""
import struct
import sys

W = H = 32
pixels = bytearray()
for y in range(H):          # ICO bitmaps are stored bottom-up
    for x in range(W):
        inside = 6 <= x < 26 and 8 <= y < 22
        cut = inside and 12 <= x < 20 and y >= 15
        if cut:
            b, g, r = 60, 60, 60
        elif inside:
            b, g, r = 40, 170, 230
        else:
            b, g, r = 140, 60, 20
        pixels += bytes((b, g, r, 255))
mask = bytes(((W + 31) // 32) * 4 * H)
header = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image = header + bytes(pixels) + mask
icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22) + image
with open(sys.argv[1], "wb") as f:
    f.write(icon)
