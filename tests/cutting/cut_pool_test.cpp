// The worker pool: one scripted cut gives bit-identical results for every slice count, the pool
// survives failed thread starts and oversized slice counts, and restarts without leaking.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "cutting/cut_internal.h"
#include "cutting/cut_pool_internal.h"
#include "tests/cutting/cut_fixture.h"
#include "tests/cutting/result_record.h"

namespace {

struct ScriptResult {
  std::vector<rr::CallRecord> steps;
  rr::GridRecord grid;
  CutRequiredValues required;
};

enum Variant { STOPPING_CHECKS = 0, MEASURING_CHECKS = 1, BATCH_PAINTING = 2 };

void set_checks(int variant) {
  g_cut_settings.run.rapid_mode = RAPID_CHECK_STOP;
  if (variant == STOPPING_CHECKS) {
    g_cut_settings.run.arbor_mode = ARBOR_CHECK_STOP;
    g_cut_settings.run.length_mode = LIMIT_CHECK_STOP;
    g_cut_settings.run.tip_width_mode = LIMIT_CHECK_STOP;
  } else if (variant == MEASURING_CHECKS) {
    g_cut_settings.run.arbor_mode = ARBOR_CHECK_CUT;
    g_cut_settings.run.length_mode = LIMIT_CHECK_COMPUTE;
    g_cut_settings.run.tip_width_mode = LIMIT_CHECK_COMPUTE;
  } else {
    g_cut_settings.run.arbor_mode = ARBOR_CHECK_CUT;
    g_cut_settings.run.batch = 1;
  }
}

// Several tools and a few hundred steps: plunges, sweeps along each axis, diagonals, helical
// steps, rapid moves through the material, holder and neck contact, the radius-offset paint.
ScriptResult run_script(int slices, int variant, int fail_at = 0) {
  fx::reset_engine();
  g_cut_fail_thread_after = fail_at;
  g_tool_settings.optimise_output_run = 1;
  g_cut_settings.run.torque = 1;
  g_controller.radius_check_paint = 1;
  set_checks(variant);
  g_cut_view.project = fx::project;
  g_cut_view.decimation_step = 3;
  EXPECT_TRUE(fx::make_grid(241, 201, 0.25, 0.0, 1, 1, -5.0, -3.0));
  g_work.move_pitch = 0.5;
  g_cut_stop_cell.cell_index = 80 * 241 + 100;
  fx::start_pool(slices);
  ScriptResult out;
  auto record = [&](const CutStepRequest&) { out.steps.push_back(rr::take_call(0)); };

  CutStepRequest t = fx::request(g_prev_tool_position, CUT_MOVE_LINEAR, fx::REAL_RUN);
  t.work_offset[0] = 1.0;
  t.work_offset[1] = -2.0;
  t.work_offset[2] = 0.0;
  t.feed = 1200.0;
  auto go = [&](double x, double y, double z, int kind = CUT_MOVE_LINEAR) {
    fx::move_to(x, y, z, kind, record, t, fx::REAL_RUN);
  };

  fx::ToolSpec ball;
  ball.d = 10.0;
  ball.r = 5.0;
  ball.pitch = 0.25;
  ball.holder_count = 1;
  ball.stick_out = 12.0;
  ball.holder_d[0] = 24.0;
  ball.holder_len[0] = 30.0;
  fx::set_tool(ball);
  fx::place(10.0, 10.0, 4.0);
  go(10.0, 10.0, -2.0);
  go(30.0, 10.0, -2.0);
  go(30.0, 0.0, -2.5);
  go(15.0, 20.0, -1.5);
  t.block_stop = 1;
  go(15.0, 30.0, -1.5);
  t.block_stop = 0;
  go(40.0, 30.0, -1.0, CUT_MOVE_RAPID);
  go(40.0, 30.0, -13.0);
  go(40.0, 30.0, 5.0, CUT_MOVE_RAPID);

  fx::ToolSpec flat;
  flat.kind = TOOL_KIND_FLAT;
  flat.d = 6.0;
  flat.r = 0.0;
  flat.height = 2.0;
  flat.pitch = 0.25;
  fx::set_tool(flat);
  t.executed_line = 20;
  go(5.0, 35.0, 5.0, CUT_MOVE_RAPID);
  go(5.0, 35.0, -3.0);
  go(25.0, 35.0, -3.0);
  go(25.0, 42.0, -3.0);
  go(5.0, 42.0, -3.0);
  go(5.0, 36.0, -3.0);
  t.read_ahead_line = 1;
  t.nc_level = 1;
  go(12.0, 46.0, -3.5);
  t.read_ahead_line = 0;
  t.nc_level = 0;

  fx::ToolSpec bull;
  bull.kind = TOOL_KIND_BULL;
  bull.d = 10.0;
  bull.r = 2.0;
  bull.pitch = 0.25;
  fx::set_tool(bull);
  t.executed_line = 30;
  go(45.0, 10.0, 2.0, CUT_MOVE_RAPID);
  for (int i = 0; i < 12; i++) {
    double a = i * fx::PI / 6.0;
    go(45.0 + 6.0 * std::cos(a), 12.0 + 6.0 * std::sin(a), -0.2 * i);
  }

  fx::ToolSpec taper;
  taper.kind = TOOL_KIND_TAPER_BALL;
  taper.r = 1.5;
  taper.side_deg = 5.0;
  taper.height = 1.0;
  taper.length_mode = LENGTH_STEP3;
  taper.neck_start = 3.0;
  taper.neck_length = 2.0;
  taper.neck_angle = 20.0;
  taper.taper_angle = 10.0;
  taper.shank_d = 8.0;
  taper.pitch = 0.25;
  fx::set_tool(taper);
  t.executed_line = 40;
  go(20.0, 25.0, 2.0, CUT_MOVE_RAPID);
  go(20.0, 25.0, -4.0);
  go(35.0, 40.0, -4.0);

  fx::ToolSpec radius;
  radius.kind = TOOL_KIND_RADIUS;
  radius.d = 10.0;
  radius.r = 2.0;
  radius.corner_height = 3.0;
  radius.pitch = 0.25;
  fx::set_tool(radius);
  t.executed_line = 50;
  go(48.0, 40.0, 2.0, CUT_MOVE_RAPID);
  go(48.0, 40.0, -1.0);
  go(55.0, 40.0, -1.0);

  fx::ToolSpec mark;
  mark.kind = TOOL_KIND_KEGAKI;
  mark.d = 1.0;
  mark.r = 0.5;
  mark.height = 0.3;
  mark.pen = 3;
  mark.pitch = 0.25;
  fx::set_tool(mark);
  t.executed_line = 60;
  go(2.0, 2.0, 0.0, CUT_MOVE_RAPID);
  go(50.0, 2.0, 0.0);

  fx::stop_pool();
  out.grid = rr::take_grid();
  out.required = g_active_tool.required;
  g_active_tool.required = CutRequiredValues();
  return out;
}

void expect_same(const ScriptResult& a, const ScriptResult& b, int slices) {
  rr::expect_same_calls(a.steps, b.steps, slices);
  rr::expect_same_grid(a.grid, b.grid, slices, 241);
  EXPECT_EQ(0, memcmp(&a.required, &b.required, sizeof a.required));
}

class CutPoolScript : public ::testing::TestWithParam<int> {};

TEST_P(CutPoolScript, EverySliceCountGivesTheSameResultBitForBit) {
  int variant = GetParam();
  ScriptResult base = run_script(0, variant);
  // The script really exercises what it is meant to.
  int cuts = 0, contacts = 0, arbor = 0, length = 0, stops = 0;
  for (const rr::CallRecord& s : base.steps) {
    cuts += s.r.cut;
    contacts += s.r.contact > 0;
    arbor += s.r.hit_arbor;
    length += s.r.over_length;
    stops += s.r.stop_hit;
  }
  EXPECT_GT(base.steps.size(), 300u);
  EXPECT_GT(cuts, 200);
  EXPECT_GT(contacts, 50);
  if (variant == STOPPING_CHECKS) {
    EXPECT_GT(arbor, 0);
    EXPECT_GT(length, 0);
    EXPECT_GT(stops, 0);
  }
  if (variant == MEASURING_CHECKS) {
    EXPECT_GT(base.required.required_blade_length, 0.0);
  }
  int painted = 0, negative = 0;
  for (uint8_t a : base.grid.attrs) painted += (a & CELL_PAINTED) != 0;
  for (int32_t l : base.grid.lines) negative += l < 0;
  EXPECT_GT(painted, 0);
  EXPECT_GT(negative, 0);
  for (int slices : {1, 2, 3, 4, 7, 15}) {
    ScriptResult other = run_script(slices, variant);
    expect_same(base, other, slices);
  }
}

INSTANTIATE_TEST_SUITE_P(Checks, CutPoolScript,
                         ::testing::Values(STOPPING_CHECKS, MEASURING_CHECKS, BATCH_PAINTING));

TEST(CutPool, FailedThreadStartsLeaveASmallerPoolThatStillCutsTheSame) {
  ScriptResult base = run_script(0, STOPPING_CHECKS);
  for (int fail_at : {1, 3}) {
    fx::reset_engine();
    g_cut_fail_thread_after = fail_at;
    fx::start_pool(6);
    EXPECT_EQ(g_cut_pool.worker_count, fail_at - 1);
    EXPECT_EQ(g_cut_pool.slice_count, fail_at);
    fx::stop_pool();
  }
  // A failure in the middle of the script's own pool start.
  ScriptResult other = run_script(5, STOPPING_CHECKS, 3);
  expect_same(base, other, 3);
}

TEST(CutPool, SliceCountIsBoundedByTheWorkerBuffers) {
  fx::reset_engine();
  cut_free_worker_buffers();
  cut_alloc_worker_buffers(3, 0);
  g_cut_settings.slices = 12;  // asked for more than the buffers hold
  cut_start_pool();
  EXPECT_EQ(g_cut_pool.slice_count, 3);
  EXPECT_EQ(g_cut_pool.worker_count, 2);
  fx::stop_pool();
  EXPECT_EQ(g_cut_pool.started, 0);
  // No buffers at all: no pool, steps on the calling thread.
  g_cut_settings.slices = 4;
  cut_start_pool();
  EXPECT_EQ(g_cut_pool.started, 0);
  EXPECT_EQ(g_cut_pool.slice_count, 0);
}

TEST(CutPool, StartingAgainStopsThePoolOfAnAbandonedRun) {
  fx::reset_engine();
  fx::start_pool(4);
  ASSERT_EQ(g_cut_pool.worker_count, 3);
  cut_start_pool();  // the previous run never stopped its pool
  EXPECT_EQ(g_cut_pool.worker_count, 3);
  ASSERT_TRUE(fx::make_grid(81, 81, 0.25, 0.0));
  fx::ToolSpec s;
  s.pitch = 0.25;
  fx::set_tool(s);
  fx::place(10.0, 10.0, 1.0);
  fx::move_to(10.0, 10.0, -1.0);
  EXPECT_EQ(g_cut_result.cut, 1);
  fx::stop_pool();
  EXPECT_EQ(g_cut_pool.started, 0);
  cut_stop_pool();  // a second stop does nothing
}

// The rows of a pooled step are cut in chunks, two per slice but of eight rows at least: they
// cover the step's rows in order, one after the other. A step of fewer rows is one chunk, cut
// on the calling thread.
TEST(CutPool, ChunksCoverTheStepsRowsInOrder) {
  fx::reset_engine();
  ASSERT_TRUE(fx::make_grid(161, 161, 0.25, 0.0));
  fx::ToolSpec s;
  s.kind = TOOL_KIND_FLAT;
  s.d = 1.0;
  s.r = 0.0;
  s.pitch = 0.25;
  fx::set_tool(s);
  fx::start_pool(4);
  // Reach 0.5 around y = 10.1: rows 39..42, fewer than two chunks' worth.
  fx::place(20.0, 10.1, 0.0);
  double pos[3] = {20.0, 10.1, -1.0};
  CutStepRequest r = fx::request(pos);
  (void)cut_step(&r);  // the chunks and g_cut_result tell
  EXPECT_EQ(0, cut_step_chunk_count());
  EXPECT_EQ(1, g_cut_result.cut);
  // A ball of 20 (81 rows): 8 chunks of 10 or 11 rows.
  s.kind = TOOL_KIND_BALL;
  s.d = 20.0;
  s.r = 10.0;
  fx::set_tool(s);
  fx::place(20.0, 20.0, 5.0);
  double down[3] = {20.0, 20.0, -5.0};
  r = fx::request(down);
  (void)cut_step(&r);  // the chunks tell
  int32_t n = cut_step_chunk_count();
  ASSERT_EQ(81, cut_step_last_row() - cut_step_first_row() + 1);
  ASSERT_EQ(8, n);
  EXPECT_EQ(cut_step_first_row(), cut_step_chunk_first_row(0));
  EXPECT_EQ(cut_step_last_row(), cut_step_chunk_last_row(n - 1));
  for (int32_t k = 0; k < n; k++) {
    int32_t rows = cut_step_chunk_last_row(k) - cut_step_chunk_first_row(k) + 1;
    EXPECT_GE(rows, 10) << k;
    EXPECT_LE(rows, 11) << k;
    if (k > 0) {
      EXPECT_EQ(cut_step_chunk_last_row(k - 1) + 1, cut_step_chunk_first_row(k)) << k;
    }
  }
  fx::stop_pool();
}

// A fresh 0.1 mm block of nx x ny cells at top 0, a ball end mill of the given diameter, and a
// pool of the given slices (0: none). False when the block could not be made.
bool start_ball_cut(int nx, int ny, double diameter, int slices) {
  fx::reset_engine();
  if (!fx::make_grid(nx, ny, 0.1, 0.0)) return false;
  fx::ToolSpec s;
  s.d = diameter;
  s.r = diameter / 2.0;
  s.pitch = 0.1;
  fx::set_tool(s);
  fx::start_pool(slices);
  return true;
}

// A worker that the system keeps from running (here held by the test) takes no chunk, and the
// steps go on without it: the caller and the other workers cut every chunk, with the result of
// one thread. A watchdog releases the worker after two minutes (far longer than the steps take
// on a busy machine), so that a pool that would wait for it fails the test instead of hanging it.
TEST(CutPool, AHeldWorkerDoesNotHoldTheSteps) {
  std::vector<float> heights[2];
  for (int pass = 0; pass < 2; pass++) {
    ASSERT_TRUE(start_ball_cut(241, 161, 10.0, pass == 0 ? 0 : 4));
    std::atomic<int> released_by_watchdog{0}, done{0};
    std::thread watchdog;
    if (pass == 1) {
      __atomic_store_n(&g_cut_hold_first_worker, 1, __ATOMIC_RELEASE);
      watchdog = std::thread([&] {
        for (int i = 0; i < 12000 && !done.load(); i++)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done.load()) released_by_watchdog = 1;
        __atomic_store_n(&g_cut_hold_first_worker, 0, __ATOMIC_RELEASE);
      });
    }
    fx::place(6.0, 8.0, -3.0);
    for (int i = 1; i <= 40; i++) fx::move_to(6.0 + 0.1 * i, 8.0, -3.0);
    done = 1;
    if (watchdog.joinable()) watchdog.join();
    EXPECT_EQ(0, released_by_watchdog.load());
    heights[pass].assign(g_work.heights, g_work.heights + g_work.cell_count);
    fx::stop_pool();
  }
  EXPECT_EQ(0, memcmp(heights[0].data(), heights[1].data(), heights[0].size() * sizeof(float)));
}

