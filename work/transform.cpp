// transform.cpp - rotation, mirroring, moving and flipping of the work model.
#include "work/transform.h"

#include <cstring>

#include "work/backup.h"
#include "work/work_model.h"

int g_rotate_choice = TURN_CCW_90;
MoveSettings g_move;
FlipSettings g_flip = {1, 0, 0, 0};

// The heights and attribute bytes an edit reads while it rewrites the current side: the other
// side when the backup copy is kept (just saved, so it equals the current side), otherwise
// temporary copies. Allocated before anything changes, so a failure leaves the model intact.
struct WorkEditSource {
  const float* heights;
  const CellAttr* attrs;
  float* own_heights;  // temporary copies, released by work_source_release
  CellAttr* own_attrs;
};

// Temporary heights and attribute bytes of cell_count cells: both or neither.
static WorkEditResult work_scratch_layers(float** heights, CellAttr** attrs) {
  const WorkModel* w = &g_work;
  *heights = (float*)work_alloc_scratch(4 * (uint64_t)w->cell_count);
  *attrs = (CellAttr*)work_alloc_scratch(w->cell_count);
  if (*heights && *attrs) return WORK_EDIT_OK;
  work_free_scratch(*heights);
  work_free_scratch(*attrs);
  *heights = nullptr;
  *attrs = nullptr;
  return WORK_EDIT_NO_MEMORY;
}

static WorkEditResult work_source_take(WorkEditSource* s) {
  WorkModel* w = &g_work;
  memset(s, 0, sizeof *s);
  if (w->keep_backup) {
    work_save_backup();
    s->heights = work_other_heights();
    s->attrs = work_other_attrs();
    return WORK_EDIT_OK;
  }
  if (work_scratch_layers(&s->own_heights, &s->own_attrs) != WORK_EDIT_OK)
    return WORK_EDIT_NO_MEMORY;
  memcpy(s->own_heights, w->heights, 4 * (size_t)w->cell_count);
  memcpy(s->own_attrs, w->attrs, w->cell_count);
  s->heights = s->own_heights;
  s->attrs = s->own_attrs;
  return WORK_EDIT_OK;
}

static void work_source_release(WorkEditSource* s) {
  work_free_scratch(s->own_heights);
  work_free_scratch(s->own_attrs);
  memset(s, 0, sizeof *s);
}

// max_x, max_y and block_max X, Y from the origin and the counts.
static void work_set_extent_from_counts(void) {
  WorkModel* w = &g_work;
  w->last_ix = w->nx - 1;
  w->last_iy = w->ny - 1;
  w->max_x = w->block_max[0] = w->origin_x + w->last_ix * w->pitch;
  w->max_y = w->block_max[1] = w->origin_y + w->last_iy * w->pitch;
}

WorkEditResult work_rotate_mirror(void) {
  WorkModel* w = &g_work;
  int c = g_rotate_choice;
  if (c < TURN_CCW_90 || c > MIRROR_Y) return WORK_EDIT_BAD_CHOICE;
  if (!work_edit_model_present()) return WORK_EDIT_NO_MODEL;
  WorkEditSource src;
  WorkEditResult r = work_source_take(&src);
  if (r != WORK_EDIT_OK) return r;
  const int32_t nx = w->nx, ny = w->ny;
  for (int32_t iy = 0; iy < ny; iy++) {
    for (int32_t ix = 0; ix < nx; ix++) {
      size_t t;
      switch (c) {
        case TURN_CCW_90: t = (size_t)ix * ny + (ny - 1 - iy); break;
        case TURN_180: t = (size_t)(ny - 1 - iy) * nx + (nx - 1 - ix); break;
        case TURN_CW_90: t = (size_t)(nx - 1 - ix) * ny + iy; break;
        case MIRROR_X: t = (size_t)iy * nx + (nx - 1 - ix); break;
        default: t = (size_t)(ny - 1 - iy) * nx + ix; break;
      }
      size_t s = (size_t)iy * nx + ix;
      w->heights[t] = src.heights[s];
      w->attrs[t] = src.attrs[s];
    }
  }
  work_source_release(&src);
  double ox = w->origin_x, oy = w->origin_y;
  switch (c) {
    case TURN_CCW_90: w->block_min[0] = -w->max_y, w->block_min[1] = ox; break;
    case TURN_180: w->block_min[0] = -w->max_x, w->block_min[1] = -w->max_y; break;
    case TURN_CW_90: w->block_min[0] = oy, w->block_min[1] = -w->max_x; break;
    case MIRROR_X: w->block_min[0] = -w->max_x; break;
    default: w->block_min[1] = -w->max_y; break;
  }
  w->origin_x = w->block_min[0];
  w->origin_y = w->block_min[1];
  if (c == TURN_CCW_90 || c == TURN_CW_90) {
    w->nx = ny;
    w->ny = nx;
  }
  work_set_extent_from_counts();
  work_clear_line_numbers();
  return WORK_EDIT_OK;
}

