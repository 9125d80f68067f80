// Tests of the tool table rows: allocation, slot reset, the TMP slot and display names.
#include "definitions/tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "shell/message_file.h"

namespace {

// Checks the rows of the global g_tool_table through their life: allocation, the reset of one slot
// and the final free, then the field layout of a row and the names shown for it. The tests that
// allocate share that one table, so each frees it before it ends. The layout and name tests need
// no table and work on the type or on a local row.
TEST(ToolTable, AllocatesMaxMagazinePlusOneEmptyRows) {
  ASSERT_EQ(DEF_DONE, def_alloc_tool_table(5));
  EXPECT_EQ(5, g_tool_table.max_magazine);
  for (int i = 1; i <= 5; i++) {
    EXPECT_EQ(0, g_tool_table.tools[i].defined);
    EXPECT_EQ(nullptr, g_tool_table.tools[i].name);
    EXPECT_EQ(0, g_tool_table.arbors[i].defined);
    EXPECT_EQ(0, g_tool_table.pens[i]);
  }
  // Slot 0 starts as the empty TMP tool.
  EXPECT_EQ(TOOL_KIND_EMPTY, g_tool_table.tools[0].kind);
  // Slot 0 differs from the magazine rows, whose pen starts at 0, so zeroed memory alone would not
  // pass here.
  EXPECT_EQ(-1, g_tool_table.pens[0]);
  EXPECT_EQ(TMP_NO_SHIFT, g_tool_table.shifts[0]);
  def_free_tool_table();
  EXPECT_EQ(0, g_tool_table.max_magazine);
  EXPECT_EQ(nullptr, g_tool_table.tools);
}

TEST(ToolTable, RefusesAnEmptyMagazineAndKeepsTheOldTable) {
  ASSERT_EQ(DEF_DONE, def_alloc_tool_table(3));
  // Both refusals have to come before the old table is released: its size is still 3 after them.
  EXPECT_EQ(DEF_FAILED, def_alloc_tool_table(0));
  EXPECT_EQ(DEF_FAILED, def_alloc_tool_table(-4));
  EXPECT_EQ(3, g_tool_table.max_magazine);
  def_free_tool_table();
}

TEST(ToolTable, ResetReleasesTheNameAndEmptiesTheRow) {
  ASSERT_EQ(DEF_DONE, def_alloc_tool_table(3));
  g_tool_table.tools[2].defined = 1;
  g_tool_table.tools[2].diameter = 10.0f;
  // The row owns its name and the reset releases it, so the name must come from the heap; a string
  // literal would break the release.
  g_tool_table.tools[2].name = strdup("CUTTER A");
  g_tool_table.lengths[2].mode = LENGTH_STEP3;
  g_tool_table.arbors[2].defined = 1;
  g_tool_table.opt_feeds[2].enabled[1] = 1;
  g_tool_table.load_limits[2].mode = LOAD_LIMITS;
  g_tool_table.shifts[2] = 1.5f;
  g_tool_table.pens[2] = 4;
  def_reset_tool_slot(&g_tool_table, 2);
  EXPECT_EQ(0, g_tool_table.tools[2].defined);
  EXPECT_EQ(0.0f, g_tool_table.tools[2].diameter);
  EXPECT_EQ(nullptr, g_tool_table.tools[2].name);
  EXPECT_EQ(LENGTH_NONE, g_tool_table.lengths[2].mode);
  EXPECT_EQ(0, g_tool_table.arbors[2].defined);
  EXPECT_EQ(0, g_tool_table.opt_feeds[2].enabled[1]);
  EXPECT_EQ(0, g_tool_table.load_limits[2].mode);
  EXPECT_EQ(0.0f, g_tool_table.shifts[2]);
  EXPECT_EQ(0, g_tool_table.pens[2]);
  // With a magazine of 3 the rows run from 0 to 3, so 4 is the first index past the end and -1
  // lies just before the start.
  def_reset_tool_slot(&g_tool_table, 4);   // beyond the table: ignored
  def_reset_tool_slot(&g_tool_table, -1);
  g_tool_table.tools[1].name = strdup("kept until the table is freed");
  def_free_tool_table();  // ASan reports a leaked name
}

TEST(ToolTable, PluginPairsAreAdjacent) {
  // Each sum equals the next field's offset only while no field or padding sits between the two
  // floats. A pair may move within ToolEntry but not be split.
  EXPECT_EQ(offsetof(ToolEntry, bottom_angle) + sizeof(float), offsetof(ToolEntry, bottom_flat));
  EXPECT_EQ(offsetof(ToolEntry, side_angle) + sizeof(float), offsetof(ToolEntry, top_diameter));
}

// One row of the name table: d goes into the diameter, e into the corner offset, and a null own
// means the tool has no name of its own.
struct NameCase {
  int defined, kind;
  float d, e;
  const char* own;
  const char* english;
  const char* japanese;
};

TEST(ToolTable, KindNames) {
  // An undefined tool reads as no tool whatever its kind, and an own name wins in both languages.
  // The two ovals differ only in e: with d 6, e 3 is half the diameter and gives Oval Mill, while
  // e 4 gives Oval-R Mill.
  const NameCase cases[] = {
      {0, TOOL_KIND_BALL, 10, 0, nullptr, "No Tool", "工具無し"},
      {1, TOOL_KIND_OTHER, 10, 0, nullptr, "Other Tool", "その他の工具"},
      {1, TOOL_KIND_BALL, 10, 0, nullptr, "Ball End mill", "ボールエンドミル"},
      {1, TOOL_KIND_FLAT, 10, 0, nullptr, "Flat End mill", "フラットエンドミル"},
      {1, TOOL_KIND_BULL, 10, 0, nullptr, "Bull End mill", "ブルエンドミル"},
      {1, TOOL_KIND_TAPER_BALL, 10, 0, nullptr, "Taper Ball End mill", "テーパーボールエンドミル"},
      {1, TOOL_KIND_VERTICAL, 10, 0, nullptr, "Vertical Mill", "バーティカルミル"},
      {1, TOOL_KIND_OVAL, 6, 3, nullptr, "Oval Mill", "オーバルミル"},
      {1, TOOL_KIND_OVAL, 6, 4, nullptr, "Oval-R Mill", "複合楕円ミル"},
      {1, TOOL_KIND_RADIUS, 10, 0, nullptr, "Radius Mill", "ラジアスミル"},
      {1, TOOL_KIND_KEGAKI, 1, 0, nullptr, "Kegaki Tool", "ケガキ工具"},
      {1, TOOL_KIND_BALL, 10, 0, "MY BALL", "MY BALL", "MY BALL"},
  };
  for (const NameCase& c : cases) {
    ToolEntry t = {};
    t.defined = c.defined;
    t.kind = c.kind;
    t.diameter = c.d;
    t.corner_offset = c.e;
    // The cast only drops const. This local row is never reset or freed, so the literal is not
    // released.
    t.name = (char*)c.own;
    char out[64];
    g_english_ui = 1;
    def_tool_kind_name(&t, out, sizeof out);
    EXPECT_STREQ(c.english, out);
    g_english_ui = 0;
    def_tool_kind_name(&t, out, sizeof out);
    EXPECT_STREQ(c.japanese, out);
  }
  ToolEntry t = {};
  t.defined = 1;
  t.kind = TOOL_KIND_BALL;
  // Five bytes hold four characters and the terminator, so "Ball End mill" is cut to "Ball".
  char small[5];
  g_english_ui = 1;
  def_tool_kind_name(&t, small, sizeof small);
  EXPECT_STREQ("Ball", small);
  g_english_ui = 0;
}

}  // namespace
