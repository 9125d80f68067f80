// contour_solvers.cpp - intersections of two contour elements (lines and directed arcs) in the
// active plane, with the parameter 0..1 of each intersection along each element.
//
// All decisions are exact (no tolerance): a parameter counts when 0 <= t <= 1. The radius
// compensation uses a result only when exactly one intersection is found without an error; the
// selection rules below (which candidate survives, when two collapse into one) are therefore part
// of the contract. An arc's parameter is its directed angle from the start over its sweep, an
// angle whose clamped cosine is exactly 1 counting as a full turn: a point on the start direction
// lies at the arc's end, so it is accepted only by a full circle.
#include <cmath>
#include <cstring>

#include "nc/compensation.h"

static const double kTwoPi = 6.283185307179586;

static int in_unit(double t) { return t >= 0.0 && t <= 1.0; }

// Directed angle from s to v around an arc of the given kind; r is the arc's radius.
static double directed_angle(const double* s, const double* v, double r2, int kind) {
  double c = (s[0] * v[0] + s[1] * v[1]) / r2;
  c = c > 1 ? 1 : c < -1 ? -1 : c;
  if (c == 1.0) return kTwoPi;
  double angle = acos(c), cross = s[0] * v[1] - s[1] * v[0];
  if ((kind == NC_ARC_CW && cross > 0) || (kind == NC_ARC_CCW && cross < 0)) angle = kTwoPi - angle;
  return angle;
}

static double arc_sweep(const NcContourElement* arc, int a, int b) {
  const double* o = arc->centre;
  double s[2] = {arc->start[a] - o[a], arc->start[b] - o[b]};
  double e[2] = {arc->end[a] - o[a], arc->end[b] - o[b]};
  double r2 = arc->radius * arc->radius;
  return r2 == 0 ? 0 : directed_angle(s, e, r2, arc->kind);
}

// The parameter of p with the arc's sweep already known (one arccosine per point).
static double parameter_on(const NcContourElement* arc, double sweep, const double* p, int a, int b) {
  const double* o = arc->centre;
  double s[2] = {arc->start[a] - o[a], arc->start[b] - o[b]};
  double v[2] = {p[a] - o[a], p[b] - o[b]};
  double r2 = arc->radius * arc->radius;
  if (r2 == 0) return -1;
  return directed_angle(s, v, r2, arc->kind) / sweep;
}

double nc_arc_parameter(const NcContourElement* arc, const double* p, int a, int b) {
  return parameter_on(arc, arc_sweep(arc, a, b), p, a, b);
}

// Parameter along a line from the larger component of its direction.
static double line_parameter(const NcContourElement* l, const double* p, int a, int b) {
  double da = l->end[a] - l->start[a], db = l->end[b] - l->start[b];
  if (fabs(da) <= fabs(db)) return (p[b] - l->start[b]) / db;
  return (p[a] - l->start[a]) / da;
}

static double line_third(const NcContourElement* l, double t, int c) {
  return l->start[c] + t * (l->end[c] - l->start[c]);
}

static double arc_third(const NcContourElement* arc, double t, int c) {
  return t * arc->end[c] + (1 - t) * arc->start[c];
}

void nc_solve_line_line(const NcContourElement* l1, const NcContourElement* l2, int a, int b,
                        NcIntersection* out) {
  memset(out, 0, sizeof *out);
  int c = 3 - a - b;
  double d1[2] = {l1->end[a] - l1->start[a], l1->end[b] - l1->start[b]};
  double d2[2] = {l2->end[a] - l2->start[a], l2->end[b] - l2->start[b]};
  double den = d1[0] * d2[1] - d1[1] * d2[0];
  if (den == 0) {
    out->error = NC_SOLVE_DEGENERATE;
    return;
  }
  double t1 = ((l2->start[a] - l1->start[a]) * d2[1] - (l2->start[b] - l1->start[b]) * d2[0]) / den;
  double* p = out->p1[0];
  p[a] = l1->start[a] + t1 * d1[0];
  p[b] = l1->start[b] + t1 * d1[1];
  p[c] = line_third(l1, t1, c);
  double t2 = line_parameter(l2, p, a, b);
  double* q = out->p2[0];
  q[a] = l2->start[a] + t2 * d2[0];
  q[b] = l2->start[b] + t2 * d2[1];
  q[c] = line_third(l2, t2, c);
  out->t1[0] = t1, out->t2[0] = t2, out->count = 1;
  if (!in_unit(t1) || !in_unit(t2)) out->error = NC_SOLVE_OUTSIDE;
}

// Moves kept intersection 1 into slot 0.
static void take_second(NcIntersection* r) {
  r->t1[0] = r->t1[1], r->t2[0] = r->t2[1];
  memcpy(r->p1[0], r->p1[1], sizeof r->p1[0]);
  memcpy(r->p2[0], r->p2[1], sizeof r->p2[0]);
}

// The selection on both parameters once each kept point has them: the first must lie inside
// both elements, else the second takes its place; a second that lies outside is dropped.
static void select_inside(NcIntersection* r) {
  if (r->count == 0) return;
  if (!in_unit(r->t1[0]) || !in_unit(r->t2[0])) {
    if (r->count == 1) {
      r->count = 0, r->error = NC_SOLVE_OUTSIDE;
      return;
    }
    take_second(r);
    r->count = 1;
    if (!in_unit(r->t1[0]) || !in_unit(r->t2[0])) r->count = 0, r->error = NC_SOLVE_OUTSIDE;
    return;
  }
  if (r->count == 2 && (!in_unit(r->t1[1]) || !in_unit(r->t2[1]))) r->count = 1;
}

