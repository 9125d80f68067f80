// gui_double.cpp - the recording window side linked into the core tests.
#include "doubles/gui_double.h"

#include "shell/message_box.h"
#include "shell/progress.h"
#include "shell/pump.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "view/view.h"

GuiDouble g_gui_double;

static int pump_visit(int dispatch) {
  g_gui_double.pump_calls++;
  if (dispatch) g_gui_double.pump_dispatches++;
  return 0;
}

void gui_double_reset(void) {
  g_gui_double = GuiDouble();
  g_pump_hook.visit = pump_visit;
}

int app_message_box(void* owner, const char* text, const char* caption, int kind) {
  g_gui_double.boxes.push_back({text ? text : "", caption ? caption : "", kind});
  return g_gui_double.box_answer;
}

void app_detect_wheel(void) {}
int app_list_other_windows(void* own_window) { return g_gui_double.other_windows; }

void view_create_gdi_objects(void* instance) { g_gui_double.gdi_created++; }
void view_delete_gdi_objects(void) { g_gui_double.gdi_deleted++; }
void view_free_tool_tables(void) { g_gui_double.tool_tables_freed++; }

void app_open_progress(void* owner, int source, uint32_t count, const char* path,
                       const char* japanese_title, const char* english_title) {
  g_gui_double.progress_titles.push_back(english_title ? english_title : "");
  g_gui_double.progress_added = 0;
  g_gui_double.progress_open = 1;
}
void app_add_progress(uint32_t n) { g_gui_double.progress_added += n; }
void app_update_progress(void) { g_gui_double.progress_updates++; }
void app_close_progress(void) {
  g_gui_double.progress_closes++;
  g_gui_double.progress_open = 0;
}
