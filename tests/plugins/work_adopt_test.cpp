// work_adopt_test.cpp - the model after a plug-in changed its size in place.
#include <gtest/gtest.h>

#include "cutting/cut_fixture.h"
#include "work/work_model.h"

TEST(WorkAdoptGridSize, ASmallerGridIsTakenWithItsExtentAndTop) {
  ASSERT_TRUE(fx::make_grid(11, 11, 1.0, 5.0));
  g_work.nx = 5;
  g_work.ny = 4;
  g_work.pitch = 2.0;
  // Lifts one cell above the 5.0 the grid was made with, so a top of 7.5 has to come from the
  // heights.
  g_work.heights[3] = 7.5f;
  EXPECT_EQ(work_adopt_grid_size(11, 11, 1.0), 1);
  EXPECT_EQ(g_work.cell_count, 20u);
  EXPECT_EQ(g_work.last_ix, 4);
  EXPECT_EQ(g_work.last_iy, 3);
  // The extent spans the gaps between grid points: (5 - 1) * 2.0 = 8.0 in X and (4 - 1) * 2.0 =
  // 6.0 in Y.
  EXPECT_DOUBLE_EQ(g_work.max_x, 8.0);
  EXPECT_DOUBLE_EQ(g_work.max_y, 6.0);
  EXPECT_DOUBLE_EQ(g_work.cell_area, 4.0);
  EXPECT_DOUBLE_EQ(g_work.coord_table[3], 6.0);
  EXPECT_DOUBLE_EQ(g_work.top_z, 7.5);
}

TEST(WorkAdoptGridSize, ASizeTheLayersWereNotMadeForIsRefused) {
  // A grid of 1 by 11 has fewer cells than the original 121 and is still refused.
  struct Case { int32_t nx, ny; double pitch; } cases[] = {
      {1000, 11, 1.0}, {11, 1000, 1.0}, {1, 11, 1.0}, {11, 11, 0.0}, {11, 11, -1.0}, {200, 200, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nx * 10000 + c.ny);
    ASSERT_TRUE(fx::make_grid(11, 11, 1.0, 5.0));
    g_work.nx = c.nx;
    g_work.ny = c.ny;
    g_work.pitch = c.pitch;
    // The arguments carry the size from before the change, which a refusal puts back into g_work.
    EXPECT_EQ(work_adopt_grid_size(11, 11, 1.0), 0);
    EXPECT_EQ(g_work.nx, 11);
    EXPECT_EQ(g_work.ny, 11);
    EXPECT_DOUBLE_EQ(g_work.pitch, 1.0);
    EXPECT_EQ(g_work.cell_count, 121u);
    EXPECT_DOUBLE_EQ(g_work.max_x, 10.0);
  }
}
