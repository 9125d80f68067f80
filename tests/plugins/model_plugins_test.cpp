// model_plugins_test.cpp - models of foreign formats through the test loader and saver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "cutting/cut_fixture.h"
#include "doubles/gui_double.h"
#include "nc/interpreter.h"
#include "plugin_support.h"
#include "shell/command_line.h"
#include "shell/model_plugins.h"
#include "shell/plugins.h"
#include "support/scratch.h"
#include "work/base_model.h"
#include "work/model_image.h"
#include "work/work_fixture.h"
#include "work/work_model.h"

namespace {

bool file_exists(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f) fclose(f);
  return f != nullptr;
}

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

// The model on screen: an 11 x 6 block at pitch 1 with cuts not yet saved, painted cells, line
// numbers, a backup side, a placement of its own and a base model.
void make_loaded_model(void) {
  ASSERT_TRUE(work_make_loaded_model(11, 6, 1.0, -5.0, 5.0, 0.0, 0.0, 0.25f, 7));
  g_work.file_bottom_z = -5.0;
}

// A loader that gives heights that are not numbers has given a damaged model, and one that writes
// back a size its layers do not hold has given none: refused, and the model loaded before stays
// cell for cell (both sides, attributes, line numbers, pitch, placement, state, base model), as
// does the control point the loader named.
TEST_F(ModelPlugins, HeightsThatAreNotNumbersAreRefused) {
  struct Case {
    const char* entry;  // the loader's misbehaviour
    const char* value;
    int result;
  };
  // The loader is asked for 41 x 21 cells at pitch 0.5.
  const Case cases[] = {
      {"PDLOADLOADWORK_BAD", "nan", MODEL_PLUGIN_BAD_DATA},
      {"PDLOADLOADWORK_BAD", "inf", MODEL_PLUGIN_BAD_DATA},
      {"PDLOADLOADWORK_BAD", "-inf", MODEL_PLUGIN_BAD_DATA},
      {"PDLOADLOADWORK_SIZE", "100000 100000", MODEL_PLUGIN_BAD_SIZE},
      {"PDLOADLOADWORK_SIZE", "42 21", MODEL_PLUGIN_BAD_SIZE},  // one cell a row more than made
      {"PDLOADLOADWORK_SIZE", "41 1", MODEL_PLUGIN_BAD_SIZE},
      {"PDLOADLOADWORK_SIZE", "-41 -21", MODEL_PLUGIN_BAD_SIZE},
      {"PDLOADLOADWORK_SIZE", "41 21 0", MODEL_PLUGIN_BAD_SIZE},
      {"PDLOADLOADWORK_SIZE", "41 21 -0.5", MODEL_PLUGIN_BAD_SIZE},
  };
  plugin_answer(&f_, "pdload", "PDLOADGETWORKSIZE", "20 10 5 0 0 -5 0.5");
  plugin_answer(&f_, "pdload", "PDLOADSTARTPOINT", "1 7 8 9");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + "=" + c.value);
    make_loaded_model();
    double position[3] = {1.0, 2.0, 3.0};
    memcpy(g_nc_modal.current_position, position, sizeof position);
    ModelImage before = model_image();
    plugin_answer(&f_, "pdload", c.entry, c.value);
    EXPECT_EQ(app_load_model_with_plugin(0, "a.ldm"), c.result);
    plugin_answer_clear(&f_, "pdload", c.entry);
    expect_same_model(before, model_image());
    EXPECT_EQ(memcmp(g_nc_modal.current_position, position, sizeof position), 0) << "the control point moved";
  }
  // The same loader with numbers only loads, over the model before.
  make_loaded_model();
  plugin_answer(&f_, "pdload", "PDLOADLOADWORK", "-7");
  ASSERT_EQ(app_load_model_with_plugin(0, "a.ldm"), MODEL_PLUGIN_DONE);
  EXPECT_EQ(g_work.nx, 41);
  EXPECT_FLOAT_EQ(g_work.heights[g_work.cell_count - 1], -7.0f);
  EXPECT_FLOAT_EQ(g_work.heights[0], -8.0f);
  EXPECT_DOUBLE_EQ(g_work.top_z, -7.0);
  EXPECT_EQ(g_work.line_numbers[5], 0);
  EXPECT_EQ(g_work.attrs[5], 0);
  EXPECT_DOUBLE_EQ(g_work.file_bottom_z, -5.0);
  EXPECT_DOUBLE_EQ(g_nc_modal.current_position[2], 9.0);
}

// A size the loader writes back that its layers hold (a smaller grid, another pitch) is the
// model's: the first cells of its layers, row by row, with the box that size gives.
TEST_F(ModelPlugins, ASmallerSizeWrittenBackIsTaken) {
  make_loaded_model();
  plugin_answer(&f_, "pdload", "PDLOADGETWORKSIZE", "20 10 5 0 0 -5 0.5");
  plugin_answer(&f_, "pdload", "PDLOADLOADWORK", "4");
  plugin_answer(&f_, "pdload", "PDLOADLOADWORK_SIZE", "20 10 1");
  ASSERT_EQ(app_load_model_with_plugin(0, "a.ldm"), MODEL_PLUGIN_DONE);
  EXPECT_EQ(g_work.nx, 20);
  EXPECT_EQ(g_work.ny, 10);
  EXPECT_EQ(g_work.cell_count, 200u);
  EXPECT_DOUBLE_EQ(g_work.pitch, 1.0);
  EXPECT_DOUBLE_EQ(g_work.max_x, 19.0);
  EXPECT_DOUBLE_EQ(g_work.max_y, 9.0);
  EXPECT_DOUBLE_EQ(g_work.coord_table[19], 19.0);
  EXPECT_FLOAT_EQ(g_work.heights[0], 3.0f);
  EXPECT_FLOAT_EQ(g_work.heights[199], 4.0f);
}

