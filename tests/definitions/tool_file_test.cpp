// Tests of the tool table file reader and the arbor files it names, on fixture files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "definitions/tokenizers.h"
#include "definitions/tools.h"
#include "shell/message_file.h"
#include "shell/os.h"
#include "work/work_model.h"
#include "support/scratch.h"

namespace {

class ToolFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DEF_DONE, def_alloc_tool_table(14));
    g_tool_settings = DefToolSettings{};
    def_init_machine(&g_machine);
    memset(&g_active_tool, 0, sizeof g_active_tool);
    g_english_ui = 1;
    g_work.pitch = 0.5;
  }
  void TearDown() override {
    def_free_tool_table();
    g_english_ui = 0;
  }
  int load(const char* name) {
    snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", test_data(std::string("tools/") + name).c_str());
    return def_load_tool_file();
  }
  const ToolEntry& tool(int n) { return g_tool_table.tools[n]; }
};

TEST_F(ToolFile, ShapesOptionsAndTheCurrentTool) {
  ASSERT_EQ(DEF_DONE, load("basic.ttl"));
  EXPECT_EQ(DEF_FILE_LOADED, g_def_files[DEF_FILE_TTL].load_state);
  EXPECT_EQ(3, g_current_tool);
  EXPECT_EQ(3, g_shown_tool);
  EXPECT_EQ(13, g_highest_tool_number);
  EXPECT_EQ(-1, g_cut_contact_tool);
  EXPECT_EQ(1, g_default_arbor.defined);
  EXPECT_EQ(2, g_default_arbor.count);

  // Scanning starts inside the number and finds BALL; the name follows the values.
  EXPECT_EQ(TOOL_KIND_BALL, tool(12).kind);
  EXPECT_EQ(10.0f, tool(12).diameter);
  EXPECT_EQ(50.0f, tool(12).cutting_height);
  EXPECT_EQ(5.0f, tool(12).corner_radius);
  ASSERT_NE(nullptr, tool(12).name);
  EXPECT_STREQ("BALL TEN", tool(12).name);

  EXPECT_EQ(TOOL_KIND_BALL, tool(1).kind);   // CUTTER d = 2r, both angles 0
  EXPECT_EQ(TOOL_KIND_BULL, tool(2).kind);   // r 5.0001: d > 0, r > 0, both angles 0

  EXPECT_EQ(TOOL_KIND_OTHER, tool(3).kind);  // BULL with a negative radius: concave corner
  EXPECT_EQ(-2.0f, tool(3).corner_radius);
  EXPECT_EQ(2.0f, tool(3).corner_height);
  EXPECT_EQ(LENGTH_SIMPLE, g_tool_table.lengths[3].mode);
  EXPECT_EQ(45.0f, g_tool_table.lengths[3].stick_out);
  EXPECT_EQ(-0.5f, g_tool_table.shifts[3]);  // SHIFT-0.5 keeps its sign
  EXPECT_EQ(7, g_tool_table.pens[3]);        // PEN 9 limited to 7
  EXPECT_EQ(1, g_tool_table.arbors[3].defined);  // the default holder
  EXPECT_EQ(2, g_tool_table.arbors[3].count);

  EXPECT_EQ(TOOL_KIND_KEGAKI, tool(4).kind);  // FLAT named KEGAKI...
  EXPECT_EQ(LENGTH_NONE, g_tool_table.lengths[4].mode);
  EXPECT_EQ(20.0f, g_tool_table.lengths[4].stick_out);  // value kept, mode not taken
  EXPECT_EQ(0, g_tool_table.arbors[4].defined);

  const float area6 = (float)(36.0 * 0.0025 * 3.14159265358979323846);
  EXPECT_EQ(LOAD_LIMIT, g_tool_table.load_limits[5].mode);
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(50 * area6, g_tool_table.load_limits[5].limits[i]);
  EXPECT_EQ(LENGTH_STEP2, g_tool_table.lengths[5].mode);  // continuation line
  EXPECT_EQ(8.0f, g_tool_table.lengths[5].shank_diameter);

  const LoadLimitEntry& l6 = g_tool_table.load_limits[6];
  EXPECT_EQ(LOAD_LIMITSP, l6.mode);
  const float area10 = (float)(100.0 * 0.0025 * 3.14159265358979323846);
  EXPECT_FLOAT_EQ(100.0f, l6.limits[0]);
  EXPECT_FLOAT_EQ(50 * area10, l6.limits[1]);
  EXPECT_FLOAT_EQ(20.0f, l6.limits[2]);
  EXPECT_FLOAT_EQ(10 * area10, l6.limits[3]);

  const OptFeedEntry& f7 = g_tool_table.opt_feeds[7];
  EXPECT_EQ(1, f7.enabled[CUT_DIRECTION_UP]);
  EXPECT_EQ(0, f7.enabled[CUT_DIRECTION_MIXED]);
  EXPECT_EQ(2, f7.pair_count[CUT_DIRECTION_UP]);
  EXPECT_EQ(500.0f, f7.feeds[CUT_DIRECTION_UP][0]);
  EXPECT_EQ(10.0f, f7.loads[CUT_DIRECTION_UP][0]);
  EXPECT_EQ(400.0f, f7.feeds[CUT_DIRECTION_UP][1]);
  EXPECT_EQ(20.0f, f7.loads[CUT_DIRECTION_UP][1]);
  EXPECT_EQ(300.0f, f7.feeds[CUT_DIRECTION_UP][2]);
  const OptFeedEntry& f8 = g_tool_table.opt_feeds[8];  // "OPT-FD": the seventh character
  EXPECT_EQ(1, f8.enabled[CUT_DIRECTION_MIXED]);
  EXPECT_EQ(0, f8.enabled[CUT_DIRECTION_DOWN]);
  EXPECT_EQ(1, f8.pair_count[CUT_DIRECTION_MIXED]);

  EXPECT_EQ(0, g_tool_table.arbors[9].defined);  // holder without a length form

  EXPECT_EQ(TOOL_KIND_OTHER, tool(10).kind);
  EXPECT_EQ(31.0f, tool(10).bottom_angle);  // point angle 118
  ASSERT_NE(nullptr, tool(10).name);
  EXPECT_STREQ("Drill", tool(10).name);
  EXPECT_EQ(LENGTH_STEP3_AUTO, g_tool_table.lengths[10].mode);
  EXPECT_EQ(12.0f, g_tool_table.lengths[10].shank_diameter);
  const ArborEntry& a10 = g_tool_table.arbors[10];  // arbor file beside the tool table
  EXPECT_EQ(1, a10.defined);
  EXPECT_EQ(ARBOR_TRIPLES, a10.form);
  EXPECT_EQ(2, a10.count);
  EXPECT_EQ(20.0f, a10.diameters[0]);
  EXPECT_EQ(30.0f, a10.diameters[1]);
  EXPECT_EQ(1, a10.taper_flags[1]);
  EXPECT_EQ(40.0f, a10.diameters[2]);

  EXPECT_NEAR(5.034598, tool(11).diameter, 1e-6);
  EXPECT_EQ(TOOL_KIND_TAPER_BALL, tool(11).kind);
  EXPECT_EQ(1, tool(13).defined);
  EXPECT_EQ(0, tool(14).defined);  // "MAGAZINE=14" ends the file

  EXPECT_EQ(3, g_active_tool.number);
  EXPECT_EQ(1, g_active_tool.cuts);
}

