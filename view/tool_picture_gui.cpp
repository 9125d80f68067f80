// tool_picture_gui.cpp - draws the projected tool over the work and moves it.
//
// The picture's rectangle is copied into a scratch 32-bit DIB (from the back buffer when the
// tool moves, from the target itself otherwise), its lines (up to 46 x 36 generators, the rings,
// the attachment squares) are set there pixel by pixel, and the rectangle goes back in one
// BitBlt. GDI's fixed cost per line, not the pixels, is what a tool picture of 1,600 short lines
// costs under Wine; the top view's circles are still GDI arcs, drawn into the scratch DC.
// Lines follow GDI's rule for cosmetic pens: Bresenham steps, the last pixel left out, clipped
// to the view (the picture's rectangle is clamped to it).
//
// A tool move first copies the area of the previous picture back from the back buffer, which
// also brings any deferred work update to the screen.
#include <windows.h>

#include <stdlib.h>

#include "definitions/tools.h"
#include "view/canvas_gui.h"
#include "view/gdi_objects_gui.h"
#include "view/run_drawing.h"
#include "view/tool_picture.h"
#include "view/view.h"

static const int PEN_OF[3] = {PEN_TOOL_TOP, PEN_TOOL_SIDE, PEN_ARBOR};

// ---- the scratch DIB ----

struct ToolScratch {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old_bitmap;
  uint32_t* bits;  // top-down rows of width pixels, 0x00RRGGBB
  int width, height;
};
static ToolScratch g_scratch;

static void free_scratch(void) {
  ToolScratch* s = &g_scratch;
  if (s->dc) {
    SelectObject(s->dc, s->old_bitmap);
    DeleteDC(s->dc);
  }
  if (s->bitmap) DeleteObject(s->bitmap);
  *s = ToolScratch{};
}

// A scratch DIB covering client pixels [0, width) x [0, height); 0 when none can be made.
static int ensure_scratch(int width, int height) {
  ToolScratch* s = &g_scratch;
  if (s->dc && s->width >= width && s->height >= height) return 1;
  free_scratch();
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  s->bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  s->dc = CreateCompatibleDC(nullptr);
  if (!s->bitmap || !s->dc || !bits) {
    if (s->dc) DeleteDC(s->dc);
    if (s->bitmap) DeleteObject(s->bitmap);
    *s = ToolScratch{};
    return 0;
  }
  s->old_bitmap = SelectObject(s->dc, s->bitmap);
  s->bits = (uint32_t*)bits;
  s->width = width, s->height = height;
  return 1;
}

void view_free_tool_tables(void) {
  g_tool_picture.defined = 0;
  free_scratch();
}

// ---- lines into the scratch ----

struct ToolRaster {
  uint32_t* bits;
  int stride;
  int x0, y0, x1, y1;  // the clip: [x0, x1) x [y0, y1)
  uint32_t ink;
};

static uint32_t ink_of_pen(int pen) {
  LOGPEN lp;
  if (!GetObjectA(view_pen(pen), sizeof lp, &lp)) return 0;
  return (uint32_t)GetRValue(lp.lopnColor) << 16 | (uint32_t)GetGValue(lp.lopnColor) << 8 | GetBValue(lp.lopnColor);
}

// Octants of a line from its start, screen y growing downwards: 1 and 2 go right and down (1 the
// flatter), 3 and 4 left and down (4 the flatter), 5 and 6 left and up, 7 and 8 right and up.
static int octant_of(int dx, int dy) {
  if (dy > 0) return dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3);
  return dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7);
}

