// editor_commands.cpp - the NC-edit command, the NC search's editor jump and the close at exit;
// the definition files in their editors.
#include "ui/editor_commands.h"

#include "definitions/def_files.h"
#include "nc/interpreter.h"
#include "shell/editor_link.h"
#include "shell/files.h"
#include "shell/os.h"
#include "shell/plugins.h"
#include "shell/settings.h"
#include "ui/ui_state.h"
#include "view/picking.h"

// Carries the main window's NC state and settings over to the external editor, while starting,
// moving and closing the editor is left to the app_ calls. The NC command bundles program
// settings, NC path and picked line into one request; the line jump and the close at exit first
// consult g_editor to see whether an editor is open. The remaining functions choose a program from
// the settings and a path to open with it.
void ui_cmd_edit_nc(HWND wnd, int id, LPARAM lparam) {
  // A file read through a reader plug-in is not text the editor could show.
  if (!g_nc_selected || !g_nc_path[0] || g_active_reader_plugin >= 0) return;
  int picked = g_picked_nc_line == VIEW_NO_LINE ? 0 : g_picked_nc_line;
  EditorRequest r = {g_settings.exec_program, g_settings.exec_option, g_settings.exec_macro_no,
                     g_settings.exec_macro_name, g_nc_path, picked, g_nc_modal.main_line};
  app_open_nc_in_editor(wnd, &r);
}

void ui_editor_follow_pick(long line) {
  if (line <= 0 || !g_editor.open) return;
  app_editor_jump_to_line(g_editor.kind, (int)line, 0);
}

void ui_close_editor_at_exit(void) {
  // The close needs open to be exactly 1, whereas the jump above accepts any nonzero value.
  if (g_settings.close_end && g_editor.open == 1) app_close_editor(g_editor.kind);
}

void ui_edit_tool_files(HWND wnd) {
  const DefinitionFileState& atl = g_def_files[DEF_FILE_ATL];
  if (atl.load_state == DEF_FILE_LOADED && atl.path[0]) app_open_file_in_program(wnd, g_settings.exec_ttl_editor, atl.path);
  app_open_file_in_program(wnd, g_settings.exec_ttl_editor, g_def_files[DEF_FILE_TTL].path);
}

void ui_edit_definition_file(HWND wnd, int def_file) {
  const char* program = def_file == DEF_FILE_CTL ? g_settings.exec_ctl_editor : g_settings.exec_mtl_editor;
  app_open_file_in_program(wnd, program, g_def_files[def_file].path);
}

void ui_edit_report_template(HWND wnd) {
  static const char k_template[] = "verify_form.def";
  char path[APP_PATH_SIZE];
  // The order matters: path is filled only after the file was found, and a failure of either step
  // lets the join below write the program directory's path instead.
  if (!app_os_file_exists(k_template) || !app_os_full_path(k_template, path, sizeof path))
    app_join_path(g_paths.program_dir, k_template, path);
  app_open_file_in_program(wnd, g_settings.exec_def_editor, path);
}
