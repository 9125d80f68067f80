// tool_picture.h - the tool picture: the active tool as a wire body of revolution.
//
// The profile (radius against height above the tip: blade, neck, shank, holder) is built once per
// activation and turned into rings of 36 points; a tool move only projects the rings (and the
// machine attachment's squares) at the new position and takes their screen bounds. Drawing is
// window side (tool_picture_gui.cpp); everything here is plain arithmetic, so that tests can
// compare it with the closed-form profile.
//
//   build     view_build_tool_outline (activation's hook), view_alloc_tool_tables
//   project   view_project_tool, view_tool_screen_bounds
//   draw      view_draw_tool, view_show_tool_at (run_drawing.h; window side)
//
// The tables are static: they exist before any tool table is read, so a paint or a plug-in
// tool before the first .TTL never reaches unallocated memory; a tool that is not defined has
// no profile and is never drawn.
#pragma once
#include <cstdint>

struct ArborEntry;

enum {
  TOOL_PROFILE_MAX = 47,   // profile points
  TOOL_RING_POINTS = 36,   // points per ring, 10 degrees apart
  TOOL_ATTACH_MAX = 5,     // attachment steps drawn
  TOOL_BOUNDS_MARGIN = 2   // pixels around the projected extremes
};

// Which pen a generator segment (from profile point j to j + 1) is drawn with.
enum ToolPen { TOOL_PEN_TOP = 0, TOOL_PEN_SIDE = 1, TOOL_PEN_ARBOR = 2 };

struct ToolPicture {
  int32_t defined;       // 1 when a defined tool has a profile
  int32_t count;         // all points, holder included
  int32_t blade_count;   // points of the blade
  int32_t tool_count;    // points up to the top of the shank
  int32_t first_segment; // 1 for a vertical mill (no generator lines from the axis), else 0
  int32_t radius_flat_segments;  // radius mill: segments from the axis drawn in the side pen
  int32_t holder;        // 1 with a holder
  double r[TOOL_PROFILE_MAX], z[TOOL_PROFILE_MAX];
  double ring_x[TOOL_PROFILE_MAX][TOOL_RING_POINTS], ring_y[TOOL_PROFILE_MAX][TOOL_RING_POINTS];
  // Projected rings: x of point k of profile point j at j*36 + k, y the same in sy.
  int16_t sx[TOOL_PROFILE_MAX * TOOL_RING_POINTS], sy[TOOL_PROFILE_MAX * TOOL_RING_POINTS];
  int16_t axis_x[TOOL_PROFILE_MAX], axis_y[TOOL_PROFILE_MAX];  // ring centres
  int32_t attach_steps;  // attachment squares projected (0 without an attachment drawn)
  int32_t attach[TOOL_ATTACH_MAX][8][2];  // 4 bottom corners, then the 4 top corners
  double position[3];    // the last position projected (program coordinates)
};
extern ToolPicture g_tool_picture;

// Builds the profile of g_active_tool with its holder row and the rings (activation's hook).
void view_build_tool_outline(const ArborEntry* holder);
// After a tool table read: the profile is forgotten until the next activation.
void view_alloc_tool_tables(void);
// Projects every ring point and the attachment squares at position (program coordinates).
void view_project_tool(const double* position);
// The pending rectangle (g_view_pending) becomes the bounds of the projected tool.
void view_tool_screen_bounds(void);
// The pen of generator segment j.
int view_tool_segment_pen(int j);
// 1 when the attachment squares are drawn for the active tool.
int view_tool_attachment_drawn(void);
// Window side: draws the projected tool into a DC (the paint's, or the drawing context's).
void view_draw_tool_on(void* dc);