// A line from a to b without b itself (a polyline's next segment starts there), by GDI's rule
// for cosmetic pens: one pixel per step along the major axis, a step along the minor axis when
// the midpoint error is positive; exact ties step in octants 3, 5, 6 and 8 only, so that a line
// and its reverse cover the same pixels. Pixels outside the clip are skipped, not the line
// moved, so that the visible part is the same as the whole line's.
static void raster_line(const ToolRaster* r, int ax, int ay, int bx, int by) {
  int dx = bx - ax, dy = by - ay;
  if (!dx && !dy) return;
  int oct = octant_of(dx, dy);
  int bias = oct == 3 || oct == 5 || oct == 6 || oct == 8;
  int x_major = oct == 1 || oct == 4 || oct == 5 || oct == 8;
  int major = x_major ? abs(dx) : abs(dy), minor = x_major ? abs(dy) : abs(dx);
  int xs = dx > 0 ? 1 : -1, ys = dy > 0 ? 1 : -1;
  int major_x = x_major ? xs : 0, major_y = x_major ? 0 : ys;
  int minor_x = x_major ? 0 : xs, minor_y = x_major ? ys : 0;
  int inside = ax >= r->x0 && bx >= r->x0 && ax < r->x1 && bx < r->x1 && ay >= r->y0 && by >= r->y0 &&
               ay < r->y1 && by < r->y1;
  int err = 2 * minor - major;
  for (int n = 0; n < major; n++) {
    if (inside || (ax >= r->x0 && ax < r->x1 && ay >= r->y0 && ay < r->y1)) r->bits[ay * r->stride + ax] = r->ink;
    if (err + bias > 0) {
      ax += minor_x, ay += minor_y;
      err += 2 * (minor - major);
    } else {
      err += 2 * minor;
    }
    ax += major_x, ay += major_y;
  }
}

static POINT ring_point(const ToolPicture* t, int j, int k) {
  int n = j * TOOL_RING_POINTS + k;
  POINT p = {t->sx[n], t->sy[n]};
  return p;
}

static void raster_segment(const ToolRaster* r, POINT a, POINT b) { raster_line(r, a.x, a.y, b.x, b.y); }

// Generator lines: for each angle the segments between consecutive profile points, in the pen
// of their segment (the top, side and arbor pens in turn up the profile).
static void draw_generators(ToolRaster* r, const ToolPicture* t) {
  uint32_t ink[3] = {ink_of_pen(PEN_OF[0]), ink_of_pen(PEN_OF[1]), ink_of_pen(PEN_OF[2])};
  for (int j = t->first_segment; j + 1 < t->count; j++) {
    r->ink = ink[view_tool_segment_pen(j)];
    for (int k = 0; k < TOOL_RING_POINTS; k++) raster_segment(r, ring_point(t, j, k), ring_point(t, j + 1, k));
  }
}

// A ring in a side view: the closed 36-gon; in the top view: GDI's circle of radius r.
static void draw_ring(ToolRaster* r, HDC dc, const ToolPicture* t, int j, int top_view) {
  if (top_view) {
    int c = (int)(t->r[j] * g_view.scale + 0.5);
    int x = t->axis_x[j], y = t->axis_y[j];
    Arc(dc, x - c, y - c, x + c + 1, y + c + 1, x + c, y, x + c, y);
    return;
  }
  for (int k = 0; k < TOOL_RING_POINTS; k++)
    raster_segment(r, ring_point(t, j, k), ring_point(t, j, (k + 1) % TOOL_RING_POINTS));
}

static void draw_rings(ToolRaster* r, HDC dc, const ToolPicture* t) {
  int top_view = g_view.elevation_d == 0.0;
  if (top_view) {
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, view_pen(PEN_TOOL_SIDE));
  }
  r->ink = ink_of_pen(PEN_TOOL_SIDE);
  draw_ring(r, dc, t, t->blade_count - 1, top_view);
  if (t->holder) {
    if (top_view) SelectObject(dc, view_pen(PEN_ARBOR));
    r->ink = ink_of_pen(PEN_ARBOR);
    for (int j = t->tool_count; j < t->count; j++) draw_ring(r, dc, t, j, top_view);
  }
  if (top_view) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    GdiFlush();  // the arcs are in the bits before the next lines
  }
}

