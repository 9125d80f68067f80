// base_difference_gui.cpp - the base-model difference lines: at every displayed cell where the
// work and the base model differ, a vertical line from the base height to the work height, in
// the PLUS pen where the work lies above the base and the MINUS pen where it lies below.
#include <windows.h>

#include "view/base_difference_gui.h"
#include "view/canvas_gui.h"
#include "view/gdi_objects_gui.h"
#include "view/projection.h"
#include "view/view.h"
#include "view/view_state.h"
#include "work/work_model.h"

// The displayed cells along one axis: every step-th from 0 within [lo, hi], and the last one.
static int32_t next_cell(int32_t c, int32_t step, int32_t last) {
  if (c == last) return last + 1;
  c += step;
  return c > last ? last : c;
}

int work_draw_base_difference(void* dc, int sign) {
  const WorkModel* w = &g_work;
  if (!w->base_heights || w->base_cell_count != w->cell_count || !w->heights) return 1;
  HDC hdc = (HDC)dc;
  if (!hdc) return 0;
  const DisplayGrid* g = &g_display_grid;
  int32_t step = g->step > 0 ? g->step : 1;
  int32_t x_lo = g->visible_min_x > 0 ? g->visible_min_x : 0, y_lo = g->visible_min_y > 0 ? g->visible_min_y : 0;
  int32_t x_hi = g->visible_max_x > 0 && g->visible_max_x < w->last_ix ? g->visible_max_x : w->last_ix;
  int32_t y_hi = g->visible_max_y > 0 && g->visible_max_y < w->last_iy ? g->visible_max_y : w->last_iy;
  // The lines go to the window's DC as it is: a bitmap (the back buffer's, say) can only be
  // selected into a memory DC, so selecting one here would change nothing.
  HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
  view_select_view_clip(hdc, 1);
  int selected = -1;
  for (int32_t iy = 0; iy <= w->last_iy; iy = next_cell(iy, step, w->last_iy)) {
    if (iy < y_lo || iy > y_hi) continue;
    for (int32_t ix = 0; ix <= w->last_ix; ix = next_cell(ix, step, w->last_ix)) {
      if (ix < x_lo || ix > x_hi) continue;
      size_t i = (size_t)iy * (size_t)w->nx + (size_t)ix;
      double b = w->base_heights[i], h = w->heights[i];
      int pen;
      if (b == NO_HEIGHT || b == h) continue;
      if (b < h && sign >= 0) pen = PEN_PLUS;
      else if (b > h && sign <= 0) pen = PEN_MINUS;
      else continue;
      if (pen != selected) {
        SelectObject(hdc, view_pen(pen));
        selected = pen;
      }
      POINT p[2];
      int32_t x, y;
      view_project_point_int(ix * w->pitch, iy * w->pitch, b, &x, &y);
      p[0].x = x, p[0].y = y;
      view_project_point_int(ix * w->pitch, iy * w->pitch, h, &x, &y);
      p[1].x = x, p[1].y = y;
      Polyline(hdc, p, 2);
    }
  }
  view_select_view_clip(hdc, 0);
  SelectObject(hdc, old);
  return 0;
}
