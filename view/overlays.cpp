// overlays.cpp - points of the axis triad, the origin marks, the block path and the work box.
//
// Block path points are in the grid's frame: NC coordinates plus the active work offset, minus
// the work origin in X and Y; the tool-tip path also takes the tip shift off the tool axis.
// An arc is cut into chords of about one move pitch, but never more than two chords per pixel
// of its length on screen, so a long arc at a fine pitch cannot stall a path run; a NURBS curve
// is cut span by span the way the runs step it, under the same cap.
#include "view/overlays.h"

#include <math.h>
#include <string.h>

#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/nurbs.h"
#include "nc/interpreter.h"
#include "shell/plugins.h"
#include "view/run_drawing.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "work/work_model.h"

ViewOriginMarks g_view_marks;

enum { TRIAD_INSET = 40, TRIAD_LENGTH = 30, TRIAD_LETTER_GAP = 6, MARK_PIXELS = 30 };
enum { ARC_MIN_CHORDS = 3, ARC_CHORDS_PER_PIXEL = 2 };

static void set_pt(int32_t* p, double x, double y) {
  p[0] = (int32_t)x;
  p[1] = (int32_t)y;
}

void view_triad_shape(ViewTriadShape* s) {
  const ViewState* v = &g_view;
  int32_t bx = g_view_area_origin.x + TRIAD_INSET, by = g_view_rect.bottom - TRIAD_INSET;
  const double L = TRIAD_LENGTH;
  int32_t d[3][2] = {{(int32_t)(L * v->cos_az), -(int32_t)(L * v->sin_az * v->cos_el)},
                     {-(int32_t)(L * v->sin_az), -(int32_t)(L * v->cos_az * v->cos_el)},
                     {0, (int32_t)(L * v->sin_el)}};
  s->base[0] = bx, s->base[1] = by;
  double centre[3][2];
  for (int k = 0; k < 3; k++) {
    s->tip[k][0] = bx + d[k][0];
    s->tip[k][1] = by + d[k][1];
    double len = sqrt((double)d[k][0] * d[k][0] + (double)d[k][1] * d[k][1]);
    double ux = len > 0.0 ? d[k][0] / len : 0.0, uy = len > 0.0 ? d[k][1] / len : 0.0;
    if (k == 2) ux = 0.0, uy = d[2][1] < 0 ? -1.0 : 1.0;
    centre[k][0] = s->tip[k][0] + TRIAD_LETTER_GAP * ux;
    centre[k][1] = s->tip[k][1] + TRIAD_LETTER_GAP * uy;
  }
  double A = centre[0][0], B = centre[0][1];
  set_pt(s->x1[0], A - 3, B - 3), set_pt(s->x1[1], A + 4, B + 4);
  set_pt(s->x2[0], A + 3, B - 3), set_pt(s->x2[1], A - 4, B + 4);
  A = centre[1][0], B = centre[1][1];
  set_pt(s->y1[0], A - 3, B - 3), set_pt(s->y1[1], A, B), set_pt(s->y1[2], A, B + 4);
  set_pt(s->y2[0], A, B), set_pt(s->y2[1], A + 4, B - 4);
  A = centre[2][0], B = centre[2][1];
  set_pt(s->z[0], A - 3, B - 3), set_pt(s->z[1], A + 3, B - 3);
  set_pt(s->z[2], A - 3, B + 3), set_pt(s->z[3], A + 4, B + 3);
}

static void project4(int16_t out[4][2], double x, double y, double z, double L) {
  view_project_point(x, y, z, &out[0][0], &out[0][1]);
  view_project_point(x + L, y, z, &out[1][0], &out[1][1]);
  view_project_point(x, y + L, z, &out[2][0], &out[2][1]);
  view_project_point(x, y, z + L, &out[3][0], &out[3][1]);
}