// Waits until every worker sleeps (past its look at the generation: it stays asleep until a step
// wakes it); false when some never did. The limit only ends a hang: on a machine whose processors
// other programs keep busy, a worker may wait a long while before the system runs it.
bool all_asleep(void) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (cut_pool_sleeping_workers() != g_cut_pool.worker_count) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The pool's spin before a worker sleeps, set for one test and put back.
struct SpinFor {
  double kept = g_cut_pool_spin_seconds;
  explicit SpinFor(double seconds) { g_cut_pool_spin_seconds = seconds; }
  ~SpinFor() { g_cut_pool_spin_seconds = kept; }
};

// Between steps the workers sleep: left alone after a step, each sleeps once its spin is over;
// once the caller says it turns to other work (a frame to draw, a pause) they sleep without
// waiting for the spin to end (the third pass makes it longer than the test), and asleep they
// do not run while the caller is busy elsewhere: no sleep ends, and no wait returns without a
// wake. The next step wakes them and is cut as before, bit for bit.
TEST(CutPool, TheWorkersSleepBetweenSteps) {
  enum { NO_POOL, SPIN_AS_SHIPPED, SPIN_LONGER_THAN_THE_TEST, PASSES };
  std::vector<float> heights[PASSES];
  for (int pass = 0; pass < PASSES; pass++) {
    SCOPED_TRACE(pass);
    SpinFor spin(pass == SPIN_LONGER_THAN_THE_TEST ? 3600.0 : g_cut_pool_spin_seconds);
    ASSERT_TRUE(start_ball_cut(241, 161, 10.0, pass == NO_POOL ? 0 : 6));
    fx::place(6.0, 8.0, -3.0);
    for (int i = 1; i <= 40; i++) {
      fx::move_to(6.0 + 0.1 * i, 8.0, -3.0);
      if (pass == NO_POOL) continue;
      ASSERT_GT(cut_step_chunk_count(), 1) << "the step was cut on the pool";
      if (i % 10 == 5 && pass == SPIN_AS_SHIPPED) {
        EXPECT_TRUE(all_asleep()) << "step " << i << ": left alone, a worker never slept";
      } else if (i % 10 == 0) {
        cut_pool_rest();
        ASSERT_TRUE(all_asleep()) << "step " << i << ": resting, a worker never slept";
        // While the caller is away, the sleepers stay in their waits. A stray return of a wait
        // is allowed once for each worker; a wait that does not block returns without end.
        int32_t sleeps = cut_pool_sleeps(), idle = cut_pool_idle_returns();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(g_cut_pool.worker_count, cut_pool_sleeping_workers()) << "step " << i;
        EXPECT_EQ(sleeps, cut_pool_sleeps()) << "step " << i << ": a resting worker woke";
        EXPECT_LE(cut_pool_idle_returns() - idle, g_cut_pool.worker_count)
            << "step " << i << ": the sleepers' waits return at once";
      }
    }
    heights[pass].assign(g_work.heights, g_work.heights + g_work.cell_count);
    fx::stop_pool();
  }
  for (int pass = SPIN_AS_SHIPPED; pass < PASSES; pass++)
    EXPECT_EQ(0, memcmp(heights[0].data(), heights[pass].data(), heights[0].size() * sizeof(float)))
        << pass;
}

