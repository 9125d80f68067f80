// Tests of the Z cut, the XY crop, thinning and the bottom raise of the work model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "work/backup.h"
#include "work/crop.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

std::vector<float> heights(void) {
  return std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count);
}

// A 5 x 4 block of pitch 1 at (0, 0), bottom 0: cell k has height k + 1, attribute byte
// 0x40 | k (pens above 8 among them) and line number 100 + k.
void make_5x4(int keep_backup) {
  work_fresh();
  g_work.keep_backup = keep_backup;
  ASSERT_TRUE(work_make_block(5, 4, 1.0, 0.0, 30.0));
  for (int k = 0; k < 20; k++) {
    g_work.heights[k] = (float)(k + 1);
    g_work.attrs[k] = (CellAttr)(0x40 | k);
    g_work.line_numbers[k] = 100 + k;
  }
  g_work.state = WORK_MODIFIED;
  g_work.top_z = 20.0;
}

// A band that changes nothing after a crop: cut above the top, minimum at the bottom.
void no_band(void) { g_xyz_cut = XyzCutSettings{100.0f, 0.0f, 0, 0, {0, 0}, {0, 0}}; }

TEST(WorkCrop, KeepsTheRectangleWithMarksAndLineNumbers) {
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    make_5x4(keep);
    std::string before = work_fingerprint();
    no_band();
    ASSERT_EQ(work_crop_xy(1.0, 1.0, 3.0, 2.0), WORK_EDIT_OK);
    EXPECT_EQ(g_work.nx, 3);
    EXPECT_EQ(g_work.ny, 2);
    EXPECT_EQ(g_work.cell_count, 6u);
    EXPECT_EQ(g_work.last_ix, 2);
    EXPECT_DOUBLE_EQ(g_work.origin_x, 1.0);
    EXPECT_DOUBLE_EQ(g_work.origin_y, 1.0);
    EXPECT_DOUBLE_EQ(g_work.max_x, 3.0);
    EXPECT_DOUBLE_EQ(g_work.max_y, 2.0);
    EXPECT_DOUBLE_EQ(g_work.top_z, 14.0);
    const int from[6] = {6, 7, 8, 11, 12, 13};
    for (int k = 0; k < 6; k++) {
      EXPECT_EQ(g_work.heights[k], (float)(from[k] + 1)) << k;
      EXPECT_EQ(g_work.attrs[k], 0x40 | from[k]) << k;
      EXPECT_EQ(g_work.line_numbers[k], 100 + from[k]) << k;
    }
    if (keep) {
      work_restore_backup();
      EXPECT_EQ(work_fingerprint(), before);
    }
  }
}

TEST(WorkCrop, LimitsSnapToTheNearNode) {
  const struct {
    double x0, x1;
    int nx;
    float first;
    double origin, max;  // the first and last kept nodes
  } cases[] = {
      {0.95, 3.0, 3, 2.0f, 1.0, 3.0},  // 0.05 pitch below node 1 selects it
      {0.85, 3.0, 4, 1.0f, 0.0, 3.0},  // 0.15 below selects node 0
      {1.0, 2.95, 3, 2.0f, 1.0, 3.0},  // the right limit likewise
      {1.0, 2.85, 2, 2.0f, 1.0, 2.0},
  };
  for (auto c : cases) {
    make_5x4(1);
    no_band();
    ASSERT_EQ(work_crop_xy(c.x0, 0.0, c.x1, 3.0), WORK_EDIT_OK) << c.x0 << " " << c.x1;
    EXPECT_EQ(g_work.nx, c.nx) << c.x0 << " " << c.x1;
    EXPECT_EQ(g_work.heights[0], c.first);
    EXPECT_DOUBLE_EQ(g_work.origin_x, c.origin) << c.x0 << " " << c.x1;
    EXPECT_DOUBLE_EQ(g_work.max_x, c.max) << c.x0 << " " << c.x1;
  }
}

