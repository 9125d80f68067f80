// Tests of the comparison with the base model: difference marking on heights and along the
// normal, widening of marks, and the distance from a picked cell (from memory and from the file).
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "doubles/gui_double.h"
#include "support/scratch.h"
#include "work/comparison.h"
#include "work/base_model.h"
#include "work/dmf.h"
#include "work/offset.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

const float NO = (float)NO_HEIGHT;

// A 5 x 4 block of pitch 1 at height 1 with a base grid at 1.
void make_block_with_base(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(5, 4, 1.0, 0.0, 1.0));
  ASSERT_TRUE(work_alloc_base_grid());
  for (uint32_t i = 0; i < g_work.cell_count; i++) g_work.base_heights[i] = 1.0f;
  g_work.state = WORK_MODIFIED;
  g_work_offset_link = WorkOffsetLink{0, 0, 0, nullptr};
}

std::vector<int32_t> mark(void) {
  std::vector<int32_t> mask(g_work.cell_count, 7);
  EXPECT_EQ(work_mark_base_differences(mask.data()), 0);
  return mask;
}

TEST(Comparison, HeightMarkingIsStrictAndKeepsOrClearsOldMarks) {
  for (int unmark : {1, 0}) {
    SCOPED_TRACE(unmark);
    make_block_with_base();
    g_difference = DifferenceSettings{1, 0.01, 0, 0, 1, unmark, 0.0};
    g_work.heights[0] = 1.02f;   // above by more than the margin
    g_work.heights[1] = 1.01f;   // 1.01f - 0.01 (double) is not above 1.0
    g_work.heights[2] = 0.5f;    // below: not for area 1
    g_work.base_heights[3] = NO;  // no data: neither marked nor unmarked
    g_work.attrs[3] = CELL_PAINTED;
    g_work.attrs[4] = CELL_PAINTED | CUT_DIR_UP;  // same height, marked before
    std::vector<int32_t> mask = mark();
    EXPECT_EQ(mask[0], 1);
    EXPECT_EQ(mask[1], 0);
    EXPECT_EQ(mask[2], 0);
    EXPECT_EQ(mask[5], 0) << "every other value of the mask is cleared";
    EXPECT_EQ(g_work.attrs[0], CELL_PAINTED);
    EXPECT_EQ(g_work.attrs[3], CELL_PAINTED);
    EXPECT_EQ(g_work.attrs[4], unmark ? CUT_DIR_UP : (CELL_PAINTED | CUT_DIR_UP));
    EXPECT_EQ(g_work.paint_state, PAINT_MIXED);

    // Area -1 marks the cell below.
    g_difference.area = -1;
    mask = mark();
    EXPECT_EQ(mask[2], 1);
    EXPECT_EQ(mask[0], 0);
  }
}

TEST(Comparison, PenMarksReplaceOnlyThePenFieldAndLeaveOtherPensAlone) {
  make_block_with_base();
  g_difference = DifferenceSettings{1, 0.01, 0, 1, 3, 1, 0.0};
  g_work.heights[0] = 2.0f;
  g_work.attrs[0] = 0x42 | CELL_PAINTED | CUT_DIR_DOWN;  // pen 9, painted, cut down
  g_work.attrs[1] = 0x42;                                // pen 9 where nothing differs
  g_work.attrs[2] = WORK_PEN_BITS[3];                    // pen 3 where nothing differs
  mark();
  EXPECT_EQ(g_work.attrs[0], WORK_PEN_BITS[3] | CELL_PAINTED | CUT_DIR_DOWN);
  EXPECT_EQ(g_work.attrs[1], 0x42) << "only pen 3 is taken off";
  EXPECT_EQ(g_work.attrs[2], 0);
}

TEST(Comparison, AlongTheNormalTheBaseIsOffsetByTheMargin) {
  // A flat base at 1; the margin 0.3 along the normal puts it at 1.3 everywhere.
  make_block_with_base();
  g_offset.direction = OFFSET_NORMAL;
  g_difference = DifferenceSettings{1, 0.3, 1, 0, 1, 1, 0.0};
  g_work.heights[6] = 1.4f;
  g_work.heights[7] = 1.2f;
  std::vector<int32_t> mask = mark();
  EXPECT_EQ(mask[6], 1);
  EXPECT_EQ(mask[7], 0);
  EXPECT_EQ(g_work.base_heights[6], 1.0f) << "the base itself is not changed";
}

