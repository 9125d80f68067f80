// Tests of the work model grid: pitch choice, allocation with reuse, share mode, estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "shell/os.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

struct PitchCase {
  int auto_pitch;
  double sx, sy, requested, minimum;
  int32_t limit;
  double expected;
};

TEST(WorkPitch, ChoosesFromTableMinimumAndManual) {
  const PitchCase cases[] = {
      {1, 100, 100, 3.0, 0.001, 20000, 1.0},    // 0.5 gives 201*201 > 20000, 1.0 gives 101*101
      {1, 100, 100, 3.0, 0.001, 40401, 0.5},    // the limit itself still fits
      {1, 1e6, 1e6, 3.0, 0.001, 20000, 3.0},    // nothing fits: requested pitch kept
      {1, 1e6, 1e6, 3.0, 4.0, 20000, 4.0},      // ... then raised to the minimum
      {1, 0.5, 0.5, 3.0, 0.001, 20000, 0.005},  // 0.002 gives 251*251, 0.005 101*101
      {0, 100, 100, 0.0005, 0.001, 20000, 0.0005},  // manual pitch ignores the minimum
  };
  for (const PitchCase& c : cases) {
    work_fresh();
    g_work.auto_pitch = c.auto_pitch;
    g_work.block_max[0] = c.sx;
    g_work.block_max[1] = c.sy;
    g_work.requested_pitch = c.requested;
    g_work.minimum_pitch = c.minimum;
    g_work.auto_cell_limit = c.limit;
    work_choose_pitch();
    EXPECT_EQ(g_work.pitch, c.expected) << c.sx << " limit " << c.limit;
  }
}

TEST(WorkPitch, MovePitchFollowsRatioOnlyWhenAutomatic) {
  work_fresh();
  g_work.requested_pitch = 2.0;
  g_work.move_pitch = 7.0;
  g_work.move_pitch_ratio = 0.5;
  work_choose_pitch();
  EXPECT_EQ(g_work.move_pitch, 7.0);
  g_work.auto_move_pitch = 1;
  work_choose_pitch();
  EXPECT_EQ(g_work.move_pitch, 1.0);
}

TEST(WorkPitch, NodeCountRule) {
  EXPECT_EQ(work_grid_nodes(100.0, 1.0), 101);
  EXPECT_EQ(work_grid_nodes(0.5, 1.0), 2);   // never below 2
  EXPECT_EQ(work_grid_nodes(0.4, 0.1), 5);   // 4 + 1.5 truncates to 5
  EXPECT_EQ(work_grid_nodes(1e12, 0.001), INT32_MAX);
}

TEST(WorkMemory, EstimateFollowsDataLevel) {
  work_fresh();
  EXPECT_EQ(work_grid_memory_bytes(), 0u);
  ASSERT_TRUE(work_make_block(101, 101, 1.0, 0, 10));
  // 9c + 8m + 12nx + 8ny + 8*300 + 56 + 5c + 4c, c = 10201, m = 101
  EXPECT_EQ(work_grid_memory_bytes(), 188902u);
  g_work.keep_backup = 0;
  g_work.keep_line_numbers = 0;
  EXPECT_EQ(work_grid_memory_bytes(), 97093u);
  ASSERT_TRUE(work_alloc_base_grid());
  EXPECT_EQ(work_grid_memory_bytes(), 97093u + 4 * 10201u);
  work_free_base_grid();
  work_free_grid();
  EXPECT_EQ(work_grid_memory_bytes(), 0u);
}

TEST(WorkMemory, FitsRefusesOverflowAndOversize) {
  work_fresh();
  EXPECT_TRUE(work_grid_fits(2, 2));
  EXPECT_TRUE(work_grid_fits(1000, 1000));
  EXPECT_FALSE(work_grid_fits(70000, 70000));  // cell count beyond 32 bits
  EXPECT_FALSE(work_grid_fits(65535, 65535));  // fits 32 bits, not the memory of the product
  EXPECT_FALSE(work_grid_fits(0, 10));
}

