// crop.cpp - the Z cut, the XY crop, thinning and the bottom raise of the work model.
#include "work/crop.h"

#include <cmath>
#include <cstring>

#include "work/backup.h"
#include "work/work_model.h"

XyzCutSettings g_xyz_cut;
ThinSettings g_thin = {5, 1, 1};

// The Z band over every cell (the cut, and the crop's second step).
static void work_apply_z_band(void) {
  WorkModel* w = &g_work;
  const XyzCutSettings* c = &g_xyz_cut;
  const float u = c->cut_z, l = c->min_z, b = (float)w->bottom_z;
  int any_unchanged = 0;
  for (uint32_t i = 0; i < w->cell_count; i++) {
    float h = w->heights[i], n;
    if (!c->cut_to_bottom && h > u)
      n = u;
    else if (c->cut_to_bottom && h >= u)
      n = b;
    else if ((c->bottom_to_min && h == b) || h < l)
      n = l;
    else {
      any_unchanged = 1;
      continue;
    }
    w->heights[i] = n;
    w->attrs[i] = 0;
    if (w->keep_line_numbers && w->line_numbers) w->line_numbers[i] = 0;
    if (w->paint_state == PAINT_ALL) w->paint_state = PAINT_MIXED;
  }
  if (!any_unchanged) w->paint_state = PAINT_NONE;
  // The top is the cut level and the bottom the minimum, unless cells end beyond them: a minimum
  // above the cut level raises cells over the top, and cells dropped to the old bottom lie below
  // the minimum. The top never stays below a cell, nor the bottom above one.
  float top = u, low = l;
  for (uint32_t i = 0; i < w->cell_count; i++) {
    if (w->heights[i] > top) top = w->heights[i];
    if (w->heights[i] < low) low = w->heights[i];
  }
  w->bottom_z = w->file_bottom_z = low;
  w->top_z = top;
}

int work_z_band_changes(void) {
  const WorkModel* w = &g_work;
  const XyzCutSettings* c = &g_xyz_cut;
  return c->cut_z < w->top_z || (c->cut_to_bottom && c->cut_z == w->top_z) || c->min_z != (float)w->file_bottom_z;
}

WorkEditResult work_cut_z(void) {
  if (!work_edit_model_present()) return WORK_EDIT_NO_MODEL;
  work_save_backup();
  work_apply_z_band();
  return WORK_EDIT_OK;
}

static int32_t work_node_index(double v, double origin, double pitch) {
  return (int32_t)((v - origin) * (1.0 / pitch) + 0.1);
}

WorkEditResult work_crop_xy(double x0, double y0, double x1, double y1) {
  WorkModel* w = &g_work;
  if (!work_edit_model_present()) return WORK_EDIT_NO_MODEL;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    return WORK_EDIT_OUTSIDE;
  // The rectangle is clipped to the model; what remains must hold at least 2 x 2 cells.
  if (x0 < w->origin_x) x0 = w->origin_x;
  if (y0 < w->origin_y) y0 = w->origin_y;
  if (x1 > w->max_x) x1 = w->max_x;
  if (y1 > w->max_y) y1 = w->max_y;
  if (x1 < x0 || y1 < y0) return WORK_EDIT_OUTSIDE;
  int32_t i0 = work_node_index(x0, w->origin_x, w->pitch);
  int32_t i1 = work_node_index(x1, w->origin_x, w->pitch);
  int32_t j0 = work_node_index(y0, w->origin_y, w->pitch);
  int32_t j1 = work_node_index(y1, w->origin_y, w->pitch);
  if (i1 > w->last_ix) i1 = w->last_ix;
  if (j1 > w->last_iy) j1 = w->last_iy;
  if (i1 - i0 < 1 || j1 - j0 < 1) return WORK_EDIT_OUTSIDE;

  work_save_backup();
  // With the backup copy the other side (just saved) is the source; without it the rows move
  // forward within the current side, which may overlap.
  const float* sh = w->keep_backup ? work_other_heights() : w->heights;
  const CellAttr* sa = w->keep_backup ? work_other_attrs() : w->attrs;
  const int32_t old_nx = w->nx, nx = i1 - i0 + 1, ny = j1 - j0 + 1;
  for (int32_t r = 0; r < ny; r++) {
    size_t from = (size_t)(j0 + r) * old_nx + i0, to = (size_t)r * nx;
    memmove(w->heights + to, sh + from, 4 * (size_t)nx);
    memmove(w->attrs + to, sa + from, (size_t)nx);
    if (w->keep_line_numbers && w->line_numbers)
      memmove(w->line_numbers + to, w->line_numbers + from, 4 * (size_t)nx);
  }
  w->nx = nx;
  w->ny = ny;
  w->last_ix = nx - 1;
  w->last_iy = ny - 1;
  w->cell_count = (uint32_t)nx * (uint32_t)ny;
  // Every kept node stays where it was: the model now runs from the first kept node to the
  // last, whatever limits between the nodes selected them.
  const double ox = w->origin_x, oy = w->origin_y;
  w->origin_x = w->block_min[0] = ox + i0 * w->pitch;
  w->origin_y = w->block_min[1] = oy + j0 * w->pitch;
  w->max_x = w->block_max[0] = ox + i1 * w->pitch;
  w->max_y = w->block_max[1] = oy + j1 * w->pitch;
  w->top_z = work_highest_height(-9999999.0);
  if (work_z_band_changes()) work_apply_z_band();
  return WORK_EDIT_OK;
}

