// commands.cpp - the command table of the main window and its dispatch.
//
// One row per CommandId: its arm and the guards that refuse it (a run in the way, no model or no
// NC program). A refused id is counted and does nothing.
#include "ui/commands.h"

#include "resources/resource_ids.h"
#include "runs/run.h"
#include "ui/color_settings.h"
#include "ui/command_arms.h"
#include "ui/editor_commands.h"
#include "ui/command_panel.h"
#include "ui/nc_select.h"
#include "ui/offset_dialogs.h"
#include "ui/option_dialogs.h"
#include "ui/plugin_commands.h"
#include "ui/report_command.h"
#include "ui/tool_window.h"
#include "ui/run_window.h"
#include "ui/ui_state.h"
#include "ui/work_block.h"
#include "ui/work_edit_commands.h"
#include "ui/work_files.h"
#include "work/work_model.h"

// Ring of the ids that passed the guards, written by ui_on_command at g_ui_command_log_count
// modulo UI_COMMAND_LOG_SIZE. Once the ring is full, each new id overwrites the oldest one.
int g_ui_command_log[UI_COMMAND_LOG_SIZE];
// Total of accepted commands, not an index: it is never wrapped here. The newest id sits at (count
// - 1) modulo the size, and while the count is below the size only the first count entries have
// been written.
int g_ui_command_log_count;
// Raised by ui_on_command for a refusal and by ui_note_command_failed. An id that is not in the
// table leaves it unchanged.
int g_ui_command_refused;

// The row is filled by position, so the argument order must match the field order of UiCommand;
// the last field is null in every row built this way.
#define LIVE(id, arm, flags) {id, arm, flags, nullptr}

