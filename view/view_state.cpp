// view_state.cpp - the view records and their start values.
#include "view/view_state.h"

#include <string.h>

#include "view/run_drawing.h"
#include "work/work_model.h"

// Defines the shared records that the view draws from and gives them usable start values. One
// function fills them all, and a static initialiser runs it before main, so settings read later
// overwrite defaults rather than being overwritten. The small setters then store what the runs and
// the window report, and the query functions derive their answers from the current records on each
// call, so no cached result can go stale.
ViewState g_view;
int32_t g_picked_cell[2] = {-1, 0};
ViewFlags g_view_flags;
ViewRect g_view_rect;
ViewAreaOrigin g_view_area_origin;
DisplayGrid g_display_grid;
DiscolorationBand g_discoloration_band;
ViewOptions g_view_options;
ViewRunDisplay g_view_run;
// The fields run max_x, max_y, min_x, min_y, so every minimum starts above its maximum and the
// rectangle is empty.
ViewPendingRect g_view_pending = {-999999, -999999, 999999, 999999};

// Start colours: the defaults of the colour keys (red in bits 0-7).
static void init_colors(uint32_t* c) {
  c[COLOR_WORK] = app_rgb(127, 127, 255);
  c[COLOR_PEN1] = app_rgb(0, 255, 0);
  c[COLOR_PEN2] = app_rgb(255, 255, 0);
  c[COLOR_PEN3] = app_rgb(192, 192, 192);
  c[COLOR_PEN4] = app_rgb(191, 191, 0);
  c[COLOR_PEN5] = app_rgb(191, 0, 191);
  c[COLOR_PEN6] = app_rgb(0, 191, 191);
  c[COLOR_PEN7] = app_rgb(255, 0, 127);
  c[COLOR_VERTICAL_CUT] = app_rgb(127, 0, 255);
  c[COLOR_UP_CUT] = app_rgb(106, 181, 181);
  c[COLOR_DOWN_CUT] = app_rgb(0, 127, 255);
  c[COLOR_PENKI] = app_rgb(255, 127, 0);
  c[COLOR_WORK2] = app_rgb(255, 128, 255);
  c[COLOR_TOOL_TOP] = app_rgb(255, 0, 128);
  c[COLOR_TOOL_PEN] = app_rgb(255, 0, 128);
  c[COLOR_TOOL_SIDE] = app_rgb(128, 128, 192);
  c[COLOR_ARBOR] = app_rgb(0, 128, 0);
  c[COLOR_ATTACHMENT] = app_rgb(0, 128, 128);
  c[COLOR_TOP_PATH] = app_rgb(255, 0, 0);
  c[COLOR_CONTROL_PATH] = app_rgb(255, 128, 0);
  c[COLOR_CUT_PATH] = app_rgb(255, 0, 255);
  c[COLOR_CONSTRUCTION] = app_rgb(255, 255, 0);
  c[COLOR_PLUS] = app_rgb(255, 255, 0);
  c[COLOR_MINUS] = app_rgb(255, 0, 0);
  c[COLOR_VIEW_BACKGROUND] = app_rgb(255, 255, 255);
}

void view_init_state(void) {
  ViewState* v = &g_view;
  memset(v, 0, sizeof *v);
  v->light_vector[2] = 1.0;
  // Only the angles are set; their sines and cosines stay zero from the memset until a rotation
  // update takes them.
  v->azimuth = v->reset_azimuth = 315.0f;
  v->elevation = v->reset_elevation = 45.0f;
  v->perspective = 1;
  v->decimation = 1;
  v->decimation_cell_size = 3.0f;
  v->scale = 1.0;
  v->center[0] = v->center[1] = v->center[2] = 100.0;
  v->screen_origin[0] = v->screen_origin[1] = 50.0;
  v->perspective_distance = 300.0;
  g_picked_cell[0] = -1, g_picked_cell[1] = 0;
  memset(&g_view_flags, 0, sizeof g_view_flags);
  memset(&g_view_rect, 0, sizeof g_view_rect);
  g_view_area_origin = {0, 0};
  memset(&g_display_grid, 0, sizeof g_display_grid);
  // The memset left both steps at 0, but a decimation step must be at least 1.
  g_display_grid.step = 1;
  g_display_grid.render_step = 1;
  memset(&g_discoloration_band, 0, sizeof g_discoloration_band);
  memset(&g_view_options, 0, sizeof g_view_options);
  // Must follow the memset of the options, which would otherwise wipe the colours to zero.
  init_colors(g_view_options.colors);
  g_view_options.tool_display = 1;
  memset(&g_view_run, 0, sizeof g_view_run);
  g_view_pending.max_x = g_view_pending.max_y = -999999;
  g_view_pending.min_x = g_view_pending.min_y = 999999;
}

// The records get their start values before main, so that the settings reader finds them set.
[[maybe_unused]] static int g_view_initialised = (view_init_state(), 1);

int view_display_off(void) { return g_view_options.batch_mode || g_view_run.display_off; }

// Only sets flags; the drawing waits for the next paint. Clearing panel_skip makes that paint
// include the info panel, even if a view-only change had asked to leave it out.
void view_request_full_render(void) {
  g_view_flags.render_due = 1;
  g_view_flags.panel_skip = 0;
}

void view_set_run_display(int display_off, int run_active, int alarm) {
  g_view_run.display_off = display_off;
  g_view_run.run_active = run_active;
  g_view_run.alarm = alarm;
}

void view_set_run_paths(int hide_rapid_paths, int point_path) {
  g_view_run.hide_rapid_paths = hide_rapid_paths;
  g_view_run.point_path = point_path;
}

void view_set_client_size(int32_t client_right, int32_t client_bottom) {
  ViewRect* r = &g_view_rect;
  ViewAreaOrigin* o = &g_view_area_origin;
  o->x = VIEW_PANEL_WIDTH;
  o->y = VIEW_PANEL_TOP;
  r->right = client_right;
  r->bottom = client_bottom;
  // A client area of 0 by 0 gives -140 by -15; the negative size is stored and marks the view as
  // empty.
  r->width = r->right - o->x;
  r->height = r->bottom - o->y;
  // An empty view keeps the old origin: nothing is drawn there and no fit divides by its size.
  if (r->width <= 0 || r->height <= 0) return;
  // The integer division drops any odd half before 0.5 is added, so the origin always lies on a
  // half pixel: right edges 1140 and 1141 both give 640.5.
  g_view.screen_origin[0] = (double)((o->x + r->right) / 2) + 0.5;
  g_view.screen_origin[1] = (double)((o->y + r->bottom) / 2) + 0.5;
}

int view_model_exists(void) {
  const WorkModel* w = &g_work;
  // At least two nodes along each axis are needed to form one grid quad.
  return w->state != WORK_NONE && w->heights && w->screen_points && w->nx >= 2 && w->ny >= 2;
}

void view_reset_discoloration_band(double bottom_z, double top_z) {
  if (g_discoloration_band.on) return;
  g_discoloration_band.lower = (float)bottom_z;
  // For a block from -30 to 0 the upper level is -30 + 30 * 2/3 = -10.
  g_discoloration_band.upper = (float)(bottom_z + (top_z - bottom_z) * 2.0 * (1.0 / 3.0));
}
