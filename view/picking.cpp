// picking.cpp - view drag steps, picking and measuring.
//
// A pick walks the drawn quads from the nearest to the farthest, so that where the surface
// overlaps itself on screen the front wins; the first quad whose screen box holds the point
// gives the corner node nearest to it. Measure points are kept in work coordinates: the cell's
// place plus the work origin less the active work offset.
#include "view/picking.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "cutting/cut.h"
#include "nc/interpreter.h"
#include "shell/sounds.h"
#include "view/display_grid.h"
#include "view/measure.h"
#include "view/projection.h"
#include "view/render.h"
#include "view/view_pick.h"
#include "view/view_state.h"
#include "work/work_model.h"

ViewDragState g_view_drag_state = {{0, 0}, {0, 0}, 0, 0};

enum { DRAG_DEAD_ZONE = 3 };
static const double ROTATE_STEP_DEGREES = 2.5;
static const double ZOOM_BASE = 1.1;

void view_drag_begin(int32_t x, int32_t y) {
  g_view_drag_state.last[0] = x;
  g_view_drag_state.last[1] = y;
  // No step yet: a click that ends a spin must not fling on the step of the drag before it.
  g_view_drag_state.tick = 0;
}

static double view_centre(int axis) {
  const ViewRect* r = &g_view_rect;
  double c = axis == 0 ? (g_view_area_origin.x + r->right) / 2 : (g_view_area_origin.y + r->bottom) / 2;
  return c > 0.0 ? c : 1.0;
}

// Rotation step along the dominant axis; 0 when the move rounds to no step.
static int rotate(int32_t dx, int32_t dy) {
  ViewState* v = &g_view;
  if (abs(dx) > abs(dy)) {
    int step = (int)(abs(dx) * 72 / view_centre(0) + 0.5);
    if (step == 0) return 0;
    if (dx < 0) step = -step;
    float a = (float)(v->azimuth_d + ROTATE_STEP_DEGREES * step);
    if (a >= 360.0f) a -= 360.0f;
    if (a < 0.0f) a += 360.0f;
    v->azimuth = a;
    v->spin_axis = 1;
    v->spin_step = step;
  } else {
    int step = (int)(abs(dy) * 36 / view_centre(1) + 0.5);
    if (step == 0) return 0;
    if (dy > 0) step = -step;
    float e = (float)(v->elevation + ROTATE_STEP_DEGREES * step);
    if (e < 0.0f) e = 0.0f;
    if (e > 90.0f) e = 90.0f;
    if (e == v->elevation) return -1;  // at the stop: only the last point moves
    v->elevation = e;
    v->spin_axis = 2;
    v->spin_step = step;
  }
  g_view_flags.view_rotated = 1;
  view_update_rotation();
  return 1;
}

static void zoom(int32_t dx, int32_t dy) {
  ViewState* v = &g_view;
  int along_x = abs(dx) > abs(dy);
  int32_t d = along_x ? dx : dy;
  double factor = pow(ZOOM_BASE, abs(d) * 20.0 / view_centre(along_x ? 0 : 1));
  if (d > 0) {
    v->scale *= factor;
    g_view_flags.zoomed_in = 1;
  } else {
    v->scale /= factor;
    g_view_flags.zoomed_out = 1;
  }
  view_update_decimation(1);
}

static void pan(int32_t dx, int32_t dy) {
  ViewState* v = &g_view;
  double s = 1.0 / v->scale;
  double a = dy * s, b = -dx * s;
  v->center[0] += (float)(v->cos_az * b + v->sin_az * v->cos_el * a);
  v->center[1] += (float)(-v->sin_az * b + v->cos_az * v->cos_el * a);
  v->center[2] += (float)(-v->sin_el * a);
  g_view_flags.view_rotated = 1;
}

