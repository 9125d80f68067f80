// info_panel.h - the info panel: the 140-pixel strip left of the view and the band above it,
// drawn as status-bar panes (a rectangle, a text, a border style). A text that begins with one
// tab is centred, with two right-aligned. Every English text has a Japanese twin (g_english_ui).
//
// This module says which panes a group has and what they read; the window side
// (info_panel_gui.cpp) draws them with the status-text function.
//
//   groups   view_panes_position (values), view_panes_position_labels, view_panes_jog,
//            view_jog_field_at, view_panes_stop_mode,
//            view_panes_trace, view_panes_measure, view_panes_measure_pair,
//            view_panes_work_extent, view_panes_block, view_panes_whole
//   drawn    view_draw_position_labels, view_draw_point_labels, view_show_*_panes (one group
//            into the open drawing context), view_draw_info_panel (every pane)
//   state    g_view_panel (block pane state, display switches, pause hints)
//   format   view_format_value
#pragma once
#include <cstdint>

enum ViewPaneStyle { PANE_SUNK = 0, PANE_PLAIN = 0x100, PANE_RAISED = 0x200, PANE_IDLE = 0x400 };
enum { PANE_TEXT_SIZE = 320, PANE_LIST_MAX = 96, PANEL_ROW = 15 };

// Text colour of a pane drawn by the window itself instead of the status-text function.
enum ViewPaneInk { PANE_INK_NORMAL = 0, PANE_INK_NAME = 1, PANE_INK_RED = 2, PANE_INK_YELLOW = 3 };

struct ViewPane {
  int32_t left, top, right, bottom;
  int32_t style;
  int32_t ink;          // PANE_INK_NORMAL: status text; otherwise drawn in its colour
  int32_t right_align;  // for inked texts
  char text[PANE_TEXT_SIZE];
};

struct ViewPaneList {
  int32_t count;
  ViewPane panes[PANE_LIST_MAX];
};

// NC block pane states.
enum ViewBlockState {
  BLOCK_PANE_NONE = 0, BLOCK_PANE_SELECTED = 1, BLOCK_PANE_RUNNING = 2, BLOCK_PANE_NOT_CUT = 3,
  BLOCK_PANE_DASH = 4, BLOCK_PANE_EMPTY = 5, BLOCK_PANE_SEARCH = 6
};

struct ViewPanelState {
  int32_t block_state;             // ViewBlockState
  int32_t block_line;              // displayed line number (state 2) or picked line (state 6)
  char block_text[PANE_TEXT_SIZE]; // the text as handed in: block line, file path, search line
  int32_t label_right;             // right edge of the NC label pane (220 unless widened)
  int32_t machine_coords;          // position panes: 1 machine coordinates ("m")
  int32_t run_paused, partner_wait, blink_on;  // pause hints
  int32_t mouse_tool;              // the mouse tool (5 NC search shows the traced point)
};
extern ViewPanelState g_view_panel;
// Width in pixels of a text in the panel font (the window side sets it; null: 7 per character).
extern int (*g_view_panel_text_width)(const char* text);

// A coordinate or measure value in the controller's display resolution, right-aligned.
void view_format_value(double v, char* out, int size);

void view_panes_position(ViewPaneList* l, int force);
void view_panes_position_labels(ViewPaneList* l);
// The six jog panes, raised, the one of sunk_field (1-6) sunk; and the field of the jog pane at
// a client point: 2 x row - 1 on a minus pane, 2 x row on a plus pane (rows X, Y, Z from 1),
// 0 outside them (the rows' borders belong to none).
void view_panes_jog(ViewPaneList* l, int sunk_field);
int view_jog_field_at(int x, int y);
void view_panes_stop_mode(ViewPaneList* l);
void view_panes_point_labels(ViewPaneList* l);
void view_panes_trace(ViewPaneList* l);
void view_panes_measure(ViewPaneList* l);
void view_panes_measure_pair(ViewPaneList* l, int kind, double a, double b);
void view_panes_work_extent(ViewPaneList* l);
// The two NC block panes for state (line and text as view_show_block_panes hands them).
void view_panes_block(ViewPaneList* l, int state, int line, const char* text);
// Every pane of the panel, in drawing order.
void view_panes_whole(ViewPaneList* l);

// Window side: draw a list, and the group entries the runs and the mouse call (into the
// drawing context that view_begin_draw opened; nothing with the display off).
void view_draw_panes(void* dc, const ViewPaneList* l);
void view_draw_position_labels(void);
void view_draw_point_labels(void);
void view_show_trace_panes(void);
void view_show_measure_panes(void);
void view_show_measure_pair_panes(int kind, double a, double b);
void view_show_stop_mode_panes(void);
void view_show_work_extent_panes(void);
void view_draw_info_panel_on(void* dc);
