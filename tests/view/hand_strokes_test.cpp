// Tests of the hand-tool strokes on a flat block seen from above: the welding disc, the
// grinder's level and its filled path, the paper's separate footprints, the pens, holding still,
// leaving the work, the work top and the stroke record's end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cutting/cut.h"
#include "cutting/hand_strokes.h"
#include "doubles/gui_double.h"
#include "nc/interpreter.h"
#include "view/hand_strokes.h"
#include "view/measure.h"
#include "view/picking.h"
#include "view_fixture.h"

namespace {

const float TOP = 20.0f;

class HandStrokes : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_double_reset();
    view_fresh(41, 41, 0.5, 0.0, TOP, 0.0f, 0.0f);
    view_install_cut_link();
    g_work.state = WORK_UNIFORM;
    memset(g_nc_modal.work_offset, 0, sizeof g_nc_modal.work_offset);
    view_reset_strokes();
    cut_hand_reset_level();
    g_view_drag_state = ViewDragState{};
  }
  void pixel(int i, int j, int32_t* x, int32_t* y) {
    size_t k = (size_t)j * g_work.nx + i;
    *x = g_work.screen_points[k];
    *y = g_work.screen_points[k + g_work.cell_count];
  }
  int stroke(int kind, float amount, float width, int pen, int i, int j) {
    int32_t x, y;
    pixel(i, j, &x, &y);
    return cut_hand_stroke(nullptr, kind, amount, width, pen, x, y);
  }
  float h(int i, int j) { return g_work.heights[(size_t)j * g_work.nx + i]; }
  uint8_t attr(int i, int j) { return g_work.attrs[(size_t)j * g_work.nx + i]; }
};

TEST_F(HandStrokes, WeldingRaisesTheDiscAndTheWorkTop) {
  ASSERT_EQ(1, stroke(HAND_WELD, 0.5f, 3.0f, 3, 20, 20));
  // The disc of diameter 3 mm: cell offsets (a, b) with (0.5 a)^2 + (0.5 b)^2 <= 2.25.
  for (int j = 0; j < 41; j++)
    for (int i = 0; i < 41; i++) {
      double dx = (i - 20) * 0.5, dy = (j - 20) * 0.5;
      bool inside = dx * dx + dy * dy <= 2.25;
      ASSERT_EQ(inside ? TOP + 0.5f : TOP, h(i, j)) << i << "," << j;
      if (inside) {
        ASSERT_EQ(0x06, attr(i, j));  // pen 3 alone
      }
    }
  EXPECT_EQ(WORK_MODIFIED, g_work.state);
  EXPECT_FLOAT_EQ(TOP + 0.5f, (float)g_work.top_z);  // the highest changed cell
  EXPECT_EQ(1, g_strokes.count);
  EXPECT_FLOAT_EQ(10.0f, g_strokes.points[0][0]);
  EXPECT_FLOAT_EQ(TOP + 0.5f, g_strokes.points[0][2]);
  EXPECT_EQ(1, gui_double_count("work_extent_panes"));
  EXPECT_GE(g_gui_double.redraws.size(), 1u);
  // Holding still over the cell changes nothing.
  std::vector<float> before(g_work.heights, g_work.heights + g_work.cell_count);
  EXPECT_EQ(0, stroke(HAND_WELD, 0.5f, 3.0f, 3, 20, 20));
  EXPECT_EQ(before, std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count));
  EXPECT_EQ(1, g_strokes.count);
}

TEST_F(HandStrokes, TheGrinderFillsItsPathDownToItsLevel) {
  const float D = 1.0f, W = 2.0f;  // half side trunc(1 / 0.5) = 2 cells
  ASSERT_EQ(1, stroke(HAND_GRIND, -D, W, 0, 10, 10));
  EXPECT_EQ(TOP - D, g_hand_stroke.grinder_level);
  ASSERT_GE(stroke(HAND_GRIND, -D, W, 0, 16, 13), 1);
  // The expected grid by the rule: the first point lowers its square by the depth and sets the
  // level; then each cell of the path (the interpolated cells, +0.1 truncated, and the end) whose
  // own cell still stands above the level and reaches it trims its square to the level.
  std::vector<float> want(41 * 41, TOP);
  auto square = [&](int ci, int cj, bool first) {
    for (int j = cj - 2; j <= cj + 2; j++)
      for (int i = ci - 2; i <= ci + 2; i++) {
        float& c = want[(size_t)j * 41 + i];
        if (first || (c > TOP - D && c - D <= TOP - D)) c = TOP - D;
      }
  };
  square(10, 10, true);
  int n = (int)(0.5f + std::sqrt(36.0f + 9.0f));
  for (int s = 1; s <= n; s++) {
    int i = s == n ? 16 : (int)(10 + 6.0f * s / n + 0.1f), j = s == n ? 13 : (int)(10 + 3.0f * s / n + 0.1f);
    float& c = want[(size_t)j * 41 + i];
    if (c > TOP - D && c - D <= TOP - D) square(i, j, false);
  }
  for (int j = 0; j < 41; j++)
    for (int i = 0; i < 41; i++) ASSERT_EQ(want[(size_t)j * 41 + i], h(i, j)) << i << "," << j;
  EXPECT_EQ(TOP - D, h(18, 15));  // the end's square reaches here
  // A cell below the level is never ground deeper within the stroke.
  g_work.heights[(size_t)13 * 41 + 20] = TOP - 5;
  stroke(HAND_GRIND, -D, W, 0, 18, 13);
  EXPECT_EQ(TOP - 5, h(20, 13));
  // The release forgets the level: the next stroke grinds a full depth again.
  cut_hand_reset_level();
  g_strokes.pen[g_strokes.count - 1] = 0;
  stroke(HAND_GRIND, -D, W, 0, 30, 30);
  EXPECT_EQ(TOP - D, h(30, 30));
  stroke(HAND_GRIND, -D, W, 0, 30, 33);
  EXPECT_EQ(TOP - D, h(30, 35));  // trimmed to the new level, not below it
}

