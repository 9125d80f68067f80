// render_test.cpp - what the renders hand to the canvas: order, batches, walls by azimuth
// class, the block render, the incremental redraw rectangle, and nothing without a model.
#include <gtest/gtest.h>

#include <map>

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
  g_view_render_stats = ViewRenderStats();
  view_render_work_grid(&c, &b);
  ASSERT_GE(rec.calls.size(), 3u);
  EXPECT_EQ('c', rec.calls[0].kind);  // background first, then the view clip
  EXPECT_EQ('k', rec.calls[1].kind);
  EXPECT_EQ(g_view_area_origin.x, rec.calls[1].box.left);
  EXPECT_EQ('k', rec.calls.back().kind);
  EXPECT_FALSE(rec.calls.back().has_box);
  int batched = 0;
  for (const auto& call : rec.calls) {
    if (call.kind != 'p') continue;
    EXPECT_LE(call.points.size(), 303u);
    EXPECT_GE(call.brush, 0);
    EXPECT_LT(call.brush, VIEW_BRUSH_COUNT);
    if (call.points.size() > 4) batched++;  // more than one quad in the call
  }
  EXPECT_GT(batched, 0);
  // Every one of the 80 x 60 quads with an area that reaches into the view is drawn
  // (RunsOfQuadsCoverExactlyTheirQuads shows their pixels).
  const WorkModel* w = &g_work;
  const ViewRect* v = &g_view_rect;
  int flat = 0;
  for (int32_t j = 0; j < 60; j++)
    for (int32_t i = 0; i < 80; i++) {
      size_t k[4] = {(size_t)j * 81 + i, (size_t)j * 81 + i + 1, (size_t)(j + 1) * 81 + i, (size_t)(j + 1) * 81 + i + 1};
      bool same_x = true, same_y = true, left = true, right = true, above = true, below = true;
      for (int m = 0; m < 4; m++) {
        int32_t x = w->screen_points[k[m]], y = w->screen_points[k[m] + w->cell_count];
        same_x = same_x && x == w->screen_points[k[0]];
        same_y = same_y && y == w->screen_points[k[0] + w->cell_count];
        left = left && x < g_view_area_origin.x, right = right && x > v->right;
        above = above && y < g_view_area_origin.y, below = below && y > v->bottom;
      }
      flat += same_x || same_y || left || right || above || below;
    }
  EXPECT_EQ(80 * 60 - flat, g_view_render_stats.quads);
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
  // A uniform block with single painted cells is drawn as a grid: polygons through its nodes
  // and walls of dnx + 2 and dny + 2 points, not three faces of four corners.
  g_work.paint_state = PAINT_MIXED;
  rec.calls.clear();
  view_render_work(&c, &b);
  size_t most = 0;
  for (const auto& call : rec.calls)
    for (int32_t n : call.counts) most = std::max(most, (size_t)n);
  EXPECT_GE(most, (size_t)g_display_grid.dnx + 2);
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

// Which wall polygon of the display grid a polygon is (0 the front wall, 1 the side wall, -1
// neither): the whole wall, or the part of it the incremental redraw hands over, a run of its
// top points followed by its two bottom corners. *first: the index of the first top point.
static int wall_of(const std::vector<ViewPoint>& poly, size_t* first = nullptr) {
  const DisplayGrid* g = &g_display_grid;
  const ViewPoint* walls[2] = {view_wall_x(), view_wall_y()};
  const size_t sizes[2] = {(size_t)g->dnx + 2, (size_t)g->dny + 2};
  auto same = [](const ViewPoint& a, const ViewPoint& b) { return a.x == b.x && a.y == b.y; };
  for (int w = 0; w < 2; w++) {
    const ViewPoint* p = walls[w];
    size_t m = sizes[w] - 2, n = poly.size();
    if (n < 4 || n > sizes[w]) continue;
    if (!same(poly[n - 2], p[m]) || !same(poly[n - 1], p[m + 1])) continue;
    for (size_t a = 0; a + (n - 2) <= m; a++) {
      bool run = true;
      for (size_t k = 0; k + 2 < n && run; k++) run = same(poly[k], p[a + k]);
      if (!run) continue;
      if (first) *first = a;
      return w;
    }
  }
  return -1;
}
static bool is_wall(const std::vector<ViewPoint>& poly) { return wall_of(poly) >= 0; }

