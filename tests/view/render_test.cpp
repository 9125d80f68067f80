// render_test.cpp - what the renders hand to the canvas: order, batches, walls by azimuth
// class, the block render, the incremental redraw rectangle, and nothing without a model.
#include <gtest/gtest.h>

#include "cutting/cut.h"
#include "view/shading.h"
#include "view_fixture.h"

static ViewBox back_box(void) { return ViewBox{0, 0, 1280, 1024}; }

// A modified work: a ridge along Y so that brushes change across the grid.
static void make_ridge(int32_t nx, int32_t ny) {
  for (int32_t j = 0; j < ny; j++)
    for (int32_t i = 0; i < nx; i++) g_work.heights[j * nx + i] = (float)(10 - std::abs(i - nx / 2) * 0.5);
  g_work.state = WORK_MODIFIED;
  view_project_grid();
}

TEST(Render, NothingIsDrawnBeforeAModelExists) {
  work_fresh();
  view_init_state();
  view_set_client_size(740, 415);
  Recorder rec;
  ViewCanvas c = rec.canvas();
  ViewBox b = back_box();
  EXPECT_EQ(0, view_render_work(&c, &b));
  view_render_work_grid(&c, &b);
  view_render_block_work(&c, &b);
  view_redraw_rect(&c, &b);
  EXPECT_TRUE(rec.calls.empty());
}

TEST(Render, BatchesHoldOneBrushAndAtMost303Points) {
  view_fresh(81, 61, 1.0, 0.0, 10.0);
  view_update_decimation(0);
  make_ridge(81, 61);
  Recorder rec;
  ViewCanvas c = rec.canvas();
  ViewBox b = back_box();
  view_update_flat_shade();
  view_render_work_grid(&c, &b);
  ASSERT_GE(rec.calls.size(), 3u);
  EXPECT_EQ('c', rec.calls[0].kind);  // background first, then the view clip
  EXPECT_EQ('k', rec.calls[1].kind);
  EXPECT_EQ(g_view_rect.left, rec.calls[1].box.left);
  EXPECT_EQ('k', rec.calls.back().kind);
  EXPECT_FALSE(rec.calls.back().has_box);
  int batched = 0;
  for (const auto& call : rec.calls) {
    if (call.kind != 'p') continue;
    EXPECT_LE(call.points.size(), 303u);
    EXPECT_GE(call.brush, 0);
    EXPECT_LT(call.brush, VIEW_BRUSH_COUNT);
    if (call.counts.size() > 1) batched++;
  }
  EXPECT_GT(batched, 0);
  // Every quad is drawn: 80 x 60 quads, each as one polygon or two triangles.
  int polygons = 0;
  for (const auto& call : rec.calls)
    if (call.kind == 'p') polygons += (int)call.counts.size();
  EXPECT_GE(polygons, 80 * 60);
}

// Number of wall polygons (dnx + 2 or dny + 2 points) a full render draws.
static void count_walls(int* front, int* side) {
  Recorder rec;
  ViewCanvas c = rec.canvas();
  ViewBox b = back_box();
  view_render_work_grid(&c, &b);
  *front = *side = 0;
  for (const auto& call : rec.calls) {
    if (call.kind != 'p' || call.counts.size() != 1) continue;
    if (call.counts[0] == g_display_grid.dnx + 2) (*front)++;
    if (call.counts[0] == g_display_grid.dny + 2) (*side)++;
  }
}

TEST(Render, SideWallsByAzimuthClass) {
  const struct {
    float az;
    int front, side;
  } cases[] = {{90, 0, 1}, {270, 0, 1}, {0, 1, 0}, {180, 1, 0}, {315, 1, 1}, {135, 1, 1}};
  for (const auto& k : cases) {
    view_fresh(31, 21, 1.0, 0.0, 10.0, k.az, 45);  // dnx + 2 = 33, dny + 2 = 23
    view_update_decimation(0);
    make_ridge(31, 21);
    int front, side;
    count_walls(&front, &side);
    EXPECT_EQ(k.front, front) << k.az;
    EXPECT_EQ(k.side, side) << k.az;
  }
}