static void draw_attachment(ToolRaster* r, const ToolPicture* t) {
  if (!t->attach_steps) return;
  r->ink = ink_of_pen(PEN_ATTACHMENT);
  for (int i = 0; i < t->attach_steps; i++) {
    POINT b[4], u[4];
    for (int c = 0; c < 4; c++) {
      b[c].x = t->attach[i][c][0], b[c].y = t->attach[i][c][1];
      u[c].x = t->attach[i][4 + c][0], u[c].y = t->attach[i][4 + c][1];
    }
    for (int c = 0; c < 4; c++) raster_segment(r, b[c], b[(c + 1) % 4]);
    for (int c = 0; c < 4; c++) raster_segment(r, u[c], u[(c + 1) % 4]);
    for (int c = 0; c < 4; c++) raster_segment(r, b[c], u[c]);
  }
}

// The pending rectangle clamped to the view, its bottom widened by 2: what a picture may touch
// and what the next move copies back. 0 when it is empty.
static int pending_area(RECT* a) {
  const ViewPendingRect* p = &g_view_pending;
  const ViewRect* v = &g_view_rect;
  a->left = p->min_x < g_view_area_origin.x ? g_view_area_origin.x : p->min_x;
  a->top = p->min_y < g_view_area_origin.y ? g_view_area_origin.y : p->min_y;
  a->right = p->max_x > v->right ? v->right : p->max_x;
  a->bottom = p->max_y + 2 > v->bottom ? v->bottom : p->max_y + 2;
  return a->right > a->left && a->bottom > a->top;
}

// Draws the projected tool into dc: its area from source (the back buffer for a move, dc
// itself otherwise) into the scratch, the lines there, the area back to dc.
static void draw_tool_from(HDC dc, HDC source) {
  const ToolPicture* t = &g_tool_picture;
  if (!dc || !source || !t->defined || view_display_off()) return;
  view_tool_screen_bounds();  // the next pending rectangle
  RECT a;
  if (!pending_area(&a) || !ensure_scratch(g_view_rect.right, g_view_rect.bottom)) return;
  int w = a.right - a.left, h = a.bottom - a.top;
  HDC s = g_scratch.dc;
  BitBlt(s, a.left, a.top, w, h, source, a.left, a.top, SRCCOPY);
  GdiFlush();  // the copy is in the bits before they are written
  ToolRaster r = {g_scratch.bits, g_scratch.width, (int)a.left, (int)a.top, (int)a.right, (int)a.bottom, 0};
  draw_generators(&r, t);
  HRGN clip = CreateRectRgn(a.left, a.top, a.right, a.bottom);  // for the top view's arcs
  SelectClipRgn(s, clip);
  draw_rings(&r, s, t);
  SelectClipRgn(s, nullptr);
  DeleteObject(clip);
  draw_attachment(&r, t);
  BitBlt(dc, a.left, a.top, w, h, s, a.left, a.top, SRCCOPY);
}

void view_draw_tool_on(void* dc) { draw_tool_from((HDC)dc, (HDC)dc); }

void view_draw_tool(void) { draw_tool_from((HDC)view_drawing_dc(), (HDC)view_drawing_dc()); }

// Copies the pending rectangle back and empties it.
static void restore_pending(HDC dc) {
  ViewPendingRect* p = &g_view_pending;
  HDC back = (HDC)view_back_dc();
  RECT a;
  if (back && pending_area(&a)) BitBlt(dc, a.left, a.top, a.right - a.left, a.bottom - a.top, back, a.left, a.top, SRCCOPY);
  p->min_x = p->min_y = 999999;
  p->max_x = p->max_y = -999999;
}

void view_show_tool_at(const double* position) {
  HDC dc = (HDC)view_drawing_dc();
  view_project_tool(position);
  if (view_display_off() || !dc) return;
  restore_pending(dc);  // also a work update deferred to this picture
  if (!g_tool_picture.defined) return;
  HDC back = (HDC)view_back_dc();
  draw_tool_from(dc, back ? back : dc);
}
