// projection.cpp - model to screen and back, rotation, light, fitting, centring, zoom.
//
// The projection turns the model about the vertical by the azimuth and tilts it by the elevation
// (0 looks straight down): u = dx*cos_az - dy*sin_az runs to the right, w = dx*sin_az +
// dy*cos_az into the screen, v = w*cos_el - dz*sin_el up the screen. Perspective scales by
// D/(D - depth), depth being the distance towards the viewer; it is off in the top and side views
// and at the four axis azimuths, so those always project in parallel.
#include "view/projection.h"

#include <math.h>

#include "view/display_grid.h"
#include "view/view_state.h"
#include "work/work_model.h"

// Maps model points to window pixels and back, and keeps the camera and light that this mapping
// and the renderer read, all in the shared g_view. Callers change the plain angles, and
// view_update_rotation turns them into the working copies, sines and cosines that project_double
// reads. Fitting runs the same projection at scale 1, so rotation and centre have to be current
// before it. The perspective distance in turn derives from the centre, and so comes after
// centring.
static const double RADIANS_PER_DEGREE = 0.0174532925199433;
// A point this close to the eye plane (or behind it) is drawn as far away as the screen allows.
static const double EYE_PLANE_EPSILON = 1e-6;
enum { TRIAD_INSET = 40, TRIAD_LENGTH = 30 };

// Runs before the casts in the projection calls, because converting a double outside the integer's
// range is undefined in C++.
static double clamp_screen(double s, double limit) {
  if (!(s > -limit)) return -limit;  // NaN goes to the limit too
  if (s > limit) return limit;
  return s;
}

// Screen coordinates as doubles, before truncation.
static void project_double(double x, double y, double z, double* sx, double* sy) {
  const ViewState* v = &g_view;
  double dx = x - v->center[0], dy = y - v->center[1], dz = z - v->center[2];
  double u = dx * v->cos_az - dy * v->sin_az;
  double w = dx * v->sin_az + dy * v->cos_az;
  // At exactly 0 or 90 degrees the terms that should vanish are left out, so a rounded cosine of
  // 90 degrees cannot leak into the result, and perspective is skipped.
  if (v->elevation_d == 0.0) {
    *sx = u * v->scale + v->screen_origin[0];
    *sy = -w * v->scale + v->screen_origin[1];
    return;
  }
  if (v->elevation_d == 90.0) {
    *sx = u * v->scale + v->screen_origin[0];
    *sy = -dz * v->scale + v->screen_origin[1];
    return;
  }
  double vv = w * v->cos_el - dz * v->sin_el;
  double f = v->scale;
  double a = v->azimuth_d;
  if (v->perspective && a != 0.0 && a != 90.0 && a != 180.0 && a != 270.0) {
    // sin_el is negative for a positive elevation, so a point further into the screen gets a
    // smaller depth.
    double depth = w * v->sin_el + dz * v->cos_el;
    double D = v->perspective_distance;
    double gap = D - depth;
    if (gap <= EYE_PLANE_EPSILON * (D > 1.0 ? D : 1.0)) {
      // At or behind the eye: out of the picture in the point's own direction.
      *sx = u >= 0.0 ? VIEW_SCREEN_LIMIT_32 : -VIEW_SCREEN_LIMIT_32;
      *sy = vv >= 0.0 ? -VIEW_SCREEN_LIMIT_32 : VIEW_SCREEN_LIMIT_32;
      return;
    }
    // With D = 300, a point 100 nearer than the centre has gap 200 and is drawn 1.5 times as
    // large; a point at the centre's depth keeps the plain scale.
    f = v->scale * D / gap;
  }
  *sx = u * f + v->screen_origin[0];
  *sy = -vv * f + v->screen_origin[1];
}

void view_project_point(double x, double y, double z, int16_t* sx, int16_t* sy) {
  double fx, fy;
  project_double(x, y, z, &fx, &fy);
  *sx = (int16_t)(int32_t)clamp_screen(fx, VIEW_SCREEN_LIMIT_16);
  *sy = (int16_t)(int32_t)clamp_screen(fy, VIEW_SCREEN_LIMIT_16);
}

void view_project_point_int(double x, double y, double z, int32_t* sx, int32_t* sy) {
  double fx, fy;
  project_double(x, y, z, &fx, &fy);
  *sx = (int32_t)clamp_screen(fx, VIEW_SCREEN_LIMIT_32);
  *sy = (int32_t)clamp_screen(fy, VIEW_SCREEN_LIMIT_32);
}

