// standins_gui.cpp - view entries of start-up, shutdown and the runs before the view is built: no
// GDI object and no tool drawing table exists yet, and nothing is drawn.
#include "view/view.h"

void view_create_gdi_objects(void* instance) {}
void view_delete_gdi_objects(void) {}
void view_free_tool_tables(void) {}

// The run's drawing entries: each does nothing, so a run in the window cuts the grid and the
// picture follows at the next paint.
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
