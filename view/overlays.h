// overlays.h - the line drawings over the work: the axis triad, the origin marks, the path of the
// current NC block and the wireframe work box. This module computes their points; the window side
// (overlays_gui.cpp) draws them with the view's pens.
//
//   triad    view_triad_shape
//   marks    view_compute_origin_marks, g_view_marks
//   path     view_block_path, view_arc_chord_count, view_point_on_arc3d
//   box      view_work_box_points
//   drawing  view_draw_axis_triad, view_draw_origin_marks, view_draw_block_path,
//            view_draw_work_box (window side)
#pragma once
#include <cstdint>

struct NcMove;

// Arrows from the shared base and the letters X (two strokes), Y (two) and Z (one).
struct ViewTriadShape {
  int32_t base[2];
  int32_t tip[3][2];
  int32_t x1[2][2], x2[2][2];
  int32_t y1[3][2], y2[2][2];
  int32_t z[4][2];
};
// The triad at the view's lower-left corner (40 pixels in and up) for the current rotation.
void view_triad_shape(ViewTriadShape* s);

// Projected marks: the program origin and its axis tips, the work coordinate origin and its
// tips, the tool position. The right-button handler compares the cursor with work_origin.
struct ViewOriginMarks {
  int16_t program[4][2];  // origin, X tip, Y tip, Z tip
  int16_t work[4][2];
  int16_t tool[2];
  int32_t work_offset_zero;  // 1: the work coordinate axes lie on the program's
};
extern ViewOriginMarks g_view_marks;
void view_compute_origin_marks(const double tool_position[3]);

// What the current move draws.
enum ViewPathStyle {
  VIEW_PATH_NONE = 0,     // nothing (hidden rapid, motionless kinds, a curve without spans)
  VIEW_PATH_DOTTED = 1,   // rapid move
  VIEW_PATH_SOLID = 2,    // feed move or arc
  VIEW_PATH_DASHDOT = 3,  // linear move at the rapid-feed sentinel
  VIEW_PATH_NURBS = 4     // the NURBS curve of the interpreter's buffer, solid
};
// A linear move at or above this feed is drawn as a rapid-like move.
#define VIEW_RAPID_FEED_SENTINEL 999999999.0
// Path points in the grid's frame (work offset added, work origin and, for the tool-tip path,
// the tip shift subtracted): points[0] the start, then one point per chord.
struct ViewPath {
  int32_t style;
  int32_t count;
  double (*points)[3];  // room for `capacity` points, the caller's
  int32_t capacity;
};
// The chord count of an arc of spatial length L: L over the move pitch to the nearest integer,
// at least 3, and at most two chords per pixel of its length on screen.
int32_t view_arc_chord_count(double length, double move_pitch, double pixels);
// Fills path with the points of move (the current move of the interpreter); returns its style.
int view_block_path(const NcMove* move, ViewPath* path);
// out = base + m*V3 + a*w/|w| with w = b*V1 + c*V2; out is left as it is when |w| is 0.
void view_point_on_arc3d(const double base[3], const double V1[3], const double V2[3],
                         const double V3[3], double a, double b, double c, double m, double out[3]);

// The eight corners of the work box: the bottom four at bottom Z, then the top four at top Z,
// each in the order (0,0), (xmax,0), (xmax,ymax), (0,ymax).
void view_work_box_points(int32_t points[8][2]);

// ---- window side ----
void view_draw_axis_triad_on(void* dc);
void view_draw_origin_marks(void* dc);
void view_draw_work_box(void* dc);
// The light direction: a line from a third of the way out to the full length (half the view's
// height) along the light from the view's centre, red dotted (wide while dragging).
void view_draw_light_marker(void* dc, int wide);
