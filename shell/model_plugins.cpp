// model_plugins.cpp - models loaded and saved by loader and saver plug-ins (see model_plugins.h).
#include "shell/definition_commands.h"
#include "shell/model_plugins.h"

#include <cmath>
#include <cstring>

#include "cutting/cut.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "shell/command_line.h"
#include "shell/plugins.h"
#include "view/projection.h"
#include "view/stl_overlay.h"
#include "view/view_state.h"
#include "work/base_model.h"
#include "work/height_guard.h"
#include "work/work_model.h"

// The loader of a slot, or null when the slot holds none.
static const PluginLoaderSlot* work_loader(int slot) {
  if (slot < 0 || slot >= g_plugins.loader_count || !g_plugins.loaders[slot].handle) return nullptr;
  return &g_plugins.loaders[slot];
}
static int work_loader_matches(int slot, const char* path) {
  const PluginLoaderSlot* l = work_loader(slot);
  return l && app_plugin_suffix_listed(path, l->suffix);
}

int app_loader_for_path(const char* path) {
  for (int i = 0; i < g_plugins.loader_count; i++)
    if (work_loader_matches(i, path)) return i;
  return -1;
}

int app_saver_for_path(const char* path) {
  for (int i = 0; i < g_plugins.saver_count; i++) {
    const PluginSaverSlot* s = &g_plugins.savers[i];
    if (s->handle && app_plugin_suffix_listed(path, s->suffix)) return i;
  }
  return -1;
}

// A mutable copy of a path for a plug-in that may write into it.
static void plugin_path(char* out, size_t size, const char* path) {
  size_t n = strlen(path);
  if (n >= size) n = size - 1;
  memcpy(out, path, n);
  out[n] = 0;
}

// The grid a loader's box asks for, worked out without touching the model: the pitch (the
// system's choice for pitch 0), and the size and layers the loader fills.
struct LoaderGrid {
  double pitch, requested_pitch, move_pitch;
  int32_t nx, ny;
  uint64_t cells;
  float* heights;
  uint8_t* attrs;
  int32_t* lines;  // null when the work keeps no line numbers
};

static ModelPluginResult plan_grid(const double* upper, const double* origin, double pitch, LoaderGrid* g) {
  for (int i = 0; i < 3; i++) {
    if (!std::isfinite(upper[i]) || !std::isfinite(origin[i])) return MODEL_PLUGIN_BAD_SIZE;
  }
  g->pitch = g->requested_pitch = pitch == 0.0 ? work_pitch_for_box(origin, upper) : pitch;
  g->move_pitch = work_move_pitch_for(g->pitch);
  if (!std::isfinite(g->pitch) || g->pitch <= 0.0) return MODEL_PLUGIN_BAD_SIZE;
  g->nx = work_grid_nodes(upper[0] - origin[0], g->pitch);
  g->ny = work_grid_nodes(upper[1] - origin[1], g->pitch);
  if (!work_grid_fits(g->nx, g->ny)) return MODEL_PLUGIN_BAD_SIZE;
  g->cells = (uint64_t)g->nx * (uint64_t)g->ny;
  return MODEL_PLUGIN_DONE;
}

static void release_layers(LoaderGrid* g) {
  work_free_scratch(g->heights);
  work_free_scratch(g->attrs);
  work_free_scratch(g->lines);
  g->heights = nullptr, g->attrs = nullptr, g->lines = nullptr;
}

// The loader's own layers: heights, attribute bytes preset to the fill byte (0), line numbers
// preset to 0 when the work keeps them.
static int make_layers(LoaderGrid* g) {
  g->heights = (float*)work_alloc_scratch(4 * g->cells);
  g->attrs = (uint8_t*)work_alloc_scratch(g->cells);
  g->lines = g_work.keep_line_numbers ? (int32_t*)work_alloc_scratch(4 * g->cells) : nullptr;
  if (!g->heights || !g->attrs || (g_work.keep_line_numbers && !g->lines)) {
    release_layers(g);
    return 0;
  }
  memset(g->heights, 0, 4 * (size_t)g->cells);
  memset(g->attrs, 0, (size_t)g->cells);
  if (g->lines) memset(g->lines, 0, 4 * (size_t)g->cells);
  return 1;
}

