// Tool rows read from a tool file and activated as a run does: drill point angles, necks wider
// than their shank, and the log of a tool that does not cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "definitions/tools.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "work/work_model.h"
#include "support/scratch.h"

namespace {

const double kPi = 3.14159265358979323846;

class ToolFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DEF_DONE, def_alloc_tool_table(10));
    g_tool_settings = DefToolSettings{};
    def_init_machine(&g_machine);
    memset(&g_active_tool, 0, sizeof g_active_tool);
    g_work.pitch = 0.5;
    g_current_tool = 1;
  }
  void TearDown() override { def_free_tool_table(); }
  int load(const std::string& text) {
    std::string path = scratch_dir() + "faults.ttl";
    write_file(path, text);
    snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", path.c_str());
    return def_load_tool_file();
  }
};

// One rule for every point angle: the bottom rises at 90 - p/2, so a drill just under 90
// degrees is a drill just steeper than one of 90, not a needle.
TEST_F(ToolFaults, DrillBottomAngleFollowsThePointAngle) {
  const double points[] = {60, 89, 90, 118, 140};
  for (double p : points) {
    SCOPED_TRACE(p);
    char text[96];
    snprintf(text, sizeof text, "MAGAZINE 1 DRILL 10, %g, 30\n", p);
    ASSERT_EQ(DEF_DONE, load(text));
    EXPECT_FLOAT_EQ((float)(90.0 - p / 2.0), g_tool_table.tools[1].bottom_angle);
    ASSERT_EQ(DEF_DONE, def_activate_tool(1, 0, 0.0));
    EXPECT_EQ(1, g_active_tool.cuts);
    // A cone to the rim: at radius 5 the bottom stands 5 tan(90 - p/2) = 5 / tan(p/2) high.
    EXPECT_NEAR(5.0 / std::tan(p / 2.0 * kPi / 180.0), g_active_tool.corner_centre_z, 1e-4);
    EXPECT_LT(g_active_tool.corner_centre_z, 10.0);
  }
}

// A first neck section steep enough to grow past the shank (5 + 20 tan 45 = 25 against a shank
// of radius 8) ends where it meets the shank: nothing reaches further below the holder.
TEST_F(ToolFaults, NeckSectionNeverWiderThanTheShank) {
  for (int pitch_on = 0; pitch_on < 2; pitch_on++) {
    ASSERT_EQ(DEF_DONE, load("MAGAZINE 1 FLAT 10, 20 LENGTH3 60, 20, 20, 45, 30, 16\n"));
    double pitch = pitch_on ? 0.5 : 0.0;
    SCOPED_TRACE(pitch);
    ASSERT_EQ(DEF_DONE, def_activate_tool(1, 0, pitch));
    const ActiveTool& a = g_active_tool;
    EXPECT_EQ(1, a.cuts);
    EXPECT_LE(a.neck_r, a.shank_r);
    EXPECT_LE(a.reach_neck_r, a.reach_shank_r);
    EXPECT_LE(a.holder_max_r, a.shank_r);
    // The section rises at 45 degrees from the blade top to the shank.
    EXPECT_NEAR((a.shank_r - 5.0) * 1.0, a.neck_top_z, 1e-6);
  }
}

// A tool that does not cut is logged once per tool and load, however often a run activates it.
TEST_F(ToolFaults, ProfileFaultLoggedOncePerToolAndLoad) {
  app_set_log_dir("");
  remove("paldex.log");
  const char* table = "MAGAZINE 1 CUTTER 10, 0, 0, 0, 95, 0, 20\nMAGAZINE 2 CUTTER 10, 0, 0, 0, 0, 95, 20\n";
  ASSERT_EQ(DEF_DONE, load(table));
  for (int i = 0; i < 3; i++) {
    (void)def_activate_tool(1, 1, 0.0);  // the log tells
    (void)def_activate_tool(1, 0, 0.5);
    (void)def_activate_tool(2, 0, 0.5);
  }
  std::string text = read_file("paldex.log");
  EXPECT_EQ(1u, count_of(text, "TOOL 1: bottom angle outside 0..90 degrees; the tool does not cut"));
  EXPECT_EQ(1u, count_of(text, "TOOL 2: side angle not below 90 degrees; the tool does not cut"));
  ASSERT_EQ(DEF_DONE, load(table));  // a new load logs it again, once
  (void)def_activate_tool(1, 0, 0.5);
  text = read_file("paldex.log");
  EXPECT_EQ(2u, count_of(text, "TOOL 1: bottom angle outside 0..90 degrees; the tool does not cut"));
}

}  // namespace
