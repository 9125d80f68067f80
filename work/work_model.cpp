// work_model.cpp - g_work: pitch choice, layer allocation with reuse, reset, clears, estimate.
//
// Layer reuse. alloc_nx, alloc_ny are the size of the previous model, not the room of the
// layers: a layer is made again when the new size exceeds the previous model's (by the rule of
// each layer). That alone keeps every layer large enough, since each was large enough for the
// previous model; the cap_ fields record the real room as well, so a size changed behind the
// allocator's back (a quarter turn, a plug-in) still gets its layers grown instead of overrun.
#include "work/work_model.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>


const uint8_t WORK_PEN_BITS[9] = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x01};

// The ascending order matters: work_pitch_for_box takes the first entry that fits, which is the
// finest usable pitch only while the table is sorted.
const double PITCH_TABLE[WORK_PITCH_TABLE_SIZE] = {
    0.001, 0.002, 0.005, 0.01, 0.02, 0.025, 0.05, 0.1, 0.2, 0.25, 0.5, 1.0,
    1.5,   2.0,   2.5,   3.0,  4.0,  5.0,   6.0,  7.0, 8.0, 9.0,  10.0};

// Counts down on each layer or scratch request: with 3, two requests go through and the third
// returns null. The counter then rests at 0, which switches it off.
int g_work_fail_alloc_after = 0;

// Everything not set here is zero from the memset, so all layer pointers start null, which the
// release functions accept.
static WorkModel work_defaults(void) {
  WorkModel w;
  memset(&w, 0, sizeof w);
  w.pitch = 1.0;
  w.requested_pitch = 1.0;
  w.move_pitch = 1.0;
  w.cell_area = 1.0;
  w.block_max[0] = 100.0;  // [DMFdata] INITIAL SIZE (0,0,0,100,100,30)
  w.block_max[1] = 100.0;
  w.block_max[2] = 30.0;
  w.auto_cell_limit = WORK_DEFAULT_CELL_LIMIT;
  w.minimum_pitch = 0.001;
  w.move_pitch_ratio = 1.0;
  w.state = WORK_NONE;
  w.keep_backup = 1;
  w.keep_line_numbers = 1;
  w.save_level = SAVE_SHAPE;
  strcpy(w.share_name, "PALDEXDMF");
  w.z_unit = 0.001f;
  // With the zeros around them, the ones at 0, 4 and 8 make the first nine elements a 3x3 identity
  // matrix.
  w.placement.e[0] = w.placement.e[4] = w.placement.e[8] = 1.0;
  return w;
}

WorkModel g_work = work_defaults();

// The layers, the base grid and the open file must be given up first, because the assignment
// overwrites the only pointers to them. Settings held in g_work return to their defaults too.
void work_init_model(void) {
  work_free_grid();
  work_free_base_grid();
  if (g_work.model_file) fclose(g_work.model_file);
  g_work = work_defaults();
}

// ---- pitch ----

// trunc(v) as an unsigned 32-bit count; values outside the range count as huge, as a negative
// value converted to unsigned would.
static uint32_t work_unsigned_count(double v) {
  double t = std::trunc(v);
  // Written as a negated comparison so that NaN also counts as huge. A value such as -0.5
  // truncates to zero and counts as 0.
  if (!(t >= 0.0) || t > 4294967295.0) return 0xFFFFFFFFu;
  return (uint32_t)t;
}

// Without auto_pitch the requested pitch is returned as it is. Otherwise the finest table pitch
// whose node count stays within auto_cell_limit wins. For a 100 x 100 box and a limit of
// 1,000,000, pitch 0.1 gives 1001 x 1001 = 1,002,001 nodes, too many, so 0.2 with 501 x 501 is
// taken. When no entry fits, the requested pitch remains.
double work_pitch_for_box(const double* block_min, const double* block_max) {
  const WorkModel* w = &g_work;
  double pitch = w->requested_pitch;
  if (!w->auto_pitch) return pitch;
  double sx = block_max[0] - block_min[0];
  double sy = block_max[1] - block_min[1];
  for (int i = 0; i < WORK_PITCH_TABLE_SIZE; i++) {
    double p = PITCH_TABLE[i];
    uint32_t ex = work_unsigned_count(sx * (1.0 / p) + 1.5);
    uint32_t ey = work_unsigned_count(sy * (1.0 / p) + 1.5);
    if (ex < 2) ex = 2;
    if (ey < 2) ey = 2;
    // The product is formed in double because two 32-bit counts multiplied as integers could wrap
    // and look small enough.
    if ((double)ex * (double)ey <= (double)w->auto_cell_limit) {
      pitch = p;
      break;
    }
  }
  // Applied after the search, so it can only coarsen the result; it also covers the requested
  // pitch kept when nothing fitted.
  if (w->minimum_pitch > 0.0 && pitch < w->minimum_pitch) pitch = w->minimum_pitch;
  return pitch;
}

