// gdi_objects_gui.h - the view's pens, brushes, cursors and panel font (window side).
//
// Created once at start-up by view_create_gdi_objects, deleted at exit by view_delete_gdi_objects;
// the shade ramps are rebuilt when a colour or the colour mode changes (view_rebuild_ramps).
#pragma once
#include <windows.h>

enum ViewPenId {
  PEN_NULL = 0, PEN_RED, PEN_RED_DOT, PEN_RED_DOT_WIDE, PEN_GREEN, PEN_GREY, PEN_WORK, PEN_TOOL_TOP,
  PEN_TOOL_SIDE, PEN_ARBOR, PEN_ATTACHMENT,
  PEN_TOP_PATH, PEN_TOP_PATH_DOT, PEN_TOP_PATH_DASHDOT,
  PEN_CONTROL_PATH, PEN_CONTROL_PATH_DOT, PEN_CONTROL_PATH_DASHDOT,
  PEN_CUT_PATH, PEN_CUT_PATH_DOT, PEN_CUT_PATH_DASHDOT,
  PEN_CONSTRUCTION, PEN_PLUS, PEN_MINUS,
  VIEW_PEN_COUNT
};

// Brush `index` of the 550-brush table (ramp base + shade step); the background brush for an
// index outside it.
HBRUSH view_ramp_brush(int index);
HBRUSH view_background_brush(void);
HPEN view_pen(int id);
// The pen view_pen gives for PEN_TOOL_TOP: while it exists, the tool activation makes it again,
// solid and 1 wide, when the new tool's top colour differs from the one it was made with.
extern HPEN& g_tool_top_pen;
HPEN view_work_pen(void);
// A path pen of a reader plug-in: reader slot, path type 0..9, style 0 solid, 1 dotted,
// 2 dash-dot; null when that reader declared no such colour.
HPEN view_reader_pen(int reader, int type, int style);
HFONT view_panel_font(void);
// The back buffer's bitmap, selected into the back buffer's DC, where every drawing of the
// view lands before it is copied to the window; null before the window exists.
extern HBITMAP g_back_buffer_bitmap;
// The back buffer's DC, bitmap and clip region (deleted with the GDI objects).
void view_release_back_buffer(void);
// One object again from the current colours (the colour dialog rebuilds only what changed):
// a pen, one shade ramp of 50 brushes (ramp 0..10, no pen with it), the background brush.
void view_rebuild_pen(int id);
void view_rebuild_ramp(int ramp);
void view_rebuild_background_brush(void);
// Pens and brushes created since start-up (every rebuild counts): tests of the rebuilds.
int view_gdi_objects_made(void);
// Number of GDI objects the view holds now (pens, brushes, back buffer): tests of the rebuilds.
int view_gdi_object_count(void);
