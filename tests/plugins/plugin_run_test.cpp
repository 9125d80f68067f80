// plugin_run_test.cpp - the plug-in run with the test simulator (tests/plugins/dll): the order
// of its entries, moves handed over whole or in steps, its answers, tool changes, and the model
// state it leaves.
#include <stdio.h>

#include "plugin_support.h"
#include "runs/run_fixture.h"
#include "runs/run_plugin.h"
#include "shell/plugins.h"

namespace {

struct Cut {
  int line, kind;
  double s[3], e[3], c[3];
  int plane;
};

using Names = std::vector<std::string>;

class PluginRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    plugin_folder_make(&f_);
    ASSERT_TRUE(plugin_folder_add(&f_, "sim", "pdsim"));
    ASSERT_TRUE(plugin_folder_add(&f_, "sim_minimal", "pdsim1"));  // no PATHTYPE, no INIT...
    app_load_plugins_from(f_.dir.c_str());
    ASSERT_EQ(g_plugins.simulator_count, 2);
    make_block(101, 101, 0.5, 5.0);  // 0..50 in X and Y, top 5
    g_work.move_pitch = 1.0;
    set_start(50.0, 50.0, 20.0);
  }
  void TearDown() override {
    app_unload_plugins();
    plugin_folder_done(&f_);
    RunTest::TearDown();
  }
  void answer(const char* entry, const std::string& value, const char* lib = "pdsim") {
    plugin_answer(&f_, lib, entry, value);
  }
  void run_plugin(int slot = 0) { run_plugin_command(nullptr, PLUGIN_CMD_SIMULATOR + slot); }
  Names entries() {
    Names out;
    for (const std::string& l : plugin_calls(f_)) {
      size_t a = l.find(' ');
      size_t b = l.find(' ', a + 1);
      out.push_back(l.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    }
    return out;
  }
  std::vector<Cut> cuts() {
    std::vector<Cut> out;
    for (const std::string& l : plugin_calls_of(f_, "PDSIMCUTWORK")) {
      Cut c = {};
      char lib[32], entry[32];
      sscanf(l.c_str(), "%31s %31s %d %d %lf %lf %lf %lf %lf %lf %lf %lf %lf %d", lib, entry, &c.line, &c.kind,
             &c.s[0], &c.s[1], &c.s[2], &c.e[0], &c.e[1], &c.e[2], &c.c[0], &c.c[1], &c.c[2], &c.plane);
      out.push_back(c);
    }
    return out;
  }
  PluginFolder f_;
};

void expect_point(const double* p, double x, double y, double z, const char* what) {
  EXPECT_NEAR(p[0], x, 1e-4) << what;
  EXPECT_NEAR(p[1], y, 1e-4) << what;
  EXPECT_NEAR(p[2], z, 1e-4) << what;
}

TEST_F(PluginRun, EntriesInOrderAndMovesWholeOrInSteps) {
  program("G90 G00 X0. Y0. Z10.\nG01 X0.05 Y0.08 Z0. F300.\nG00 X50. Y0. Z0.\nM30\n");
  run_plugin();
  Names e = entries();
  ASSERT_GE(e.size(), 8u);
  EXPECT_EQ(Names(e.begin(), e.begin() + 7), (Names{"PDSIMPARAMETER", "PDSIMPATHTYPE", "PDSIMGETWORK", "PDSIMSTART",
                                                    "PDSIMGETTOOL", "PDSIMGETTOOLLEN", "PDSIMGETARBOR"}));
  EXPECT_EQ(e.back(), "PDSIMEND");
  // The work as it lies: upper corner, origin, pitch, nx, ny.
  EXPECT_EQ(plugin_calls_of(f_, "PDSIMGETWORK")[0], "pdsim PDSIMGETWORK 50 50 5 0 0 -45 0.5 101 101");
  std::vector<Cut> c = cuts();
  ASSERT_EQ(c.size(), 12u);
  // The first rapid goes over whole with its own kind.
  EXPECT_EQ(c[0].kind, 0);
  EXPECT_EQ(c[0].line, 1);
  expect_point(c[0].s, 50, 50, 20, "rapid start");
  expect_point(c[0].e, 0, 0, 10, "rapid end");
  // Less than 0.1 of XY travel: 10 straight feed steps of the move pitch, chained.
  for (int k = 1; k <= 10; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(c[k].kind, 1);
    EXPECT_EQ(c[k].line, 2);
    expect_point(c[k].s, c[k - 1].e[0], c[k - 1].e[1], c[k - 1].e[2], "chained");
    expect_point(c[k].e, 0.005 * k, 0.008 * k, 10.0 - k, "step end");
  }
  EXPECT_EQ(c[11].kind, 0);
  expect_point(c[11].s, 0.05, 0.08, 0, "last start");
  expect_point(c[11].e, 50, 0, 0, "last end");
  // The simulator cut the model itself: the run marks it modified.
  EXPECT_FLOAT_EQ(height_at(0.0, 0.0), 0.0f);
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
  EXPECT_EQ(g_run.mode, RUN_IDLE);
  EXPECT_EQ(g_run.error_code, 0);
  EXPECT_TRUE(g_gui_double.boxes.empty()) << box_captions();
}

