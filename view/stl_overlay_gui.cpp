// stl_overlay_gui.cpp - the STL overlay: each facet of the file as a red wireframe triangle,
// projected like the work (X and Y relative to the work origin, Z as it stands).
#include "view/stl_overlay.h"

#include <windows.h>

#include "shell/pump.h"
#include "view/canvas_gui.h"
#include "view/gdi_objects_gui.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "view/view.h"
#include "work/stl_import.h"
#include "work/work_model.h"

static void draw_facet(void* arg, const StlFacet* f) {
  HDC dc = (HDC)arg;
  POINT p[4];
  for (int k = 0; k < 3; k++) {
    int16_t sx, sy;
    view_project_point(f->v[k][0] - g_work.origin_x, f->v[k][1] - g_work.origin_y, f->v[k][2], &sx,
                       &sy);
    p[k].x = sx;
    p[k].y = sy;
  }
  p[3] = p[0];
  Polyline(dc, p, 4);
}

void work_draw_stl_overlay_on(void* target, int kind, const char* path) {
  HDC dc = (HDC)target;
  if (!dc) return;
  SelectObject(dc, view_pen(PEN_RED));
  view_select_view_clip(dc, 1);
  work_read_stl_facets((StlKind)kind, path, 0, nullptr, draw_facet, dc);
  view_select_view_clip(dc, 0);
}

void work_draw_stl_overlay(int kind, const char* path) { work_draw_stl_overlay_on(view_drawing_dc(), kind, path); }

void view_draw_stl_check(void* dc) {
  if (g_view_stl_check.kind == STL_NONE || !view_model_exists()) return;
  // Drawn inside the paint: the reader's pump must dispatch nothing there.
  app_pump_hold(1);
  work_draw_stl_overlay_on(dc, g_view_stl_check.kind, g_view_stl_check.path);
  app_pump_hold(0);
  SelectObject((HDC)dc, GetStockObject(NULL_PEN));  // the back buffer draws with the null pen
}
