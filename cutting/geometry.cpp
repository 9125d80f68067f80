// geometry.cpp - vectors, complex numbers, polynomial solvers and arc boxes of the engine.
#include "cutting/geometry.h"

#include <cmath>

// Does the engine's numeric geometry: small vector and complex helpers, closed-form roots of
// polynomials up to degree four, and bounding boxes of arcs. Complex values are pairs of doubles,
// real part first, and root arrays hold such pairs one after another. Each solver hands over to
// the next lower degree when its leading coefficient is exactly zero, and the quartic also needs a
// cubic root and the complex square roots. The arc boxes start from end points and widen wherever
// the arc's angle range meets an axis direction; direction 2 means clockwise. Nothing is kept
// between calls.
static const double kPi = 3.14159265358979323846;
static const double kTwoPi = 2.0 * kPi;

// ---- vectors ----

void cut_vec_add(const double* a, const double* b, double* c) {
  for (int i = 0; i < 3; i++) c[i] = a[i] + b[i];
}

void cut_vec_sub(const double* a, const double* b, double* c) {
  for (int i = 0; i < 3; i++) c[i] = a[i] - b[i];
}

// The products are finished before c is written, so c may be the same array as a or b.
void cut_vec_cross(const double* a, const double* b, double* c) {
  double x = a[1] * b[2] - a[2] * b[1];
  double y = a[2] * b[0] - a[0] * b[2];
  double z = a[0] * b[1] - a[1] * b[0];
  c[0] = x;
  c[1] = y;
  c[2] = z;
}

double cut_vec_dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double cut_vec_length(const double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

double cut_vec_distance(const double* a, const double* b) {
  double d[3];
  cut_vec_sub(a, b, d);
  return cut_vec_length(d);
}

// ---- complex numbers ----

void cut_complex_add(double* out, const double* a, const double* b) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
}

void cut_complex_sub(double* out, const double* a, const double* b) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
}

double cut_complex_abs(double re, double im) { return std::sqrt(re * re + im * im); }

// Takes the root with a non-negative real part from the modulus m: the parts are sqrt((m + a) / 2)
// and sqrt((m - a) / 2), and the imaginary one takes the sign of b. A zero b counts as negative,
// so a = -4, b = 0 gives m = 4 and the root 0 - 2i.
void cut_complex_sqrt(double* out, double a, double b) {
  double m = cut_complex_abs(a, b);
  double re = std::sqrt((a + m) * 0.5);
  double im = std::sqrt((m - a) * 0.5);
  out[0] = re;
  out[1] = b > 0.0 ? im : -im;
}

// The other square root of the same number, which the quartic needs for its second attempt.
void cut_complex_sqrt_neg(double* out, double a, double b) {
  double r[2];
  cut_complex_sqrt(r, a, b);
  out[0] = -r[0];
  out[1] = -r[1];
}

// The cast truncates towards zero, so the half is added away from zero: 2.5 gives 3 and -2.5 gives
// -3. The rounded value must fit an int32_t.
int32_t cut_round_half_away(double x) {
  if (x > 0.0) return (int32_t)(x + 0.5);
  if (x < 0.0) return (int32_t)(x - 0.5);
  return 0;
}

// ---- solvers ----

void cut_solve_linear(double b, double c, double* x) { *x = b == 0.0 ? 0.0 : -c / b; }

// Writes two roots as four doubles, but only the first pair when a is zero; a caller that reads
// further must fill the array beforehand. Real roots come larger first. For x^2 + 2x + 5, d is -16
// and the roots are -1 + 2i and -1 - 2i.
void cut_solve_quadratic(double a, double b, double c, double* roots) {
  if (a == 0.0) {
    cut_solve_linear(b, c, &roots[0]);
    roots[1] = 0.0;
    return;
  }
  double p = b / a;
  double q = c / a;
  double d = p * p - 4.0 * q;
  if (d < 0.0) {
    double im = std::sqrt(-d) / 2.0;
    roots[0] = -p / 2.0;
    roots[1] = im;
    roots[2] = -p / 2.0;
    roots[3] = -im;
    return;
  }
  double s = std::sqrt(d) / 2.0;
  roots[0] = -p / 2.0 + s;
  roots[1] = 0.0;
  roots[2] = -p / 2.0 - s;
  roots[3] = 0.0;
}