// The loader plug-ins load base and merge models too. What they give is checked as a file's
// heights are: not numbers, or a size written back that the plug-in's grid does not hold (or,
// filled straight into the work grid, any other size), and the load is refused with "Data
// Destroyed!", the work and the base model loaded before as they were, no merge grid.
TEST_F(ModelPlugins, ALoaderPlugInsBaseAndMergeModelsAreChecked) {
  app_link_command_line_plugins();
  struct Case {
    const char* what;
    const char* box;  // GETWORKSIZE answer: the work grid itself (filled straight) or another
    const char* entry;
    const char* value;
  };
  const char* const same = "10 5 5 0 0 -5 1";
  const char* const other = "20 10 5 0 0 -5 0.5";  // 41 x 21, resampled
  const Case cases[] = {
      {"NaN, the work grid", same, "PDLOADLOADWORK_BAD", "nan"},
      {"inf, the work grid", same, "PDLOADLOADWORK_BAD", "inf"},
      {"NaN, resampled", other, "PDLOADLOADWORK_BAD", "nan"},
      {"-inf, resampled", other, "PDLOADLOADWORK_BAD", "-inf"},
      {"another size, the work grid", same, "PDLOADLOADWORK_SIZE", "5 5"},
      {"another pitch, the work grid", same, "PDLOADLOADWORK_SIZE", "11 6 0.5"},
      {"a larger size, resampled", other, "PDLOADLOADWORK_SIZE", "100000 100000"},
      {"one row, resampled", other, "PDLOADLOADWORK_SIZE", "41 1"},
      {"pitch 0, resampled", other, "PDLOADLOADWORK_SIZE", "41 21 0"},
  };
  for (const Case& c : cases) {
    for (int merge = 0; merge <= 1; merge++) {
      SCOPED_TRACE(std::string(c.what) + (merge ? ", merge model" : ", base model"));
      make_loaded_model();
      ModelImage before = model_image();
      plugin_answer(&f_, "pdload", "PDLOADGETWORKSIZE", c.box);
      plugin_answer(&f_, "pdload", c.entry, c.value);
      gui_double_reset();
      float* grid = nullptr;
      EXPECT_EQ(work_load_base_model(nullptr, "C:\\m\\base.ldm", merge, merge ? &grid : nullptr), 0);
      plugin_answer_clear(&f_, "pdload", c.entry);
      EXPECT_EQ(grid, nullptr);
      expect_same_model(before, model_image());
      ASSERT_EQ(g_gui_double.boxes.size(), 1u);
      EXPECT_EQ(g_gui_double.boxes[0].text, "Data Destroyed!");
    }
  }
  // Sound answers load: straight into the work grid and resampled, as base and merge model.
  for (const char* box : {same, other}) {
    for (int merge = 0; merge <= 1; merge++) {
      SCOPED_TRACE(std::string(box) + (merge ? ", merge model" : ", base model"));
      make_loaded_model();
      plugin_answer(&f_, "pdload", "PDLOADGETWORKSIZE", box);
      plugin_answer(&f_, "pdload", "PDLOADLOADWORK", "2");
      plugin_calls_clear(f_);
      float* grid = nullptr;
      ASSERT_EQ(work_load_base_model(nullptr, "C:\\m\\base.ldm", merge, merge ? &grid : nullptr), 1);
      EXPECT_EQ(plugin_calls_of(f_, "PDLOADLOADWORK").size(), 1u);
      const float* h = merge ? grid : g_work.base_heights;
      ASSERT_NE(h, nullptr);
      // Every cell but the first (one less) holds 2; the resampled first cell lies on the
      // plug-in's first node.
      EXPECT_FLOAT_EQ(h[0], 1.0f);
      for (uint32_t i = 1; i < g_work.cell_count; i++) ASSERT_FLOAT_EQ(h[i], 2.0f) << i;
      work_free_scratch(grid);
    }
  }
  g_work_loader_plugins = WorkLoaderPlugins();
  g_cmdline_plugins = CmdlinePluginLink();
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

// A saver that writes nothing (it declines, or it needs a base model and none exists) leaves a
// file of the user's under the name byte for byte, makes none where there was none, and leaves
// the model as it was.
TEST_F(ModelPlugins, ASaverThatWritesNothingLeavesTheFileAndTheModel) {
  struct Case {
    const char* what;
    int slot;
    const char* file;
    int result;
  };
  const Case cases[] = {
      {"declines", 0, "out.svm", MODEL_PLUGIN_CANCELLED},
      {"no base model", 1, "out.bsm", MODEL_PLUGIN_NO_BASE},
  };
  const std::string original = "ORIGINAL\n";
  for (const Case& c : cases) {
    for (int kept = 0; kept <= 1; kept++) {
      SCOPED_TRACE(std::string(c.what) + (kept ? ", over a file" : ""));
      make_loaded_model();
      if (c.result == MODEL_PLUGIN_NO_BASE) work_free_base_grid();
      plugin_answer(&f_, "pdsave", "PDSAVEPARAMETER", "0");
      std::string out = f_.dir + c.file;
      std::remove(out.c_str());
      if (kept) write_file(out, original);
      ModelImage before = model_image();
      plugin_calls_clear(f_);
      EXPECT_EQ(app_save_model_with_plugin(c.slot, out.c_str()), c.result);
      EXPECT_TRUE(plugin_calls_of(f_, "PDSAVESAVEWORK").empty());
      expect_same_model(before, model_image());
      if (kept) EXPECT_TRUE(read_file(out) == original);
      else EXPECT_FALSE(file_exists(out));
    }
  }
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
