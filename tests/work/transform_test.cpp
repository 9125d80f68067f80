// Tests of rotation, mirroring, moving and flipping of the work model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch.h"
#include "work/backup.h"
#include "work/dmf.h"
#include "work/transform.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

// A 3 x 2 block of pitch 1 at (0, 0) with heights 1..6 in row order, attribute bytes that carry
// pens 1 to 15 (pen 9 sets bit 6) and cut directions, and line numbers 101..106.
const CellAttr kAttrs[6] = {0x03, 0x0E | CUT_DIR_UP, 0x42 | CELL_PAINTED, 0x5E,
                            CUT_DIR_DOWN, 0x44 | CUT_DIR_VERTICAL};

// Builds the shared starting model. The ASSERT inside returns only from this helper, so after a
// failed block a calling test still runs on. keep_backup is set before the block is made, so the
// block is created under that setting.
void make_3x2(int keep_backup) {
  work_fresh();
  g_work.keep_backup = keep_backup;
  ASSERT_TRUE(work_make_block(3, 2, 1.0, 0.0, 10.0));
  for (int i = 0; i < 6; i++) {
    g_work.heights[i] = (float)(i + 1);
    g_work.attrs[i] = kAttrs[i];
    g_work.line_numbers[i] = 101 + i;
  }
  // The cells above are written straight into g_work, so the state is set by hand to match.
  g_work.state = WORK_MODIFIED;
}

std::vector<float> heights(void) {
  return std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count);
}
// Widened to int so that the result compares directly with the int vectors the tests build from
// kAttrs.
std::vector<int> attrs(void) { return std::vector<int>(g_work.attrs, g_work.attrs + g_work.cell_count); }

// Positions turn about the coordinate origin, not the block's centre, so the limits move too.
// TURN_CCW_90 takes (x, y) to (-y, x): nodes with x 0..2 and y 0..1 land on x -1..0 and y 0..2.
// New cell 0 at (-1, 0) therefore comes from old (0, 1), which is cell 3, the first entry of its
// list.
TEST(WorkRotateMirror, EachChoiceOnA3x2Block) {
  const struct {
    int choice;
    int nx, ny;
    double ox, oy, mx, my;
    std::vector<int> from;  // new cell k holds old cell from[k]
  } cases[] = {
      // First source row (cells 0, 1, 2) ends up as the last column, read upward.
      {TURN_CCW_90, 2, 3, -1, 0, 0, 2, {3, 0, 4, 1, 5, 2}},
      {TURN_180, 3, 2, -2, -1, 0, 0, {5, 4, 3, 2, 1, 0}},
      {TURN_CW_90, 2, 3, 0, -2, 1, 0, {2, 5, 1, 4, 0, 3}},
      {MIRROR_X, 3, 2, -2, 0, 0, 1, {2, 1, 0, 5, 4, 3}},
      {MIRROR_Y, 3, 2, 0, -1, 2, 0, {3, 4, 5, 0, 1, 2}},
  };
  // Both settings must give the same cells; only with a backup can the edit also be undone, which
  // the end of the loop checks.
  for (int keep : {1, 0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "choice " << c.choice << " backup " << keep);
      make_3x2(keep);
      std::vector<float> h0 = heights();
      g_rotate_choice = c.choice;
      ASSERT_EQ(work_rotate_mirror(), WORK_EDIT_OK);
      EXPECT_EQ(g_work.nx, c.nx);
      EXPECT_EQ(g_work.ny, c.ny);
      EXPECT_EQ(g_work.last_ix, c.nx - 1);
      EXPECT_EQ(g_work.last_iy, c.ny - 1);
      EXPECT_EQ(g_work.cell_count, 6u);
      EXPECT_DOUBLE_EQ(g_work.origin_x, c.ox);
      EXPECT_DOUBLE_EQ(g_work.origin_y, c.oy);
      EXPECT_DOUBLE_EQ(g_work.max_x, c.mx);
      EXPECT_DOUBLE_EQ(g_work.max_y, c.my);
      // The block limits have to follow the grid's new limits, not stay at the old ones.
      EXPECT_DOUBLE_EQ(g_work.block_min[0], c.ox);
      EXPECT_DOUBLE_EQ(g_work.block_max[1], c.my);
      for (int k = 0; k < 6; k++) {
        // Old cell n was given height n + 1, so the height alone tells which cell arrived here.
        EXPECT_EQ(g_work.heights[k], (float)(c.from[k] + 1)) << k;
        EXPECT_EQ(g_work.attrs[k], kAttrs[c.from[k]]) << k;  // pens 8-15 too
        // A turn or mirror clears the line numbers, whereas a move keeps them.
        EXPECT_EQ(g_work.line_numbers[k], 0) << k;
      }
      EXPECT_DOUBLE_EQ(g_work.top_z, 10.0);
      if (keep) {
        work_restore_backup();
        EXPECT_EQ(heights(), h0);
        EXPECT_EQ(g_work.nx, 3);
        EXPECT_DOUBLE_EQ(g_work.origin_x, 0.0);
        EXPECT_DOUBLE_EQ(g_work.max_y, 1.0);
      }
    }
  }
}

