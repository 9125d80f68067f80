// plugin_tool_requests_test.cpp - tools that plug-ins define: the NC-comment plug-in's line and
// file requests, the reader plug-in's tool, on slot 0 ("TMP") and the active tool.
#include "definitions/plugin_tools.h"
#include "plugin_support.h"
#include "runs/run_fixture.h"
#include "shell/plugins.h"

namespace {

// Checks how tools described by plug-ins reach slot 0 of the tool table and the active tool. A
// test sets answer strings in the environment, makes a comment, file or reader request, then looks
// at the global tool state and at the log of entries that were called. SetUp loads both libraries
// and resets the globals the tests share; the log is cleared last, so counts cover only the test's
// own requests. Answers can be changed after loading, and one test runs a whole program to compare
// the resulting cuts.
class PluginToolRequests : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    plugin_folder_make(&f_);
    ASSERT_TRUE(plugin_folder_add(&f_, "nccom", "pdnccom"));
    ASSERT_TRUE(plugin_folder_add(&f_, "reader", "pdread"));
    app_load_plugins_from(f_.dir.c_str());
    ASSERT_NE(g_plugins.nccom.handle, nullptr);
    ASSERT_EQ(g_plugins.reader_count, 1);
    def_set_nccom_enabled(1);
    def_reset_plugin_tool_answers();
    g_file_tool_given = g_tmp_tool_keep = 0;
    g_tmp_tool_active = 0;
    def_clear_tmp_tool(&g_tool_table);
    plugin_calls_clear(f_);  // the load's own calls
  }
  void TearDown() override {
    app_unload_plugins();
    plugin_folder_done(&f_);
    // One test switches the comment plug-in off, and the switch is global, so it is turned on
    // again for whatever runs next.
    def_set_nccom_enabled(1);
    g_file_tool_given = g_tmp_tool_keep = 0;
    RunTest::TearDown();
  }
  void answer(const char* lib, const char* entry, const std::string& v) { plugin_answer(&f_, lib, entry, v); }
  size_t asked(const char* entry) { return plugin_calls_of(f_, entry).size(); }
  const ToolEntry& tmp() { return g_tool_table.tools[TMP_TOOL_SLOT]; }
  PluginFolder f_;
};

// "answer code d r0 r1 E F b0 b1 s0 s1 x0 x1 h shift pen name"
const char k_flat8[] = "2 2 8 0 0 0 0 0 0 0 0 0 0 20 0 3 EM8";

// In k_flat8 the leading 2 is the answer, the next 2 gives a flat tool, 8 is its diameter and the
// 3 before the name is its pen. The answer 2 is remembered, so the second comment adds no log line
// and the count stays at 1 until the reset lets the third comment ask again.
TEST_F(PluginToolRequests, AnAnswerOfTwoTakesTheToolAndIsNotAskedAgainUntilTheReset) {
  answer("pdnccom", "DAZORUVTOOL", k_flat8);
  def_get_plugin_tool_from_comment("EM8)");
  EXPECT_EQ(plugin_calls_of(f_, "DAZORUVTOOL"), (std::vector<std::string>{"pdnccom DAZORUVTOOL EM8)|0"}));
  EXPECT_EQ(tmp().defined, 1);
  EXPECT_EQ(tmp().kind, TOOL_KIND_FLAT);
  EXPECT_FLOAT_EQ(tmp().diameter, 8.0f);
  ASSERT_NE(tmp().name, nullptr);
  EXPECT_STREQ(tmp().name, "EM8");
  EXPECT_EQ(g_tmp_tool_active, 1);
  EXPECT_EQ(g_current_tool, 0);
  EXPECT_EQ(g_shown_tool, 0);
  EXPECT_EQ(g_active_tool.number, 0);
  EXPECT_FLOAT_EQ(g_active_tool.tool.diameter, 8.0f);
  EXPECT_EQ(g_active_tool.pen, 3);
  def_get_plugin_tool_from_comment("again)");
  EXPECT_EQ(asked("DAZORUVTOOL"), 1u);
  def_reset_plugin_tool_answers();
  def_get_plugin_tool_from_comment("again)");
  EXPECT_EQ(asked("DAZORUVTOOL"), 2u);
}