// Rows may share an arm, which tells its commands apart by the id it is passed. The flags combine,
// and every one set must be satisfied: CMD_RUN_REAL needs no run in the way, a work model and an
// NC program, while the high-speed runs leave out the model. CMD_PRINT and CMD_SAVE_IMAGE need a
// model but carry no run guard, so a run does not block them here. Flags of 0 let a command
// through in any state. Keep ids unique, since the lookup stops at the first match.
const UiCommand ui_command_table[] = {
    // NC data menu
    LIVE(CMD_SELECT_NC, ui_cmd_select_nc, UI_CMD_RUN_GUARD),
    LIVE(CMD_SELECT_NC_FIT_WORK, ui_cmd_select_nc, UI_CMD_RUN_GUARD),
    LIVE(CMD_WRITE_REPORT, ui_cmd_write_report, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_NC),
    LIVE(CMD_EDIT_NC, ui_cmd_edit_nc, UI_CMD_NEEDS_NC),
    LIVE(CMD_EXIT, ui_cmd_exit, UI_CMD_RUN_GUARD),
    // Work menu
    LIVE(CMD_LOAD_WORK, ui_cmd_load_work, UI_CMD_RUN_GUARD),
    LIVE(CMD_LOAD_WORK_SWING, ui_cmd_load_work, UI_CMD_RUN_GUARD),
    LIVE(CMD_LOAD_WORK_REVERSED, ui_cmd_load_work, UI_CMD_RUN_GUARD),
    LIVE(CMD_DEFINE_WORK_TWO_POINTS, ui_cmd_define_work_2points, UI_CMD_RUN_GUARD),
    LIVE(CMD_DEFINE_WORK_ORIGIN, ui_cmd_define_work_origin, UI_CMD_RUN_GUARD),
    LIVE(CMD_SAVE_WORK, ui_cmd_save_work, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_MERGE_WORK, ui_cmd_merge_work, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_ROTATE_MIRROR, ui_cmd_rotate_mirror, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_MOVE_WORK, ui_cmd_move_work, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_OFFSET_WORK, ui_cmd_offset_work, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_XYZ_CUT, ui_cmd_xyz_cut, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_THIN_WORK, ui_cmd_thin_work, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_PAINT_ALL, ui_cmd_paint_all, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_STRIP_PAINT, ui_cmd_strip_paint, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_STRIP_PEN_COLOR, ui_cmd_strip_pen_color, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_EMPHASIS, ui_cmd_emphasize_colors, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_REMOVED_VOLUME, ui_cmd_removed_volume, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_CHOOSE_BASE_MODEL, ui_cmd_choose_base_model, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_DIFFERENCE_PAINT, ui_cmd_difference_paint, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_PRINT, ui_cmd_print_view, UI_CMD_NEEDS_WORK),
    LIVE(CMD_SAVE_IMAGE, ui_cmd_save_image, UI_CMD_NEEDS_WORK),
    LIVE(CMD_MODIFIER_PLUGIN + 0, ui_cmd_run_modifier_plugin, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_MODIFIER_PLUGIN + 1, ui_cmd_run_modifier_plugin, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    LIVE(CMD_MODIFIER_PLUGIN + 2, ui_cmd_run_modifier_plugin, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK),
    // Machining menu: the runs
    LIVE(CMD_RUN_REAL, ui_cmd_run, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC),
    LIVE(CMD_RUN_SKIP, ui_cmd_run, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC),
    LIVE(CMD_RUN_RESULT, ui_cmd_run, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC),
    LIVE(CMD_RUN_HIGH_SPEED_SKIP, ui_cmd_run_high_speed, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_NC),
    LIVE(CMD_RUN_HIGH_SPEED_RESULT, ui_cmd_run_high_speed, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_NC),
    LIVE(CMD_RUN_TOOL_TIP_PATH, ui_cmd_run, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC),
    LIVE(CMD_RUN_COMMAND_PATH, ui_cmd_run, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC),
    LIVE(CMD_RUN_OPTIMISED, ui_cmd_run, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC),
    LIVE(CMD_SIMULATOR_PLUGIN + 0, ui_cmd_run_plugin, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC),
    LIVE(CMD_SIMULATOR_PLUGIN + 1, ui_cmd_run_plugin, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC),
    LIVE(CMD_SIMULATOR_PLUGIN + 2, ui_cmd_run_plugin, UI_CMD_RUN_GUARD | UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC),
    // Machining menu: stop modes, checks, dialogs
    LIVE(CMD_BLOCK_SKIP, ui_cmd_block_skip, 0),
    LIVE(CMD_STOP_NONE, ui_cmd_set_stop_mode, 0),
    LIVE(CMD_STOP_M00, ui_cmd_set_stop_mode, 0),
    LIVE(CMD_STOP_M01, ui_cmd_set_stop_mode, 0),
    LIVE(CMD_STOP_SINGLE, ui_cmd_set_stop_mode, 0),
    LIVE(CMD_STOP_POSITION, ui_cmd_set_stop_mode, 0),
    LIVE(CMD_RAPID_OFF, ui_cmd_check_mode, 0),
    LIVE(CMD_RAPID_STOP, ui_cmd_check_mode, 0),
    LIVE(CMD_RAPID_PAUSE, ui_cmd_check_mode, 0),
    LIVE(CMD_ARBOR_OFF, ui_cmd_check_mode, 0),
    LIVE(CMD_ARBOR_COMPUTE, ui_cmd_check_mode, 0),
    LIVE(CMD_ARBOR_CUT, ui_cmd_check_mode, 0),
    LIVE(CMD_ARBOR_STOP, ui_cmd_check_mode, 0),
    LIVE(CMD_ARBOR_PAUSE, ui_cmd_check_mode, 0),
    LIVE(CMD_BLADE_OFF, ui_cmd_check_mode, 0),
    LIVE(CMD_BLADE_COMPUTE, ui_cmd_check_mode, 0),
    LIVE(CMD_BLADE_STOP, ui_cmd_check_mode, 0),
    LIVE(CMD_BLADE_PAUSE, ui_cmd_check_mode, 0),
    LIVE(CMD_TIP_OFF, ui_cmd_check_mode, 0),
    LIVE(CMD_TIP_COMPUTE, ui_cmd_check_mode, 0),
    LIVE(CMD_TIP_STOP, ui_cmd_check_mode, 0),
    LIVE(CMD_TIP_PAUSE, ui_cmd_check_mode, 0),
    LIVE(CMD_CONTROL_POINT, ui_cmd_control_point, UI_CMD_RUN_GUARD),
    LIVE(CMD_D_CODES, ui_cmd_offset_codes, 0),
    LIVE(CMD_H_CODES, ui_cmd_offset_codes, 0),
    LIVE(CMD_WORK_COORDINATES, ui_cmd_work_coordinates, 0),
    // Settings-file menu
    LIVE(CMD_TOOL_FILE, ui_cmd_choose_tool_file, UI_CMD_RUN_GUARD),
    LIVE(CMD_CONTROLLER_FILE, ui_cmd_choose_controller_file, UI_CMD_RUN_GUARD),
    LIVE(CMD_MACHINE_FILE, ui_cmd_choose_machine_file, UI_CMD_RUN_GUARD),
    LIVE(CMD_NCCOM_PLUGIN, ui_cmd_toggle_nccom_plugin, UI_CMD_RUN_GUARD),
    // Display menu
    LIVE(CMD_COMMAND_PANEL, ui_cmd_command_panel, 0),
    LIVE(CMD_TOOL_DISPLAY, ui_cmd_tool_display, 0),
    LIVE(CMD_TOOL_WINDOW, ui_cmd_tool_window, 0),
    LIVE(CMD_AXES, ui_cmd_axes, 0),
    LIVE(CMD_PROGRESS_BAR, ui_cmd_progress_bar, 0),
    LIVE(CMD_BOUNDARY_BOX, ui_cmd_display_toggle, 0),
    LIVE(CMD_PATH_WHILE_CUTTING, ui_cmd_display_toggle, 0),
    LIVE(CMD_PATH_IN_RESULT, ui_cmd_display_toggle, 0),
    LIVE(CMD_CONSTRUCTION_POINTS, ui_cmd_display_toggle, 0),
    LIVE(CMD_DISCOLORATION, ui_cmd_discoloration, 0),
    LIVE(CMD_COLORS, ui_cmd_colors, 0),
    LIVE(CMD_COLOR_BY_TOOL, ui_cmd_color_mode, 0),
    LIVE(CMD_COLOR_BY_DIRECTION, ui_cmd_color_mode, 0),
    LIVE(CMD_MESH, ui_cmd_mesh, 0),
    LIVE(CMD_DISPLAY_OPTIMISE, ui_cmd_mesh, 0),
    LIVE(CMD_DIFFERENCE_TEMPORARY, ui_cmd_difference_mode, 0),
    LIVE(CMD_DIFFERENCE_ALWAYS, ui_cmd_difference_mode, 0),
    LIVE(CMD_RESIZE_ADJUST, ui_cmd_resize_adjust, 0),
    LIVE(CMD_ZOOM_RATE, ui_cmd_zoom_rate, 0),
    // Options, output and help menus
    LIVE(CMD_SOUND, ui_cmd_sound, 0),
    LIVE(CMD_PITCH, ui_cmd_pitch, 0),
    LIVE(CMD_HAND_TOOL_PARAMS, ui_cmd_hand_tool_params, 0),
    LIVE(CMD_SAVE_LEVEL_1, ui_cmd_save_level, 0),
    LIVE(CMD_SAVE_LEVEL_2, ui_cmd_save_level, 0),
    LIVE(CMD_SAVE_LEVEL_3, ui_cmd_save_level, 0),
    LIVE(CMD_DATA_LEVEL_1, ui_cmd_data_level, 0),
    LIVE(CMD_DATA_LEVEL_2, ui_cmd_data_level, 0),
    LIVE(CMD_DATA_LEVEL_3, ui_cmd_data_level, 0),
    LIVE(CMD_DATA_LEVEL_4, ui_cmd_data_level, 0),
    LIVE(CMD_STARTUP_STATE, ui_cmd_startup_state, 0),
    LIVE(CMD_STROKE_NC_OUTPUT, ui_cmd_stroke_nc_output, 0),
    LIVE(CMD_HELP, ui_cmd_help, 0),
    LIVE(CMD_HOME_PAGE, ui_cmd_home_page, 0),
    LIVE(CMD_VERSION, ui_cmd_version, 0),
    // Tool popup menu
    LIVE(CMD_TOOL_MEASURE, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_WELD, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_GRIND, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_PAPER, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_NC_SEARCH, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_BRUSH, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_SPATULA, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_STOP_CELL_HEIGHT, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_STOP_CELL, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_VIEW, ui_cmd_pick_mouse_tool, 0),
    LIVE(CMD_TOOL_LIGHT, ui_cmd_pick_mouse_tool, 0),
};
// Taken from the array itself, so a new row is covered by the lookup and the greying without
// another edit. It has to stand below the table, where the array's size is known.
const int ui_command_count = (int)(sizeof ui_command_table / sizeof ui_command_table[0]);

// Linear search in table order. The result points into the constant table, so it stays valid and
// must not be freed; an unknown id gives null, which callers have to test before using the row.
const UiCommand* ui_find_command(int id) {
  for (int i = 0; i < ui_command_count; i++)
    if (ui_command_table[i].id == id) return &ui_command_table[i];
  return nullptr;
}

// Tells whether an id has a row with an arm. The guards are not looked at, so a live command can
// still be refused by ui_on_command at that moment. An unknown id and a row without an arm both
// give 0.
int ui_command_live(int id) {
  const UiCommand* c = ui_find_command(id);
  return c && c->arm;
}

// Says only whether a run is active. The dispatcher asks ui_run_refuses instead, which also takes
// the command's id.
int ui_run_busy(void) { return run_is_active(); }

// Hands back the resume field as it is stored, so test it for nonzero.
int ui_run_paused(void) { return g_run.resume; }

// Shares the counter with refusals but leaves the log alone, so a command that was logged and
// started can be counted here as well.
void ui_note_command_failed(void) { g_ui_command_refused++; }

// Both parts must hold: a state other than WORK_NONE is not enough without the allocated grid.
// This is the test behind UI_CMD_NEEDS_WORK, and the basis-point popup relies on it too.
int ui_work_exists(void) { return g_work.state != WORK_NONE && g_work.allocated; }

// The return value says whether the id belongs to the table, not whether the command ran: 0 for an
// unknown id, 1 for both a refused and an executed one. The guards are tested left to right and
// stop at the first that fails, so CMD_RUN_REAL with neither model nor program adds one refusal,
// not two, and nothing to the log.
int ui_on_command(HWND wnd, int id, LPARAM lparam) {
  const UiCommand* c = ui_find_command(id);
  if (!c) return 0;
  // A refused command does nothing at all: not built, a run in the way, or a model command
  // without a model (its item is greyed too, but ids are also posted by keys and the batch).
  if (!c->arm || ((c->flags & UI_CMD_RUN_GUARD) && ui_run_refuses(id)) ||
      ((c->flags & UI_CMD_NEEDS_WORK) && !ui_work_exists()) || ((c->flags & UI_CMD_NEEDS_NC) && !g_nc_selected)) {
    g_ui_command_refused++;
    // Still 1, because the id was recognised; 0 would make a refusal look like an unknown id.
    return 1;
  }
  // Log and count are both updated before the arm runs. If an arm dispatches another command, that
  // one takes the next slot instead of overwriting this one, and the log keeps the order in which
  // commands started.
  g_ui_command_log[g_ui_command_log_count % UI_COMMAND_LOG_SIZE] = id;
  g_ui_command_log_count++;
  // The arm returns nothing, so its outcome does not reach the caller.
  c->arm(wnd, id, lparam);
  return 1;
}

// Greys the items of rows whose arm is null and never enables one again. Greying for a missing
// model or a run is not done here. MF_BYCOMMAND also searches the submenus, so the top-level menu
// is enough, and an id without an item in it is simply passed over.
void ui_grey_unbuilt_commands(HMENU menu) {
  for (int i = 0; i < ui_command_count; i++)
    if (!ui_command_table[i].arm) EnableMenuItem(menu, (UINT)ui_command_table[i].id, MF_BYCOMMAND | MF_GRAYED);
}