double work_move_pitch_for(double pitch) {
  const WorkModel* w = &g_work;
  return w->auto_move_pitch ? pitch * w->move_pitch_ratio : w->move_pitch;
}

// The chosen pitch also replaces requested_pitch, so it is what a later search falls back to. The
// move pitch comes last because it may be a multiple of the new pitch.
void work_choose_pitch(void) {
  WorkModel* w = &g_work;
  w->pitch = w->requested_pitch = work_pitch_for_box(w->block_min, w->block_max);
  w->move_pitch = work_move_pitch_for(w->pitch);
}

// Rounds the size to the nearest whole number of intervals and adds one node. Size 10 at pitch 3
// gives 4.83, so 4 nodes spanning 9; size 11 gives 5.17, so 5 nodes spanning 12. Tiny and negative
// sizes still give 2 nodes.
int32_t work_grid_nodes(double size, double pitch) {
  double n = std::trunc(size / pitch + 1.5);
  if (!(n < 2147483647.0)) return INT32_MAX;  // also NaN: the size check refuses it
  if (n < 2.0) return 2;
  return (int32_t)n;
}

// ---- layer allocation ----

static void* work_alloc_bytes(uint64_t bytes) {
  if (g_work_fail_alloc_after > 0 && --g_work_fail_alloc_after == 0) return nullptr;
  // A request for zero bytes counts as a failure. The second test matters where size_t is narrower
  // than 64 bits and the cast would cut the size.
  if (bytes == 0 || bytes > (uint64_t)SIZE_MAX) return nullptr;
  return malloc((size_t)bytes);
}

// The memory is not cleared and belongs to the caller, who returns it through work_free_scratch.
// These requests count towards g_work_fail_alloc_after as well.
void* work_alloc_scratch(uint64_t bytes) { return work_alloc_bytes(bytes); }

void work_free_scratch(void* p) { free(p); }

// Takes the address of the layer pointer, passed as void* so that one function serves every
// element type. The pointer is nulled after the free, so releasing twice does no harm.
static void work_release(void* pp) {
  void** p = (void**)pp;
  free(*p);
  *p = nullptr;
}

// A per-cell layer that lives in a named mapping in share mode, else on the heap.
static void* work_alloc_shared_layer(int which, uint64_t bytes) {
  WorkModel* w = &g_work;
  if (!w->share_mode) return work_alloc_bytes(bytes);
  // Indexed by the WORK_MAP_ constants, so the entries must stay in step with their values.
  static const char* const suffix[3] = {"_TOP", "_TOPC", "_TOPN"};
  char name[WORK_MAP_NAME_SIZE];
  // At most 35 characters of the share name are used, so names that differ only after that give
  // the same mapping.
  snprintf(name, sizeof name, "%.35s%s", w->share_name, suffix[which]);
  // Repeated here because a mapped layer does not pass through work_alloc_bytes.
  if (g_work_fail_alloc_after > 0 && --g_work_fail_alloc_after == 0) return nullptr;
  if (bytes > (uint64_t)SIZE_MAX) return nullptr;
  AppSharedMemory* m = &w->mapping_handles[which];
  if (!app_os_map_shared(name, (size_t)bytes, m)) return nullptr;
  // A mapping another copy made smaller than ours must not be written past its end.
  if (!m->view || m->size < bytes) {
    // The caller gets null and could not release this view later, so it is unmapped at once.
    app_os_unmap_shared(m);
    return nullptr;
  }
  return m->view;
}

