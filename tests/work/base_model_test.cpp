// Tests of the base and merge models: loads from .DMF, .DMFZ and STL, the resampling by the
// two-triangle rule, cells without data, and merging.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "doubles/gui_double.h"
#include "support/scratch.h"
#include "work/base_model.h"
#include "work/dmfz.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

const float NO = (float)NO_HEIGHT;

void write_bytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// A .DMF of nx x ny float heights at pitch p with origin (ox, oy).
std::string dmf_bytes(int32_t nx, int32_t ny, double p, double ox, double oy, const std::vector<float>& h) {
  RawDmf d;
  d.header(nx, ny, p, p, 0.0, 0, 0, ox, oy, 0.0);
  for (float v : h) d.f32(v);
  d.trailer_float(0.0f);
  return d.bytes;
}

std::vector<float> base(void) {
  return std::vector<float>(g_work.base_heights, g_work.base_heights + g_work.base_cell_count);
}

class BaseModel : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_double_reset();
    work_fresh();
    dir_ = scratch_dir();
  }
  std::string dir_;
};

TEST_F(BaseModel, AnExactlyMatchingGridIsCopiedCellForCell) {
  ASSERT_TRUE(work_make_block(4, 3, 1.0, 0.0, 10.0, 5.0, -2.0));
  std::vector<float> h = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5f};
  std::string path = dir_ + "same.dmf";
  // The origin may differ by up to 0.001 and still match.
  write_bytes(path, dmf_bytes(4, 3, 1.0, 5.0005, -2.0, h));
  ASSERT_EQ(work_load_base_model(nullptr, path.c_str(), 0, nullptr), 1);
  EXPECT_EQ(base(), h);
  EXPECT_EQ(g_second_model_kind, SECOND_DMF);
  EXPECT_TRUE(g_gui_double.progress_titles.empty()) << "a copy needs no progress display";
  EXPECT_TRUE(g_gui_double.boxes.empty());
}

// Source: one cell of pitch 1 with z00 = z10 = z01 = 0 and z11 = 1. The lower-left triangle
// (u + v <= 1) is flat at 0, the upper-right one rises to 1 at (1, 1).
TEST(ResampleGrid, TwoTrianglesOfEachSourceCellNodesAndClampedEdges) {
  const float src[4] = {0, 0, 0, 1};
  struct Case {
    double x, y;
    float want;
  } cases[] = {
      {0.5, 0.25, 0.0f},   // lower-left
      {0.5, 0.5, 0.0f},    // on the diagonal
      {0.75, 0.5, 0.25f},  // upper-right: 1 + (-0.25) + (-0.5)
      {1.0, 1.0, 1.0f},    // on a node: its height
      {1.0, 0.5, 0.5f},    // last column, clamped to the last cell
      {0.0, 1.0, 0.0f},    // last row, clamped
      {1.5, 0.5, NO},      // outside the source
      {0.5, -0.25, NO},
  };
  for (const Case& c : cases) {
    float out = 123.0f;
    work_resample_grid(2, 2, 0.0, 0.0, 1.0, src, 1, 1, c.x, c.y, 1.0, &out);
    EXPECT_EQ(out, c.want) << c.x << "," << c.y;
  }
}

TEST_F(BaseModel, AGridShiftedByHalfACellIsResampledAndUncoveredCellsHoldNoHeight) {
  // Work: 3 x 3 at pitch 1 from (0, 0). Base file: 3 x 3 at pitch 1 from (-0.5, -0.5), heights
  // z = 10 * ix + iy * iy (not a plane, so the triangle matters).
  ASSERT_TRUE(work_make_block(3, 3, 1.0, 0.0, 10.0));
  std::vector<float> h;
  for (int iy = 0; iy < 3; iy++)
    for (int ix = 0; ix < 3; ix++) h.push_back((float)(10 * ix + iy * iy));
  std::string path = dir_ + "half.dmf";
  write_bytes(path, dmf_bytes(3, 3, 1.0, -0.5, -0.5, h));
  ASSERT_EQ(work_load_base_model(nullptr, path.c_str(), 0, nullptr), 1);
  // Work node (j, i) lies at u = v = 0.5 of source cell (j, i): on its diagonal, so the
  // lower-left triangle gives z00 + 0.5 (z10 - z00) + 0.5 (z01 - z00). The source ends at 1.5,
  // so column 2 and row 2 of the work are not covered.
  auto z = [&](int ix, int iy) { return h[iy * 3 + ix]; };
  std::vector<float> want(9, NO);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      want[i * 3 + j] = (float)(z(j, i) + (0.5 * (z(j + 1, i) - z(j, i)) + 0.5 * (z(j, i + 1) - z(j, i))));
  EXPECT_EQ(base(), want);
  EXPECT_EQ(g_gui_double.progress_titles, std::vector<std::string>{"Set Z-Value"});
  EXPECT_EQ(g_gui_double.progress_closes, 1);
}

