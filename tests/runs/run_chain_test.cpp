// The run tells the engine when a step follows the engine's previous one with nothing else in
// between, so that the step may leave out what that step already cut: never at the first step
// after the run was entered (a pause returns to the message loop, where the model may change),
// and the grid is the one a run of whole footprints gives, paused or not.
#include "runs/run_fixture.h"

namespace {

std::vector<int> g_chained;  // the chained flag of every step the run asked for
int g_force_whole = 0;       // 1: every step is cut as if unchained

CutResultCode recording_step(const CutStepRequest* request) {
  g_chained.push_back(request->chained);
  if (!g_force_whole) return cut_step(request);
  CutStepRequest whole = *request;
  whole.chained = 0;
  return cut_step(&whole);
}

// A ball end mill finishing a curved floor: ramps up and down along X, short moves in Y.
std::string raster_program(void) {
  std::string nc = "G90 T4 M06\nG00 X10. Y10. Z5.\nG01 Z-1. F500.\n";
  char line[64];
  for (int pass = 0; pass < 4; pass++) {
    double y = 10.0 + 1.5 * pass;
    for (int k = 1; k <= 6; k++) {
      double x = pass % 2 ? 40.0 - 5.0 * k : 10.0 + 5.0 * k;
      snprintf(line, sizeof line, "X%.3f Y%.3f Z%.3f\n", x, y, -1.0 - 0.5 * std::sin(x * 0.2));
      nc += line;
    }
  }
  return nc + "G00 Z20.\nM30\n";
}

}  // namespace

class RunChainTest : public RunTest {
 protected:
  std::vector<float> cut(int stop_mode, std::vector<size_t>* entries) {
    make_block(121, 81, 0.25, 0.0);
    use_tool(4);
    set_start(10.0, 10.0, 20.0);
    g_controller.stop_mode = stop_mode;
    g_chained.clear();
    g_run_step_function = recording_step;
    run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
    while (g_run.resume) {
      int id = run_release_paused_run();
      if (!id) break;
      entries->push_back(g_chained.size());
      run_machining_command(g_run_window.window, id);
    }
    g_run_step_function = cut_step;
    EXPECT_EQ(RUN_IDLE, g_run.mode);
    return std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count);
  }
};

TEST_F(RunChainTest, StepsChainWithinARunAndTheGridIsTheWholeFootprintsOne) {
  program(raster_program());
  std::vector<size_t> entries;
  g_force_whole = 1;
  std::vector<float> whole = cut(STOP_NONE, &entries);
  g_force_whole = 0;
  std::vector<float> chained = cut(STOP_NONE, &entries);
  ASSERT_FALSE(g_chained.empty());
  EXPECT_EQ(0, g_chained[0]);
  size_t n = 0;
  for (int c : g_chained) n += c;
  EXPECT_EQ(g_chained.size() - 1, n);  // every step after the first follows the previous one
  ASSERT_EQ(whole.size(), chained.size());
  EXPECT_EQ(0, memcmp(whole.data(), chained.data(), whole.size() * sizeof(float)));
  float lowest = 0.0f;
  for (float h : whole) lowest = std::fmin(lowest, h);
  EXPECT_LT(lowest, -1.0f);  // the program cut
}

TEST_F(RunChainTest, APausedRunBreaksTheChainAtEveryResume) {
  program(raster_program());
  std::vector<size_t> entries;
  g_force_whole = 1;
  std::vector<float> whole = cut(STOP_NONE, &entries);
  g_force_whole = 0;
  std::vector<float> stepped = cut(STOP_SINGLE_BLOCK, &entries);
  ASSERT_GE(entries.size(), 20u);
  size_t checked = 0;
  for (size_t e : entries) {
    if (e >= g_chained.size()) continue;
    EXPECT_EQ(0, g_chained[e]) << "first step after resume " << e;
    checked++;
  }
  EXPECT_GE(checked, 20u);
  EXPECT_EQ(0, memcmp(whole.data(), stepped.data(), whole.size() * sizeof(float)));
}
