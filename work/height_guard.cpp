// height_guard.cpp - the model kept while a plug-in writes its layers (see height_guard.h).
#include "work/height_guard.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Scans heights for NaN or infinity and undoes a plug-in's work when one turns up.
// work_guard_heights runs first and keeps the model; work_check_guarded_heights must follow on the
// same guard, since only it frees the private copies. One bad value is enough to give the old
// model back.
int work_grid_finite(const float* heights, uint64_t n) {
  for (uint64_t k = 0; k < n; k++)
    if (!std::isfinite(heights[k])) return 0;
  return 1;
}

int work_heights_finite(void) {
  const WorkModel* w = &g_work;
  return !w->heights || work_grid_finite(w->heights, w->cell_count);
}

int work_guard_heights(WorkHeightGuard* g) {
  const WorkModel* w = &g_work;
  memset(g, 0, sizeof *g);
  g->nx = w->nx, g->ny = w->ny, g->pitch = w->pitch, g->top_z = w->top_z;
  if (!w->heights || !w->attrs) return 0;
  // Only a flag is noted here, so the other side must already equal the current layers and stay
  // unwritten until the check.
  if (work_other_heights() && work_other_attrs()) {
    g->from_backup = 1;
    return 1;
  }
  size_t cells = w->cell_count;
  g->heights = (float*)malloc(4 * cells);
  g->attrs = (CellAttr*)malloc(cells);
  if (!g->heights || !g->attrs) {
    free(g->heights);
    free(g->attrs);
    g->heights = nullptr, g->attrs = nullptr;
    return 0;
  }
  memcpy(g->heights, w->heights, 4 * cells);
  memcpy(g->attrs, w->attrs, cells);
  return 1;
}

static void release(WorkHeightGuard* g) {
  free(g->heights);
  free(g->attrs);
  g->heights = nullptr, g->attrs = nullptr;
}

int work_check_guarded_heights(WorkHeightGuard* g) {
  WorkModel* w = &g_work;
  if (work_heights_finite()) {
    release(g);
    return 1;
  }
  const float* h = g->from_backup ? work_other_heights() : g->heights;
  const CellAttr* a = g->from_backup ? work_other_attrs() : g->attrs;
  if (!h || !a) {
    release(g);
    work_free_grid();
    return 0;
  }
  // The size as it was, with everything that follows from it; the layers were made for it.
  w->nx = g->nx, w->ny = g->ny, w->pitch = g->pitch;
  work_adopt_grid_size(g->nx, g->ny, g->pitch);
  // The byte counts come from cell_count, so the old size has to be back before the layers are
  // copied.
  memcpy(w->heights, h, 4 * (size_t)w->cell_count);
  memcpy(w->attrs, a, w->cell_count);
  w->top_z = g->top_z;
  release(g);
  return 0;
}
