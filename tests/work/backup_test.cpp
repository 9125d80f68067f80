// Tests of the backup copy, the undo exchange and the removed volume.
#include <gtest/gtest.h>

#include "work/backup.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

TEST(WorkVolume, HandComputedVolumes) {
  // 4 x 4 cells of pitch 2: cell area 4, edge weight 1/2, corner weight 1/4.
  const struct {
    int ix, iy;
    float dz;
    double volume;
  } cases[] = {
      {1, 1, -1.0f, -4.0},  // interior
      {0, 0, -1.0f, -1.0},  // corner
      {3, 2, -1.0f, -2.0},  // edge
      {2, 2, 0.5f, 2.0},    // added material is positive
      {1, 2, 0.0f, 0.0},    // unchanged
  };
  for (auto c : cases) {
    work_fresh();
    ASSERT_TRUE(work_make_block(4, 4, 2.0, 0.0, 10.0));
    work_save_backup();
    // Heights are stored row by row, so with nx = 4 cell (3, 2) is index 2 * 4 + 3 = 11.
    g_work.heights[c.iy * 4 + c.ix] += c.dz;
    // The expected value is dz * cell area * weight, for example -1 * 4 * 1/2 = -2 on the edge.
    EXPECT_DOUBLE_EQ(work_removed_volume(), c.volume) << c.ix << "," << c.iy;
    EXPECT_DOUBLE_EQ(g_removed_volume, c.volume);
  }
}

TEST(WorkVolume, WholeSurfaceLoweredGivesBlockArea) {
  work_fresh();
  ASSERT_TRUE(work_make_block(11, 6, 1.0, 0.0, 10.0));  // 10 x 5 mm
  work_save_backup();
  for (uint32_t i = 0; i < g_work.cell_count; i++) g_work.heights[i] -= 2.0f;
  // The 11 x 6 nodes weigh 36 interior + 26 / 2 on edges + 4 / 4 at corners = 50 cells of area 1,
  // so lowering by 2 removes 100.
  EXPECT_DOUBLE_EQ(work_removed_volume(), -100.0);
}

TEST(WorkUndo, TwiceReturnsIncludingSizePitchAndToolPosition) {
  double position[3] = {1, 2, 3}, offset[3] = {0, 0, -5};
  // The backup reads and writes the tool position through these pointers to locals, so they are
  // unbound before the test returns.
  work_bind_backup_position(position, offset);
  work_fresh();
  ASSERT_TRUE(work_make_block(6, 4, 1.0, 0.0, 5.0));
  g_work.heights[7] = 1.0f;
  g_work.attrs[7] = CUT_DIR_UP;
  g_work.state = WORK_MODIFIED;
  g_work.paint_state = PAINT_MIXED;
  work_save_backup();
  // A thinned model: coarser, smaller, moved tool.
  g_work.nx = 3, g_work.ny = 2, g_work.cell_count = 6, g_work.pitch = 2.0;
  g_work.last_ix = 2, g_work.last_iy = 1;
  g_work.top_z = 4.0;
  g_work.heights[0] = 4.0f;
  g_work.paint_state = PAINT_NONE;
  position[0] = 50;
  g_work.line_numbers[0] = 12;

  // Restoring exchanges the two sides, so the thinned model becomes the backup and the second call
  // can bring it back.
  work_restore_backup();
  EXPECT_EQ(g_work.nx, 6);
  EXPECT_EQ(g_work.ny, 4);
  EXPECT_EQ(g_work.cell_count, 24u);
  EXPECT_EQ(g_work.last_ix, 5);
  EXPECT_EQ(g_work.pitch, 1.0);
  EXPECT_EQ(g_work.cell_area, 1.0);
  EXPECT_EQ(g_work.top_z, 5.0);
  EXPECT_EQ(g_work.paint_state, PAINT_MIXED);
  EXPECT_EQ(position[0], 1.0);
  // The current pointers move to the other buffers; the heights are not copied back into the
  // primary ones.
  EXPECT_EQ(g_work.heights, g_work.other_heights);
  EXPECT_EQ(g_work.attrs, g_work.other_attrs);
  EXPECT_EQ(g_work.heights[7], 1.0f);
  EXPECT_EQ(g_work.heights[0], 5.0f);
  EXPECT_EQ(g_work.attrs[7], CUT_DIR_UP);
  EXPECT_EQ(g_work.line_numbers[0], 0);

  work_restore_backup();
  EXPECT_EQ(g_work.nx, 3);
  EXPECT_EQ(g_work.pitch, 2.0);
  // The test changed only the pitch, so the area 2 * 2 and the coordinate table must follow from
  // it during the exchange.
  EXPECT_EQ(g_work.cell_area, 4.0);
  EXPECT_EQ(g_work.coord_table[1], 2.0);
  EXPECT_EQ(g_work.heights, g_work.primary_heights);
  EXPECT_EQ(g_work.heights[0], 4.0f);
  EXPECT_EQ(position[0], 50.0);
  EXPECT_EQ(g_work.paint_state, PAINT_NONE);
  work_bind_backup_position(nullptr, nullptr);
}

TEST(WorkUndo, SaveCopiesTheCurrentSideWhicheverItIs) {
  work_fresh();
  ASSERT_TRUE(work_make_block(3, 3, 1.0, 0.0, 5.0));
  work_save_backup();
  g_work.heights[4] = 2.0f;
  work_restore_backup();  // the other buffers are current now
  ASSERT_EQ(g_work.heights, g_work.other_heights);
  g_work.heights[1] = 3.0f;
  work_save_backup();  // copies into the primary buffers
  EXPECT_EQ(g_work.primary_heights[1], 3.0f);
  // The 2.0 written to the primary side before the exchange is overwritten by the saved 5.0.
  EXPECT_EQ(g_work.primary_heights[4], 5.0f);
}

TEST(WorkUndo, WithoutBackupNothingChanges) {
  for (int level : {DATA_LINES_ONLY, DATA_NEITHER}) {
    work_fresh();
    g_work.keep_backup = 0;
    g_work.keep_line_numbers = level == DATA_LINES_ONLY;
    ASSERT_TRUE(work_make_block(3, 3, 1.0, 0.0, 5.0));
    g_work.heights[4] = 1.0f;
    work_save_backup();
    work_restore_backup();
    // With no second side, save and restore leave the pointer and the edit alone, and the volume
    // is 0 although a cell was lowered by 4.
    EXPECT_EQ(g_work.heights, g_work.primary_heights);
    EXPECT_EQ(g_work.heights[4], 1.0f);
    EXPECT_EQ(work_removed_volume(), 0.0);
  }
}

}  // namespace
