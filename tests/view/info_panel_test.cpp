// Tests of the info panel's panes: number formats by the display resolution, the measure and
// trace rows, the work box, the NC block states in both languages and the per-step position
// panes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "definitions/controller.h"
#include "definitions/machine.h"
#include "nc/interpreter.h"
#include "shell/message_file.h"
#include "shell/plugins.h"
#include "view/info_panel.h"
#include "view/measure.h"
#include "panel_fixture.h"

namespace {

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_fresh();
    list_.count = 0;
  }
  void TearDown() override { g_english_ui = 1; }
  // The pane at (left, top), or null.
  const ViewPane* at(int left, int top) const {
    for (int i = list_.count - 1; i >= 0; i--)
      if (list_.panes[i].left == left && list_.panes[i].top == top) return &list_.panes[i];
    return nullptr;
  }
  std::string text(int left, int top) const {
    const ViewPane* p = at(left, top);
    return p ? p->text : "<none>";
  }
  ViewPaneList list_;
};

TEST_F(Panel, ValuesFollowTheDisplayResolution) {
  struct { int unit; const char* text; } cases[] = {
      {100, "\t\t   12.50"}, {1000, "\t\t   12.500"}, {10000, "\t\t   12.5000"}, {1, "\t\t   12.5000"}};
  for (const auto& c : cases) {
    g_controller.length_units = c.unit;
    char t[PANE_TEXT_SIZE];
    view_format_value(12.5, t, sizeof t);
    EXPECT_STREQ(c.text, t) << c.unit;
  }
  // A huge value stays within its pane's buffer.
  char t[PANE_TEXT_SIZE];
  view_format_value(1e300, t, sizeof t);
  EXPECT_LT(strlen(t), sizeof t);
}

TEST_F(Panel, OnlyMovedAxesAreRewrittenDuringARun) {
  g_nc_modal.current_position[0] = 1.5;
  g_nc_modal.current_position[1] = 2;
  g_nc_modal.current_position[2] = 3;
  g_nc_move.exec_start[0] = 1;
  g_nc_move.exec_end[0] = 1.5;  // only X moves
  view_panes_position(&list_, 0);
  ASSERT_EQ(1, list_.count);
  EXPECT_EQ(37, list_.panes[0].top);
  EXPECT_EQ("\t\t    1.500", std::string(list_.panes[0].text));
  list_.count = 0;
  view_panes_position(&list_, 1);
  ASSERT_EQ(3, list_.count);
  EXPECT_EQ("\t\t    3.000", text(65, 67));
  // Machine coordinates add the work offset, and the labels say so.
  g_view_panel.machine_coords = 1;
  g_nc_modal.work_offset[2] = 100;
  list_.count = 0;
  view_panes_position(&list_, 1);
  view_panes_position_labels(&list_);
  EXPECT_EQ("\t\t  103.000", text(65, 67));
  EXPECT_EQ("\tZm", text(35, 67));
}

TEST_F(Panel, MeasureRowsShowFlatAndCollinearRadii) {
  view_panes_measure(&list_);
  for (int row = 5; row <= 11; row++) EXPECT_EQ("\t-", text(65, 150 + 15 * row)) << row;
  g_strokes.count = 3;
  g_view_measure.delta[0] = 1;
  g_view_measure.distance = 2;
  g_view_measure.radius_x = 12000;    // flat row
  g_view_measure.radius_y = -25.25;
  g_view_measure.radius_3pt = 100000; // collinear points
  list_.count = 0;
  view_panes_measure(&list_);
  EXPECT_EQ("\t\t    1.000", text(65, 225));
  EXPECT_EQ("\t\t    2.000", text(65, 270));
  EXPECT_EQ("\t*PLANE*", text(65, 285));
  EXPECT_EQ("\t\t  -25.250", text(65, 300));
  EXPECT_EQ("\t*LINE*", text(65, 315));
  g_view_measure.radius_3pt = 0;
  list_.count = 0;
  view_panes_measure(&list_);
  EXPECT_EQ("\t-", text(65, 315));
  // The pair rows of the base distance.
  list_.count = 0;
  view_panes_measure_pair(&list_, 0, 0.000004, -1.25);
  EXPECT_EQ("\t\t   0.00000", text(65, 255));
  EXPECT_EQ("\t\t  -1.25000", text(65, 270));
  list_.count = 0;
  view_panes_measure_pair(&list_, 2, 0, 0);
  EXPECT_EQ("\tnone", text(65, 255));
}