CutPoolSlots slots(std::initializer_list<int> list) {
  CutPoolSlots s = 0;
  for (int t : list) s |= (CutPoolSlots)1 << t;
  return s;
}

// The wake decision of a step, from the step and the sleepers it sees. A run that never rests
// wakes every sleeper owning chunks; a paced run keeps one owner awake for every 2,048 cells,
// from the caller's side down, counting owners already awake and waking sleepers; the stop wakes
// every sleeper. Ownership of 16 chunks on 8 slices: two each; of 3 chunks: the caller (slot 7),
// slots 5 and 2.
TEST(CutPool, AStepWakesTheSleepersItsCellsAreWorth) {
  const CutPoolSlots every = slots({0, 1, 2, 3, 4, 5, 6});
  struct Case {
    const char* name;
    int32_t chunks;
    int64_t cells;
    int paced;
    CutPoolSlots sleepers, woken;
  } cases[] = {
      {"never resting, every worker asleep", 16, 3600, 0, every, every},
      {"never resting, some asleep", 16, 3600, 0, slots({1, 4, 6}), slots({1, 4, 6})},
      {"never resting, 3 chunks: only owners", 3, 3600, 0, every, slots({2, 5})},
      {"never resting, 3 chunks, owner 5 awake", 3, 3600, 0, slots({0, 1, 2, 3, 4, 6}), slots({2})},
      {"paced, cells unknown (a sweep)", 16, CUT_POOL_CELLS_UNKNOWN, 1, every, every},
      {"paced, 2,047 cells: none", 16, 2047, 1, every, 0},
      {"paced, 2,048 cells: the last worker", 16, 2048, 1, every, slots({6})},
      {"paced, 3,600 cells, the last worker awake", 16, 3600, 1, slots({0, 1, 2, 3, 4, 5}), 0},
      {"paced, 3 x 2,048 cells", 16, 3 * 2048 + 100, 1, every, slots({4, 5, 6})},
      {"paced, 3 x 2,048 cells, worker 5 awake", 16, 3 * 2048, 1, slots({0, 1, 2, 3, 4, 6}),
       slots({4, 6})},
      {"paced, 20,000 cells: more than the owners", 16, 20000, 1, every, every},
      {"paced, 64 x 2,048 cells and more: every owner", 16, 65 * 2048, 1, every, every},
      {"paced, 3 chunks, 2,048 cells: the first owner", 3, 2048, 1, every, slots({5})},
      {"paced, nobody asleep", 16, 20000, 1, 0, 0},
      {"the stop wakes every sleeper", -1, CUT_POOL_CELLS_UNKNOWN, 1, slots({0, 3}), slots({0, 3})},
  };
  for (const Case& c : cases) {
    CutPoolStep step = {8, 7, c.chunks, c.cells, c.paced};
    EXPECT_EQ(c.woken, cut_pool_wake_plan(step, c.sleepers)) << c.name;
  }
  // No workers: nobody to wake.
  CutPoolStep alone = {1, 0, 1, 100000, 0};
  EXPECT_EQ(0u, cut_pool_wake_plan(alone, ~(CutPoolSlots)0));
  // Helpers of a step.
  struct Helpers {
    int32_t chunks;
    int64_t cells;
    int paced;
    int32_t helpers;
  } helpers[] = {{16, 100000, 0, -1}, {16, CUT_POOL_CELLS_UNKNOWN, 1, -1}, {-1, 100000, 1, -1},
                 {16, 0, 1, 0},       {16, 2047, 1, 0},                   {16, 2048, 1, 1},
                 {16, 3600, 1, 1},    {16, 20106, 1, 9},                  {16, 64 * 2048, 1, 64},
                 {16, 65 * 2048, 1, -1}};
  for (const Helpers& h : helpers) {
    CutPoolStep step = {8, 7, h.chunks, h.cells, h.paced};
    EXPECT_EQ(h.helpers, cut_pool_step_helpers(step)) << h.chunks << " " << h.cells << " " << h.paced;
  }
}

