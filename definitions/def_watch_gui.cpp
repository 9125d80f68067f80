// def_watch_gui.cpp - the definition-file watcher of the main window: on activation and on every
// paint it re-reads a definition file that changed on disk, after telling the user, and reports
// a missing one once.
//
// g_def_watch_state: 0 before the main window exists, 1 armed, 2 while a check runs (the
// message boxes and redraws of a check activate and paint the window again; those calls return
// at once). No check runs while a run is active or paused: a reload would change the tool, the
// work offsets and the NC pre-scan under the run; the check after the run's end picks the change
// up. The paths in g_def_files are full paths, so the current directory does not matter.
// In batch mode the messages go to the log instead of a box.
#include <windows.h>

#include <stdio.h>

#include "definitions/def_watch.h"
#include "definitions/def_watch_gui.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "runs/run.h"
#include "shell/command_line.h"
#include "shell/definition_commands.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/settings.h"
#include "shell/sounds.h"
#include "ui/commands.h"
#include "ui/menu_state.h"
#include "ui/tool_window.h"
#include "ui/ui_state.h"
#include "view/run_drawing.h"
#include "view/view.h"
#include "view/view_state.h"
#include "work/work_model.h"

namespace {

struct WatchText {
  const char* changed_en;
  const char* changed_ja;
  const char* missing_en;
  const char* missing_ja;
};

// In the order of DefFileIndex: TTL, ATL, CTL, MTL.
const WatchText k_texts[4] = {
    {"Because the TTL-file has been update, it reads.", "工具設定ファイルが更新されているので読み込みます。",
     "The TTL-file is not found.", "工具設定ファイルが見つかりません。"},
    {"Because the ATL-file has been update, it reads.", "アーバー定義ファイルが更新されているので読み込みます。",
     nullptr, nullptr},
    {"Because the CTL-file has been update, it reads.", "コントローラー定義ファイルが更新されているので読み込みます。",
     "The CTL-file is not found.", "コントローラー定義ファイルが見つかりません。"},
    {"Because the MTL-file has been update, it reads.", "機械定義ファイルが更新されているので読み込みます。",
     "The MTL-file is not found.", "機械定義ファイルが見つかりません。"},
};

void tell(HWND wnd, const char* english, const char* japanese) {
  if (!english) return;
  if (g_batch_mode) {
    char line[200];
    snprintf(line, sizeof line, "%s\n", english);
    app_log_once(line);
    return;
  }
  app_message_box(wnd, g_english_ui ? english : japanese, "PALDEX2000", APP_BOX_OK);
}

void repaint_tool_window(void) {
  if (g_tool_dialog) InvalidateRect(g_tool_dialog, nullptr, FALSE);
}

void play_workset(void) {
  if (g_settings.sound) app_play_sound(SOUND_WORKSET, SOUND_ONCE);
}

void reload(HWND wnd, int which) {
  switch (which) {
    case DEF_FILE_TTL:
    case DEF_FILE_ATL:  // the tool table file reads its arbor file again
      if (def_load_tool_file() != DEF_DONE) {  // unread: the table read before stays
        def_tell_file_missing(wnd, DEF_FILE_TTL);
        break;
      }
      ui_update_caption(wnd);
      ui_play_tool_change(SOUND_ONCE);
      repaint_tool_window();
      if (which == DEF_FILE_TTL) ui_redraw_tool_in_view(wnd);
      break;
    case DEF_FILE_CTL:
      if (app_load_controller() != DEF_DONE) {  // unread: the controller read before stays
        def_tell_file_missing(wnd, DEF_FILE_CTL);
        break;
      }
      play_workset();
      InvalidateRect(wnd, nullptr, TRUE);
      UpdateWindow(wnd);
      break;
    case DEF_FILE_MTL:
      if (def_load_machine_file() != DEF_DONE) {  // unread: the machine read before stays
        def_tell_file_missing(wnd, DEF_FILE_MTL);
        break;
      }
      (void)def_activate_cutting_tool(g_current_tool);  // an empty current slot keeps the active tool
      ui_update_caption(wnd);
      play_workset();
      repaint_tool_window();
      ui_redraw_tool_in_view(wnd);
      break;
  }
}

}  // namespace

void def_check_definition_files(HWND wnd) {
  if (g_def_watch_state != 1) return;
  if (ui_run_busy() || ui_run_paused()) return;
  g_def_watch_state = 2;
  for (int which = DEF_FILE_TTL; which <= DEF_FILE_MTL; which++) {
    const WatchText& t = k_texts[which];
    int event = def_watch_event(which);
    if (event == DEF_WATCH_MISSING) {
      tell(wnd, t.missing_en, t.missing_ja);
    } else if (event == DEF_WATCH_CHANGED) {
      tell(wnd, t.changed_en, t.changed_ja);
      reload(wnd, which);
    }
  }
  g_def_watch_state = 1;
}

void def_tell_file_missing(HWND wnd, int which) {
  if (which < DEF_FILE_TTL || which > DEF_FILE_MTL) return;
  tell(wnd, k_texts[which].missing_en, k_texts[which].missing_ja);
  g_def_files[which].load_state = DEF_FILE_REPORTED;  // the watch does not tell it again
}