// The 5 x 3 grid is not square and lies off the origin, so a quarter turn that forgot to swap the
// sides or shift the limits could not come back to 10..12 by 20..21. The heights are multiples of
// 0.25, exact in float, so they can be compared for equality.
TEST(WorkRotateMirror, RepeatedTurnsReturnTheStart) {
  const struct {
    int choice, times;
  } cases[] = {{TURN_CCW_90, 4}, {TURN_CW_90, 4}, {TURN_180, 2}, {MIRROR_X, 2}, {MIRROR_Y, 2}};
  for (auto c : cases) {
    work_fresh();
    ASSERT_TRUE(work_make_block(5, 3, 0.5, -2.0, 4.0, 10.0, 20.0));
    for (uint32_t i = 0; i < g_work.cell_count; i++) g_work.heights[i] = (float)(i * 0.25);
    std::vector<float> h0 = heights();
    g_rotate_choice = c.choice;
    for (int t = 0; t < c.times; t++) ASSERT_EQ(work_rotate_mirror(), WORK_EDIT_OK);
    EXPECT_EQ(heights(), h0) << c.choice;
    EXPECT_DOUBLE_EQ(g_work.origin_x, 10.0) << c.choice;
    EXPECT_DOUBLE_EQ(g_work.origin_y, 20.0) << c.choice;
    EXPECT_DOUBLE_EQ(g_work.max_x, 12.0) << c.choice;
    EXPECT_DOUBLE_EQ(g_work.max_y, 21.0) << c.choice;
    EXPECT_EQ(g_work.nx, 5);
  }
}

TEST(WorkRotateMirror, MirrorXOfA100mmBlock) {
  work_fresh();
  ASSERT_TRUE(work_make_block(11, 2, 10.0, 0.0, 5.0));
  // Index 10 is the last column of row 0: 10 steps of pitch 10. Mirroring turns X = 100 into -100,
  // the new lowest X, hence column 0.
  g_work.heights[10] = 1.0f;  // column at X = 100
  g_rotate_choice = MIRROR_X;
  ASSERT_EQ(work_rotate_mirror(), WORK_EDIT_OK);
  EXPECT_DOUBLE_EQ(g_work.origin_x, -100.0);
  EXPECT_DOUBLE_EQ(g_work.max_x, 0.0);
  EXPECT_EQ(g_work.heights[0], 1.0f);  // now at X = -100
}

TEST(WorkEdits, RefusedWithoutModelOrWithBadChoice) {
  work_fresh();
  // A valid choice, so that the refusals below can come only from the missing model.
  g_rotate_choice = TURN_CCW_90;
  EXPECT_EQ(work_rotate_mirror(), WORK_EDIT_NO_MODEL);
  EXPECT_EQ(work_move(), WORK_EDIT_NO_MODEL);
  EXPECT_EQ(work_flip_press(1), WORK_EDIT_NO_MODEL);
  make_3x2(1);
  std::string before = work_fingerprint();
  g_rotate_choice = 6;
  EXPECT_EQ(work_rotate_mirror(), WORK_EDIT_BAD_CHOICE);
  EXPECT_EQ(work_flip_press(3), WORK_EDIT_BAD_CHOICE);
  // A refused edit must leave the model as it was.
  EXPECT_EQ(work_fingerprint(), before);
  EXPECT_STRNE(work_edit_result_text(WORK_EDIT_BAD_CHOICE), "");
}