// Limits between the nodes of a grid at X = 5.0 + 0.5 i, Y = -1.0 + 0.5 j: every kept node
// keeps its position and height, and the model ends at its last kept node.
TEST(WorkCrop, LimitsOffTheNodesKeepEveryNodeWhereItWas) {
  work_fresh();
  ASSERT_TRUE(work_make_block(20, 16, 0.5, 0.0, 10.0, 5.0, -1.0));
  g_work.state = WORK_MODIFIED;
  auto height_at = [](int32_t ix, int32_t iy) { return (float)(1 + ix + 0.25 * iy); };
  for (int32_t iy = 0; iy < 16; iy++)
    for (int32_t ix = 0; ix < 20; ix++) g_work.heights[iy * 20 + ix] = height_at(ix, iy);
  no_band();
  ASSERT_EQ(work_crop_xy(5.26, 0.1, 12.3, 4.9), WORK_EDIT_OK);
  // Columns trunc(0.52 + 0.1) = 0 to trunc(14.6 + 0.1) = 14, rows trunc(2.2 + 0.1) = 2 to
  // trunc(11.8 + 0.1) = 11.
  ASSERT_EQ(g_work.nx, 15);
  ASSERT_EQ(g_work.ny, 10);
  EXPECT_DOUBLE_EQ(g_work.origin_x, 5.0);
  EXPECT_DOUBLE_EQ(g_work.origin_y, 0.0);
  EXPECT_DOUBLE_EQ(g_work.max_x, 12.0);
  EXPECT_DOUBLE_EQ(g_work.max_y, 4.5);
  EXPECT_DOUBLE_EQ(g_work.block_min[0], 5.0);
  EXPECT_DOUBLE_EQ(g_work.block_max[1], 4.5);
  for (int32_t iy = 0; iy < g_work.ny; iy++)
    for (int32_t ix = 0; ix < g_work.nx; ix++) {
      // The node now at (ix, iy) lies where the old one of the same position lay.
      double x = g_work.origin_x + ix * g_work.pitch, y = g_work.origin_y + iy * g_work.pitch;
      int32_t ox = (int32_t)std::lround((x - 5.0) / 0.5), oy = (int32_t)std::lround((y + 1.0) / 0.5);
      ASSERT_EQ(g_work.heights[iy * g_work.nx + ix], height_at(ox, oy)) << ix << "," << iy;
    }
}

TEST(WorkCrop, OutsideOrTooNarrowIsRefusedAndClippedOtherwise) {
  const double refused[][4] = {
      {10, 10, 20, 20}, {-5, -5, -1, -1}, {1, 0, 1, 3}, {3, 0, 1, 3}, {0, 2.95, 4, 3.5}};
  for (auto& r : refused) {
    make_5x4(1);
    no_band();
    std::string before = work_fingerprint();
    EXPECT_EQ(work_crop_xy(r[0], r[1], r[2], r[3]), WORK_EDIT_OUTSIDE) << r[0] << " " << r[1];
    EXPECT_EQ(work_fingerprint(), before);
  }
  EXPECT_STRNE(work_edit_result_text(WORK_EDIT_OUTSIDE), "");
  // Partly outside: clipped to the model.
  make_5x4(0);
  no_band();
  ASSERT_EQ(work_crop_xy(-5, -5, 2, 1), WORK_EDIT_OK);
  EXPECT_EQ(g_work.nx, 3);
  EXPECT_EQ(g_work.ny, 2);
  EXPECT_DOUBLE_EQ(g_work.origin_x, 0.0);
  EXPECT_EQ(heights(), (std::vector<float>{1, 2, 3, 6, 7, 8}));
}

TEST(WorkCrop, AppliesTheBandAfterTheCopy) {
  make_5x4(1);
  g_xyz_cut = XyzCutSettings{10.0f, 0.0f, 0, 0, {0, 0}, {0, 0}};
  ASSERT_EQ(work_crop_xy(2, 1, 4, 2), WORK_EDIT_OK);
  EXPECT_EQ(heights(), (std::vector<float>{8, 9, 10, 10, 10, 10}));
  EXPECT_EQ(g_work.attrs[0], 0x40 | 7);
  EXPECT_EQ(g_work.attrs[3], 0);
  EXPECT_EQ(g_work.line_numbers[3], 0);
  EXPECT_EQ(g_work.line_numbers[1], 108);
  EXPECT_DOUBLE_EQ(g_work.top_z, 10.0);
}

