// display_grid_test.cpp - decimation counts, the projected layer, the visible range, the side
// walls, the engine link and the guards for a missing model.
#include <gtest/gtest.h>

#include "cutting/view_link.h"
#include "view_fixture.h"

// A view whose scale gives exactly `step` with OPTIMIZE DOTS 3 at pitch 1.
static void set_step(int32_t step) {
  g_view.decimation = 1;
  g_view.decimation_cell_size = 3.0f;
  g_view.scale = 3.0 / (step * 1.1111111111111112);
  view_update_decimation(1);
}

TEST(DisplayGrid, DecimatedCountsAndLastGap) {
  view_fresh(11, 11, 1.0, 0.0, 1.0);
  set_step(3);
  EXPECT_EQ(3, g_display_grid.step);
  EXPECT_EQ(5, g_display_grid.dnx);  // nodes 0, 3, 6, 9, 10
  EXPECT_EQ(1, g_display_grid.last_gap_x);
  EXPECT_EQ(9, view_node_cell(3, 5, 11));
  EXPECT_EQ(10, view_node_cell(4, 5, 11));
  set_step(5);
  EXPECT_EQ(3, g_display_grid.dnx);
  EXPECT_EQ(5, g_display_grid.last_gap_x);
  view_update_decimation(0);
  EXPECT_EQ(1, g_display_grid.step);
  EXPECT_EQ(11, g_display_grid.dnx);
  EXPECT_EQ(11, g_display_grid.dny);
  // The engine re-projects with the view's projector and step.
  EXPECT_EQ(view_project_point, g_cut_view.project);
  set_step(3);
  EXPECT_EQ(3, g_cut_view.decimation_step);
}

TEST(DisplayGrid, StepIsLimitedByTheGrid) {
  view_fresh(5, 9, 1.0, 0.0, 1.0);
  set_step(100);
  EXPECT_EQ(4, g_display_grid.step);
  EXPECT_EQ(2, g_display_grid.dnx);
  EXPECT_EQ(3, g_display_grid.dny);  // 0, 4, 8
}

TEST(DisplayGrid, CountsOfGridsWiderThan32767Cells) {
  view_fresh(40000, 2, 0.01, 0.0, 1.0);
  view_update_decimation(0);
  EXPECT_EQ(40000, g_display_grid.dnx);
  view_project_grid();
  // The last node of the wide row was projected to where the projection puts it.
  int16_t sx, sy;
  view_project_point(39999 * 0.01, 0.0, 1.0, &sx, &sy);
  EXPECT_EQ(sx, g_work.screen_points[39999]);
  EXPECT_EQ(sy, g_work.screen_points[39999 + g_work.cell_count]);
}

TEST(DisplayGrid, EveryDrawnNodeIsProjectedAndTheVisibleRangeFollowsTheView) {
  view_fresh(21, 11, 1.0, 0.0, 4.0);
  view_update_decimation(0);
  view_project_grid();
  for (int32_t j = 0; j < 11; j++)
    for (int32_t i = 0; i < 21; i++) {
      int16_t sx, sy;
      view_project_point(i, j, 4.0, &sx, &sy);
      size_t k = (size_t)j * 21 + i;
      ASSERT_EQ(sx, g_work.screen_points[k]);
      ASSERT_EQ(sy, g_work.screen_points[k + g_work.cell_count]);
    }
  EXPECT_EQ(0, g_display_grid.visible_min_x);
  EXPECT_EQ(20, g_display_grid.visible_max_x);
  EXPECT_EQ(0, g_display_grid.visible_min_y);
  EXPECT_EQ(10, g_display_grid.visible_max_y);
  // Panned far away: no node is visible, and the range is 0..0, not the sentinel.
  g_view.center[0] += 10000;
  view_project_grid();
  EXPECT_EQ(0, g_display_grid.visible_min_x);
  EXPECT_EQ(0, g_display_grid.visible_max_x);
  EXPECT_EQ(0, g_display_grid.visible_min_y);
  EXPECT_EQ(0, g_display_grid.visible_max_y);
}

