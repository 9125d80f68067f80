// sweep_ramps.cpp - the sweep kernel's straight moves whose tip height changes (ramps and
// plunges of a ball end mill).
//
// Along an axis, each row across the motion cuts the ball in a circle of radius w, which the
// move drags along a line of slope 1/k in the plane of the motion. The lowest surface is the
// circle at the end point and the lower tangent line from the start circle's tangent point; the
// start circle behind its tangent point is left (the previous move cut it). A descending row is
// scanned from the end column outward in two scans, an ascending one from the start toward the
// end, each with a running bound.
//
// An oblique ramp takes, per cell, the lower surface of the cylinder around the ball-centre line
// or the end sphere; the ellipses in which that cylinder meets the start and the end sphere
// decide which one, with no running bound. Only the closed-form column interval of each row in
// which the ball's footprint passes is scanned.
#include "cutting/sweep_internal.h"

namespace {

// What a row of a ramp along an axis needs. Coordinates are along the motion (u).
struct RampRow {
  double Su, Eu, Sz;
  double cE;
  double k, e, w, s2;
  double zT;
  int f;         // -1 the move runs toward lower u, +1 toward higher
  int ascending;
};

// The end circle; 0 where the root's argument is negative (the cell is not cut there).
int end_circle(const RampRow& r, double x, float* z) {
  double q = r.s2 - (x - r.Eu) * (x - r.Eu);
  if (!(q >= 0.0)) return 0;
  *z = (float)(r.cE - std::sqrt(q));
  return 1;
}

// The lower tangent line from the start circle's tangent point (none for a plunge, k = 0).
int tangent_line(const RampRow& r, double x, float* z) {
  if (!(r.k > 0.0)) return 0;
  if (r.ascending) *z = (float)(r.zT + r.f * (x - (r.Su + r.f * r.e)) / r.k);
  else *z = (float)(r.zT - r.f * (x - (r.Su - r.f * r.e)) / r.k);
  return 1;
}

// axis 0: along X (rows outer); axis 1: along Y (columns outer).
struct RampCells {
  CutSweep* w;
  int axis;
  int32_t a;  // the outer index
  void cut(int32_t k, float z) {
    int32_t i = axis == 0 ? k : a, j = axis == 0 ? a : k;
    cut_sweep_lower(w, i, j, z, 0.0);
  }
  float height(int32_t k) const { return axis == 0 ? cut_sweep_at(w, k, a) : cut_sweep_at(w, a, k); }
  // The line's cells: cell k at line()[k * stride()].
  const float* line(void) const { return w->heights + (axis == 0 ? (size_t)a * (size_t)w->nx : (size_t)a); }
  ptrdiff_t stride(void) const { return axis == 0 ? 1 : (ptrdiff_t)w->nx; }
};

// One scan from `from` to `to` with its own running bound. choose gives the surface of a cell.
template <class Choose>
void ramp_scan(RampCells& c, int32_t from, int32_t to, int32_t dir, float bound, double p,
               Choose choose) {
  const float* line = c.line();
  ptrdiff_t stride = c.stride();
  for (int32_t k = from; dir > 0 ? k <= to : k >= to; k += dir) {
    k = cut_sweep_next_above(line, stride, k, to, dir, bound);
    if (dir > 0 ? k > to : k < to) break;
    float z;
    if (!choose((double)k * p, &z)) continue;
    bound = z;
    c.cut(k, z);
  }
}

void descending_row(RampCells& c, const RampRow& r, double p, int32_t n) {
  double lo = r.f < 0 ? r.Eu - r.w : r.Su - r.e;
  double hi = r.f < 0 ? r.Su + r.e : r.Eu + r.w;
  double f0 = std::ceil(lo / p), l0 = std::trunc(hi / p);
  if (!(f0 < (double)n) || !(l0 >= 0.0)) return;
  int32_t first = f0 < 0.0 ? 0 : (int32_t)f0, last = l0 > n - 1 ? n - 1 : (int32_t)l0;
  int32_t cs = cut_sweep_trunc(r.Eu / p);
  float start = (float)(r.cE - r.w);
  if (cs >= 0) {
    int32_t from = cs < n - 1 ? cs : n - 1;
    ramp_scan(c, from, first, -1, start, p, [&](double x, float* z) {
      if (r.f < 0 || x >= r.Eu - r.e) return end_circle(r, x, z);
      return tangent_line(r, x, z);
    });
  }
  if (cs + 1 < n) {
    int32_t from = cs + 1 > 0 ? cs + 1 : 0;
    ramp_scan(c, from, last, 1, start, p, [&](double x, float* z) {
      if (r.f > 0 || x <= r.Eu + r.e) return end_circle(r, x, z);
      return tangent_line(r, x, z);
    });
  }
}

void ascending_row(RampCells& c, const RampRow& r, double p, int32_t n) {
  double lo = r.f < 0 ? r.Eu - r.w : r.Su + r.e;
  double hi = r.f < 0 ? r.Su - r.e : r.Eu + r.w;
  double f0 = std::ceil(lo / p), l0 = std::trunc(hi / p);
  if (!(f0 < (double)n) || !(l0 >= 0.0)) return;
  int32_t first = f0 < 0.0 ? 0 : (int32_t)f0, last = l0 > n - 1 ? n - 1 : (int32_t)l0;
  int32_t from = r.f < 0 ? last : first, to = r.f < 0 ? first : last;
  ramp_scan(c, from, to, r.f, (float)r.zT, p, [&](double x, float* z) {
    if (r.f < 0 ? x <= r.Eu - r.e : x >= r.Eu + r.e) return end_circle(r, x, z);
    return tangent_line(r, x, z);
  });
}

}  // namespace

