// display_grid.h - which grid nodes are drawn and where they fall on the screen (g_display_grid).
//
//   view_update_decimation      the decimation step and the decimated node counts
//   view_project_grid           every drawn node into g_work.screen_points, the visible range,
//                               the two near side walls and the bottom corners
//   view_visible_bounds_in_steps  the visible range as decimated loop bounds (draw order)
//   view_node_cell              cell of a decimated node index
//   view_install_cut_link       hands the projector and the step to the cutting engine
// Everything returns at once while the display is off or no work model exists.
#pragma once
#include <cstdint>

// A point of the wall polygons and the renderers (the layout of the platform's POINT).
struct ViewPoint {
  int32_t x, y;
};

// optimise 0: every node; otherwise the step that gives about one node per OPTIMIZE DOTS pixels.
void view_update_decimation(int optimise);
void view_project_grid(void);
void view_visible_bounds_in_steps(void);
// Cell index along an axis of decimated node c (the last node is the last cell).
int32_t view_node_cell(int32_t c, int32_t nodes, int32_t cells);
void view_install_cut_link(void);

// The wall polygons in the work model's view buffers: wall_x dnx + 2 points (near row),
// wall_y dny + 2 points (near column).
ViewPoint* view_wall_x(void);
ViewPoint* view_wall_y(void);
// Refreshes the top points of both walls from the current screen points (the bottom points
// keep their values).
void view_refresh_wall_tops(void);
