// tool_paint_gui.h - painting of the tool display window: the large tool picture with its
// parameter lines and the window caption, and the row of eleven magazine slots.
//
//   def_paint_tool_window     mode 1 or 3: picture, parameters, caption and slots; 2: slots only
//   def_draw_tool_picture     one tool's profile, holder and marks into a rectangle
//   def_draw_tool_params      the parameter lines and the caption
//   def_draw_tool_param_line  one "label=value" line
//   def_draw_points, def_draw_points_mirrored   a point list as a polyline, or its mirror image
#pragma once
#include <windows.h>

#include "definitions/tool_outline.h"

enum { TOOL_WINDOW_SLOTS = 11, TOOL_WINDOW_MIDDLE_SLOT = 5 };

// The rectangles of the tool display window, in client coordinates (set by its window
// procedure when it is created).
struct ToolWindowLayout {
  RECT picture;
  RECT slots[TOOL_WINDOW_SLOTS];  // 0-4 top row from the right, 5 middle, 6-10 bottom row
  RECT forward_pane, back_pane;   // ">>" and "<<"
};
extern ToolWindowLayout g_tool_window_layout;
// Milliseconds the last def_paint_tool_window took (read by the window probe).
extern double g_tool_paint_ms;

void def_paint_tool_window(int mode);
// Draws tool number's picture from profile (the active tool's when null).
void def_draw_tool_picture(HDC dc, RECT rect, int number, ToolEntry tool, ToolLengthEntry length, ArborEntry arbor,
                           float shift, int pen, const ActiveTool* profile = nullptr);
void def_draw_tool_params(HDC dc, RECT picture, int number, ToolEntry tool, ToolLengthEntry length, ArborEntry arbor);
void def_draw_tool_param_line(HDC dc, int label, RECT* line, double value);
void def_draw_points(HDC dc, int x0, int y0, const DefPoint* points, int count);
void def_draw_points_mirrored(HDC dc, int x0, int y0, const DefPoint* points, int count);
// The tool number shown in slot k (0-10) around the prepared tool, wrapped into 1..MAX MAGAZINE.
int def_slot_tool(int prepared, int k);
// The caption of the tool display window for a tool (Algorithm of the caption), at most size - 1
// bytes.
void def_tool_window_caption(int number, const ToolEntry* tool, const ArborEntry* arbor, char* out, size_t size);
