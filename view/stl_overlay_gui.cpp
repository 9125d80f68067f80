// stl_overlay_gui.cpp - the STL overlay: each facet of the held mesh as a red wireframe triangle,
// projected like the work (X and Y relative to the work origin, Z as it stands).
#include "view/stl_overlay.h"

#include <windows.h>

#include "view/canvas_gui.h"
#include "view/gdi_objects_gui.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "view/view.h"
#include "work/work_model.h"

// One facet as a closed polyline through its three vertices (X Y Z each).
static void draw_triangle(HDC dc, const double* v) {
  POINT p[4];
  for (int k = 0; k < 3; k++) {
    int16_t sx, sy;
    view_project_point(v[k * 3] - g_work.origin_x, v[k * 3 + 1] - g_work.origin_y, v[k * 3 + 2], &sx, &sy);
    p[k].x = sx;
    p[k].y = sy;
  }
  p[3] = p[0];
  Polyline(dc, p, 4);
}

void work_draw_stl_overlay(void* dc) {
  const ViewStlCheck* c = &g_view_stl_check;
  if (c->facets == 0 || !view_model_exists() || !dc) return;
  HDC hdc = (HDC)dc;
  SelectObject(hdc, view_pen(PEN_RED));
  view_select_view_clip(hdc, 1);
  for (int64_t i = 0; i < c->facets; i++) draw_triangle(hdc, c->vertices + i * 9);
  view_select_view_clip(hdc, 0);
  SelectObject(hdc, GetStockObject(NULL_PEN));  // the back buffer draws with the null pen
}
