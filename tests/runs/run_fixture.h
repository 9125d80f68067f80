// run_fixture.h - a machining run in a test: a flat block, a small tool table and controller, an
// NC program in the test's scratch folder, and the recording window side.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cutting/cut.h"
#include "cutting/cut_fixture.h"
#include "definitions/controller.h"
#include "definitions/def_files.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "doubles/gui_double.h"
#include "nc/interpreter.h"
#include "nc/nc_support.h"
#include "runs/run.h"
#include "runs/run_checks.h"
#include "runs/run_outputs.h"
#include "runs/run_limits.h"
#include "runs/run_required.h"
#include "shell/command_line.h"
#include "shell/log.h"
#include "shell/message_file.h"
#include "shell/settings.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"
#include "work/work_model.h"

// Tools of the run tests: 1 flat D10 (blade 25, holder 45 above the tip), 2 a flat D10 with its
// holder 10 above the tip, 3 a drill D8 118 degrees, 4 a ball D6, 5 a flat D6 with a blade of 3.
static const char RUN_TOOLS[] =
    "ARBOR 40, 20\n"
    "MAGAZINE 1 FLAT 10, 25 LENGTH 45\n"
    "MAGAZINE 2 FLAT 10, 8 LENGTH 10\n"
    "MAGAZINE 3 DRILL 8, 118, 30 LENGTH 45\n"
    "MAGAZINE 4 BALL 6, 20 LENGTH 40\n"
    "MAGAZINE 5 FLAT 6, 3 LENGTH 40\n";

// Work coordinates equal grid coordinates; no start code; length offsets H01-H05 are 0.
static const char RUN_CONTROLLER[] =
    "PRODUCT NORMAL\n"
    "UNIT 1/1000\n"
    "DECIMAL POINT=NORMAL\n"
    "INITIAL PLANE XY\n"
    "RETURN LEVEL INITIAL\n"
    "G00MODE LINE\n"
    "G81 CLEARANCE 2.0\n"
    "MEMORY G54= (0.000000,0.000000,0.000000)\n";

class RunTest : public ::testing::Test {
 protected:
  std::string dir;
  double top = 0.0;
  double pitch = 0.5;

  void SetUp() override {
    settings_reset_records();
    fx::reset_engine();
    run_init_settings();
    g_run = RunState();
    g_run_batch = {-1, 0, 0, 0};
    g_run_window = RunWindowHooks();
    gui_double_reset();
    gui_double_install_run_hooks();
    g_english_ui = 1;
    g_batch_mode = 0;
    g_interference = InterferenceRecord();
    g_limit_log = LimitLog();
    dir = scratch_dir();
    std::string ctl = dir + "run.CTL";
    ASSERT_TRUE(write_file(ctl, RUN_CONTROLLER));
    ASSERT_TRUE(load_nc_controller(ctl));
    def_init_machine(&g_machine);  // no T-code split, direct tool changes
    g_machine.atc_type = ATC_DIRECT;
    std::string ttl = dir + "run.ttl";
    ASSERT_TRUE(write_file(ttl, RUN_TOOLS));
    snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", ttl.c_str());
    ASSERT_EQ(DEF_DONE, def_load_tool_file());
    make_block(201, 201, 0.5, 0.0);
    use_tool(1);
    set_start(50.0, 50.0, 20.0);
  }

  void TearDown() override {
    if (g_run.resume) run_abandon_paused_run();
    cut_stop_pool();
    if (g_log_file) app_close_log();
    g_run_window = RunWindowHooks();
    g_run_step_function = cut_step;
    def_free_controller_texts(&g_controller);
    def_free_tool_table();
  }

  void make_block(int nx, int ny, double p, double top_z) {
    pitch = p;
    top = top_z;
    ASSERT_TRUE(fx::make_grid(nx, ny, p, top_z));
    g_work.move_pitch = p;
  }

  void use_tool(int t) {
    g_current_tool = t;
    g_shown_tool = t;
    ASSERT_EQ(DEF_DONE, def_activate_tool(t, 0, g_work.pitch));
  }

  // The optimised-output run writes its NC program and cutting data into the scratch folder.
  void optimise_into_scratch(void) {
    run_init_output_settings();
    RunOutputSettings* s = &g_run_output_settings;
    s->opt_nc = OPT_NC_YES;
    snprintf(s->opt_nc_dir, sizeof s->opt_nc_dir, "%s", dir.c_str());
    snprintf(s->cut_data_dir, sizeof s->cut_data_dir, "%s", dir.c_str());
  }

  // A file of the example fixture (tests/data/examples, the definitions the run tests were
  // written against), or with bundled set, of the examples/ folder shipped to users.
  static std::string example_file(const char* name, bool bundled = false) {
    return std::string(PALDEX_SOURCE_DIR) + (bundled ? "/examples/" : "/tests/data/examples/") + name;
  }

  // The example's definition files and its block, (0,0,0)-(100,100,30) at pitch 0.5
  // (paldex.ini), with tool 1 active.
  void use_example(bool bundled = false) {
    ASSERT_TRUE(load_nc_controller(example_file("zezuv.ctl", bundled)));
    snprintf(g_def_files[DEF_FILE_MTL].path, DEF_PATH_SIZE, "%s", example_file("zivar.mtl", bundled).c_str());
    ASSERT_EQ(1, def_load_machine_file());
    snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", example_file("atc.ttl", bundled).c_str());
    ASSERT_EQ(DEF_DONE, def_load_tool_file());
    make_block(201, 201, 0.5, 30.0);
    use_tool(1);
  }

  void set_start(double x, double y, double z) {
    double p[3] = {x, y, z};
    memcpy(g_nc_modal.current_position, p, sizeof p);
  }

  // Writes the program and names it as the run's NC file.
  void program(const std::string& text, const std::string& name = "prog.nc") {
    std::string path = dir + name;
    ASSERT_TRUE(write_file(path, text));
    snprintf(g_nc_path, sizeof g_nc_path, "%s", path.c_str());
  }

  // Starts a run; with resume set, resumes it at every pause until it ends. Returns the pauses.
  int run(int command = RUN_COMMAND_RESULT, bool resume = true) {
    run_machining_command(g_run_window.window, command);
    int pauses = 0;
    while (resume && g_run.resume && pauses < 100000) {
      pauses++;
      int id = run_release_paused_run();
      if (!id) break;
      run_machining_command(g_run_window.window, id);
    }
    return pauses;
  }

  double removed_volume() const {
    double v = 0.0;
    for (uint32_t k = 0; k < g_work.cell_count; k++) v += (top - g_work.heights[k]) * g_work.cell_area;
    return v;
  }

  float height_at(double x, double y) const {
    int ix = (int)std::lround((x - g_work.origin_x) / g_work.pitch);
    int iy = (int)std::lround((y - g_work.origin_y) / g_work.pitch);
    return g_work.heights[iy * g_work.nx + ix];
  }

  int line_at(double x, double y) const {
    int ix = (int)std::lround((x - g_work.origin_x) / g_work.pitch);
    int iy = (int)std::lround((y - g_work.origin_y) / g_work.pitch);
    return g_work.line_numbers[iy * g_work.nx + ix];
  }

  std::string box_captions() const {
    std::string s;
    for (const GuiDoubleBox& b : g_gui_double.boxes) s += b.caption + "|";
    return s;
  }
};
