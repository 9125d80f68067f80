// drawing_gui.cpp - the drawing context, the back buffer, the paint cycle and the per-step
// redraw: the view's renders drawn with GDI.
//
// All images of the work are rendered into the back buffer (a memory DC with a bitmap as large
// as the virtual screen) and copied to the window. Drawing outside the paint message takes the
// window's DC with view_begin_draw and gives it back with view_end_draw; the pair is never
// nested. The paint uses its own DC, so a paint dispatched while a run holds the drawing context
// (the run pumps messages between steps) leaves the run's DC alone.
#include <windows.h>

#include "view/gdi_objects_gui.h"
#include "view/canvas_gui.h"
#include "shell/sounds.h"
#include "view/render.h"
#include "view/shading.h"
#include "view/view.h"
#include "nc/interpreter.h"
#include "view/info_panel.h"
#include "view/overlays.h"
#include "view/run_drawing.h"
#include "view/tool_picture.h"
#include "work/work_model.h"

struct DrawingContext {
  HDC dc;               // the window DC between view_begin_draw and view_end_draw
  HWND dc_window;       // its window
  int depth;            // 1 while the pair is open
  int painting;         // 1 inside view_paint
  RECT client;
  int client_width;
  int client_bottom;
  HDC back_dc;
  HGDIOBJ back_old_bitmap;
  RECT back_rect;       // the area a full render clears
  HRGN view_clip;
  int first_paint_done;
};

static DrawingContext g_draw;
HBITMAP g_back_buffer_bitmap;

// ---- the GDI canvas of the back buffer ----

static void gdi_clear(void* t, const ViewBox* b) {
  RECT r = {b->left, b->top, b->right, b->bottom};
  FillRect((HDC)t, &r, view_background_brush());
}

static void gdi_clip(void* t, const ViewBox* b) {
  if (!b) {
    SelectClipRgn((HDC)t, nullptr);
    return;
  }
  HRGN rgn = CreateRectRgn(b->left, b->top, b->right, b->bottom);
  SelectClipRgn((HDC)t, rgn);  // the DC keeps a copy
  DeleteObject(rgn);
}

static_assert(sizeof(POINT) == sizeof(ViewPoint), "ViewPoint has the layout of POINT");
static_assert(sizeof(INT) == sizeof(int32_t), "counts are INTs");

static void gdi_polygons(void* t, int brush, const ViewPoint* p, const int32_t* counts, int n) {
  HDC dc = (HDC)t;
  SelectObject(dc, view_ramp_brush(brush));
  if (n == 1) Polygon(dc, (const POINT*)p, counts[0]);
  else PolyPolygon(dc, (const POINT*)p, (const INT*)counts, n);
}

static void gdi_polyline(void* t, int pen, const ViewPoint* p, int n) {
  HDC dc = (HDC)t;
  SelectObject(dc, view_work_pen());
  Polyline(dc, (const POINT*)p, n);
  SelectObject(dc, GetStockObject(NULL_PEN));
}

static ViewCanvas canvas_of(HDC dc) {
  ViewCanvas c = {dc, gdi_clear, gdi_clip, gdi_polygons, gdi_polyline};
  return c;
}

ViewCanvas view_gdi_canvas(void* dc) { return canvas_of((HDC)dc); }

// Polygons are filled with the null pen under the winding rule: the front-facing polygons of a
// batch share one orientation, so where two overlap the overlap is filled too.
static void prepare_back_dc(void) {
  SelectObject(g_draw.back_dc, GetStockObject(NULL_PEN));
  SetPolyFillMode(g_draw.back_dc, WINDING);
}

// The last brush of a render stays selected otherwise, and a selected brush cannot be deleted.
static void release_back_dc_objects(void) { SelectObject(g_draw.back_dc, view_background_brush()); }

// ---- the window ----

static void read_view_rect(HWND wnd) {
  RECT c;
  GetClientRect(wnd, &c);
  g_draw.client = c;
  g_draw.client_width = c.right;
  g_draw.client_bottom = c.bottom;
  view_set_client_size(c.right, c.bottom);
  if (g_draw.view_clip) DeleteObject(g_draw.view_clip);
  const ViewRect* v = &g_view_rect;
  const ViewAreaOrigin* o = &g_view_area_origin;
  g_draw.view_clip = CreateRectRgn(o->x, o->y, v->right > o->x ? v->right : o->x, v->bottom > o->y ? v->bottom : o->y);
}