void view_compute_origin_marks(const double tool_position[3]) {
  if (view_display_off()) return;
  ViewOriginMarks* m = &g_view_marks;
  const double* wo = g_nc_modal.work_offset;
  double L = MARK_PIXELS / g_view.scale;
  double ox = g_work.origin_x, oy = g_work.origin_y;
  project4(m->program, -ox, -oy, 0.0, L);
  m->work_offset_zero = wo[0] == 0.0 && wo[1] == 0.0 && wo[2] == 0.0;
  if (m->work_offset_zero) memcpy(m->work, m->program, sizeof m->work);
  else project4(m->work, wo[0] - ox, wo[1] - oy, wo[2], L);
  view_project_point(tool_position[0] + wo[0] - ox, tool_position[1] + wo[1] - oy,
                     tool_position[2] + wo[2], &m->tool[0], &m->tool[1]);
}

// ---- block path ----

static int tool_axis(void) {
  int t = g_controller.axis_slots[2];
  return t >= 0 && t <= 2 ? t : 2;
}

// An NC point into the grid's frame, by the path's tip rule.
static void path_point(const double p[3], double out[3]) {
  const double* wo = g_nc_modal.work_offset;
  out[0] = p[0] + wo[0] - g_work.origin_x;
  out[1] = p[1] + wo[1] - g_work.origin_y;
  out[2] = p[2] + wo[2];
  if (!g_view_run.point_path) out[tool_axis()] -= (double)g_active_tool.shift;
}

int32_t view_arc_chord_count(double length, double move_pitch, double pixels) {
  double n = move_pitch > 0.0 ? floor(length / move_pitch + 0.5) : (double)ARC_MIN_CHORDS;
  double cap = ceil(ARC_CHORDS_PER_PIXEL * (pixels > 0.0 ? pixels : 0.0));
  if (n > cap) n = cap;
  if (!(n >= ARC_MIN_CHORDS)) n = ARC_MIN_CHORDS;  // NaN too
  if (n > 1e7) n = 1e7;
  return (int32_t)n;
}

void view_point_on_arc3d(const double base[3], const double V1[3], const double V2[3],
                         const double V3[3], double a, double b, double c, double m, double out[3]) {
  double w[3], len = 0.0;
  for (int i = 0; i < 3; i++) w[i] = b * V1[i] + c * V2[i], len += w[i] * w[i];
  if (len == 0.0) return;
  len = sqrt(len);
  for (int i = 0; i < 3; i++) out[i] = base[i] + m * V3[i] + a * w[i] / len;
}

static void add_path_point(ViewPath* path, const double p[3]) {
  if (path->count >= path->capacity) return;
  path_point(p, path->points[path->count]);
  path->count++;
}

// ---- NURBS curve ----

// Pieces of span i: its share of the move pitch, but at most two per pixel of its length on
// screen (a fine pitch gives no finer picture, only a slower one).
static int32_t nurbs_span_pieces(int i) {
  int32_t m = nc_nurbs_span_pieces(i, g_work.move_pitch);
  double cap = ceil(ARC_CHORDS_PER_PIXEL * nc_nurbs_span_length(i) * g_view.scale);
  if (cap < 1.0) cap = 1.0;
  return m > cap ? (int32_t)cap : m;
}

// The NURBS curve in the buffer as the block's path, which the view draws as one polyline with
// the path pen: span by span, each span's first point only for the first span drawn (it is the
// end of the one before). A curve with more pieces than the path has room for is drawn with
// proportionally fewer, so that it always reaches its end.
static void nc_draw_nurbs_path(ViewPath* path) {
  const NurbsCurve* c = &g_nurbs;
  if (!c->allocated) return;
  double total = 0.0;
  for (int i = c->order - 1; i < c->point_count; i++)
    if (nc_nurbs_span_used(i)) total += nurbs_span_pieces(i);
  double room = path->capacity - 1, share = total > room ? room / total : 1.0;
  int tip_path = !g_view_run.point_path, first = 1;
  for (int i = c->order - 1; i < c->point_count; i++) {
    if (!nc_nurbs_span_used(i)) continue;
    int32_t m = (int32_t)(nurbs_span_pieces(i) * share);
    if (m < 1) m = 1;
    for (int32_t s = first ? 0 : 1; s <= m && path->count < path->capacity; s++) {
      double* p = path->points[path->count++];
      nc_nurbs_drawing_point(i, nc_nurbs_piece_parameter(i, s, m), tip_path, p);
      p[0] -= g_work.origin_x;
      p[1] -= g_work.origin_y;
    }
    first = 0;
  }
}

