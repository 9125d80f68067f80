// axis_swing.h - the axis-swing transform applied while reading tilted models.
//
// A point is turned about `axis` through `pivot` by `angle`; the readers use the precomputed
// sine and cosine (work_set_axis_swing_angle fills them from the angle).
#pragma once

enum SwingAxis { SWING_X = 0, SWING_Y = 1, SWING_Z = 2 };

struct AxisSwing {
  int axis;          // SwingAxis
  double pivot[3];
  double angle;      // degrees
  double sin_angle, cos_angle;
};

extern AxisSwing g_axis_swing;

// sin_angle, cos_angle := sine and cosine of angle.
void work_set_axis_swing_angle(double degrees);
// Turns a direction in place.
void work_tilt_vector(double v[3]);
// Turns a point about the pivot in place.
void work_tilt_point(double p[3]);
