// height_queries.h - read-only questions about the height grid under the active tool.
//
//   cut_tool_touch_height      tip height at which the tool resting above a point meets the grid
//   cut_max_height_on_segment  the highest height the tool meets along a straight move
//   cut_find_cell_above        the first cell between two points above a tip height
//
// None of them changes the grid or the engine's results. Program coordinates go to the grid by
// the work offset of g_cut_frame (by the controller's grid-axis slots) and the work origin.
#pragma once
#include <cstdint>

// The program frame the queries convert with. The runs (and the interpreter, outside runs) keep
// it equal to the active work offset; every cut step also refreshes it from its request.
struct CutWorkFrame {
  double work_offset[3];  // by NC axis slot
  int32_t path_run;       // 1 while a path run draws its path (nothing is cut): queries answer none
};
extern CutWorkFrame g_cut_frame;

// p: x, y in grid coordinates, z a tip height. Never below z (as a float).
float cut_tool_touch_height(const double* p);
// a, b: start and end of a move in program coordinates.
float cut_max_height_on_segment(const double* a, const double* b);
// a, b: XY in program coordinates; z a tip height in program coordinates. 1 with out = XY of the
// first cell above z (rows from the lowest, columns from the lowest), or 0 with out untouched.
int cut_find_cell_above(const double* a, const double* b, double z, double* out);
