// geometry.h - the engine's small numeric kernels: 3-D vectors, complex numbers, closed-form
// polynomial solvers, the quadrant of a direction and the boxes of circular arcs.
//
// Everything works on doubles and keeps no state. A vector is double[3] (X, Y, Z); a complex
// number is double[2] (real, imaginary); a root list is an array of such pairs, two for the
// quadratic, three for the cubic, four for the quartic. The ORDER in which the solvers list their
// roots is part of their contract: the oval-mill profile takes the first root, in this order,
// that falls in its interval.
//
//   vectors   cut_vec_add, cut_vec_sub, cut_vec_cross, cut_vec_dot, cut_vec_length,
//             cut_vec_distance
//   complex   cut_complex_add, cut_complex_sub, cut_complex_abs, cut_complex_sqrt,
//             cut_complex_sqrt_neg
//   solvers   cut_solve_linear, cut_solve_quadratic, cut_solve_cubic, cut_solve_quartic
//   arcs      cut_direction_quadrant, cut_arc_bounding_box, cut_arc_sweep_box
//   rounding  cut_round_half_away
#pragma once
#include <cstdint>

// Residual and discriminant threshold of the solvers (one double epsilon, absolute).
#define CUT_SOLVER_EPSILON 2.220446049250313e-16

void cut_vec_add(const double* a, const double* b, double* c);
void cut_vec_sub(const double* a, const double* b, double* c);
void cut_vec_cross(const double* a, const double* b, double* c);
double cut_vec_dot(const double* a, const double* b);
double cut_vec_length(const double* a);
double cut_vec_distance(const double* a, const double* b);

void cut_complex_add(double* out, const double* a, const double* b);
void cut_complex_sub(double* out, const double* a, const double* b);
double cut_complex_abs(double re, double im);
// Square root of a + b i: real part sqrt((a + m)/2), imaginary sqrt((m - a)/2) with m = |a + b i|,
// the imaginary part positive when b > 0 and negative when b <= 0 (so sqrt(-4) = -2i).
void cut_complex_sqrt(double* out, double a, double b);
// The negation of cut_complex_sqrt.
void cut_complex_sqrt_neg(double* out, double a, double b);

int32_t cut_round_half_away(double x);

// b x + c = 0: -c / b, 0 when b is 0.
void cut_solve_linear(double b, double c, double* x);
// a x^2 + b x + c = 0 into roots[0..3]. a = 0: the linear root in the first pair, the second pair
// left as it was. Real roots: (-p/2 + sqrt(D)/2) first; complex: positive imaginary part first.
void cut_solve_quadratic(double a, double b, double c, double* roots);
// a x^3 + b x^2 + c x + d = 0 into roots[0..5] (Cardano; trigonometric form for three real
// roots). a = 0: the quadratic in the first two pairs, the third left as it was.
void cut_solve_cubic(double a, double b, double c, double d, double* roots);
// a x^4 + b x^3 + c x^2 + d x + e = 0 into roots[0..7] (Ferrari over the resolvent cubic). The
// two square-root branches give two root sets; the one whose roots satisfy the equation better is
// kept (a = 0: the cubic in the first three pairs, the fourth left as it was).
void cut_solve_quartic(double a, double b, double c, double d, double e, double* roots);

// Quadrant 1..4 of the XY direction from b to a (0 when they are closer than 0.001). The
// direction argument does not change the result.
int cut_direction_quadrant(int direction, const double* a, const double* b);

// Axis-aligned box of a circular or helical arc in the plane of axes i, j with third axis k.
// direction 2 clockwise, any other counter-clockwise (seen from the positive third axis); sweep
// in radians, within 0.01 of 2 pi a full circle.
void cut_arc_bounding_box(int i, int j, int k, int direction, const double* start,
                          const double* end, const double* centre, double radius, double sweep,
                          double* min, double* max);
// XY box of the area a tool of radius tool_r sweeps along an arc of radius radius (X, Y only);
// leaves the outputs unwritten when the start point lies on the centre.
void cut_arc_sweep_box(int direction, const double* start, const double* end, const double* centre,
                       double radius, double sweep, double tool_r, double* min, double* max);