// Needs room for six doubles. With a non-zero a it writes three roots, and the first is real in
// each branch, which the quartic relies on when it takes cubic[0] alone.
void cut_solve_cubic(double a, double b, double c, double d, double* roots) {
  if (a == 0.0) {
    cut_solve_quadratic(b, c, d, roots);
    return;
  }
  double p = b / a, q = c / a, r = d / a;
  // Without a constant term x factors out, leaving a quadratic for the other two roots.
  if (r == 0.0) {
    roots[0] = 0.0;
    roots[1] = 0.0;
    cut_solve_quadratic(1.0, p, q, roots + 2);
    return;
  }
  // Substituting x = y - p / 3 removes the squared term; the sign of D then tells one real root
  // from three, and shift undoes the substitution.
  double Q = (3.0 * q - p * p) / 9.0;
  double R = (2.0 * p * p * p - 9.0 * p * q + 27.0 * r) / 54.0;
  double D = Q * Q * Q + R * R;
  double shift = p / 3.0;
  // D near zero means a repeated root. For x^3 - 3x + 2, Q = -1, R = 1 and S = -1, giving -2 and
  // twice 1.
  if (std::fabs(D) <= CUT_SOLVER_EPSILON) {
    double S = std::cbrt(-R);
    roots[0] = 2.0 * S - shift;
    roots[1] = 0.0;
    roots[2] = -S - shift;
    roots[3] = 0.0;
    roots[4] = -S - shift;
    roots[5] = 0.0;
    return;
  }
  if (D > 0.0) {
    // One real root and a conjugate pair. cbrt accepts negative arguments, so neither S nor T
    // needs a sign case.
    double sd = std::sqrt(D);
    double S = std::cbrt(sd - R);
    double T = std::cbrt(-(R + sd));
    double im = (S - T) * std::sqrt(3.0) / 2.0;
    roots[0] = S + T - shift;
    roots[1] = 0.0;
    roots[2] = -(S + T) / 2.0 - shift;
    roots[3] = im;
    roots[4] = -(S + T) / 2.0 - shift;
    roots[5] = -im;
    return;
  }
  // D is negative here, which forces Q below zero and keeps both square roots real. The three real
  // roots come in descending order: x^3 - 6x^2 + 11x - 6 has ratio 0 and theta pi / 6, giving 3, 2
  // and 1.
  double ratio = -R / std::sqrt(-Q * Q * Q);
  if (ratio > 1.0) ratio = 1.0;  // rounding can push the cosine a hair outside [-1, 1]
  if (ratio < -1.0) ratio = -1.0;
  double theta = std::acos(ratio) / 3.0;
  double m = 2.0 * std::sqrt(-Q);
  roots[0] = m * std::cos(theta) - shift;
  roots[1] = 0.0;
  roots[2] = -m * std::cos(theta + kPi / 3.0) - shift;
  roots[3] = 0.0;
  roots[4] = -m * std::cos(theta - kPi / 3.0) - shift;
  roots[5] = 0.0;
}

// |x^4 + k3 x^3 + k2 x^2 + k1 x + k0| for complex x, by Horner.
static double quartic_residual(const double* k, const double* x) {
  // Starts from the implied leading coefficient 1. The coefficients are real, so k[i] enters only
  // the real part.
  double re = 1.0, im = 0.0;
  for (int i = 0; i < 4; i++) {
    double nre = re * x[0] - im * x[1] + k[i];
    double nim = re * x[1] + im * x[0];
    re = nre;
    im = nim;
  }
  return cut_complex_abs(re, im);
}