TEST_F(PluginRun, APureZPlungeIsOneStep) {
  program("G90 G00 X10. Y10. Z10.\nG01 Z0. F100.\nM30\n");
  run_plugin();
  std::vector<Cut> c = cuts();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].kind, 1);
  expect_point(c[1].s, 10, 10, 10, "plunge start");
  expect_point(c[1].e, 10, 10, 0, "plunge end");
}

TEST_F(PluginRun, ArcsWholeOrInStepsByThePathTypes) {
  struct Case {
    const char* path_type;  // null: the simulator without PDSIMPATHTYPE (slot 1)
    const char* arc;
    bool whole;
  } cases[] = {
      {nullptr, "G17 G02 X20. Y10. I0. J-10.\n", true},
      {nullptr, "G18 G02 X20. Z-10. I0. K-10.\n", true},
      {nullptr, "G17 G02 X20. Y10. Z-3. I0. J-10.\n", true},
      {"111", "G17 G02 X20. Y10. I0. J-10.\n", true},
      {"011", "G17 G02 X20. Y10. I0. J-10.\n", false},
      {"101", "G18 G02 X20. Z-10. I0. K-10.\n", false},
      {"101", "G17 G02 X20. Y10. I0. J-10.\n", true},
      {"110", "G17 G02 X20. Y10. Z-3. I0. J-10.\n", false},
      {"110", "G17 G02 X20. Y10. I0. J-10.\n", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.path_type ? k.path_type : "none") + " " + k.arc);
    plugin_calls_clear(f_);
    if (k.path_type) answer("PDSIMPATHTYPE", k.path_type);
    set_start(10.0, 20.0, 10.0);
    program(std::string("G90 G00 X10. Y20. Z0.\n") + k.arc + "M30\n");
    run_plugin(k.path_type ? 0 : 1);
    std::vector<Cut> c = cuts();
    ASSERT_GE(c.size(), 2u);
    if (k.whole) {
      ASSERT_EQ(c.size(), 2u);
      EXPECT_EQ(c[1].kind, 2);
      continue;
    }
    // Steps of at most the move pitch, every point on the circle of radius 10; in the XY plane
    // a quarter circle (length 15.71) gives 16.
    bool xz = strstr(k.arc, "G18") != nullptr;
    if (!xz) {
      EXPECT_EQ((int)c.size() - 1, 16);
    }
    for (size_t i = 1; i < c.size(); i++) {
      EXPECT_EQ(c[i].kind, 1);
      EXPECT_EQ(c[i].line, 2);
      double u = c[i].e[0] - 10.0, v = xz ? c[i].e[2] - (-10.0) : c[i].e[1] - 10.0;
      EXPECT_NEAR(sqrt(u * u + v * v), 10.0, 1e-4) << i;  // the log keeps four decimals
    }
  }
}

