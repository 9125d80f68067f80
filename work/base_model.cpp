// base_model.cpp - base and merge models on the work grid: load, resample, merge.
#include "work/base_model.h"

#include <cmath>
#include <cstring>

#include "shell/message_box.h"
#include "shell/progress.h"
#include "work/dmf.h"
#include "work/height_guard.h"
#include "work/stl_import.h"
#include "work/work_model.h"

int g_second_model_kind;
WorkLoaderPlugins g_work_loader_plugins;

static const char k_memory_over[] = "Memory over!";
static const char k_caption_base[] = "Basic Model";
static const char k_caption_merge[] = "Merge Model";
static const char k_caption_calc[] = "Calculation for Basic Model";

static void work_show(void* window, const char* text, const char* caption) {
  app_message_box(window, text, caption, APP_BOX_OK);
}

static int work_is_no_height(float v) { return v <= (float)NO_HEIGHT; }

// The target of the load: a grid of its own in both modes, filled with NO_HEIGHT so that a load
// that delivers nothing never leaves stale memory to be trusted. The base model loaded before
// stays untouched until the new one has been read whole (work_take_base_grid).
static float* work_alloc_target(void* window, int merge) {
  float* t = (float*)work_alloc_scratch(4 * (uint64_t)g_work.cell_count);
  if (!t) {
    work_show(window, k_memory_over, merge ? k_caption_merge : k_caption_base);
    return nullptr;
  }
  for (uint32_t i = 0; i < g_work.cell_count; i++) t[i] = (float)NO_HEIGHT;
  return t;
}

static int work_ends_with(const char* path, const char* suffix) {
  size_t n = strlen(path), m = strlen(suffix);
  if (n < m) return 0;
  for (size_t i = 0; i < m; i++) {
    char a = path[n - m + i], b = suffix[i];
    if (a >= 'a' && a <= 'z') a = (char)(a - 'a' + 'A');
    if (a != b) return 0;
  }
  return 1;
}

// The kind by the name: "DMF" and "STL" by their last three characters; otherwise the first
// loader plug-in that claims it; ".DMFZ" that none claims is a compressed .DMF.
static int work_kind_for_path(const char* path) {
  if (work_ends_with(path, "DMF")) return SECOND_DMF;
  if (work_ends_with(path, "STL")) return SECOND_STL_PROBE;
  for (int slot = 0; slot < 3; slot++)
    if (g_work_loader_plugins.matches && g_work_loader_plugins.matches(slot, path))
      return SECOND_PLUGIN_1 + slot;
  if (work_ends_with(path, "DMFZ")) return SECOND_DMF;
  return SECOND_NONE;
}

static void work_resample_with_progress(void* window, int32_t snx, int32_t sny, double sx0,
                                        double sy0, double sp, const float* source, float* target) {
  const WorkModel* w = &g_work;
  app_open_progress(window, PROGRESS_COUNT, w->cell_count, nullptr, "Set Z-Value", "Set Z-Value");
  work_resample_grid(snx, sny, sx0, sy0, sp, source, w->nx, w->ny, w->origin_x, w->origin_y,
                     w->pitch, target);
  app_close_progress();
}

// A .DMF (or .DMFZ: work_open_dmf expands it) into the target. 1, or 0 after the message.
static int work_load_dmf_second(void* window, const char* path, float* target) {
  const WorkModel* w = &g_work;
  double x0, y0, pitch;
  int32_t nx, ny;
  if (work_check_dmf_compatible(path) == DMF_MATCHES) {
    int ok = work_open_dmf(path) == 1 && work_read_dmf_grid_header(&x0, &y0, &nx, &ny) == 1 &&
             nx == w->nx && ny == w->ny && work_read_dmf_into_grid(nx, ny, &pitch, target) == 1;
    work_close_dmf();
    if (!ok) work_show(window, "Data Destroyed!", k_caption_base);
    return ok;
  }
  int rc = work_open_dmf(path);
  if (rc == DMF_LOAD_DONE) rc = work_read_dmf_grid_header(&x0, &y0, &nx, &ny);
  if (rc != DMF_LOAD_DONE) {
    work_close_dmf();
    WorkMessage m;
    if (work_dmf_load_message(rc, path, &m)) work_show(window, m.text, m.caption);
    else work_show(window, "Data Destroyed!", k_caption_base);
    return 0;
  }
  float* grid = (float*)work_alloc_scratch(4 * (uint64_t)nx * (uint64_t)ny);
  if (!grid) {
    work_close_dmf();
    work_show(window, k_memory_over, k_caption_calc);
    return 0;
  }
  rc = work_read_dmf_into_grid(nx, ny, &pitch, grid);
  work_close_dmf();
  if (rc != 1 || !(pitch > 0.0)) {
    work_free_scratch(grid);
    work_show(window, "Data Destroyed!", k_caption_base);
    return 0;
  }
  work_resample_with_progress(window, nx, ny, x0, y0, pitch, grid, target);
  work_free_scratch(grid);
  return 1;
}

