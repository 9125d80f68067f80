// menu_state.cpp - check marks and grey states of menu 109, and the window caption.
#include "ui/menu_state.h"

#include <stdio.h>
#include <string.h>

#include "definitions/controller.h"
#include "definitions/def_files.h"
#include "definitions/machine.h"
#include "definitions/plugin_tools.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "runs/run.h"
#include "runs/run_checks.h"
#include "shell/files.h"
#include "shell/message_file.h"
#include "shell/plugins.h"
#include "shell/settings.h"
#include "ui/commands.h"
#include "ui/ui_state.h"
#include "view/view_state.h"
#include "work/work_model.h"

POINT g_mouse_position;

static void check(HMENU menu, UINT id, int on) {
  CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Checks the one id of ids[] whose index is mode and unchecks the others.
static void radio(HMENU menu, const UINT* ids, int count, int mode) {
  for (int i = 0; i < count; i++) check(menu, ids[i], i == mode);
}

// Enables or greys an item; a command that is not built stays greyed.
static void enable(HMENU menu, UINT id, int on) {
  if (on && !ui_command_live((int)id)) on = 0;
  EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void ui_update_menu_checks(HMENU menu) {
  if (!menu) return;
  check(menu, CMD_SOUND, g_settings.sound);
  check(menu, CMD_PATH_WHILE_CUTTING, g_settings.path_start);
  check(menu, CMD_PATH_IN_RESULT, g_settings.path_result);
  check(menu, CMD_CONSTRUCTION_POINTS, g_settings.construction_point);
  check(menu, CMD_BOUNDARY_BOX, g_settings.boundary_box);

  for (UINT id = CMD_STOP_NONE; id <= CMD_STOP_POSITION; id++) check(menu, id, 0);
  check(menu, CMD_STOP_NONE + g_controller.stop_mode, 1);

  static const UINT rapid[] = {CMD_RAPID_OFF, CMD_RAPID_STOP, CMD_RAPID_PAUSE};
  static const UINT arbor[] = {CMD_ARBOR_OFF, CMD_ARBOR_COMPUTE, CMD_ARBOR_CUT, CMD_ARBOR_STOP, CMD_ARBOR_PAUSE};
  static const UINT blade[] = {CMD_BLADE_OFF, CMD_BLADE_COMPUTE, CMD_BLADE_STOP, CMD_BLADE_PAUSE};
  static const UINT tip[] = {CMD_TIP_OFF, CMD_TIP_COMPUTE, CMD_TIP_STOP, CMD_TIP_PAUSE};
  radio(menu, rapid, 3, g_checks.rapid_mode);
  radio(menu, arbor, 5, g_checks.arbor_mode);
  radio(menu, blade, 4, g_checks.length_mode);
  radio(menu, tip, 4, g_checks.tip_width_mode);
  // Every "pause" choice makes an interference pause the run instead of ending it.
  g_checks.any_pause = g_checks.rapid_mode == RAPID_CHECK_PAUSE || g_checks.arbor_mode == ARBOR_CHECK_PAUSE ||
                       g_checks.length_mode == LIMIT_CHECK_PAUSE || g_checks.tip_width_mode == LIMIT_CHECK_PAUSE ||
                       g_checks.spindle_mode == SPINDLE_CHECK_PAUSE;

  check(menu, CMD_DISPLAY_OPTIMISE, g_view.decimation);
  check(menu, CMD_MESH, g_view.mesh);
  check(menu, CMD_COLOR_BY_TOOL, g_settings.color_mode == 0);
  check(menu, CMD_COLOR_BY_DIRECTION, g_settings.color_mode != 0);
  enable(menu, CMD_COLOR_BY_TOOL, !g_view.mesh);
  enable(menu, CMD_COLOR_BY_DIRECTION, !g_view.mesh);

  check(menu, CMD_AXES, g_settings.basic_axis);
  check(menu, CMD_COMMAND_PANEL, g_show_command_panel);
  check(menu, CMD_TOOL_DISPLAY, g_settings.tool_display);
  check(menu, CMD_TOOL_WINDOW, g_show_tool_dialog);
  check(menu, CMD_PROGRESS_BAR, g_settings.progress_bar);

  for (UINT id = CMD_SAVE_LEVEL_1; id <= CMD_SAVE_LEVEL_3; id++) check(menu, id, 0);
  check(menu, CMD_SAVE_LEVEL_1 - 1 + g_work.save_level, 1);
  int level = g_work.keep_backup ? (g_work.keep_line_numbers ? 1 : 2) : (g_work.keep_line_numbers ? 3 : 4);
  for (int i = 1; i <= 4; i++) check(menu, CMD_DATA_LEVEL_1 - 1 + i, i == level);
  // The data level cannot change under an existing model: its submenu is greyed then.
  if (ui_work_exists()) {
    HMENU options = GetSubMenu(menu, 5);
    int pos = -1;
    for (int i = 0; options && i < GetMenuItemCount(options); i++) {
      HMENU sub = GetSubMenu(options, i);
      if (sub && ui_menu_position_of(sub, CMD_DATA_LEVEL_1) >= 0) pos = i;
    }
    if (pos >= 0) EnableMenuItem(options, pos, MF_BYPOSITION | MF_GRAYED);
  }
  check(menu, CMD_DIFFERENCE_ALWAYS, g_settings.difference.always);
  check(menu, CMD_DIFFERENCE_TEMPORARY, !g_settings.difference.always);
  // The NC-comment tool plug-in's item carries its mark while the plug-in is switched off.
  if (g_plugins.nccom.handle) check(menu, CMD_NCCOM_PLUGIN, !g_nccom_enabled);
}

int ui_menu_position_of(HMENU popup, UINT id) {
  int n = popup ? GetMenuItemCount(popup) : 0;
  for (int i = 0; i < n; i++)
    if (GetMenuItemID(popup, i) == id) return i;
  return -1;
}

// The items a paused run forbids: selecting an NC file, loading, defining or reshaping the
// model, the control point, and the whole settings-file menu. Each is found by its id, not by
// its place: the control point's item (Control Point Coordinates) moves the tool the paused run
// resumes from, and plug-in items inserted before it shift its position. The item that stands
// at that position without plug-ins (Tool Radius Offsets) stays usable, as do the tool length
// offsets beside it and the panel's D-Code pane that opens the same dialog.
static const UINT g_paused_forbidden[] = {
    CMD_SELECT_NC, CMD_SELECT_NC_FIT_WORK, CMD_WRITE_REPORT,
    CMD_LOAD_WORK, CMD_LOAD_WORK_SWING, CMD_LOAD_WORK_REVERSED, CMD_DEFINE_WORK_TWO_POINTS,
    CMD_MERGE_WORK, CMD_ROTATE_MIRROR, CMD_MOVE_WORK, CMD_OFFSET_WORK, CMD_XYZ_CUT,
    CMD_MODIFIER_PLUGIN, CMD_MODIFIER_PLUGIN + 1, CMD_MODIFIER_PLUGIN + 2,
    CMD_CONTROL_POINT,
};

static void set_paused_items(HWND wnd, HMENU menu, UINT state) {
  if (!menu) return;
  for (UINT id : g_paused_forbidden) {
    // Found in the menu as it stands: an item that is not there (a plug-in slot without a
    // library) is left alone, and an inserted item moves nothing.
    for (int top = 0; top < GetMenuItemCount(menu); top++) {
      HMENU popup = GetSubMenu(menu, top);
      int pos = ui_menu_position_of(popup, id);
      if (pos < 0) continue;
      UINT s = state;
      if (s == MF_ENABLED && !ui_command_live((int)id)) s = MF_GRAYED;
      EnableMenuItem(popup, pos, MF_BYPOSITION | s);
    }
  }
  // The settings-file menu as a whole: no definition file changes under a paused run.
  EnableMenuItem(menu, 3, MF_BYPOSITION | state);
  DrawMenuBar(wnd);
}

void ui_disable_menus_during_run(HWND wnd, HMENU menu) { set_paused_items(wnd, menu, MF_GRAYED); }

void ui_enable_menus_after_run(HWND wnd, HMENU menu) {
  set_paused_items(wnd, menu, MF_ENABLED);
  // The enabled state of the NC and model items is that of the current model and NC file.
  if (g_nc_selected) ui_enable_nc_commands(menu);
  if (ui_work_exists()) ui_enable_work_commands(menu);
  else {
    static const UINT model_items[] = {CMD_MERGE_WORK, CMD_ROTATE_MIRROR, CMD_MOVE_WORK, CMD_OFFSET_WORK, CMD_XYZ_CUT};
    enable(menu, CMD_WRITE_REPORT, g_nc_selected != 0);
    for (UINT id : model_items) enable(menu, id, 0);
  }
}

void ui_enable_work_commands(HMENU menu) {
  if (!menu) return;
  static const UINT ids[] = {CMD_SAVE_WORK, CMD_MERGE_WORK, CMD_ROTATE_MIRROR, CMD_MOVE_WORK, CMD_OFFSET_WORK,
                             CMD_XYZ_CUT, CMD_THIN_WORK, CMD_PAINT_ALL, CMD_STRIP_PAINT, CMD_EMPHASIS,
                             CMD_CHOOSE_BASE_MODEL, CMD_PRINT, CMD_SAVE_IMAGE};
  for (UINT id : ids) enable(menu, id, 1);
  for (int i = 0; i < 3; i++) enable(menu, CMD_MODIFIER_PLUGIN + i, 1);
  enable(menu, CMD_STRIP_PEN_COLOR, g_settings.color_mode == 0);
  enable(menu, CMD_REMOVED_VOLUME, g_work.keep_backup);
  // Difference painting needs a base model; without one it keeps its state.
  if (g_base_model_file[0]) enable(menu, CMD_DIFFERENCE_PAINT, 1);
}

void ui_enable_nc_commands(HMENU menu) {
  static const UINT ids[] = {CMD_WRITE_REPORT, CMD_EDIT_NC, CMD_RUN_REAL, CMD_RUN_SKIP, CMD_RUN_RESULT,
                             CMD_RUN_HIGH_SPEED_SKIP, CMD_RUN_HIGH_SPEED_RESULT, CMD_RUN_OPTIMISED,
                             CMD_RUN_TOOL_TIP_PATH, CMD_RUN_COMMAND_PATH};
  for (UINT id : ids) enable(menu, id, 1);
  for (int i = 0; i < 3; i++) enable(menu, CMD_SIMULATOR_PLUGIN + i, 1);
}

// Just past the last "\", "/" or ":" of a path (its start when none). Paths are Shift-JIS: a
// trail byte 0x5C of a double-byte character is no separator.
static const char* after_directory(const char* path) {
  const char* end = path;
  static const char separators[] = {'\\', '/', ':'};
  for (char sep : separators) {
    const char* p = app_find_last_char(path, sep);
    if (p && p + 1 > end) end = p + 1;
  }
  return end;
}

static void copy_part(const char* from, size_t n, char* out, int size) {
  if (n > (size_t)size - 1) n = (size_t)size - 1;
  memcpy(out, from, n);
  out[n] = 0;
}

void ui_path_file_name(const char* path, int with_extension, char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  if (!path) return;
  const char* name = after_directory(path);
  const char* dot = with_extension ? nullptr : app_find_last_char(name, '.');
  copy_part(name, dot ? (size_t)(dot - name) : strlen(name), out, size);
}

void ui_path_drive_dir(const char* path, char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  if (!path) return;
  copy_part(path, (size_t)(after_directory(path) - path), out, size);
}

int ui_mouse_in_rect(int left, int top, int right, int bottom) {
  return g_mouse_position.x >= left && g_mouse_position.x < right && g_mouse_position.y >= top &&
         g_mouse_position.y < bottom;
}

void ui_stop_view_spin(HWND wnd, UINT_PTR timer) {
  SetClassLongPtrA(wnd, GCLP_HCURSOR, (LONG_PTR)LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
  if (timer) ui_stop_timer(wnd, (int)timer);
  g_view_spinning = 0;
}

// Appends text to the caption being built, never past its end.
static void append(char* out, int size, const char* text) {
  int n = (int)strlen(out);
  if (n >= size - 1) return;
  lstrcpynA(out + n, text, size - n);
}

// A paused run that waits for its wait M-code's marker file (or a synchronisation partner).
static int run_waits(void) { return ui_run_paused() && g_run.wait_flag; }

static void append_check_letters(char* out, int size);

void ui_build_caption(char* out, int size) {
  out[0] = 0;
  char part[UI_PATH_SIZE];
  int n = g_machine.name_length;
  if (n < 0) n = 0;
  if (n > (int)sizeof g_machine.name) n = (int)sizeof g_machine.name;
  if (n > (int)sizeof part - 1) n = (int)sizeof part - 1;
  memcpy(part, g_machine.name, (size_t)n);
  part[n] = 0;
  part[strcspn(part, "\r\n")] = 0;
  append(out, size, part);
  if (run_waits()) {
    // While the run waits the caption names the awaited M code, blinking, and no files.
    int entry = g_run.wait_entry;
    if (g_pause_blink && entry >= 0 && entry < CTL_MAX_WAIT_CODES) {
      snprintf(part, sizeof part, " - M%d", (int)g_controller.wait_codes[entry]);
      append(out, size, part);
    }
    append_check_letters(out, size);
    return;
  }
  append(out, size, " - ");
  if (g_nc_selected && g_nc_path[0]) {
    ui_path_file_name(g_nc_path, 1, part, sizeof part);
    append(out, size, part);
  } else {
    append(out, size, g_english_ui ? "Not Selected" : "NCデータ未選択");
  }
  if (g_work_path[0]) {
    ui_path_file_name(g_work_path, 1, part, sizeof part);
    append(out, size, "/");
    append(out, size, part);
  }
  append(out, size, "(");
  ui_path_file_name(g_def_files[DEF_FILE_TTL].path, 0, part, sizeof part);
  append(out, size, part);
  append(out, size, ",");
  ui_path_file_name(g_def_files[DEF_FILE_CTL].path, 0, part, sizeof part);
  append(out, size, part);
  append(out, size, ",");
  ui_path_file_name(g_def_files[DEF_FILE_MTL].path, 0, part, sizeof part);
  append(out, size, part);
  append(out, size, ")");
  if (ui_work_exists()) {
    if (g_settings.color_mode == 0) append(out, size, g_english_ui ? " Pen Color" : " ペン色");
    else append(out, size, g_english_ui ? " Cut Color" : " 方向色");
    if (g_display_grid.step > 1) {
      char skip[32];
      snprintf(skip, sizeof skip, "%s%d", g_english_ui ? "/Skip:" : "/粗さ:", (int)g_display_grid.step - 1);
      append(out, size, skip);
    }
    if (ui_run_paused() && g_pause_blink) {
      append(out, size, " --- ");
      if (g_nc_modal.block_stop) append(out, size, "OFFSET ALARM");
      else if (g_interference.state == INTERFERENCE_PENDING) append(out, size, g_english_ui ? "INTERFERENCE" : "干渉");
      else append(out, size, g_english_ui ? "STOP" : "停止中");
      append(out, size, "! (G or ESC)");
    }
  }
  append_check_letters(out, size);
}

static void append_check_letters(char* out, int size) {
  append(out, size, g_english_ui ? "Check-" : " 干渉チェック-");
  static const char rapid[] = "NYS", arbor[] = "NOCYS", limit[] = "NOYS";
  char letters[5] = {0};
  letters[0] = rapid[(unsigned)g_checks.rapid_mode < 3 ? g_checks.rapid_mode : 0];
  letters[1] = arbor[(unsigned)g_checks.arbor_mode < 5 ? g_checks.arbor_mode : 0];
  letters[2] = limit[(unsigned)g_checks.length_mode < 4 ? g_checks.length_mode : 0];
  letters[3] = limit[(unsigned)g_checks.tip_width_mode < 4 ? g_checks.tip_width_mode : 0];
  append(out, size, letters);
}

void ui_update_caption(HWND wnd) {
  // A synchronised copy's wait keeps the caption it had.
  if (run_waits() && g_sync_mode != SYNC_MODE_OFF) return;
  char caption[1024];
  ui_build_caption(caption, sizeof caption);
  SetWindowTextA(wnd, caption);
}