TEST_F(PluginRun, DeclinesAbandonTheRunBeforeAnyBlock) {
  program("G90 G00 X10. Y10. Z10.\nG01 Z0. F100.\nM30\n");
  answer("PDSIMPARAMETER", "0");
  g_run_batch.not_done = 0;
  run_plugin();
  EXPECT_EQ(entries(), (Names{"PDSIMPARAMETER"}));
  EXPECT_EQ(g_run.mode, RUN_IDLE);
  EXPECT_EQ(g_run_batch.not_done, 1);  // a batch must not save the block as the run's result

  plugin_calls_clear(f_);
  answer("PDSIMPARAMETER", "1");
  answer("PDSIMGETWORK", "0");
  run_plugin();
  EXPECT_EQ(entries(), (Names{"PDSIMPARAMETER", "PDSIMPATHTYPE", "PDSIMGETWORK"}));
  EXPECT_EQ(g_run.mode, RUN_IDLE);

  plugin_calls_clear(f_);
  answer("PDSIMGETWORK", "1");
  answer("PDSIMSTART", "0");
  g_run_batch.not_done = 0;
  run_plugin();
  EXPECT_EQ(entries(), (Names{"PDSIMPARAMETER", "PDSIMPATHTYPE", "PDSIMGETWORK", "PDSIMSTART", "PDSIMEND"}));
  EXPECT_EQ(g_run.mode, RUN_IDLE);
  EXPECT_EQ(g_work.state, WORK_UNIFORM);
  EXPECT_EQ(g_run_batch.not_done, 1);
}

TEST_F(PluginRun, NoWorkOrNoLibraryDoesNothing) {
  program("G90 G00 X10. Y10. Z10.\nM30\n");
  run_plugin(2);  // no simulator in slot 2
  g_work.state = WORK_NONE;
  run_plugin(0);
  g_work.state = WORK_UNIFORM;
  EXPECT_TRUE(plugin_calls(f_).empty());
}

TEST_F(PluginRun, ANegativeAnswerReportsItsMessageOnceAndPutsTheToolBack) {
  program("G90 G00 X10. Y10. Z10.\nG01 X20. Z0. F100.\nX30.\nM30\n");
  answer("PDSIMCUTWORK", "-5@2");  // the second call answers -5 (taper)
  g_run_batch.own_error = 0;
  run_plugin();
  EXPECT_EQ(cuts().size(), 2u);
  ASSERT_EQ(g_gui_double.boxes.size(), 1u) << box_captions();
  EXPECT_EQ(g_run.error_code, 0);
  EXPECT_EQ(g_run_batch.own_error, 1);  // no error code, yet a batch must exit as failed
  expect_point(g_nc_modal.current_position, 50, 50, 20, "start position");
  EXPECT_EQ(g_cut_contact_tool, 1);
  EXPECT_EQ(entries().back(), "PDSIMEND");
}

TEST_F(PluginRun, AZeroAnswerEndsTheRunQuietlyAndKeepsItsCuts) {
  program("G90 G00 X10. Y10. Z10.\nG01 Z0. F100.\nX30.\nM30\n");
  answer("PDSIMCUTWORK", "0@2");
  g_run_batch.own_error = g_run_batch.not_done = 0;
  run_plugin();
  EXPECT_EQ(cuts().size(), 2u);
  EXPECT_TRUE(g_gui_double.boxes.empty()) << box_captions();
  EXPECT_EQ(g_run_batch.own_error + g_run_batch.not_done, 0);  // a normal end
  EXPECT_FLOAT_EQ(height_at(10.0, 10.0), 0.0f);
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
  EXPECT_EQ(g_cut_contact_tool, -1);
}

TEST_F(PluginRun, AToolChangeHandsTheNewToolOver) {
  program("G90 G00 X10. Y10. Z10.\nT4 M06\nG01 Z0. F100.\nM30\n");
  run_plugin();
  Names e = entries();
  int cut_index = -1;
  for (size_t i = 0; i < e.size(); i++)
    if (e[i] == "PDSIMCUTWORK") cut_index = (int)i;
  ASSERT_GE(cut_index, 3);
  EXPECT_EQ(Names(e.begin() + cut_index - 3, e.begin() + cut_index),
            (Names{"PDSIMGETTOOL", "PDSIMGETTOOLLEN", "PDSIMGETARBOR"}));
  Names tools = plugin_calls_of(f_, "PDSIMGETTOOL");
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0].substr(0, 24), "pdsim PDSIMGETTOOL 2 10 ");  // flat D10 at the start
  EXPECT_EQ(tools[1].substr(0, 23), "pdsim PDSIMGETTOOL 1 6 ");  // ball D6 after T4 M06
  EXPECT_EQ(g_current_tool, 4);
}