// The polygons of the recorded calls, each as its points (the walls left out with walls false).
static std::vector<std::vector<ViewPoint>> polygons_of(const Recorder& rec, bool walls,
                                                       std::vector<int>* brushes = nullptr) {
  std::vector<std::vector<ViewPoint>> out;
  for (const auto& call : rec.calls) {
    if (call.kind != 'p') continue;
    size_t at = 0;
    for (int32_t n : call.counts) {
      std::vector<ViewPoint> poly(call.points.begin() + at, call.points.begin() + at + n);
      at += n;
      if (!walls && is_wall(poly)) continue;
      out.push_back(poly);
      if (brushes) brushes->push_back(call.brush);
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
  auto quads = polygons_of(rec, false);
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
    auto pa = polygons_of(kept, true), pb = polygons_of(fresh, true);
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

// Winding number of a polygon around (x, y).
static int winding(const std::vector<ViewPoint>& poly, double x, double y) {
  int w = 0;
  for (size_t k = 0; k < poly.size(); k++) {
    const ViewPoint& a = poly[k];
    const ViewPoint& b = poly[(k + 1) % poly.size()];
    double cross = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    if (a.y <= y && b.y > y && cross > 0) w++;
    if (a.y > y && b.y <= y && cross < 0) w--;
  }
  return w;
}

// The incremental redraw hands each wall over only for the columns of its rectangle: the part
// it draws has fewer points than the wall when the rectangle is narrow, and within the
// rectangle's columns (two pixels beyond them on each side) covers exactly the pixel centres
// the whole wall covers (nonzero winding, the fill rule of the back buffer), at every row.
TEST(Render, IncrementalRedrawClipsTheWallsToItsColumns) {
  const struct {
    const char* name;
    float az;
    ViewBox r;
  } cases[] = {{"middle", 315, {420, 200, 440, 220}}, {"narrow", 315, {300, 100, 302, 500}},
               {"wide", 315, {150, 0, 650, 415}},       {"left", 315, {0, 0, 180, 415}},   {"beside", 315, {0, 0, 100, 415}},
               {"right", 315, {600, 0, 740, 415}},      {"other side", 135, {380, 150, 400, 300}},
               {"side view", 90, {330, 0, 350, 415}}};
  for (const auto& c : cases) {
    view_fresh(61, 41, 1.0, 0.0, 10.0, c.az, 45);
    view_update_decimation(0);
    make_ridge(61, 41);
    Recorder rec;
    ViewCanvas cv = rec.canvas();
    view_redraw_rect(&cv, &c.r);
    const DisplayGrid* g = &g_display_grid;
    const ViewPoint* walls[2] = {view_wall_x(), view_wall_y()};
    const int32_t sizes[2] = {g->dnx + 2, g->dny + 2};
    int seen = 0;
    for (const auto& poly : polygons_of(rec, true)) {
      int w = wall_of(poly);
      if (w < 0) continue;
      seen++;
      std::vector<ViewPoint> whole(walls[w], walls[w] + sizes[w]);
      int32_t lo = INT32_MAX, hi = INT32_MIN;
      for (const auto& p : whole) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
      int differ = 0;
      for (int32_t x = c.r.left - 2; x < c.r.right + 2; x++)
        for (int32_t y = lo - 1; y <= hi + 1; y++)
          differ += (winding(poly, x + 0.5, y + 0.5) != 0) != (winding(whole, x + 0.5, y + 0.5) != 0);
      EXPECT_EQ(0, differ) << c.name << ": wall " << w;
      int32_t wall_lo = INT32_MAX, wall_hi = INT32_MIN;
      for (const auto& p : whole) wall_lo = std::min(wall_lo, p.x), wall_hi = std::max(wall_hi, p.x);
      // A rectangle well inside the wall's width leaves most of the wall out.
      if (c.r.right - c.r.left < 40 && c.r.left > wall_lo + 40 && c.r.right < wall_hi - 40) {
        EXPECT_LT(poly.size() * 2, whole.size()) << c.name << ": wall " << w << " handed over whole";
      }
    }
    // A wall whose columns the rectangle reaches is drawn; one wholly beside it is not.
    int reached = 0;
    for (int w = 0; w < 2; w++) {
      int32_t lo = INT32_MAX, hi = INT32_MIN;
      for (int32_t k = 0; k < sizes[w]; k++) lo = std::min(lo, walls[w][k].x), hi = std::max(hi, walls[w][k].x);
      reached += hi >= c.r.left - 2 && lo <= c.r.right + 2;
    }
    EXPECT_LE(seen, reached) << c.name;
    if (reached == 2) {
      EXPECT_GT(seen, 0) << c.name;
    }
  }
}

// The polygons every quad of the grid gives by the brush rules, one per quad or triangle.
static void quads_by_brush(std::vector<std::vector<ViewPoint>>* polys, std::vector<int>* brushes) {
  const WorkModel* w = &g_work;
  auto point = [&](int32_t i, int32_t j) {
    size_t k = (size_t)j * w->nx + i;
    return ViewPoint{w->screen_points[k], w->screen_points[k + w->cell_count]};
  };
  for (int32_t j = 0; j + 1 < w->ny; j++)
    for (int32_t i = 0; i + 1 < w->nx; i++) {
      int brush[2];
      float f1, f2;
      view_cell_brush_index(i, j, 1, 1, brush, &f1, &f2);
      ViewPoint p00 = point(i, j), p10 = point(i + 1, j), p01 = point(i, j + 1), p11 = point(i + 1, j + 1);
      if (brush[0] >= 0 && brush[0] == brush[1]) {
        polys->push_back({p00, p10, p11, p01});
        brushes->push_back(brush[0]);
        continue;
      }
      if (brush[0] >= 0) polys->push_back({p00, p10, p01}), brushes->push_back(brush[0]);
      if (brush[1] >= 0) polys->push_back({p11, p01, p10}), brushes->push_back(brush[1]);
    }
}

// Neighbouring quads of one brush are drawn as runs, one polygon through their nodes. What each
// brush fills must stay what its quads and triangles fill: at every sampled pixel centre the
// winding number of the drawn polygons of a brush equals the sum over its quads.
TEST(Render, RunsOfQuadsCoverExactlyTheirQuads) {
  const struct {
    const char* name;
    float az;
  } views[] = {{"default", 315}, {"turned", 120}, {"square", 0}};
  for (const auto& v : views) {
    for (int ridge = 0; ridge < 2; ridge++) {
      view_fresh(19, 15, 1.0, 0.0, 10.0, v.az, 45);
      view_update_decimation(0);
      if (ridge) {
        make_ridge(19, 15);
      } else {
        // A flat top with a pocket, a painted patch and a patch of pen 3.
        for (int32_t j = 4; j < 9; j++)
          for (int32_t i = 5; i < 12; i++) g_work.heights[j * 19 + i] = 7.0f;
        for (int32_t j = 10; j < 14; j++)
          for (int32_t i = 2; i < 8; i++) g_work.attrs[j * 19 + i] = CELL_PAINTED;
        for (int32_t j = 1; j < 4; j++)
          for (int32_t i = 10; i < 17; i++) g_work.attrs[j * 19 + i] = 3 << 1;
        g_work.state = WORK_MODIFIED;
        view_project_grid();
      }
      view_update_flat_shade();
      Recorder rec;
      ViewCanvas c = rec.canvas();
      ViewBox b = back_box();
      view_render_work_grid(&c, &b);
      std::vector<int> drawn_brush, want_brush;
      auto drawn = polygons_of(rec, false, &drawn_brush);
      std::vector<std::vector<ViewPoint>> want;
      quads_by_brush(&want, &want_brush);
      EXPECT_LT(drawn.size(), want.size() / 2) << v.name << " " << ridge << ": quads were merged into runs";
      int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
      for (const auto& poly : want)
        for (const auto& p : poly) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      // Winding sums per brush and pixel, each polygon added over its own box.
      int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
      std::map<int, std::vector<int>> sum, got;
      auto add = [&](std::map<int, std::vector<int>>* into, const std::vector<ViewPoint>& poly, int brush) {
        std::vector<int>& img = (*into)[brush];
        if (img.empty()) img.assign((size_t)w * h, 0);
        int32_t bx0 = INT32_MAX, by0 = INT32_MAX, bx1 = INT32_MIN, by1 = INT32_MIN;
        for (const auto& p : poly) bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y), bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
        for (int32_t y = std::max(by0, y0); y <= std::min(by1, y1); y++)
          for (int32_t x = std::max(bx0, x0); x <= std::min(bx1, x1); x++)
            img[(size_t)(y - y0) * w + (x - x0)] += winding(poly, x + 0.5013, y + 0.5029);  // off every edge
      };
      for (size_t k = 0; k < want.size(); k++) add(&sum, want[k], want_brush[k]);
      for (size_t k = 0; k < drawn.size(); k++) add(&got, drawn[k], drawn_brush[k]);
      int inside = 0, mismatches = 0;
      for (auto& [brush, img] : sum) {
        std::vector<int>& other = got[brush];
        if (other.empty()) other.assign(img.size(), 0);
        for (size_t k = 0; k < img.size(); k++) inside += img[k] != 0, mismatches += img[k] != other[k];
      }
      for (auto& [brush, img] : got)
        if (!sum.count(brush))
          for (int v2 : img) mismatches += v2 != 0;
      EXPECT_GT(inside, 1000) << v.name;
      EXPECT_EQ(0, mismatches) << v.name << " " << ridge;
    }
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
