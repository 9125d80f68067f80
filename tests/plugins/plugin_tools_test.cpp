// plugin_tools_test.cpp - tool rows to and from the plug-in tool lists.
#include <gtest/gtest.h>

#include "definitions/plugin_tools.h"

namespace {

struct ToList {
  int code;
  float d, r, r2, side1, extra0, extra1, height, flat;
  int kind;             // expected
  float top, e, f, h, bottom_flat, second, slot1, slot2;
};

TEST(PluginTools, ListToRow) {
  const ToList cases[] = {
      // code 107, r 0: a FLAT with the top diameter from the side pair
      {107, 10, 0, 0, 12, 0, 0, 20, 3, TOOL_KIND_FLAT, 12, 5, 0, 20, 0, 0, 0, 0},
      // code 7, d 10, r 5: a BALL whose cutting height reaches the corner
      {7, 10, 5, 1, 0, 0.5f, 0.25f, 3, 0, TOOL_KIND_BALL, 0, 0, 5, 5, 0, 1, 0.5f, 0.25f},
      // code 7, r 2: a BULL with E = d/2 - r
      {7, 10, 2, 1, 0, 0.5f, 0.25f, 20, 0, TOOL_KIND_BULL, 0, 3, 2, 20, 0, 1, 0.5f, 0.25f},
      // 1100 and 1000: OTHER with the flat-centre diameter kept (and the top diameter)
      {1100, 10, 1, 0, 14, 0, 0, 20, 3, TOOL_KIND_OTHER, 14, -1, -1, 20, 3, 0, 0, 0},
      {1000, 10, 1, 0, 14, 0, 0, 20, 3, TOOL_KIND_OTHER, 0, -1, -1, 20, 3, 0, 0, 0},
      // an ordinary code drops the flat-centre diameter and any top diameter
      {2, 10, 0, 7, 14, 0, 0, 20, 3, TOOL_KIND_FLAT, 0, -1, -1, 20, 0, 0, 0, 0},
  };
  for (const ToList& c : cases) {
    SCOPED_TRACE(c.code);
    ToolEntry t = {};
    t.kind = c.code;
    t.diameter = c.d;
    t.cutting_height = c.height;
    t.bottom_flat = c.flat;
    t.corner_offset = -1;
    t.corner_height = -1;
    float radius[2] = {c.r, c.r2}, side[2] = {0, c.side1}, extra[2] = {c.extra0, c.extra1};
    def_plugin_args_to_tool(&t, radius, side, extra);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_FLOAT_EQ(t.corner_radius, c.r);
    EXPECT_FLOAT_EQ(t.top_diameter, c.top);
    EXPECT_FLOAT_EQ(t.corner_offset, c.e);
    EXPECT_FLOAT_EQ(t.corner_height, c.f);
    EXPECT_FLOAT_EQ(t.cutting_height, c.h);
    EXPECT_FLOAT_EQ(t.bottom_flat, c.bottom_flat);
    EXPECT_FLOAT_EQ(t.second_radius, c.second);
    EXPECT_FLOAT_EQ(t.slot_extra1, c.slot1);
    EXPECT_FLOAT_EQ(t.slot_extra2, c.slot2);
  }
}

TEST(PluginTools, RowToListAndBack) {
  ToolEntry t = {};
  t.kind = TOOL_KIND_TAPER_BALL;
  t.diameter = 6;
  t.corner_radius = 3;
  t.side_angle = 2.5f;
  t.top_diameter = 12;
  t.tip_width = 0.75f;
  int32_t code;
  float radius[2], side[2], extra[2];
  def_tool_to_plugin_args(&t, &code, radius, side, extra);
  EXPECT_EQ(code, 104);
  EXPECT_FLOAT_EQ(radius[0], 3);
  EXPECT_FLOAT_EQ(side[0], 2.5f);
  EXPECT_FLOAT_EQ(side[1], 12);
  EXPECT_FLOAT_EQ(extra[0], 0.75f);
  ToolEntry back = t;
  back.kind = code;
  def_plugin_args_to_tool(&back, radius, side, extra);
  EXPECT_EQ(back.kind, TOOL_KIND_TAPER_BALL);
  EXPECT_FLOAT_EQ(back.top_diameter, 12);
  t.top_diameter = 0;
  def_tool_to_plugin_args(&t, &code, radius, side, extra);
  EXPECT_EQ(code, TOOL_KIND_TAPER_BALL);
}

TEST(PluginTools, LengthTripleCarriesTheAnglesOnlyForThreeSteps) {
  const float triple[3] = {8, 5, 10};
  ToolLengthEntry two = {};
  two.mode = LENGTH_STEP2;
  def_plugin_args_to_length(&two, triple);
  EXPECT_FLOAT_EQ(two.shank_diameter, 8);
  EXPECT_FLOAT_EQ(two.neck_angle, 0);
  EXPECT_FLOAT_EQ(two.taper_angle, 0);
  ToolLengthEntry three = {};
  three.mode = LENGTH_STEP3;
  def_plugin_args_to_length(&three, triple);
  EXPECT_FLOAT_EQ(three.neck_angle, 5);
  EXPECT_FLOAT_EQ(three.taper_angle, 10);
  float out[3];
  def_length_to_plugin_args(&three, out);
  EXPECT_FLOAT_EQ(out[0], 8);
  EXPECT_FLOAT_EQ(out[1], 5);
  EXPECT_FLOAT_EQ(out[2], 10);
  def_length_to_plugin_args(&two, out);
  EXPECT_FLOAT_EQ(out[1], 0);
}

}  // namespace