int cut_sweep_ramp_along_axis(CutSweep* w, int axis) {
  const ActiveTool& t = g_active_tool;
  const int u = axis, v = 1 - axis;
  const double R = t.blade_top_r, R2 = t.blade_top_r2, C2 = t.rc2, p = w->pitch;
  const int32_t nu = axis == 0 ? w->nx : w->ny, nv = axis == 0 ? w->ny : w->nx;
  RampRow r = {};
  r.Su = w->S[u], r.Eu = w->E[u], r.Sz = w->S[2], r.cE = w->cE;
  r.f = r.Eu <= r.Su ? -1 : 1;
  r.ascending = w->E[2] > w->S[2];
  r.k = std::fabs(r.Eu - r.Su) / std::fabs(w->E[2] - w->S[2]);
  const double Sv = w->S[v];
  int32_t a0, a1, g0, g1;
  if (!cut_sweep_range(Sv - R, Sv + R, p, nv, &a0, &a1)) return 0;
  double glo, ghi;
  if (!r.ascending) glo = r.f < 0 ? r.Eu - R : r.Su - R, ghi = r.f < 0 ? r.Su + R : r.Eu + R;
  else glo = r.f < 0 ? r.Eu - R : r.Su, ghi = r.f < 0 ? r.Su : r.Eu + R;
  if (!cut_sweep_range(glo, ghi, p, nu, &g0, &g1)) return 0;
  const RampRow move = r;
  cut_sweep_lines(w, axis == 1, a0, a1, [=](CutSweep* w, int32_t first, int32_t last) {
    RampRow r = move;
    RampCells cells{w, axis, 0};
    for (int32_t a = first; a <= last; a++) {
      double dv = Sv - (double)a * p;
      r.w = std::sqrt(cut_radicand(R2 - dv * dv));
      r.s2 = C2 - dv * dv;
      r.e = r.w / std::sqrt(1.0 + r.k * r.k);
      r.zT = r.Sz + R - r.e * r.k;
      cells.a = a;
      if (r.ascending) ascending_row(cells, r, p, nu);
      else descending_row(cells, r, p, nu);
    }
  });
  return 1;
}

int cut_sweep_ramp_oblique(CutSweep* w) {
  const ActiveTool& t = g_active_tool;
  const double R = t.blade_top_r, R2 = t.blade_top_r2, C2 = t.rc2;
  const double Sx = w->S[0], Sy = w->S[1], Ex = w->E[0], Ey = w->E[1];
  const double DX = Ex - Sx, DY = Ey - Sy, DZ = w->E[2] - w->S[2];
  const double P2 = DX * DX + DY * DY, P = std::sqrt(P2), L = std::sqrt(P2 + DZ * DZ);
  const double G = R * L / P, q = (R * std::fabs(DZ) / L) / P;
  const int descending = DZ < 0.0;
  const double tmax = descending ? 1.0 - q : 1.0 + q, tcap = (P + R) / P;
  auto cell = [=](CutSweep* w, int32_t, int32_t, double x, double y, float* z, double*) {
    double tt = ((x - Sx) * DX + (y - Sy) * DY) / P2;
    double d = std::fabs((Sx - x) * DY - (Sy - y) * DX) / P, d2 = d * d;
    double de2 = (x - Ex) * (x - Ex) + (y - Ey) * (y - Ey);
    double ts = tt / q, te = (tt - 1.0) / q;
    int in_start = d2 < (1.0 - ts * ts) * R2;
    int in_end = d2 < (1.0 - te * te) * R2;
    int on_end = !((1.0 - te * te) * R2 < d2);  // inside or on the end ellipse
    // 0 outside, 1 the cylinder, 2 the end sphere; skip: an outside cell that never ends a row.
    int use = 0, skip = 0;
    if (descending) {
      if (tt < -q) {
        skip = 1;
      } else if (tt < tmax) {
        if (d <= R) use = tt >= 0.0 || in_start ? 1 : 0;
      } else if (tt < 1.0) {
        if (d <= R) {
          if (!on_end) use = tt >= 0.0 || in_start ? 1 : 0;
          else use = de2 <= R2 ? 2 : 0;
        }
      } else {
        use = tt <= tcap && de2 <= R2 ? 2 : 0;
      }
      if (!use && tt < 0.0 && !in_start) skip = 1;
    } else {
      if (tt <= 0.0) {
        skip = 1;
      } else if (tt <= q) {
        if (d <= R && ((1.0 - ts * ts) * R2 < d2)) use = tt <= 1.0 || in_end ? 1 : de2 <= R2 ? 2 : 0;
      } else if (tt < tmax) {
        if (d <= R) use = tt < 1.0 || in_end ? 1 : de2 <= R2 ? 2 : 0;
      } else {
        use = tt < tcap && de2 <= R2 ? 2 : 0;
      }
    }
    if (!use) return skip ? CUT_SWEEP_PASS : CUT_SWEEP_OUTSIDE;
    if (use == 1) {
      *z = (float)(w->cS + tt * DZ - G * std::sqrt(cut_radicand(1.0 - d2 / R2)));
    } else {
      double s = C2 - de2;
      if (!(s >= 0.0)) return CUT_SWEEP_PASS;
      *z = (float)(w->cE - std::sqrt(s));
    }
    return CUT_SWEEP_INSIDE;
  };
  return cut_sweep_band_rows(w, std::fmin(Sx, Ex) - R, std::fmax(Sx, Ex) + R, std::fmin(Sy, Ey) - R,
                             std::fmax(Sy, Ey) + R, R, cell);
}