// The size the loader wrote back is taken when its layers hold it (a smaller grid, another
// pitch); any other is refused.
static int size_held(const LoaderGrid* g, int32_t nx, int32_t ny, double pitch) {
  return nx >= 2 && ny >= 2 && (uint64_t)nx * (uint64_t)ny <= g->cells && work_grid_fits(nx, ny) &&
         std::isfinite(pitch) && pitch > 0.0;
}

// Makes the loader's grid the work model: the layers in the size it gave, the box, the pitch.
static ModelPluginResult commit_grid(const LoaderGrid* g, const double* upper, const double* origin) {
  WorkModel* w = &g_work;
  memcpy(w->block_min, origin, sizeof w->block_min);
  memcpy(w->block_max, upper, sizeof w->block_max);
  w->pitch = g->pitch, w->requested_pitch = g->requested_pitch, w->move_pitch = g->move_pitch;
  w->nx = g->nx, w->ny = g->ny;
  w->cell_count = (uint32_t)((uint64_t)g->nx * (uint64_t)g->ny);
  w->last_ix = g->nx - 1, w->last_iy = g->ny - 1;
  w->cell_area = w->pitch * w->pitch;
  w->origin_x = origin[0], w->origin_y = origin[1];
  w->bottom_z = w->file_bottom_z = origin[2];
  w->max_x = w->block_max[0] = w->origin_x + w->last_ix * w->pitch;
  w->max_y = w->block_max[1] = w->origin_y + w->last_iy * w->pitch;
  if (!work_alloc_grid(1)) return MODEL_PLUGIN_NO_MEMORY;
  w->allocated = 1;
  work_clear_attributes();
  size_t c = w->cell_count;
  memcpy(w->heights, g->heights, 4 * c);
  memcpy(w->attrs, g->attrs, c);
  if (w->keep_line_numbers && w->line_numbers) memcpy(w->line_numbers, g->lines, 4 * c);
  w->top_z = work_highest_height(-999999.0);
  return MODEL_PLUGIN_DONE;
}

ModelPluginResult app_load_model_with_plugin(int slot, const char* path) {
  const PluginLoaderSlot* l = work_loader(slot);
  if (!l) return MODEL_PLUGIN_CANCELLED;
  WorkModel* w = &g_work;
  char text[1024];
  plugin_path(text, sizeof text, path);
  if (l->fn.parameter) {
    g_plugin_result = 1;
    l->fn.parameter(&g_plugin_result);
    if (g_plugin_result != 1) return MODEL_PLUGIN_CANCELLED;
  }
  int32_t start_flag = 0;
  double start[3] = {0.0, 0.0, 0.0};
  if (l->fn.start_point) l->fn.start_point(&start_flag, start);
  double upper[3] = {0.0, 0.0, 0.0}, origin[3] = {0.0, 0.0, 0.0}, pitch = 0.0;
  l->fn.get_work_size(text, upper, origin, &pitch);
  if (pitch < 0.0) return MODEL_PLUGIN_CANCELLED;
  if (!std::isfinite(pitch)) return MODEL_PLUGIN_BAD_SIZE;
  // The loader fills layers of its own; the model stays as it is until what it gave has been
  // checked, so a refused load leaves it cell for cell as it was.
  LoaderGrid g = {};
  ModelPluginResult rc = plan_grid(upper, origin, pitch, &g);
  if (rc != MODEL_PLUGIN_DONE) return rc;
  if (!make_layers(&g)) return MODEL_PLUGIN_NO_MEMORY;
  int32_t nx = g.nx, ny = g.ny;
  double grid_pitch = g.pitch;
  l->fn.load_work(text, &grid_pitch, &nx, &ny, g.heights, g.attrs, g.lines);
  if (!size_held(&g, nx, ny, grid_pitch)) rc = MODEL_PLUGIN_BAD_SIZE;
  else if (!work_grid_finite(g.heights, (uint64_t)nx * (uint64_t)ny)) rc = MODEL_PLUGIN_BAD_DATA;
  if (rc == MODEL_PLUGIN_DONE) {
    g.nx = nx, g.ny = ny, g.pitch = grid_pitch;
    rc = commit_grid(&g, upper, origin);
  }
  release_layers(&g);
  if (rc != MODEL_PLUGIN_DONE) return rc;
  if (start_flag == 1) memcpy(g_nc_modal.current_position, start, sizeof start);
  w->paint_state = PAINT_NONE;
  w->state = WORK_MODIFIED;
  cut_clear_stop_cell(w->cell_count);
  view_reset_discoloration_band(w->bottom_z, w->top_z);
  view_refresh_after_reset();
  view_forget_stl_check();
  (void)app_activate_tool_for_pitch();  // refused only for an empty current slot: nothing to widen
  return MODEL_PLUGIN_DONE;
}

