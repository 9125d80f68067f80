// Tests of the work offset: ball and disc offsets against a brute-force offset written here
// (every cell of the footprint, no pruning), bit for bit for every band count; Esc; the whole
// work, the painted part and the Z shift.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "doubles/gui_double.h"
#include "work/backup.h"
#include "work/edit_result.h"
#include "work/offset.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

const float NO = (float)NO_HEIGHT;

// Heights of a rough surface with a few cells without data.
std::vector<float> rough_surface(int nx, int ny) {
  std::vector<float> h((size_t)nx * ny);
  uint32_t s = 12345;
  for (size_t i = 0; i < h.size(); i++) {
    s = s * 1103515245u + 12345u;
    h[i] = (float)((s >> 16) % 2000) / 1000.0f;  // 0 .. 2 mm
  }
  h[3] = NO;
  h[nx * 5 + 7] = NO;
  return h;
}

// The offset as its definition says it, cell by cell: the footprint of a node is every
// (dx, dy) with dx^2 + dy^2 <= trunc(r^2 / pitch^2), and the ball adds its height over it.
std::vector<float> brute_offset(const std::vector<float>& src, int nx, int ny, double pitch,
                                double r, bool ball, int row_step = 1) {
  std::vector<float> out = src;
  double ca = pitch * pitch;
  long long q = (long long)std::trunc(r * r / ca);
  int n = (int)std::trunc(std::fabs(r) / pitch);
  float rf = (float)r;
  for (int y = 0; y < ny; y += row_step)
    for (int x = 0; x < nx; x++) {
      float v = src[(size_t)y * nx + x];
      if (v <= NO) continue;
      float best = ball ? v + rf : v;
      for (int dy = -n; dy <= n; dy++)
        for (int dx = -n; dx <= n; dx++) {
          int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= nx || yy >= ny) continue;
          if ((long long)dx * dx + (long long)dy * dy > q) continue;
          float w = src[(size_t)yy * nx + xx];
          float c = w;
          if (ball) {
            double d2 = ((double)dx * dx + (double)dy * dy) * ca;
            c = w + (d2 > r * r ? 0.0f : (float)(r * std::sqrt(1.0 - d2 / (r * r))));
          }
          if (r > 0 ? c > best : c < best) best = c;
        }
      out[(size_t)y * nx + x] = best;
    }
  return out;
}

class Offset : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_double_reset();
    work_fresh();
    g_work_offset_link = WorkOffsetLink{0, 0, 0, nullptr};
    g_offset = OffsetSettings{OFFSET_NORMAL, 0.5f, 0, 0};
  }
  void TearDown() override { g_work_offset_link = WorkOffsetLink{0, 0, 0, nullptr}; }
};

TEST_F(Offset, BallAndDiscMatchTheBruteForceBitForBitForEveryBandCount) {
  const int nx = 37, ny = 29;
  ASSERT_TRUE(work_make_block(nx, ny, 0.1, 0.0, 2.0));
  std::vector<float> src = rough_surface(nx, ny);
  // 0.5 and -0.9 at pitch 0.1: r^2 / pitch^2 falls just below n^2, so the last kernel row is
  // empty (no root of a negative number); 0.05 is below one pitch.
  for (double r : {0.5, -0.5, 0.9, -0.9, 0.33, 0.05, -0.05}) {
    for (int direction : {OFFSET_NORMAL, OFFSET_HORIZONTAL}) {
      g_offset.direction = direction;
      std::vector<float> want = brute_offset(src, nx, ny, 0.1, r, direction == OFFSET_NORMAL);
      for (int bands : {0, 1, 2, 3, 8, 29, 40}) {
        SCOPED_TRACE(testing::Message() << "r " << r << " direction " << direction << " bands " << bands);
        g_work_offset_link.bands = bands;
        std::vector<float> dst = src;
        int stopped = 1;
        ASSERT_EQ(work_ball_offset(dst.data(), src.data(), r, &stopped), WORK_EDIT_OK);
        EXPECT_EQ(stopped, 0);
        EXPECT_EQ(memcmp(dst.data(), want.data(), 4 * want.size()), 0);
      }
    }
  }
}

TEST_F(Offset, KernelRowsBeyondTheRadiusAreEmpty) {
  OffsetKernel k;
  ASSERT_TRUE(work_build_offset_kernel(0.5, 0.1, &k));
  ASSERT_EQ(k.n, 5);
  EXPECT_EQ(k.hi[0], 4) << "trunc(sqrt(24))";
  EXPECT_EQ(k.hi[4], 2) << "trunc(sqrt(24 - 16))";
  EXPECT_EQ(k.hi[5], -1) << "24 - 25 < 0: no column";
  EXPECT_FLOAT_EQ(k.heights[0], 0.5f);
  work_free_offset_kernel(&k);
}

