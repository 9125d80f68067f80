// work_files.cpp - loading and saving the work model from the window, and the definition-file
// commands.
//
// A load reads into the model only through the workpiece loaders, which leave the loaded model
// as it was on every failure before the allocation; the work path, the title and the base model
// follow only a load that succeeded. Saves go through the writers of the work model, which
// write a temporary file and replace the target only when complete. A ".DMFZ" name is always
// written compressed, so the loader accepts what was saved under that name.
#include "ui/work_files.h"

#include <stdio.h>
#include <string.h>

#include "definitions/def_watch_gui.h"
#include "definitions/def_files.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "shell/color_table.h"
#include "shell/command_line.h"
#include "shell/definition_commands.h"
#include "shell/files.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/log.h"
#include "shell/model_commands.h"
#include "shell/model_plugins.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "shell/sounds.h"
#include "ui/commands.h"
#include "ui/file_dialogs.h"
#include "ui/menu_state.h"
#include "ui/work_block.h"
#include "ui/work_definition_dialogs.h"
#include "ui/work_edit_commands.h"
#include "view/stl_overlay.h"
#include "work/backup.h"
#include "work/dmf.h"
#include "work/dmfz.h"
#include "work/edit_result.h"
#include "work/stl_export.h"
#include "work/stl_import.h"
#include "work/transform.h"
#include "work/axis_swing.h"
#include "work/work_model.h"

char g_work_title[UI_PATH_SIZE];
char g_work_read_path[UI_PATH_SIZE];
char g_model_save_path[UI_PATH_SIZE];
int g_base_model_fixed;
int g_model_dropped;
int g_work_load_done;
int g_work_save_done;
int g_work_file_found;

// The next load takes the command line's model (set by the batch driver's hand-over).
static int s_command_line_model;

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

// Loads path with loader plug-in slot. 1, or 0 (declined quietly, or after a message).
static int load_with_plugin(HWND wnd, const char* path, int slot) {
  int rc = app_load_model_with_plugin(slot, path);
  if (rc == MODEL_PLUGIN_NO_MEMORY) {
    app_message_box(wnd, "Memory over! Try again!", "Work Size", APP_BOX_ERROR);
    InvalidateRect(wnd, nullptr, TRUE);
  } else if (rc == MODEL_PLUGIN_BAD_DATA) {
    app_report_dmf_load(DMF_LOAD_BAD_DATA, path);
    InvalidateRect(wnd, nullptr, TRUE);
  } else if (rc == MODEL_PLUGIN_BAD_SIZE) {
    app_show_message(g_english_ui ? "The plug-in gave a work size no grid can have." : "プラグインの被切削材サイズが不正です",
                     "Work Size");
  }
  return rc == MODEL_PLUGIN_DONE;
}

// A plug-in's model swung: written to a temporary file of the user's temporary folder (a unique
// name, never a file of the current folder) and read back through the tilted reader. When the
// file cannot be written the model stays unswung, with the write failure's message.
static void swing_plugin_model(HWND wnd) {
  char dir[MAX_PATH], tmp[MAX_PATH];
  DWORD n = GetTempPathA(sizeof dir, dir);
  if (!n || n >= sizeof dir || !GetTempFileNameA(dir, "pdx", 0, tmp)) {
    app_report_dmf_write(DMF_WRITE_NO_RESOURCES);
    return;
  }
  int rc = work_write_dmf(tmp);
  if (rc == DMF_WRITE_DONE) {
    int loaded = app_load_model(tmp, 1);
    if (loaded != DMF_LOAD_DONE) {
      app_report_dmf_load(loaded, tmp);
      if (!ui_work_exists()) InvalidateRect(wnd, nullptr, TRUE);
    }
    work_clear_line_numbers();
    work_clear_attributes();
  } else {
    app_report_dmf_write(rc);
  }
  DeleteFileA(tmp);
}

// The kinds of file the load command reads, as its dialogs need them.
enum LoadClass { LOAD_CLASS_DMF, LOAD_CLASS_STL, LOAD_CLASS_PLUGIN };

static int classify_load(const char* path) {
  if (ui_name_ends_with(path, ".DMF") || ui_name_ends_with(path, ".DMFZ")) return LOAD_CLASS_DMF;
  if (app_loader_for_path(path) >= 0) return LOAD_CLASS_PLUGIN;
  return LOAD_CLASS_STL;
}