TEST_F(HandStrokes, PaperDoesNotInterpolateAndLeavingTheWorkEndsAStroke) {
  stroke(HAND_PAPER, -0.1f, 1.0f, 0, 5, 5);
  stroke(HAND_PAPER, -0.1f, 1.0f, 0, 15, 5);
  EXPECT_FLOAT_EQ(TOP - 0.1f, h(5, 5));
  EXPECT_FLOAT_EQ(TOP - 0.1f, h(6, 5));
  EXPECT_EQ(TOP, h(10, 5));  // the gap stays
  EXPECT_FLOAT_EQ(TOP - 0.1f, h(15, 5));
  ASSERT_EQ(2, g_strokes.count);
  EXPECT_EQ(1, g_strokes.pen[1]);
  cut_hand_stroke(nullptr, HAND_PAPER, -0.1f, 1.0f, 0, g_view_area_origin.x + 1, g_view_area_origin.y + 1);
  EXPECT_EQ(2, g_strokes.count);
  EXPECT_EQ(0, g_strokes.pen[1]);  // the pen is lifted after the last point
}

TEST_F(HandStrokes, PensAndTheRecordsEnd) {
  EXPECT_EQ(0x00, cut_hand_pen_code(0));
  EXPECT_EQ(0x0E, cut_hand_pen_code(7));
  EXPECT_EQ(CELL_PAINTED, cut_hand_pen_code(8));
  EXPECT_EQ(0x00, cut_hand_pen_code(9));  // beyond the table: pen 0
  EXPECT_EQ(0x00, cut_hand_pen_code(-1));
  // A full record is not written past its end; it starts again.
  g_strokes.count = VIEW_STROKE_MAX;
  g_strokes.last_cell[0] = g_strokes.last_cell[1] = -1;
  float last = g_strokes.points[VIEW_STROKE_MAX - 1][0];
  stroke(HAND_WELD, 0.5f, 1.0f, 0, 3, 3);
  EXPECT_EQ(0, g_strokes.count);
  EXPECT_EQ(last, g_strokes.points[VIEW_STROKE_MAX - 1][0]);
  // Nothing happens without a work or with a zero amount.
  std::vector<float> before(g_work.heights, g_work.heights + g_work.cell_count);
  EXPECT_EQ(0, stroke(HAND_WELD, 0.0f, 1.0f, 0, 8, 8));
  EXPECT_EQ(before, std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count));
}

TEST_F(HandStrokes, BrushAndSpatulaSetAndClearThePaintMark) {
  int32_t x, y, x2, y2;
  // Brush of 1 mm (half side 1 cell) from (5, 20) to (12, 20): every cell between is painted.
  pixel(5, 20, &x, &y);
  pixel(12, 20, &x2, &y2);
  view_trace_stroke(nullptr, 1, 1.0f, 1, x, y);
  size_t redraws = g_gui_double.redraws.size();
  EXPECT_EQ(1, view_trace_stroke(nullptr, 1, 1.0f, 0, x2, y2));
  EXPECT_GT(g_gui_double.redraws.size(), redraws);  // what is painted is redrawn
  for (int i = 0; i < 41; i++)
    for (int j = 18; j <= 22; j++) {
      bool painted = i >= 4 && i <= 13 && j >= 19 && j <= 21;
      ASSERT_EQ(painted, (attr(i, j) & CELL_PAINTED) != 0) << i << "," << j;
    }
  EXPECT_EQ(2, g_strokes.count);
  EXPECT_EQ(PAINT_MIXED, g_work.paint_state);
  std::vector<float> heights(g_work.heights, g_work.heights + g_work.cell_count);
  // The spatula clears it while the pointer moves up (the top view: +Y is up the screen)...
  g_strokes.pen[g_strokes.count - 1] = 0;
  pixel(8, 18, &x, &y);
  pixel(8, 22, &x2, &y2);
  ASSERT_LT(y2, y);
  view_trace_stroke(nullptr, 0, 1.0f, 1, x, y);
  EXPECT_EQ(1, view_trace_stroke(nullptr, 0, 1.0f, 0, x2, y2));
  for (int j = 19; j <= 21; j++) EXPECT_EQ(0, attr(8, j) & CELL_PAINTED) << j;
  EXPECT_NE(0, attr(5, 20) & CELL_PAINTED);
  // ...and leaves it while it moves down.
  pixel(11, 22, &x, &y);
  pixel(11, 18, &x2, &y2);
  view_trace_stroke(nullptr, 0, 1.0f, 1, x, y);
  EXPECT_EQ(0, view_trace_stroke(nullptr, 0, 1.0f, 0, x2, y2));
  EXPECT_NE(0, attr(11, 20) & CELL_PAINTED);
  // Neither changes a height.
  EXPECT_EQ(heights, std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count));
}

}  // namespace
