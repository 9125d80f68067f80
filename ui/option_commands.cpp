// option_commands.cpp - the simple commands of the command table: check and stop modes, save
// and data levels, display switches, sound, help, exit, the version dialog and the tool popup.
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <stdio.h>

#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "shell/settings.h"
#include "shell/sounds.h"
#include "shell/startup.h"
#include "ui/command_arms.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/menu_state.h"
#include "ui/ui_state.h"
#include "cutting/cut.h"
#include "ui/mouse.h"
#include "ui/window_probe.h"
#include "view/display_grid.h"
#include "view/info_panel.h"
#include "view/measure.h"
#include "view/projection.h"
#include "view/run_drawing.h"
#include "view/view.h"
#include "view/view_state.h"
#include "work/work_model.h"

// The product's web page, opened by the home-page command.
static const char k_home_page[] = "https://www.paldex2000.jp/";

// After an option changed: the subsystems get their copies of the settings, the marks follow.
static void options_changed(void) {
  app_apply_settings();
  ui_update_menu_checks(g_main_menu);
}

// Repaints the view area at once. Pass a nonzero project when the angles or the projection
// changed; with 0 the existing screen points are drawn again. It returns quietly for a window that
// is gone or while the display is off.
void ui_view_redraw(HWND wnd, int project) {
  if (!IsWindow(wnd) || view_display_off()) return;
  // The angles or the projection changed: new coefficients and screen points first.
  if (project) {
    view_update_rotation();
    if (view_model_exists()) view_project_grid();
  }
  // UpdateWindow below sends WM_PAINT before it returns, so both flags must be set before it is
  // called.
  g_view_flags.panel_skip = 1;
  g_view_flags.render_due = 1;
  // The corner comes from the view's origin and the far edges from g_view_rect, so what lies left
  // of or above the origin is not invalidated.
  RECT r = {g_view_area_origin.x, g_view_area_origin.y, g_view_rect.right, g_view_rect.bottom};
  InvalidateRect(wnd, &r, TRUE);
  UpdateWindow(wnd);
}

// Unlike ui_view_redraw this recomputes the projection on every call and invalidates the whole
// client area, so the panel is repainted along with the view.
void ui_full_redraw(HWND wnd) {
  if (!IsWindow(wnd) || view_display_off()) return;
  view_update_rotation();
  if (view_model_exists()) view_project_grid();
  // The panel is drawn too, whatever view change asked to skip it before.
  g_view_flags.panel_skip = 0;
  g_view_flags.panel_force = 1;
  g_view_flags.render_due = 1;
  InvalidateRect(wnd, nullptr, TRUE);
  UpdateWindow(wnd);
}

// Needs a model. A view_begin_draw that returns 0 opened nothing, so view_end_draw must be reached
// only after one that succeeded; the other drawing commands here keep the same pairing.
void ui_copy_back_buffer(HWND wnd) {
  if (!view_model_exists() || !view_begin_draw(wnd)) return;
  view_copy_back_buffer();
  view_end_draw(wnd);
}

void ui_draw_panel_button(HWND wnd, int left, int top, int right, int bottom, int style, const char* text) {
  if (!view_begin_draw(wnd)) return;
  // The list is static and shared by all calls. That works because each call sets the count and
  // overwrites the first pane completely before drawing.
  static ViewPaneList list;
  list.count = 1;
  ViewPane* pane = &list.panes[0];
  *pane = ViewPane{left, top, right, bottom, style, PANE_INK_NORMAL, 0, {}};
  // Copies at most the size of the pane's buffer, terminator included; a longer text is cut off.
  lstrcpynA(pane->text, text, sizeof pane->text);
  view_draw_panes(view_drawing_dc(), &list);
  view_end_draw(wnd);
}

// Returns 1 when the shell accepted the request and 0 otherwise. With its error boxes suppressed,
// a caller that wants the user told of a failure has to do so itself. parameters may be null.
int ui_shell_open(HWND wnd, const char* target, const char* parameters) {
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;  // a missing file or association shows no system box
  info.hwnd = wnd;
  info.lpFile = target;
  info.lpParameters = parameters;
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExA(&info) ? 1 : 0;
}

