// sweep_arcs.cpp - the sweep kernel's arcs: XY arcs with any tool, half arcs in the vertical
// planes with a ball end mill.
//
// XY arc: each row meets the annulus within the sweep radius of the arc's circle in up to two
// chords, left and right of the centre. Each chord is scanned from the arc's circle outward and
// inward, so the surface rises along every scan. A cell whose angle from the start lies within
// the sweep takes the tool profile at its distance from the circle; one nearer the end takes the
// end cap; one nearer the start is left (the previous move cut it).
//
// Vertical arc: a row across the arc's plane cuts the ball in a circle of radius w. A half arc
// that stays on one side of its centre, with its end points at the ends of its extent, sweeps
// that circle along an arc whose lower envelope is the offset circle of radius R_a - w (convex,
// the arc bulges up) or R_a + w (concave) between the two end circles. Any other vertical arc is
// handed back to be stepped, and so is a convex arc tighter than the ball (R_a below the ball's
// radius): its offset circle would vanish and the two end circles alone leave material that
// the tool removes.
#include <cstring>

#include "cutting/geometry.h"
#include "cutting/geometry_extra.h"
#include "cutting/sweep_internal.h"

namespace {

const double TWO_PI = 6.283185307179586;

enum ArcClass { ARC_NO_CLASS = 0, ARC_CONVEX = 1, ARC_CONCAVE = 2 };

void normalise_radius(CutSweepMove* m) {
  if (!(m->start_radius < 0.0)) return;
  m->start_radius = -m->start_radius;
  m->end_radius = -m->end_radius;
  for (int i = 0; i < 3; i++) {
    m->start_vector[i] = -m->start_vector[i];
    m->end_vector[i] = -m->end_vector[i];
  }
}

// ---- XY arc ----

struct XyArc {
  CutSweep* w;
  double Ra, Cx, Cy, Ex, Ey, Ez;
  double s0, s1;  // unit start-radius vector
  double sweep;
  int clockwise;
};

// The angle of a direction from the start radius, in the sense of the move (0 .. 2 pi).
double angle_from_start(const XyArc& a, double ux, double uy) {
  double dot = ux * a.s0 + uy * a.s1;
  dot = dot > 1.0 ? 1.0 : dot < -1.0 ? -1.0 : dot;
  double ang = std::acos(dot);
  double c = a.s0 * uy - a.s1 * ux;
  if ((a.clockwise && c > 0.0) || (!a.clockwise && c < 0.0)) ang = TWO_PI - ang;
  return ang;
}

// One scan of a row from `from` to `to` in steps of dir; scan 1..4 as left outward, left inward,
// right outward, right inward.
void xy_scan(const XyArc& a, int32_t j, double dy, int32_t from, int32_t to, int32_t dir,
             int scan, float b0) {
  CutSweep* w = a.w;
  const double p = w->pitch, rho = w->rho;
  const double y = (double)j * p;
  float bound = b0;
  int entered = 0;
  for (int32_t i = from; dir < 0 ? i >= to : i <= to; i += dir) {
    if (!(cut_sweep_at(w, i, j) > bound)) continue;
    double x = (double)i * p, dx = x - a.Cx;
    double rc = std::sqrt(dx * dx + dy * dy), d = std::fabs(rc - a.Ra);
    if (d > rho) {
      if (entered) return;
      continue;
    }
    // A cell on the centre itself has no direction: it lies within the body.
    double ang = rc > 1e-12 ? angle_from_start(a, dx / rc, dy / rc) : 0.0;
    if (ang <= a.sweep) {
      float z = cut_profile_height(a.Ez, w->cS, d, d * d);
      bound = z;
      entered = 1;
      cut_sweep_lower(w, i, j, z, d * d);
    } else if (ang - a.sweep <= TWO_PI - ang) {
      double r2 = (x - a.Ex) * (x - a.Ex) + (y - a.Ey) * (y - a.Ey);
      if (r2 > w->rho2) {
        if (entered) return;
        continue;
      }
      float z = cut_profile_height_sq(a.Ez, w->cS, r2);
      entered = 1;
      int beyond = (scan == 1 || scan == 4) ? x < a.Ex : x > a.Ex;
      if (beyond) bound = z;
      cut_sweep_lower(w, i, j, z, r2);
    }
  }
}

int xy_arc(CutSweep* w, const CutStepRequest* rq) {
  CutSweepMove* m = w->move;
  if (w->S[2] > g_work.top_z) return 0;
  const double p = w->pitch, rho = w->rho;
  XyArc a;
  a.w = w;
  a.Ra = m->start_radius;
  a.Cx = w->C[0], a.Cy = w->C[1];
  a.Ex = w->E[0], a.Ey = w->E[1], a.Ez = w->E[2];
  a.s0 = m->start_vector[0], a.s1 = m->start_vector[1];
  a.sweep = m->sweep;
  a.clockwise = m->kind == 2;
  double lo[2], hi[2];
  cut_arc_sweep_box_checked(m->kind, m->start, m->end, m->centre, a.Ra, m->sweep, rho, lo, hi);
  double sx = rq->work_offset[0] - g_work.origin_x, sy = rq->work_offset[1] - g_work.origin_y;
  double minX = lo[0] + sx, maxX = hi[0] + sx, minY = lo[1] + sy, maxY = hi[1] + sy;
  int32_t c0, c1, r0, r1;
  if (!cut_sweep_range(minX, maxX, p, w->nx, &c0, &c1)) return 0;
  if (!cut_sweep_range(minY, maxY, p, w->ny, &r0, &r1)) return 0;
  if (c0 > c1 || r0 > r1) return 1;
  // The parts left and right of the centre column.
  int left = 0, right = 0;
  int32_t ls = c0, le = c1, rs = c0;
  if (std::fmax(0.0, minX) <= a.Cx) {
    left = 1;
    if (std::fmin((double)(w->nx - 1) * p, maxX) < a.Cx) {
      le = c1;
    } else {
      le = cut_sweep_trunc(a.Cx / p);
      right = 1;
      rs = le + 1 < c1 ? le + 1 : c1;
    }
  } else {
    right = 1;
  }
  const double Ra2 = a.Ra * a.Ra, outer = a.Ra + rho, inner = a.Ra - rho;
  cut_sweep_lines(w, 0, r0, r1, [=](CutSweep* w, int32_t first, int32_t last) {
    XyArc arc = a;
    arc.w = w;
    for (int32_t j = first; j <= last; j++) {
      double dy = (double)j * p - a.Cy, dy2 = dy * dy, delta = std::fabs(dy) - a.Ra;
      if (delta > rho) continue;
      float b0 = delta > 0.0 ? cut_profile_height(a.Ez, w->cS, delta, delta * delta) : (float)a.Ez;
      double ho = std::sqrt(cut_radicand(outer * outer - dy2));
      double hc = dy2 <= Ra2 ? std::sqrt(Ra2 - dy2) : 0.0;
      int left_counts = 1, right_counts = 1;
      if (inner > 0.0 && dy2 < inner * inner) {
        double hin = std::sqrt(inner * inner - dy2);
        left_counts = minX <= a.Cx - hin;
        right_counts = a.Cx + hin <= maxX;
      }
      if (left && left_counts) {
        int32_t tl = cut_sweep_trunc((a.Cx - hc) / p), ul = cut_sweep_up((a.Cx - ho) / p);
        if (tl >= ls && ul <= le) xy_scan(arc, j, dy, tl < le ? tl : le, ul > ls ? ul : ls, -1, 1, b0);
        if (hc > 0.0) xy_scan(arc, j, dy, tl + 1 > ls ? tl + 1 : ls, le, 1, 2, b0);
      }
      if (right && right_counts) {
        int32_t ur = cut_sweep_up((a.Cx + hc) / p), tr = cut_sweep_trunc((a.Cx + ho) / p);
        if (ur <= c1 && tr >= c0) xy_scan(arc, j, dy, ur > c0 ? ur : c0, tr < c1 ? tr : c1, 1, 3, b0);
        if (hc > 0.0) xy_scan(arc, j, dy, ur - 1 < c1 ? ur - 1 : c1, rs, -1, 4, b0);
      }
    }
  });
  return 1;
}

// ---- vertical arc ----

// h: the in-plane slot along the grid (0 X in the Z-X plane, 1 Y in the Y-Z plane).
int arc_class(const CutSweepMove* m, int h, const double* lo, const double* hi) {
  int ccw = m->kind == 3;
  if (h == 1) ccw = !ccw;  // the Y-Z plane turns the other way seen along the grid
  int rising = lo[h] == m->start[h] && hi[h] == m->end[h];
  int falling = lo[h] == m->end[h] && hi[h] == m->start[h];
  if ((rising && ccw) || (falling && !ccw)) return ARC_CONVEX;
  if ((rising && !ccw) || (falling && ccw)) return ARC_CONCAVE;
  return ARC_NO_CLASS;
}

// w·(Ph − Kh)/|P − K| in the arc's plane (unshifted coordinates), 0 when Ph = Kh.
double end_offset(const double* P, const double* K, int h, double wr) {
  double dh = P[h] - K[h], dz = P[2] - K[2];
  if (dh == 0.0) return 0.0;
  return wr * dh / std::sqrt(dh * dh + dz * dz);
}

int vertical_arc(CutSweep* w, const CutStepRequest* rq) {
  const CutSweepMove* m = w->move;
  const ActiveTool& t = g_active_tool;
  const int h = m->plane_axes[2] == 1 ? 0 : 1;  // the in-plane grid axis
  const int o = 1 - h;                          // the outer (across) axis
  const double R = t.blade_top_r, R2 = t.blade_top_r2, p = w->pitch, Ra = m->start_radius;
  double lo[3], hi[3];
  cut_arc_bounding_box(m->plane_axes[0], m->plane_axes[1], m->plane_axes[2], m->kind, m->start,
                       m->end, m->centre, Ra, m->sweep, lo, hi);
  const double shift[3] = {rq->work_offset[0] - g_work.origin_x, rq->work_offset[1] - g_work.origin_y,
                           rq->work_offset[2] - (double)t.shift};
  double glo[3], ghi[3];
  for (int i = 0; i < 3; i++) glo[i] = lo[i] + shift[i], ghi[i] = hi[i] + shift[i];
  if (g_work.top_z < glo[2] && g_work.top_z < ghi[2]) return 0;
  int32_t c0, c1, r0, r1;
  if (!cut_sweep_range(glo[0] - R, ghi[0] + R, p, w->nx, &c0, &c1)) return 0;
  if (!cut_sweep_range(glo[1] - R, ghi[1] + R, p, w->ny, &r0, &r1)) return 0;
  const int32_t a0 = o == 1 ? r0 : c0, a1 = o == 1 ? r1 : c1;  // outer indices
  const int32_t k0 = h == 0 ? c0 : r0, k1 = h == 0 ? c1 : r1;  // inner indices
  const double So = w->S[o];
  // The widest ball section of the rows within reach decides whether the arc can be taken.
  double widest = -1.0;
  for (int32_t a = a0; a <= a1; a++) {
    double q = std::fabs((double)a * p - So);
    if (q <= R) widest = std::fmax(widest, std::sqrt(cut_radicand(R2 - q * q)));
  }
  if (widest < 0.0) return 1;
  int cls = arc_class(m, h, lo, hi);
  if (cls == ARC_NO_CLASS || (cls == ARC_CONVEX && Ra < widest)) return CUT_SWEEP_STEP_IT;
  const double hl = glo[h], hh = ghi[h], Ch = w->C[h];
  const int end_low = w->E[h] <= w->S[h];
  const double zl = end_low ? w->cE : w->cS, zh = end_low ? w->cS : w->cE;
  const double zc = w->C[2] + t.corner_centre_z;
  const double* low_end = lo[h] == m->start[h] ? m->start : m->end;
  const double* high_end = low_end == m->start ? m->end : m->start;
  cut_sweep_lines(w, o == 0, a0, a1, [=](CutSweep* w, int32_t first, int32_t last) {
    for (int32_t a = first; a <= last; a++) {
      double q = std::fabs((double)a * p - So);
      if (q > R) continue;
      double w2 = R2 - q * q, wr = std::sqrt(cut_radicand(w2));
      double gl = end_offset(low_end, m->centre, h, wr), gh = end_offset(high_end, m->centre, h, wr);
      double xL = cls == ARC_CONVEX ? hl - gl : hl + gl, xR = cls == ARC_CONVEX ? hh - gh : hh + gh;
      double body = cls == ARC_CONVEX ? Ra - wr : Ra + wr, body2 = body * body;
      int marked = 0;
      for (int32_t k = k0; k <= k1; k++) {
        double x = (double)k * p;
        if (x < hl - wr) continue;
        double s;
        double zbase;
        int down = 1;  // the surface lies below zbase by the root
        if (x < xL) {
          s = w2 - (x - hl) * (x - hl), zbase = zl;
        } else if (x < xR) {
          s = body2 - (x - Ch) * (x - Ch), zbase = zc;
          down = cls == ARC_CONCAVE;
        } else if (x < hh + wr) {
          s = w2 - (x - hh) * (x - hh), zbase = zh;
        } else {
          if (marked) break;
          continue;
        }
        if (!(s >= 0.0)) continue;
        float z = (float)(down ? zbase - std::sqrt(s) : zbase + std::sqrt(s));
        marked = 1;
        int32_t i = h == 0 ? k : a, j = h == 0 ? a : k;
        cut_sweep_lower(w, i, j, z, 0.0);
      }
    }
  });
  return 1;
}

}  // namespace

int cut_sweep_arc(CutSweep* w, const CutStepRequest* rq) {
  normalise_radius(w->move);
  if (w->move->plane_axes[2] == 2) return xy_arc(w, rq);
  return vertical_arc(w, rq);
}