static void work_release_shared_layer(int which, void* pp) {
  WorkModel* w = &g_work;
  void** p = (void**)pp;
  if (!*p) return;
  AppSharedMemory* m = &w->mapping_handles[which];
  // The view decides how the layer is given back, not share_mode, which may have changed since the
  // allocation. A mapped view must not reach free, and heap memory must not be unmapped.
  if (m->view == *p) {
    app_os_unmap_shared(m);
    *p = nullptr;
    return;
  }
  work_release(p);
}

static void work_release_cell_layers(void) {
  WorkModel* w = &g_work;
  work_release_shared_layer(WORK_MAP_LINES, &w->line_numbers);
  work_release(&w->other_attrs);
  work_release(&w->other_heights);
  work_release_shared_layer(WORK_MAP_ATTRS, &w->primary_attrs);
  work_release_shared_layer(WORK_MAP_HEIGHTS, &w->primary_heights);
  work_release(&w->screen_points);
  // The current-side pointers only alias one of the layers just released, so they are cleared, not
  // freed.
  w->heights = nullptr;
  w->attrs = nullptr;
  w->cap_cells = 0;
}

static int32_t work_max_i32(int32_t a, int32_t b) { return a > b ? a : b; }

static uint64_t work_cells(int32_t nx, int32_t ny) {
  // Sides that are not positive give 0 cells, which work_alloc_layers refuses. The factors are
  // widened before multiplying, since 70000 x 70000 = 4.9e9 does not fit in 32 bits.
  if (nx <= 0 || ny <= 0) return 0;
  return (uint64_t)nx * (uint64_t)ny;
}

// Runs before the new layers are made, so an outgrown layer and its replacement never take memory
// together. Cell layers go by the product, the others by side: from 100 x 400 to 200 x 200 the
// 40,000-cell layers stay, while the row buffers are released.
void work_free_undersized_buffers(void) {
  WorkModel* w = &g_work;
  if (w->ny > w->alloc_ny) {
    work_release(&w->view_column_scratch);
    w->cap_column = 0;
  }
  if (w->nx > w->alloc_nx) {
    work_release(&w->file_row);
    work_release(&w->view_row_scratch);
    w->cap_row = 0;
  }
  if (work_cells(w->nx, w->ny) > work_cells(w->alloc_nx, w->alloc_ny)) work_release_cell_layers();
  int32_t m = work_max_i32(w->nx, w->ny);
  if (m > work_max_i32(w->alloc_nx, w->alloc_ny)) {
    work_release(&w->coord_table);
    w->cap_coords = 0;
    // The span buffer is made for at least 300 entries, so growth below that still fits.
    if (m > 300) {
      work_release(&w->view_span_scratch);
      w->cap_span = 0;
    }
  }
}

// Releases all layers except the base grid, which has its own release. The capacities are zeroed
// with the pointers so that neither can claim room that is gone.
void work_free_grid(void) {
  WorkModel* w = &g_work;
  work_release(&w->view_row_scratch);
  work_release(&w->view_column_scratch);
  work_release(&w->file_row);
  work_release_cell_layers();
  work_release(&w->coord_table);
  work_release(&w->view_span_scratch);
  w->cap_row = w->cap_column = w->cap_coords = w->cap_span = 0;
  w->state = WORK_NONE;
  w->allocated = 0;
  // No recorded size without layers.
  w->nx = w->ny = 0;
  w->last_ix = w->last_iy = -1;
  w->cell_count = 0;
  w->alloc_nx = w->alloc_ny = 0;
}

