// cycle_repeat_test.cpp - canned-cycle repeats (L, K) follow the incremental mode of the block
// that carries them: a row of holes drilled from its first hole by "G91 X.480 L6" under a cycle
// given in G90, traced in process and by the nc_trace program.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nc/nc_support.h"

namespace {

struct Hole {
  double x, y;
};

// The holes of a trace: the feed moves that end at the bottom, in order.
std::vector<Hole> holes_of(const TraceResult& r, double bottom) {
  std::vector<Hole> h;
  for (const TracedMove& m : r.moves)
    if (m.kind == "LINE" && std::fabs(m.end[2] - bottom) < 1e-9) h.push_back({m.end[0], m.end[1]});
  return h;
}

// tests/data/nc/cycle_repeat.nc: G81 at (1, 1) in G90, then "G91 X.480 L6" (six holes further
// right), then a hole at Y1.5 in G90 and "G91 X-.480 L6" (six holes back to the left).
std::vector<Hole> grid_holes(void) {
  std::vector<Hole> h;
  for (int k = 0; k <= 6; k++) h.push_back({1.0 + 0.48 * k, 1.0});
  for (int k = 0; k <= 6; k++) h.push_back({1.0 + 0.48 * 6 - 0.48 * k, 1.5});
  return h;
}

void expect_holes(const std::vector<Hole>& want, const TraceResult& r) {
  ASSERT_EQ("END", r.last) << r.text;
  std::vector<Hole> got = holes_of(r, -2.0);
  ASSERT_EQ(want.size(), got.size()) << r.text;
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_NEAR(want[i].x, got[i].x, 1e-9) << "hole " << i << "\n" << r.text;
    EXPECT_NEAR(want[i].y, got[i].y, 1e-9) << "hole " << i << "\n" << r.text;
  }
}

TEST(NcCycleRepeat, AnIncrementalBlockRepeatsACycleGivenInAbsolute) {
  ASSERT_TRUE(load_nc_controller("normal.CTL"));
  double start[3] = {0, 0, 10};
  expect_holes(grid_holes(), trace_program_file(test_data("nc/cycle_repeat.nc"), start));
}

// The table: what one block with a repeat count drills after the cycle block, by the modes of
// the two blocks. The levels stay those of the cycle's own block (R1 and Z-2 absolute there,
// R-9 and Z-3 relative to the start at 10 and to R there).
TEST(NcCycleRepeat, TheRepeatFollowsTheModeOfItsOwnBlock) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<Hole> holes;
  } cases[] = {
      {"G90 cycle, G91 L3", "G90 G98 G81 X1. Y1. Z-2. R1. F100.\nG91 X2. L3\nG80\nM30\n",
       {{1, 1}, {3, 1}, {5, 1}, {7, 1}}},
      {"G90 cycle, G91 K3", "G90 G98 G81 X1. Y1. Z-2. R1. F100.\nG91 Y2. K3\nG80\nM30\n",
       {{1, 1}, {1, 3}, {1, 5}, {1, 7}}},
      {"G90 cycle, G90 L3: one hole", "G90 G98 G81 X1. Y1. Z-2. R1. F100.\nX4. L3\nG80\nM30\n",
       {{1, 1}, {4, 1}}},
      {"G91 cycle with L3", "G91 G98 G81 X2. Y1. Z-3. R-9. L3 F100.\nG80\nM30\n",
       {{2, 1}, {4, 2}, {6, 3}}},
      {"G91 cycle, G90 L3: one hole", "G91 G98 G81 X2. Y1. Z-3. R-9. F100.\nG90 X5. L3\nG80\nM30\n",
       {{2, 1}, {5, 1}}},
  };
  ASSERT_TRUE(load_nc_controller("normal.CTL"));
  double start[3] = {0, 0, 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_holes(c.holes, trace_text(c.program, start));
  }
}

#ifndef _WIN32
TEST(NcCycleRepeat, NcTraceDrillsEveryHoleOfTheGrid) {
  int status = -1;
  TraceResult r = run_nc_trace({"-c", test_data("nc/normal.CTL"), "-p", "0,0,10", test_data("nc/cycle_repeat.nc")}, &status);
  EXPECT_EQ(0, status) << r.text;
  expect_holes(grid_holes(), r);
}
#endif

}  // namespace
