// display_grid.cpp - decimation, grid projection, visible range and side walls.
//
// Decimation keeps the drawn quads near one per OPTIMIZE DOTS pixels: step cells between drawn
// nodes, the last interval shorter when step does not divide nx-1:
//
//   cells   0  1  2  3  4  5  6  7  8  9  10        nx-1 = 10, step 3
//   nodes   0        1        2        3  4         dnx = 5, last gap 1
//
// The projection writes the 16-bit screen point of every drawn node (x at k, y at k + cells)
// and widens the visible cell range with the nodes strictly inside the view rectangle.
#include "view/display_grid.h"

#include "cutting/view_link.h"
#include "view/projection.h"
#include "view/render.h"
#include "view/view_state.h"
#include "work/work_model.h"

enum { VISIBLE_MIN_SENTINEL = 3000000 };

int32_t view_node_cell(int32_t c, int32_t nodes, int32_t cells) {
  return c >= nodes - 1 ? cells - 1 : c * g_display_grid.step;
}

void view_install_cut_link(void) {
  g_cut_view.decimation_step = g_display_grid.step > 0 ? g_display_grid.step : 1;
  g_cut_view.project = view_project_point;
}

static void decimate_axis(int32_t cells, int32_t step, int32_t* nodes, int32_t* last_gap) {
  int32_t q = (cells - 1) / step, r = (cells - 1) - q * step;
  if (r == 0) {
    *last_gap = step;
    *nodes = q + 1;
  } else {
    *last_gap = r;
    *nodes = q + 2;
  }
}

void view_update_decimation(int optimise) {
  if (view_display_off()) return;
  const WorkModel* w = &g_work;
  DisplayGrid* g = &g_display_grid;
  if (w->nx < 2 || w->ny < 2) return;
  if (!optimise) {
    g->step = 1;
    g->dnx = w->nx, g->dny = w->ny;
    g->last_gap_x = g->last_gap_y = 1;
  } else {
    double q = g_view.decimation ? g_view.decimation_cell_size : 1.0;
    double cell = w->pitch * g_view.scale * 1.1111111111111112;
    double s = cell > 0.0 ? q / cell + 0.5 : 1.0;
    int32_t step = s >= (double)INT32_MAX ? INT32_MAX : (int32_t)s;
    if (step < 1) step = 1;
    if (step > w->nx - 1) step = w->nx - 1;
    if (step > w->ny - 1) step = w->ny - 1;
    if (step < 1) step = 1;
    g->step = step;
    decimate_axis(w->nx, step, &g->dnx, &g->last_gap_x);
    decimate_axis(w->ny, step, &g->dny, &g->last_gap_y);
  }
  g->walls_valid = 0;
  view_install_cut_link();
  view_set_draw_order();
}

// Low and high decimated quad index of a visible cell range along one axis.
static void axis_bounds(DrawOrder* o, int32_t vmin, int32_t vmax, int32_t cells, int32_t nodes) {
  int32_t step = g_display_grid.step;
  int32_t low = vmin > 0 ? (vmin - step) / step : 0;
  int32_t high = vmax >= cells - 1 ? nodes - 2 : vmax / step;
  if (low < 0) low = 0;
  if (high > nodes - 2) high = nodes - 2;
  if (low > high) low = high;
  o->clip_first = o->direction > 0 ? low : high;
  o->clip_last = o->direction > 0 ? high : low;
}

void view_visible_bounds_in_steps(void) {
  const DisplayGrid* g = &g_display_grid;
  if (g->dnx < 2 || g->dny < 2) return;
  axis_bounds(&g_view.draw_order[0], g->visible_min_x, g->visible_max_x, g_work.nx, g->dnx);
  axis_bounds(&g_view.draw_order[1], g->visible_min_y, g->visible_max_y, g_work.ny, g->dny);
}

ViewPoint* view_wall_x(void) { return (ViewPoint*)g_work.view_row_scratch; }
ViewPoint* view_wall_y(void) { return (ViewPoint*)g_work.view_column_scratch; }

// The near row and column: the last ones of the painter's order.
static int32_t near_row(void) { return g_view.draw_order[1].last_cell; }
static int32_t near_column(void) { return g_view.draw_order[0].last_cell; }

void view_refresh_wall_tops(void) {
  const WorkModel* w = &g_work;
  const DisplayGrid* g = &g_display_grid;
  if (!g->walls_valid) return;
  const int16_t* sp = w->screen_points;
  uint32_t n = w->cell_count;
  ViewPoint* wx = view_wall_x();
  ViewPoint* wy = view_wall_y();
  size_t row = (size_t)near_row() * (size_t)w->nx;
  for (int32_t c = 0; c < g->dnx; c++) {
    size_t k = row + (size_t)view_node_cell(c, g->dnx, w->nx);
    wx[c].x = sp[k], wx[c].y = sp[k + n];
  }
  int32_t col = near_column();
  for (int32_t r = 0; r < g->dny; r++) {
    size_t k = (size_t)view_node_cell(r, g->dny, w->ny) * (size_t)w->nx + (size_t)col;
    wy[r].x = sp[k], wy[r].y = sp[k + n];
  }
}

