// tool_view.h - what tool activation and the tool table reader ask of the view.
//
// The view owns the tool-top pen and the tool outline it draws the tool with; activation only
// says when they must change. Until the view builds these, tool_view_standins.cpp holds
// versions that only count the calls (g_tool_view_calls), so that the core and its tests link.
#pragma once
#include <cstdint>

struct ArborEntry;

// 1 when the view's tool-top pen exists.
int view_tool_top_pen_exists(void);
// Deletes the tool-top pen and creates a solid pen of width 1 in the colour.
void view_recreate_tool_top_pen(uint32_t color);
// Rebuilds the tool outline (profile and rings) for the holder row of the table.
void view_build_tool_outline(const ArborEntry* holder);
// Reallocates the view's tool drawing tables after a tool table read.
void view_alloc_tool_tables(void);

struct ToolViewCalls {
  int pen_exists;          // answer of view_tool_top_pen_exists
  int pens_recreated;
  uint32_t last_pen_color;
  int outlines_built;
  int tool_tables_allocated;
  int tool_tables_freed;
};
extern ToolViewCalls g_tool_view_calls;

// Frees the view's tool drawing tables (main window destruction).
void view_free_tool_tables(void);