TEST_F(PluginToolRequests, AnAnswerOfOneIsAskedOnEveryCommentAndZeroTakesNothing) {
  answer("pdnccom", "DAZORUVTOOL", "1 2 8 0 0 0 0 0 0 0 0 0 0 20 0 3 EM8");
  def_get_plugin_tool_from_comment("a)");
  def_get_plugin_tool_from_comment("b)");
  EXPECT_EQ(asked("DAZORUVTOOL"), 2u);
  EXPECT_EQ(g_tmp_tool_active, 1);
  // The first half left a tool in the slot. Without clearing both the slot and the flag, the
  // checks after the zero answer would see that older tool.
  def_clear_tmp_tool(&g_tool_table);
  g_tmp_tool_active = 0;
  answer("pdnccom", "DAZORUVTOOL", "0 2 8 0 0 0 0 0 0 0 0 0 0 20 0 3 EM8");
  def_get_plugin_tool_from_comment("c)");
  EXPECT_EQ(tmp().defined, 0);
  EXPECT_EQ(g_tmp_tool_active, 0);
  EXPECT_STREQ(tmp().name, "EM8");  // the name is taken whether or not the tool is
}

TEST_F(PluginToolRequests, SwitchedOffTheCommentPlugInIsNotAsked) {
  answer("pdnccom", "DAZORUVTOOL", k_flat8);
  def_set_nccom_enabled(0);
  def_get_plugin_tool_from_comment("EM8)");
  // The switch covers the file request as well as the comment request, so the log stays empty
  // after both.
  def_get_plugin_tool_from_file("x.nc");
  EXPECT_TRUE(plugin_calls(f_).empty());
}

TEST_F(PluginToolRequests, LengthAndHolderFromTheComment) {
  answer("pdnccom", "DAZORUVTOOL", k_flat8);
  // After the answer and mode 3 comes the stick-out of 30; the last three numbers end up as shank
  // diameter 9, neck angle 5 and taper angle 10.
  answer("pdnccom", "DAZORUVTOOLLEN", "1 3 30 22 4 9 5 10");   // LENGTH3, triple 9, 5, 10
  answer("pdnccom", "DAZORUVARBOR", "1 1 0 25 40 30 15");        // pairs, 25 counts clamped
  def_get_plugin_tool_from_comment("EM8)");
  const ToolLengthEntry& l = g_tool_table.lengths[0];
  EXPECT_EQ(l.mode, LENGTH_STEP3);
  EXPECT_FLOAT_EQ(l.stick_out, 30);
  EXPECT_FLOAT_EQ(l.shank_diameter, 9);
  EXPECT_FLOAT_EQ(l.neck_angle, 5);
  EXPECT_FLOAT_EQ(l.taper_angle, 10);
  EXPECT_EQ(g_tool_table.arbors[0].count, ARBOR_MAX_SECTIONS);
  // The length has to reach the active tool too, not just the table entry.
  EXPECT_EQ(g_active_tool.length.mode, LENGTH_STEP3);
}

TEST_F(PluginToolRequests, TheFileRequestKeepsItsToolOverTheNcReset) {
  answer("pdnccom", "DAZORUVTOOLF", "1 2 8 0 0 0 0 0 0 0 0 0 0 20 0 3 FILE8");
  def_get_plugin_tool_from_file("part.nc");
  EXPECT_EQ(plugin_calls_of(f_, "DAZORUVTOOLF"), (std::vector<std::string>{"pdnccom DAZORUVTOOLF part.nc|0"}));
  EXPECT_EQ(g_file_tool_given, 1);
  EXPECT_EQ(g_tmp_tool_keep, 1);
  // With g_tmp_tool_keep at 1 the modal reset leaves the slot and its active flag alone.
  nc_reset_modal_state();
  EXPECT_EQ(g_tmp_tool_active, 1);
  EXPECT_EQ(tmp().defined, 1);
  def_get_plugin_tool_from_file("part.nc");
  EXPECT_EQ(asked("DAZORUVTOOLF"), 2u);  // answers of the file request are not kept
}