static int work_load_stl_second(void* window, const char* path, float* target, int merge) {
  int kind = work_detect_stl_kind(path);
  g_second_model_kind = kind;
  if (kind == STL_NONE) {
    work_show(window, "Data Destroyed!", k_caption_base);
    return 0;
  }
  work_stl_to_base(window, target, (StlKind)kind, path, merge, 0);
  return 1;
}

static int work_load_plugin_second(void* window, const char* path, int slot, float* target) {
  const WorkModel* w = &g_work;
  const WorkLoaderPlugins* p = &g_work_loader_plugins;
  if (!p->get_size || !p->load) return 0;
  double mx[3] = {0, 0, 0}, mn[3] = {0, 0, 0}, pitch = 0.0;
  p->get_size(slot, path, mx, mn, &pitch);
  if (pitch == 0.0) pitch = w->pitch;
  // A negative pitch cancels, as it does for a work load; one that is not a number too.
  if (!(pitch > 0.0) || !std::isfinite(pitch)) return 0;
  int32_t nx = work_grid_nodes(mx[0] - mn[0], pitch), ny = work_grid_nodes(mx[1] - mn[1], pitch);
  if (!work_grid_fits(nx, ny) && (nx != w->nx || ny != w->ny)) {
    work_show(window, k_memory_over, k_caption_calc);
    return 0;
  }
  uint64_t c = (uint64_t)nx * (uint64_t)ny;
  int direct = pitch == w->pitch && mn[0] == w->origin_x && mn[1] == w->origin_y &&
               mx[0] == w->max_x && mx[1] == w->max_y && nx == w->nx && ny == w->ny;
  uint8_t* attrs = (uint8_t*)work_alloc_scratch(c);
  float* grid = direct ? target : (float*)work_alloc_scratch(4 * c);
  if (!attrs || !grid) {
    work_free_scratch(attrs);
    if (!direct) work_free_scratch(grid);
    work_show(window, k_memory_over, k_caption_calc);
    return 0;
  }
  int32_t given_nx = nx, given_ny = ny;
  double given_pitch = pitch;
  p->load(slot, path, &pitch, &nx, &ny, grid, attrs);
  work_free_scratch(attrs);
  // A size written back is taken when the plug-in's grid holds it (it is resampled); filled
  // straight into the target, the grid must stay the work grid. Heights that are not numbers
  // are damaged data, as in a file.
  int size_ok = direct ? nx == given_nx && ny == given_ny && pitch == given_pitch
                       : (uint64_t)nx * (uint64_t)ny <= c && nx >= 2 && ny >= 2 && std::isfinite(pitch) && pitch > 0.0;
  int ok = size_ok && work_grid_finite(grid, (uint64_t)nx * (uint64_t)ny);
  if (ok && !direct) work_resample_with_progress(window, nx, ny, mn[0], mn[1], pitch, grid, target);
  if (!direct) work_free_scratch(grid);
  if (!ok) work_show(window, "Data Destroyed!", k_caption_base);
  return ok;
}

int work_load_base_model(void* window, const char* path, int merge, float** merge_grid) {
  if (merge_grid) *merge_grid = nullptr;
  g_second_model_kind = SECOND_NONE;
  if (!g_work.allocated || !g_work.heights || g_work.cell_count == 0) return 0;
  float* target = work_alloc_target(window, merge);
  if (!target) return 0;
  int kind = work_kind_for_path(path);
  g_second_model_kind = kind;
  int ok = 0;
  if (kind == SECOND_DMF) ok = work_load_dmf_second(window, path, target);
  else if (kind == SECOND_STL_PROBE) ok = work_load_stl_second(window, path, target, merge);
  else if (kind >= SECOND_PLUGIN_1) ok = work_load_plugin_second(window, path, kind - SECOND_PLUGIN_1, target);
  else work_show(window, "Data Destroyed!", k_caption_base);
  if (!ok) {
    work_free_scratch(target);
    return 0;
  }
  if (merge) *merge_grid = target;
  else work_take_base_grid(target);
  return 1;
}

// ---- resampling ----
//
// Each source cell is split along its rising diagonal into the lower-left triangle
// (z00, z10, z01) and the upper-right one (z11, z01, z10); a target node takes the plane of
// the triangle it lies in (on the diagonal: the lower-left one). A corner whose weight is 0
// does not matter; a corner with weight and without data makes the node NO_HEIGHT.