TEST_F(Offset, FlatPlateauRisesByTheRadiusAndAStepSpreadsSideways) {
  // 9 x 1... a 9 x 3 strip at pitch 1: cells x < 4 at 5, the others at 0; ball of r = 2.
  ASSERT_TRUE(work_make_block(9, 3, 1.0, 0.0, 5.0));
  std::vector<float> src(27);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 9; x++) src[y * 9 + x] = x < 4 ? 5.0f : 0.0f;
  std::vector<float> dst = src;
  ASSERT_EQ(work_ball_offset(dst.data(), src.data(), 2.0, nullptr), WORK_EDIT_OK);
  EXPECT_EQ(dst[9 + 0], 7.0f) << "plateau + r";
  EXPECT_EQ(dst[9 + 8], 2.0f) << "lower level + r";
  EXPECT_EQ(dst[9 + 4], (float)(5.0 + 2.0 * std::sqrt(1.0 - 1.0 / 4.0))) << "one cell beside the step";
  EXPECT_EQ(dst[9 + 5], 5.0f) << "two cells beside: the rim of the ball";
}

TEST_F(Offset, EscOnTheCallingThreadLeavesTheRestOfEachRow) {
  const int nx = 40, ny = 40;
  ASSERT_TRUE(work_make_block(nx, ny, 0.1, 0.0, 2.0));
  std::vector<float> src = rough_surface(nx, ny);
  std::vector<float> want = brute_offset(src, nx, ny, 0.1, 0.3, true);
  static int polls;
  polls = 0;
  g_work_offset_link.escape_held = [](void) { return ++polls > 100 ? 1 : 0; };
  std::vector<float> dst(src.size(), -1.0f);  // "old" values that no offset gives
  ASSERT_EQ(work_ball_offset(dst.data(), src.data(), 0.3, nullptr), WORK_EDIT_OK);
  // The first 100 cells are offset; from then on each row keeps all but its first cell.
  for (int y = 0; y < ny; y++)
    for (int x = 0; x < nx; x++) {
      size_t i = (size_t)y * nx + x;
      if (src[i] <= NO) continue;
      bool offset = i < 101 || x == 0;
      EXPECT_EQ(dst[i], offset ? want[i] : -1.0f) << x << "," << y;
    }
  // In batch mode Esc is not read.
  g_work_offset_link.batch = 1;
  dst = src;
  ASSERT_EQ(work_ball_offset(dst.data(), src.data(), 0.3, nullptr), WORK_EDIT_OK);
  EXPECT_EQ(dst, want);
}

TEST_F(Offset, EscStopsTheBandsBetweenRowsLeavingAConsistentGrid) {
  // Large enough that the bands are still busy at the first poll (100 ms), even in a release
  // build.
  const int nx = 600, ny = 600;
  const double r = 5.0;
  ASSERT_TRUE(work_make_block(nx, ny, 0.1, 0.0, 2.0));
  std::vector<float> src = rough_surface(nx, ny);
  g_work_offset_link.bands = 2;
  g_work_offset_link.escape_held = [](void) { return 1; };
  std::vector<float> dst(src.size(), -1.0f);
  int stopped = 0;
  ASSERT_EQ(work_ball_offset(dst.data(), src.data(), r, &stopped), WORK_EDIT_OK);
  ASSERT_EQ(stopped, 1);
  const int step = 50;
  std::vector<float> want = brute_offset(src, nx, ny, 0.1, r, true, step);
  int old_rows = 0;
  for (int y = 0; y < ny; y++) {
    int old = 0, cells = 0;
    for (int x = 0; x < nx; x++) {
      size_t i = (size_t)y * nx + x;
      if (src[i] <= NO) continue;
      cells++;
      old += dst[i] == -1.0f;
      if (y % step == 0 && dst[i] != -1.0f) {
        EXPECT_EQ(dst[i], want[i]) << x << "," << y;
      }
    }
    EXPECT_TRUE(old == 0 || old == cells) << "row " << y << " is half done";
    old_rows += old == cells;
  }
  EXPECT_GT(old_rows, 0);
  EXPECT_LT(old_rows, ny);
}

// A 6 x 5 block at pitch 1, heights 3 with a pit of 1 at (2, 2), line numbers kept.
void make_pitted(int keep_backup) {
  work_fresh();
  g_work.keep_backup = keep_backup;
  g_work.keep_line_numbers = 1;
  ASSERT_TRUE(work_make_block(6, 5, 1.0, 0.0, 3.0));
  for (uint32_t i = 0; i < g_work.cell_count; i++) {
    g_work.attrs[i] = 0x12;
    g_work.line_numbers[i] = 7;
  }
  g_work.heights[2 * 6 + 2] = 1.0f;
  g_work.state = WORK_MODIFIED;
  g_work.paint_state = PAINT_MIXED;
}