// The four Ferrari roots for one branch S of sqrt(u), with T = sqrt(v).
static void ferrari_roots(const double* S, const double* T, double u, double z, double k3,
                          double* roots) {
  // The quartic without its cubic term splits into y^2 - S y + z + T and y^2 + S y + z - T. Each
  // gives two roots, and subtracting k3 / 4 turns y back into x.
  double w[2], sw[2];
  // (S +- sqrt(u - 4 (z + T))) / 2
  w[0] = u - 4.0 * (z + T[0]);
  w[1] = -4.0 * T[1];
  cut_complex_sqrt(sw, w[0], w[1]);
  roots[0] = (S[0] + sw[0]) / 2.0 - k3 / 4.0;
  roots[1] = (S[1] + sw[1]) / 2.0;
  roots[2] = (S[0] - sw[0]) / 2.0 - k3 / 4.0;
  roots[3] = (S[1] - sw[1]) / 2.0;
  // (-S +- sqrt(u - 4 (z - T))) / 2
  w[0] = u - 4.0 * (z - T[0]);
  w[1] = 4.0 * T[1];
  cut_complex_sqrt(sw, w[0], w[1]);
  roots[4] = (-S[0] + sw[0]) / 2.0 - k3 / 4.0;
  roots[5] = (-S[1] + sw[1]) / 2.0;
  roots[6] = (-S[0] - sw[0]) / 2.0 - k3 / 4.0;
  roots[7] = (-S[1] - sw[1]) / 2.0;
}

// How well a root set solves the equation: the largest residual of its four roots. Judging the
// whole set (not one real root) is what tells the right branch from the wrong one: the wrong
// branch solves the quartic with the sign of q flipped, and may have no real root at all.
static double set_residual(const double* k, const double* roots) {
  double worst = 0.0;
  for (int i = 0; i < 4; i++) {
    double r = quartic_residual(k, roots + 2 * i);
    if (!(r <= worst)) worst = r;  // a NaN residual makes the set the worst
  }
  return worst;
}

// Needs room for eight doubles, since the first attempt is written straight into roots. A zero a
// leaves the pairs beyond the cubic's roots untouched.
void cut_solve_quartic(double a, double b, double c, double d, double e, double* roots) {
  if (a == 0.0) {
    cut_solve_cubic(b, c, d, e, roots);
    return;
  }
  // Dividing by a and substituting x = y - k3 / 4 leaves y^4 + p y^2 + q y + r.
  double k3 = b / a, k2 = c / a, k1 = d / a, k0 = e / a;
  double p = k2 - 3.0 * k3 * k3 / 8.0;
  double q = k3 * k3 * k3 / 8.0 - k3 * k2 / 2.0 + k1;
  double r = -3.0 * k3 * k3 * k3 * k3 / 256.0 + k3 * k3 * k2 / 16.0 - k3 * k1 / 4.0 + k0;
  double cubic[6] = {0, 0, 0, 0, 0, 0};
  // A root z of this cubic makes both sides of the split perfect squares. For x^4 - 10x^2 + 9, z =
  // 3, u = 16 and v = 0, so S = 4, T = 0 and the roots are 3, 1, -1 and -3.
  cut_solve_cubic(1.0, -p / 2.0, -r, (4.0 * p * r - q * q) / 8.0, cubic);
  double z = cubic[0];
  double u = 2.0 * z - p;
  double v = z * z - r;
  double S[2], T[2];
  cut_complex_sqrt(T, v, 0.0);
  const double k[4] = {k3, k2, k1, k0};

  cut_complex_sqrt(S, u, 0.0);
  ferrari_roots(S, T, u, z, k3, roots);
  double first = set_residual(k, roots);
  if (first <= CUT_SOLVER_EPSILON) return;

  // S and T must satisfy 2 S T = q, but separate square roots fix only their sizes. Negating S
  // flips the product; the second set replaces the first if it meets the tolerance or fits better.
  double second_set[8];
  cut_complex_sqrt_neg(S, u, 0.0);
  ferrari_roots(S, T, u, z, k3, second_set);
  double second = set_residual(k, second_set);
  if (second <= CUT_SOLVER_EPSILON || second < first) {
    for (int i = 0; i < 8; i++) roots[i] = second_set[i];
  }
}

