// tool_view.h - what tool activation and the tool table reader tell the view.
//
// The view owns the tool-top pen and the tool outline it draws the tool with; activation only
// says when they must change. The view fills g_tool_view when it exists (and leaves the table
// entry null in batch mode, where nothing is drawn); a null entry is not called, and without a
// pen the pen colour is not followed.
#pragma once
#include <cstdint>

struct ArborEntry;

struct ToolViewHooks {
  int (*pen_exists)(void);                       // 1 when the tool-top pen exists
  void (*recreate_pen)(uint32_t color);          // a solid pen of width 1 in the colour
  void (*build_outline)(const ArborEntry* holder);  // profile and rings for the holder row
  void (*alloc_tables)(void);                    // the tool drawing tables after a table read
};
extern ToolViewHooks g_tool_view;