int popcount(CutPoolSlots s) {
  int n = 0;
  for (; s; s &= s - 1) n++;
  return n;
}

// A run that rests the pool between its steps (the window's run draws a frame) wakes sleeping
// workers only as far as a step's cells are worth it: a small tool's step is cut by the caller
// alone, a mid-sized one wakes some of the workers it has chunks for, a large one every one. A run
// that never rests (batch) wakes every worker a step has chunks for, however small the step.
// Before each step every worker sleeps, so the step sees every one asleep, and its wakes are the
// decision for the step over them. Whoever cuts, the heights are those of a run without a pool,
// bit for bit.
TEST(CutPool, ARunThatRestsWakesOnlyTheWorkersItsStepsAreWorth) {
  enum Woken { NONE, SOME, EVERY_OWNER };
  struct Case {
    const char* name;
    double diameter;
    int rests;
    Woken woken;
  } cases[] = {
      {"2 mm tool, resting", 2.0, 1, NONE},
      {"6 mm tool, resting", 6.0, 1, SOME},
      {"16 mm tool, resting", 16.0, 1, EVERY_OWNER},
      {"2 mm tool, never resting", 2.0, 0, EVERY_OWNER},
      {"6 mm tool, never resting", 6.0, 0, EVERY_OWNER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> heights[2];
    for (int pass = 0; pass < 2; pass++) {
      ASSERT_TRUE(start_ball_cut(241, 241, c.diameter, pass == 0 ? 0 : 8));
      const CutPoolSlots every = ((CutPoolSlots)1 << g_cut_pool.worker_count) - 1;
      fx::place(12.0, 12.0, -1.0);
      for (int i = 1; i <= 6; i++) {
        if (pass == 1) {
          if (c.rests) cut_pool_rest();
          ASSERT_TRUE(all_asleep()) << "step " << i;
        }
        int32_t before = cut_pool_wakes();
        // Down and sideways at once: a step of the whole reach, not a sweep's forward part.
        fx::move_to(12.0 + 0.07 * i, 12.0, -1.0 - 0.07 * i);
        if (pass == 0) continue;
        int32_t chunks = cut_step_chunk_count(), woken = cut_pool_wakes() - before;
        ASSERT_GT(chunks, 1) << "step " << i << " was cut on the pool";
        int64_t rows = cut_step_last_row() - cut_step_first_row() + 1;
        int64_t columns = g_cut_kernel_step.last_column - g_cut_kernel_step.first_column + 1;
        CutPoolStep step = {g_cut_pool.slice_count, g_cut_pool.worker_count, chunks,
                            rows * columns, c.rests};
        CutPoolWakes seen = cut_pool_last_wakes();
        // A step that keeps no helper does not look at the sleepers.
        EXPECT_EQ(cut_pool_step_helpers(step) != 0 ? every : 0, seen.sleepers)
            << "step " << i << ": a sleeper was seen awake";
        EXPECT_EQ(cut_pool_wake_plan(step, every), seen.woken) << "step " << i;
        EXPECT_EQ(popcount(seen.woken), woken) << "step " << i;
        // The workers a step has chunks for: the caller owns the last, the workers the others.
        int32_t owners = (chunks < g_cut_pool.slice_count ? chunks : g_cut_pool.slice_count) - 1;
        switch (c.woken) {
          case NONE:
            EXPECT_EQ(0, woken) << "step " << i;
            break;
          case SOME:
            EXPECT_GE(woken, 1) << "step " << i;
            EXPECT_LT(woken, owners) << "step " << i;
            break;
          case EVERY_OWNER:
            EXPECT_EQ(owners, woken) << "step " << i;
            break;
        }
      }
      heights[pass].assign(g_work.heights, g_work.heights + g_work.cell_count);
      fx::stop_pool();
    }
    EXPECT_EQ(0, memcmp(heights[0].data(), heights[1].data(), heights[0].size() * sizeof(float)));
  }
}

}  // namespace
