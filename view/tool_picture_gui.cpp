// tool_picture_gui.cpp - draws the projected tool over the work and moves it.
//
// The generator lines (up to 46 x 36) go out as one PolyPolyline per pen; a tool move first
// copies the area of the previous picture back from the back buffer, which also brings any
// deferred work update to the screen.
#include <windows.h>

#include "definitions/tools.h"
#include "view/canvas_gui.h"
#include "view/gdi_objects_gui.h"
#include "view/run_drawing.h"
#include "view/tool_picture.h"
#include "view/view.h"

enum { TOOL_SEGMENTS_MAX = (TOOL_PROFILE_MAX - 1) * TOOL_RING_POINTS };

static POINT g_lines[3][TOOL_SEGMENTS_MAX * 2];
static DWORD g_line_counts[3][TOOL_SEGMENTS_MAX];

static const int PEN_OF[3] = {PEN_TOOL_TOP, PEN_TOOL_SIDE, PEN_ARBOR};

void view_free_tool_tables(void) { g_tool_picture.defined = 0; }

static POINT ring_point(const ToolPicture* t, int j, int k) {
  int n = j * TOOL_RING_POINTS + k;
  POINT p = {t->sx[n], t->sy[n]};
  return p;
}

// Generator lines: for each angle, one polyline through the profile points of each run of
// segments that share a pen (a run and the next share their end point). 36 polylines per run
// instead of one line per segment: GDI's per-line cost, not the pixels, dominates under Wine.
static void draw_generators(HDC dc, const ToolPicture* t) {
  int used[3] = {0, 0, 0}, runs[3] = {0, 0, 0};
  int j = t->first_segment;
  while (j + 1 < t->count) {
    int pen = view_tool_segment_pen(j);
    int end = j + 1;
    while (end + 1 < t->count && view_tool_segment_pen(end) == pen) end++;
    for (int k = 0; k < TOOL_RING_POINTS; k++) {
      POINT* p = &g_lines[pen][used[pen]];
      for (int q = j; q <= end; q++) *p++ = ring_point(t, q, k);
      used[pen] += end - j + 1;
      g_line_counts[pen][runs[pen]++] = (DWORD)(end - j + 1);
    }
    j = end;
  }
  for (int pen = 0; pen < 3; pen++) {
    if (!runs[pen]) continue;
    SelectObject(dc, view_pen(PEN_OF[pen]));
    PolyPolyline(dc, g_lines[pen], g_line_counts[pen], runs[pen]);
  }
}

static void draw_ring(HDC dc, const ToolPicture* t, int j, int top_view) {
  if (top_view) {
    int c = (int)(t->r[j] * g_view.scale + 0.5);
    int x = t->axis_x[j], y = t->axis_y[j];
    Arc(dc, x - c, y - c, x + c + 1, y + c + 1, x + c, y, x + c, y);
    return;
  }
  POINT p[TOOL_RING_POINTS + 1];
  for (int k = 0; k < TOOL_RING_POINTS; k++) p[k] = ring_point(t, j, k);
  p[TOOL_RING_POINTS] = p[0];
  Polyline(dc, p, TOOL_RING_POINTS + 1);
}

static void draw_rings(HDC dc, const ToolPicture* t) {
  int top_view = g_view.elevation_d == 0.0;
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SelectObject(dc, view_pen(PEN_TOOL_SIDE));
  draw_ring(dc, t, t->blade_count - 1, top_view);
  if (!t->holder) return;
  SelectObject(dc, view_pen(PEN_ARBOR));
  for (int j = t->tool_count; j < t->count; j++) draw_ring(dc, t, j, top_view);
}

static void draw_attachment(HDC dc, const ToolPicture* t) {
  if (!t->attach_steps) return;
  SelectObject(dc, view_pen(PEN_ATTACHMENT));
  for (int i = 0; i < t->attach_steps; i++) {
    POINT b[5], u[5];
    for (int c = 0; c < 4; c++) {
      b[c].x = t->attach[i][c][0], b[c].y = t->attach[i][c][1];
      u[c].x = t->attach[i][4 + c][0], u[c].y = t->attach[i][4 + c][1];
    }
    b[4] = b[0];
    u[4] = u[0];
    Polyline(dc, b, 5);
    Polyline(dc, u, 5);
    for (int c = 0; c < 4; c++) {
      POINT e[2] = {b[c], u[c]};
      Polyline(dc, e, 2);
    }
  }
}

static void draw_tool_into(HDC dc) {
  const ToolPicture* t = &g_tool_picture;
  if (!dc || !t->defined || view_display_off()) return;
  view_select_view_clip(dc, 1);
  draw_generators(dc, t);
  draw_rings(dc, t);
  draw_attachment(dc, t);
  view_select_view_clip(dc, 0);
  SelectObject(dc, GetStockObject(NULL_PEN));
  view_tool_screen_bounds();
}

void view_draw_tool_on(void* dc) { draw_tool_into((HDC)dc); }

void view_draw_tool(void) { draw_tool_into((HDC)view_drawing_dc()); }

// Copies the pending rectangle (clamped to the view, bottom widened by 2) back and empties it.
static void restore_pending(HDC dc) {
  ViewPendingRect* p = &g_view_pending;
  HDC back = (HDC)view_back_dc();
  const ViewRect* v = &g_view_rect;
  int x0 = p->min_x < v->left ? v->left : p->min_x;
  int y0 = p->min_y < v->top ? v->top : p->min_y;
  int x1 = p->max_x > v->right ? v->right : p->max_x;
  int y1 = p->max_y + 2 > v->bottom ? v->bottom : p->max_y + 2;
  if (back && x1 > x0 && y1 > y0) BitBlt(dc, x0, y0, x1 - x0, y1 - y0, back, x0, y0, SRCCOPY);
  p->min_x = p->min_y = 999999;
  p->max_x = p->max_y = -999999;
}

void view_show_tool_at(const double* position) {
  HDC dc = (HDC)view_drawing_dc();
  if (view_display_off() || !g_tool_picture.defined || !dc) {
    view_project_tool(position);
    return;
  }
  view_project_tool(position);
  restore_pending(dc);
  draw_tool_into(dc);
}
