// run_drawing.h - the view's drawing entries that a run calls between its steps and blocks.
//
// Every entry returns at once while the display is off (batch mode, a no-display run). The view
// keeps its own window and back-buffer drawing contexts, taken by view_begin_draw and released
// by view_end_draw; the run holds them from its set-up until it pauses or ends.
#pragma once
#include "view/display_grid.h"  // view_project_grid
#include "view/view.h"          // view_begin_draw, view_end_draw, cursors, view_render_back_buffer,
                                // view_redraw_changed_region

// The three pens a block path is drawn with (solid, dotted, dash-dot) come in sets.
// A reader plug-in's colour is the set VIEW_PENS_READER + reader x 10 + path type.
enum ViewPathPens { VIEW_PENS_CUT = 0, VIEW_PENS_TOP = 1, VIEW_PENS_CONTROL = 2, VIEW_PENS_READER = 16 };
// The pen set of a reader's path type: -1 when the reader (a loaded one) declared no colour
// for that type.
int view_reader_path_pens(int reader, int type);

// Position panes (force 1 redraws all three), block panes (state 2: the last block run).
void view_show_position_panes(int force);
void view_show_block_panes(int state, int line, const char* text);
// Restores the area under the previous tool picture and draws the tool at position.
void view_show_tool_at(const double* position);
void view_project_tool(const double* position);
void view_draw_tool(void);
void view_draw_axis_triad(void);
void view_draw_info_panel(void);
// The back buffer's view rectangle to the window, with the tool and the triad on top.
void view_copy_back_buffer(void);
// What every whole picture of the view carries over the work: the tool where it stands (when it
// is shown, over a model) and the axis triad.
void view_draw_tool_and_triad_on(void* dc);
// Sets the full re-render flag: the next paint renders the whole picture (view_state.cpp).
void view_request_full_render(void);
// Draws the current NC move with a pen set (ViewPathPens).
void view_draw_block_path(int pens);
// The window points of the last block path drawn, up to max of them into out; returns how many
// points that path had (0 before any).
int view_drawn_path(int32_t (*out)[2], int max);
