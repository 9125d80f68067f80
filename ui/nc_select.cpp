// nc_select.cpp - choosing the NC program: the open dialog, or the path a drop handed over; the
// chosen file becomes the current one, the run items are enabled and, when asked or when no
// work model exists yet, a block is made that encloses the program's cutting moves.
#include "ui/nc_select.h"

#include <string.h>

#include "definitions/plugin_tools.h"
#include "nc/check_pass.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "runs/run_messages.h"
#include "shell/command_line.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/settings.h"
#include "ui/commands.h"
#include "ui/file_dialogs.h"
#include "ui/menu_state.h"
#include "ui/ui_state.h"
#include "ui/work_block.h"
#include "view/info_panel.h"
#include "view/run_drawing.h"
#include "ui/work_files.h"
#include "work/work_model.h"

// The folder of the NC dialog: Target_NCdir at start-up, then the folder last chosen.
static char s_nc_dir[UI_PATH_SIZE];

static int ask(HWND wnd, const char* en, const char* ja, const char* caption) {
  return app_message_box(wnd, g_english_ui ? en : ja, caption, APP_BOX_YESNO) == APP_ANSWER_YES;
}

int ui_fit_work_to_nc(HWND wnd) {
  ui_enable_work_commands(g_main_menu);
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int rc = nc_check_program(wnd);
  SetCursor(old);
  int error = rc < 0 ? 101 : g_nc_modal.error;
  nc_restore_check_start();  // the pass moved the tool through the program
  nc_select_default_work_offset();
  const CheckStatistics& s = g_check_stats;
  double lo[3] = {s.min_cut[0], s.min_cut[1], s.min_cut[2]};
  double hi[3] = {s.max_cut[0], s.max_cut[1], s.max_cut[2]};
  if (lo[0] > hi[0] || lo[1] > hi[1]) {
    // No cutting move: the XY range of every move, a slab just below its lowest point.
    lo[0] = s.min_all[0], lo[1] = s.min_all[1];
    hi[0] = s.max_all[0], hi[1] = s.max_all[1];
    hi[2] = s.min_all[2] - 5.0;
    lo[2] = hi[2] - 10.0;
  }
  const float* margin = g_settings.work_margin;
  if (error) {
    // Shown, or logged when nobody is there to answer.
    run_report_error(wnd, g_batch_mode, g_nc_path, error + 100);
    return 0;
  }
  g_work.block_min[0] = lo[0] - margin[0];
  g_work.block_min[1] = lo[1] - margin[1];
  g_work.block_min[2] = lo[2] - 10.0;
  g_work.block_max[0] = hi[0] + margin[0];
  g_work.block_max[1] = hi[1] + margin[1];
  g_work.block_max[2] = hi[2] + margin[2];
  return ui_cmd_new_block(wnd, 0);
}

// The NC block panes name the selected file.
static void show_selected(HWND wnd) {
  int drawing = !g_batch_mode && view_begin_draw(wnd);
  view_show_block_panes(BLOCK_PANE_SELECTED, 0, g_nc_path);  // kept for the next paint otherwise
  if (drawing) view_end_draw(wnd);
}

// Whether the selection defines the best-fitting block (the questions of the two commands).
static int wants_block(HWND wnd, int id, int later) {
  if (g_model_dropped) return 0;  // the dropped model is the work
  if (id == CMD_SELECT_NC) {
    if (ui_work_exists()) {
      // The line numbers stored in the cells belong to the previous program: the NC search
      // would point into the wrong one.
      if (later && g_work.line_numbers) work_clear_line_numbers();
      return 0;
    }
    if (g_batch_mode) return 0;
    if (ask(wnd, "Is the most suitable work set?", "最適な被切削材をセットしますか？", g_nc_path)) return 1;
    app_message_box(wnd, g_english_ui ? "Please Load Work." : "被切削材をLOADして下さい", "PALDEX2000",
                    APP_BOX_OK);
    return 0;
  }
  if (!ui_work_exists()) return 1;
  int yes = ask(wnd, "Do you update the work?", "被切削材を更新してよいですね？", "PALDEX2000");
  g_work_path[0] = 0;
  return yes;
}

void ui_cmd_select_nc(HWND wnd, int id, LPARAM lparam) {
  (void)lparam;
  if (g_file_handed_over) {
    SetForegroundWindow(wnd);
  } else {
    if (!s_nc_dir[0]) lstrcpynA(s_nc_dir, g_paths.nc_dir, sizeof s_nc_dir);
    char list[UI_PATH_SIZE];
    lstrcpynA(list, g_settings.nc_file_pattern[0] ? g_settings.nc_file_pattern : "*.NC", sizeof list);
    if (!ui_open_nc_file_dialog(wnd, s_nc_dir, list)) return;
    lstrcpynA(g_nc_path, list, sizeof g_nc_path);
  }
  ui_enable_nc_commands(g_main_menu);
  int later = g_nc_selected != 0;
  g_nc_selected = later ? 2 : 1;
  g_file_handed_over = 0;
  // A reader plug-in reads the file when its suffix is one of the reader's. A tool a plug-in
  // gave for the previous file goes; the comment plug-in or the reader may give this one's.
  nc_select_reader_plugin(nc_reader_for_path(g_nc_path));
  def_drop_plugin_tool();
  def_get_plugin_tool_from_file(g_nc_path);
  // The reader's requests of the selection are a pass of their own: closed before any run or
  // check opens the file again.
  nc_plugin_start_pass();
  nc_plugin_close();
  if (!g_batch_mode) ui_update_caption(wnd);
  show_selected(wnd);
  if (wants_block(wnd, id, later)) ui_fit_work_to_nc(wnd);
  if (!g_batch_mode && g_settings.select_open) PostMessageA(wnd, WM_COMMAND, CMD_EDIT_NC, 0);
}