TEST_F(BaseModel, AGridAtAnotherPitchIsResampled) {
  // Work: 5 x 2 at pitch 0.5. Base: 3 x 2 at pitch 1, row 0 = 0, 2, 4 and row 1 = 1, 3, 9.
  ASSERT_TRUE(work_make_block(5, 2, 0.5, 0.0, 10.0));
  std::string path = dir_ + "coarse.dmf";
  write_bytes(path, dmf_bytes(3, 2, 1.0, 0.0, 0.0, {0, 2, 4, 1, 3, 9}));
  ASSERT_EQ(work_load_base_model(nullptr, path.c_str(), 0, nullptr), 1);
  // Row 0 (y = 0) runs along the source row: 0, 1, 2, 3, 4. Row 1 (y = 0.5, v = 0.5):
  //   x = 0    lower-left  0 + 0.5 (1 - 0)                 = 0.5
  //   x = 0.5  diagonal    0 + 0.5 (2 - 0) + 0.5 (1 - 0)   = 1.5
  //   x = 1    cell 1      2 + 0.5 (3 - 2)                 = 2.5
  //   x = 1.5  diagonal    2 + 0.5 (4 - 2) + 0.5 (3 - 2)   = 3.5
  //   x = 2    clamped to cell 1 (u = 1), upper-right: 9 + 0 (9 - 3) - 0.5 (9 - 4) = 6.5
  std::vector<float> want = {0, 1, 2, 3, 4, 0.5f, 1.5f, 2.5f, 3.5f, 6.5f};
  EXPECT_EQ(base(), want);
}

TEST(ResampleGrid, NoInterpolationRunsThroughCellsWithoutData) {
  // Source 2 x 2 with z10 missing: the lower-left triangle touches it, except on the
  // column of z00 and z01 where its weight is 0.
  const float src[4] = {1, NO, 3, 5};
  struct Case {
    double x, y;
    float want;
  } cases[] = {
      {0.0, 0.5, 2.0f},  // u = 0: z10 has no weight
      {0.0, 0.0, 1.0f},  // the node itself
      {0.25, 0.25, NO},  // z10 weighs in
      {0.75, 0.75, NO},  // upper-right: z10 weighs in through v' < 0
      {0.5, 1.0, 4.0f},  // top edge of the upper-right triangle: v' = 0
  };
  for (const Case& c : cases) {
    float out = 0.0f;
    work_resample_grid(2, 2, 0.0, 0.0, 1.0, src, 1, 1, c.x, c.y, 1.0, &out);
    EXPECT_EQ(out, c.want) << c.x << "," << c.y;
  }
  // A point on the diagonal belongs to the lower-left triangle: a missing z11 does not touch it.
  const float no_top[4] = {1, 2, 3, NO};
  float out = 0.0f;
  work_resample_grid(2, 2, 0.0, 0.0, 1.0, no_top, 1, 1, 0.5, 0.5, 1.0, &out);
  EXPECT_EQ(out, 2.5f);
  work_resample_grid(2, 2, 0.0, 0.0, 1.0, no_top, 1, 1, 0.5, 0.75, 1.0, &out);
  EXPECT_EQ(out, NO);
}

TEST(ResampleGrid, ASourceWithoutAUsablePitchOrOriginGivesNoData) {
  // A base .DMF's header or a loader plug-in's answer: a subnormal pitch (1 / pitch is
  // infinite), an infinite one, an origin that is no number. No cell index can be computed;
  // the source covers nothing.
  const float src[4] = {1, 2, 3, 4};
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    double pitch, x0, y0;
  } cases[] = {{1e-310, 0, 0}, {4.9e-324, 0, 0}, {inf, 0, 0}, {1, nan, 0}, {1, 0, nan}, {1, -inf, 0}};
  for (const Case& c : cases) {
    float out[4] = {7, 7, 7, 7};
    work_resample_grid(2, 2, c.x0, c.y0, c.pitch, src, 2, 2, 0.0, 0.0, 1.0, out);
    for (float v : out) EXPECT_EQ(v, NO) << c.pitch << " " << c.x0 << " " << c.y0;
  }
}

TEST_F(BaseModel, CompressedFilesNamedDmfzAndStlFilesLoad) {
  ASSERT_TRUE(work_make_block(3, 2, 1.0, 0.0, 10.0));
  std::vector<float> h = {1, 2, 3, 4, 5, 6};
  std::string plain = dir_ + "b.dmf", packed = dir_ + "b.DMFZ";
  write_bytes(plain, dmf_bytes(3, 2, 1.0, 0.0, 0.0, h));
  ASSERT_EQ(work_compress_file(plain.c_str(), packed.c_str()), DMFZ_DONE);
  ASSERT_EQ(work_load_base_model(nullptr, packed.c_str(), 0, nullptr), 1);
  EXPECT_EQ(base(), h);

  // A triangle over the half x + y <= 2 of the grid at height 7: covered nodes take 7, the
  // others hold no data.
  std::string stl = dir_ + "t.stl";
  write_bytes(stl,
              "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 7\nvertex 2 0 7\nvertex 0 2 7\n"
              "endloop\nendfacet\nendsolid t\n");
  ASSERT_EQ(work_load_base_model(nullptr, stl.c_str(), 0, nullptr), 1);
  EXPECT_EQ(g_second_model_kind, 2);  // STL_ASCII
  std::vector<float> b = base();
  EXPECT_EQ(b[0], 7.0f);
  EXPECT_EQ(b[1], 7.0f);
  EXPECT_EQ(b[3], 7.0f);
  EXPECT_EQ(b[5], NO) << "node (2, 1) lies outside the triangle";
}