int view_drag_view(int mode, int32_t x, int32_t y, uint32_t tick) {
  ViewDragState* d = &g_view_drag_state;
  if (view_display_off() || !view_model_exists()) return 0;
  d->tick = tick;
  int32_t dx = x - d->last[0], dy = y - d->last[1];
  if (abs(dx) + abs(dy) < DRAG_DEAD_ZONE) return 0;
  if (mode == MOUSE_VIEW_ROTATE) {
    int r = rotate(dx, dy);
    if (r == 0) return 0;
    if (r < 0) {
      d->last[0] = x, d->last[1] = y;
      return 0;
    }
  } else if (mode == MOUSE_VIEW_ZOOM) {
    zoom(dx, dy);
    d->tick = 0;
  } else if (mode == MOUSE_VIEW_PAN) {
    pan(dx, dy);
    d->tick = 0;
  } else {
    return 0;
  }
  d->last[0] = x, d->last[1] = y;
  g_view_flags.panel_skip = 1;
  g_view_flags.render_due = 1;
  return 1;
}

static const double RADIANS_PER_DEGREE = 0.017453292519943295;

static float wrap360(float a) {
  if (a >= 360.0f) a -= 360.0f;
  if (a < 0.0f) a += 360.0f;
  return a;
}

static int light_tilt(int32_t dy) {
  ViewState* v = &g_view;
  double frame = wrap360((float)(360.0 - v->azimuth_d));
  double d = v->light_azimuth - frame;
  if (d >= 180.0) d -= 360.0;
  double lx = v->light_vector[0], ly = v->light_vector[1], lz = v->light_vector[2];
  double h = sqrt(lx * lx + ly * ly);
  double across = sin(d * RADIANS_PER_DEGREE) * h;
  double radius = sqrt(lz * lz + across * across);
  if (radius == 0.0) return 0;
  v->light_frame_azimuth = frame;
  v->light_frame_along = cos(d * RADIANS_PER_DEGREE) * h;
  v->light_frame_radius = radius;
  double tilt = asin(across / radius) / RADIANS_PER_DEGREE;
  int step = (int)(abs(dy) * 36 / view_centre(1) + 0.5);
  if (step == 0) {
    v->light_frame_tilt = tilt;
    return 0;
  }
  if (dy > 0) step = -step;
  double t = tilt + ROTATE_STEP_DEGREES * step;
  if (step > 0 && t > 90.0) t = 90.0;
  if (step < 0 && t < -90.0) t = -90.0;
  if (t == tilt) return -1;
  v->light_frame_tilt = t;
  v->spin_axis = 2;
  v->spin_step = step;
  view_update_light(2);
  return 1;
}

int view_drag_light(int32_t x, int32_t y, uint32_t tick) {
  ViewDragState* d = &g_view_drag_state;
  ViewState* v = &g_view;
  if (view_display_off() || !view_model_exists()) return 0;
  d->tick = tick;
  int32_t dx = x - d->last[0], dy = y - d->last[1];
  if (abs(dx) + abs(dy) < DRAG_DEAD_ZONE) return 0;
  if (abs(dx) > abs(dy)) {
    int step = (int)(abs(dx) * 72 / view_centre(0) + 0.5);
    if (step == 0) {
      v->spin_step = 0;
      return 0;
    }
    if (dx < 0) step = -step;
    v->light_azimuth = wrap360((float)(v->light_azimuth + ROTATE_STEP_DEGREES * step));
    v->spin_axis = 1;
    v->spin_step = step;
    view_update_light(1);
  } else {
    int r = light_tilt(dy);
    if (r == 0) return 0;
    if (r < 0) {
      d->last[0] = x, d->last[1] = y;
      return 0;
    }
  }
  d->last[0] = x, d->last[1] = y;
  g_view_flags.panel_skip = 1;
  g_view_flags.render_due = 1;
  return 1;
}

enum { ZOOM_BOX_MIN = 5 };