static void project_walls(void) {
  const WorkModel* w = &g_work;
  DisplayGrid* g = &g_display_grid;
  if (!w->view_row_scratch || !w->view_column_scratch || w->cap_row < g->dnx || w->cap_column < g->dny) {
    g->walls_valid = 0;
    return;
  }
  double p = w->pitch, xmax = (w->nx - 1) * p, ymax = (w->ny - 1) * p, zb = w->bottom_z;
  ViewPoint* wx = view_wall_x();
  ViewPoint* wy = view_wall_y();
  int32_t jr = near_row(), ic = near_column();
  for (int32_t c = 0; c < g->dnx; c++) {
    int32_t i = view_node_cell(c, g->dnx, w->nx);
    view_project_point_int(i * p, jr * p, w->heights[(size_t)jr * w->nx + i], &wx[c].x, &wx[c].y);
  }
  view_project_point_int(xmax, jr * p, zb, &wx[g->dnx].x, &wx[g->dnx].y);
  view_project_point_int(0.0, jr * p, zb, &wx[g->dnx + 1].x, &wx[g->dnx + 1].y);
  for (int32_t r = 0; r < g->dny; r++) {
    int32_t j = view_node_cell(r, g->dny, w->ny);
    view_project_point_int(ic * p, j * p, w->heights[(size_t)j * w->nx + ic], &wy[r].x, &wy[r].y);
  }
  view_project_point_int(ic * p, ymax, zb, &wy[g->dny].x, &wy[g->dny].y);
  view_project_point_int(ic * p, 0.0, zb, &wy[g->dny + 1].x, &wy[g->dny + 1].y);
  g->walls_valid = 1;
  // The wall tops use the same truncation as the screen points: a full render and an
  // incremental redraw then draw the same wall.
  view_refresh_wall_tops();
}

static void project_bottom_corners(void) {
  const WorkModel* w = &g_work;
  double xmax = (w->nx - 1) * w->pitch, ymax = (w->ny - 1) * w->pitch, zb = w->bottom_z;
  const double c[4][2] = {{0.0, 0.0}, {0.0, ymax}, {xmax, 0.0}, {xmax, ymax}};
  for (int k = 0; k < 4; k++) {
    int16_t sx, sy;
    view_project_point(c[k][0], c[k][1], zb, &sx, &sy);
    g_display_grid.bottom_corners[k][0] = sx;
    g_display_grid.bottom_corners[k][1] = sy;
  }
}

void view_project_grid(void) {
  if (view_display_off() || !view_model_exists()) return;
  const WorkModel* w = &g_work;
  DisplayGrid* g = &g_display_grid;
  if (g->dnx < 2 || g->dny < 2 || g->dnx > w->nx || g->dny > w->ny) view_update_decimation(1);
  const ViewRect* rc = &g_view_rect;
  // A zoom-in cannot bring rows or columns outside the old visible range into view; one step
  // more on each side covers the quads the loops reach beyond the last visible node.
  int filter = g_view_flags.zoomed_in && w->state == WORK_MODIFIED;
  int32_t fx0 = g->visible_min_x - g->step, fx1 = g->visible_max_x + g->step;
  int32_t fy0 = g->visible_min_y - g->step, fy1 = g->visible_max_y + g->step;
  g->visible_min_x = g->visible_min_y = VISIBLE_MIN_SENTINEL;
  g->visible_max_x = g->visible_max_y = 0;
  int16_t* sp = w->screen_points;
  uint32_t n = w->cell_count;
  double p = w->pitch;
  for (int32_t r = 0; r < g->dny; r++) {
    int32_t j = view_node_cell(r, g->dny, w->ny);
    if (filter && (j < fy0 || j > fy1)) continue;
    int marked = 0;
    size_t row = (size_t)j * (size_t)w->nx;
    for (int32_t c = 0; c < g->dnx; c++) {
      int32_t i = view_node_cell(c, g->dnx, w->nx);
      if (filter && (i < fx0 || i > fx1)) continue;
      size_t k = row + (size_t)i;
      int16_t sx, sy;
      view_project_point(i * p, j * p, w->heights[k], &sx, &sy);
      sp[k] = sx;
      sp[k + n] = sy;
      if (sx > g_view_area_origin.x && sx < rc->right && sy > g_view_area_origin.y && sy < rc->bottom) {
        if (i < g->visible_min_x) g->visible_min_x = i;
        if (i > g->visible_max_x) g->visible_max_x = i;
        marked = 1;
      }
    }
    if (marked) {
      if (j < g->visible_min_y) g->visible_min_y = j;
      if (j > g->visible_max_y) g->visible_max_y = j;
    }
  }
  if (g->visible_min_x == VISIBLE_MIN_SENTINEL) g->visible_min_x = 0;
  if (g->visible_min_y == VISIBLE_MIN_SENTINEL) g->visible_min_y = 0;
  view_visible_bounds_in_steps();
  project_walls();
  project_bottom_corners();
  view_invalidate_tiles();
  g_view_flags.zoomed_in = 0;
}