static int32_t work_thin_count(int32_t last, int32_t f, int add_edge) {
  int32_t n = last / f + 1;
  if (add_edge && (n - 1) * f < last) n = last / f + 2;
  return n;
}

WorkEditResult work_thin_grid(void) {
  WorkModel* w = &g_work;
  const int32_t f = g_thin.factor;
  if (f < 2) return WORK_EDIT_BAD_CHOICE;
  if (!work_edit_model_present()) return WORK_EDIT_NO_MODEL;
  const int32_t cx = work_thin_count(w->last_ix, f, g_thin.add_x_edge);
  const int32_t cy = work_thin_count(w->last_iy, f, g_thin.add_y_edge);
  if (cx < 2 || cy < 2) return WORK_EDIT_TOO_SMALL;
  work_save_backup();
  // In place, forward: every target index is at most its source index.
  const int32_t old_nx = w->nx;
  for (int32_t i = 0; i < cy; i++) {
    int32_t sy = i * f < w->last_iy ? i * f : w->last_iy;
    for (int32_t j = 0; j < cx; j++) {
      int32_t sx = j * f < w->last_ix ? j * f : w->last_ix;
      size_t s = (size_t)sy * old_nx + sx, t = (size_t)i * cx + j;
      w->heights[t] = w->heights[s];
      w->attrs[t] = w->attrs[s];
      if (w->keep_line_numbers && w->line_numbers) w->line_numbers[t] = w->line_numbers[s];
    }
  }
  w->pitch *= f;
  w->nx = cx;
  w->ny = cy;
  w->last_ix = cx - 1;
  w->last_iy = cy - 1;
  w->cell_count = (uint32_t)cx * (uint32_t)cy;
  w->max_x = w->origin_x + w->last_ix * w->pitch;
  w->max_y = w->origin_y + w->last_iy * w->pitch;
  w->requested_pitch = w->pitch;
  if (w->auto_move_pitch) w->move_pitch = w->pitch * w->move_pitch_ratio;
  w->cell_area = w->pitch * w->pitch;
  int32_t m = cx > cy ? cx : cy;
  for (int32_t k = 0; k < m && k < w->cap_coords; k++) w->coord_table[k] = k * w->pitch;
  w->state = w->share_mode ? WORK_MODIFIED : WORK_UNIFORM;
  w->top_z = work_highest_height((float)-999999.9);
  for (uint32_t k = 0; k < w->cell_count && w->state != WORK_MODIFIED; k++)
    if (w->heights[k] != (float)w->top_z || w->attrs[k] != 0) w->state = WORK_MODIFIED;
  return WORK_EDIT_OK;
}

WorkEditResult work_raise_to_bottom(void) {
  WorkModel* w = &g_work;
  if (!work_edit_model_present()) return WORK_EDIT_NO_MODEL;
  const float b = (float)w->bottom_z;
  for (uint32_t i = 0; i < w->cell_count; i++)
    if (w->heights[i] < b) w->heights[i] = b;
  return WORK_EDIT_OK;
}