// Needs a non-zero scale, and takes the middle of the view rectangle as the image of the centre.
// The point returned has depth 0, where the perspective factor is 1, so perspective does not
// disturb the result.
void view_screen_to_model(int32_t sx, int32_t sy, double xyz[3]) {
  const ViewState* v = &g_view;
  const ViewRect* r = &g_view_rect;
  double s = 1.0 / v->scale;
  double u = (double)(sx - (g_view_area_origin.x + r->width / 2)) * s;
  double vv = -(double)(sy - (g_view_area_origin.y + r->height / 2)) * s;
  xyz[0] = v->center[0] + v->sin_az * (v->cos_el * vv) + v->cos_az * u;
  xyz[1] = v->center[1] + v->cos_az * (v->cos_el * vv) - v->sin_az * u;
  xyz[2] = v->center[2] - v->sin_el * vv;
}

// Expects 0 <= a < 360. The axis views match only on exact equality: 90 gives 3, while 89.9 gives
// 2 and 90.1 gives 4. The renderer picks its loop nesting, triangle order and visible walls from
// this class.
int view_azimuth_class(double a) {
  if (a == 0.0) return 0;
  if (a < 45.0) return 1;
  if (a < 90.0) return 2;
  if (a == 90.0) return 3;
  if (a < 135.0) return 4;
  if (a < 180.0) return 5;
  if (a == 180.0) return 6;
  if (a < 225.0) return 7;
  if (a < 270.0) return 8;
  if (a == 270.0) return 9;
  if (a < 315.0) return 10;
  return 11;
}

// One axis of the painter's order: far cells first.
static void set_axis_order(DrawOrder* o, int upwards, int32_t cells, int32_t nodes, int32_t step) {
  o->direction = upwards ? 1 : -1;
  // Downwards with 101 cells, 11 nodes and step 10, cells run from 100 to 0, quads from 9 to 0,
  // and the step is -10. The last quad is nodes - 2 because n nodes bound n - 1 quads.
  o->first_cell = upwards ? 0 : cells - 1;
  o->last_cell = upwards ? cells - 1 : 0;
  o->first_node = upwards ? 0 : nodes - 2;
  o->last_node = upwards ? nodes - 2 : 0;
  o->step = o->direction * step;
}

void view_set_draw_order(void) {
  const ViewState* v = &g_view;
  const DisplayGrid* g = &g_display_grid;
  double a = v->azimuth_d;
  // Depth into the screen grows with x while sin_az is positive (0 to 180 degrees), so x then runs
  // downwards to start at the far side. The y axis follows the sign of cos_az in the same way.
  set_axis_order(&g_view.draw_order[0], a > 180.0, g_work.nx, g->dnx, g->step);
  set_axis_order(&g_view.draw_order[1], !(a < 90.0 || a > 270.0), g_work.ny, g->dny, g->step);
  view_visible_bounds_in_steps();
}

static void update_triad(void) {
  ViewState* v = &g_view;
  ViewTriad* t = &v->triad;
  t->base[0] = g_view_area_origin.x + TRIAD_INSET;
  t->base[1] = g_view_rect.bottom - TRIAD_INSET;
  double L = TRIAD_LENGTH;
  // Each row is a model axis, 30 pixels long, put through the parallel projection without scale or
  // centre, so zooming leaves the triad's size alone. Screen y grows downwards and sin_el is
  // negative for a positive elevation, so the z tip rises above the base.
  int32_t d[3][2] = {{(int32_t)(L * v->cos_az), -(int32_t)(L * v->sin_az * v->cos_el)},
                     {-(int32_t)(L * v->sin_az), -(int32_t)(L * v->cos_az * v->cos_el)},
                     {0, (int32_t)(L * v->sin_el)}};
  for (int k = 0; k < 3; k++) {
    t->tip[k][0] = t->base[0] + d[k][0];
    t->tip[k][1] = t->base[1] + d[k][1];
  }
}

