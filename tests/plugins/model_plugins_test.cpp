// model_plugins_test.cpp - models of foreign formats through the test loader and saver.
#include <gtest/gtest.h>

#include "cutting/cut_fixture.h"
#include "nc/interpreter.h"
#include "plugin_support.h"
#include "shell/command_line.h"
#include "shell/model_plugins.h"
#include "shell/plugins.h"
#include "support/scratch.h"
#include "work/work_model.h"

namespace {

using Names = std::vector<std::string>;

class ModelPlugins : public ::testing::Test {
 protected:
  void SetUp() override {
    fx::reset_engine();
    plugin_folder_make(&f_);
    ASSERT_TRUE(plugin_folder_add(&f_, "loader", "pdload"));
    ASSERT_TRUE(plugin_folder_add(&f_, "saver", "pdsave"));
    ASSERT_TRUE(plugin_folder_add(&f_, "saver_base", "pdsave1"));
    plugin_answer(&f_, "pdsave1", "PDSAVESUFFIX", ".bsm");
    app_load_plugins_from(f_.dir.c_str());
    ASSERT_EQ(g_plugins.loader_count, 1);
    ASSERT_EQ(g_plugins.saver_count, 2);
    plugin_calls_clear(f_);
  }
  void TearDown() override {
    app_unload_plugins();
    plugin_folder_done(&f_);
  }
  PluginFolder f_;
};

TEST_F(ModelPlugins, PlugInsAreChosenByTheSuffix) {
  EXPECT_EQ(app_loader_for_path("C:\\m\\part.LDM"), 0);
  EXPECT_EQ(app_loader_for_path("C:\\m\\part.dmf"), -1);
  EXPECT_EQ(app_saver_for_path("out.svm"), 0);
  EXPECT_EQ(app_saver_for_path("out.bsm"), 1);
  EXPECT_EQ(app_saver_for_path("out.ldm"), -1);
}

TEST_F(ModelPlugins, ALoaderGivesTheBoxThePitchAndTheHeights) {
  plugin_answer(&f_, "pdload", "PDLOADGETWORKSIZE", "20 10 5 0 0 -5 0.5");
  plugin_answer(&f_, "pdload", "PDLOADLOADWORK", "4");
  plugin_answer(&f_, "pdload", "PDLOADSTARTPOINT", "1 7 8 9");
  ASSERT_EQ(app_load_model_with_plugin(0, "C:\\m\\part.ldm"), MODEL_PLUGIN_DONE);
  Names e;
  for (const std::string& l : plugin_calls(f_)) e.push_back(l.substr(0, l.find(' ', 7)));
  EXPECT_EQ(e, (Names{"pdload PDLOADPARAMETER", "pdload PDLOADSTARTPOINT", "pdload PDLOADGETWORKSIZE",
                      "pdload PDLOADLOADWORK"}));
  EXPECT_EQ(plugin_calls_of(f_, "PDLOADGETWORKSIZE")[0], "pdload PDLOADGETWORKSIZE C:\\m\\part.ldm 0");
  // nx = trunc(20 / 0.5 + 1.5) = 41, ny = 21
  EXPECT_EQ(g_work.nx, 41);
  EXPECT_EQ(g_work.ny, 21);
  EXPECT_DOUBLE_EQ(g_work.pitch, 0.5);
  EXPECT_FLOAT_EQ(g_work.heights[0], 3.0f);
  EXPECT_FLOAT_EQ(g_work.heights[g_work.cell_count - 1], 4.0f);
  EXPECT_DOUBLE_EQ(g_work.top_z, 4.0);
  EXPECT_DOUBLE_EQ(g_work.bottom_z, -5.0);
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
  EXPECT_DOUBLE_EQ(g_nc_modal.current_position[2], 9.0);
}

TEST_F(ModelPlugins, APitchOfZeroLetsTheSystemChooseAndANegativeOneCancels) {
  g_work.auto_pitch = 0;
  g_work.requested_pitch = 2.0;
  plugin_answer(&f_, "pdload", "PDLOADGETWORKSIZE", "20 10 5 0 0 -5 0");
  ASSERT_EQ(app_load_model_with_plugin(0, "a.ldm"), MODEL_PLUGIN_DONE);
  EXPECT_DOUBLE_EQ(g_work.pitch, 2.0);
  EXPECT_EQ(g_work.nx, 11);
  int32_t nx = g_work.nx;
  plugin_calls_clear(f_);
  plugin_answer(&f_, "pdload", "PDLOADGETWORKSIZE", "20 10 5 0 0 -5 -1");
  EXPECT_EQ(app_load_model_with_plugin(0, "a.ldm"), MODEL_PLUGIN_CANCELLED);
  EXPECT_TRUE(plugin_calls_of(f_, "PDLOADLOADWORK").empty());
  EXPECT_EQ(g_work.nx, nx);  // the model stays
  plugin_answer(&f_, "pdload", "PDLOADPARAMETER", "2");  // anything but 1 cancels
  EXPECT_EQ(app_load_model_with_plugin(0, "a.ldm"), MODEL_PLUGIN_CANCELLED);
}

TEST_F(ModelPlugins, ASizeNoGridCanHaveIsRefused) {
  plugin_answer(&f_, "pdload", "PDLOADGETWORKSIZE", "1e30 10 5 0 0 -5 0.001");
  EXPECT_EQ(app_load_model_with_plugin(0, "a.ldm"), MODEL_PLUGIN_BAD_SIZE);
  EXPECT_TRUE(plugin_calls_of(f_, "PDLOADLOADWORK").empty());
}

// A loader that gives heights that are not numbers has given a damaged model: refused as the
// file readers refuse one, with no half model left behind.
TEST_F(ModelPlugins, HeightsThatAreNotNumbersAreRefused) {
  for (const char* bad : {"nan", "inf", "-inf"}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(fx::make_grid(11, 6, 1.0, 5.0));
    plugin_answer(&f_, "pdload", "PDLOADGETWORKSIZE", "20 10 5 0 0 -5 0.5");
    plugin_answer(&f_, "pdload", "PDLOADLOADWORK_BAD", bad);
    EXPECT_EQ(app_load_model_with_plugin(0, "a.ldm"), MODEL_PLUGIN_BAD_DATA);
    EXPECT_EQ(g_work.state, WORK_NONE);
    EXPECT_EQ(g_work.cell_count, 0u);
  }
  // The same loader with numbers only loads.
  plugin_answer(&f_, "pdload", "PDLOADLOADWORK_BAD", "-7");
  ASSERT_EQ(app_load_model_with_plugin(0, "a.ldm"), MODEL_PLUGIN_DONE);
  EXPECT_FLOAT_EQ(g_work.heights[g_work.cell_count - 1], -7.0f);
}

TEST_F(ModelPlugins, ASaverGetsTheModelAndCannotChangeIt) {
  ASSERT_TRUE(fx::make_grid(11, 6, 1.0, 5.0));
  std::string out = f_.dir + "out.svm";
  ASSERT_EQ(app_save_model_with_plugin(0, out.c_str()), MODEL_PLUGIN_DONE);
  Names e;
  for (const std::string& l : plugin_calls(f_)) e.push_back(l.substr(0, l.find(' ', 7)));
  EXPECT_EQ(e, (Names{"pdsave PDSAVEPARAMETER", "pdsave PDSAVEGETSAVELEVEL", "pdsave PDSAVESAVEWORK"}));
  EXPECT_EQ(lf_text(read_file(out)), "11 6 5\n");
  EXPECT_EQ(g_work.nx, 11);
}

TEST_F(ModelPlugins, ASaverThatNeedsABaseModelSavesNothingWithoutOne) {
  ASSERT_TRUE(fx::make_grid(11, 6, 1.0, 5.0));
  std::string out = f_.dir + "out.bsm";
  EXPECT_EQ(app_save_model_with_plugin(1, out.c_str()), MODEL_PLUGIN_NO_BASE);
  EXPECT_TRUE(plugin_calls_of(f_, "PDSAVESAVEWORK").empty());
  EXPECT_TRUE(read_file(out).empty());
}

TEST_F(ModelPlugins, TheCommandLineLearnsTheLoadedPlugIns) {
  app_unload_plugins();
  ASSERT_TRUE(plugin_folder_add(&f_, "mod", "pdmod1"));
  ASSERT_TRUE(plugin_folder_add(&f_, "mod", "pdmod3"));
  app_load_plugins_from(f_.dir.c_str());
  app_link_command_line_plugins();
  const CmdlinePluginLink& l = g_cmdline_plugins;
  ASSERT_NE(l.loader_matches, nullptr);
  EXPECT_EQ(l.loader_matches("part.LDM"), 1);
  EXPECT_EQ(l.loader_matches("part.dmf"), 0);
  EXPECT_EQ(l.saver_slot("out.bsm"), 1);
  EXPECT_EQ(l.saver_slot("out.dmf"), -1);
  EXPECT_EQ(l.modifier_count(), 2);
  EXPECT_EQ(l.modifier_slot(0), -1);
  EXPECT_EQ(l.modifier_slot(1), 0);
  EXPECT_EQ(l.modifier_slot(3), 1);
  EXPECT_EQ(l.modifier_slot(4), -1);
  g_cmdline_plugins = CmdlinePluginLink();
}

}  // namespace