void nc_solve_line_circle(const NcContourElement* line, const NcContourElement* arc, int a, int b,
                          NcIntersection* out) {
  memset(out, 0, sizeof *out);
  int c = 3 - a - b;
  double r = arc->radius;
  if (r == 0) return;
  const double *l0 = line->start, *o = arc->centre;
  double d[2] = {line->end[a] - l0[a], line->end[b] - l0[b]};
  double den = d[0] * d[0] + d[1] * d[1];
  if (den == 0) {
    out->error = NC_SOLVE_DEGENERATE;
    return;
  }
  double s = ((o[a] - l0[a]) * d[0] + (o[b] - l0[b]) * d[1]) / den;
  double f[2] = {l0[a] + s * d[0], l0[b] + s * d[1]};
  double h2 = (o[a] - f[0]) * (o[a] - f[0]) + (o[b] - f[1]) * (o[b] - f[1]);
  if (r * r < h2) return;
  double k = sqrt(r * r - h2), len = sqrt(den);
  double u[2] = {d[0] / len, d[1] / len};
  for (int side = -1; side <= 1; side += 2) {
    double p[3];
    p[a] = f[0] + side * k * u[0];
    p[b] = f[1] + side * k * u[1];
    double t = line_parameter(line, p, a, b);
    if (!in_unit(t)) continue;
    int n = out->count;
    p[c] = line_third(line, t, c);
    memcpy(out->p1[n], p, sizeof p);
    out->t1[n] = t;
    out->count = n + 1;
  }
  if (out->count == 0) {
    out->error = NC_SOLVE_OUTSIDE;
    return;
  }
  if (out->count == 2 && out->t1[0] == out->t1[1]) out->count = 1;
  double sweep = arc_sweep(arc, a, b);
  for (int n = 0; n < out->count; n++) {
    double t = parameter_on(arc, sweep, out->p1[n], a, b);
    out->t2[n] = t;
    out->p2[n][a] = out->p1[n][a], out->p2[n][b] = out->p1[n][b];
    out->p2[n][c] = arc_third(arc, t, c);
  }
  select_inside(out);
}

void nc_solve_circle_circle(const NcContourElement* c1, const NcContourElement* c2, int a, int b,
                            NcIntersection* out) {
  memset(out, 0, sizeof *out);
  int c = 3 - a - b;
  // The circles' own radii, whatever the sign of the offset: an arc offset past its centre (a
  // reverse arc, radius below 0) still lies on the circle of |r|. With the signed radius the
  // "too far apart" test r1 + r2 < d would refuse two circles that do meet, and the corner
  // would get a connecting move (0.001 to 0.09 mm off the true join) instead of its trim.
  double r1 = fabs(c1->radius), r2 = fabs(c2->radius);
  if (r1 == 0 || r2 == 0) return;
  const double *o1 = c1->centre, *o2 = c2->centre;
  double dx = o2[a] - o1[a], dy = o2[b] - o1[b];
  double d = sqrt(dx * dx + dy * dy);
  if (d == 0 || r1 + r2 < d) {
    out->error = NC_SOLVE_DEGENERATE;
    return;
  }
  double along = (d * d + r1 * r1 - r2 * r2) * 0.5 / d;
  if (r1 * r1 < along * along) return;
  double m[2] = {o1[a] + along / d * dx, o1[b] + along / d * dy};
  double w[2] = {-dy / d, dx / d};  // |w| = d
  double h = sqrt(r1 * r1 - along * along);
  double sweep1 = arc_sweep(c1, a, b);
  for (int n = 0; n < 2; n++) {
    double side = n == 0 ? -1 : 1;
    out->p1[n][a] = out->p2[n][a] = m[0] + side * h * w[0];
    out->p1[n][b] = out->p2[n][b] = m[1] + side * h * w[1];
    out->t1[n] = parameter_on(c1, sweep1, out->p1[n], a, b);
  }
  out->count = out->t1[0] == out->t1[1] ? 1 : 2;
  if (!in_unit(out->t1[0])) {
    if (out->count == 1) {
      out->count = 0, out->error = NC_SOLVE_OUTSIDE;
      return;
    }
    take_second(out);
    out->count = 1;
    if (!in_unit(out->t1[0])) {
      out->count = 0, out->error = NC_SOLVE_OUTSIDE;
      return;
    }
  }
  double sweep2 = arc_sweep(c2, a, b);
  for (int n = 0; n < out->count; n++) out->t2[n] = parameter_on(c2, sweep2, out->p2[n], a, b);
  select_inside(out);
  for (int n = 0; n < out->count; n++) {
    out->p1[n][c] = arc_third(c1, out->t1[n], c);
    out->p2[n][c] = arc_third(c2, out->t2[n], c);
  }
}

// Swaps the two sides of a result (the line-circle solver always takes the line first).
static void swap_sides(NcIntersection* r) {
  for (int n = 0; n < 2; n++) {
    double t = r->t1[n];
    r->t1[n] = r->t2[n], r->t2[n] = t;
    double p[3];
    memcpy(p, r->p1[n], sizeof p);
    memcpy(r->p1[n], r->p2[n], sizeof p);
    memcpy(r->p2[n], p, sizeof p);
  }
}

void nc_solve_contour_intersection(const NcContourElement* e1, const NcContourElement* e2, int a,
                                   int b, NcIntersection* out) {
  int arc1 = e1->kind == NC_ARC_CW || e1->kind == NC_ARC_CCW;
  int arc2 = e2->kind == NC_ARC_CW || e2->kind == NC_ARC_CCW;
  if (!arc1 && !arc2) return nc_solve_line_line(e1, e2, a, b, out);
  if (arc1 && arc2) return nc_solve_circle_circle(e1, e2, a, b, out);
  if (!arc1) return nc_solve_line_circle(e1, e2, a, b, out);
  nc_solve_line_circle(e2, e1, a, b, out);
  swap_sides(out);
}