void view_update_rotation(void) {
  if (view_display_off()) return;
  ViewState* v = &g_view;
  // Projection reads only these copies, so new angles have no effect until this call; a pick made
  // before it still uses the old view.
  v->azimuth_d = v->azimuth;
  v->elevation_d = v->elevation;
  double a = v->azimuth_d * RADIANS_PER_DEGREE;
  double e = -v->elevation_d * RADIANS_PER_DEGREE;
  v->cos_az = cos(a);
  v->sin_az = sin(a);
  v->cos_el = cos(e);
  v->sin_el = sin(e);
  // Unit vector towards the viewer: its dot product with a point's offset from the centre is the
  // depth used in project_double. Elevation 0 gives (0, 0, 1).
  v->view_vector[0] = v->sin_az * v->sin_el;
  v->view_vector[1] = v->cos_az * v->sin_el;
  v->view_vector[2] = v->cos_el;
  update_triad();
  // The triad is already updated, as it needs no model; the draw order and class keep their former
  // values.
  if (g_work.state == WORK_NONE) return;
  view_set_draw_order();
  v->azimuth_class = view_azimuth_class(v->azimuth_d);
}

// Rounding can push a ratio just past 1, where acos and asin return NaN.
static double clamp_unit(double c) { return c < -1.0 ? -1.0 : c > 1.0 ? 1.0 : c; }

void view_update_light(int mode) {
  if (view_display_off()) return;
  ViewState* v = &g_view;
  if (mode == 1) {
    // The polar angle is measured from the vertical: 0 gives (0, 0, 1).
    double a = v->light_azimuth * RADIANS_PER_DEGREE, e = v->light_polar * RADIANS_PER_DEGREE;
    v->light_vector[0] = cos(a) * sin(e);
    v->light_vector[1] = sin(a) * sin(e);
    v->light_vector[2] = cos(e);
    return;
  }
  double a = v->light_frame_azimuth * RADIANS_PER_DEGREE, b = v->light_frame_tilt * RADIANS_PER_DEGREE;
  double R = v->light_frame_along, r = v->light_frame_radius;
  // The part along the frame's axis stays fixed while the tilt swings the radius part around it.
  // With azimuth 0, along 0, radius 1 and tilt 90, the vector is (0, 1, 0) and both resulting
  // angles are 90.
  double t = r * sin(b);
  double xp = R * sin(a) + t * cos(a);
  double yp = R * cos(a) - t * sin(a);
  double zp = r * cos(b);
  double len = sqrt(xp * xp + yp * yp + zp * zp);
  if (!(len > 0.0)) return;  // no direction: the light stays where it was
  v->light_vector[0] = yp / len;
  v->light_vector[1] = xp / len;
  v->light_vector[2] = zp / len;
  double lx = v->light_vector[0], ly = v->light_vector[1];
  double h = sqrt(lx * lx + ly * ly);
  // A vertical light has no azimuth, and the division by h below would fail.
  if (h == 0.0) {
    v->light_azimuth = v->light_polar = 0.0;
    return;
  }
  v->light_azimuth = acos(clamp_unit(lx / h)) / RADIANS_PER_DEGREE;
  // acos covers only 0 to 180 degrees; a negative y mirrors it, so (0, -1) gives 270 instead of
  // 90.
  if (ly < 0.0) v->light_azimuth = 360.0 - v->light_azimuth;
  v->light_polar = asin(clamp_unit(h)) / RADIANS_PER_DEGREE;
}

// The box that fitting and centring frame: the work, or the target box (work-relative).
static void frame_box(double lo[3], double hi[3]) {
  const WorkModel* w = &g_work;
  const ViewState* v = &g_view;
  if (v->target_box_on) {
    // X and y lose the work origin because projection takes them work-relative; z is absolute and
    // stays.
    lo[0] = v->target_box[0] - w->origin_x, lo[1] = v->target_box[1] - w->origin_y, lo[2] = v->target_box[2];
    hi[0] = v->target_box[3] - w->origin_x, hi[1] = v->target_box[4] - w->origin_y, hi[2] = v->target_box[5];
    return;
  }
  lo[0] = 0.0, lo[1] = 0.0, lo[2] = w->bottom_z;
  hi[0] = w->max_x - w->origin_x, hi[1] = w->max_y - w->origin_y, hi[2] = w->top_z;
}