TEST(Render, UniformBlockIsOneTopFaceAndTwoSideFaces) {
  view_fresh(31, 21, 1.0, 0.0, 10.0);
  view_update_flat_shade();
  Recorder rec;
  ViewCanvas c = rec.canvas();
  ViewBox b = back_box();
  ASSERT_EQ(1, view_render_work(&c, &b));
  ASSERT_EQ(3, rec.count('p'));
  const RecordedCall* top = nullptr;
  for (const auto& call : rec.calls)
    if (call.kind == 'p' && !top) top = &call;
  EXPECT_EQ(VIEW_RAMP_WORK + 25, top->brush);
  int16_t sx, sy;
  view_project_point(30, 20, 10, &sx, &sy);
  EXPECT_EQ(sx, top->points[2].x);
  EXPECT_EQ(sy, top->points[2].y);
  // A first cell painted and carrying a pen is not the paint ramp: the test is for 0x01 exactly.
  g_work.attrs[0] = CELL_PAINTED | (2 << 1);
  rec.calls.clear();
  view_render_block_work(&c, &b);
  EXPECT_EQ(VIEW_RAMP_WORK + 25, rec.calls[2].brush);
  g_work.attrs[0] = CELL_PAINTED;
  rec.calls.clear();
  view_render_block_work(&c, &b);
  EXPECT_EQ(VIEW_RAMP_PAINT + 25, rec.calls[2].brush);
  // A uniform block with single painted cells is drawn as a grid.
  g_work.paint_state = PAINT_MIXED;
  rec.calls.clear();
  view_render_work(&c, &b);
  EXPECT_GT(rec.count('p'), 3);
}

TEST(Render, ChangedRectangleIsWidenedByTheQuadsReachingIn) {
  view_fresh(201, 201, 0.5, 0.0, 10.0);
  int32_t m = (int32_t)(g_display_grid.step * 0.5 * g_view.scale) + 1;
  EXPECT_EQ(m, view_changed_margin());
  g_cut_result.min_x = CUT_RECT_EMPTY_MIN, g_cut_result.max_x = CUT_RECT_EMPTY_MAX;
  g_cut_result.min_y = CUT_RECT_EMPTY_MIN, g_cut_result.max_y = CUT_RECT_EMPTY_MAX;
  ViewBox r;
  EXPECT_EQ(0, view_changed_redraw_rect(&r));  // empty: nothing to redraw
  g_cut_result.min_x = 400, g_cut_result.max_x = 410, g_cut_result.min_y = 200, g_cut_result.max_y = 205;
  ASSERT_EQ(1, view_changed_redraw_rect(&r));
  // At least the margin of one decimated quad, more where quads reaching in are larger.
  EXPECT_LE(r.left, 400 - m);
  EXPECT_LE(r.top, 200 - m);
  EXPECT_GE(r.right, 410 + m);
  EXPECT_GE(r.bottom, 205 + m);
  EXPECT_GT(r.left, 400 - 4 * m);
  EXPECT_LT(r.bottom, 205 + 4 * m);
  // Wholly outside the view: nothing.
  g_cut_result.min_x = 5000, g_cut_result.max_x = 5010;
  EXPECT_EQ(0, view_changed_redraw_rect(&r));
}

// The polygons of the recorded calls, each as its points.
static std::vector<std::vector<ViewPoint>> polygons_of(const Recorder& rec, size_t max_points) {
  std::vector<std::vector<ViewPoint>> out;
  for (const auto& call : rec.calls) {
    if (call.kind != 'p') continue;
    size_t at = 0;
    for (int32_t n : call.counts) {
      if ((size_t)n <= max_points) out.emplace_back(call.points.begin() + at, call.points.begin() + at + n);
      at += n;
    }
  }
  return out;
}