TEST_F(ToolFile, HolderListsAndMissingArborFiles) {
  ASSERT_EQ(DEF_DONE, load("holders.ttl"));
  EXPECT_EQ(0, g_tool_table.arbors[2].defined);
  const ArborEntry& a3 = g_tool_table.arbors[3];
  EXPECT_EQ(10, a3.count);
  for (int i = 1; i <= 10; i++) EXPECT_EQ(20.0f + i, a3.diameters[i]);
  EXPECT_EQ(3, g_tool_table.arbors[4].count);
  EXPECT_EQ(ARBOR_PAIRS2, g_tool_table.arbors[4].form);
  EXPECT_EQ(2, g_tool_table.arbors[1].count);
  EXPECT_EQ(1, g_active_tool.number);
}

TEST_F(ToolFile, AFailedReadKeepsTheTablesAndTheActiveTool) {
  ASSERT_EQ(DEF_DONE, load("basic.ttl"));
  ActiveTool before = g_active_tool;
  ASSERT_EQ(DEF_FAILED, load("no_such_file.ttl"));
  EXPECT_EQ(DEF_FILE_MISSING, g_def_files[DEF_FILE_TTL].load_state);
  EXPECT_STREQ("BALL TEN", tool(12).name);
  EXPECT_EQ(3, g_current_tool);
  EXPECT_EQ(0, memcmp(&before, &g_active_tool, sizeof before));
}

