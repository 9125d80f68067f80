// tool_view_double.cpp - a view for tool activation that counts what it was asked.
#include "doubles/tool_view_double.h"

#include "definitions/tool_view.h"

// Hooks placed in g_tool_view note pen, outline and table requests in this one shared record,
// which also supplies the pen answer.
ToolViewCalls g_tool_view_calls;

static int pen_exists(void) { return g_tool_view_calls.pen_exists; }

static void recreate_pen(uint32_t color) {
  g_tool_view_calls.pens_recreated++;
  g_tool_view_calls.last_pen_color = color;
}

static void build_outline(const ArborEntry* holder) { g_tool_view_calls.outlines_built++; }

static void alloc_tables(void) { g_tool_view_calls.tool_tables_allocated++; }

void tool_view_double_install(void) {
  // Zeroes pen_exists along with the counts, so a test that needs an existing pen must set it
  // after installing.
  g_tool_view_calls = ToolViewCalls{};
  g_tool_view = ToolViewHooks{pen_exists, recreate_pen, build_outline, alloc_tables};
}
