// tool_view_double.h - a view for tool activation that counts what it was asked.
#pragma once
#include <cstdint>

struct ToolViewCalls {
  int pen_exists;          // answer of the pen question
  int pens_recreated;
  uint32_t last_pen_color;
  int outlines_built;
  int tool_tables_allocated;
};
extern ToolViewCalls g_tool_view_calls;

// Clears the counts and fills g_tool_view with the counting entries.
void tool_view_double_install(void);
