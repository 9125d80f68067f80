// model_plugins.cpp - models loaded and saved by loader and saver plug-ins (see model_plugins.h).
#include "shell/model_plugins.h"

#include <cmath>
#include <cstring>

#include "cutting/cut.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "shell/command_line.h"
#include "shell/plugins.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "work/backup.h"
#include "work/height_guard.h"
#include "work/work_model.h"

int app_loader_for_path(const char* path) {
  for (int i = 0; i < g_plugins.loader_count; i++) {
    const PluginLoaderSlot* l = &g_plugins.loaders[i];
    if (l->handle && app_plugin_suffix_listed(path, l->suffix)) return i;
  }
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

// The grid for the box the loader gave: its pitch, or the system's choice for pitch 0.
static int make_grid(const double* upper, const double* origin, double pitch) {
  WorkModel* w = &g_work;
  for (int i = 0; i < 3; i++) {
    if (!std::isfinite(upper[i]) || !std::isfinite(origin[i])) return MODEL_PLUGIN_BAD_SIZE;
  }
  w->block_min[0] = origin[0], w->block_min[1] = origin[1], w->block_min[2] = origin[2];
  w->block_max[0] = upper[0], w->block_max[1] = upper[1], w->block_max[2] = upper[2];
  if (pitch == 0.0) {
    work_choose_pitch();
  } else {
    w->pitch = w->requested_pitch = pitch;
    if (w->auto_move_pitch) w->move_pitch = w->pitch * w->move_pitch_ratio;
  }
  if (!std::isfinite(w->pitch) || w->pitch <= 0.0) return MODEL_PLUGIN_BAD_SIZE;
  int32_t nx = work_grid_nodes(upper[0] - origin[0], w->pitch);
  int32_t ny = work_grid_nodes(upper[1] - origin[1], w->pitch);
  if (!work_grid_fits(nx, ny)) return MODEL_PLUGIN_BAD_SIZE;
  w->nx = nx, w->ny = ny;
  w->cell_count = (uint32_t)((uint64_t)nx * (uint64_t)ny);
  w->last_ix = nx - 1, w->last_iy = ny - 1;
  w->cell_area = w->pitch * w->pitch;
  w->origin_x = origin[0], w->origin_y = origin[1], w->bottom_z = origin[2];
  w->top_z = upper[2];
  w->max_x = w->block_max[0] = w->origin_x + w->last_ix * w->pitch;
  w->max_y = w->block_max[1] = w->origin_y + w->last_iy * w->pitch;
  return work_alloc_grid(1) ? MODEL_PLUGIN_DONE : MODEL_PLUGIN_NO_MEMORY;
}

int app_load_model_with_plugin(int slot, const char* path) {
  if (slot < 0 || slot >= g_plugins.loader_count || !g_plugins.loaders[slot].handle) return MODEL_PLUGIN_CANCELLED;
  const PluginLoaderSlot* l = &g_plugins.loaders[slot];
  WorkModel* w = &g_work;
  char text[1024];
  plugin_path(text, sizeof text, path);
  if (l->fn.parameter) {
    g_plugin_result = 1;
    l->fn.parameter(&g_plugin_result);
    if (g_plugin_result != 1) return MODEL_PLUGIN_CANCELLED;
  }
  if (l->fn.start_point) {
    int32_t flag = 0;
    double p[3] = {0.0, 0.0, 0.0};
    l->fn.start_point(&flag, p);
    if (flag == 1) memcpy(g_nc_modal.current_position, p, sizeof p);
  }
  double upper[3] = {0.0, 0.0, 0.0}, origin[3] = {0.0, 0.0, 0.0}, pitch = 0.0;
  l->fn.get_work_size(text, upper, origin, &pitch);
  if (pitch < 0.0) return MODEL_PLUGIN_CANCELLED;
  if (!std::isfinite(pitch)) return MODEL_PLUGIN_BAD_SIZE;
  int rc = make_grid(upper, origin, pitch);
  if (rc != MODEL_PLUGIN_DONE) return rc;
  w->allocated = 1;
  work_reset_heights();
  work_clear_attributes();
  work_clear_line_numbers();
  int32_t nx = w->nx, ny = w->ny;
  double grid_pitch = w->pitch;
  l->fn.load_work(text, &w->pitch, &w->nx, &w->ny, w->heights, (uint8_t*)w->attrs,
                  w->keep_line_numbers ? w->line_numbers : nullptr);
  // A loader that changed the size in place only gets it when the layers hold it.
  work_adopt_grid_size(nx, ny, grid_pitch);
  if (!work_heights_finite()) {
    // Refused as the file readers refuse a damaged file: no half model stays behind.
    work_free_grid();
    return MODEL_PLUGIN_BAD_DATA;
  }
  w->bottom_z = origin[2];
  w->paint_state = PAINT_NONE;
  w->state = WORK_MODIFIED;
  cut_clear_stop_cell(w->cell_count);
  view_reset_discoloration_band(w->bottom_z, w->top_z);
  view_refresh_after_reset();
  def_activate_tool(g_current_tool, 0, w->pitch);
  return MODEL_PLUGIN_DONE;
}

int app_save_model_with_plugin(int slot, const char* path) {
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

void app_link_command_line_plugins(void) {
  g_cmdline_plugins = {loader_matches, app_saver_for_path, modifier_count, modifier_slot};
}
