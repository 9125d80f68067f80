// sweep_fixture.h - moves for the sweep kernel's tests and benchmarks (header only): straight
// moves and arcs as CutSweepMove records, and the tool positions of stepping along them.
#pragma once
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "cutting/sweep.h"

namespace sx {

const double PI = 3.14159265358979323846;

inline CutSweepMove line(double x0, double y0, double z0, double x1, double y1, double z1, int kind = 1) {
  CutSweepMove m;
  memset(&m, 0, sizeof m);
  m.kind = kind;
  m.start[0] = x0, m.start[1] = y0, m.start[2] = z0;
  m.end[0] = x1, m.end[1] = y1, m.end[2] = z1;
  m.plane_axes[0] = 0, m.plane_axes[1] = 1, m.plane_axes[2] = 2;
  return m;
}

// An arc in the plane of slots a1, a2 (normal n) around centre c, from angle a0 through sweep,
// counter-clockwise (kind 3) or clockwise (kind 2) in the sense the interpreter steps it: a
// positive angle turns a1 toward a2.
inline CutSweepMove arc(int kind, int a1, int a2, int n, const double* c, double ra, double a0, double sweep,
                 double level) {
  CutSweepMove m;
  memset(&m, 0, sizeof m);
  m.kind = kind;
  m.plane_axes[0] = a1, m.plane_axes[1] = a2, m.plane_axes[2] = n;
  double sign = kind == 3 ? 1.0 : -1.0;
  double a_end = a0 + sign * sweep;
  for (int i = 0; i < 3; i++) m.centre[i] = c[i];
  m.centre[n] = level;
  m.start[a1] = c[a1] + ra * std::cos(a0), m.start[a2] = c[a2] + ra * std::sin(a0);
  m.end[a1] = c[a1] + ra * std::cos(a_end), m.end[a2] = c[a2] + ra * std::sin(a_end);
  if (std::fabs(sweep - 2 * PI) < 1e-12) m.end[a1] = m.start[a1], m.end[a2] = m.start[a2];
  m.start[n] = m.end[n] = level;
  m.start_vector[a1] = std::cos(a0), m.start_vector[a2] = std::sin(a0);
  m.end_vector[a1] = std::cos(a_end), m.end_vector[a2] = std::sin(a_end);
  m.start_radius = m.end_radius = ra;
  m.sweep = sweep;
  return m;
}

// The tool positions of fine stepping along the move: at most `step` apart, ending exactly at
// the end point.
inline std::vector<std::array<double, 3>> path_points(const CutSweepMove& m, double step) {
  std::vector<std::array<double, 3>> pts;
  if (m.kind <= 1) {
    double d[3], len = 0.0;
    for (int i = 0; i < 3; i++) d[i] = m.end[i] - m.start[i], len += d[i] * d[i];
    int n = (int)std::ceil(std::sqrt(len) / step);
    if (n < 1) n = 1;
    for (int k = 1; k <= n; k++) {
      std::array<double, 3> p;
      for (int i = 0; i < 3; i++) p[i] = k == n ? m.end[i] : m.start[i] + d[i] * k / n;
      pts.push_back(p);
    }
    return pts;
  }
  int a1 = m.plane_axes[0], a2 = m.plane_axes[1], nn = m.plane_axes[2];
  double ra = std::fabs(m.start_radius);
  double u1 = m.start[a1] - m.centre[a1], u2 = m.start[a2] - m.centre[a2];
  double a0 = std::atan2(u2, u1), sign = m.kind == 3 ? 1.0 : -1.0;
  int n = (int)std::ceil(ra * m.sweep / step);
  for (int k = 1; k <= n; k++) {
    double a = a0 + sign * m.sweep * k / n;
    std::array<double, 3> p;
    p[a1] = m.centre[a1] + ra * std::cos(a);
    p[a2] = m.centre[a2] + ra * std::sin(a);
    p[nn] = m.start[nn];
    if (k == n) p[a1] = m.end[a1], p[a2] = m.end[a2];
    pts.push_back(p);
  }
  return pts;
}

}  // namespace sx