// Reads path (a .DMF, .DMFZ or STL file, or a file of a loader plug-in's suffix) into the model,
// swung about g_axis_swing when swing is set. 1, or 0 after the failure's message (the model
// that was loaded stays, unless the allocation itself failed).
static int read_model_file(HWND wnd, const char* path, int swing) {
  lstrcpynA(g_work_read_path, path, sizeof g_work_read_path);
  int loader = app_loader_for_path(path);
  if (swing && g_axis_swing.axis == SWING_Z && classify_load(path) != LOAD_CLASS_STL) {
    // The tilted grid reader turns about X or Y only (the swing dialog offers no Z for a grid
    // file); the command line's -DZ can still ask for it. Nothing is read.
    app_report_dmf_load(DMF_LOAD_BAD_SWING, path);
    return 0;
  }
  if (loader >= 0) {
    if (!load_with_plugin(wnd, path, loader)) return 0;
    if (swing) swing_plugin_model(wnd);
    return ui_work_exists();
  }
  int dmf = classify_load(path) == LOAD_CLASS_DMF;
  int rc;
  if (dmf) {
    int expanded = work_is_compressed_dmf(path);
    if (ui_name_ends_with(path, ".DMFZ") && !expanded) {
      app_show_message("Broken Data?", "Warning");
      return 0;
    }
    // A compressed file is expanded first and read as the plain file it holds. The expansion
    // goes to a fresh file of the system's temporary folder rather than "tmp.dmf" of the
    // current folder, which may be a file of the user's own.
    rc = expanded ? work_expand_dmfz(path, g_work_read_path, sizeof g_work_read_path) : DMF_LOAD_DONE;
    if (rc == DMF_LOAD_DONE) rc = app_load_model(g_work_read_path, swing);
    if (expanded && g_work_read_path[0]) app_os_remove_file(g_work_read_path);
    if (rc == DMF_LOAD_DONE && swing) {
      work_clear_line_numbers();
      work_clear_attributes();
    }
  } else {
    rc = app_import_stl(wnd, path, swing);
  }
  if (rc != DMF_LOAD_DONE) {
    app_report_dmf_load(rc, path);
    // Only a failed allocation loses the model; the view then shows none.
    if (!ui_work_exists()) InvalidateRect(wnd, nullptr, TRUE);
    return 0;
  }
  return 1;
}

// The load of path and what follows it: the reverse (turned over by g_flip) when asked for, the
// control point (a plug-in placed its own), the model flagged as allocated, the backup copy and
// the default work offset. 1, or 0 after the failure's message.
static int load_model_file(HWND wnd, const char* path, int swing, int reverse) {
  if (!read_model_file(wnd, path, swing)) return 0;
  g_work.allocated = 1;
  if (reverse) {
    int rc = work_flip_press(g_flip.mirror_axis);
    if (rc != WORK_EDIT_OK) app_message_box(wnd, work_edit_result_text(rc), "Reverse", APP_BOX_OK);
    else if (g_settings.sound) app_play_sound(SOUND_PRESS, SOUND_WAIT);
  }
  int kind = classify_load(path);
  // STL CHECK: the mesh is drawn over the view of the work made from it, when the work is the
  // mesh as it lies (not swung, flipped or pressed): its facets are read now, and the paint
  // cycle draws them.
  if (kind == LOAD_CLASS_STL && g_settings.stl_check && !swing && !reverse && !g_batch_mode &&
      ui_name_ends_with(path, ".STL"))
    view_set_stl_check(work_detect_stl_kind(path), path);
  if (kind != LOAD_CLASS_PLUGIN) app_place_loaded_control_point();
  work_save_backup();
  // One-cell holes of an STL's sampling are filled after the backup copy: an undo shows them.
  if (kind == LOAD_CLASS_STL && g_settings.stl_filter) work_fill_stl_pinholes();
  nc_select_default_work_offset();
  return 1;
}

// The dialogs of a load with swing or reverse after the file was chosen. 1 to go on, 0 when
// cancelled. Either load forgets the base model: the turned model is no longer that file.
static int ask_load_transform(HWND wnd, const char* path, int swing, int reverse) {
  int kind = classify_load(path);
  if (swing) {
    if (!ui_axis_swing_dialog(wnd, kind == LOAD_CLASS_STL)) return 0;
    work_set_axis_swing_angle(g_axis_swing.angle);
  } else if (reverse) {
    if (!ui_reverse_press_dialog(wnd, kind != LOAD_CLASS_STL)) return 0;
  }
  if (swing || reverse) ui_forget_base_model();
  return 1;
}

void ui_hand_over_command_line_model(const char* path, int swing, int reverse) {
  // The work path changes only when the file is found and loaded; a block empties it.
  s_command_line_model = path[0] != 0;
  if (!s_command_line_model) g_work_path[0] = 0;
  g_load_mode.swing = swing;
  g_load_mode.reverse = reverse;
  g_file_handed_over = 1;
}