static void arc_points(const NcMove* mv, ViewPath* path) {
  const NcModalState* m = &g_nc_modal;
  const int* ax = m->plane_axes;
  int tilted = m->rotation_mode != ROTATION_OFF;
  double rise = mv->exec_end[ax[2]] - mv->exec_start[ax[2]];
  double axial = tilted ? mv->axial_length : rise;
  double length = sqrt(mv->arc_length * mv->arc_length + axial * axial);
  int32_t n = view_arc_chord_count(length, g_work.move_pitch, length * g_view.scale);
  if (n > path->capacity - 1) n = path->capacity - 1;
  add_path_point(path, mv->exec_start);
  const double* u = mv->start_vector;
  for (int32_t i = 1; i <= n; i++) {
    double f = (double)i / n;
    double theta = i * mv->sweep / n;
    if (mv->kind == NC_ARC_CW) theta = -theta;
    double r = (1.0 - f) * mv->start_radius + f * mv->end_radius;
    double c = cos(theta), s = sin(theta), p[3];
    if (i == n) {
      memcpy(p, mv->exec_end, sizeof p);
    } else if (!tilted) {
      int a1 = ax[0], a2 = ax[1];
      p[a1] = mv->exec_centre[a1] + r * (c * u[a1] - s * u[a2]);
      p[a2] = mv->exec_centre[a2] + r * (s * u[a1] + c * u[a2]);
      p[ax[2]] = mv->exec_start[ax[2]] + f * rise;
    } else {
      memcpy(p, mv->exec_centre, sizeof p);
      view_point_on_arc3d(mv->exec_centre, u, mv->start_tangent, mv->arc_normal, r, c, s,
                          mv->axial_length * f, p);
    }
    add_path_point(path, p);
  }
}

int view_block_path(const NcMove* mv, ViewPath* path) {
  path->count = 0;
  path->style = VIEW_PATH_NONE;
  if (path->capacity < 2) return VIEW_PATH_NONE;
  int hide = g_view_run.hide_rapid_paths;
  switch (mv->kind) {
    case NC_RAPID:
    case NC_LINEAR: {
      int rapid_like = mv->kind == NC_RAPID || !(mv->feed < VIEW_RAPID_FEED_SENTINEL);
      if (rapid_like && hide) return VIEW_PATH_NONE;
      add_path_point(path, mv->exec_start);
      add_path_point(path, mv->exec_end);
      path->style = mv->kind == NC_RAPID ? VIEW_PATH_DOTTED : rapid_like ? VIEW_PATH_DASHDOT : VIEW_PATH_SOLID;
      break;
    }
    case NC_ARC_CW:
    case NC_ARC_CCW:
      arc_points(mv, path);
      path->style = VIEW_PATH_SOLID;
      break;
    case NC_NURBS:
      nc_draw_nurbs_path(path);
      path->style = path->count >= 2 ? VIEW_PATH_NURBS : VIEW_PATH_NONE;
      break;
    default:
      break;
  }
  return path->style;
}

void view_work_box_points(int32_t points[8][2]) {
  const WorkModel* w = &g_work;
  double xm = (w->nx - 1) * w->pitch, ym = (w->ny - 1) * w->pitch;
  const double X[4] = {0.0, xm, xm, 0.0}, Y[4] = {0.0, 0.0, ym, ym};
  for (int c = 0; c < 4; c++) {
    view_project_point_int(X[c], Y[c], w->bottom_z, &points[c][0], &points[c][1]);
    view_project_point_int(X[c], Y[c], w->top_z, &points[4 + c][0], &points[4 + c][1]);
  }
}

int view_reader_path_pens(int reader, int type) {
  if (reader < 0 || reader >= g_plugins.reader_count || reader >= PLUGIN_MAX_SLOTS) return -1;
  const PluginReaderSlot* r = &g_plugins.readers[reader];
  if (!r->handle || type < 0 || type >= PLUGIN_MAX_PATH_TYPES || type >= r->path_types) return -1;
  return VIEW_PENS_READER + reader * PLUGIN_MAX_PATH_TYPES + type;
}