int view_zoom_to_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t bw = abs(x1 - x0), bh = abs(y1 - y0);
  if (bw < ZOOM_BOX_MIN || bh < ZOOM_BOX_MIN || !view_model_exists()) return 0;
  const ViewRect* r = &g_view_rect;
  int32_t mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  double centre[3];
  view_screen_to_model(mx, my, centre);
  int32_t ci, cj;
  view_find_cell_at_point(mx, my, &ci, &cj);
  ViewState* v = &g_view;
  if (r->width / bw < r->height / bh) v->scale = v->scale * ((double)r->width / bw);
  else v->scale = v->scale * ((double)r->height / bh);
  view_update_decimation(1);
  g_view_flags.panel_skip = 1;
  g_view_flags.render_due = 1;
  memcpy(v->picked_point, centre, sizeof centre);
  if (ci >= 0) view_center_on_cell(ci, cj);
  else view_center_on_picked_point();
  g_view_flags.zoomed_in = 1;
  return 1;
}

// ---- picking ----

static void node_point(int32_t i, int32_t j, int32_t* x, int32_t* y) {
  const WorkModel* w = &g_work;
  size_t k = (size_t)j * w->nx + i;
  *x = w->screen_points[k];
  *y = w->screen_points[k + w->cell_count];
}

// Quad (c, r) of the decimated grid holds the point: its nearest corner.
static int quad_hit(int32_t c, int32_t r, int32_t px, int32_t py, int32_t* oi, int32_t* oj) {
  const DisplayGrid* g = &g_display_grid;
  const WorkModel* w = &g_work;
  int32_t i0 = view_node_cell(c, g->dnx, w->nx), i1 = view_node_cell(c + 1, g->dnx, w->nx);
  int32_t j0 = view_node_cell(r, g->dny, w->ny), j1 = view_node_cell(r + 1, g->dny, w->ny);
  const int32_t ci[4] = {i0, i1, i0, i1}, cj[4] = {j0, j0, j1, j1};
  int32_t sx[4], sy[4];
  int32_t x0 = 1 << 30, x1 = -(1 << 30), y0 = 1 << 30, y1 = -(1 << 30);
  for (int q = 0; q < 4; q++) {
    node_point(ci[q], cj[q], &sx[q], &sy[q]);
    if (sx[q] < x0) x0 = sx[q];
    if (sx[q] > x1) x1 = sx[q];
    if (sy[q] < y0) y0 = sy[q];
    if (sy[q] > y1) y1 = sy[q];
  }
  if (px < x0 || px > x1 || py < y0 || py > y1) return 0;
  const ViewRect* v = &g_view_rect;
  // On screen at least in part (a quad across the right edge stays pickable).
  if (x1 < g_view_area_origin.x || x0 > v->right || y1 < g_view_area_origin.y || y0 > v->bottom) return 0;
  int best = 0;
  int32_t best_d = 1 << 30;
  for (int q = 0; q < 4; q++) {
    int32_t dd = abs(sx[q] - px) + abs(sy[q] - py);
    if (dd < best_d) best_d = dd, best = q;
  }
  *oi = ci[best];
  *oj = cj[best];
  return 1;
}

void view_find_cell_at_point(int32_t px, int32_t py, int32_t* oi, int32_t* oj) {
  *oi = -1, *oj = 0;
  const ViewRect* v = &g_view_rect;
  const DisplayGrid* g = &g_display_grid;
  if (!view_model_exists() || !g_work.screen_points || g->dnx < 2 || g->dny < 2) return;
  if (px <= g_view_area_origin.x || px >= v->right || py <= g_view_area_origin.y || py >= v->bottom) return;
  const DrawOrder* ox = &g_view.draw_order[0];
  const DrawOrder* oy = &g_view.draw_order[1];
  // Nearest first: the painter's order backwards, rows outside. A run of quads whose tile's
  // screen box misses the point is passed over in one step.
  int tiles = view_tiles_ready();
  int32_t walk = -ox->direction;
  for (int32_t r = oy->clip_last;; r -= oy->direction) {
    int32_t c = ox->clip_last;
    for (;;) {
      int inside = r >= 0 && c >= 0 && r < g->dny - 1 && c < g->dnx - 1;
      if (inside && tiles && !view_tile_holds_point(c, r, px, py)) {
        int32_t t = c / VIEW_TILE_QUADS;
        c = walk < 0 ? t * VIEW_TILE_QUADS : t * VIEW_TILE_QUADS + VIEW_TILE_QUADS - 1;  // the tile's last
        if (walk < 0 ? c <= ox->clip_first : c >= ox->clip_first) break;
      } else if (inside && quad_hit(c, r, px, py, oi, oj)) {
        return;
      }
      if (c == ox->clip_first) break;
      c += walk;
    }
    if (r == oy->clip_first) break;
  }
}