// Makes the per-cell layers for c cells, both primary layers current.
static int work_alloc_cell_layers(uint64_t c) {
  WorkModel* w = &g_work;
  w->screen_points = (int16_t*)work_alloc_bytes(4 * c);
  w->primary_heights = (float*)work_alloc_shared_layer(WORK_MAP_HEIGHTS, 4 * c);
  w->primary_attrs = (CellAttr*)work_alloc_shared_layer(WORK_MAP_ATTRS, c);
  // A failure leaves the layers made so far in g_work; work_alloc_grid then frees them all.
  if (!w->screen_points || !w->primary_heights || !w->primary_attrs) return 0;
  w->heights = w->primary_heights;
  w->attrs = w->primary_attrs;
  if (w->keep_backup) {
    // The second side comes from the heap even in share mode; only the primary layers and the line
    // numbers are mapped.
    w->other_heights = (float*)work_alloc_bytes(4 * c);
    w->other_attrs = (CellAttr*)work_alloc_bytes(c);
    if (!w->other_heights || !w->other_attrs) return 0;
  }
  if (w->keep_line_numbers) {
    w->line_numbers = (int32_t*)work_alloc_shared_layer(WORK_MAP_LINES, 4 * c);
    if (!w->line_numbers) return 0;
  }
  w->cap_cells = c;
  return 1;
}

// Catches a keep_backup or keep_line_numbers switched on after the layers were made: the size may
// fit while a layer is absent.
static int work_cell_layers_present(void) {
  const WorkModel* w = &g_work;
  if (!w->primary_heights || !w->primary_attrs || !w->screen_points) return 0;
  if (w->keep_backup && (!w->other_heights || !w->other_attrs)) return 0;
  if (w->keep_line_numbers && !w->line_numbers) return 0;
  return 1;
}

// Each buffer is remade when nothing counts as allocated, the previous size is outgrown, the
// buffer is absent or its recorded room is too small. A capacity is written only once its buffer
// exists.
static int work_alloc_layers(void) {
  WorkModel* w = &g_work;
  int fresh = !w->allocated;
  int32_t m = work_max_i32(w->nx, w->ny);
  int32_t prev_m = work_max_i32(w->alloc_nx, w->alloc_ny);
  uint64_t c = work_cells(w->nx, w->ny);
  // cell_count is a 32-bit field, so a larger grid could not be counted.
  if (c == 0 || c > 0xFFFFFFFFu) return 0;

  int32_t span = work_max_i32(300, m);
  if (fresh || (m > prev_m && m > 300) || !w->view_span_scratch || w->cap_span < span) {
    work_release(&w->view_span_scratch);
    w->view_span_scratch = (uint8_t*)work_alloc_bytes(8 * (uint64_t)span + 24);
    if (!w->view_span_scratch) return 0;
    w->cap_span = span;
  }
  if (fresh || m > prev_m || !w->coord_table || w->cap_coords < m) {
    work_release(&w->coord_table);
    w->coord_table = (double*)work_alloc_bytes(8 * (uint64_t)m);
    if (!w->coord_table) return 0;
    w->cap_coords = m;
  }
  if (fresh || c > work_cells(w->alloc_nx, w->alloc_ny) || w->cap_cells < c ||
      !work_cell_layers_present()) {
    // The cell layers are replaced as a set, so their former contents are lost and the new ones
    // are uninitialised.
    work_release_cell_layers();
    if (!work_alloc_cell_layers(c)) return 0;
  }
  if (fresh || w->nx > w->alloc_nx || !w->file_row || w->cap_row < w->nx) {
    work_release(&w->file_row);
    work_release(&w->view_row_scratch);
    w->file_row = (int32_t*)work_alloc_bytes(4 * (uint64_t)w->nx);
    w->view_row_scratch = (uint8_t*)work_alloc_bytes(8 * (uint64_t)w->nx + 16);
    if (!w->file_row || !w->view_row_scratch) return 0;
    w->cap_row = w->nx;
  }
  if (fresh || w->ny > w->alloc_ny || !w->view_column_scratch || w->cap_column < w->ny) {
    work_release(&w->view_column_scratch);
    w->view_column_scratch = (uint8_t*)work_alloc_bytes(8 * (uint64_t)w->ny + 16);
    if (!w->view_column_scratch) return 0;
    w->cap_column = w->ny;
  }
  return 1;
}

