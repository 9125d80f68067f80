// Tests of the model operations that span subsystems: what follows a block reset and a model
// load, and how a failure reaches the user (a box, or the log in batch mode).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cutting/cut.h"
#include "definitions/controller.h"
#include "definitions/tools.h"
#include "doubles/gui_double.h"
#include "nc/interpreter.h"
#include "shell/command_line.h"
#include "shell/log.h"
#include "shell/model_commands.h"
#include "shell/settings.h"
#include "support/scratch.h"
#include "view/view_state.h"
#include "work/dmf.h"
#include "work/work_fixture.h"

namespace {

class ModelCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    work_fresh();
    g_batch_mode = 0;
    g_discoloration_band = DiscolorationBand();
    gui_double_reset();
    ASSERT_EQ(DEF_DONE, def_alloc_tool_table(14));
    g_tool_settings = DefToolSettings();
    g_tool_settings.arbor_clearance_mode = ARBOR_CLEARANCE_YES;
    def_init_machine(&g_machine);
    def_set_file_path(DEF_FILE_TTL, test_data("tools/basic.ttl").c_str());
    ASSERT_EQ(DEF_DONE, def_load_tool_file());
  }
  void TearDown() override {
    def_free_tool_table();
    work_free_grid();
    g_batch_mode = 0;
  }
  // A model file of nx x ny cells at pitch, written from a block and the model then cleared.
  std::string model_file(int nx, int ny, double pitch, double bottom, double top) {
    EXPECT_TRUE(work_make_block(nx, ny, pitch, bottom, top));
    g_work.save_level = 1;
    std::string path = scratch_dir() + "commands.dmf";
    EXPECT_EQ(work_write_dmf(path.c_str()), DMF_WRITE_DONE);
    work_free_grid();
    work_fresh();
    return path;
  }
};

// Where the tool stands on a new model, by each rule; a start point from the command line wins
// once, on the first load only. The block lies in machine coordinates, the tool in those of the
// work offset the runs start in: first the work origin on machine zero, then G54 (5, -2, -40)
// with the common shift (0, 0, -0.5), which moves the corner and the top by minus the offset.
TEST_F(ModelCommands, TheControlPointOfANewModelFollowsItsRule) {
  ASSERT_TRUE(work_make_block(6, 4, 1.0, -3.0, 9.0));
  g_work.origin_x = 10.0, g_work.origin_y = -4.0;
  const double specified[3] = {1.0, 2.0, 100.0};
  const WorkCoord kept[2] = {g_controller.work_coords[0], g_controller.work_coords[1]};
  const int kept_dialect = g_controller.dialect;
  g_controller.dialect = NC_DIALECT_NORMAL;
  struct Row {
    int rule;
    double before[3], after[3];
  };
  const Row at_zero[] = {
      {CONTROL_POINT_BOX_TOP, {50.0, 60.0, 70.0}, {10.0, -4.0, 9.0}},
      {CONTROL_POINT_CURRENT, {50.0, 60.0, 2.0}, {50.0, 60.0, 9.0}},   // below the top: raised
      {CONTROL_POINT_CURRENT, {50.0, 60.0, 20.0}, {50.0, 60.0, 20.0}},  // above it: kept
      {CONTROL_POINT_SPECIFIED, {50.0, 60.0, 70.0}, {1.0, 2.0, 100.0}},
  };
  const Row offset[] = {
      {CONTROL_POINT_BOX_TOP, {50.0, 60.0, 70.0}, {5.0, -2.0, 49.5}},
      {CONTROL_POINT_CURRENT, {50.0, 60.0, 40.0}, {50.0, 60.0, 49.5}},  // at machine Z -0.5: raised
      {CONTROL_POINT_CURRENT, {50.0, 60.0, 50.0}, {50.0, 60.0, 50.0}},  // at machine Z 9.5: kept
      {CONTROL_POINT_SPECIFIED, {50.0, 60.0, 70.0}, {1.0, 2.0, 100.0}},
  };
  const struct {
    WorkCoord common, g54;
    const Row* rows;
  } tables[] = {{{0, 0, 0}, {0, 0, 0}, at_zero}, {{0, 0, -0.5}, {5.0, -2.0, -40.0}, offset}};
  for (const auto& t : tables) {
    g_controller.work_coords[0] = t.common, g_controller.work_coords[1] = t.g54;
    for (int k = 0; k < 4; k++) {
      const Row& r = t.rows[k];
      nc_set_tool_position(r.before);
      app_place_control_point(r.rule, specified);
      for (int a = 0; a < 3; a++)
        EXPECT_EQ(r.after[a], g_nc_modal.current_position[a]) << t.g54.z << " rule " << r.rule << " axis " << a;
    }
  }
  g_controller.work_coords[0] = g_controller.work_coords[1] = WorkCoord{0, 0, 0};
  g_settings.new_control_point_d = CONTROL_POINT_BOX_TOP;
  g_start_given = 1;
  const double start[3] = {7.0, 8.0, 9.5};
  nc_set_tool_position(start);
  app_place_loaded_control_point();
  EXPECT_EQ(7.0, g_nc_modal.current_position[0]) << "the command line's start point is kept";
  app_place_loaded_control_point();
  EXPECT_EQ(10.0, g_nc_modal.current_position[0]) << "but only for the first model";
  g_start_given = 0;
  g_controller.work_coords[0] = kept[0], g_controller.work_coords[1] = kept[1];
  g_controller.dialect = kept_dialect;
}