TEST_F(PluginRun, ProgramStopsDoNotStopIt) {
  program("G90 G00 X10. Y10. Z10.\nM00\nG01 Z0. F100.\nM01\nX20.\nM30\n");
  run_plugin();
  EXPECT_EQ(cuts().size(), 3u);
  EXPECT_FALSE(g_run.resume);
  EXPECT_EQ(g_run.mode, RUN_IDLE);
}

TEST_F(PluginRun, LoweringEveryCellEvenlyStillMarksTheModelModified) {
  program("G90 G00 X10. Y10. Z30.\nM30\n");
  plugin_env(&f_, "PDT_pdsim_PDSIMGETWORK_LOWER", "1");
  run_plugin();
  EXPECT_FLOAT_EQ(g_work.heights[0], 4.0f);
  EXPECT_FLOAT_EQ(g_work.heights[g_work.cell_count - 1], 4.0f);
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
}

// The grid's size is the model's own: a simulator that writes another size back through its
// arguments changes neither the model nor what the run reads of it, and the run cuts as usual.
TEST_F(PluginRun, SizesWrittenBackByTheSimulatorReachNothing) {
  for (const char* size : {"100000 100000", "161 161"}) {
    SCOPED_TRACE(size);
    make_block(101, 101, 0.5, 5.0);
    answer("PDSIMGETWORK_SIZE", size);
    program("G90 G00 X10. Y10. Z10.\nG01 Z0. F100.\nX20.\nM30\n");
    run_plugin();
    EXPECT_EQ(g_work.nx, 101);
    EXPECT_EQ(g_work.ny, 101);
    EXPECT_EQ(g_work.cell_count, 101u * 101u);
    EXPECT_DOUBLE_EQ(g_work.max_x, 50.0);
    EXPECT_DOUBLE_EQ(g_work.pitch, 0.5);
    EXPECT_EQ(g_run.error_code, 0);
    EXPECT_FLOAT_EQ(height_at(20.0, 10.0), 0.0f);
    EXPECT_EQ(g_work.state, WORK_MODIFIED);
  }
}

// Heights that are not numbers are refused as the file readers refuse them: the model comes
// back as it was before the run (from the backup copy, or from a copy of the run's own when the
// work keeps none), the run fails with a message, and a batch learns of it.
TEST_F(PluginRun, HeightsThatAreNotNumbersAreRefused) {
  for (int backup : {1, 0}) {
    for (const char* bad : {"nan", "inf", "-inf"}) {
      SCOPED_TRACE(std::string(bad) + (backup ? " with the backup copy" : " without it"));
      ASSERT_TRUE(fx::make_grid(101, 101, 0.5, 5.0, backup));
      g_work.heights[7] = 3.0f;  // a model that is not uniform
      g_work.attrs[7] = 0x22;
      std::vector<float> before(g_work.heights, g_work.heights + g_work.cell_count);
      std::vector<uint8_t> attrs_before(g_work.attrs, g_work.attrs + g_work.cell_count);
      double top = g_work.top_z;
      gui_double_reset();
      answer("PDSIMGETWORK_BAD", bad);
      g_run_batch.own_error = 0;
      program("G90 G00 X10. Y10. Z10.\nG01 Z0. F100.\nX20.\nM30\n");
      run_plugin();
      EXPECT_EQ(std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count), before);
      EXPECT_EQ(std::vector<uint8_t>(g_work.attrs, g_work.attrs + g_work.cell_count), attrs_before);
      EXPECT_EQ(g_work.top_z, top);
      EXPECT_EQ(g_run_batch.own_error, 1);
      ASSERT_EQ(g_gui_double.boxes.size(), 1u) << box_captions();
      EXPECT_NE(g_gui_double.boxes[0].caption.find("not numbers"), std::string::npos);
      EXPECT_EQ(entries().back(), "PDSIMEND");
      expect_point(g_nc_modal.current_position, 50, 50, 20, "start position");
      set_start(50.0, 50.0, 20.0);
    }
  }
}

TEST_F(PluginRun, AnUntouchedModelStaysUnmodified) {
  program("G90 G00 X10. Y10. Z30.\nG00 X20.\nM30\n");
  run_plugin();
  EXPECT_EQ(cuts().size(), 2u);
  EXPECT_EQ(g_work.state, WORK_UNIFORM);
}

}  // namespace