TEST(DisplayGrid, NodeOnTheBorderIsNotVisible) {
  view_fresh(3, 3, 1.0, 0.0, 0.0, 0, 0);  // top view, azimuth 0: x to the right
  view_update_decimation(0);
  // Put node (0, j) exactly on the left edge.
  int16_t sx, sy;
  view_project_point(0, 0, 0, &sx, &sy);
  g_view.screen_origin[0] += g_view_area_origin.x - sx;
  view_project_grid();
  EXPECT_EQ(1, g_display_grid.visible_min_x);
}

TEST(DisplayGrid, SideWallsCloseThroughTheBottom) {
  view_fresh(11, 6, 1.0, -5.0, 3.0);  // default view: near row 0, near column 10
  view_update_decimation(0);
  view_project_grid();
  ASSERT_EQ(1, g_display_grid.walls_valid);
  ViewPoint* wx = view_wall_x();
  int32_t sx, sy;
  view_project_point_int(10, 0, -5, &sx, &sy);
  EXPECT_EQ(sx, wx[11].x);
  EXPECT_EQ(sy, wx[11].y);
  view_project_point_int(0, 0, -5, &sx, &sy);
  EXPECT_EQ(sx, wx[12].x);
  ViewPoint* wy = view_wall_y();
  view_project_point_int(10, 5, -5, &sx, &sy);
  EXPECT_EQ(sx, wy[6].x);
  EXPECT_EQ(sy, wy[6].y);
  EXPECT_EQ(g_work.screen_points[10], wy[0].x);  // top of the near column at row 0
}

TEST(DisplayGrid, NothingIsWrittenBeforeAModelExists) {
  work_fresh();
  view_init_state();
  view_set_client_size(740, 415);
  view_update_decimation(1);
  view_project_grid();
  view_update_rotation();
  EXPECT_EQ(1, g_display_grid.step);
  EXPECT_EQ(0, g_display_grid.walls_valid);
  EXPECT_EQ(0, g_display_grid.dnx);
}

TEST(DisplayGrid, ZoomInKeepsThePointsOfEveryQuadTheLoopsReach) {
  // A cut work larger than the view, zoomed in by one wheel step: the projection skips rows and
  // columns outside the old visible range, but every node of the quads in the new clipped
  // range must carry its current point. Nodes 80 pixels apart, so that at some of the centres
  // the zoom leaves the first visible node where it was.
  for (double shift : {0.0, 0.2, 0.4, 0.6, 0.8}) {
    view_fresh(201, 201, 1.0, 0.0, 10.0);
    for (uint32_t k = 0; k < g_work.cell_count; k++) g_work.heights[k] = (float)(5.0 + (k % 7) * 0.1);
    g_work.state = WORK_MODIFIED;
    g_view.scale = 80.0;
    g_view.center[0] += shift, g_view.center[1] += shift;
    view_update_decimation(0);
    view_project_grid();
    view_zoom_by_wheel(1);
    view_update_decimation(0);
    view_project_grid();
    const DrawOrder* ox = &g_view.draw_order[0];
    const DrawOrder* oy = &g_view.draw_order[1];
    int32_t cx0 = std::min(ox->clip_first, ox->clip_last), cx1 = std::max(ox->clip_first, ox->clip_last);
    int32_t cy0 = std::min(oy->clip_first, oy->clip_last), cy1 = std::max(oy->clip_first, oy->clip_last);
    ASSERT_GT(cx0, 0);  // the work reaches beyond the view on every side
    ASSERT_GT(cy0, 0);
    for (int32_t j = cy0; j <= cy1 + 1; j++)
      for (int32_t i = cx0; i <= cx1 + 1; i++) {
        int16_t sx, sy;
        view_project_point(i, j, g_work.heights[j * 201 + i], &sx, &sy);
        ASSERT_EQ(sx, g_work.screen_points[j * 201 + i]) << i << "," << j << " shift " << shift;
        ASSERT_EQ(sy, g_work.screen_points[j * 201 + i + g_work.cell_count]) << i << "," << j;
      }
  }
}