TEST(WorkEdits, BackupKeptButOtherSideMissingIsRefused) {
  make_3x2(1);
  // The buffer is only hidden, and its pointer is put back at the end. The checks between are
  // EXPECT, which do not return, so a failed one cannot skip that step.
  float* other = g_work.other_heights;
  g_work.other_heights = nullptr;
  g_rotate_choice = TURN_180;
  EXPECT_EQ(work_rotate_mirror(), WORK_EDIT_NO_MODEL);
  EXPECT_EQ(work_flip_press(1), WORK_EDIT_NO_MODEL);
  EXPECT_EQ(work_move(), WORK_EDIT_NO_MODEL);
  g_work.other_heights = other;
}

TEST(WorkEdits, FailedScratchAllocationLeavesTheModelSaveable) {
  for (int edit = 0; edit < 2; edit++) {
    for (int fail = 1; fail <= 2; fail++) {
      make_3x2(0);  // no backup copy: the edits need temporary buffers
      std::string before = work_fingerprint();
      // Armed only once the block exists and cleared straight after the edit, with the result held
      // in r, so neither building the block nor writing the file runs with it on.
      g_work_fail_alloc_after = fail;
      g_rotate_choice = TURN_CCW_90;
      int r = edit == 0 ? work_rotate_mirror() : work_flip_press(1);
      g_work_fail_alloc_after = 0;
      EXPECT_EQ(r, WORK_EDIT_NO_MEMORY) << edit << " " << fail;
      EXPECT_EQ(work_fingerprint(), before);
      EXPECT_EQ(g_work.line_numbers[0], 101);
      std::string path = scratch_dir() + "edit_nomem.dmf";
      EXPECT_EQ(work_write_dmf(path.c_str()), 1);
    }
  }
}

TEST(WorkMove, ByShiftAndToPosition) {
  make_3x2(1);
  g_work.bottom_z = g_work.file_bottom_z = 0.0;
  // The first field picks the mode: 1 adds the first triple as a shift, 0 moves to the second
  // triple as a position.
  g_move = MoveSettings{1, {2.0, -3.0, 5.0}, {0, 0, 0}};
  ASSERT_EQ(work_move(), WORK_EDIT_OK);
  for (int i = 0; i < 6; i++) EXPECT_EQ(g_work.heights[i], (float)(i + 6));
  EXPECT_DOUBLE_EQ(g_work.top_z, 15.0);
  EXPECT_DOUBLE_EQ(g_work.bottom_z, 5.0);
  EXPECT_DOUBLE_EQ(g_work.file_bottom_z, 5.0);
  EXPECT_DOUBLE_EQ(g_work.origin_x, 2.0);
  EXPECT_DOUBLE_EQ(g_work.origin_y, -3.0);
  EXPECT_DOUBLE_EQ(g_work.max_x, 4.0);
  EXPECT_DOUBLE_EQ(g_work.max_y, -2.0);
  EXPECT_DOUBLE_EQ(g_work.block_max[2], 15.0);
  EXPECT_EQ(attrs(), std::vector<int>(kAttrs, kAttrs + 6));
  EXPECT_EQ(g_work.line_numbers[3], 104);  // line numbers stay

  // To a position: the Z shift is measured from the file bottom (5 now).
  g_move = MoveSettings{0, {0, 0, 0}, {-7.5, 1.25, -1.0}};
  // The Z shift is -1 - 5 = -6, so the top goes from 15 to 9 and heights i + 6 become i.
  ASSERT_EQ(work_move(), WORK_EDIT_OK);
  EXPECT_DOUBLE_EQ(g_work.origin_x, -7.5);
  EXPECT_DOUBLE_EQ(g_work.origin_y, 1.25);
  EXPECT_DOUBLE_EQ(g_work.bottom_z, -1.0);
  EXPECT_DOUBLE_EQ(g_work.file_bottom_z, -1.0);
  EXPECT_DOUBLE_EQ(g_work.top_z, 9.0);
  EXPECT_DOUBLE_EQ(g_work.block_min[0], -7.5);
  EXPECT_DOUBLE_EQ(g_work.max_x, -5.5);
  for (int i = 0; i < 6; i++) EXPECT_EQ(g_work.heights[i], (float)i);

  // Undo gives the model before the last move.
  work_restore_backup();
  EXPECT_DOUBLE_EQ(g_work.origin_x, 2.0);
  for (int i = 0; i < 6; i++) EXPECT_EQ(g_work.heights[i], (float)(i + 6));
}

