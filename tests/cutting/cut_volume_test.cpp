// Removed volume of whole cuts against closed forms and against the grid's own loss.
#include <gtest/gtest.h>

#include "tests/cutting/cut_fixture.h"

namespace {

// Cuts plunges and slots into a flat grid and checks the volume and torque the engine reports. The
// parameterised test adds up g_cut_result.volume over the steps of each move and compares the
// total with a formula and with the height lost by the grid. Engine state is global, so each test
// resets it before choosing settings, grid and tool.
struct VolumeCase {
  const char* name;
  int kind;
  double d, r;
  double depth;
  double length;  // slot length along X after the plunge (0: a drilled hole)
  double expected;
};

// Cross-section of a groove cut d deep by a ball of radius R: circular sector minus triangle. R =
// 5, d = 2 gives 25 * acos(0.6) - 3 * 4, about 11.18.
double segment_area(double R, double d) {
  return R * R * std::acos((R - d) / R) - (R - d) * std::sqrt(2.0 * R * d - d * d);
}

double cap_volume(double R, double d) { return fx::PI * d * d * (3.0 * R - d) / 3.0; }

class CutVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(CutVolume, MatchesClosedFormAndGridLoss) {
  const VolumeCase& c = GetParam();
  fx::reset_engine();
  g_tool_settings.optimise_output_run = 1;  // volume is summed
  // Spans 60 by 40, so the longest slot, X 10 to 50 and Y 15 to 25 with the tool radius, stays
  // inside and loses no volume at an edge.
  ASSERT_TRUE(fx::make_grid(601, 401, 0.1, 0.0));
  fx::ToolSpec s;
  s.kind = c.kind;
  s.d = c.d;
  s.r = c.r;
  fx::set_tool(s);
  double total = 0.0;
  CutStepRequest t = fx::request(g_prev_tool_position);
  auto sum = [&](const CutStepRequest&) { total += g_cut_result.volume; };
  fx::place(15.0, 20.0, 3.0);
  fx::move_to(15.0, 20.0, -c.depth, CUT_MOVE_LINEAR, sum, t);
  if (c.length > 0.0) fx::move_to(15.0 + c.length, 20.0, -c.depth, CUT_MOVE_LINEAR, sum, t);
  EXPECT_NEAR(total, c.expected, c.expected * 0.01) << c.name;
  // Far tighter than the 1 % above: cells only approximate the round outline, but both sums here
  // count the same cells.
  EXPECT_NEAR(total, fx::grid_loss(0.0), 1e-9 * total) << c.name;
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
}

const double R5 = 5.0;
// A slot's two round ends together make one whole disc or cap, hence the single end term beside
// length times cross-section.
INSTANTIATE_TEST_SUITE_P(
    Forms, CutVolume,
    ::testing::Values(
        VolumeCase{"flat slot", TOOL_KIND_FLAT, 10.0, 0.0, 2.0, 30.0,
                   2.0 * (2.0 * R5 * 30.0 + fx::PI * R5 * R5)},
        VolumeCase{"ball groove", TOOL_KIND_BALL, 10.0, 5.0, 2.0, 30.0,
                   segment_area(R5, 2.0) * 30.0 + cap_volume(R5, 2.0)},
        VolumeCase{"drilled hole", TOOL_KIND_FLAT, 6.0, 0.0, 3.0, 0.0, fx::PI * 9.0 * 3.0},
        VolumeCase{"ball plunge", TOOL_KIND_BALL, 10.0, 5.0, 2.0, 0.0, cap_volume(R5, 2.0)}));

TEST(CutVolume, AccumulatedOnlyWithOptimisedOutputOrLoadLimit) {
  fx::reset_engine();
  ASSERT_TRUE(fx::make_grid(101, 101, 0.1, 0.0));
  fx::ToolSpec s;
  fx::set_tool(s);
  fx::place(5.0, 5.0, 1.0);
  fx::move_to(5.0, 5.0, -1.0);
  EXPECT_EQ(g_cut_result.cut, 1);
  EXPECT_EQ(g_cut_result.volume, 0.0);
  EXPECT_EQ(g_cut_result.torque, 0.0);
}

TEST(CutVolume, TorqueWeighsEachCellByItsRadius) {
  fx::reset_engine();
  g_tool_settings.optimise_output_run = 1;
  g_cut_settings.run.torque = 1;
  ASSERT_TRUE(fx::make_grid(201, 201, 0.05, 0.0));
  fx::ToolSpec s;
  s.kind = TOOL_KIND_FLAT;
  s.d = 4.0;
  s.r = 0.0;
  s.pitch = 0.05;
  fx::set_tool(s);
  // Starting on the surface lets a single step take the full depth, so its result needs no
  // summing.
  fx::place(5.0, 5.0, 0.0);
  double pos[3] = {5.0, 5.0, -1.0};
  CutStepRequest r = fx::request(pos);
  fx::step(&r);
  // A flat disc of radius 2, depth 1: torque = depth * integral of r dA = 2 pi R^3 / 3.
  EXPECT_NEAR(g_cut_result.volume, fx::PI * 4.0, fx::PI * 4.0 * 0.01);
  EXPECT_NEAR(g_cut_result.torque, 2.0 * fx::PI * 8.0 / 3.0, 2.0 * fx::PI * 8.0 / 3.0 * 0.01);
}

}  // namespace
