// tool_view_standins.cpp - the view calls of activation and the tool table reader, until the
// view builds them: they only count what was asked.
#include "definitions/tool_view.h"

ToolViewCalls g_tool_view_calls;

int view_tool_top_pen_exists(void) { return g_tool_view_calls.pen_exists; }

void view_recreate_tool_top_pen(uint32_t color) {
  g_tool_view_calls.pens_recreated++;
  g_tool_view_calls.last_pen_color = color;
}

void view_build_tool_outline(const ArborEntry* holder) { g_tool_view_calls.outlines_built++; }

void view_alloc_tool_tables(void) { g_tool_view_calls.tool_tables_allocated++; }

void view_free_tool_tables(void) { g_tool_view_calls.tool_tables_freed++; }
