// stroke_output.cpp - the NC-data output command: the recorded strokes written as an NC program
// at the path the save dialog returns.
#include <windows.h>

#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "runs/traced_path.h"
#include "shell/message_file.h"
#include "shell/model_commands.h"
#include "shell/settings.h"
#include "ui/command_arms.h"
#include "ui/file_dialogs.h"
#include "ui/ui_state.h"
#include "view/measure.h"

// Asks where to save the recorded strokes, has them written there as an NC program and tells the
// user of two kinds of failure. The directory kept here is filled from the NC directory while it
// is empty and lasts until the program ends, so once it is filled a later change of that setting
// does not reach it.
static char s_output_dir[UI_PATH_SIZE];

void ui_cmd_stroke_nc_output(HWND wnd, int id, LPARAM lparam) {
  (void)id, (void)lparam;
  if (!s_output_dir[0]) lstrcpynA(s_output_dir, g_paths.nc_dir, sizeof s_output_dir);
  if (!ui_save_file_dialog(wnd, SAVE_NC_DATA, s_output_dir, g_default_output_name)) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  // A length unit of zero or less falls back to 1000; a positive one is passed on as it is.
  int units = g_controller.length_units > 0 ? g_controller.length_units : 1000;
  int rc = run_write_traced_path_nc(g_default_output_name, &g_strokes, units, g_controller.start_code[0],
                                    g_nc_modal.current_position, g_nc_path);
  // The old cursor comes back before a message can open.
  SetCursor(old);
  if (rc == TRACED_PATH_CANNOT_CREATE)
    app_show_message(g_default_output_name, g_english_ui ? "The NC data file cannot be created."
                                                         : "NCデータファイルを作成できません");
  else if (rc == TRACED_PATH_IS_NC_PROGRAM)
    app_show_message(g_default_output_name, g_english_ui ? "This is the selected NC data: choose another name."
                                                         : "選択中のNCデータです。別の名前を指定してください");
}