int view_create_back_buffer(void* window) {
  HWND wnd = (HWND)window;
  read_view_rect(wnd);
  if (g_draw.back_dc) return 1;
  HDC wdc = GetDC(wnd);
  // The virtual screen, so that a window on any monitor is covered without a new bitmap.
  int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (w <= 0 || h <= 0) {
    RECT d;
    GetClientRect(GetDesktopWindow(), &d);
    w = d.right, h = d.bottom;
  }
  g_draw.back_dc = CreateCompatibleDC(wdc);
  g_back_buffer_bitmap = g_draw.back_dc ? CreateCompatibleBitmap(wdc, w, h) : nullptr;
  ReleaseDC(wnd, wdc);
  if (!g_back_buffer_bitmap) {
    if (g_draw.back_dc) DeleteDC(g_draw.back_dc);
    g_draw.back_dc = nullptr;
    return 0;
  }
  g_draw.back_old_bitmap = SelectObject(g_draw.back_dc, g_back_buffer_bitmap);
  SetRect(&g_draw.back_rect, 0, 0, w, h);
  FillRect(g_draw.back_dc, &g_draw.back_rect, view_background_brush());
  prepare_back_dc();
  return 1;
}

void view_select_view_clip(void* dc, int on) {
  SelectClipRgn((HDC)dc, on ? g_draw.view_clip : nullptr);  // the DC keeps a copy
}

void view_resize(void* window) { read_view_rect((HWND)window); }

void view_release_back_buffer(void) {
  if (g_draw.back_dc) {
    SelectClipRgn(g_draw.back_dc, nullptr);
    SelectObject(g_draw.back_dc, g_draw.back_old_bitmap);
    SelectObject(g_draw.back_dc, GetStockObject(NULL_BRUSH));
    DeleteDC(g_draw.back_dc);
  }
  if (g_back_buffer_bitmap) DeleteObject(g_back_buffer_bitmap);
  if (g_draw.view_clip) DeleteObject(g_draw.view_clip);
  g_draw.back_dc = nullptr;
  g_back_buffer_bitmap = nullptr;
  g_draw.view_clip = nullptr;
}

// ---- drawing context ----

int view_begin_draw(void* window) {
  if (g_draw.depth != 0) return 0;  // nested: the open pair keeps its DC
  HWND wnd = (HWND)window;
  HDC dc = GetDC(wnd);
  if (!dc) return 0;
  g_draw.dc = dc;
  g_draw.dc_window = wnd;
  g_draw.depth = 1;
  GetClientRect(wnd, &g_draw.client);
  g_draw.client_width = g_draw.client.right;
  SetBkColor(dc, g_view_options.colors[COLOR_VIEW_BACKGROUND]);
  SetBkMode(dc, OPAQUE);
  SetPolyFillMode(dc, ALTERNATE);
  if (view_panel_font()) SelectObject(dc, view_panel_font());
  SelectObject(dc, GetStockObject(NULL_PEN));
  return 1;
}

void view_end_draw(void* window) {
  if (g_draw.depth == 0) return;
  ReleaseDC(g_draw.dc_window, g_draw.dc);
  g_draw.dc = nullptr;
  g_draw.dc_window = nullptr;
  g_draw.depth = 0;
}

void* view_drawing_dc(void) { return g_draw.dc; }
void* view_back_dc(void) { return g_draw.back_dc; }
int view_drawing_open(void) { return g_draw.depth != 0; }

// ---- paint ----

int g_view_full_renders;

