// work_files.cpp - loading and saving the work model from the window, and the definition-file
// commands.
//
// A load reads into the model only through the workpiece loaders, which leave the loaded model
// as it was on every failure before the allocation; the work path, the title and the base model
// follow only a load that succeeded. Saves go through the writers of the work model, which
// write a temporary file and replace the target only when complete. A ".DMFZ" name is always
// written compressed, so the loader accepts what was saved under that name.
#include "ui/work_files.h"

#include <string.h>

#include "definitions/def_files.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "shell/definition_commands.h"
#include "shell/files.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/model_commands.h"
#include "shell/settings.h"
#include "ui/commands.h"
#include "ui/file_dialogs.h"
#include "ui/menu_state.h"
#include "ui/work_block.h"
#include "work/backup.h"
#include "work/dmf.h"
#include "work/dmfz.h"
#include "work/stl_export.h"
#include "work/stl_import.h"
#include "work/work_model.h"

char g_work_title[UI_PATH_SIZE];
char g_model_save_path[UI_PATH_SIZE];
int g_base_model_fixed;
int g_model_dropped;
int g_work_load_done;

// The folder the model dialogs start in (Target_DMFdir at start-up, then the last one used).
static char s_model_dir[UI_PATH_SIZE];

static char* model_dir(void) {
  if (!s_model_dir[0]) lstrcpynA(s_model_dir, g_paths.dmf_dir, sizeof s_model_dir);
  return s_model_dir;
}

// The full form of path with every "\" or "/" as "\" (trail bytes untouched); 0 when none.
static int full_path(const char* path, char* out, DWORD size) {
  DWORD n = GetFullPathNameA(path, size, out, nullptr);
  if (!n || n >= size) return 0;
  for (char* p = out; *p; p++) {
    if (app_is_lead_byte((unsigned char)*p) && p[1]) p++;
    else if (*p == '/') *p = '\\';
  }
  return 1;
}

int ui_same_file(const char* a, const char* b) {
  if (!a || !b || !a[0] || !b[0]) return 0;
  char fa[MAX_PATH * 2], fb[MAX_PATH * 2];
  if (!full_path(a, fa, sizeof fa) || !full_path(b, fb, sizeof fb)) return lstrcmpiA(a, b) == 0;
  return lstrcmpiA(fa, fb) == 0;
}

int ui_save_target_allowed(HWND wnd, const char* path) {
  const char* why = nullptr;
  if (g_nc_selected && ui_same_file(path, g_nc_path))
    why = g_english_ui ? "This is the NC data. Please choose another name."
                       : "NCデータです。別の名前を指定して下さい";
  for (int i = 0; !why && i < 4; i++)
    if (ui_same_file(path, g_def_files[i].path))
      why = g_english_ui ? "This file is in use. Please choose another name."
                         : "使用中のファイルです。別の名前を指定して下さい";
  if (!why) return 1;
  app_message_box(wnd, why, path, APP_BOX_ERROR);
  return 0;
}

// Shows a freshly loaded or built model: rotation, fit, projection and a full repaint.
static void show_loaded_work(HWND wnd) {
  ui_show_work(wnd);
  ui_enable_work_commands(g_main_menu);
  ui_update_menu_checks(g_main_menu);
  ui_update_caption(wnd);
}

// Loads path (a .DMF, .DMFZ or STL file) as the workpiece. 1, or 0 after the failure's message.
static int load_model_file(HWND wnd, const char* path) {
  int dmf = ui_name_ends_with(path, ".DMF") || ui_name_ends_with(path, ".DMFZ");
  int rc;
  if (dmf) {
    if (ui_name_ends_with(path, ".DMFZ") && !work_is_compressed_dmf(path)) {
      app_show_message("Broken Data?", "Warning");
      return 0;
    }
    rc = app_load_model(path, 0);
  } else {
    rc = work_load_stl(wnd, path, 0);
    if (rc == DMF_LOAD_DONE) {
      app_reset_block();
      work_clear_line_numbers();
      work_clear_attributes();
    }
  }
  if (rc != DMF_LOAD_DONE) {
    app_report_dmf_load(rc, path);
    // Only a failed allocation loses the model; the view then shows none.
    if (!ui_work_exists()) InvalidateRect(wnd, nullptr, TRUE);
    return 0;
  }
  g_work.allocated = 1;
  app_place_loaded_control_point();
  work_save_backup();
  if (!dmf && g_settings.stl_filter) work_fill_stl_pinholes();
  nc_select_default_work_offset();
  return 1;
}