TEST_F(Panel, TracedPointShownWhenRecordedOrSearching) {
  g_view_measure.traced[0] = 7, g_view_measure.traced[1] = 8, g_view_measure.traced[2] = 9;
  view_panes_trace(&list_);
  EXPECT_EQ("\t\t    0", text(65, 165));
  EXPECT_EQ("\t-", text(65, 180));
  g_view_panel.mouse_tool = 5;
  list_.count = 0;
  view_panes_trace(&list_);
  EXPECT_EQ("\t\t    7.000", text(65, 180));
  // With the point display off, minus the work offset.
  g_view_measure.traced_as_stored = 0;
  g_nc_modal.work_offset[2] = 4;
  list_.count = 0;
  view_panes_trace(&list_);
  EXPECT_EQ("\t\t    5.000", text(65, 210));
  list_.count = 0;
  view_panes_point_labels(&list_);
  EXPECT_EQ("\tXm", text(5, 180));
  g_view_measure.traced_as_stored = 1;
  g_nc_modal.work_offset_index = 1;  // G54
  list_.count = 0;
  view_panes_point_labels(&list_);
  EXPECT_EQ("\tXw", text(5, 180));
}

TEST_F(Panel, WorkBoxUndefinedWithoutAWork) {
  view_panes_work_extent(&list_);
  EXPECT_EQ("\t\t   10.000", text(65, 348));  // max X of the 11 x 11 block at pitch 1
  work_free_grid();
  list_.count = 0;
  view_panes_work_extent(&list_);
  ASSERT_EQ(6, list_.count);
  for (int r = 0; r < 6; r++) EXPECT_EQ("\tundefined", std::string(list_.panes[r].text));
}

TEST_F(Panel, BlockStatesInBothLanguages) {
  struct { int state, line; const char* text; int english; const char* label; const char* body; } cases[] = {
      {BLOCK_PANE_NONE, 0, "", 1, "\tNcdata\t", "- Not Selected -"},
      {BLOCK_PANE_NONE, 0, "", 0, "\tNCﾃﾞｰﾀ\t", "- 未選択 -"},
      {BLOCK_PANE_SELECTED, 0, "C:\\nc\\a.nc", 1, "\tNcdata\t", "C:\\nc\\a.nc"},
      {BLOCK_PANE_RUNNING, 42, "G01 X10.\r\n", 1, "\t\t42:", "G01 X10."},
      {BLOCK_PANE_NOT_CUT, 0, "", 1, "", "Not Cut"},
      {BLOCK_PANE_NOT_CUT, 0, "", 0, "", "そこは選択中のNCデータで切削されていません"},
      {BLOCK_PANE_DASH, 0, "", 1, "", "-"},
      {BLOCK_PANE_EMPTY, 0, "", 1, "", ""},
  };
  for (const auto& c : cases) {
    g_english_ui = c.english;
    list_.count = 0;
    view_panes_block(&list_, c.state, c.line, c.text);
    ASSERT_EQ(2, list_.count);
    EXPECT_EQ(c.label, std::string(list_.panes[0].text)) << c.state;
    EXPECT_EQ(c.body, std::string(list_.panes[1].text)) << c.state;
    EXPECT_EQ(140, list_.panes[0].left);
    EXPECT_EQ(list_.panes[0].right, list_.panes[1].left);
    EXPECT_EQ(g_view_rect.right, list_.panes[1].right);
  }
}