TEST(Comparison, WideningMarksCellsWithinTheThreeDimensionalDistance) {
  make_block_with_base();
  std::vector<int32_t> mask(g_work.cell_count, 0);
  mask[1 * 5 + 2] = 1;  // source (2, 1)
  g_work.heights[1 * 5 + 1] = 2.0f;  // (1, 1): 1 across, 1 up: sqrt(2) away
  ASSERT_EQ(work_paint_near_mask(PAINT_PEN, 1.5, mask.data()), 0);
  auto painted = [](int x, int y) { return (g_work.attrs[y * 5 + x] & CELL_PAINTED) != 0; };
  EXPECT_TRUE(painted(2, 1));
  EXPECT_TRUE(painted(3, 2)) << "diagonal: sqrt(2) < 1.5";
  EXPECT_TRUE(painted(1, 1)) << "sqrt(1 + 1) < 1.5";
  EXPECT_FALSE(painted(4, 1)) << "two cells away";
  // A width below the pitch looks at the neighbours but takes none of them.
  make_block_with_base();
  mask.assign(g_work.cell_count, 0);
  mask[7] = 1;
  ASSERT_EQ(work_paint_near_mask(2, 0.5, mask.data()), 0);
  EXPECT_EQ(g_work.attrs[7], WORK_PEN_BITS[2]);
  EXPECT_EQ(g_work.attrs[8], 0);
}

TEST(Comparison, WideningMarkedCellsTakesPensByTheirLowBitsAndKeepsOtherBits) {
  make_block_with_base();
  g_work.attrs[0] = 0x42;                       // pen 9: low bits say pen 1
  g_work.attrs[1] = CUT_DIR_VERTICAL;           // a neighbour with a cut direction
  g_work.attrs[10] = WORK_PEN_BITS[1];          // pen 1
  ASSERT_EQ(work_paint_near_marked(1, 1.0), 0);
  EXPECT_EQ(g_work.attrs[1], CUT_DIR_VERTICAL | WORK_PEN_BITS[1]);
  EXPECT_EQ(g_work.attrs[5], WORK_PEN_BITS[1]) << "below the pen 9 source";
  EXPECT_EQ(g_work.attrs[0], WORK_PEN_BITS[1]) << "the source itself becomes pen 1, bit 6 cleared";
  EXPECT_EQ(g_work.attrs[15], WORK_PEN_BITS[1]);
  EXPECT_EQ(g_work.attrs[3], 0);
}

struct MeasureCase {
  const char* name;
  int32_t ix, iy;
  float work, base;
  int rc;
  double dz, dist;
  double q[3];
};

void check_measure(const MeasureCase& c, int from_file, const std::string& file) {
  SCOPED_TRACE(c.name);
  g_pick_ix = c.ix;
  g_pick_iy = c.iy;
  double dz = 9, dist = 9, P[3] = {0, 0, 0}, Q[3] = {0, 0, 0};
  int rc = from_file ? work_measure_base_distance_at_pick(file.c_str(), &dz, &dist, P, Q)
                     : work_measure_base_distance(&dz, &dist, P, Q);
  ASSERT_EQ(rc, c.rc);
  if (rc != MEASURE_DONE) return;
  EXPECT_NEAR(dz, c.dz, 1e-6);
  EXPECT_NEAR(dist, c.dist, 1e-6);
  EXPECT_DOUBLE_EQ(P[0], c.ix * 1.0);
  EXPECT_NEAR(P[2], c.base, 1e-6);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(Q[k], c.q[k], 1e-6) << k;
}

TEST(Comparison, DistanceFromThePickedCellInMemoryAndFromTheBaseFile) {
  const MeasureCase cases[] = {
      {"outside", 5, 0, 1, 1, MEASURE_NO_CELL, 0, 0, {0, 0, 0}},
      {"tiny difference", 1, 1, 1.0000005f, 1.0f, MEASURE_DONE, 0, 0, {1, 1, 1}},
      {"below a pitch", 1, 1, 1.5f, 1.0f, MEASURE_DONE, 0.5, 0.5, {1, 1, 1}},
      {"below the base", 1, 1, 0.25f, 1.0f, MEASURE_DONE, -0.75, -0.75, {1, 1, 1}},
      {"three pitches up", 2, 2, 4.0f, 1.0f, MEASURE_DONE, 3.0, 3.0, {2, 2, 1}},
  };
  const std::string dir = scratch_dir();
  for (int from_file : {0, 1}) {
    for (const MeasureCase& c : cases) {
      make_block_with_base();
      g_work.heights[c.iy * 5 + (c.ix < 5 ? c.ix : 0)] = c.work;
      std::string file = dir + "base.dmf";
      if (from_file) {
        // The base grid goes into a file of the work's grid, then out of memory.
        RawDmf d;
        d.header(5, 4, 1.0, 1.0, 0.0, 0, 0);
        for (uint32_t i = 0; i < 20; i++) d.f32(g_work.base_heights[i]);
        d.trailer_float(0.0f);
        ASSERT_TRUE(write_file(file, d.bytes));
        work_free_base_grid();
      }
      check_measure(c, from_file, file);
    }
  }
  // No base data at the picked cell.
  make_block_with_base();
  g_work.base_heights[0] = NO;
  check_measure({"no data", 0, 0, 1, 1, MEASURE_NO_BASE_DATA, 0, 0, {0, 0, 0}}, 0, "");
  // A base file of another grid: its match code in a range of its own.
  work_free_base_grid();
  RawDmf d;
  d.header(3, 4, 1.0, 1.0, 0.0, 0, 0);
  for (int i = 0; i < 12; i++) d.f32(1.0f);
  d.trailer_float(0.0f);
  ASSERT_TRUE(write_file(dir + "other.dmf", d.bytes));
  check_measure({"other size", 0, 0, 1, 1, MEASURE_FILE_MISMATCH + DMF_SIZE_DIFFERS, 0, 0, {0, 0, 0}}, 1,
                dir + "other.dmf");
  check_measure({"missing", 0, 0, 1, 1, MEASURE_FILE_MISMATCH + DMF_CANNOT_OPEN, 0, 0, {0, 0, 0}}, 1,
                dir + "none.dmf");
}