// ---- arcs ----

int cut_direction_quadrant(int direction, const double* a, const double* b) {
  double dx = a[0] - b[0];
  double dy = a[1] - b[1];
  double len = std::sqrt(dx * dx + dy * dy);
  // Points this close have no usable direction; 0 matches no quadrant, so the sweep box then skips
  // its growth at the end.
  if (len < 0.001) return 0;
  double c = dx / len;
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  double angle = std::acos(c);
  if (dy < 0.0) angle = kTwoPi - angle;
  // A direction on an axis belongs to the quadrant that begins there: straight up gives 2,
  // straight left 3.
  if (angle < kPi / 2.0) return 1;
  if (angle < kPi) return 2;
  if (angle >= 3.0 * kPi / 2.0) return 4;
  return 3;
}

// Start angle of unit offset (ux, uy) in [0, 2 pi).
static double start_angle(double ux, double uy) {
  // Rounding in the division can leave a unit component just beyond 1, where acos would return
  // NaN.
  if (ux > 1.0) ux = 1.0;
  if (ux < -1.0) ux = -1.0;
  double a = std::acos(ux);
  if (uy < 0.0) a = kTwoPi - a;
  return a;
}

// Angle range the arc covers. A counter-clockwise range that reaches 2 pi is moved down by one
// turn so that the extremes tested below (between -2 pi and 2 pi) all fall inside it. A
// clockwise range [a - sweep, a] already lies inside (-2 pi, 2 pi); moving it down too would
// leave it below every extreme and lose them.
static void angle_range(int direction, double a, double sweep, double* lo, double* hi) {
  if (direction == 2) {
    *lo = a - sweep;
    *hi = a;
    return;
  }
  *lo = a;
  *hi = a + sweep;
  // For example, a start at 3 pi / 2 with a sweep of pi becomes -pi / 2 to pi / 2, which contains
  // the angle 0.
  if (a + sweep >= kTwoPi) {
    *lo -= kTwoPi;
    *hi -= kTwoPi;
  }
}

static int angle_on_arc(double theta, double lo, double hi) {
  // The slack at both ends lets an arc that stops on an axis direction count as reaching it
  // despite rounding.
  const double eps = 0.00001;
  return theta - eps <= hi && lo <= theta + eps;
}

static int any_angle_on_arc(double t1, double t2, double lo, double hi) {
  return angle_on_arc(t1, lo, hi) || angle_on_arc(t2, lo, hi);
}

static int is_full_circle(double sweep) { return std::fabs(sweep - kTwoPi) <= 0.01; }

// Axes i and j span the arc's plane; along k only the end points count. A counter-clockwise half
// turn from (0, -10) to (0, 10) about the origin first gets a box of zero width, then angle 0
// widens max[i] to 10, while min[i] stays 0 because pi is outside the range.
void cut_arc_bounding_box(int i, int j, int k, int direction, const double* start,
                          const double* end, const double* centre, double radius, double sweep,
                          double* min, double* max) {
  min[k] = std::fmin(start[k], end[k]);
  max[k] = std::fmax(start[k], end[k]);
  if (is_full_circle(sweep)) {
    min[i] = centre[i] - radius;
    max[i] = centre[i] + radius;
    min[j] = centre[j] - radius;
    max[j] = centre[j] + radius;
    return;
  }
  min[i] = std::fmin(start[i], end[i]);
  max[i] = std::fmax(start[i], end[i]);
  min[j] = std::fmin(start[j], end[j]);
  max[j] = std::fmax(start[j], end[j]);
  double ui = start[i] - centre[i];
  double uj = start[j] - centre[j];
  double d = std::sqrt(ui * ui + uj * uj);
  // With the start on the centre there is no start angle, so the box of the end points stands.
  if (d < 0.001) return;
  double lo, hi;
  angle_range(direction, start_angle(ui / d, uj / d), sweep, &lo, &hi);
  if (angle_on_arc(0.0, lo, hi)) max[i] = std::fmax(max[i], centre[i] + radius);
  if (any_angle_on_arc(kPi / 2.0, -3.0 * kPi / 2.0, lo, hi))
    max[j] = std::fmax(max[j], centre[j] + radius);
  if (any_angle_on_arc(kPi, -kPi, lo, hi)) min[i] = std::fmin(min[i], centre[i] - radius);
  if (any_angle_on_arc(3.0 * kPi / 2.0, -kPi / 2.0, lo, hi))
    min[j] = std::fmin(min[j], centre[j] - radius);
}