TEST_F(Panel, SearchResultLineNumberInItsColour) {
  view_panes_block(&list_, BLOCK_PANE_SEARCH, 17, "G01 X1.\n");
  ASSERT_EQ(3, list_.count);
  EXPECT_EQ("", std::string(list_.panes[0].text));
  EXPECT_EQ("G01 X1.", std::string(list_.panes[1].text));
  EXPECT_EQ("17: ", std::string(list_.panes[2].text));
  EXPECT_EQ(PANE_INK_RED, list_.panes[2].ink);
  list_.count = 0;
  view_panes_block(&list_, BLOCK_PANE_SEARCH, -17, "G01 X1.\n");
  EXPECT_EQ("17: ", std::string(list_.panes[2].text));  // stored negated: its absolute value
  EXPECT_EQ(PANE_INK_YELLOW, list_.panes[2].ink);
}

// Through a reader plug-in the search result is the move the reader found, whatever the run's
// current move is; nothing when the program ended before the line.
TEST_F(Panel, SearchResultThroughAReaderShowsTheProbedMove) {
  g_nc_reader_plugin_active = 1;
  g_nc_move.kind = NC_RAPID;
  g_nc_move.end[0] = 99.0;
  struct Case {
    int kind;
    const char* body;
  } cases[] = {
      {NC_RAPID, "RAPID       12.500,   -3.000,    0.250"},
      {NC_LINEAR, "LINE        12.500,   -3.000,    0.250"},
      {NC_ARC_CW, "ARC(CW)     12.500,   -3.000,    0.250"},
      {NC_ARC_CCW, "ARC(CCW)    12.500,   -3.000,    0.250"},
      {1004, "OTHER       12.500,   -3.000,    0.250"},
  };
  for (const Case& c : cases) {
    g_nc_probe_move = NcProbeMove{1, 7, c.kind, {12.5, -3.0, 0.25}};
    list_.count = 0;
    view_panes_block(&list_, BLOCK_PANE_SEARCH, 7, "");
    ASSERT_EQ(3, list_.count);
    EXPECT_EQ(c.body, std::string(list_.panes[1].text)) << c.kind;
    EXPECT_EQ("7: ", std::string(list_.panes[2].text));
  }
  g_nc_probe_move.found = 0;
  list_.count = 0;
  view_panes_block(&list_, BLOCK_PANE_SEARCH, 7, "");
  EXPECT_EQ("", std::string(list_.panes[1].text));
  g_nc_probe_move = NcProbeMove{};
  g_nc_reader_plugin_active = 0;
}

TEST_F(Panel, LongBlockTextsAreBounded) {
  std::string line(600, 'X');
  view_panes_block(&list_, BLOCK_PANE_RUNNING, 1, line.c_str());
  EXPECT_EQ(PANE_TEXT_SIZE - 1, (int)strlen(list_.panes[1].text));
  // Inside a subprogram the label names it and the text carries the label.
  g_nc_levels.level = 1;
  strcpy(g_nc_levels.levels[1].name, "O1234");
  list_.count = 0;
  view_panes_block(&list_, BLOCK_PANE_RUNNING, 5, "G00 Z5.");
  EXPECT_EQ("\t\tO1234", std::string(list_.panes[0].text));
  EXPECT_EQ("O1234G00 Z5.", std::string(list_.panes[1].text));
  EXPECT_GE(list_.panes[0].right, 220);
  g_nc_levels.level = 0;
}

