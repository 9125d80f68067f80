// tool_geometry.cpp - tool-row geometry shared by activation, the tool table reader and the
// plug-in tools: dependent values of a row, the taper top-diameter limit, the radius-mill flat,
// the grid-widened diameter and the oval mill's corner root.
#include <cmath>

#include "cutting/geometry.h"
#include "definitions/tools.h"
#include "work/work_model.h"

static const double kPi = 3.14159265358979323846;

double def_tan_degrees(double degrees) {
  if (degrees == 45.0) return 1.0;
  return std::tan(degrees * kPi / 180.0);
}

static double rad(double degrees) { return degrees * kPi / 180.0; }

void def_limit_taper_top_diameter(float d, float r, float bottom_angle, float side_angle,
                                  float height, float* top_diameter) {
  double beta = rad(side_angle);
  double tan_c = def_tan_degrees(45.0 + (bottom_angle + side_angle) / 2.0);
  double lower = 2.0 * (d / 2.0 + r * std::sin(beta) / tan_c);
  double upper = 2.0 * (d / 2.0 + (height - d / 2.0 * def_tan_degrees(bottom_angle)) *
                                      def_tan_degrees(side_angle));
  double top = *top_diameter;
  if (top < lower) top = lower;
  if (top > upper) top = upper;
  *top_diameter = (float)top;
}

double def_radius_mill_flat_width(double d, double radius, double h) {
  double w = radius;
  if (radius > h) {
    double s = radius * radius - (radius - h) * (radius - h);
    w = std::sqrt(s > 0.0 ? s : 0.0);
  }
  return d / 2.0 - radius - w;
}

// 2 sqrt((D/2 + p)^2 + (p/2)^2), or D + 2 x the ARBOR CLEARANCE value.
float def_tool_reach_diameter_for(float diameter, double pitch) {
  if (g_tool_settings.arbor_clearance_mode == ARBOR_CLEARANCE_VALUE)
    return (float)(diameter + 2.0 * g_tool_settings.arbor_clearance_value);
  double h = diameter / 2.0 + pitch;
  return (float)(2.0 * std::sqrt(h * h + (pitch / 2.0) * (pitch / 2.0)));
}

float def_tool_reach_diameter(float diameter) {
  return def_tool_reach_diameter_for(diameter, g_work.pitch);
}

static double taper_ball_diameter(double r, double side_angle) {
  double beta = rad(side_angle);
  double t = def_tan_degrees(side_angle);
  return 2.0 * r * (std::cos(beta) + std::sin(beta) * t - t);
}

double def_taper_ball_diameter(double r, double side_angle) {
  return taper_ball_diameter(r, side_angle);
}

void def_derive_tool_geometry(ToolEntry* t) {
  switch (t->kind) {
    case TOOL_KIND_OTHER:
      if (t->top_diameter > 0.0f)
        def_limit_taper_top_diameter(t->diameter, t->corner_radius, t->bottom_angle, t->side_angle,
                                     t->cutting_height, &t->top_diameter);
      break;
    case TOOL_KIND_BALL:
      t->corner_radius = t->corner_height = t->diameter / 2.0f;
      break;
    case TOOL_KIND_BULL:
      t->corner_offset = t->diameter / 2.0f - t->corner_radius;
      t->corner_height = t->corner_radius;
      break;
    case TOOL_KIND_TAPER_BALL:
      t->bottom_angle = 0.0f;
      t->diameter = (float)taper_ball_diameter(t->corner_radius, t->side_angle);
      if (t->top_diameter > 0.0f)
        def_limit_taper_top_diameter(t->diameter, t->corner_radius, 0.0f, t->side_angle,
                                     t->cutting_height, &t->top_diameter);
      break;
    case TOOL_KIND_RADIUS:
      t->corner_offset =
          (float)def_radius_mill_flat_width(t->diameter, t->corner_radius, t->corner_height);
      break;
    default:
      break;
  }
}

// A root the solver reports with an imaginary part this small (relative to the tool) is real: a
// double root comes out of Ferrari's formulas with an imaginary part of the order of the square
// root of the rounding error. Anything larger is a complex root whose real part means nothing.
static int is_real_root(const double* root, double scale) {
  return std::fabs(root[1]) <= 1e-7 * (scale > 1.0 ? scale : 1.0);
}

// The corner arc (radius rc, centre at radius d/2 - rc) touches the bottom ellipse (half-axes E
// across, F up, centred F above the tip) where the ellipse's inner normal, followed for rc, ends
// at the arc centre's radius. Squared, that is (x - lo)^2 ((F^2 - E^2) x^2 + E^4) = F^2 rc^2 x^2:
// a quadratic for a circle (E = F), a quartic otherwise. Only a real root strictly between lo and
// hi is a corner point.
double def_solve_profile_root(double e, double f, double rc, double d) {
  double lo = d / 2.0 - rc;
  double hi = d / 2.0;
  if (!(e > 0.0) || !(f > 0.0) || !(rc > 0.0)) return 0.0;
  // Pairs the solver leaves unwritten must not be taken for roots: start outside the interval.
  double roots[8] = {lo, 0.0, lo, 0.0, lo, 0.0, lo, 0.0};
  int count;
  double e2 = e * e, e4 = e2 * e2, f2 = f * f;
  if (e == f) {
    cut_solve_quadratic(f2 * rc * rc / e4 - 1.0, 2.0 * lo, -lo * lo, roots);
    count = 2;
  } else {
    double k = e2 - f2;
    cut_solve_quartic(1.0, -2.0 * lo, lo * lo + (f2 * rc * rc - e4) / k, 2.0 * e4 * lo / k,
                      -e4 * lo * lo / k, roots);
    count = 4;
  }
  for (int i = 0; i < count; i++) {
    const double* root = roots + 2 * i;
    if (!is_real_root(root, hi)) continue;
    if (root[0] > lo && root[0] < hi) return root[0];
  }
  return 0.0;
}
