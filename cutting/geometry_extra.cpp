// geometry_extra.cpp - geometry helpers of the engine beside cutting/geometry.cpp.
#include "cutting/geometry_extra.h"

#include <cmath>

#include "cutting/geometry.h"

// Fills X and Y of min and max before calling cut_arc_sweep_box, which may leave them unwritten; Z
// is not touched.
int cut_arc_sweep_box_checked(int direction, const double* start, const double* end,
                              const double* centre, double radius, double sweep, double tool_r,
                              double* min, double* max) {
  // Magnitudes keep min below max for signed radii: -10 and 3 reach 13, not -7.
  double reach = std::fabs(radius) + std::fabs(tool_r);
  for (int i = 0; i < 2; i++) {
    min[i] = centre[i] - reach;
    max[i] = centre[i] + reach;
  }
  double ux = start[0] - centre[0], uy = start[1] - centre[1];
  // The negated test also returns 0 for a NaN distance.
  if (!(std::sqrt(ux * ux + uy * uy) >= 0.001)) return 0;
  cut_arc_sweep_box(direction, start, end, centre, radius, sweep, tool_r, min, max);
  return 1;
}