TEST_F(ToolFile, NoToolOneActivatesNothingEmpty) {
  ASSERT_EQ(DEF_DONE, load("basic.ttl"));
  ActiveTool before = g_active_tool;
  ASSERT_EQ(DEF_DONE, load("no_tool_one.ttl"));
  EXPECT_EQ(1, g_current_tool);
  EXPECT_EQ(0, tool(1).defined);
  EXPECT_EQ(1, tool(3).defined);  // the last line has no line end
  EXPECT_EQ(8.0f, tool(3).diameter);
  // The previous active tool stays whole; its name is its own copy, not the freed row's.
  EXPECT_EQ(0, memcmp(&before, &g_active_tool, sizeof before));
}

TEST_F(ToolFile, BasePointAddsToTheShift) {
  g_tool_settings.tool_base_point = BASE_BALL_CENTER;
  ASSERT_EQ(DEF_DONE, load("basic.ttl"));
  EXPECT_EQ(5.0f, g_tool_table.shifts[12]);
  EXPECT_EQ(-0.5f, g_tool_table.shifts[3]);  // not a ball
  g_tool_settings.tool_base_point = BASE_LENGTH_TOP;
  ASSERT_EQ(DEF_DONE, load("basic.ttl"));
  EXPECT_EQ(44.5f, g_tool_table.shifts[3]);
  g_tool_settings.tool_base_point = BASE_F_CENTER;
  ASSERT_EQ(DEF_DONE, load("basic.ttl"));
  EXPECT_EQ(5.0f, g_tool_table.shifts[12]);  // ball centre height
}

