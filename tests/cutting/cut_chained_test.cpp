// Chained steps: a step that follows the engine's previous one leaves out the cells that step
// already cut as low as it can. The same programs cut with every step chained and with none must
// give the same layers and the same step results, bit for bit, for every tool kind and move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "tests/cutting/cut_fixture.h"

namespace {

struct Move {
  double x, y, z;
  int kind;
};

struct Case {
  const char* name;
  fx::ToolSpec tool;
  std::vector<Move> moves;
  int slices;
};

struct StepSeen {
  double volume;
  int32_t cut, direction, last_direction, max_x, max_y, min_x, min_y, flags;
};

struct Outcome {
  std::vector<float> heights;
  std::vector<uint8_t> attrs;
  std::vector<int32_t> lines;
  std::vector<StepSeen> steps;
  long chained_steps = 0;
};

fx::ToolSpec tool_of(int kind, double d, double r, double side = 0.0, double height = 20.0) {
  fx::ToolSpec t;
  t.kind = kind;
  t.d = d;
  t.r = r;
  t.side_deg = side;
  t.height = height;
  t.pitch = 0.1;
  return t;
}

// A raster over a curved floor: short segments whose Z rises and falls, as a finishing program.
std::vector<Move> curved_raster(void) {
  std::vector<Move> m = {{1.0, 2.0, 12.0, CUT_MOVE_RAPID}, {1.0, 2.0, 8.6, CUT_MOVE_LINEAR}};
  for (int pass = 0; pass < 5; pass++) {
    double y = 2.0 + 0.7 * pass;
    for (int k = 0; k <= 24; k++) {
      double t = pass % 2 ? 1.0 - k / 24.0 : k / 24.0;
      double x = 1.0 + 10.0 * t;
      m.push_back({x, y, 8.6 + 0.4 * std::sin(x * 0.9) * std::cos(y * 0.7), CUT_MOVE_LINEAR});
    }
  }
  return m;
}

// Lines along each axis, diagonals, ramps down and up, a plunge, a polygon that turns like an
// arc, and moves off the grid's edge and over the top.
std::vector<Move> mixed_moves(void) {
  std::vector<Move> m = {{-2.0, 3.0, 12.0, CUT_MOVE_RAPID}, {-2.0, 3.0, 8.0, CUT_MOVE_LINEAR},
                         {6.0, 3.0, 8.0, CUT_MOVE_LINEAR},  {6.0, 9.0, 8.0, CUT_MOVE_LINEAR},
                         {11.0, 13.5, 7.2, CUT_MOVE_LINEAR}, {3.0, 10.0, 8.4, CUT_MOVE_LINEAR},
                         {3.0, 10.0, 6.5, CUT_MOVE_LINEAR}, {3.0, 1.0, 6.5, CUT_MOVE_LINEAR},
                         {8.0, 6.0, 9.5, CUT_MOVE_LINEAR},  {9.0, 6.5, 11.0, CUT_MOVE_LINEAR},
                         {7.0, 7.0, 7.9, CUT_MOVE_RAPID}};
  for (int k = 1; k <= 36; k++) {
    double a = k * 2.0 * 3.14159265358979 / 36.0;
    m.push_back({7.0 + 2.5 * std::sin(a), 7.0 - 2.5 * std::cos(a) + 2.5, 7.9 - 0.02 * k, CUT_MOVE_LINEAR});
  }
  m.push_back({14.0, 16.0, 7.0, CUT_MOVE_LINEAR});
  return m;
}

Outcome run_case(const Case& c, int chained) {
  fx::reset_engine();
  g_cut_settings.slices = c.slices;
  fx::make_grid(121, 101, 0.1, 10.0, 0, 1);
  g_work.move_pitch = 0.1;
  fx::set_tool(c.tool);
  fx::start_pool(c.slices);
  Outcome o;
  fx::place(c.moves[0].x, c.moves[0].y, c.moves[0].z + 5.0);
  for (size_t i = 0; i < c.moves.size(); i++) {
    const Move& mv = c.moves[i];
    CutStepRequest t = fx::request(g_prev_tool_position, mv.kind);
    t.executed_line = (int32_t)i + 1;
    t.lines_read = (int32_t)i + 1;
    t.feed = 1000.0;
    t.chained = chained;
    fx::move_to(mv.x, mv.y, mv.z, mv.kind, [&o](const CutStepRequest& r) {
      const CutStepResult& s = g_cut_result;
      int flags = s.hit_arbor | s.hit_taper << 1 | s.over_length << 2 | s.over_chip << 3 |
                  s.contact << 4;
      o.steps.push_back({s.volume, s.cut, s.direction, s.last_direction, s.max_x, s.max_y,
                         s.min_x, s.min_y, flags});
      o.chained_steps += r.chained;
    }, t);
  }
  fx::stop_pool();
  const WorkModel& w = g_work;
  o.heights.assign(w.heights, w.heights + w.cell_count);
  o.attrs.assign(w.attrs, w.attrs + w.cell_count);
  o.lines.assign(w.line_numbers, w.line_numbers + w.cell_count);
  return o;
}

void expect_same(const Outcome& a, const Outcome& b) {
  ASSERT_EQ(a.heights.size(), b.heights.size());
  size_t bad = 0, first = 0;
  for (size_t k = 0; k < a.heights.size(); k++) {
    bool same = std::memcmp(&a.heights[k], &b.heights[k], sizeof(float)) == 0 &&
                a.attrs[k] == b.attrs[k] && a.lines[k] == b.lines[k];
    if (!same && bad++ == 0) first = k;
  }
  EXPECT_EQ(bad, 0u) << "first differing cell " << first << ": " << a.heights[first] << " against "
                     << b.heights[first];
  ASSERT_EQ(a.steps.size(), b.steps.size());
  for (size_t i = 0; i < a.steps.size(); i++) {
    const StepSeen &p = a.steps[i], &q = b.steps[i];
    ASSERT_EQ(std::memcmp(&p.volume, &q.volume, sizeof p.volume), 0) << "step " << i;
    ASSERT_EQ(p.cut, q.cut) << "step " << i;
    ASSERT_EQ(p.direction, q.direction) << "step " << i;
    ASSERT_EQ(p.last_direction, q.last_direction) << "step " << i;
    ASSERT_EQ(p.flags, q.flags) << "step " << i;
    ASSERT_EQ(p.max_x, q.max_x) << "step " << i;
    ASSERT_EQ(p.min_y, q.min_y) << "step " << i;
  }
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ChainedSteps : public ::testing::TestWithParam<Case> {};

TEST_P(ChainedSteps, GiveTheLayersAndResultsOfWholeFootprints) {
  const Case& c = GetParam();
  g_tool_settings = DefToolSettings();
  Outcome whole = run_case(c, 0);
  Outcome chained = run_case(c, 1);
  ASSERT_GT(chained.chained_steps, 100);
  // The programs cut: a table that lowered nothing would prove nothing.
  size_t lowered = 0;
  for (float h : whole.heights) lowered += h < 10.0f;
  ASSERT_GT(lowered, 1000u);
  expect_same(chained, whole);
}

std::vector<Case> cases(void) {
  std::vector<Case> v;
  fx::ToolSpec ball6 = tool_of(TOOL_KIND_BALL, 6.0, 3.0);
  fx::ToolSpec ball1 = tool_of(TOOL_KIND_BALL, 1.0, 0.5);
  fx::ToolSpec flat = tool_of(TOOL_KIND_FLAT, 4.0, 0.0);
  fx::ToolSpec bull = tool_of(TOOL_KIND_BULL, 5.0, 1.0);
  fx::ToolSpec taper = tool_of(TOOL_KIND_TAPER_BALL, 0.0, 1.5, 10.0, 4.0);
  fx::ToolSpec vee = tool_of(TOOL_KIND_BULL, 4.0, 0.5, 30.0, 3.0);
  v.push_back({"ball_raster", ball6, curved_raster(), 0});
  v.push_back({"ball_raster_pooled", ball6, curved_raster(), 4});
  v.push_back({"small_ball_mixed", ball1, mixed_moves(), 0});
  v.push_back({"ball_mixed_pooled", ball6, mixed_moves(), 3});
  v.push_back({"flat_raster", flat, curved_raster(), 0});
  v.push_back({"flat_mixed", flat, mixed_moves(), 2});
  v.push_back({"bull_raster", bull, curved_raster(), 0});
  v.push_back({"bull_mixed", bull, mixed_moves(), 0});
  v.push_back({"taper_ball_mixed", taper, mixed_moves(), 0});
  v.push_back({"side_angle_raster", vee, curved_raster(), 0});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Tools, ChainedSteps, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The chain's guards: a step whose tool, layers or checks differ from the previous step's, or
// whose caller says something else changed the layers, visits the whole footprint.
TEST(ChainedSteps, CutWholeFootprintsWhenTheChainCannotHold) {
  fx::reset_engine();
  fx::make_grid(121, 101, 0.1, 10.0, 0, 1);
  g_work.move_pitch = 0.1;
  fx::ToolSpec ball = tool_of(TOOL_KIND_BALL, 4.0, 2.0);
  fx::set_tool(ball);
  fx::place(3.0, 5.0, 9.0);
  CutStepRequest t = fx::request(g_prev_tool_position);
  t.chained = 1;
  t.feed = 1000.0;
  auto nothing = [](const CutStepRequest&) {};
  fx::move_to(6.0, 5.0, 8.5, CUT_MOVE_LINEAR, nothing, t);
  // Material put back where the last step already cut (as an edit would between steps): the
  // next step, told that the layers changed, lowers it again under its whole footprint. (The
  // steps go slightly oblique: a level step along an axis visits only the cells ahead of its
  // start in any case.)
  size_t behind = (size_t)50 * 121 + 50;  // (5.0, 5.0), 1 mm behind the tip
  g_work.heights[behind] = 10.0f;
  t.chained = 0;
  fx::move_to(6.1, 5.02, 8.5, CUT_MOVE_LINEAR, nothing, t);
  EXPECT_LT(g_work.heights[behind], 9.0f);
  // A different tool with the chain claimed: the trace of the other tool does not apply.
  g_work.heights[behind] = 10.0f;
  fx::ToolSpec wider = tool_of(TOOL_KIND_BALL, 4.4, 2.2);
  fx::set_tool(wider);
  t.chained = 1;
  fx::move_to(6.2, 5.04, 8.5, CUT_MOVE_LINEAR, nothing, t);
  EXPECT_LT(g_work.heights[behind], 9.0f);
  // Forgetting the last step (as the high-speed kernel and the hand tools do) breaks it too.
  g_work.heights[behind] = 10.0f;
  cut_forget_last_step();
  fx::move_to(6.3, 5.06, 8.5, CUT_MOVE_LINEAR, nothing, t);
  EXPECT_LT(g_work.heights[behind], 9.0f);
  // And the chain itself, when it holds, leaves that cell alone: it lies behind the tool, where
  // the previous step's surface was lower than this one's.
  g_work.heights[behind] = 10.0f;
  fx::move_to(6.4, 5.08, 8.5, CUT_MOVE_LINEAR, nothing, t);
  EXPECT_EQ(g_work.heights[behind], 10.0f);
}

}  // namespace
