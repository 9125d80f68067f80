// dropped_files.cpp - the WM_DROPFILES arm of the main window.
//
// Every name is read once (its on-disk letter case on the systems that report another one, a
// shortcut replaced by its target), then the passes run in their fixed order over the names in
// drop order. The commands are sent, so each has finished before the next file is looked at.
#include "ui/dropped_files.h"

#include <shellapi.h>
#include <string.h>

#include "definitions/def_files.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "shell/colors.h"
#include "shell/files.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/model_plugins.h"
#include "shell/system_info.h"
#include "ui/color_settings.h"
#include "ui/command_arms.h"
#include "ui/commands.h"
#include "ui/file_dialogs.h"
#include "ui/ui_state.h"
#include "ui/work_files.h"

enum { DROP_MAX_FILES = 64 };

enum DropKind { DROP_MTL, DROP_CTL, DROP_TTL, DROP_CTC, DROP_MODEL, DROP_NC };

static int kind_of(const char* name) {
  if (ui_name_ends_with(name, ".MTL")) return DROP_MTL;
  if (ui_name_ends_with(name, ".CTL")) return DROP_CTL;
  if (ui_name_ends_with(name, ".TTL")) return DROP_TTL;
  if (ui_name_ends_with(name, ".CTC")) return DROP_CTC;
  if (ui_name_ends_with(name, ".DMF") || ui_name_ends_with(name, ".DMFZ") || ui_name_ends_with(name, ".STL")) return DROP_MODEL;
  if (app_loader_for_path(name) >= 0) return DROP_MODEL;  // a loader plug-in's format
  return DROP_NC;
}

// Reads the i-th name into out (UI_PATH_SIZE bytes): 1, or 0 for a name the program's paths
// cannot hold (refused whole rather than cut into another file's name).
static int read_name(HDROP drop, UINT i, char* out) {
  char name[MAX_PATH * 4];
  UINT n = DragQueryFileA(drop, i, name, sizeof name);
  if (n == 0 || n >= UI_PATH_SIZE) return 0;
  if (g_os_code <= 13 || g_os_code == 22) {
    char cased[UI_PATH_SIZE];
    if (app_normalize_path_case(name, cased, sizeof cased)) lstrcpynA(name, cased, UI_PATH_SIZE);
  }
  if (ui_name_ends_with(name, ".lnk")) {
    int length = 0;
    if (app_resolve_shortcut(name, UI_PATH_SIZE, &length) != 0) return 0;
  }
  if (strlen(name) >= UI_PATH_SIZE) return 0;
  lstrcpynA(out, name, UI_PATH_SIZE);
  return 1;
}

static void hand_over(HWND wnd, int command, const char* path = nullptr) {
  g_file_handed_over = 1;
  SendMessageA(wnd, WM_COMMAND, (WPARAM)command, (LPARAM)path);
  g_file_handed_over = 0;
}

LRESULT ui_on_drop_files(HWND wnd, HDROP drop, int ctrl) {
  static char names[DROP_MAX_FILES][UI_PATH_SIZE];
  int kinds[DROP_MAX_FILES];
  UINT total = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  int count = 0, refused = 0;
  for (UINT i = 0; i < total && count < DROP_MAX_FILES; i++) {
    if (!read_name(drop, i, names[count])) {
      refused++;
      continue;
    }
    kinds[count] = kind_of(names[count]);
    count++;
  }
  DragFinish(drop);
  if (refused)
    app_message_box(wnd, g_english_ui ? "The path is too long." : "パスが長すぎます", "PALDEX2000",
                    APP_BOX_ERROR);
  static const struct { int kind, file, command; } k_definition_passes[] = {
      {DROP_MTL, DEF_FILE_MTL, CMD_MACHINE_FILE},
      {DROP_CTL, DEF_FILE_CTL, CMD_CONTROLLER_FILE},
      {DROP_TTL, DEF_FILE_TTL, CMD_TOOL_FILE},
  };
  for (const auto& pass : k_definition_passes) {
    for (int i = 0; i < count; i++) {
      if (kinds[i] != pass.kind) continue;
      def_set_file_path(pass.file, names[i]);
      hand_over(wnd, pass.command);
      break;
    }
  }
  for (int i = 0; i < count; i++) {
    if (kinds[i] != DROP_CTC) continue;
    if (app_load_color_scheme(names[i])) ui_apply_color_edits();
    ui_view_redraw(wnd, 0);
    break;
  }
  for (int i = 0; i < count; i++) {
    if (kinds[i] != DROP_MODEL) continue;
    if (ctrl) {
      // The base model for differences; without a work model there is nothing to compare.
      if (ui_work_exists()) hand_over(wnd, CMD_CHOOSE_BASE_MODEL, names[i]);
    } else {
      // The work path names the loaded model: a load that fails or is refused keeps it.
      char before[UI_PATH_SIZE];
      lstrcpynA(before, g_work_path, sizeof before);
      lstrcpynA(g_work_path, names[i], sizeof g_work_path);
      g_model_dropped = 1;
      g_work_load_done = 0;
      hand_over(wnd, CMD_LOAD_WORK);
      if (!g_work_load_done) lstrcpynA(g_work_path, before, sizeof g_work_path);
    }
    break;
  }
  for (int i = 0; i < count; i++) {
    if (kinds[i] != DROP_NC) continue;
    lstrcpynA(g_nc_path, names[i], sizeof g_nc_path);
    hand_over(wnd, CMD_SELECT_NC);
    break;
  }
  g_model_dropped = 0;
  return 0;
}
