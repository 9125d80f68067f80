// The sweep kernel against stepping on the same moves: a ball end mill D10 at pitch 0.1 mm on a
// 220 x 220 mm block, each move cut once whole by cut_sweep_move and once in steps of the move
// pitch (0.1 mm) by cut_step, as the high-speed run would otherwise step it.
//
//   BM_Sweep/c     the whole move in one kernel call
//   BM_Stepped/c   the same move stepped at the pitch
//
// Counter "oracle diff" of BM_Sweep: the largest height difference against fine stepping (steps
// of a tenth of the pitch) on the same block, beside "bound", the sagitta bound of the oracle
// test for that step length (see tests/cutting/cut_sweep_test.cpp).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/cutting/cut_fixture.h"
#include "tests/cutting/sweep_fixture.h"

namespace {

const double PITCH = 0.1;
const double TOP = 10.0;
const int CELLS = 2201;  // 220 mm

struct Case {
  const char* name;
  CutSweepMove move;
  double depth;  // deepest engagement below the top
  double arc_radius;
};

std::vector<Case> cases(void) {
  const double c[3] = {110, 110, 0};
  const double cz[3] = {110, 110, TOP - 2 + 40};
  std::vector<Case> v = {
      {"S1 100 mm along Y", sx::line(60, 20, TOP - 1, 60, 120, TOP - 1), 1, HUGE_VAL},
      {"S2 100 mm along X", sx::line(20, 60, TOP - 1, 120, 60, TOP - 1), 1, HUGE_VAL},
      {"S3 200 mm diagonal", sx::line(10, 10, TOP - 1, 10 + 200 / std::sqrt(2.0), 10 + 200 / std::sqrt(2.0), TOP - 1), 1, HUGE_VAL},
      {"ramp 100 mm along X", sx::line(20, 60, TOP, 120, 60, TOP - 2), 2, HUGE_VAL},
      {"ramp 200 mm diagonal", sx::line(10, 10, TOP, 10 + 200 / std::sqrt(2.0), 10 + 200 / std::sqrt(2.0), TOP - 2), 2, HUGE_VAL},
      {"XY full circle R40", sx::arc(3, 0, 1, 2, c, 40, 0.0, 2 * sx::PI, TOP - 1), 1, 40},
      {"vertical half arc R40", sx::arc(2, 2, 0, 1, cz, 40, -sx::PI / 2, sx::PI, 110), 2, 40},
  };
  return v;
}

std::vector<float> g_block;

void fresh_block(void) {
  if (g_block.empty()) {
    fx::reset_engine();
    fx::make_grid(CELLS, CELLS, PITCH, TOP, 0, 1);
    g_block.assign(g_work.heights, g_work.heights + g_work.cell_count);
  }
  memcpy(g_work.heights, g_block.data(), g_block.size() * sizeof(float));
  g_work.state = WORK_UNIFORM;
}

void setup_tool(void) {
  g_tool_settings.high_speed_run = 1;
  g_cut_settings.run.batch = 1;
  fx::ToolSpec t;
  t.kind = TOOL_KIND_BALL;
  t.d = 10.0;
  t.r = 5.0;
  t.pitch = PITCH;
  fx::set_tool(t);
}

void sweep(CutSweepMove m) {
  CutStepRequest r = fx::request(m.end, m.kind <= 1 ? m.kind : CUT_MOVE_LINEAR);
  (void)cut_sweep_move(&r, &m);  // measured for its cost, not its result
}

void step_along(const CutSweepMove& m, double step) {
  fx::place(m.start[0], m.start[1], m.start[2]);
  for (const auto& p : sx::path_points(m, step)) {
    CutStepRequest r = fx::request(p.data(), m.kind <= 1 ? m.kind : CUT_MOVE_LINEAR);
    (void)cut_step(&r);  // measured for its cost, not its result
    for (int i = 0; i < 3; i++) g_prev_tool_position[i] = p[i];
  }
}

// The tool's plunge at the start point, as the previous move leaves the block.
void plunge(const CutSweepMove& m) {
  fx::place(m.start[0], m.start[1], m.start[2]);
  CutStepRequest r = fx::request(m.start);
  (void)cut_step(&r);  // measured for its cost, not its result
}

double oracle_diff(const Case& c) {
  fresh_block();
  plunge(c.move);
  std::vector<float> base(g_work.heights, g_work.heights + g_work.cell_count);
  sweep(c.move);
  std::vector<float> swept(g_work.heights, g_work.heights + g_work.cell_count);
  memcpy(g_work.heights, base.data(), base.size() * sizeof(float));
  step_along(c.move, PITCH / 10.0);
  double worst = 0.0;
  for (size_t k = 0; k < swept.size(); k++)
    worst = std::fmax(worst, std::fabs((double)swept[k] - (double)g_work.heights[k]));
  return worst;
}

double bound(const Case& c) {
  double d2 = (PITCH / 20.0) * (PITCH / 20.0);
  if (std::isfinite(c.arc_radius)) d2 *= (c.arc_radius + 5.0) / c.arc_radius;
  return d2 / (2.0 * (5.0 - c.depth)) + 2.0 * FLT_EPSILON * TOP;
}

}  // namespace

// Times cut (the whole move, or its steps) on a fresh block after the plunge at its start.
template <class Cut>
Case time_case(benchmark::State& state, Cut cut) {
  Case c = cases()[state.range(0)];
  setup_tool();
  for (auto _ : state) {
    state.PauseTiming();
    fresh_block();
    plunge(c.move);
    state.ResumeTiming();
    cut(c.move);
  }
  state.SetLabel(c.name);
  return c;
}

static void BM_Sweep(benchmark::State& state) {
  Case c = time_case(state, [](const CutSweepMove& m) { sweep(m); });
  state.counters["oracle diff"] = oracle_diff(c);
  state.counters["bound"] = bound(c);
}

static void BM_Stepped(benchmark::State& state) {
  time_case(state, [](const CutSweepMove& m) { step_along(m, PITCH); });
}

static void all_cases(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < (int)cases().size(); i++) b->Arg(i);
}
BENCHMARK(BM_Sweep)->Apply(all_cases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stepped)->Apply(all_cases)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
