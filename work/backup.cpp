// backup.cpp - backup copy, undo by exchanging the sides, removed volume.
#include "work/backup.h"

#include <cstring>

#include "work/work_model.h"

WorkBackup g_work_backup;
double g_removed_volume;

static double* s_position;  // the NC modal state's, when bound
static double* s_offset;

void work_bind_backup_position(double* current_position, double* work_offset) {
  s_position = current_position;
  s_offset = work_offset;
}

static int work_backup_layers_present(void) {
  const WorkModel* w = &g_work;
  return w->heights && w->attrs && w->primary_heights && w->other_heights && w->primary_attrs &&
         w->other_attrs;
}

void work_save_backup(void) {
  WorkModel* w = &g_work;
  if (!w->keep_backup || !work_backup_layers_present()) return;
  WorkBackup* b = &g_work_backup;
  if (s_position) memcpy(b->current_position, s_position, sizeof b->current_position);
  if (s_offset) memcpy(b->work_offset, s_offset, sizeof b->work_offset);
  b->origin_x = w->origin_x;
  b->origin_y = w->origin_y;
  b->bottom_z = w->bottom_z;
  b->max_x = w->max_x;
  b->max_y = w->max_y;
  b->top_z = w->top_z;
  b->pitch = w->pitch;
  b->nx = w->nx;
  b->ny = w->ny;
  b->paint_state = w->paint_state;
  b->state = w->state;
  float* other_h = work_other_heights();
  CellAttr* other_a = work_other_attrs();
  memcpy(other_a, w->attrs, w->cell_count);
  memcpy(other_h, w->heights, 4 * (size_t)w->cell_count);
}

template <typename T>
static void work_swap(T* a, T* b) {
  T t = *a;
  *a = *b;
  *b = t;
}

void work_restore_backup(void) {
  WorkModel* w = &g_work;
  WorkBackup* b = &g_work_backup;
  if (!w->keep_backup || !work_backup_layers_present()) return;
  // Only a snapshot that fits the layers can be given back.
  if (b->nx < 1 || b->ny < 1 || (uint64_t)b->nx * (uint64_t)b->ny > w->cap_cells) return;
  for (int i = 0; i < 3; i++) {
    if (s_position) work_swap(&b->current_position[i], &s_position[i]);
    if (s_offset) work_swap(&b->work_offset[i], &s_offset[i]);
  }
  work_swap(&b->origin_x, &w->origin_x);
  work_swap(&b->origin_y, &w->origin_y);
  work_swap(&b->bottom_z, &w->bottom_z);
  work_swap(&b->max_x, &w->max_x);
  work_swap(&b->max_y, &w->max_y);
  work_swap(&b->top_z, &w->top_z);
  work_swap(&b->pitch, &w->pitch);
  int32_t ps = w->paint_state, st = w->state;
  w->paint_state = b->paint_state;
  w->state = b->state;
  b->paint_state = ps;
  b->state = st;
  work_swap(&b->nx, &w->nx);
  work_swap(&b->ny, &w->ny);
  w->file_bottom_z = w->bottom_z;
  w->cell_count = (uint32_t)((uint64_t)w->nx * (uint64_t)w->ny);
  w->last_ix = w->nx - 1;
  w->last_iy = w->ny - 1;
  // Whoever changes the pitch refreshes what follows from it.
  w->cell_area = w->pitch * w->pitch;
  int32_t m = w->nx > w->ny ? w->nx : w->ny;
  for (int32_t i = 0; i < m && i < w->cap_coords; i++) w->coord_table[i] = i * w->pitch;
  // The view sits above the model: the command that undoes refreshes its decimation when nx or
  // ny changed and moves its centre by the change of the origin (view_update_decimation,
  // view_shift_center).
  w->heights = w->heights == w->primary_heights ? w->other_heights : w->primary_heights;
  w->attrs = w->attrs == w->primary_attrs ? w->other_attrs : w->primary_attrs;
  if (w->keep_line_numbers && w->line_numbers)
    memset(w->line_numbers, 0, 4 * (size_t)w->cell_count);
}

int work_backup_comparable(void) {
  const WorkModel* w = &g_work;
  // Cells pair up by index only when the backup has the current grid.
  return w->state != WORK_NONE && work_other_heights() && w->heights && g_work_backup.nx == w->nx &&
         g_work_backup.ny == w->ny && g_work_backup.pitch == w->pitch;
}

double work_removed_volume(void) {
  const WorkModel* w = &g_work;
  const float* other = work_other_heights();
  double v = 0.0;
  if (work_backup_comparable()) {
    for (int32_t iy = 0; iy < w->ny; iy++) {
      double fy = (iy == 0 || iy == w->last_iy) ? 0.5 : 1.0;
      const float* cur = w->heights + (size_t)iy * (size_t)w->nx;
      const float* old = other + (size_t)iy * (size_t)w->nx;
      for (int32_t ix = 0; ix < w->nx; ix++) {
        double fx = (ix == 0 || ix == w->last_ix) ? 0.5 : 1.0;
        float d = cur[ix] - old[ix];
        v += d * (w->cell_area * fx * fy);
      }
    }
  }
  g_removed_volume = v;
  return v;
}