void ui_cmd_load_work(HWND wnd, int id, LPARAM lparam) {
  (void)id;
  g_work_load_done = 0;
  char path[UI_PATH_SIZE];
  lstrcpynA(path, g_work_path, sizeof path);
  if (lparam == UI_LOAD_HANDED_OVER) g_file_handed_over = 1;
  if (g_file_handed_over) {
    g_file_handed_over = 0;
    SetForegroundWindow(wnd);
  } else {
    int ok = ui_open_file_dialog(wnd, OPEN_WORK_MODEL, model_dir(), path);
    InvalidateRect(wnd, nullptr, FALSE);
    ui_update_menu_checks(g_main_menu);
    if (!ok) {
      ui_path_file_name(g_work_path, 0, g_work_title, sizeof g_work_title);
      return;
    }
  }
  if (!path[0]) {
    g_work_load_done = ui_cmd_new_block(wnd);
    if (g_work_load_done) app_place_loaded_control_point();
    return;
  }
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int ok = load_model_file(wnd, path);
  SetCursor(old);
  if (!ok) return;
  lstrcpynA(g_work_path, path, sizeof g_work_path);
  ui_strip_file_name(path, model_dir());
  if (!g_base_model_fixed) {
    lstrcpynA(g_base_model_path, path, sizeof g_base_model_path);
    work_free_base_grid();
  }
  ui_path_file_name(g_work_path, 0, g_work_title, sizeof g_work_title);
  g_work_load_done = 1;
  show_loaded_work(wnd);
}

// Writes the model to path in format (ModelFileKind). DmfWriteResult.
static int write_model(const char* path, int format) {
  uint32_t color = (uint32_t)g_settings.save.work_color;
  switch (format) {
    case MODEL_DMF:
      // A .DMFZ name always gets the compressed form: a plain DMF under it would be refused
      // by the loader as broken data.
      return ui_name_ends_with(path, ".DMFZ") ? work_save_dmfz(path) : work_write_dmf(path);
    case MODEL_STL_ASCII:
    case MODEL_STL_BINARY:
    case MODEL_STL_BINARY_SWAPPED:
    case MODEL_VRML_FACES:
      return work_export_model(format, path, color);
    case MODEL_VRML_GRID:
      return work_export_vrml_grid(path, color);
    default:
      return DMF_WRITE_FAILED;  // saver plug-ins: none is loaded by this build
  }
}

void ui_cmd_save_work(HWND wnd, int id, LPARAM lparam) {
  (void)id;
  int format = (int)lparam;
  if (format == 0) {
    if (g_work_path[0]) ui_path_file_name(g_work_path, 0, g_model_save_path, sizeof g_model_save_path);
    if (!ui_save_file_dialog(wnd, SAVE_WORK_MODEL, model_dir(), g_model_save_path)) return;
    format = g_save_format;
  } else {
    // A bare batch name lands in the data folder of the settings.
    if (!strchr(g_model_save_path, '\\') && !strchr(g_model_save_path, '/')) {
      if (strlen(g_paths.dmf_dir) + 1 + strlen(g_model_save_path) >= UI_PATH_SIZE) {
        // Cut to the buffer, the name would be another file's.
        app_show_message(g_model_save_path, g_english_ui ? "The path is too long." : "パスが長すぎます");
        return;
      }
      char joined[UI_PATH_SIZE];
      app_join_path(g_paths.dmf_dir, g_model_save_path, joined);
      lstrcpynA(g_model_save_path, joined, sizeof g_model_save_path);
    }
    if (ui_name_ends_with(g_model_save_path, ".STL") || ui_name_ends_with(g_model_save_path, ".WRL")) g_save_format = format;
    else format = MODEL_DMF;
  }
  if (!ui_save_target_allowed(wnd, g_model_save_path)) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int rc = write_model(g_model_save_path, format);
  SetCursor(old);
  app_report_dmf_write(rc);
}

// The definition file of a command: its index, dialog kind and reader.
struct DefinitionCommand {
  int id, file, dialog;
  int (*load)(void);
};
static const DefinitionCommand k_definition_commands[] = {
    {CMD_TOOL_FILE, DEF_FILE_TTL, OPEN_TOOL_FILE, def_load_tool_file},
    {CMD_CONTROLLER_FILE, DEF_FILE_CTL, OPEN_CONTROLLER_FILE, app_load_controller},
    {CMD_MACHINE_FILE, DEF_FILE_MTL, OPEN_MACHINE_FILE, def_load_machine_file},
};

void ui_cmd_definition_file(HWND wnd, int id, LPARAM lparam) {
  (void)lparam;
  const DefinitionCommand* c = nullptr;
  for (const DefinitionCommand& d : k_definition_commands)
    if (d.id == id) c = &d;
  if (!c) return;
  if (g_file_handed_over) {
    g_file_handed_over = 0;
  } else {
    char dir[UI_PATH_SIZE], path[UI_PATH_SIZE];
    ui_strip_file_name(g_def_files[c->file].path, dir);
    lstrcpynA(path, g_def_files[c->file].path, sizeof path);
    if (!ui_open_file_dialog(wnd, c->dialog, dir, path)) return;
    def_set_file_path(c->file, path);
  }
  c->load();
  ui_update_caption(wnd);
  InvalidateRect(wnd, nullptr, FALSE);
}
