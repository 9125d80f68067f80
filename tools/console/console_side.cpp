// console_side.cpp - the window side of console programs (tools and benchmarks): message boxes
// are written to stderr and answered "OK" or "No", the queue is empty and nothing is drawn.
#include <stdio.h>

#include "shell/message_box.h"
#include "shell/progress.h"
#include "shell/pump.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "view/info_panel.h"
#include "view/view.h"

int app_message_box(void* owner, const char* text, const char* caption, int kind) {
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  return kind == APP_BOX_YESNO ? APP_ANSWER_NO : APP_ANSWER_OK;
}

void app_detect_wheel(void) {}
int app_list_other_windows(void* own_window) { return 0; }
void view_create_gdi_objects(void* instance) {}
void view_delete_gdi_objects(void) {}
void view_free_tool_tables(void) {}
// Nothing is drawn: the drawing context opens, and every drawing returns at once.
int view_rebuild_ramps(int first, int count) { return 1; }
void view_set_cursor(int cursor) {}
void view_restore_cursor(void) {}
int view_begin_draw(void* window) { return 1; }
void view_end_draw(void* window) {}
void* view_drawing_dc(void) { return nullptr; }
void* view_back_dc(void) { return nullptr; }
void view_render_back_buffer(void) {}
void view_redraw_changed_region(int defer) {}

// The run's drawing calls draw nothing in a console program.
#include "view/run_drawing.h"

void view_show_position_panes(int force) {}
void view_show_block_panes(int state, int line, const char* text) {}
void view_show_tool_at(const double* position) {}
void view_draw_tool(void) {}
void view_draw_axis_triad(void) {}
void view_draw_info_panel(void) {}
void view_copy_back_buffer(void) {}
void view_draw_block_path(int pens) {}
void view_show_trace_panes(void) {}
void view_show_work_extent_panes(void) {}

// No progress display in a console program.
void app_open_progress(void* owner, int source, uint32_t count, const char* path,
                       const char* japanese_title, const char* english_title) {}
void app_add_progress(uint32_t n) {}
void app_update_progress(void) {}
void app_close_progress(void) {}