// Damaged rows: values each within the float range whose derived fields overflow, values beyond
// it, and a lead byte before the line end. A refused row leaves its tool undefined and names the
// tool and the line in the log; the rows around it stay.
TEST_F(ToolFile, RowsThatNoFloatHoldsAreRefused) {
  struct Case {
    const char* row;
    int base_point;
    int refused;  // 1: tool 2 is refused
  } cases[] = {
      {"TAPERBALL -1e309, 10, 30", BASE_TOOL_TIP, 1},          // beyond the double range
      {"FLAT 1e39, 20", BASE_TOOL_TIP, 1},                     // beyond the float range
      {"RADIUS 2, -3.4e38, -1e38", BASE_TOOL_TIP, 1},          // flat width
      {"BULL -3e38, 3e38, 10", BASE_TOOL_TIP, 1},              // corner offset
      {"T-THROW 3e38, 1, -3e38", BASE_TOOL_TIP, 1},            // corner offset
      {"CUTTER 1, 0, 0, 0, 0, 89, 5 DRILL 2e37, 30, 20", BASE_TOOL_TIP, 1},  // corner height
      {"FLAT 10, 20 LENGTH 3e38 SHIFT 3e38", BASE_LENGTH_TOP, 1},          // shift + length
      {"FLAT 10, 20 LENGTH 3e38 SHIFT 3e38", BASE_TOOL_TIP, 0},
      {"BALL 10, 20 LENGTH2A 50, 3e38, 3e38", BASE_TOOL_TIP, 1},           // automatic blade
      {"BALL 3e38, 20 LIMIT 50%", BASE_TOOL_TIP, 1},                       // percentage limit
      {"FLAT 10, 20 ARBOR 1e39, 10", BASE_TOOL_TIP, 1},                    // holder value
      {"FLAT 10, 20 \"A\x82", BASE_TOOL_TIP, 0},  // a lead byte before the line end: no name
      {"BULL 3e38, 1e38, 10", BASE_TOOL_TIP, 0},   // large but every value fits
  };
  std::string path = scratch_dir() + "damaged.ttl";
  std::string log = current_dir() + "paldex.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(write_file(path, std::string("MAGAZINE 1 FLAT 4, 10\nMAGAZINE 2 ") + c.row +
                                     "\nMAGAZINE 3 BALL 6, 20 \"B\x82\"\r\n"));
    snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", path.c_str());
    g_tool_settings.tool_base_point = c.base_point;
    app_os_remove_file(log.c_str());
    ASSERT_EQ(DEF_DONE, def_load_tool_file());
    EXPECT_EQ(c.refused ? 0 : 1, tool(2).defined);
    std::string text = read_file(log);
    if (c.refused)
      EXPECT_NE(text.find("TTL line 2: tool 2 refused"), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("refused"), std::string::npos) << text;
    EXPECT_EQ(1, tool(1).defined);
    EXPECT_EQ(1, tool(3).defined);
    EXPECT_EQ(6.0f, tool(3).diameter);
    ASSERT_NE(nullptr, tool(3).name);
    EXPECT_STREQ("B\x82", tool(3).name);  // a quoted name keeps its bytes; no line end
    for (int i = 1; i <= 3; i++) {
      const ToolEntry& t = tool(i);
      for (float v : {t.diameter, t.corner_radius, t.corner_offset, t.corner_height, t.top_diameter,
                      t.cutting_height, g_tool_table.shifts[i]})
        EXPECT_TRUE(std::isfinite(v)) << i;
    }
  }
  g_tool_settings.tool_base_point = BASE_TOOL_TIP;
  app_os_remove_file(log.c_str());
}

// An arbor file whose holder holds a value beyond the float range gives no holder; a lead byte
// before the line end is not taken into the file name.
TEST_F(ToolFile, ArborFileWithAnOverflowingValueGivesNoHolder) {
  std::string dir = scratch_dir();
  ASSERT_TRUE(write_file(dir + "big.atl", "# holder\nARBOR 40, 1e39, 60, 30\n"));
  ASSERT_TRUE(write_file(dir + "good.atl", "ARBOR 40, 20\r\n"));
  ASSERT_TRUE(write_file(dir + "holders.ttl", "MAGAZINE 1 FLAT 4, 10 LENGTH 30 ATL big.atl\n"
                                              "MAGAZINE 2 FLAT 4, 10 LENGTH 30 ATL good.atl\n"
                                              "MAGAZINE 3 FLAT 4, 10 LENGTH 30 ATL good.atl\x82\r\n"));
  snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", (dir + "holders.ttl").c_str());
  ASSERT_EQ(DEF_DONE, def_load_tool_file());
  EXPECT_EQ(0, g_tool_table.arbors[1].defined);
  EXPECT_EQ(1, g_tool_table.arbors[2].defined);
  EXPECT_EQ(20.0f, g_tool_table.arbors[2].lengths[0]);
  EXPECT_EQ(1, g_tool_table.arbors[3].defined);  // the lone lead byte before the line end is no part of the name
}

TEST_F(ToolFile, CommandLineToolNumberWithinTheMagazineOnly) {
  g_tool_settings.command_line_tool = 12;
  ASSERT_EQ(DEF_DONE, load("basic.ttl"));
  EXPECT_EQ(12, g_current_tool);
  EXPECT_EQ(12, g_active_tool.number);
  g_tool_settings.command_line_tool = 500;
  ASSERT_EQ(DEF_DONE, load("basic.ttl"));
  EXPECT_EQ(3, g_current_tool);
}

}  // namespace
