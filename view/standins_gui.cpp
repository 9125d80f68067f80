// standins_gui.cpp - view entries before their parts of the view are built: the tool picture's
// table release at shutdown, and the panes, tool picture, triad, info panel, back-buffer copy and
// block paths a run draws (each does nothing; a run in the window cuts the grid and the picture
// follows at the next paint).
#include "view/view.h"

void view_free_tool_tables(void) {}

#include "view/run_drawing.h"

void view_show_position_panes(int force) {}
void view_show_block_panes(int state, int line, const char* text) {}
void view_show_tool_at(const double* position) {}
void view_project_tool(const double* position) {}
void view_draw_tool(void) {}
void view_draw_axis_triad(void) {}
void view_draw_info_panel(void) {}
void view_copy_back_buffer(void) {}
void view_draw_block_path(int pens) {}
