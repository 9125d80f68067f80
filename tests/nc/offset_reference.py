#!/usr/bin/python3
"""Independent offset paths for the radius compensation tests (shapely / GEOS polygon offsets).

Prints, per contour, the vertices of the polygon offset by the tool radius with mitre joins.
The compensation's inside corners are the intersections of the offset elements and its outside
corners up to 90 degrees are the mitre point, which is what a mitre buffer gives; the tests list
these vertices. Arcs are approximated by 1024 segments per quarter circle, so vertices on an arc
agree to about 1e-5.
"""
import math
from shapely.geometry import Polygon, LineString
from shapely.ops import unary_union

R = 5.0

def arc_points(start, end, centre, ccw, n=4096):
    a0 = math.atan2(start[1] - centre[1], start[0] - centre[0])
    a1 = math.atan2(end[1] - centre[1], end[0] - centre[0])
    r = math.hypot(start[0] - centre[0], start[1] - centre[1])
    if ccw and a1 <= a0: a1 += 2 * math.pi
    if not ccw and a1 >= a0: a1 -= 2 * math.pi
    return [(centre[0] + r * math.cos(a0 + (a1 - a0) * k / n),
             centre[1] + r * math.sin(a0 + (a1 - a0) * k / n)) for k in range(1, n + 1)]

def show(name, poly, d):
    off = poly.buffer(d, join_style=2, mitre_limit=100, resolution=1024)
    coords = list(off.exterior.coords)[:-1]
    print(name, len(coords))
    # Vertices only where the boundary turns (arc segments are left out).
    for i, p in enumerate(coords):
        q, r = coords[i - 1], coords[(i + 1) % len(coords)]
        a1 = math.atan2(p[1] - q[1], p[0] - q[0]); a2 = math.atan2(r[1] - p[1], r[0] - p[0])
        turn = abs((a2 - a1 + math.pi) % (2 * math.pi) - math.pi)
        if turn > 0.01: print("  %.6f, %.6f" % p)

show("rectangle inside", Polygon([(0, 0), (40, 0), (40, 30), (0, 30)]), -R)
show("rectangle outside", Polygon([(0, 0), (40, 0), (40, 30), (0, 30)]), R)
pent = Polygon([(0, 0), (40, 0), (40, 20), (20, 35), (0, 20)])
show("pentagon inside", pent, -R)
show("pentagon outside", pent, R)
d_shape = [(0, 0), (30, 0)] + arc_points((30, 0), (30, 30), (20, 15), True) + [(0, 30)]
show("arc contour inside", Polygon(d_shape), -R)