TEST_F(BaseModel, AFailedLoadLeavesNoGridBehind) {
  ASSERT_TRUE(work_make_block(3, 2, 1.0, 0.0, 10.0));
  std::string junk = dir_ + "junk.stl", other = dir_ + "model.xyz", bad = dir_ + "bad.dmf";
  write_bytes(junk, "this is no stl at all");
  write_bytes(other, "whatever");
  write_bytes(bad, "PALDEX    short");
  for (const std::string& path : {dir_ + "missing.dmf", junk, other, bad}) {
    SCOPED_TRACE(path);
    gui_double_reset();
    EXPECT_EQ(work_load_base_model(nullptr, path.c_str(), 0, nullptr), 0);
    EXPECT_EQ(g_work.base_heights, nullptr);
    EXPECT_EQ(g_work.base_cell_count, 0u);
    EXPECT_EQ(g_gui_double.boxes.size(), 1u) << "one message for the failure";
    float* merge = (float*)1;
    EXPECT_EQ(work_load_base_model(nullptr, path.c_str(), 1, &merge), 0);
    EXPECT_EQ(merge, nullptr);
  }
}

TEST_F(BaseModel, AnExhaustedHeapShowsMemoryOverWithTheModelsCaption) {
  ASSERT_TRUE(work_make_block(3, 2, 1.0, 0.0, 10.0));
  std::string path = dir_ + "m.dmf";
  write_bytes(path, dmf_bytes(3, 2, 1.0, 0.0, 0.0, {1, 2, 3, 4, 5, 6}));
  for (int merge : {0, 1}) {
    gui_double_reset();
    g_work_fail_alloc_after = 1;
    float* grid = nullptr;
    EXPECT_EQ(work_load_base_model(nullptr, path.c_str(), merge, &grid), 0);
    g_work_fail_alloc_after = 0;
    ASSERT_EQ(g_gui_double.boxes.size(), 1u);
    EXPECT_EQ(g_gui_double.boxes[0].text, "Memory over!");
    EXPECT_EQ(g_gui_double.boxes[0].caption, merge ? "Merge Model" : "Basic Model");
    EXPECT_EQ(grid, nullptr);
  }
  // The resampling grid of a file at another pitch.
  std::string coarse = dir_ + "c.dmf";
  write_bytes(coarse, dmf_bytes(2, 2, 2.0, 0.0, 0.0, {1, 2, 3, 4}));
  gui_double_reset();
  g_work_fail_alloc_after = 2;
  EXPECT_EQ(work_load_base_model(nullptr, coarse.c_str(), 0, nullptr), 0);
  g_work_fail_alloc_after = 0;
  ASSERT_EQ(g_gui_double.boxes.size(), 1u);
  EXPECT_EQ(g_gui_double.boxes[0].caption, "Calculation for Basic Model");
  EXPECT_EQ(g_work.base_heights, nullptr);
}

TEST_F(BaseModel, MergeKeepsTheHigherOrTheLowerSurface) {
  // Work 4 x 1 at heights 5; merge grid 7, 3, no data, below the bottom (-2 with bottom 0).
  const float merge[4] = {7, 3, NO, -2};
  struct Case {
    int direction;
    std::vector<float> want;
    double top;
  } cases[] = {{MERGE_HIGHER, {7, 5, 5, 5}, 7.0}, {MERGE_LOWER, {5, 3, 5, 5}, 5.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    work_fresh();
    g_work.keep_line_numbers = 1;
    ASSERT_TRUE(work_make_block(4, 1 + 1, 1.0, 0.0, 5.0));
    for (int i = 0; i < 8; i++) {
      g_work.attrs[i] = 0x13;
      g_work.line_numbers[i] = 9;
    }
    float grid[8] = {merge[0], merge[1], merge[2], merge[3], 5, 5, 5, 5};
    g_work.merge_heights = grid;
    work_merge_model(c.direction);
    g_work.merge_heights = nullptr;
    std::vector<float> row(g_work.heights, g_work.heights + 4);
    EXPECT_EQ(row, c.want);
    for (int i = 0; i < 4; i++) {
      bool changed = row[i] != 5.0f;
      EXPECT_EQ(g_work.attrs[i], changed ? 0 : 0x13) << i;
      EXPECT_EQ(g_work.line_numbers[i], changed ? 0 : 9) << i;
    }
    EXPECT_DOUBLE_EQ(g_work.top_z, c.top);
    EXPECT_DOUBLE_EQ(g_work.block_max[2], c.top);
    EXPECT_EQ(g_work.state, WORK_MODIFIED);
  }
}

}  // namespace