// Takes the size from g_work.nx and ny, which the caller sets first. On failure all layers are
// freed and the size becomes 0. The allocated flag is read but not set here; while it is 0, a
// further call frees and remakes everything.
int work_alloc_grid(int fill_coords) {
  WorkModel* w = &g_work;
  if (w->allocated) {
    work_free_undersized_buffers();
  } else {
    // Nothing counts as allocated: start from scratch without leaking what is there.
    int32_t nx = w->nx, ny = w->ny;
    // work_free_grid resets size and state, so the requested values are carried across it.
    int state = w->state;
    work_free_grid();
    w->nx = nx;
    w->ny = ny;
    w->state = state;
  }
  if (!work_alloc_layers()) {
    work_free_grid();
    return 0;
  }
  // The size fields follow nx, ny so that no caller is left with a stale count.
  w->cell_count = (uint32_t)work_cells(w->nx, w->ny);
  w->last_ix = w->nx - 1;
  w->last_iy = w->ny - 1;
  // Recorded only after success, as the size the next call compares against.
  w->alloc_nx = w->nx;
  w->alloc_ny = w->ny;
  if (fill_coords) {
    int32_t m = work_max_i32(w->nx, w->ny);
    // Offsets from the grid's first node, without the origin: at pitch 0.5, entry 3 is 1.5. One
    // table serves both axes, hence the longer side.
    for (int32_t i = 0; i < m; i++) w->coord_table[i] = i * w->pitch;
  }
  return 1;
}

int work_alloc_base_grid(void) {
  WorkModel* w = &g_work;
  // Only the cell count is compared, so a grid of the same count is kept with its contents; a new
  // one is uninitialised.
  if (w->base_heights && w->base_cell_count == w->cell_count) return 1;
  work_free_base_grid();
  w->base_heights = (float*)work_alloc_bytes(4 * (uint64_t)w->cell_count);
  if (!w->base_heights) return 0;
  w->base_cell_count = w->cell_count;
  return 1;
}

void work_free_base_grid(void) {
  work_release(&g_work.base_heights);
  g_work.base_cell_count = 0;
}

// Ownership passes to g_work, which later calls free on the grid, so it must come from malloc and
// hold cell_count floats. It must not be the present base grid, which is released first.
void work_take_base_grid(float* grid) {
  assert(grid);
  work_free_base_grid();
  g_work.base_heights = grid;
  g_work.base_cell_count = g_work.cell_count;
}

// Either layer can be the current side, so the other one is found by comparison. The result is
// null when no backup is kept or there are no heights.
float* work_other_heights(void) {
  const WorkModel* w = &g_work;
  if (!w->keep_backup || !w->heights) return nullptr;
  return w->heights == w->primary_heights ? w->other_heights : w->primary_heights;
}

CellAttr* work_other_attrs(void) {
  const WorkModel* w = &g_work;
  if (!w->keep_backup || !w->attrs) return nullptr;
  return w->attrs == w->primary_attrs ? w->other_attrs : w->primary_attrs;
}

// ---- contents ----

void work_reset_heights(void) {
  WorkModel* w = &g_work;
  // Heights are filled only while the state is WORK_NONE, so a model already in place is left
  // alone.
  if (w->state == WORK_NONE && w->heights) {
    float top = (float)w->top_z;
    for (uint32_t i = 0; i < w->cell_count; i++) w->heights[i] = top;
    w->file_bottom_z = w->bottom_z;
    w->state = w->share_mode ? WORK_MODIFIED : WORK_UNIFORM;
  }
}

void work_set_modified(void) { g_work.state = WORK_MODIFIED; }

void work_clear_line_numbers(void) {
  WorkModel* w = &g_work;
  if (w->keep_line_numbers && w->line_numbers)
    memset(w->line_numbers, 0, 4 * (size_t)w->cell_count);
}

void work_clear_attributes(void) {
  WorkModel* w = &g_work;
  // Primary and other are named directly, which clears both sides whichever is current.
  if (w->primary_attrs) memset(w->primary_attrs, 0, w->cell_count);
  if (w->keep_backup && w->other_attrs) memset(w->other_attrs, 0, w->cell_count);
}

// ---- figures ----