TEST_F(Panel, StopModePanes) {
  struct { int mode; int sunk_left, sunk_top; } cases[] = {{2, 5, 117}, {3, 48, 117}, {4, 91, 117}, {0, 5, 132}};
  for (const auto& c : cases) {
    g_controller.stop_mode = c.mode;
    list_.count = 0;
    view_panes_stop_mode(&list_);
    int sunk = 0;
    for (int i = 0; i < 4; i++) sunk += list_.panes[i].style == PANE_SUNK;
    EXPECT_EQ(1, sunk);
    EXPECT_EQ(PANE_SUNK, at(c.sunk_left, c.sunk_top)->style) << c.mode;
  }
  g_controller.stop_mode = 1;  // sinks no pane
  list_.count = 0;
  view_panes_stop_mode(&list_);
  for (int i = 0; i < 4; i++) EXPECT_EQ(PANE_RAISED, list_.panes[i].style);
  EXPECT_EQ(PANE_IDLE, at(55, 132)->style);
  // A paused run blinks GO and ESC; one waiting for a partner says so where GO stands (G does
  // not end that wait) and shows ESC, which does, in either phase of the blink.
  g_view_panel.run_paused = 1;
  g_view_panel.blink_on = 1;
  list_.count = 0;
  view_panes_stop_mode(&list_);
  EXPECT_EQ("\tGO", text(55, 132));
  EXPECT_EQ("\tESC", text(95, 132));
  g_view_panel.partner_wait = 1;
  for (int blink = 0; blink < 2; blink++) {
    g_view_panel.blink_on = blink;
    list_.count = 0;
    view_panes_stop_mode(&list_);
    EXPECT_EQ("\tSYNC", text(55, 132)) << blink;
    EXPECT_EQ(PANE_SUNK, at(55, 132)->style);
    EXPECT_EQ("\tESC", text(95, 132)) << blink;
    EXPECT_EQ(PANE_RAISED, at(95, 132)->style);
  }
  g_view_panel.run_paused = g_view_panel.partner_wait = g_view_panel.blink_on = 0;
}

void sync_tables(float*, float*, float*, float*, float*, int32_t*) {}

TEST_F(Panel, WholePanelFitsItsList) {
  // A synchronisation plug-in with GET and PUT (only its handle and entries are looked at).
  static int library;
  g_plugins.sync.handle = &library;
  g_plugins.sync.fn.get = g_plugins.sync.fn.put = sync_tables;
  view_panes_whole(&list_);
  EXPECT_LT(list_.count, PANE_LIST_MAX);
  EXPECT_EQ("\tGET", text(71, 97));
  EXPECT_EQ("\tPUT", text(103, 97));
  EXPECT_EQ("\tControl Point", text(5, 22));
  // Switched off for this machine by the plug-in's name entry, or without PUT: no such pane.
  g_sync_display = 0;
  list_.count = 0;
  view_panes_whole(&list_);
  EXPECT_EQ(nullptr, at(71, 97));
  EXPECT_EQ(nullptr, at(103, 97));
  g_sync_display = 1;
  g_plugins.sync.fn.put = nullptr;
  list_.count = 0;
  view_panes_whole(&list_);
  EXPECT_EQ("\tGET", text(71, 97));
  EXPECT_EQ(nullptr, at(103, 97));
  g_plugins.sync = PluginSyncSlot{};
}

// The jog panes' fields: rows X, Y, Z of 15 pixels from y 37, plus left of x 20 and minus from
// there to 35; the borders between rows and the panes' outer edges belong to no field.
TEST_F(Panel, JogFieldsOfTheJogPanes) {
  struct { int x, y, field; } cases[] = {
      {5, 38, 2}, {19, 51, 2}, {20, 38, 1}, {34, 51, 1}, {12, 53, 4}, {27, 66, 3},
      {12, 68, 6}, {27, 81, 5}, {12, 37, 0}, {12, 52, 0}, {12, 67, 0}, {12, 82, 0},
      {4, 44, 0}, {35, 44, 0}, {12, 30, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.field, view_jog_field_at(c.x, c.y)) << c.x << "," << c.y;
  view_panes_jog(&list_, 3);
  ASSERT_EQ(6, list_.count);
  for (int i = 0; i < list_.count; i++) {
    const ViewPane& p = list_.panes[i];
    int field = view_jog_field_at((p.left + p.right) / 2, (p.top + p.bottom) / 2);
    EXPECT_EQ(field == 3 ? PANE_SUNK : PANE_RAISED, p.style) << i;
    EXPECT_STREQ(field % 2 ? "\t-" : "\t+", p.text) << i;
  }
}

}  // namespace