TEST_F(PluginToolRequests, AnUnterminatedNameIsCutToItsBuffer) {
  answer("pdnccom", "DAZORUVTOOL", k_flat8);
  plugin_env(&f_, "PDT_NCCOM_FILLNAME", "1");
  def_get_plugin_tool_from_comment("EM8)");
  ASSERT_NE(tmp().name, nullptr);
  // One byte of the buffer is left for the terminator, hence the size less one.
  EXPECT_EQ(strlen(tmp().name), (size_t)PLUGIN_TOOL_NAME_SIZE - 1);
}

// A program whose comment defines the tool cuts the grid the same tool from a .TTL cuts.
TEST_F(PluginToolRequests, AProgramCutWithACommentToolMatchesTheSameToolFromATtl) {
  const char prog[] = "G90 G00 X20. Y30. Z10. (EM8)\nG01 Z-2. F300.\nX70. Y40.\nG00 Z20.\nM30\n";
  answer("pdnccom", "DAZORUVTOOL", "1 2 8 0 0 0 0 0 0 0 0 0 0 20 0 0 EM8");
  plugin_env(&f_, "PDT_NCCOM_MARK", "EM8");
  program(prog);
  run();
  EXPECT_EQ(g_run.error_code, 0) << box_captions();
  EXPECT_GE(asked("DAZORUVTOOL"), 1u);
  std::vector<float> with_plugin(g_work.heights, g_work.heights + g_work.cell_count);
  // Proves that the first run really cut down to about Z-2. Two untouched grids would also compare
  // equal, and the test would pass without showing anything.
  EXPECT_LT(*std::min_element(with_plugin.begin(), with_plugin.end()), -1.9f);

  // The second run uses the same program, comment included. With the plug-ins unloaded, (EM8) can
  // no longer define a tool, so tool 1 from the magazine does the cutting.
  app_unload_plugins();
  std::string ttl = dir + "eight.ttl";
  ASSERT_TRUE(write_file(ttl, "MAGAZINE 1 FLAT 8, 20\n"));
  snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", ttl.c_str());
  ASSERT_EQ(DEF_DONE, def_load_tool_file());
  // Block, tool and start position are all set anew, because the first run changed the grid and
  // moved the position.
  make_block(201, 201, 0.5, 0.0);
  use_tool(1);
  set_start(50.0, 50.0, 20.0);
  program(prog);
  run();
  std::vector<float> with_ttl(g_work.heights, g_work.heights + g_work.cell_count);
  ASSERT_EQ(with_plugin.size(), with_ttl.size());
  size_t differ = 0;
  // Each comparison adds 0 or 1, so this counts differing cells. The match is exact, with no
  // tolerance, and the size check above keeps the index inside both vectors.
  for (size_t k = 0; k < with_ttl.size(); k++) differ += with_plugin[k] != with_ttl[k];
  EXPECT_EQ(differ, 0u);
}

