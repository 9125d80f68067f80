// picking.h - what the mouse tools do to the view and the work while a button is held: the view
// drag steps (rotate, zoom, pan), picking the grid cell under a point, the measure picks (radii
// across the cell, three-point radius, deltas, the stop cell). Points are client pixels: the
// window side reads the cursor and hands it in.
//
//   drag     view_drag_begin, view_drag_view, view_drag_light, view_zoom_to_box
//   pick     view_find_cell_at_point, view_pick_cell_under_cursor
//   measure  view_pick_measure_point, view_three_point_radius, view_cell_radius
#pragma once
#include <cstdint>

// Mouse tool modes of a left-button drag.
enum MouseToolMode {
  MOUSE_MEASURE = 1, MOUSE_WELD = 2, MOUSE_GRIND = 3, MOUSE_PAPER = 4, MOUSE_NC_SEARCH = 5,
  MOUSE_BRUSH = 6, MOUSE_SPATULA = 7, MOUSE_MEASURE_2 = 8, MOUSE_MEASURE_3 = 9,
  MOUSE_VIEW_ROTATE = 11, MOUSE_VIEW_ZOOM = 12, MOUSE_VIEW_PAN = 13, MOUSE_LIGHT = 14
};

// g_picked_nc_line (nc/interpreter.h) after a measure pick that found no cell.
enum { VIEW_NO_LINE = -99999999 };

struct ViewDragState {
  int32_t last[2];        // last drag point: small moves add up until they pass the dead zone
  int32_t previous[2];    // the cursor point before the last pick
  uint32_t tick;          // time of the last drag step (0 after zoom and pan steps)
  int32_t line_layer;     // 1 when the pick found a line-number layer
};
extern ViewDragState g_view_drag_state;

// A drag starts at point (x, y), with no step yet (the fling test has no last step time).
void view_drag_begin(int32_t x, int32_t y);
// One drag step of mode 11, 12 or 13 with the cursor at (x, y) at time tick. Returns 1 when the
// view changed (render_due is then set), 0 when it did not.
int view_drag_view(int mode, int32_t x, int32_t y, uint32_t tick);

// One light drag step (mode 14): horizontally the light's azimuth, vertically its tilt in the
// frame turned with the view. Returns 1 when the light moved.
int view_drag_light(int32_t x, int32_t y, uint32_t tick);

// The zoom box from (x0, y0) to (x1, y1): the view zooms on the box's middle so that the box
// fills the view along its tighter axis. Returns 0 (nothing done) for a box under 5 pixels.
int view_zoom_to_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The cell whose drawn node lies nearest to (x, y), or i = -1, j = 0.
void view_find_cell_at_point(int32_t x, int32_t y, int32_t* i, int32_t* j);
// Picks under the cursor, at (x, y) of the client area (the caller reads the cursor, so that the
// pick can be driven without a mouse): picked_point of g_view and g_picked_cell; i = -1 when
// none (or suppressed).
void view_pick_cell_under_cursor(int32_t x, int32_t y, int32_t* i, int32_t* j);
// After a key changed the view angles, with the cursor at (x, y): the new angles take effect and
// the view centres on the cell under the cursor (picked with the old angles; none found: the
// centre stays); with ctrl it centres on the work and fits it. Without a model: the angles only.
void view_reorient_at_cursor(int32_t x, int32_t y, int ctrl);

// Radius of the circle through three height samples a pitch apart (heights h0, h1, h2): 10000
// for a flat row, negative when the centre lies below; rounded to 0.1.
double view_cell_radius(double h0, double h1, double h2, double pitch);
// Radius of the circle through three points; 100000 when they are collinear.
double view_three_point_radius(const float p1[3], const float p2[3], const double p3[3]);

enum ViewPickResult { VIEW_PICK_NONE = 0, VIEW_PICK_SAME = 1, VIEW_PICK_NEW = 2 };
// The measure pick of modes 1, 5, 8 and 9 at (x, y): the shown NC line (g_picked_nc_line), the
// traced point, the radii and deltas (mode 1), the recorded point and the stop cell.
// VIEW_PICK_NEW when a new point was taken (the caller draws the panes and the cross),
// VIEW_PICK_SAME when the point is the last recorded one, VIEW_PICK_NONE when no cell lies there.
int view_pick_measure_point(int mode, int32_t x, int32_t y);