// Boxes the band a tool of radius tool_r covers along an arc in the XY plane; the third components
// are not written. Counter-clockwise from (10, 0) to (0, 10) about the origin with tool_r 2, the
// result is x -2 to 12 and y 0 to 12.
void cut_arc_sweep_box(int direction, const double* start, const double* end, const double* centre,
                       double radius, double sweep, double tool_r, double* min, double* max) {
  double rr = radius + tool_r;
  if (is_full_circle(sweep)) {
    min[0] = centre[0] - rr;
    max[0] = centre[0] + rr;
    min[1] = centre[1] - rr;
    max[1] = centre[1] + rr;
    return;
  }
  double ux = start[0] - centre[0];
  double uy = start[1] - centre[1];
  double d = std::sqrt(ux * ux + uy * uy);
  if (d < 0.001) return;
  // The inner and outer edge of the band at the start, taken along the radius.
  double ax = start[0] + tool_r * ux / d, ay = start[1] + tool_r * uy / d;
  double bx = start[0] - tool_r * ux / d, by = start[1] - tool_r * uy / d;
  min[0] = std::fmin(ax, bx);
  max[0] = std::fmax(ax, bx);
  min[1] = std::fmin(ay, by);
  max[1] = std::fmax(ay, by);

  // The quadrant of the end point tells which way the tool is heading there, and only those two
  // sides grow. Counter-clockwise in quadrant 1 it moves left and up, so min x and max y are
  // extended.
  int q = cut_direction_quadrant(direction, end, centre);
  int cw = direction == 2;
  int grow_max_x = 0, grow_min_x = 0, grow_max_y = 0, grow_min_y = 0;
  switch (q) {
    case 1: if (cw) grow_max_x = grow_min_y = 1; else grow_min_x = grow_max_y = 1; break;
    case 2: if (cw) grow_max_x = grow_max_y = 1; else grow_min_x = grow_min_y = 1; break;
    case 3: if (cw) grow_min_x = grow_max_y = 1; else grow_max_x = grow_min_y = 1; break;
    case 4: if (cw) grow_min_x = grow_min_y = 1; else grow_max_x = grow_max_y = 1; break;
    default: break;
  }
  if (grow_max_x) max[0] = std::fmax(max[0], end[0] + tool_r);
  if (grow_min_x) min[0] = std::fmin(min[0], end[0] - tool_r);
  if (grow_max_y) max[1] = std::fmax(max[1], end[1] + tool_r);
  if (grow_min_y) min[1] = std::fmin(min[1], end[1] - tool_r);

  double lo, hi;
  angle_range(direction, start_angle(ux / d, uy / d), sweep, &lo, &hi);
  // With start and end on the arc's radius, nothing reaches beyond centre plus or minus rr, so
  // these extremes can replace the earlier limits outright.
  if (any_angle_on_arc(0.0, kTwoPi, lo, hi)) max[0] = centre[0] + rr;
  if (any_angle_on_arc(kPi / 2.0, -3.0 * kPi / 2.0, lo, hi)) max[1] = centre[1] + rr;
  if (any_angle_on_arc(kPi, -kPi, lo, hi)) min[0] = centre[0] - rr;
  if (any_angle_on_arc(3.0 * kPi / 2.0, -kPi / 2.0, lo, hi)) min[1] = centre[1] - rr;
}
