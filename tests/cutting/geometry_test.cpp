// Tests of the geometry kernels: solver root order and thresholds, vectors, arc boxes.
#include "cutting/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

TEST(Geometry, RoundingAndVectors) {
  EXPECT_EQ(3, cut_round_half_away(2.5));
  EXPECT_EQ(-3, cut_round_half_away(-2.5));
  EXPECT_EQ(0, cut_round_half_away(0.0));
  EXPECT_EQ(2, cut_round_half_away(2.49));
  double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3];
  cut_vec_cross(a, b, c);
  EXPECT_EQ(-3.0, c[0]);
  EXPECT_EQ(6.0, c[1]);
  EXPECT_EQ(-3.0, c[2]);
  cut_vec_cross(a, b, a);  // the result may overwrite an operand
  EXPECT_EQ(-3.0, a[0]);
  EXPECT_EQ(6.0, a[1]);
  EXPECT_EQ(32.0, cut_vec_dot(b, b) - 45.0);
  double v[3] = {3, 4, 12};
  EXPECT_EQ(13.0, cut_vec_length(v));
  double z[3] = {0, 0, 0};
  EXPECT_EQ(13.0, cut_vec_distance(v, z));
}

TEST(Geometry, ComplexSquareRootBranches) {
  double r[2];
  cut_complex_sqrt(r, -4, 0);
  EXPECT_EQ(0.0, r[0]);
  EXPECT_EQ(-2.0, r[1]);
  cut_complex_sqrt_neg(r, -4, 0);
  EXPECT_EQ(0.0, r[0]);
  EXPECT_EQ(2.0, r[1]);
  cut_complex_sqrt(r, 3, 4);
  EXPECT_DOUBLE_EQ(2.0, r[0]);
  EXPECT_DOUBLE_EQ(1.0, r[1]);
}

TEST(Geometry, QuadraticOrderAndTheLinearCase) {
  double r[4] = {9, 9, 9, 9};
  cut_solve_quadratic(0, 0, 5, r);
  EXPECT_EQ(0.0, r[0]);
  EXPECT_EQ(9.0, r[2]);  // the second pair is left as it was
  cut_solve_quadratic(0, 2, -6, r);
  EXPECT_EQ(3.0, r[0]);
  cut_solve_quadratic(1, -3, 2, r);  // (x - 1)(x - 2)
  EXPECT_EQ(2.0, r[0]);
  EXPECT_EQ(1.0, r[2]);
  cut_solve_quadratic(1, 2, 5, r);  // -1 +- 2i, positive imaginary part first
  EXPECT_EQ(-1.0, r[0]);
  EXPECT_EQ(2.0, r[1]);
  EXPECT_EQ(-2.0, r[3]);
}

TEST(Geometry, CubicOrder) {
  double r[6];
  cut_solve_cubic(1, 0, -3, 2, r);  // double root: S = -1 gives -2, 1, 1
  EXPECT_NEAR(-2.0, r[0], 1e-12);
  EXPECT_NEAR(1.0, r[2], 1e-12);
  EXPECT_NEAR(1.0, r[4], 1e-12);
  cut_solve_cubic(1, -6, 11, -6, r);  // three real roots in the trigonometric order
  EXPECT_NEAR(3.0, r[0], 1e-12);
  EXPECT_NEAR(2.0, r[2], 1e-12);
  EXPECT_NEAR(1.0, r[4], 1e-12);
  cut_solve_cubic(1, 0, 0, -8, r);  // one real root 2, then -1 +- i sqrt 3
  EXPECT_NEAR(2.0, r[0], 1e-12);
  EXPECT_NEAR(-1.0, r[2], 1e-12);
  EXPECT_NEAR(std::sqrt(3.0), r[3], 1e-12);
  EXPECT_NEAR(-std::sqrt(3.0), r[5], 1e-12);
  cut_solve_cubic(2, -6, 4, 0, r);  // r = 0: root 0 first, then x^2 - 3x + 2
  EXPECT_EQ(0.0, r[0]);
  EXPECT_EQ(2.0, r[2]);
  EXPECT_EQ(1.0, r[4]);
}

double residual(const double* k, const double* x) {
  // |x^4 + k[0] x^3 + k[1] x^2 + k[2] x + k[3]| for complex x
  double re = 1, im = 0;
  for (int i = 0; i < 4; i++) {
    double nre = re * x[0] - im * x[1] + k[i];
    im = re * x[1] + im * x[0];
    re = nre;
  }
  return std::hypot(re, im);
}

TEST(Geometry, QuarticKeepsTheBranchThatSolvesTheEquation) {
  // Every root of the returned set satisfies the equation, for quartics whose two Ferrari
  // branches differ (q != 0), with real and with complex roots.
  const double cases[][4] = {
      {-10, 35, -50, 24},  // 1 2 3 4
      {0, 0, 0, -16},      // +-2, +-2i
      {-2, 3, -4, 2},
      {1, 1, 1, 1},
      {-8.65592, 30.9, -61.3, 40.2},
      {3, -7, -27, -18},  // -1 twice, 3, -6... mixed multiplicities
  };
  for (const auto& k : cases) {
    double r[8];
    cut_solve_quartic(1, k[0], k[1], k[2], k[3], r);
    double scale = 1 + std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2]) + std::fabs(k[3]);
    for (int i = 0; i < 4; i++) EXPECT_LT(residual(k, r + 2 * i), 1e-6 * scale) << k[0] << " " << i;
  }
  double r[8];
  cut_solve_quartic(1, -10, 35, -50, 24, r);
  double got[4] = {r[0], r[2], r[4], r[6]};
  std::sort(got, got + 4);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(i + 1.0, got[i], 1e-9);
  double c[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  cut_solve_quartic(0, 1, -6, 11, -6, c);  // a = 0: the cubic, fourth pair untouched
  EXPECT_NEAR(3.0, c[0], 1e-12);
  EXPECT_EQ(7.0, c[6]);
}