// DestroyWindow goes straight to WM_DESTROY without a WM_CLOSE, so a question asked in a WM_CLOSE
// handler would not appear on this path.
void ui_cmd_exit(HWND wnd, int id, LPARAM lparam) { DestroyWindow(wnd); }

void ui_cmd_version(HWND wnd, int id, LPARAM lparam) {
  ui_probe_dialog_opening();
  DialogBoxParamA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDD_VERSION), wnd, ui_version_dialog_proc, 0);
}

// Each id sets one of four independent modes, so choosing a rapid mode leaves the arbor, blade and
// tip modes alone. Blade and tip share the LIMIT_CHECK values but live in separate fields. An id
// outside the list changes no mode, yet the marks and the caption are still refreshed.
void ui_cmd_check_mode(HWND wnd, int id, LPARAM lparam) {
  switch (id) {
    case CMD_RAPID_OFF: g_checks.rapid_mode = RAPID_CHECK_OFF; break;
    case CMD_RAPID_STOP: g_checks.rapid_mode = RAPID_CHECK_STOP; break;
    case CMD_RAPID_PAUSE: g_checks.rapid_mode = RAPID_CHECK_PAUSE; break;
    case CMD_ARBOR_OFF: g_checks.arbor_mode = ARBOR_CHECK_OFF; break;
    case CMD_ARBOR_COMPUTE: g_checks.arbor_mode = ARBOR_CHECK_COMPUTE; break;
    case CMD_ARBOR_CUT: g_checks.arbor_mode = ARBOR_CHECK_CUT; break;
    case CMD_ARBOR_STOP: g_checks.arbor_mode = ARBOR_CHECK_STOP; break;
    case CMD_ARBOR_PAUSE: g_checks.arbor_mode = ARBOR_CHECK_PAUSE; break;
    case CMD_BLADE_OFF: g_checks.length_mode = LIMIT_CHECK_OFF; break;
    case CMD_BLADE_COMPUTE: g_checks.length_mode = LIMIT_CHECK_COMPUTE; break;
    case CMD_BLADE_STOP: g_checks.length_mode = LIMIT_CHECK_STOP; break;
    case CMD_BLADE_PAUSE: g_checks.length_mode = LIMIT_CHECK_PAUSE; break;
    case CMD_TIP_OFF: g_checks.tip_width_mode = LIMIT_CHECK_OFF; break;
    case CMD_TIP_COMPUTE: g_checks.tip_width_mode = LIMIT_CHECK_COMPUTE; break;
    case CMD_TIP_STOP: g_checks.tip_width_mode = LIMIT_CHECK_STOP; break;
    case CMD_TIP_PAUSE: g_checks.tip_width_mode = LIMIT_CHECK_PAUSE; break;
  }
  options_changed();
  ui_update_caption(wnd);
}

void ui_cmd_set_stop_mode(HWND wnd, int id, LPARAM lparam) {
  // The mode is the distance from CMD_STOP_NONE, which itself gives 0. The stop command ids must
  // therefore stay consecutive and in the order of the mode values.
  g_controller.stop_mode = id - CMD_STOP_NONE;
  ui_update_menu_checks(g_main_menu);
  // The panes are drawn directly, without waiting for a paint message.
  if (view_begin_draw(wnd)) {
    view_show_stop_mode_panes();
    view_end_draw(wnd);
  }
}

void ui_cmd_save_level(HWND wnd, int id, LPARAM lparam) {
  // Ids count up from CMD_SAVE_LEVEL_1, which gives level 1, the next id level 2 and so on.
  g_work.save_level = id - (CMD_SAVE_LEVEL_1 - 1);
  ui_update_menu_checks(g_main_menu);
}