TEST(WorkCutZ, BandRules) {
  const struct {
    XyzCutSettings c;
    std::vector<float> expect;
    int paint;
  } cases[] = {
      {{6, 0, 0, 0, {}, {}}, {2, 5, 6, 0}, PAINT_MIXED},
      {{6, 3, 0, 0, {}, {}}, {3, 5, 6, 3}, PAINT_MIXED},
      {{5, 1, 1, 0, {}, {}}, {2, 0, 0, 1}, PAINT_MIXED},   // at or above the cut: old bottom
      {{10, 1, 0, 1, {}, {}}, {2, 5, 8, 1}, PAINT_MIXED},  // at the old bottom: to the minimum
      {{10, -1, 0, 1, {}, {}}, {2, 5, 8, -1}, PAINT_MIXED},
      {{1, 0.5f, 0, 0, {}, {}}, {1, 1, 1, 0.5f}, PAINT_NONE},  // every cell changed
      {{3, 6, 0, 0, {}, {}}, {6, 3, 3, 6}, PAINT_NONE},        // a minimum above the cut level
  };
  for (const auto& c : cases) {
    work_fresh();
    ASSERT_TRUE(work_make_block(2, 2, 1.0, 0.0, 10.0));
    const float h[4] = {2, 5, 8, 0};
    for (int k = 0; k < 4; k++) g_work.heights[k] = h[k], g_work.attrs[k] = 0x4F, g_work.line_numbers[k] = 9;
    g_work.paint_state = PAINT_ALL;
    g_work.state = WORK_MODIFIED;
    std::string before = work_fingerprint();
    g_xyz_cut = c.c;
    ASSERT_EQ(work_cut_z(), WORK_EDIT_OK);
    EXPECT_EQ(heights(), c.expect) << c.c.cut_z << " " << c.c.min_z;
    EXPECT_EQ(g_work.paint_state, c.paint);
    for (int k = 0; k < 4; k++) {
      int changed = c.expect[k] != h[k] || (c.c.bottom_to_min && h[k] == 0);
      EXPECT_EQ(g_work.attrs[k], changed ? 0 : 0x4F) << k;
      EXPECT_EQ(g_work.line_numbers[k], changed ? 0 : 9) << k;
    }
    // The top is the cut level and the bottom the minimum, unless cells end beyond them.
    float top = c.c.cut_z, low = c.c.min_z;
    for (float v : c.expect) top = v > top ? v : top, low = v < low ? v : low;
    EXPECT_DOUBLE_EQ(g_work.top_z, top);
    EXPECT_DOUBLE_EQ(g_work.bottom_z, low);
    EXPECT_DOUBLE_EQ(g_work.file_bottom_z, low);
    work_restore_backup();
    EXPECT_EQ(work_fingerprint(), before);
  }
}

// Whether the band would change anything, against a model of top 8 and bottom 0: the XYZ-cut
// command does nothing when it would not, and the crop stops after its copy. Each case that says
// 0 would leave every height and the bottom as they were (the bottom cells of "Bottom-Part to Minimum" would only
// lose their marks: the command leaves them).
TEST(WorkCutZ, KnowsABandThatChangesNothing) {
  const struct {
    XyzCutSettings c;
    int changes;
  } cases[] = {
      {{8, 0, 0, 0, {}, {}}, 0},      // the fields as the dialog shows them
      {{9, 0, 0, 0, {}, {}}, 0},      // above the top
      {{8, 0, 0, 1, {}, {}}, 0},      // bottom cells to a minimum that is the bottom
      {{9, 0, 1, 0, {}, {}}, 0},      // dropping what stands above the top: nothing
      {{7.99f, 0, 0, 0, {}, {}}, 1},  // below the top
      {{8, 0, 1, 0, {}, {}}, 1},      // at the top, dropping to the bottom
      {{8, 0.5f, 0, 0, {}, {}}, 1},   // a new minimum above
      {{8, -0.5f, 0, 0, {}, {}}, 1},  // and below the bottom
  };
  for (const auto& c : cases) {
    work_fresh();
    ASSERT_TRUE(work_make_block(2, 2, 1.0, 0.0, 10.0));
    const float h[4] = {2, 5, 8, 0};
    for (int k = 0; k < 4; k++) g_work.heights[k] = h[k], g_work.attrs[k] = 0x4F;
    g_work.top_z = 8.0;
    g_work.state = WORK_MODIFIED;
    g_xyz_cut = c.c;
    EXPECT_EQ(work_z_band_changes(), c.changes) << c.c.cut_z << " " << c.c.min_z << " " << c.c.cut_to_bottom;
    ASSERT_EQ(work_cut_z(), WORK_EDIT_OK);
    EXPECT_EQ(heights() != std::vector<float>(h, h + 4) || g_work.bottom_z != 0.0, c.changes)
        << c.c.cut_z << " " << c.c.min_z;
  }
}