// Each new height is s minus the old one. Axis 1 also reverses the columns, so the cell at index 0
// ends at index 2. With no keep flag set, all attributes are dropped.
TEST(WorkFlip, BlockTenHighTurnsOver) {
  for (int keep : {1, 0}) {
    work_fresh();
    g_work.keep_backup = keep;
    ASSERT_TRUE(work_make_block(3, 2, 1.0, 0.0, 10.0));
    g_work.heights[0] = 0.0f;  // the rest stands at 10
    g_work.attrs[0] = 0x5F;
    g_work.line_numbers[1] = 7;
    g_flip = FlipSettings{1, 0, 0, 0};
    ASSERT_EQ(work_flip_press(1), WORK_EDIT_OK);
    // s = 10 + bottom 0 + highest 10 = 20: a cell at 10 goes to 10, one at 0 to 20.
    EXPECT_EQ(heights(), (std::vector<float>{10, 10, 20, 10, 10, 10}));
    EXPECT_EQ(attrs(), std::vector<int>(6, 0));
    EXPECT_EQ(g_work.line_numbers[1], 0);
    EXPECT_DOUBLE_EQ(g_work.top_z, 20.0);
    EXPECT_DOUBLE_EQ(g_work.bottom_z, 0.0);
    if (keep) {  // written through the other side: both sides hold the flipped model
      EXPECT_EQ(std::vector<float>(work_other_heights(), work_other_heights() + 6), heights());
    }
  }
}

// Each flag keeps its own bits and the kept groups add up. Old cell 3, 0x5E, arrives in cell 0 as
// 0x4E with the pen flag, 0x10 with the cut direction flag and 0x00 with the painted flag; all
// three together give 0x5E again. Cut directions are carried over unchanged, not mirrored.
TEST(WorkFlip, KeptMarksAndAxisY) {
  const struct {
    FlipSettings f;
    CellAttr expect[6];  // of kAttrs after a flip along Y: rows exchange
  } cases[] = {
      {{2, 0, 1, 0}, {0x5E & 0x4E, 0x00, 0x44, 0x02, 0x0E, 0x42}},  // pens 1-15 stay whole
      {{2, 0, 0, 1}, {0x10, 0x20, 0x30, 0x00, 0x10, 0x00}},
      {{2, 1, 0, 0}, {0x00, 0x00, 0x00, 0x01, 0x00, 0x01}},
      {{2, 1, 1, 1}, {0x5E, 0x20, 0x74, 0x03, 0x1E, 0x43}},
  };
  for (const auto& c : cases) {
    make_3x2(1);
    g_flip = c.f;
    ASSERT_EQ(work_flip_press(g_flip.mirror_axis), WORK_EDIT_OK);
    for (int k = 0; k < 6; k++) EXPECT_EQ(g_work.attrs[k], c.expect[k]) << k;
    // Row 0 now holds old row 1 turned over: s = 10 + 0 + 6 = 16.
    EXPECT_EQ(g_work.heights[0], 12.0f);
    // Old cell 2, of height 3, arrives here: 16 - 3 = 13.
    EXPECT_EQ(g_work.heights[5], 13.0f);
  }
}

}  // namespace
