// overlays_gui.cpp - draws the axis triad, the origin marks, the block path and the work box.
#include <windows.h>

#include "nc/interpreter.h"
#include "shell/plugins.h"
#include "view/canvas_gui.h"
#include "view/gdi_objects_gui.h"
#include "view/overlays.h"
#include "view/projection.h"
#include "view/run_drawing.h"
#include "view/view.h"

// Room for the chords of one arc: two per pixel of a path across a large screen many times.
enum { PATH_POINTS_MAX = 65536 };

// Kept static because 65536 points of three doubles take about 1.5 MB, more than a default thread
// stack holds. Each draw overwrites both buffers, so paths must be drawn one at a time.
static double g_path_points[PATH_POINTS_MAX][3];
static POINT g_path_screen[PATH_POINTS_MAX];
// Set only once a path has been projected in full, so it matches the contents of g_path_screen
// even after a block that draws nothing.
static int g_path_drawn;  // points of the last path drawn in g_path_screen

// Copies the points into GDI's own type. Callers pass 2 to 4 points, within the eight that q
// holds.
static void polyline(HDC dc, const int32_t (*p)[2], int n) {
  POINT q[8];
  for (int i = 0; i < n && i < 8; i++) q[i].x = p[i][0], q[i].y = p[i][1];
  Polyline(dc, q, n);
}

static void line16(HDC dc, const int16_t* a, const int16_t* b) {
  POINT q[2] = {{a[0], a[1]}, {b[0], b[1]}};
  Polyline(dc, q, 2);
}

void view_draw_origin_marks(void* target) {
  HDC dc = (HDC)target;
  if (!dc || view_display_off()) return;
  // Runs ahead of the option test below, so g_view_marks follows the current position even while
  // the axes are switched off.
  view_compute_origin_marks(g_nc_modal.current_position);
  if (!view_model_exists() || !g_view_options.basic_axis) return;
  const ViewOriginMarks* m = &g_view_marks;
  SelectObject(dc, view_pen(PEN_GREEN));
  for (int k = 1; k < 4; k++) line16(dc, m->program[0], m->program[k]);
  // With no work offset the red axes lie exactly on the green ones; a dotted pen with transparent
  // gaps lets the green show through. Otherwise they stand apart and are drawn solid.
  int old_mode = SetBkMode(dc, m->work_offset_zero ? TRANSPARENT : OPAQUE);
  SelectObject(dc, view_pen(m->work_offset_zero ? PEN_RED_DOT : PEN_RED));
  for (int k = 1; k < 4; k++) line16(dc, m->work[0], m->work[k]);
  SetBkMode(dc, old_mode);
  SelectObject(dc, view_pen(PEN_RED));
  int16_t x = m->tool[0], y = m->tool[1];
  // Polyline leaves out its end pixel, so -2 to +3 gives five pixels centred on the tool with a
  // one-pixel pen.
  POINT h[2] = {{x - 2, y}, {x + 3, y}}, v[2] = {{x, y - 2}, {x, y + 3}};
  Polyline(dc, h, 2);
  Polyline(dc, v, 2);
}

void view_draw_axis_triad_on(void* target) {
  HDC dc = (HDC)target;
  if (!dc || view_display_off()) return;
  ViewTriadShape s;
  view_triad_shape(&s);
  view_select_view_clip(dc, 1);
  SelectObject(dc, view_pen(PEN_RED));
  for (int k = 0; k < 3; k++) {
    const int32_t arrow[2][2] = {{s.base[0], s.base[1]}, {s.tip[k][0], s.tip[k][1]}};
    polyline(dc, arrow, 2);
  }
  polyline(dc, s.x1, 2);
  polyline(dc, s.x2, 2);
  polyline(dc, s.y1, 3);
  polyline(dc, s.y2, 2);
  polyline(dc, s.z, 4);
  // Drawn before the clip is lifted, as the marks set no clip of their own and leave a red pen
  // selected.
  view_draw_origin_marks(dc);
  view_select_view_clip(dc, 0);
  // The stock pen takes the view's pen out of the DC, since GDI cannot properly delete a pen that
  // is still selected.
  SelectObject(dc, GetStockObject(NULL_PEN));
}

void view_draw_axis_triad(void) { view_draw_axis_triad_on(view_drawing_dc()); }

// Rows are pen sets 0 to 2. Columns follow path_pen's style order, which differs from the values
// of ViewPathStyle.
static const int PATH_PENS[3][3] = {
    {PEN_CUT_PATH, PEN_CUT_PATH_DOT, PEN_CUT_PATH_DASHDOT},
    {PEN_TOP_PATH, PEN_TOP_PATH_DOT, PEN_TOP_PATH_DASHDOT},
    {PEN_CONTROL_PATH, PEN_CONTROL_PATH_DOT, PEN_CONTROL_PATH_DASHDOT},
};

// The pen of a set and a style (0 solid, 1 dotted, 2 dash-dot); a reader's set whose pens do
// not exist draws in the top-path pens.
static HPEN path_pen(int pens, int style) {
  if (pens >= VIEW_PENS_READER) {
    // Undoes the packing of view_reader_path_pens: reader 2, type 1 arrives as 2 *
    // PLUGIN_MAX_PATH_TYPES + 1, and the division and remainder give back 2 and 1.
    int k = pens - VIEW_PENS_READER;
    HPEN pen = view_reader_pen(k / PLUGIN_MAX_PATH_TYPES, k % PLUGIN_MAX_PATH_TYPES, style);
    if (pen) return pen;
    pens = VIEW_PENS_TOP;
  }
  // Catches the -1 that view_reader_path_pens returns for an unusable reader or type.
  if (pens < 0 || pens > 2) pens = VIEW_PENS_CUT;
  return view_pen(PATH_PENS[pens][style]);
}