void view_render_back_buffer(void) {
  if (!g_draw.back_dc || view_display_off()) return;
  g_view_full_renders++;
  prepare_back_dc();
  view_update_flat_shade();
  g_display_grid.render_step = g_display_grid.step;
  g_display_grid.render_mesh = g_view.mesh;
  ViewCanvas c = canvas_of(g_draw.back_dc);
  ViewBox back = {g_draw.back_rect.left, g_draw.back_rect.top, g_draw.back_rect.right, g_draw.back_rect.bottom};
  if (!view_render_work(&c, &back)) {
    RECT v = {g_view_area_origin.x, g_view_area_origin.y, g_view_rect.right, g_view_rect.bottom};
    FillRect(g_draw.back_dc, &v, view_background_brush());
  }
  release_back_dc_objects();
}

static void copy_view_rect(HDC dc) {
  const ViewRect* v = &g_view_rect;
  if (v->width <= 0 || v->height <= 0) return;
  const ViewAreaOrigin* o = &g_view_area_origin;
  BitBlt(dc, o->x, o->y, v->width, v->height, g_draw.back_dc, o->x, o->y, SRCCOPY);
}

static void fill_view_rect(HDC dc) {
  const ViewRect* v = &g_view_rect;
  RECT r = {g_view_area_origin.x, g_view_area_origin.y, v->right, v->bottom};
  FillRect(dc, &r, view_background_brush());
}

void view_paint(void* window, ViewBackOverlayFn overlays) {
  HWND wnd = (HWND)window;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  g_draw.painting = 1;
  if (dc && !view_display_off() && g_draw.back_dc) {
    // The info panel, unless a view-only change skipped it (panel_skip without panel_force).
    if (!g_view_flags.panel_skip || g_view_flags.panel_force) view_draw_info_panel_on(dc);
    g_view_flags.panel_skip = 0;
    g_view_flags.panel_force = 0;
    int model = view_model_exists();
    if (g_view_run.run_active || g_view_flags.render_due) {
      view_render_back_buffer();
      if (model && overlays) overlays(g_draw.back_dc);
      if (model) copy_view_rect(dc);
      else fill_view_rect(dc);
      g_view_flags.view_rotated = 0;
      g_view_flags.zoomed_out = 0;
      g_view_flags.render_due = 0;
    } else if (model) {
      copy_view_rect(dc);
    } else {
      fill_view_rect(dc);
    }
    view_draw_tool_and_triad_on(dc);
  }
  g_draw.painting = 0;
  EndPaint(wnd, &ps);
  // The first paint greets the user with the tool-change sound.
  if (!g_draw.first_paint_done && g_view_options.sound) app_play_sound(SOUND_TOOLCHG, SOUND_WAIT);
  g_draw.first_paint_done = 1;
}

// ---- per-step redraw ----

void view_redraw_changed_region(int defer) {
  if (view_display_off() || !g_draw.back_dc || !view_model_exists()) return;
  ViewBox r;
  if (!view_changed_redraw_rect(&r)) return;
  prepare_back_dc();
  ViewCanvas c = canvas_of(g_draw.back_dc);
  view_redraw_rect(&c, &r);
  release_back_dc_objects();
  // What was redrawn goes to the window, at once or with the next tool picture.
  if (defer) {
    ViewPendingRect* p = &g_view_pending;
    if (r.left < p->min_x) p->min_x = r.left;
    if (r.top < p->min_y) p->min_y = r.top;
    if (r.right > p->max_x) p->max_x = r.right;
    if (r.bottom > p->max_y) p->max_y = r.bottom;
    return;
  }
  HDC dc = g_draw.dc;
  if (!dc) return;  // outside view_begin_draw/view_end_draw only the back buffer is kept up to date
  BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, g_draw.back_dc, r.left, r.top, SRCCOPY);
}

// The back buffer's view rectangle to the window, with the tool and the axis triad on top.
void view_copy_back_buffer(void) {
  HDC dc = g_draw.dc;
  if (!dc || view_display_off() || !g_draw.back_dc) return;
  if (view_model_exists()) copy_view_rect(dc);
  else fill_view_rect(dc);
  view_draw_tool_and_triad_on(dc);
}

void view_draw_tool_and_triad_on(void* target) {
  HDC dc = (HDC)target;
  if (g_view_options.tool_display && view_model_exists()) {
    view_project_tool(g_nc_modal.current_position);
    view_draw_tool_on(dc);
  }
  view_draw_axis_triad_on(dc);
}
