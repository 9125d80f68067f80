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

// ---- the window side of the view (view/view.h) ----

void view_create_gdi_objects(void* instance) { g_gui_double.gdi_created++; }
void view_delete_gdi_objects(void) { g_gui_double.gdi_deleted++; }
void view_free_tool_tables(void) { g_gui_double.tool_tables_freed++; }
int view_rebuild_ramps(int first, int count) {
  g_gui_double.ramps_rebuilt += count;
  return 1;
}
void view_set_cursor(int cursor) { g_gui_double.cursors.push_back(cursor); }
void view_restore_cursor(void) { g_gui_double.cursors.push_back(-1); }
int view_create_back_buffer(void* window) { return 1; }
void view_resize(void* window) {}
void view_set_panel_font(void* font) {}

// The drawing context: a begin inside an open pair is recorded as nested and refused, as the
// real one refuses it.
int view_begin_draw(void* window) {
  if (g_gui_double.draw_depth != 0) {
    g_gui_double.nested_begins++;
    return 0;
  }
  g_gui_double.draw_depth = 1;
  g_gui_double.begin_draws++;
  return 1;
}
void view_end_draw(void* window) {
  if (g_gui_double.draw_depth == 0) g_gui_double.unpaired_ends++;
  g_gui_double.draw_depth = 0;
}
void* view_drawing_dc(void) { return nullptr; }
void* view_back_dc(void) { return nullptr; }
int view_drawing_open(void) { return g_gui_double.draw_depth != 0; }

void view_paint(void* window) { g_gui_double.paints++; }
void view_render_back_buffer(void) { g_gui_double.renders++; }
void view_redraw_changed_region(int defer) {
  g_gui_double.redraws.push_back({defer, g_gui_double.draw_depth != 0});
}
int view_capture_png(const char* path, void* source_dc, int x, int y, int w, int h) {
  g_gui_double.captures.push_back(path ? path : "");
  return g_gui_double.capture_answer;
}
int view_capture_view_png(const char* path) { return view_capture_png(path, nullptr, 0, 0, 0, 0); }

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