void ui_cmd_data_level(HWND wnd, int id, LPARAM lparam) {
  // The level packs two switches: 1 keeps the backup and the line numbers, 2 the backup alone, 3
  // the line numbers alone, and a higher level neither.
  int level = id - (CMD_DATA_LEVEL_1 - 1);
  g_work.keep_backup = level <= 2;
  g_work.keep_line_numbers = level == 1 || level == 3;
  // The NC search tool needs the line numbers: without them the mouse rotates the view.
  if (!g_work.keep_line_numbers) g_mouse_tool = MOUSE_VIEW_ROTATE;
  // The removed volume compares with the backup copy, and needs a model.
  int volume = g_work.keep_backup && ui_work_exists() && ui_command_live(CMD_REMOVED_VOLUME);
  EnableMenuItem(g_main_menu, CMD_REMOVED_VOLUME, MF_BYCOMMAND | (volume ? MF_ENABLED : MF_GRAYED));
  ui_update_menu_checks(g_main_menu);
}

void ui_cmd_color_mode(HWND wnd, int id, LPARAM lparam) {
  int mode = id == CMD_COLOR_BY_DIRECTION ? 1 : 0;
  // Choosing the mode already in force stops here and spares the ramp rebuild and the redraw.
  if (g_settings.color_mode == mode) return;
  HCURSOR before = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  g_settings.color_mode = mode;
  // The new mode is handed to the subsystems before the ramps are rebuilt and the view is drawn,
  // so that neither step can meet the old value.
  options_changed();
  // Ramps 2 to 4 (brushes 100-249) follow the colour mode: pens 1-3 or the cut directions.
  view_rebuild_ramps(2, 3);
  if (ui_work_exists()) ui_view_redraw(wnd, 0);
  SetCursor(before);
  if (ui_work_exists()) ui_enable_work_commands(g_main_menu);
  ui_update_caption(wnd);
}

// Flips one of two view switches. The flag changes even without a work; only the recomputing and
// the redraw need one.
void ui_cmd_mesh(HWND wnd, int id, LPARAM lparam) {
  if (id == CMD_MESH) g_view.mesh = !g_view.mesh;
  else g_view.decimation = !g_view.decimation;
  if (ui_work_exists()) {
    HCURSOR before = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
    // Decimation changes which points are used, so it and the visible bounds are updated before
    // the redraw, which then also projects again. The mesh switch needs just a repaint.
    if (id == CMD_DISPLAY_OPTIMISE) {
      view_update_decimation(1);
      view_visible_bounds_in_steps();
    }
    ui_view_redraw(wnd, id == CMD_DISPLAY_OPTIMISE);
    SetCursor(before);
  }
  options_changed();
}

void ui_cmd_display_toggle(HWND wnd, int id, LPARAM lparam) {
  // An id other than the three named ones falls through to path_start, so a further switch needs
  // its own arm here. Nothing is redrawn by this command.
  int* flag = id == CMD_BOUNDARY_BOX          ? &g_settings.boundary_box
              : id == CMD_CONSTRUCTION_POINTS ? &g_settings.construction_point
              : id == CMD_PATH_IN_RESULT      ? &g_settings.path_result
                                              : &g_settings.path_start;
  *flag = !*flag;
  options_changed();
}

void ui_cmd_axes(HWND wnd, int id, LPARAM lparam) {
  g_settings.basic_axis = !g_settings.basic_axis;
  options_changed();  // the view draws the marks from its copy of the setting
  ui_view_redraw(wnd, 0);
}

void ui_cmd_progress_bar(HWND wnd, int id, LPARAM lparam) {
  g_settings.progress_bar = !g_settings.progress_bar;
  options_changed();
}

void ui_cmd_sound(HWND wnd, int id, LPARAM lparam) {
  g_settings.sound = !g_settings.sound;
  // Sounds are loaded when the switch goes on, from the program directory; when it goes off,
  // whatever is playing is stopped.
  if (g_settings.sound) app_load_sounds(1, g_paths.program_dir);
  else app_play_sound(SOUND_NONE, SOUND_STOP);
  options_changed();
}