TEST_F(ModelCommands, ABlockResetClearsTheStopCellAndSetsTheBand) {
  ASSERT_TRUE(work_make_block(6, 4, 1.0, -3.0, 9.0));
  g_cut_stop_cell.cell_index = 5;
  app_reset_block();
  EXPECT_EQ(g_cut_stop_cell.cell_index, 6 * 4 + 1);
  EXPECT_EQ(g_cut_stop_cell.hit, 0);
  EXPECT_EQ(g_discoloration_band.lower, -3.0f);
  EXPECT_EQ(g_discoloration_band.upper, (float)(-3.0 + 12.0 * 2.0 * (1.0 / 3.0)));
  // A band the settings gave stays.
  g_discoloration_band = DiscolorationBand{1, 1.5f, 2.5f};
  app_reset_block();
  EXPECT_EQ(g_discoloration_band.lower, 1.5f);
  EXPECT_EQ(g_discoloration_band.upper, 2.5f);
}

TEST_F(ModelCommands, ALoadResetsTheBlockAndActivatesTheToolForThePitch) {
  g_work.pitch = 0.5;
  ASSERT_EQ(DEF_DONE, def_activate_tool(g_current_tool, 0, 0.5));
  ActiveTool before = g_active_tool;
  std::string path = model_file(7, 5, 2.0, -4.0, 8.0);
  g_cut_stop_cell.cell_index = 3;
  g_view.target_box_on = 0;
  for (double& c : g_view.center) c = -1.0;
  ASSERT_EQ(app_load_model(path.c_str(), 0), DMF_LOAD_DONE);
  EXPECT_EQ(g_work.pitch, 2.0);
  EXPECT_EQ(g_cut_stop_cell.cell_index, 7 * 5 + 1);
  EXPECT_EQ(g_discoloration_band.lower, -4.0f);
  // The view is centred on the new work.
  EXPECT_DOUBLE_EQ(g_view.center[0], 7 * 2.0 / 2.0);
  EXPECT_DOUBLE_EQ(g_view.center[1], 5 * 2.0 / 2.0);
  EXPECT_DOUBLE_EQ(g_view.center[2], (8.0 - 4.0) / 2.0);
  // The active tool is the one activation makes for the new pitch, not the old one.
  ActiveTool loaded = g_active_tool;
  EXPECT_NE(memcmp(&loaded, &before, sizeof loaded), 0);
  ASSERT_EQ(DEF_DONE, def_activate_tool(g_current_tool, 0, 2.0));
  EXPECT_EQ(memcmp(&loaded, &g_active_tool, sizeof loaded), 0);
}