TEST(Render, IncrementalRedrawDrawsOnlyQuadsTouchingTheRectangle) {
  view_fresh(61, 61, 1.0, 0.0, 10.0);
  view_update_decimation(0);
  make_ridge(61, 61);
  ViewBox r = {420, 200, 440, 220};
  Recorder rec;
  ViewCanvas c = rec.canvas();
  view_redraw_rect(&c, &r);
  ASSERT_GE(rec.calls.size(), 2u);
  EXPECT_EQ('k', rec.calls[0].kind);
  EXPECT_EQ('c', rec.calls[1].kind);
  EXPECT_EQ(420, rec.calls[1].box.left);
  auto quads = polygons_of(rec, 4);  // the walls are longer
  for (const auto& poly : quads) {
    int32_t lo_x = INT32_MAX, hi_x = INT32_MIN, lo_y = INT32_MAX, hi_y = INT32_MIN;
    for (const auto& p : poly)
      lo_x = std::min(lo_x, p.x), hi_x = std::max(hi_x, p.x), lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y);
    EXPECT_TRUE(hi_x >= r.left && lo_x <= r.right && hi_y >= r.top && lo_y <= r.bottom);
  }
  EXPECT_GT(quads.size(), 0u);
  EXPECT_LT(quads.size(), 60u * 60u / 4u);
}


TEST(Render, RedrawsAfterCutsDrawWhatAFreshLookAtTheGridDraws) {
  // Cuts move nodes; the redraw finds the quads near its rectangle through boxes it keeps per
  // tile of quads. After a series of cuts and redraws its choice must equal one made from
  // scratch (boxes rebuilt from the current points).
  view_fresh(121, 121, 0.5, 0.0, 10.0);
  view_update_decimation(0);
  make_ridge(121, 121);
  Recorder sink;
  ViewCanvas s = sink.canvas();
  for (int k = 0; k < 12; k++) {
    view_cut_square(10 + 8 * k, 20 + 6 * k, 5, 9.0f - 0.4f * k);
    ViewBox r;
    ASSERT_EQ(1, view_changed_redraw_rect(&r)) << k;
    Recorder kept, fresh;
    ViewCanvas a = kept.canvas(), b = fresh.canvas();
    view_redraw_rect(&a, &r);
    view_invalidate_tiles();
    ViewBox r2;
    ASSERT_EQ(1, view_changed_redraw_rect(&r2));
    EXPECT_EQ(r.left, r2.left);
    EXPECT_EQ(r.right, r2.right);
    EXPECT_EQ(r.top, r2.top);
    EXPECT_EQ(r.bottom, r2.bottom);
    view_redraw_rect(&b, &r2);
    auto pa = polygons_of(kept, 1000), pb = polygons_of(fresh, 1000);
    ASSERT_EQ(pb.size(), pa.size()) << k;
    for (size_t q = 0; q < pa.size(); q++) {
      ASSERT_EQ(pb[q].size(), pa[q].size());
      for (size_t m = 0; m < pa[q].size(); m++) {
        EXPECT_EQ(pb[q][m].x, pa[q][m].x);
        EXPECT_EQ(pb[q][m].y, pa[q][m].y);
      }
    }
    (void)s;
  }
}

TEST(Render, MeshModeDrawsPolylinesOnly) {
  view_fresh(11, 11, 1.0, 0.0, 10.0);
  g_view.mesh = 1;
  Recorder rec;
  ViewCanvas c = rec.canvas();
  ViewBox b = back_box();
  view_render_work(&c, &b);
  EXPECT_EQ(0, rec.count('p'));
  // Rows and columns of the decimated grid, the bottom rectangle and the corner edges.
  EXPECT_EQ(g_display_grid.dnx + g_display_grid.dny + 1 + 4, rec.count('l'));
}
