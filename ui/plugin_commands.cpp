// plugin_commands.cpp - the menu commands of the modifier plug-ins and the NC-comment tool
// switch.
#include "ui/plugin_commands.h"

#include "definitions/def_watch_gui.h"
#include "definitions/plugin_tools.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "shell/command_line.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/plugins.h"
#include "ui/commands.h"
#include "ui/menu_state.h"
#include "ui/ui_state.h"
#include "view/run_drawing.h"
#include "view/view.h"
#include "work/backup.h"
#include "work/height_guard.h"
#include "work/work_model.h"

static void redraw_all(HWND wnd) {
  view_project_grid();
  view_request_full_render();
  InvalidateRect(wnd, nullptr, TRUE);
  UpdateWindow(wnd);
}

void ui_cmd_toggle_nccom_plugin(HWND wnd, int id, LPARAM lparam) {
  if (!g_plugins.nccom.handle) return;
  def_set_nccom_enabled(!g_nccom_enabled);
  ui_update_menu_checks(g_main_menu);
  if (g_nccom_enabled) {
    if (g_nc_selected) def_get_plugin_tool_from_file(g_nc_path);
  } else {
    // The tool table's own tools come back.
    if (def_load_tool_file() != DEF_DONE) def_tell_file_missing(wnd, DEF_FILE_TTL);  // its rows stay
    g_file_handed_over = 0;
    if (!g_batch_mode) ui_update_caption(wnd);
  }
  redraw_all(wnd);
}

void ui_cmd_run_modifier_plugin(HWND wnd, int id, LPARAM lparam) {
  int slot = id - CMD_MODIFIER_PLUGIN;
  if (slot < 0 || slot >= g_plugins.modifier_count) return;
  PluginModifierSlot* m = &g_plugins.modifiers[slot];
  WorkModel* w = &g_work;
  if (!m->handle || !ui_work_exists() || !w->heights) return;
  if (m->fn.parameter) {
    g_plugin_result = 1;
    m->fn.parameter(&g_plugin_result);
    if (g_plugin_result == 0) return;
  }
  if (m->fn.get_basic_model) m->fn.get_basic_model(w->base_heights);
  view_set_cursor(VIEW_CURSOR_WAIT);
  work_save_backup();
  if (m->fn.get_basic_model && !w->base_heights) {
    view_restore_cursor();
    app_message_box(wnd, "Please select!", "Basic Model", APP_BOX_OK);
    return;
  }
  int32_t nx = w->nx, ny = w->ny;
  double pitch = w->pitch;
  WorkHeightGuard guard;
  (void)work_guard_heights(&guard);  // without a copy a refusal leaves no model (the guard frees it)
  g_plugin_result = 1;
  m->fn.mod_work(&w->max_x, &w->origin_x, &w->pitch, &w->nx, &w->ny, w->heights, (uint8_t*)w->attrs,
                 w->keep_line_numbers ? w->line_numbers : nullptr, &g_plugin_result);
  if (!work_adopt_grid_size(nx, ny, pitch)) {
    app_message_box(wnd, g_english_ui ? "The plug-in returned a grid that does not fit the model."
                                      : "プラグインが返した格子はモデルに合いません。",
                    "PALDEX2000", APP_BOX_ERROR);
  }
  if (!work_check_guarded_heights(&guard)) {
    // Heights that are not numbers are refused: the model is as it was, or gone when no copy of
    // it could be kept. A batch learns of it as a failed command and saves nothing.
    app_message_box(wnd, g_english_ui ? "The plug-in handed back heights that are not numbers; they were refused."
                                      : "プラグインが数値でない高さを返しました。その高さは取り込みません。",
                    "PALDEX2000", APP_BOX_ERROR);
    ui_note_command_failed();
    view_restore_cursor();
    redraw_all(wnd);
    return;
  }
  work_set_modified();
  view_restore_cursor();
  redraw_all(wnd);
}