TEST_F(PluginToolRequests, TheReaderToolItsNameShiftPenAndStartPoint) {
  // "code d r0 r1 E F b0 b1 s0 s1 x0 x1 h shift pen name": code 7 d 10 r 5 is a BALL
  answer("pdread", "PDREADTOOL", "7 10 5 0 0 0 0 0 0 0 0 0 2 -0.0123 -1 BALL10");
  answer("pdread", "PDREADSTARTPOINT", "1 2 3");
  // Noted before the request, since the pen -1 in the answer must leave this value in place.
  int pen = g_active_tool.pen;
  double p[3] = {0, 0, 0};
  EXPECT_EQ(def_get_plugin_tool_from_reader(0, "part.pth", p), 1);
  EXPECT_EQ(p[0], 1.0);
  EXPECT_EQ(p[2], 3.0);
  std::vector<std::string> order;
  // "pdread " takes up seven characters, so the search from index 7 finds the space after the
  // entry name. The cut drops the arguments and keeps library and entry; a line without arguments
  // is kept whole.
  for (const std::string& l : plugin_calls(f_)) order.push_back(l.substr(0, l.find(' ', 7)));
  EXPECT_EQ(order, (std::vector<std::string>{"pdread PDREADOPEN", "pdread PDREADTOOL", "pdread PDREADTOOLLEN",
                                             "pdread PDREADARBOR", "pdread PDREADSTARTPOINT"}));
  EXPECT_EQ(tmp().kind, TOOL_KIND_BALL);
  // The answer gives a height of 2, less than the ball's radius of 5, yet the tool ends up with at
  // least the radius as its cutting height.
  EXPECT_GE(tmp().cutting_height, 5.0f);
  EXPECT_STREQ(tmp().name, "BALL10");
  EXPECT_EQ(g_tmp_tool_active, 1);
  EXPECT_EQ(g_active_tool.shift, 0.0f);  // "no shift" leaves the shift at 0
  EXPECT_EQ(g_active_tool.pen, pen);     // pen -1 keeps the pen
}

TEST_F(PluginToolRequests, ANegativeReaderCodeTakesNoToolButItsName) {
  answer("pdread", "PDREADTOOL", "-1 10 5 0 0 0 0 0 0 0 0 0 2 0 1 NONE");
  double p[3];
  def_get_plugin_tool_from_reader(0, "part.pth", p);
  EXPECT_EQ(tmp().defined, 0);
  EXPECT_EQ(g_tmp_tool_active, 0);
  EXPECT_STREQ(tmp().name, "NONE");
  // Once the tool is refused, the reader is not asked for a length either.
  EXPECT_TRUE(plugin_calls_of(f_, "PDREADTOOLLEN").empty());
}

TEST_F(PluginToolRequests, AReaderWithAHolderButNoLengthEntryGivesAToolWithoutHolder) {
  answer("pdread", "PDREADTOOL", "2 10 0 0 0 0 0 0 0 0 0 0 20 0 1 FLAT10");
  answer("pdread", "PDREADARBOR", "1 0 1 30 40 50");
  // Clearing the loaded pointer stands for a reader that lacks this entry. The holder answer above
  // is ready to be given, but the log shows that the holder is not even asked for.
  g_plugins.readers[0].fn.tool_len = nullptr;
  double p[3];
  def_get_plugin_tool_from_reader(0, "part.pth", p);
  EXPECT_EQ(tmp().defined, 1);
  EXPECT_EQ(g_tool_table.arbors[0].defined, 0);
  EXPECT_EQ(g_tool_table.lengths[0].mode, LENGTH_NONE);
  EXPECT_TRUE(plugin_calls_of(f_, "PDREADARBOR").empty());
  EXPECT_EQ(g_active_tool.arbor.defined, 0);
}

TEST_F(PluginToolRequests, APlugInPenOutsideTheTableIsNotUsed) {
  // Pen 12 is refused on its own: the tool is still taken and becomes active, while the active pen
  // keeps its earlier value.
  answer("pdnccom", "DAZORUVTOOL", "1 2 8 0 0 0 0 0 0 0 0 0 0 20 0 12 EM8");
  int pen = g_active_tool.pen;
  def_get_plugin_tool_from_comment("EM8)");
  EXPECT_EQ(g_tmp_tool_active, 1);
  EXPECT_EQ(g_active_tool.pen, pen);
}

}  // namespace