TEST_F(Offset, WholeWorkReadsTheOtherSideOrACopyAndResetsMarks) {
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    make_pitted(keep);
    std::vector<float> src(g_work.heights, g_work.heights + g_work.cell_count);
    work_save_backup();
    g_offset.direction = OFFSET_NORMAL;
    ASSERT_EQ(work_offset_all(-2.5), WORK_EDIT_OK);
    std::vector<float> want = brute_offset(src, 6, 5, 1.0, -2.5, true);
    std::vector<float> got(g_work.heights, g_work.heights + g_work.cell_count);
    EXPECT_EQ(got, want);
    float lowest = *std::min_element(want.begin(), want.end());
    float highest = *std::max_element(want.begin(), want.end());
    EXPECT_DOUBLE_EQ(g_work.top_z, highest);
    EXPECT_DOUBLE_EQ(g_work.bottom_z, lowest) << "a negative offset lowers the bottom";
    EXPECT_DOUBLE_EQ(g_work.file_bottom_z, lowest);
    EXPECT_EQ(g_work.paint_state, PAINT_NONE);
    for (uint32_t i = 0; i < g_work.cell_count; i++) {
      EXPECT_EQ(g_work.attrs[i], 0);
      EXPECT_EQ(g_work.line_numbers[i], 0);
    }
    if (keep) {
      work_restore_backup();
      EXPECT_EQ(std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count), src);
    }
  }
}

TEST_F(Offset, ThePaintedOffsetChangesPaintedCellsOnlyAndTheSpreadReachesBeyond) {
  for (int spread : {0, 1}) {
    SCOPED_TRACE(spread);
    make_pitted(1);
    for (uint32_t i = 0; i < g_work.cell_count; i++) g_work.heights[i] = 3.0f, g_work.attrs[i] = 0;
    g_work.attrs[2 * 6 + 2] = CELL_PAINTED | 0x04;
    g_work.attrs[2 * 6 + 3] = CELL_PAINTED;
    work_save_backup();
    g_offset = OffsetSettings{OFFSET_NORMAL, 1.5f, 1, spread};
    ASSERT_EQ(spread ? work_offset_painted_down() : work_offset_painted_up(), WORK_EDIT_OK);
    EXPECT_EQ(g_work.heights[2 * 6 + 2], 4.5f);
    EXPECT_EQ(g_work.heights[2 * 6 + 3], 4.5f);
    EXPECT_EQ(g_work.attrs[2 * 6 + 2], 0) << "a changed cell loses its marks";
    float beside = g_work.heights[2 * 6 + 1];  // one pitch from a painted cell, unpainted
    if (spread) EXPECT_EQ(beside, (float)(3.0 + 1.5 * std::sqrt(1.0 - 1.0 / 2.25)));
    else EXPECT_EQ(beside, 3.0f);
    EXPECT_EQ(g_work.heights[0], 3.0f) << "out of reach";
    EXPECT_DOUBLE_EQ(g_work.top_z, 4.5);
  }
}

TEST_F(Offset, ZShiftMovesHeightsAndTheBottomFollowsCellsBelowIt) {
  make_pitted(1);
  work_save_backup();
  g_offset = OffsetSettings{OFFSET_Z_AXIS, -2.0f, 0, 0};
  ASSERT_EQ(work_shift_z(), WORK_EDIT_OK);
  EXPECT_EQ(g_work.heights[0], 1.0f);
  EXPECT_EQ(g_work.heights[2 * 6 + 2], -1.0f);
  EXPECT_DOUBLE_EQ(g_work.top_z, 1.0);
  EXPECT_DOUBLE_EQ(g_work.bottom_z, -1.0);
  EXPECT_EQ(g_work.attrs[0], 0);

  // Painted cells only.
  make_pitted(1);
  g_work.attrs[0] = CELL_PAINTED;
  work_save_backup();
  g_offset = OffsetSettings{OFFSET_Z_AXIS, 4.0f, 1, 0};
  ASSERT_EQ(work_shift_z_painted(), WORK_EDIT_OK);
  EXPECT_EQ(g_work.heights[0], 7.0f);
  EXPECT_EQ(g_work.heights[1], 3.0f);
  EXPECT_EQ(g_work.attrs[1], 0x12);
  EXPECT_DOUBLE_EQ(g_work.top_z, 7.0);
}

TEST_F(Offset, AnExhaustedHeapChangesNothing) {
  make_pitted(0);
  std::string before = work_fingerprint();
  g_work_fail_alloc_after = 1;
  EXPECT_EQ(work_offset_all(1.0), WORK_EDIT_NO_MEMORY);
  g_work_fail_alloc_after = 0;
  EXPECT_EQ(work_fingerprint(), before);
}

}  // namespace
