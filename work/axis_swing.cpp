// axis_swing.cpp - turning points and directions by g_axis_swing.
#include "work/axis_swing.h"

#include <cmath>

// A quarter turn until a dialog or the command line asks for another.
AxisSwing g_axis_swing = {SWING_X, {0.0, 0.0, 0.0}, 90.0, 1.0, 0.0};

void work_set_axis_swing_angle(double degrees) {
  double r = degrees * (3.14159265358979323846 / 180.0);
  g_axis_swing.angle = degrees;
  g_axis_swing.sin_angle = std::sin(r);
  g_axis_swing.cos_angle = std::cos(r);
}

void work_tilt_vector(double v[3]) {
  double s = g_axis_swing.sin_angle, c = g_axis_swing.cos_angle;
  double x = v[0], y = v[1], z = v[2];
  switch (g_axis_swing.axis) {
    case SWING_X:
      v[1] = c * y - s * z;
      v[2] = s * y + c * z;
      break;
    case SWING_Y:
      v[2] = c * z - s * x;
      v[0] = s * z + c * x;
      break;
    default:
      v[0] = c * x - s * y;
      v[1] = s * x + c * y;
      break;
  }
}

void work_tilt_point(double p[3]) {
  for (int i = 0; i < 3; i++) p[i] -= g_axis_swing.pivot[i];
  work_tilt_vector(p);
  for (int i = 0; i < 3; i++) p[i] += g_axis_swing.pivot[i];
}
