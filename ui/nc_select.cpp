// nc_select.cpp - choosing the NC program: the open dialog, or the path a drop or the command
// line handed over; the chosen file becomes the current one and the run items are enabled.
#include "ui/nc_select.h"

#include <commdlg.h>

#include <initializer_list>
#include <string.h>

#include "nc/interpreter.h"
#include "shell/command_line.h"
#include "shell/message_file.h"
#include "shell/settings.h"
#include "ui/commands.h"
#include "ui/menu_state.h"
#include "ui/ui_state.h"
#include "work/work_model.h"

int ui_open_nc_file_dialog(HWND wnd, char* out, int size) {
  // "label\0pattern\0" twice; the pattern comes from the settings ("*.NC" by default).
  char filter[APP_PATH_SIZE * 2 + 64];
  const char* pattern = g_settings.nc_file_pattern[0] ? g_settings.nc_file_pattern : "*.NC";
  const char* label = g_english_ui ? "NC data" : "NCデータ";
  const char* all = g_english_ui ? "All files" : "全てのファイル";
  int n = 0;
  for (const char* part : {label, pattern, all, "*.*"}) {
    int len = (int)strlen(part);
    if (n + len + 2 > (int)sizeof filter) break;
    memcpy(filter + n, part, (size_t)len + 1);
    n += len + 1;
  }
  filter[n] = 0;
  out[0] = 0;
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = wnd;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = out;
  ofn.nMaxFile = (DWORD)size;
  ofn.lpstrInitialDir = g_paths.nc_dir[0] ? g_paths.nc_dir : nullptr;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  return GetOpenFileNameA(&ofn) ? 1 : 0;
}

void ui_cmd_select_nc(HWND wnd, int id, LPARAM lparam) {
  if (g_file_handed_over) {
    SetForegroundWindow(wnd);
  } else {
    char path[NC_PATH_SIZE];
    if (!ui_open_nc_file_dialog(wnd, path, sizeof path)) return;
    lstrcpynA(g_nc_path, path, sizeof g_nc_path);
  }
  ui_enable_nc_commands(g_main_menu);
  // A later NC file: the line numbers stored in the cells belong to the previous program, and
  // the NC search would point into the wrong one.
  if (g_nc_selected && ui_work_exists() && g_work.line_numbers) work_clear_line_numbers();
  g_nc_selected = g_nc_selected ? 2 : 1;
  g_file_handed_over = 0;
  if (!g_batch_mode) ui_update_caption(wnd);
}