// Allocations made by one work_alloc_grid, counted through the failure hook.
static int count_allocations(int32_t nx, int32_t ny) {
  g_work_fail_alloc_after = 1000000;
  g_work.nx = nx;
  g_work.ny = ny;
  int ok = work_alloc_grid(1);
  int n = 1000000 - g_work_fail_alloc_after;
  g_work_fail_alloc_after = 0;
  EXPECT_EQ(ok, 1);
  g_work.allocated = 1;
  return n;
}

TEST(WorkAlloc, ReusesLayersByPreviousModelSize) {
  work_fresh();
  EXPECT_EQ(count_allocations(100, 100), 11);  // span, coords, 3 + 2 + 1 cell layers, 2 rows, column
  EXPECT_EQ(count_allocations(90, 90), 0);     // smaller in every way: nothing
  EXPECT_EQ(g_work.alloc_nx, 90);
  EXPECT_EQ(count_allocations(100, 100), 10);  // larger again: cell layers, rows, column, coords
  EXPECT_EQ(count_allocations(120, 50), 3);    // wider, fewer cells: file_row, row scratch, coords
  EXPECT_EQ(count_allocations(400, 10), 4);    // wider than 300: also the span scratch
  EXPECT_GE(g_work.cap_cells, 4000u);
  work_free_grid();
}

TEST(WorkAlloc, FailureLeavesNoModelAtEveryStep) {
  for (int step = 1; step <= 11; step++) {
    work_fresh();
    ASSERT_TRUE(work_make_block(20, 30, 1.0, 0, 5));
    g_work_fail_alloc_after = step;
    g_work.nx = 301;  // grows everything, the span scratch too
    g_work.ny = 300;
    EXPECT_EQ(work_alloc_grid(1), 0) << step;
    g_work_fail_alloc_after = 0;
    EXPECT_EQ(g_work.state, WORK_NONE);
    EXPECT_EQ(g_work.allocated, 0);
    EXPECT_EQ(g_work.nx, 0);
    EXPECT_EQ(g_work.cell_count, 0u);
    EXPECT_EQ(g_work.heights, nullptr);
    EXPECT_EQ(g_work.primary_heights, nullptr);
    EXPECT_EQ(g_work.file_row, nullptr);
    EXPECT_EQ(g_work.view_span_scratch, nullptr);
  }
}

TEST(WorkAlloc, RefusesCellCountBeyond32Bits) {
  work_fresh();
  g_work.nx = 70000;
  g_work.ny = 70000;
  EXPECT_EQ(work_alloc_grid(0), 0);
  EXPECT_EQ(g_work.heights, nullptr);
}