void view_draw_block_path(int pens) {
  HDC dc = (HDC)view_drawing_dc();
  if (!dc || view_display_off()) return;
  ViewPath path = {VIEW_PATH_NONE, 0, g_path_points, PATH_POINTS_MAX};
  int style = view_block_path(&g_nc_move, &path);
  // A hidden rapid or a motionless block leaves here, and view_drawn_path goes on reporting the
  // path before it.
  if (path.count < 2) return;
  for (int i = 0; i < path.count; i++) {
    int32_t x, y;
    view_project_point_int(path.points[i][0], path.points[i][1], path.points[i][2], &x, &y);
    g_path_screen[i].x = x, g_path_screen[i].y = y;
  }
  g_path_drawn = path.count;
  view_select_view_clip(dc, 1);
  int old_mode = SetBkMode(dc, TRANSPARENT);
  // Feed moves, arcs and NURBS curves all take the solid column.
  int pen = style == VIEW_PATH_DOTTED ? 1 : style == VIEW_PATH_DASHDOT ? 2 : 0;
  SelectObject(dc, path_pen(pens, pen));
  Polyline(dc, g_path_screen, path.count);
  if (g_view_options.construction_point) {
    SelectObject(dc, view_pen(PEN_CONSTRUCTION));
    if (style == VIEW_PATH_NURBS) {  // the curve's first point: a box with one diagonal
      POINT f = g_path_screen[0];
      // Five points close the box; the sixth runs from its first corner to the opposite one.
      POINT q[6] = {{f.x - 1, f.y - 1}, {f.x - 1, f.y + 1}, {f.x + 1, f.y + 1},
                    {f.x + 1, f.y - 1}, {f.x - 1, f.y - 1}, {f.x + 1, f.y + 1}};
      Polyline(dc, q, 6);
    }
    POINT e = g_path_screen[path.count - 1];
    POINT sq[5] = {{e.x - 1, e.y - 1}, {e.x + 1, e.y - 1}, {e.x + 1, e.y + 1}, {e.x - 1, e.y + 1}, {e.x - 1, e.y - 1}};
    Polyline(dc, sq, 5);
  }
  // SetBkMode returns 0 on failure, which is no valid mode, so anything but TRANSPARENT is
  // restored as OPAQUE.
  SetBkMode(dc, old_mode == TRANSPARENT ? TRANSPARENT : OPAQUE);
  view_select_view_clip(dc, 0);
  SelectObject(dc, GetStockObject(NULL_PEN));
}

// Returns the full point count even when it exceeds max; out receives no more than max points, so
// a caller must limit its reading to the smaller number.
int view_drawn_path(int32_t (*out)[2], int max) {
  for (int i = 0; i < g_path_drawn && i < max; i++) out[i][0] = g_path_screen[i].x, out[i][1] = g_path_screen[i].y;
  return g_path_drawn;
}

void view_draw_work_box(void* target) {
  HDC dc = (HDC)target;
  if (!dc || view_display_off() || !view_model_exists()) return;
  int32_t c[8][2];
  view_work_box_points(c);
  view_select_view_clip(dc, 1);  // a box larger than the view stays off the panel
  SelectObject(dc, view_pen(PEN_RED_DOT_WIDE));
  // Level 0 is the bottom face, corners 0 to 3, and level 1 the top face, corners 4 to 7.
  for (int level = 0; level < 2; level++) {
    POINT q[5];
    for (int k = 0; k < 4; k++) q[k].x = c[level * 4 + k][0], q[k].y = c[level * 4 + k][1];
    q[4] = q[0];
    Polyline(dc, q, 5);
  }
  // Corner 4 + k lies above corner k, so these are the four upright edges.
  for (int k = 0; k < 4; k++) {
    POINT e[2] = {{c[k][0], c[k][1]}, {c[4 + k][0], c[4 + k][1]}};
    Polyline(dc, e, 2);
  }
  view_select_view_clip(dc, 0);
  SelectObject(dc, GetStockObject(NULL_PEN));
}

void view_draw_light_marker(void* target, int wide) {
  HDC dc = (HDC)target;
  // The negated test turns away a NaN scale as well as zero, before the division below.
  if (!dc || view_display_off() || !(g_view.scale > 0.0)) return;
  // Half the view height in model units: 600 pixels at scale 2 give L = 150, so with a light
  // vector of length 1 the line runs from 50 to 150 units off the centre.
  double L = (g_view_rect.height / g_view.scale) * 0.5;
  const double* c = g_view.center;
  const double* l = g_view.light_vector;
  int32_t x0, y0, x1, y1;
  view_project_point_int(c[0] + L / 3 * l[0], c[1] + L / 3 * l[1], c[2] + L / 3 * l[2], &x0, &y0);
  view_project_point_int(c[0] + L * l[0], c[1] + L * l[1], c[2] + L * l[2], &x1, &y1);
  view_select_view_clip(dc, 1);
  int old_mode = SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, view_pen(wide ? PEN_RED_DOT_WIDE : PEN_RED_DOT));
  POINT q[2] = {{x0, y0}, {x1, y1}};
  Polyline(dc, q, 2);
  SetBkMode(dc, old_mode);
  view_select_view_clip(dc, 0);
  SelectObject(dc, GetStockObject(NULL_PEN));
}