WorkEditResult work_move(void) {
  WorkModel* w = &g_work;
  if (!work_edit_model_present()) return WORK_EDIT_NO_MODEL;
  // The heights change in place: the source is the current side, equal to the other side after
  // the save.
  work_save_backup();
  const MoveSettings* m = &g_move;
  double dz;
  if (m->by_shift) {
    dz = m->shift[2];
    w->origin_x += m->shift[0];
    w->origin_y += m->shift[1];
    w->bottom_z += dz;
    w->file_bottom_z += dz;
  } else {
    dz = m->position[2] - w->file_bottom_z;
    w->origin_x = m->position[0];
    w->origin_y = m->position[1];
    w->bottom_z = w->file_bottom_z = m->position[2];
  }
  w->top_z += dz;
  w->block_min[0] = w->origin_x;
  w->block_min[1] = w->origin_y;
  w->block_min[2] = w->bottom_z;
  w->block_max[2] = w->top_z;
  for (uint32_t i = 0; i < w->cell_count; i++) w->heights[i] = (float)(w->heights[i] + dz);
  work_set_extent_from_counts();
  return WORK_EDIT_OK;
}

// Attribute bits the flip keeps by g_flip.
static CellAttr work_flip_mask(void) {
  CellAttr m = 0;
  if (g_flip.keep_paint) m |= CELL_PAINTED;
  // Keeping the pen keeps the whole pen field, bit 6 with bits 1-3: with bits 1-3 alone a cell
  // of pen 8 to 15 would come out as pen 0 to 7, another pen than the one it was cut with.
  if (g_flip.keep_pen) m |= CELL_PEN_MASK;
  // The cut direction is bits 4-5 only: a mask of 0xF0 would keep bit 6, the pen bit of pens 8
  // to 15, when the pen is to be cleared. All three together keep 0x7F: bit 7 belongs to no
  // field, and the flip keeps nothing that is not a mark of the cell.
  if (g_flip.keep_cut_dir) m |= CELL_CUT_DIR_MASK;
  return m;
}

WorkEditResult work_flip_press(int mirror_axis) {
  WorkModel* w = &g_work;
  if (mirror_axis != 1 && mirror_axis != 2) return WORK_EDIT_BAD_CHOICE;
  if (!work_edit_model_present()) return WORK_EDIT_NO_MODEL;
  float* th;
  CellAttr* ta;
  float* own_h = nullptr;
  CellAttr* own_a = nullptr;
  if (w->keep_backup) {
    th = work_other_heights();
    ta = work_other_attrs();
  } else {
    if (work_scratch_layers(&own_h, &own_a) != WORK_EDIT_OK) return WORK_EDIT_NO_MEMORY;
    th = own_h;
    ta = own_a;
  }
  float m = -999999.0f;
  for (uint32_t i = 0; i < w->cell_count; i++)
    if (w->heights[i] > m) m = w->heights[i];
  const float s = (float)(10.0 + w->bottom_z + m);
  const CellAttr keep = work_flip_mask();
  const int32_t nx = w->nx, ny = w->ny;
  double top = w->top_z;
  for (int32_t iy = 0; iy < ny; iy++) {
    for (int32_t ix = 0; ix < nx; ix++) {
      size_t i = (size_t)iy * nx + ix;
      size_t t = mirror_axis == 1 ? (size_t)iy * nx + (nx - 1 - ix) : (size_t)(ny - 1 - iy) * nx + ix;
      th[t] = s - w->heights[i];
      ta[t] = w->attrs[i] & keep;
      if (th[t] > top) top = th[t];
    }
  }
  memcpy(w->heights, th, 4 * (size_t)w->cell_count);
  memcpy(w->attrs, ta, w->cell_count);
  work_free_scratch(own_h);
  work_free_scratch(own_a);
  work_clear_line_numbers();
  w->top_z = top;
  return WORK_EDIT_OK;
}
