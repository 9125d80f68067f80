// Cutting step throughput: steps and scanned cells per second by tool kind, pitch and diameter
// (a slot 2 deep along X), the pool's hand-over cost (steps that cut nothing) and the scaling of
// a 20 mm ball with the slice count.
//
// Built as a Google Benchmark program natively; with CUT_TIMING_MAIN the same cases run from a
// plain main (for the Windows build under Wine, where Google Benchmark is not available).
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cutting/cut_internal.h"
#include "tests/cutting/cut_fixture.h"


namespace {

struct SlotRun {
  int kind;
  double d, pitch;
  int slices;
  double x, y;        // tip position of the next step
  double x_end;
  double scanned;     // cells of the scanned squares so far
  long steps;
  double slope;       // Z per unit of X: a ramp (a level slot along X is cut as a sweep step)
  int chained;        // 1: every step follows the previous one (a fresh grid forgets it)
};

fx::ToolSpec tool_for(int kind, double d, double pitch) {
  fx::ToolSpec s;
  s.kind = kind;
  s.d = d;
  s.pitch = pitch;
  s.height = 30.0;
  if (kind == TOOL_KIND_BALL) s.r = d / 2.0;
  if (kind == TOOL_KIND_FLAT) s.r = 0.0;
  if (kind == TOOL_KIND_BULL) s.r = d / 5.0;
  if (kind == TOOL_KIND_TAPER_BALL) {
    s.r = d / 2.0;
    s.side_deg = 3.0;
  }
  return s;
}

void fresh_slot(SlotRun* run) {
  double width = run->d + 6.0, length = 40.0;
  int nx = (int)(length / run->pitch) + 1, ny = (int)(width / run->pitch) + 1;
  fx::make_grid(nx, ny, run->pitch, 0.0);
  run->x = run->d / 2.0 + 1.0;
  run->y = width / 2.0;
  run->x_end = length - run->d / 2.0 - 1.0;
  cut_forget_last_step();  // a new grid: the first step has no previous one
  fx::place(run->x, run->y, -2.0 - run->slope * run->x);
}

void setup_slot(SlotRun* run) {
  fx::reset_engine();
  g_tool_settings.optimise_output_run = 0;
  fx::start_pool(run->slices);
  fx::set_tool(tool_for(run->kind, run->d, run->pitch));
  fresh_slot(run);
  run->scanned = 0.0;
  run->steps = 0;
}

// One step forward along X; false when the slot is at its end (a fresh grid is then due).
bool slot_step(SlotRun* run) {
  if (run->x + run->pitch > run->x_end) return false;
  run->x += run->pitch;
  double z = -2.0 - run->slope * run->x;
  double pos[3] = {run->x, run->y, z};
  CutStepRequest r = fx::request(pos);
  r.chained = run->chained;
  (void)cut_step(&r);  // measured for its cost, not its result
  fx::place(run->x, run->y, z);
  const CutKernelStep& s = g_cut_kernel_step;
  run->scanned += (double)(s.last_column - s.first_column + 1) *
                  (double)(cut_step_last_row() - cut_step_first_row() + 1);
  run->steps++;
  return true;
}

struct EmptyRun {
  int slices;
};

void setup_empty(int slices) {
  fx::reset_engine();
  fx::start_pool(slices);
  fx::set_tool(tool_for(TOOL_KIND_FLAT, 0.5, 0.1));
  fx::make_grid(201, 201, 0.1, 0.0);
  for (uint32_t k = 0; k < g_work.cell_count; k++) g_work.heights[k] = -10.0f;
  fx::place(10.0, 10.0, -5.0);
}

void empty_step(void) {
  double pos[3] = {10.0, 10.0, -5.0};
  CutStepRequest r = fx::request(pos);
  (void)cut_step(&r);  // measured for its cost, not its result
}

const int KINDS[4] = {TOOL_KIND_FLAT, TOOL_KIND_BALL, TOOL_KIND_BULL, TOOL_KIND_TAPER_BALL};
const char* KIND_NAMES[4] = {"flat", "ball", "bull", "taperball"};

}  // namespace

#ifndef CUT_TIMING_MAIN
#include <benchmark/benchmark.h>

// Steps of the slot for the benchmark's iterations, a fresh grid (untimed) at each slot's end.
static void step_slots(benchmark::State& state, SlotRun* run) {
  setup_slot(run);
  for (auto _ : state) {
    if (!slot_step(run)) {
      state.PauseTiming();
      fresh_slot(run);
      state.ResumeTiming();
      slot_step(run);
    }
  }
  state.counters["steps/s"] = benchmark::Counter((double)run->steps, benchmark::Counter::kIsRate);
  state.SetLabel(KIND_NAMES[state.range(0)]);
  fx::stop_pool();
}

