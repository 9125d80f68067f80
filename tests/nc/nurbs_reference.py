#!/usr/bin/python3
"""Independent NURBS values for the interpreter's curve tests (scipy B-splines).

A rational curve is a B-spline over the weighted control points (w*x, w*y, w*z, w) divided by
its last coordinate. Prints curve points at chosen parameters, the basis values of one span and
the 10-chord length of every span, which the tests compare with the interpreter's evaluation.
"""
import numpy as np
from scipy.interpolate import BSpline

order = 4
knots = [0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3]
ctrl = [(0, 0, 0), (10, 0, 1), (20, 10, 2), (30, 10, 0), (40, 0, -1), (50, 5, 0), (60, 0, 0)]
weights = [1, 2, 0.5, 1, 3, 1, 1]
k = order - 1
hom = np.array([[w * x, w * y, w * z, w] for (x, y, z), w in zip(ctrl, weights)])
curve = BSpline(np.array(knots, float), hom, k)

def point(u):
    h = curve(u)
    return h[:3] / h[3]

for u in (0.0, 0.25, 1.0, 1.5, 2.0, 2.75, 3.0):
    print("u=%.2f  {%.15g, %.15g, %.15g}" % ((u,) + tuple(point(u))))
# Basis values of span 4 (knots[4] = 1 <= u < 2) at u = 1.5: N(1) .. N(4).
basis = BSpline.design_matrix(np.array([1.5]), np.array(knots, float), k).toarray()[0]
print("basis span 4 at 1.5:", ", ".join("%.15g" % b for b in basis[1:5]))
total = 0
for i in range(k, len(ctrl)):
    if knots[i] == knots[i + 1]:
        print("span %d empty" % i)
        continue
    us = [knots[i] + s * (knots[i + 1] - knots[i]) / 10 for s in range(11)]
    us[10] = knots[i + 1]
    pts = [point(u) for u in us]
    length = sum(np.linalg.norm(pts[s + 1] - pts[s]) for s in range(10))
    total += length
    print("span %d length %.15g" % (i, length))
print("total %.15g" % total)