ModelPluginResult app_save_model_with_plugin(int slot, const char* path) {
  if (slot < 0 || slot >= g_plugins.saver_count || !g_plugins.savers[slot].handle) return MODEL_PLUGIN_CANCELLED;
  const PluginSaverSlot* s = &g_plugins.savers[slot];
  WorkModel* w = &g_work;
  if (!w->heights) return MODEL_PLUGIN_CANCELLED;
  if (s->fn.parameter) {
    g_plugin_result = 1;
    s->fn.parameter(&g_plugin_result);
    if (g_plugin_result == 0) return MODEL_PLUGIN_CANCELLED;
  }
  if (s->fn.get_basic_model) {
    if (!w->base_heights) return MODEL_PLUGIN_NO_BASE;
    s->fn.get_basic_model(w->base_heights);
  }
  if (s->fn.get_save_level) {
    int32_t level = w->save_level;
    s->fn.get_save_level(&level);
  }
  char text[1024];
  plugin_path(text, sizeof text, path);
  // The saver gets copies: what it writes never reaches the model.
  double upper[3] = {w->max_x, w->max_y, w->top_z}, origin[3] = {w->origin_x, w->origin_y, w->bottom_z};
  double pitch = w->pitch;
  int32_t nx = w->nx, ny = w->ny;
  s->fn.save_work(text, upper, origin, &pitch, &nx, &ny, w->heights, (uint8_t*)w->attrs,
                  w->keep_line_numbers ? w->line_numbers : nullptr);
  return MODEL_PLUGIN_DONE;
}

static int loader_matches(const char* name) { return app_loader_for_path(name) >= 0; }
static int modifier_count(void) { return g_plugins.modifier_count; }
static int modifier_slot(int library) {
  if (library < 0 || library >= PLUGIN_NAMES_TRIED) return -1;
  return g_plugins.modifier_by_name[library] - 1;
}

// The loader plug-ins as the base-model and merge-model loads call them: the same entry
// points, the path in a copy the plug-in may write into, no line-number layer.
static void work_loader_size(int slot, const char* path, double* upper, double* origin, double* pitch) {
  const PluginLoaderSlot* l = work_loader(slot);
  if (!l || !l->fn.get_work_size) return;
  char text[1024];
  plugin_path(text, sizeof text, path);
  l->fn.get_work_size(text, upper, origin, pitch);
}
static void work_loader_load(int slot, const char* path, double* pitch, int32_t* nx, int32_t* ny, float* heights,
                             uint8_t* attrs) {
  const PluginLoaderSlot* l = work_loader(slot);
  if (!l || !l->fn.load_work) return;
  char text[1024];
  plugin_path(text, sizeof text, path);
  l->fn.load_work(text, pitch, nx, ny, heights, attrs, nullptr);
}

void app_link_command_line_plugins(void) {
  g_cmdline_plugins = {loader_matches, app_saver_for_path, modifier_count, modifier_slot};
  g_work_loader_plugins = {work_loader_matches, work_loader_size, work_loader_load};
}