static void BM_Slot(benchmark::State& state) {
  SlotRun run = {KINDS[state.range(0)], (double)state.range(1), state.range(2) / 1000.0,
                 (int)state.range(3), 0, 0, 0, 0, 0, 0.0, 0};
  step_slots(state, &run);
  state.counters["cells/s"] = benchmark::Counter(run.scanned, benchmark::Counter::kIsRate);
}

static void slot_args(benchmark::internal::Benchmark* b) {
  for (int k = 0; k < 4; k++)
    for (int pitch : {100, 50})
      for (int d : {6, 10, 20}) b->Args({k, d, pitch, 0});
}
BENCHMARK(BM_Slot)->Apply(slot_args)->Unit(benchmark::kMicrosecond);

// A slot that descends 0.02 mm per mm, stepped at the grid pitch: every step sees the whole
// footprint (chained 0) or leaves out what the previous step cut (chained 1). Arguments: kind,
// diameter, pitch in microns, chained.
static void BM_RampSlot(benchmark::State& state) {
  SlotRun run = {KINDS[state.range(0)], (double)state.range(1), state.range(2) / 1000.0, 0,
                 0, 0, 0, 0, 0, 0.02, (int)state.range(3)};
  step_slots(state, &run);
}
static void ramp_args(benchmark::internal::Benchmark* b) {
  for (int k = 0; k < 2; k++)
    for (int chained : {0, 1}) b->Args({k, 6, 25, chained});
}
BENCHMARK(BM_RampSlot)->Apply(ramp_args)->Unit(benchmark::kMicrosecond);

static void BM_SlotScaling(benchmark::State& state) { BM_Slot(state); }
BENCHMARK(BM_SlotScaling)
    ->Args({1, 20, 50, 1})
    ->Args({1, 20, 50, 2})
    ->Args({1, 20, 50, 4})
    ->Args({1, 20, 50, 8})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

static void BM_EmptyStep(benchmark::State& state) {
  setup_empty((int)state.range(0));
  for (auto _ : state) empty_step();
  fx::stop_pool();
}
BENCHMARK(BM_EmptyStep)->Arg(0)->Arg(2)->Arg(4)->Arg(8)->Arg(12)->Arg(14)->Arg(15)->Unit(benchmark::kNanosecond)->UseRealTime();

BENCHMARK_MAIN();

#else

static double seconds_now(void) {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

static void time_slot(int k, double d, double pitch, int slices, double slope = 0.0,
                      int chained = 0) {
  SlotRun run = {KINDS[k], d, pitch, slices, 0, 0, 0, 0, 0, slope, chained};
  setup_slot(&run);
  double spent = 0.0;
  while (spent < 0.5) {
    double t0 = seconds_now();
    while (slot_step(&run)) {
    }
    spent += seconds_now() - t0;
    fresh_slot(&run);
  }
  printf("%s %-9s d %4.0f pitch %.3f slices %2d%s: %9.0f steps/s %8.1f Mcells/s\n",
         slope != 0.0 ? "ramp" : "slot", KIND_NAMES[k], d, pitch, slices,
         slope == 0.0 ? "" : chained ? " chained" : " whole  ", run.steps / spent,
         run.scanned / spent / 1e6);
  fx::stop_pool();
}

// Mean, median and 99th percentile of single steps: a mean far above the median says that some
// steps waited for a worker that was off its processor.
static void time_empty(int slices) {
  setup_empty(slices);
  static double each[200000];
  long n = 0;
  double t0 = seconds_now(), t;
  do {
    double a = seconds_now();
    empty_step();
    double b = seconds_now();
    if (n < 200000) each[n] = b - a;
    n++;
    t = b - t0;
  } while (t < 0.5 || n < 1000);
  long m = n < 200000 ? n : 200000;
  std::sort(each, each + m);
  printf("empty step slices %2d: %8.2f us per step (median %.2f, 99%% %.2f)\n", slices,
         t / n * 1e6, each[m / 2] * 1e6, each[m * 99 / 100] * 1e6);
  fx::stop_pool();
}

int main() {
  for (int k = 0; k < 4; k++)
    for (double pitch : {0.1, 0.05})
      for (double d : {6.0, 10.0, 20.0}) time_slot(k, d, pitch, 0);
  for (int s : {1, 2, 4, 8}) time_slot(1, 20.0, 0.05, s);
  for (int k = 0; k < 2; k++)
    for (int chained : {0, 1}) time_slot(k, 6.0, 0.025, 0, 0.02, chained);
  for (int s : {0, 2, 4, 8, 12, 14, 15}) time_empty(s);
  return 0;
}
#endif