TEST(Geometry, DirectionQuadrant) {
  double o[3] = {0, 0, 0};
  double p1[3] = {1, 1, 0}, p2[3] = {-1, 1, 0}, p3[3] = {-1, -1, 0}, p4[3] = {1, -1, 0};
  double near[3] = {0.0005, 0, 0};
  EXPECT_EQ(1, cut_direction_quadrant(2, p1, o));
  EXPECT_EQ(2, cut_direction_quadrant(3, p2, o));
  EXPECT_EQ(3, cut_direction_quadrant(2, p3, o));
  EXPECT_EQ(4, cut_direction_quadrant(3, p4, o));
  EXPECT_EQ(0, cut_direction_quadrant(2, near, o));
}

// Box of the points of an arc, sampled densely (an independent reference).
void sampled_box(int dir, const double* s, const double* c, double r, double sweep, double* mn,
                 double* mx) {
  double a0 = std::atan2(s[1] - c[1], s[0] - c[0]);
  mn[0] = mn[1] = 1e300;
  mx[0] = mx[1] = -1e300;
  for (int i = 0; i <= 20000; i++) {
    double a = a0 + (dir == 2 ? -1 : 1) * sweep * i / 20000.0;
    double x = c[0] + r * std::cos(a), y = c[1] + r * std::sin(a);
    mn[0] = std::fmin(mn[0], x);
    mn[1] = std::fmin(mn[1], y);
    mx[0] = std::fmax(mx[0], x);
    mx[1] = std::fmax(mx[1], y);
  }
}

TEST(Geometry, ArcBoundingBoxMatchesTheSampledArc) {
  struct ArcCase { int dir; double start_angle, sweep; };
  const ArcCase cases[] = {
      {3, 0.3, 1.0}, {3, 0.3, 3.0}, {3, 5.0, 2.5}, {3, 4.0, 5.5},
      {2, 0.5, 6.0},  // clockwise arcs that pass 0 going down keep their extremes
      {2, 0.3, 1.0}, {2, 2.0, 3.5}, {2, 5.5, 4.0},
  };
  const double c[3] = {10, -5, 0};
  const double R = 4;
  for (const ArcCase& k : cases) {
    double s[3] = {c[0] + R * std::cos(k.start_angle), c[1] + R * std::sin(k.start_angle), 1};
    double ea = k.start_angle + (k.dir == 2 ? -k.sweep : k.sweep);
    double e[3] = {c[0] + R * std::cos(ea), c[1] + R * std::sin(ea), 3};
    double mn[3], mx[3], smn[2], smx[2];
    cut_arc_bounding_box(0, 1, 2, k.dir, s, e, c, R, k.sweep, mn, mx);
    sampled_box(k.dir, s, c, R, k.sweep, smn, smx);
    for (int i = 0; i < 2; i++) {
      EXPECT_NEAR(smn[i], mn[i], 1e-6) << k.dir << " " << k.start_angle << " " << k.sweep;
      EXPECT_NEAR(smx[i], mx[i], 1e-6) << k.dir << " " << k.start_angle << " " << k.sweep;
    }
    EXPECT_EQ(1.0, mn[2]);
    EXPECT_EQ(3.0, mx[2]);
  }
  // Start point on the centre: only the end points; a sweep of 6.28 is a full circle.
  double s[3] = {10, -5, 0}, e[3] = {12, -4, 0}, mn[3], mx[3];
  cut_arc_bounding_box(0, 1, 2, 3, s, e, c, R, 1.0, mn, mx);
  EXPECT_EQ(10.0, mn[0]);
  EXPECT_EQ(12.0, mx[0]);
  double s2[3] = {14, -5, 0};
  cut_arc_bounding_box(0, 1, 2, 3, s2, s2, c, R, 6.28, mn, mx);
  EXPECT_EQ(6.0, mn[0]);
  EXPECT_EQ(14.0, mx[0]);
  EXPECT_EQ(-9.0, mn[1]);
  EXPECT_EQ(-1.0, mx[1]);
}

TEST(Geometry, ArcSweepBoxCoversTheToolAlongTheArc) {
  const double c[3] = {0, 0, 0};
  const double R = 10, r = 2;
  double s[3] = {R, 0, 0}, e[3] = {0, R, 0}, mn[2], mx[2];
  cut_arc_sweep_box(3, s, e, c, R, kPi / 2, r, mn, mx);  // quarter, counter-clockwise
  EXPECT_NEAR(-2.0, mn[0], 1e-12);   // end point widened by the tool radius
  EXPECT_NEAR(12.0, mx[0], 1e-12);
  EXPECT_NEAR(0.0, mn[1], 1e-12);    // the start is widened radially only (no start cap)
  EXPECT_NEAR(12.0, mx[1], 1e-12);
}

}  // namespace