TEST(WorkAlloc, DataLevelDecidesOptionalLayers) {
  const struct {
    int backup, lines;
  } levels[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (auto l : levels) {
    work_fresh();
    g_work.keep_backup = l.backup;
    g_work.keep_line_numbers = l.lines;
    ASSERT_TRUE(work_make_block(4, 3, 0.5, -1, 2));
    EXPECT_EQ(g_work.other_heights != nullptr, l.backup != 0);
    EXPECT_EQ(g_work.other_attrs != nullptr, l.backup != 0);
    EXPECT_EQ(g_work.line_numbers != nullptr, l.lines != 0);
    EXPECT_EQ(g_work.heights, g_work.primary_heights);
    EXPECT_EQ(work_other_heights(), l.backup ? g_work.other_heights : nullptr);
    for (int i = 0; i < 4; i++) EXPECT_EQ(g_work.coord_table[i], i * 0.5);
    work_free_grid();
  }
}

TEST(WorkReset, NewBlockIsUniformAtTopAndCleared) {
  work_fresh();
  ASSERT_TRUE(work_make_block(5, 4, 1.0, -3.0, 12.25));
  EXPECT_EQ(g_work.state, WORK_UNIFORM);
  EXPECT_EQ(g_work.file_bottom_z, -3.0);
  for (uint32_t i = 0; i < g_work.cell_count; i++) {
    EXPECT_EQ(g_work.heights[i], 12.25f);
    EXPECT_EQ(g_work.attrs[i], 0);
    EXPECT_EQ(g_work.line_numbers[i], 0);
  }
  // A loaded or cut model keeps its heights.
  g_work.heights[3] = 1.0f;
  g_work.state = WORK_MODIFIED;
  work_reset_heights();
  EXPECT_EQ(g_work.heights[3], 1.0f);
  g_work.line_numbers[2] = 9;
  g_work.other_attrs[1] = CELL_PAINTED;
  work_clear_line_numbers();
  work_clear_attributes();
  EXPECT_EQ(g_work.line_numbers[2], 0);
  EXPECT_EQ(g_work.other_attrs[1], 0);
  work_free_grid();
}

TEST(WorkAttr, PenBitsTable) {
  // Pen p of 1..7 is code p in bits 1..3; index 8 gives the paint mark.
  for (int p = 1; p <= 7; p++) EXPECT_EQ((WORK_PEN_BITS[p] & CELL_PEN_MASK) >> 1, p);
  EXPECT_EQ(WORK_PEN_BITS[8], CELL_PAINTED);
  EXPECT_EQ(((9 + 24) << 1) & CELL_PEN_MASK, (9 + 24) << 1);  // pen 9 fits the field via bit 6
}

static std::string unique_share_name(const char* tag) {
  char name[WORK_SHARE_NAME_SIZE];
  snprintf(name, sizeof name, "PDXT%s%u", tag, (unsigned)app_os_tick_ms() % 100000u);
  return name;
}

TEST(WorkShare, SecondMappingSeesTheSameCells) {
  work_fresh();
  std::string share = unique_share_name("a");
  g_work.share_mode = 1;
  strcpy(g_work.share_name, share.c_str());
  ASSERT_TRUE(work_make_block(10, 8, 1.0, 0, 4));
  EXPECT_EQ(g_work.state, WORK_MODIFIED);  // share mode never reports a uniform block
  g_work.heights[17] = 2.5f;
  g_work.attrs[17] = CUT_DIR_DOWN;
  g_work.line_numbers[17] = 42;
  const char* suffix[3] = {"_TOP", "_TOPC", "_TOPN"};
  const size_t sizes[3] = {4 * 80, 80, 4 * 80};
  AppSharedMemory other[3];
  for (int i = 0; i < 3; i++) {
    std::string name = share + suffix[i];
    ASSERT_TRUE(app_os_map_shared(name.c_str(), sizes[i], &other[i])) << name;
  }
  float h;
  memcpy(&h, (char*)other[0].view + 4 * 17, 4);
  EXPECT_EQ(h, 2.5f);
  EXPECT_EQ(((uint8_t*)other[1].view)[17], CUT_DIR_DOWN);
  EXPECT_EQ(((int32_t*)other[2].view)[17], 42);
  // ... and the other copy's writes reach ours.
  ((uint8_t*)other[1].view)[3] = CELL_PAINTED;
  EXPECT_EQ(g_work.attrs[3], CELL_PAINTED);
  for (auto& m : other) app_os_unmap_shared(&m);
  work_free_grid();
  EXPECT_EQ(g_work.mapping_handles[0].view, nullptr);
  EXPECT_EQ(g_work.mapping_handles[0].handle, 0);
}

TEST(WorkShare, SmallerExistingMappingIsNeverUsedPastItsEnd) {
  work_fresh();
  std::string share = unique_share_name("b");
  AppSharedMemory small;
  ASSERT_TRUE(app_os_map_shared((share + "_TOP").c_str(), 64, &small));
  g_work.share_mode = 1;
  strcpy(g_work.share_name, share.c_str());
  int ok = work_make_block(100, 100, 1.0, 0, 4);
  if (ok) {
    // The mapping was widened to the whole layer: every cell is writable.
    EXPECT_GE(g_work.mapping_handles[WORK_MAP_HEIGHTS].size, (size_t)4 * 10000);
    g_work.heights[9999] = 1.0f;
  } else {
    EXPECT_EQ(g_work.heights, nullptr);  // refused, no model
  }
  app_os_unmap_shared(&small);
  work_free_grid();
}

}  // namespace
