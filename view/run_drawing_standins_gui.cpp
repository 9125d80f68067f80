// run_drawing_standins_gui.cpp - the run's drawing entries before the view draws: each does
// nothing, so a run in the window cuts the grid and the picture follows at the next paint.
// Every entry here goes when the view defines it.
#include "view/run_drawing.h"

void view_begin_draw(void* window) {}
void view_end_draw(void* window) {}
void view_set_cursor(int cursor) {}
void view_restore_cursor(void) {}
void view_show_position_panes(int force) {}
void view_show_block_panes(int state, int line, const char* text) {}
void view_redraw_changed_region(int defer) {}
void view_show_tool_at(const double* position) {}
void view_project_tool(const double* position) {}
void view_draw_tool(void) {}
void view_draw_axis_triad(void) {}
void view_draw_info_panel(void) {}
void view_project_grid(void) {}
void view_render_work_grid(void) {}
void view_copy_back_buffer(void) {}
void view_request_full_render(void) {}
void view_draw_block_path(int pens) {}