// (x, y) lies in source cell (b, t) of rows r and s; (u, v) its place in the cell.
struct ResampleCell {
  const float* r;
  const float* s;
  int32_t b, t;
  double u, v, x, y;
};

static float work_triangle_value(const ResampleCell* c, double sp, double sx0, double sy0) {
  double inv = 1.0 / sp, u = c->u, v = c->v;
  int32_t b = c->b;
  if (u + v <= sp) {
    float z00 = c->r[b], z10 = c->r[b + 1], z01 = c->s[b];
    if ((u > 0.0 && work_is_no_height(z10)) || (v > 0.0 && work_is_no_height(z01))) return (float)NO_HEIGHT;
    if (work_is_no_height(z00)) {
      if (u + v < sp) return (float)NO_HEIGHT;
      return (float)((u * z10 + v * z01) * inv);  // on the diagonal z00 has no weight
    }
    return (float)(z00 + (u * ((double)z10 - z00) + v * ((double)z01 - z00)) * inv);
  }
  float z11 = c->s[b + 1], z01 = c->s[b], z10 = c->r[b + 1];
  double u2 = c->x - (sx0 + (b + 1) * sp), v2 = c->y - (sy0 + (c->t + 1) * sp);
  if (work_is_no_height(z11) || (u2 < 0.0 && work_is_no_height(z01)) ||
      (v2 < 0.0 && work_is_no_height(z10)))
    return (float)NO_HEIGHT;
  double du = u2 < 0.0 ? u2 * ((double)z11 - z01) : 0.0, dv = v2 < 0.0 ? v2 * ((double)z11 - z10) : 0.0;
  return (float)(z11 + (du + dv) * inv);
}

void work_resample_grid(int32_t snx, int32_t sny, double sx0, double sy0, double sp,
                        const float* source, int32_t tnx, int32_t tny, double tx0, double ty0,
                        double tp, float* target) {
  uint64_t tc = (uint64_t)tnx * (uint64_t)tny;
  for (uint64_t i = 0; i < tc; i++) target[i] = (float)NO_HEIGHT;
  // An infinite pitch, one whose reciprocal overflows (a subnormal one) or an origin that is no
  // number gives no cell index: no data.
  if (snx < 2 || sny < 2 || !(sp > 0.0) || !std::isfinite(sp) || !std::isfinite(1.0 / sp) ||
      !std::isfinite(sx0) || !std::isfinite(sy0))
    return;
  double x1 = (snx - 1) * sp + sx0, y1 = (sny - 1) * sp + sy0;
  for (int32_t i = 0; i < tny; i++) {
    app_add_progress((uint32_t)tnx);
    app_update_progress();
    double y = i * tp + ty0;
    if (y > y1 || y < sy0) continue;
    int32_t t = (int32_t)std::trunc((y - sy0) / sp);
    if (t + 1 >= sny) t = sny - 2;
    const float* r = source + (size_t)t * (size_t)snx;
    const float* s = r + snx;
    double v = y - (t * sp + sy0);
    float* out = target + (size_t)i * (size_t)tnx;
    for (int32_t j = 0; j < tnx; j++) {
      double x = j * tp + tx0;
      if (x > x1 || x < sx0) continue;
      int32_t b = (int32_t)std::trunc((x - sx0) * (1.0 / sp));
      if (b + 1 >= snx) b = snx - 2;
      ResampleCell c = {r, s, b, t, x - (b * sp + sx0), v, x, y};
      out[j] = work_triangle_value(&c, sp, sx0, sy0);
    }
  }
}

// ---- merging ----

static void work_take_merge_cell(uint32_t i, float m) {
  WorkModel* w = &g_work;
  w->heights[i] = m;
  w->attrs[i] = 0;
  if (w->keep_line_numbers && w->line_numbers) w->line_numbers[i] = 0;
  w->state = WORK_MODIFIED;
}

void work_merge_model(int direction) {
  WorkModel* w = &g_work;
  const float* merge = w->merge_heights;
  if (!merge || !w->heights || !w->attrs) return;
  if (direction > 0) {
    for (uint32_t i = 0; i < w->cell_count; i++) {
      float m = merge[i];
      if (m > w->heights[i]) {
        work_take_merge_cell(i, m);
        if (m > w->top_z) w->top_z = m;
      }
    }
  } else {
    for (uint32_t i = 0; i < w->cell_count; i++) {
      float m = merge[i];
      if (m < w->heights[i] && m >= w->bottom_z) work_take_merge_cell(i, m);
    }
    w->top_z = work_highest_height(-999999.0);
  }
  w->block_max[2] = w->top_z;
}