TEST(WorkThin, Counts) {
  const struct {
    int32_t n;
    int edges;
    int32_t expect;
  } cases[] = {{101, 1, 21}, {103, 1, 22}, {103, 0, 21}, {101, 0, 21}};
  for (auto c : cases) {
    work_fresh();
    ASSERT_TRUE(work_make_block(c.n, c.n, 0.5, 0.0, 5.0, 3.0, 4.0));
    g_thin = ThinSettings{5, c.edges, c.edges};
    ASSERT_EQ(work_thin_grid(), WORK_EDIT_OK);
    EXPECT_EQ(g_work.nx, c.expect) << c.n << " " << c.edges;
    EXPECT_EQ(g_work.ny, c.expect);
    EXPECT_EQ(g_work.cell_count, (uint32_t)(c.expect * c.expect));
    EXPECT_DOUBLE_EQ(g_work.pitch, 2.5);
    EXPECT_DOUBLE_EQ(g_work.requested_pitch, 2.5);
    EXPECT_DOUBLE_EQ(g_work.cell_area, 6.25);
    EXPECT_DOUBLE_EQ(g_work.max_x, 3.0 + (c.expect - 1) * 2.5);
    EXPECT_DOUBLE_EQ(g_work.coord_table[c.expect - 1], (c.expect - 1) * 2.5);
    EXPECT_EQ(g_work.state, WORK_UNIFORM);  // every height at the top, no marks
    EXPECT_DOUBLE_EQ(g_work.top_z, 5.0);
  }
}

TEST(WorkThin, KeepsRetainedCellsAndUndoes) {
  work_fresh();
  ASSERT_TRUE(work_make_block(13, 8, 0.5, 0.0, 5.0));
  for (int iy = 0; iy < 8; iy++)
    for (int ix = 0; ix < 13; ix++) {
      int k = iy * 13 + ix;
      g_work.heights[k] = (float)(ix + 100 * iy) * 0.01f;
      g_work.attrs[k] = (CellAttr)((ix * 3 + iy) & 0x7F);
      g_work.line_numbers[k] = 1000 + k;
    }
  g_work.state = WORK_MODIFIED;
  std::string before = work_fingerprint();
  g_thin = ThinSettings{5, 1, 1};
  ASSERT_EQ(work_thin_grid(), WORK_EDIT_OK);
  ASSERT_EQ(g_work.nx, 4);  // columns 0, 5, 10, 12
  ASSERT_EQ(g_work.ny, 3);  // rows 0, 5, 7
  const int cols[4] = {0, 5, 10, 12}, rows[3] = {0, 5, 7};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) {
      int t = i * 4 + j, s = rows[i] * 13 + cols[j];
      EXPECT_EQ(g_work.heights[t], (float)(cols[j] + 100 * rows[i]) * 0.01f) << t;
      EXPECT_EQ(g_work.attrs[t], (cols[j] * 3 + rows[i]) & 0x7F) << t;
      EXPECT_EQ(g_work.line_numbers[t], 1000 + s) << t;
    }
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
  EXPECT_FLOAT_EQ((float)g_work.top_z, 7.12f);
  work_restore_backup();
  EXPECT_EQ(work_fingerprint(), before);
  EXPECT_DOUBLE_EQ(g_work.pitch, 0.5);
}

TEST(WorkThin, RefusesWhatWouldNotBeAModel) {
  work_fresh();
  ASSERT_TRUE(work_make_block(3, 3, 1.0, 0.0, 5.0));
  std::string before = work_fingerprint();
  g_thin = ThinSettings{5, 0, 0};
  EXPECT_EQ(work_thin_grid(), WORK_EDIT_TOO_SMALL);
  g_thin = ThinSettings{1, 1, 1};
  EXPECT_EQ(work_thin_grid(), WORK_EDIT_BAD_CHOICE);
  EXPECT_EQ(work_fingerprint(), before);
  work_fresh();
  g_thin = ThinSettings{5, 1, 1};
  EXPECT_EQ(work_thin_grid(), WORK_EDIT_NO_MODEL);
  EXPECT_EQ(work_cut_z(), WORK_EDIT_NO_MODEL);
  EXPECT_EQ(work_crop_xy(0, 0, 1, 1), WORK_EDIT_NO_MODEL);
  EXPECT_EQ(work_raise_to_bottom(), WORK_EDIT_NO_MODEL);
}

TEST(WorkRaiseToBottom, LiftsOnlyCellsBelow) {
  work_fresh();
  ASSERT_TRUE(work_make_block(2, 2, 1.0, 1.5, 5.0));
  const float h[4] = {-3, 1.5f, 1.0f, 4};
  for (int k = 0; k < 4; k++) g_work.heights[k] = h[k];
  ASSERT_EQ(work_raise_to_bottom(), WORK_EDIT_OK);
  EXPECT_EQ(heights(), (std::vector<float>{1.5f, 1.5f, 1.5f, 4}));
}

}  // namespace