// An ASCII STL of one box, two triangles a face.
static std::string box_stl(double x, double y, double z) {
  const double v[8][3] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0},
                          {0, 0, z}, {x, 0, z}, {x, y, z}, {0, y, z}};
  const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::string s = "solid box\n";
  char line[160];
  for (const auto& t : f) {
    s += " facet normal 0 0 0\n  outer loop\n";
    for (int k : t) {
      snprintf(line, sizeof line, "   vertex %g %g %g\n", v[k][0], v[k][1], v[k][2]);
      s += line;
    }
    s += "  endloop\n endfacet\n";
  }
  return s + "endsolid box\n";
}

TEST_F(ModelCommands, AnStlImportActivatesTheToolForThePitchItChose) {
  g_work.pitch = 3.0;
  ASSERT_EQ(DEF_DONE, def_activate_tool(g_current_tool, 0, 3.0));
  ActiveTool before = g_active_tool;
  std::string path = scratch_dir() + "commands_box.stl";
  write_file(path, box_stl(20.0, 10.0, 5.0));
  ASSERT_EQ(app_import_stl(nullptr, path.c_str(), 0), 1);
  ASSERT_NE(g_work.pitch, 3.0);
  ActiveTool imported = g_active_tool;
  EXPECT_NE(memcmp(&imported, &before, sizeof imported), 0);
  ASSERT_EQ(DEF_DONE, def_activate_tool(g_current_tool, 0, g_work.pitch));
  EXPECT_EQ(memcmp(&imported, &g_active_tool, sizeof imported), 0);

  // A failed import leaves the tool as it was.
  before = g_active_tool;
  EXPECT_NE(app_import_stl(nullptr, (scratch_dir() + "no_such.stl").c_str(), 0), 1);
  EXPECT_EQ(memcmp(&before, &g_active_tool, sizeof before), 0);
}

TEST_F(ModelCommands, AFailedLoadChangesNothingAndIsReportedInABoxOrTheLog) {
  ASSERT_TRUE(work_make_block(6, 4, 1.0, -3.0, 9.0));
  ASSERT_EQ(DEF_DONE, def_activate_tool(g_current_tool, 0, 1.0));
  ActiveTool before = g_active_tool;
  g_cut_stop_cell.cell_index = 5;
  std::string dir = scratch_dir();
  std::string path = dir + "no_such_model.dmf";
  int rc = app_load_model(path.c_str(), 0);
  EXPECT_EQ(rc, DMF_LOAD_CANNOT_OPEN);
  EXPECT_EQ(g_cut_stop_cell.cell_index, 5);
  EXPECT_EQ(memcmp(&before, &g_active_tool, sizeof before), 0);

  app_report_dmf_load(rc, path.c_str());
  ASSERT_EQ(g_gui_double.boxes.size(), 1u);
  EXPECT_EQ(g_gui_double.boxes[0].caption, path);

  // In batch mode nobody answers a box: the message goes to the log.
  gui_double_reset();
  g_batch_mode = 1;
  app_set_log_dir(dir.c_str());
  std::remove((dir + "paldex.log").c_str());
  app_report_dmf_load(DMF_LOAD_BAD_DATA, path.c_str());
  app_report_dmf_write(DMF_WRITE_FAILED);
  app_report_dmf_load(DMF_LOAD_DONE, path.c_str());  // nothing to say
  EXPECT_TRUE(g_gui_double.boxes.empty());
  std::string log = read_file(dir + "paldex.log");
  EXPECT_NE(log.find("Data error Data Destroyed!"), std::string::npos) << log;
  EXPECT_NE(log.find("Write Error Disk Over?"), std::string::npos) << log;
  app_set_log_dir("");
}

}  // namespace