void view_pick_cell_under_cursor(int32_t x, int32_t y, int32_t* i, int32_t* j) {
  ViewDragState* d = &g_view_drag_state;
  if (view_take_pick_suppression()) {  // a key the command panel sent: no pick
    *i = -1, *j = 0;
    return;
  }
  d->previous[0] = d->last[0], d->previous[1] = d->last[1];
  d->last[0] = x, d->last[1] = y;
  view_screen_to_model(x, y, g_view.picked_point);
  view_find_cell_at_point(x, y, i, j);
  g_picked_cell[0] = *i;
  g_picked_cell[1] = *j;
}

// The angles a key set take effect; the view then turns about the cell under the cursor at
// (x, y), picked with the angles the view was drawn with, or with ctrl held centres on the work
// and fits it. Without a work model only the angles change.
void view_reorient_at_cursor(int32_t x, int32_t y, int ctrl) {
  if (!view_model_exists()) {
    view_update_rotation();
    return;
  }
  g_view_flags.panel_skip = 1;
  if (ctrl) {
    view_update_rotation();
    view_center_on_work();
    view_fit_work();
    return;
  }
  int32_t i, j;
  view_pick_cell_under_cursor(x, y, &i, &j);
  view_update_rotation();
  if (i >= 0) view_center_on_cell(i, j);
}

// ---- measuring ----

double view_cell_radius(double h0, double h1, double h2, double pitch) {
  double a = h0 - h1, b = h2 - h1;
  if (a + b == 0.0) return VIEW_RADIUS_FLAT;
  double c = (2.0 * pitch * pitch + a * a + b * b) * 0.5 / (a + b);
  double d = ((2.0 * a * c - a * a) - pitch * pitch) * 0.5 / pitch;
  double r = trunc(sqrt(c * c + d * d) * 10.0 + 0.5) * 0.1;
  return c < 0.0 ? -r : r;
}

// The centre lies in the triangle's plane, equidistant from the three points: with
// u = P2 - P1, v = P3 - P1 it is P1 + s u + t v where s, t solve
//   s u.u + t u.v = u.u / 2,  s u.v + t v.v = v.v / 2.
// The plane's normal n = u x v gives three 2 x 2 projections of that system; the first whose
// determinant is clear of zero is used, and none means the points are collinear.
double view_three_point_radius(const float p1[3], const float p2[3], const double p3[3]) {
  double u[3], v[3];
  for (int k = 0; k < 3; k++) u[k] = (double)p2[k] - p1[k], v[k] = p3[k] - p1[k];
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  // The three projections of u x v are the determinants of the plane's three coordinate pairs.
  int axis = -1;
  for (int k = 2; k >= 0; k--)
    if (fabs(n[k]) > 0.001) {
      axis = k;
      break;
    }
  if (axis < 0) return VIEW_RADIUS_COLLINEAR;
  double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  double det = uu * vv - uv * uv;
  if (det == 0.0) return VIEW_RADIUS_COLLINEAR;
  double s = (0.5 * uu * vv - 0.5 * vv * uv) / det, t = (0.5 * vv * uu - 0.5 * uu * uv) / det;
  double c[3], r2 = 0.0;
  for (int k = 0; k < 3; k++) c[k] = p1[k] + s * u[k] + t * v[k];
  for (int k = 0; k < 3; k++) r2 += (p3[k] - c[k]) * (p3[k] - c[k]);
  return sqrt(r2);
}

static float height_at(int32_t i, int32_t j) { return g_work.heights[(size_t)j * g_work.nx + i]; }

static int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