void ui_cmd_difference_mode(HWND wnd, int id, LPARAM lparam) {
  int always = id == CMD_DIFFERENCE_ALWAYS;
  if (g_settings.difference.always == always) return;
  g_settings.difference.always = always;
  options_changed();
  // Redraws only when the difference display is on and "always" was just chosen. Switching the
  // other way leaves the picture as it is until something else redraws it.
  if (always && g_difference_display > 0) ui_view_redraw(wnd, 1);
}

// Goes through the T key's own handling, so key and command cannot drift apart. The message is
// posted, so it is handled after this command has returned.
void ui_cmd_tool_display(HWND wnd, int id, LPARAM lparam) { PostMessageA(wnd, WM_KEYDOWN, 'T', 0); }

void ui_cmd_help(HWND wnd, int id, LPARAM lparam) { ui_shell_open(wnd, g_paths.help_path, nullptr); }

void ui_cmd_home_page(HWND wnd, int id, LPARAM lparam) { ui_shell_open(wnd, k_home_page, nullptr); }

// Looks the id up in the table and switches the mouse tool with its cursor. An id that is not in
// the table changes nothing.
void ui_cmd_pick_mouse_tool(HWND wnd, int id, LPARAM lparam) {
  struct Pick {
    int id, mode, cursor;
  };
  static const Pick picks[] = {
      {CMD_TOOL_MEASURE, MOUSE_MEASURE, IDC_CUR_MEASURE}, {CMD_TOOL_WELD, MOUSE_WELD, IDC_CUR_WELD},
      {CMD_TOOL_GRIND, MOUSE_GRIND, IDC_CUR_GRIND},       {CMD_TOOL_PAPER, MOUSE_PAPER, IDC_CUR_PAPER},
      {CMD_TOOL_NC_SEARCH, MOUSE_NC_SEARCH, IDC_CUR_TOOL_A}, {CMD_TOOL_BRUSH, MOUSE_BRUSH, IDC_CUR_TOOL_A},
      {CMD_TOOL_SPATULA, MOUSE_SPATULA, IDC_CUR_TOOL_A},  {CMD_TOOL_STOP_CELL_HEIGHT, MOUSE_MEASURE_2, IDC_CUR_TOOL_A},
      {CMD_TOOL_STOP_CELL, MOUSE_MEASURE_3, IDC_CUR_TOOL_A}, {CMD_TOOL_VIEW, MOUSE_VIEW_ROTATE, IDC_CUR_ROTATE},
      {CMD_TOOL_LIGHT, MOUSE_LIGHT, IDC_CUR_TOOL_B},
  };
  for (const Pick& p : picks) {
    if (p.id != id) continue;
    // The tool is kept in two places, for the mouse handling and for the panel, and both must be
    // set together.
    g_mouse_tool = p.mode;
    g_view_panel.mouse_tool = p.mode;
    HCURSOR cursor = LoadCursorA((HINSTANCE)g_instance, MAKEINTRESOURCEA(p.cursor));
    // The class cursor is what Windows restores on later mouse moves; SetCursor below changes the
    // pointer at once, without waiting for such a move.
    SetClassLongPtrA(wnd, GCLP_HCURSOR, (LONG_PTR)cursor);
    SetCursor(cursor);
    g_popup_menu_open = 0;
    // Rotating the view and moving the light leave no strokes, so they keep the record and the
    // trace panes untouched.
    if (id == CMD_TOOL_VIEW || id == CMD_TOOL_LIGHT) return;
    // Ctrl keeps adding to the recorded strokes; otherwise a new tool starts a new record.
    if (GetKeyState(VK_CONTROL) >= 0) view_reset_strokes();
    // Both stop-cell tools share one condition record; this flag tells whether the height counts
    // in it.
    if (id == CMD_TOOL_STOP_CELL_HEIGHT) g_cut_stop_cell.height_condition = 1;
    if (id == CMD_TOOL_STOP_CELL) g_cut_stop_cell.height_condition = 0;
    if (view_begin_draw(wnd)) {
      view_show_trace_panes();
      view_end_draw(wnd);
    }
    return;
  }
}