void view_fit_work(void) {
  if (view_display_off()) return;
  const ViewRect* r = &g_view_rect;
  // An empty view has nothing to fill: keep the scale (a scale of 0 or below would divide by
  // zero in the decimation and in every screen-to-model step).
  if (r->width <= 0 || r->height <= 0) return;
  double old_scale = g_view.scale;
  // Projected offsets are proportional to the scale, so the extent measured at 1 gives the wanted
  // scale by one division.
  g_view.scale = 1.0;
  double lo[3], hi[3];
  frame_box(lo, hi);
  int32_t min_x = INT32_MAX, min_y = INT32_MAX, max_x = INT32_MIN, max_y = INT32_MIN;
  for (int k = 0; k < 8; k++) {
    int32_t sx, sy;
    // The bits of k choose low or high for x, y and z: k = 5 is high x, low y, high z.
    view_project_point_int(k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2], &sx, &sy);
    if (sx < min_x) min_x = sx;
    if (sx > max_x) max_x = sx;
    if (sy < min_y) min_y = sy;
    if (sy > max_y) max_y = sy;
  }
  double bw = (double)max_x - min_x, bh = (double)max_y - min_y;
  // A box seen edge-on, or under a pixel at scale 1, would otherwise divide by zero.
  if (bw < 1.0) bw = 1.0;
  if (bh < 1.0) bh = 1.0;
  // A 200 by 100 extent in a 1000 by 600 view allows 4.5 and 5.4; the smaller one, 4.5, keeps both
  // directions inside.
  double sx = 0.9 * r->width / bw, sy = 0.9 * r->height / bh;
  double s = sx < sy ? sx : sy;
  g_view.scale = s > 0.0 && isfinite(s) ? s : old_scale;
  view_update_decimation(1);
}

void view_center_on_work(void) {
  if (view_display_off()) return;
  const WorkModel* w = &g_work;
  ViewState* v = &g_view;
  if (v->target_box_on) {
    double lo[3], hi[3];
    frame_box(lo, hi);
    for (int k = 0; k < 3; k++) v->center[k] = (lo[k] + hi[k]) / 2.0;
    return;
  }
  v->center[0] = w->nx * w->pitch / 2.0;
  v->center[1] = w->ny * w->pitch / 2.0;
  v->center[2] = (w->top_z + w->bottom_z) / 2.0;
}

void view_center_on_cell(int32_t i, int32_t j) {
  if (view_display_off()) return;
  const WorkModel* w = &g_work;
  ViewState* v = &g_view;
  v->center[0] = i * w->pitch;
  v->center[1] = j * w->pitch;
  if (!w->heights || w->nx < 1 || w->ny < 1) return;
  // The centre may lie off the grid, but its height then comes from the nearest edge cell, which
  // keeps the read inside the array.
  int32_t ci = i < 0 ? 0 : i >= w->nx ? w->nx - 1 : i;
  int32_t cj = j < 0 ? 0 : j >= w->ny ? w->ny - 1 : j;
  v->center[2] = w->heights[(size_t)cj * (size_t)w->nx + (size_t)ci];
}

void view_center_on_picked_point(void) {
  if (view_display_off()) return;
  for (int k = 0; k < 3; k++) g_view.center[k] = g_view.picked_point[k];
}

void view_set_perspective_distance(void) {
  const WorkModel* w = &g_work;
  const ViewState* v = &g_view;
  double d = 300.0;
  // Centre (50, 20) with a work 40 high gives 1000, 400 and 400, so the distance is 1000.
  if (20.0 * v->center[0] > d) d = 20.0 * v->center[0];
  if (20.0 * v->center[1] > d) d = 20.0 * v->center[1];
  if (10.0 * (w->top_z - w->bottom_z) > d) d = 10.0 * (w->top_z - w->bottom_z);
  g_view.perspective_distance = d;
}

void view_refresh_after_reset(void) {
  if (view_display_off()) return;
  // Must come first, since the distance is computed from the new centre.
  view_center_on_work();
  view_set_perspective_distance();
}

void view_shift_center(double dx, double dy) {
  // Moving the origin by 10 lowers the work-relative x of the same spot by 10, so a centre at 50
  // becomes 40. Z is absolute and needs no shift.
  g_view.center[0] -= dx;
  g_view.center[1] -= dy;
}

void view_zoom_by_wheel(int steps) {
  if (view_display_off()) return;
  double f = 1.0;
  // Three steps give 1.331. Zero steps leave the scale as it is but still take the zoom-out
  // branch, setting its flag and requesting a render.
  for (int k = 0; k < (steps > 0 ? steps : -steps); k++) f *= 1.1;
  if (steps > 0) {
    g_view.scale *= f;
    g_view_flags.zoomed_in = 1;
  } else {
    g_view.scale /= f;
    g_view_flags.zoomed_out = 1;
  }
  view_update_decimation(1);
  g_view_flags.panel_skip = 1;
  g_view_flags.render_due = 1;
}