static void measure_radii(int32_t i, int32_t j) {
  const WorkModel* w = &g_work;
  ViewMeasure* m = &g_view_measure;
  int32_t ci = clampi(i, 1, w->nx - 2), cj = clampi(j, 1, w->ny - 2);
  m->radius_x = view_cell_radius(height_at(ci - 1, cj), height_at(ci, cj), height_at(ci + 1, cj), w->pitch);
  m->radius_y = view_cell_radius(height_at(ci, cj - 1), height_at(ci, cj), height_at(ci, cj + 1), w->pitch);
  StrokeRecord* s = &g_strokes;
  if (s->count >= 2)
    m->radius_3pt = view_three_point_radius(s->points[s->count - 2], s->points[s->count - 1], m->traced);
  else
    m->radius_3pt = 0.0;
}

static void record_point(int mode, int32_t i, int32_t j) {
  StrokeRecord* s = &g_strokes;
  ViewMeasure* m = &g_view_measure;
  int stop = mode == MOUSE_MEASURE_2 || mode == MOUSE_MEASURE_3;
  if (s->count >= VIEW_STROKE_MAX) {
    view_reset_strokes();
    if (stop) {
      g_cut_stop_cell.cell_index = (int64_t)g_work.cell_count + 1;
      g_cut_stop_cell.hit = 0;
    }
    return;
  }
  if (!stop) {
    for (int k = 0; k < 3; k++) s->points[s->count][k] = (float)m->traced[k];
    s->pen[s->count] = 1;
  }
  if (mode == MOUSE_MEASURE && s->count > 0) {
    double d2 = 0.0;
    for (int k = 0; k < 3; k++) {
      m->delta[k] = m->traced[k] - s->points[s->count - 1][k];
      d2 += m->delta[k] * m->delta[k];
    }
    m->distance = sqrt(d2);
  } else {
    m->delta[0] = m->delta[1] = m->delta[2] = m->distance = 0.0;
  }
  if (mode == MOUSE_MEASURE) s->count++;
  s->last_cell[0] = i, s->last_cell[1] = j;
  if (stop) {
    g_cut_stop_cell.cell_index = (int64_t)j * g_work.nx + i;
    g_cut_stop_cell.picked_height = height_at(i, j);
    g_cut_stop_cell.hit = 0;
  }
}

int view_pick_measure_point(int mode, int32_t x, int32_t y) {
  if (!view_model_exists()) return VIEW_PICK_NONE;
  const WorkModel* w = &g_work;
  ViewDragState* d = &g_view_drag_state;
  int32_t i, j;
  view_pick_cell_under_cursor(x, y, &i, &j);
  if (i < 0) {
    g_picked_nc_line = VIEW_NO_LINE;
    if (mode == MOUSE_MEASURE_2 || mode == MOUSE_MEASURE_3)
      g_cut_stop_cell.cell_index = (int64_t)w->cell_count + 1;
    return VIEW_PICK_NONE;
  }
  size_t k = (size_t)j * w->nx + i;
  d->line_layer = w->line_numbers != nullptr;
  if (w->line_numbers) g_picked_nc_line = w->line_numbers[k];
  if (mode == MOUSE_NC_SEARCH && w->line_numbers && g_view_options.sound) app_play_sound(SOUND_TOUCH, SOUND_ONCE);
  ViewMeasure* m = &g_view_measure;
  const double* wo = g_nc_modal.work_offset;
  double p[3] = {i * w->pitch + w->origin_x - wo[0], j * w->pitch + w->origin_y - wo[1], w->heights[k] - wo[2]};
  const StrokeRecord* s = &g_strokes;
  if (s->count > 0 && (float)p[0] == s->points[s->count - 1][0] && (float)p[1] == s->points[s->count - 1][1] &&
      (float)p[2] == s->points[s->count - 1][2]) {
    memcpy(m->traced, p, sizeof p);
    return VIEW_PICK_SAME;
  }
  memcpy(m->traced, p, sizeof p);
  if (mode == MOUSE_MEASURE) measure_radii(i, j);
  record_point(mode, i, j);
  return VIEW_PICK_NEW;
}