TEST(Comparison, TheDistanceSearchFindsANearerSlope) {
  // Work at 4 over (2, 2), base 1 everywhere but 3.5 at (3, 2): that point is nearer than the
  // base straight down (distance sqrt(0.25 + 1) < 3).
  make_block_with_base();
  g_work.heights[2 * 5 + 2] = 4.0f;
  g_work.base_heights[2 * 5 + 3] = 3.5f;
  g_pick_ix = 2;
  g_pick_iy = 2;
  double dz, dist, P[3], Q[3];
  ASSERT_EQ(work_measure_base_distance(&dz, &dist, P, Q), MEASURE_DONE);
  EXPECT_DOUBLE_EQ(dz, 3.0);
  EXPECT_NEAR(dist, std::sqrt(1.25), 1e-6);
  EXPECT_DOUBLE_EQ(Q[0], 3.0);
  EXPECT_DOUBLE_EQ(Q[2], 3.5);
}

#ifdef PALDEX_DIFFERENCE_CHECK
int difference_check(const std::string& source, const std::string& base, const char* margin,
                     const std::string& result) {
  std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 ") + PALDEX_DIFFERENCE_CHECK + " " + source + " " +
                    base + " " + margin + " " + result + " > " + result + ".txt 2>&1";
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The checker of the batch difference painting takes the painting this build gives and refuses
// one changed mark, an unpainted model, another margin's painting and a changed height.
TEST(Comparison, TheNativeDifferenceCheckerTellsTheNativePaintingApart) {
  std::string dir = scratch_dir();
  const std::string source = dir + "diff_source.dmf", base = dir + "diff_base.dmf";
  work_fresh();
  ASSERT_TRUE(work_make_block(6, 5, 1.0, 0.0, 3.0));
  g_work.save_level = SAVE_ATTRS;
  g_work.state = WORK_MODIFIED;  // heights of their own, not a uniform block
  for (uint32_t i = 0; i < g_work.cell_count; i++) g_work.heights[i] = 1.0f;
  ASSERT_EQ(work_write_dmf(base.c_str()), DMF_WRITE_DONE);
  g_work.heights[7] = 1.2f;   // above by less than 0.5
  g_work.heights[8] = 1.8f;   // above by more than 0.5
  g_work.heights[20] = 2.5f;  // above by more than 0.5 and 1
  g_work.attrs[3] = CUT_DIR_UP;
  ASSERT_EQ(work_write_dmf(source.c_str()), DMF_WRITE_DONE);
  // The painting as the batch does it, saved.
  auto painted = [&](double margin, const std::string& path) {
    work_fresh();
    ASSERT_EQ(work_load_dmf(source.c_str(), 0), 1);
    ASSERT_EQ(work_load_base_model(nullptr, base.c_str(), 0, nullptr), 1);
    g_difference = DifferenceSettings{1, margin, 0, 0, 1, 0, 0.0};
    mark();
    g_work.save_level = SAVE_ATTRS;
    ASSERT_EQ(work_write_dmf(path.c_str()), DMF_WRITE_DONE);
  };
  const std::string right = dir + "diff_right.dmf", other = dir + "diff_other.dmf";
  painted(0.5, right);
  EXPECT_EQ(g_work.attrs[8], CELL_PAINTED);
  EXPECT_EQ(difference_check(source, base, "+0.5", right), 0) << read_file(right + ".txt");
  painted(1.0, other);
  EXPECT_EQ(difference_check(source, base, "+0.5", other), 1) << "another margin's marks";
  EXPECT_EQ(difference_check(source, base, "+1", other), 0) << read_file(other + ".txt");
  EXPECT_EQ(difference_check(source, base, "+0.5", source), 1) << "an unpainted model";
  EXPECT_EQ(difference_check(base, base, "+0.5", base), 1) << "a painting that marks nothing";
  painted(0.5, right);
  g_work.attrs[29] ^= CELL_PAINTED;
  ASSERT_EQ(work_write_dmf(other.c_str()), DMF_WRITE_DONE);
  EXPECT_EQ(difference_check(source, base, "+0.5", other), 1) << "one mark more";
  g_work.attrs[29] ^= CELL_PAINTED;
  g_work.heights[0] -= 0.25f;
  ASSERT_EQ(work_write_dmf(other.c_str()), DMF_WRITE_DONE);
  EXPECT_EQ(difference_check(source, base, "+0.5", other), 1) << "a changed height";
  work_fresh();
}
#endif

}  // namespace