// Nobody answers a box: a batch, or a run that ends the program and logs what went wrong.
static int unattended(void) { return g_batch_mode || g_run_request >= BATCH_RUN_RESULT_EXIT; }

static int is_relative(const char* name) {
  return name[0] && name[0] != '\\' && name[0] != '/' && name[1] != ':';
}

// What became of the program folder's file of the command line's name.
enum ProgramFolderCopy { PROGRAM_COPY_NONE, PROGRAM_COPY_TAKEN, PROGRAM_COPY_REFUSED };

// The program folder's file of the command line's (relative) name, taken with the user's
// consent. Unattended it is taken, and the log says which file was. ProgramFolderCopy; the
// path taken in path.
static int take_program_folder_model(HWND wnd, const char* name, char* path) {
  if (!is_relative(name) || strlen(g_paths.program_dir) + 1 + strlen(name) >= UI_PATH_SIZE) return PROGRAM_COPY_NONE;
  char there[UI_PATH_SIZE];
  app_join_path(g_paths.program_dir, name, there);
  if (!app_os_file_exists(there)) return PROGRAM_COPY_NONE;
  if (g_batch_mode) {
    char line[UI_PATH_SIZE + 80];
    snprintf(line, sizeof line, "%s - %s\n", there,
             g_english_ui ? "taken from the program side folder." : "プログラム側ディレクトリのものを使用します");
    app_log_once(line);
  } else if (app_message_box(wnd,
                             g_english_ui ? "Is the one of the program side folder acceptable?"
                                          : "プログラム側ディレクトリのものでもよいですか？",
                             there, APP_BOX_YESNO) != APP_ANSWER_YES) {
    return PROGRAM_COPY_REFUSED;
  }
  lstrcpynA(path, there, UI_PATH_SIZE);
  return PROGRAM_COPY_TAKEN;
}

// The model the command line named: the file where its name leads (the data folder, or the name
// as it stands), else the program folder's file of that name. 1 with the path to load in path;
// 0 when refused or missing everywhere, a missing file told in a box (caption the name as it
// stands, made absolute), or logged when nobody is there to answer.
static int find_command_line_model(HWND wnd, char path[UI_PATH_SIZE]) {
  const char* name = g_model_file;
  char found[UI_PATH_SIZE];
  g_work_file_found = app_find_data_file(g_paths.dmf_dir, name, found);
  int copy = g_work_file_found ? PROGRAM_COPY_NONE : take_program_folder_model(wnd, name, found);
  if (copy != PROGRAM_COPY_NONE) g_work_file_found = 1;  // refused: the user knows where it is
  if (g_work_file_found) {
    if (copy == PROGRAM_COPY_REFUSED) return 0;
    lstrcpynA(path, found, UI_PATH_SIZE);
    return 1;
  }
  const char* text = g_english_ui ? "The Work data does not exist." : "被切削材データが存在しません";
  if (unattended()) {
    char line[UI_PATH_SIZE + 64];
    snprintf(line, sizeof line, "%s - %s\n", found, text);
    app_log_once(line);
  } else {
    app_message_box(wnd, text, found, APP_BOX_OK);
  }
  return 0;
}

void ui_cmd_load_work(HWND wnd, int id, LPARAM lparam) {
  g_work_load_done = 0;
  g_work_file_found = 1;  // only the command line's model can be missing
  // The one-shot flags: set by the command's id, or by the batch driver before it hands over.
  if (id == CMD_LOAD_WORK_SWING) g_load_mode.swing = 1;
  if (id == CMD_LOAD_WORK_REVERSED) g_load_mode.reverse = 1;
  int swing = g_load_mode.swing, reverse = g_load_mode.reverse && !swing;
  char path[UI_PATH_SIZE];
  lstrcpynA(path, g_work_path, sizeof path);
  if (lparam == UI_LOAD_HANDED_OVER) g_file_handed_over = 1;
  int handed_over = g_file_handed_over;
  int command_line = s_command_line_model && handed_over;
  s_command_line_model = 0;
  if (handed_over) {
    g_file_handed_over = 0;
    SetForegroundWindow(wnd);
    if (command_line && !find_command_line_model(wnd, path)) {
      g_load_mode.swing = g_load_mode.reverse = 0;
      return;
    }
  } else {
    // The open dialog's OK button names the mode (the flags are still set).
    int ok = ui_open_file_dialog(wnd, OPEN_WORK_MODEL, model_dir(), path);
    if (ok && (swing || reverse)) ok = ask_load_transform(wnd, path, swing, reverse);
    InvalidateRect(wnd, nullptr, FALSE);
    ui_update_menu_checks(g_main_menu);
    if (!ok) {
      g_load_mode.swing = g_load_mode.reverse = 0;
      ui_path_file_name(g_work_path, 0, g_work_title, sizeof g_work_title);
      return;
    }
  }
  g_load_mode.swing = g_load_mode.reverse = 0;
  if (!path[0]) {
    g_work_load_done = ui_cmd_new_block(wnd, 1);
    return;
  }
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int ok = load_model_file(wnd, path, swing, reverse);
  SetCursor(old);
  if (!ok) return;
  lstrcpynA(g_work_path, path, sizeof g_work_path);
  ui_strip_file_name(path, model_dir());
  // A plain load makes the loaded file the base model unless one was named; a turned one is not.
  if (!g_base_model_fixed && !swing && !reverse) {
    lstrcpynA(g_base_model_file, path, sizeof g_base_model_file);
    work_free_base_grid();
  }
  ui_path_file_name(g_work_path, 0, g_work_title, sizeof g_work_title);
  g_work_load_done = 1;
  show_loaded_work(wnd);
  // A turned-over load was announced by the press already.
  if (id != CMD_LOAD_WORK_REVERSED && g_settings.sound && !g_batch_mode) app_play_sound(SOUND_WORKSET, SOUND_ONCE);
}

