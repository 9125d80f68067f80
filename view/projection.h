// projection.h - the view's projection: model points to window pixels and back, the rotation,
// the light, fitting, centring and wheel zoom. Every operation returns at once, doing nothing,
// while the display is off (view_display_off).
//
//   points     view_project_point, view_project_point_int, view_screen_to_model
//   rotation   view_update_rotation, view_set_draw_order, view_azimuth_class
//   light      view_update_light
//   framing    view_fit_work, view_center_on_work, view_center_on_cell,
//              view_center_on_picked_point, view_set_perspective_distance,
//              view_refresh_after_reset, view_shift_center, view_zoom_by_wheel
#pragma once
#include <cstdint>

// Screen values beyond these are saturated, never wrapped: the 16-bit screen-point layer holds
// +-32767, the 32-bit form stays far inside int range so that sums of a few points cannot overflow.
enum { VIEW_SCREEN_LIMIT_16 = 32767, VIEW_SCREEN_LIMIT_32 = 1 << 28 };

// Model point (x, y work-relative, z absolute) to window pixels, truncated towards zero.
void view_project_point(double x, double y, double z, int16_t* sx, int16_t* sy);
void view_project_point_int(double x, double y, double z, int32_t* sx, int32_t* sy);
// Inverse of the parallel projection, for a point in the plane through the centre facing the
// viewer.
void view_screen_to_model(int32_t sx, int32_t sy, double xyz[3]);

// Recomputes the coefficients, the view vector, the triad and (with a model) the draw order and
// the azimuth class from the two angles.
void view_update_rotation(void);
void view_set_draw_order(void);
// The 12-way class of an azimuth: 0, 3, 6, 9 the axis-aligned views.
int view_azimuth_class(double azimuth);

// Mode 1: the light vector from the light angles. Any other mode: from the light frame (the
// vertical light drag), then the angles from the vector.
void view_update_light(int mode);

// Chooses the scale so that the work box (or the target box) fills 0.9 of the view rectangle.
void view_fit_work(void);
void view_center_on_work(void);
void view_center_on_cell(int32_t i, int32_t j);
void view_center_on_picked_point(void);
// D = max(300, 20*centre x, 20*centre y, 10*(top Z - bottom Z)).
void view_set_perspective_distance(void);
// After a block reset or a load: centre on the work, then the perspective distance.
void view_refresh_after_reset(void);
// The work origin moved by (dx, dy) (undo, XY crop): the centre keeps its place on the work.
void view_shift_center(double dx, double dy);
// Multiplies the scale by 1.1 per step (divides for steps <= 0).
void view_zoom_by_wheel(int steps);
