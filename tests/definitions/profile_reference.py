#!/usr/bin/env python3
"""Independent reference values for the tool-profile tests (mpmath, 40 digits).

Oval-R mills: the corner arc (radius rc, centre at radius R - rc) is tangent to the bottom
ellipse x^2/E^2 + (z - F)^2/F^2 = 1. The tangent point is found here by solving the tangency
condition directly (the arc centre lies on the ellipse normal at distance rc), not through the
quartic the code uses; the corner centre height follows from the point and the normal.
"""
import mpmath as mp

mp.mp.dps = 40


def oval_corner(d, F, E, rc):
    R = mp.mpf(d) / 2
    E, F, rc = mp.mpf(E), mp.mpf(F), mp.mpf(rc)
    lo = R - rc

    def centre_radius(x):
        # point on the lower ellipse, inner normal (towards the ellipse centre)
        z = F - F * mp.sqrt(1 - x * x / (E * E))
        gx, gz = x / (E * E), (z - F) / (F * F)
        n = mp.sqrt(gx * gx + gz * gz)
        return x - rc * gx / n, z - rc * gz / n

    x = mp.findroot(lambda x: centre_radius(x)[0] - lo, (lo + R) / 2)
    cx, cz = centre_radius(x)
    return x, F - F * mp.sqrt(1 - x * x / (E * E)), cz


if __name__ == "__main__":
    for d, F, E, rc in [(10, 2, 6, 1), (10, 3, 8, 2), (12, 1.5, 6.5, 0.5), (8, 4, 5, 1.5)]:
        x, zb, zc = oval_corner(d, F, E, rc)
        print(f"{{{d}, {F}, {E}, {rc}, {mp.nstr(x, 15)}, {mp.nstr(zb, 15)}, {mp.nstr(zc, 15)}}},")
    R = mp.mpf(5)
    print("clearance", mp.nstr(mp.sqrt((R + mp.mpf('0.5'))**2 + mp.mpf('0.0625')) - R, 12))
    b = mp.radians(10)
    r = 3
    dtb = 2 * r * (mp.cos(b) + mp.sin(b) * mp.tan(b) - mp.tan(b))
    print("taperball d", mp.nstr(dtb, 10), "flank start", mp.nstr(r * mp.cos(b), 10),
          "blade top", mp.nstr(dtb / 2 + 30 * mp.tan(b), 10))