// A saver plug-in that wrote nothing (it declined, or it needs a base model and none exists):
// no write error to tell, yet the save is not done.
enum { SAVE_NOTHING_WRITTEN = 2 };

// Writes the model to path in format (ModelFileKind). DmfWriteResult or SAVE_NOTHING_WRITTEN.
static int write_model(const char* path, int format) {
  // The VRML forms carry the work colour of the colour table.
  uint32_t color = g_colors.c[COLOR_WORK];
  // A saver plug-in writes the files of its suffix.
  int saver = app_saver_for_path(path);
  if (saver >= 0) {
    int rc = app_save_model_with_plugin(saver, path);
    // A saver of base-model data with no base model: the user learns that nothing was written.
    if (rc == MODEL_PLUGIN_NO_BASE) app_show_message("Please select!", "Basic Model");
    if (rc == MODEL_PLUGIN_CANCELLED || rc == MODEL_PLUGIN_NO_BASE) return SAVE_NOTHING_WRITTEN;
    return rc == MODEL_PLUGIN_DONE ? DMF_WRITE_DONE : DMF_WRITE_FAILED;
  }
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
      return DMF_WRITE_FAILED;
  }
}

void ui_cmd_save_work(HWND wnd, int id, LPARAM lparam) {
  (void)id;
  g_work_save_done = 0;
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
  g_work_save_done = rc == DMF_WRITE_DONE;
  if (rc != SAVE_NOTHING_WRITTEN) app_report_dmf_write(rc);
}

// The definition file of a command: its index, dialog kind and reader.
struct DefinitionCommand {
  int id, file, dialog;
  DefResult (*load)(void);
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
    // The handed-over file is already the one named: unread, the user is told.
    if (c->load() != DEF_DONE) def_tell_file_missing(wnd, c->file);
  } else {
    char dir[UI_PATH_SIZE], path[UI_PATH_SIZE];
    ui_strip_file_name(g_def_files[c->file].path, dir);
    lstrcpynA(path, g_def_files[c->file].path, sizeof path);
    if (!ui_open_file_dialog(wnd, c->dialog, dir, path)) return;
    if (ui_read_definition_file(wnd, c->file, path) != DEF_DONE) return;
  }
  ui_update_caption(wnd);
  InvalidateRect(wnd, nullptr, FALSE);
}

DefResult ui_read_definition_file(HWND wnd, int which, const char* path) {
  const DefinitionCommand* c = nullptr;
  for (const DefinitionCommand& d : k_definition_commands)
    if (d.file == which) c = &d;
  if (!c) return DEF_FAILED;
  const DefinitionFileState before = g_def_files[which];
  def_set_file_path(which, path);
  DefResult rc = c->load();
  if (rc != DEF_DONE) {
    def_tell_file_missing(wnd, which);
    g_def_files[which] = before;
  }
  return rc;
}

void ui_cmd_choose_tool_file(HWND wnd, int, LPARAM lparam) { ui_cmd_definition_file(wnd, CMD_TOOL_FILE, lparam); }
void ui_cmd_choose_controller_file(HWND wnd, int, LPARAM lparam) {
  ui_cmd_definition_file(wnd, CMD_CONTROLLER_FILE, lparam);
}
void ui_cmd_choose_machine_file(HWND wnd, int, LPARAM lparam) {
  ui_cmd_definition_file(wnd, CMD_MACHINE_FILE, lparam);
}