// Estimate for an nx x ny model with the current data level, in double so nothing wraps.
static double work_estimate_bytes(double nx, double ny, int with_base) {
  const WorkModel* w = &g_work;
  double c = nx * ny;
  double m = nx > ny ? nx : ny;
  // Must follow the sizes in work_alloc_layers. Per cell 9 bytes are 4 screen points, 4 heights
  // and 1 attribute; 12 per column are 4 for file_row and 8 for the view row; 56 is the fixed
  // extra, 24 + 16 + 16.
  double bytes = 9 * c + 8 * m + 12 * nx + 8 * ny + 8 * (m > 300 ? m : 300) + 56;
  if (w->keep_backup) bytes += 5 * c;
  if (w->keep_line_numbers) bytes += 4 * c;
  if (with_base) bytes += 4 * c;
  return bytes;
}

double work_highest_height(double from) {
  const WorkModel* w = &g_work;
  double top = from;
  // Without heights the loop does not run and the starting value comes back.
  for (uint32_t i = 0; w->heights && i < w->cell_count; i++)
    if (w->heights[i] > top) top = w->heights[i];
  return top;
}

uint64_t work_grid_memory_bytes(void) {
  const WorkModel* w = &g_work;
  if (w->state == WORK_NONE) return 0;
  return (uint64_t)work_estimate_bytes(w->nx, w->ny, w->base_heights != nullptr);
}

int work_grid_fits(int64_t nx, int64_t ny) {
  if (nx < 1 || ny < 1 || nx > INT32_MAX || ny > INT32_MAX) return 0;
  uint64_t c = (uint64_t)nx * (uint64_t)ny;
  if (c > 0xFFFFFFFFu) return 0;
  double need = work_estimate_bytes((double)nx, (double)ny, 0);
  // Every layer must be addressable: the largest is 4 bytes per cell.
  if (4.0 * (double)c > (double)SIZE_MAX || need > (double)SIZE_MAX) return 0;
  AppMemoryStatus ms;
  app_os_memory_status(&ms);
  if (ms.total_virtual <= 0.0) return 1;  // nothing known: let the allocation decide
  double avail = ms.avail_virtual;
  // The smaller of the two limits counts; the factor 1024 then brings it to bytes, the unit of the
  // estimate.
  if (ms.total_page > 0.0 && ms.avail_page < avail) avail = ms.avail_page;
  avail *= 1024.0;
  const WorkModel* w = &g_work;
  if (w->allocated || w->heights)  // the current layers are given back first
    avail += work_estimate_bytes(w->alloc_nx, w->alloc_ny, 0);
  return need <= avail;
}

// Called with the new nx, ny and pitch already in g_work and the former ones as arguments. The
// heights and coordinate table must exist, as both are used unchecked. If the new size exceeds the
// recorded room, the former values return and the result is 0.
int work_adopt_grid_size(int32_t old_nx, int32_t old_ny, double old_pitch) {
  WorkModel* w = &g_work;
  int64_t cells = (int64_t)w->nx * w->ny;
  bool fits = w->nx >= 2 && w->ny >= 2 && (uint64_t)cells <= w->cap_cells && w->nx <= w->cap_row &&
              w->ny <= w->cap_column && work_max_i32(w->nx, w->ny) <= w->cap_coords &&
              std::isfinite(w->pitch) && w->pitch > 0.0;
  if (!fits) {
    // Layers of another size than they were made for: nothing may read them at that size.
    w->nx = old_nx;
    w->ny = old_ny;
    w->pitch = old_pitch;
  }
  // Everything derived is recomputed in both cases, since the fields may have been changed along
  // with the size.
  w->cell_count = (uint32_t)work_cells(w->nx, w->ny);
  w->last_ix = w->nx - 1;
  w->last_iy = w->ny - 1;
  w->cell_area = w->pitch * w->pitch;
  w->max_x = w->origin_x + w->last_ix * w->pitch;
  w->max_y = w->origin_y + w->last_iy * w->pitch;
  int32_t m = work_max_i32(w->nx, w->ny);
  for (int32_t i = 0; i < m; i++) w->coord_table[i] = i * w->pitch;
  // Starting from the first cell instead of a constant keeps the maximum right when all heights
  // are negative.
  float top = w->heights[0];
  for (uint32_t k = 1; k < w->cell_count; k++)
    if (w->heights[k] > top) top = w->heights[k];
  w->top_z = top;
  return fits ? 1 : 0;
}
