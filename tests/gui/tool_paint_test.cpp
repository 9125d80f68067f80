// tool_paint_test.cpp - the tool display window's picture and parameter lines recorded into an
// enhanced metafile: the recorded polylines against the arc formulas written out here, the
// order of the parameter lines by kind and length mode, the caption, and the slot row's wrap.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "definitions/def_files.h"
#include "definitions/tool_outline.h"
#include "definitions/tool_paint_gui.h"
#include "definitions/tools.h"
#include "shell/command_line.h"
#include "shell/message_file.h"
#include "support/scratch.h"
#include "ui/ui_state.h"
#include "work/work_model.h"

namespace {

struct Recorded {
  std::vector<std::vector<POINT>> polylines;
  std::vector<std::string> texts;
};

int CALLBACK collect(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM param) {
  Recorded* out = (Recorded*)param;
  if (r->iType == EMR_POLYLINE16) {
    const EMRPOLYLINE16* p = (const EMRPOLYLINE16*)r;
    std::vector<POINT> pts;
    for (DWORD i = 0; i < p->cpts; i++) pts.push_back(POINT{p->apts[i].x, p->apts[i].y});
    out->polylines.push_back(pts);
  } else if (r->iType == EMR_POLYLINE) {
    const EMRPOLYLINE* p = (const EMRPOLYLINE*)r;
    std::vector<POINT> pts;
    for (DWORD i = 0; i < p->cptl; i++) pts.push_back(POINT{p->aptl[i].x, p->aptl[i].y});
    out->polylines.push_back(pts);
  } else if (r->iType == EMR_EXTTEXTOUTW) {
    const EMREXTTEXTOUTW* t = (const EMREXTTEXTOUTW*)r;
    const WCHAR* w = (const WCHAR*)((const BYTE*)r + t->emrtext.offString);
    char text[256] = "";
    WideCharToMultiByte(CP_ACP, 0, w, (int)t->emrtext.nChars, text, sizeof text - 1, nullptr, nullptr);
    out->texts.push_back(text);
  } else if (r->iType == EMR_EXTTEXTOUTA) {
    const EMREXTTEXTOUTA* t = (const EMREXTTEXTOUTA*)r;
    out->texts.push_back(std::string((const char*)r + t->emrtext.offString, t->emrtext.nChars));
  }
  return 1;
}

// Runs draw on a metafile DC and gives what it recorded.
template <typename Draw>
Recorded record(Draw draw) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(dc, nullptr);
  draw(dc);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  Recorded out;
  EnumEnhMetaFile(nullptr, emf, collect, &out, nullptr);
  DeleteEnhMetaFile(emf);
  return out;
}

class ToolPaint : public ::testing::Test {
 protected:
  void load(const std::string& ttl) {
    path_ = scratch_dir() + "paint.TTL";
    ASSERT_TRUE(write_file(path_, ttl));
    def_set_file_path(DEF_FILE_TTL, path_.c_str());
    ASSERT_EQ(def_load_tool_file(), DEF_DONE);
    g_tool_picture_mode = 0;
  }
  void TearDown() override { g_tmp_tool_active = 0; }
  std::string path_;
};

// A model value as the picture places it: (int)(v * s + 0.5) from the axis or the tip.
int pix(double v, double s) { return (int)(v * s + 0.5); }

TEST_F(ToolPaint, TheBallMillsCornerArcIsTheCircleOfItsRadius) {
  load("MAGAZINE 1 BALL 10, 25\nI1\n");
  ASSERT_EQ(def_activate_tool(1, 0, 0.0), DEF_DONE);
  const RECT rect = {0, 0, 200, 300};
  const ToolTable& t = g_tool_table;
  Recorded r = record([&](HDC dc) {
    def_draw_tool_picture(dc, rect, 1, t.tools[1], t.lengths[1], t.arbors[1], t.shifts[1], t.pens[1]);
  });
  // No length row: the model is 3 W high, W the wider of blade top and shank.
  const ActiveTool& a = g_active_tool;
  const double w = 2.0 * std::max(a.blade_top_r, a.shank_r);
  const double s = std::min((300 - 10) / (3.0 * w), (200 - 10) / w);
  const int cx = 100, ty = 295;
  // The quarter circle of radius 5 about (0, 5) from the tip to the side, in 10 steps.
  std::vector<POINT> right;
  for (int i = 0; i <= 10; i++) {
    double a_rad = (90.0 * i / 10) * 3.14159265358979323846 / 180.0;
    POINT p = {cx + pix(5.0 * std::sin(a_rad), s), ty - pix(5.0 - 5.0 * std::cos(a_rad), s)};
    if (!right.empty() && right.back().x == p.x && right.back().y == p.y) continue;
    right.push_back(p);
  }
  ASSERT_GE(r.polylines.size(), 2u);
  const std::vector<POINT>& first = r.polylines[0];
  ASSERT_EQ(first.size(), right.size());
  for (size_t i = 0; i < right.size(); i++) {
    EXPECT_EQ(first[i].x, right[i].x) << i;
    EXPECT_EQ(first[i].y, right[i].y) << i;
  }
  // The left half is the mirror image, drawn from the top down to the tip.
  const std::vector<POINT>& second = r.polylines[1];
  ASSERT_EQ(second.size(), right.size());
  for (size_t i = 0; i < right.size(); i++) {
    const POINT& m = right[right.size() - 1 - i];
    EXPECT_EQ(second[i].x, 2 * cx - m.x) << i;
    EXPECT_EQ(second[i].y, m.y) << i;
  }
}

TEST_F(ToolPaint, AnUndefinedToolDrawsNothing) {
  load("MAGAZINE 1 BALL 10, 25\nI1\n");
  const ToolTable& t = g_tool_table;
  Recorded r = record([&](HDC dc) {
    def_draw_tool_picture(dc, RECT{0, 0, 100, 100}, 2, t.tools[2], t.lengths[2], t.arbors[2], 0, 0);
  });
  EXPECT_TRUE(r.polylines.empty());
  EXPECT_TRUE(r.texts.empty());
}

// Labels made plain so that the recorded lines name their label index.
void number_labels(char saved[TOOL_LABEL_COUNT][TOOL_LABEL_SIZE]) {
  for (int i = 0; i < TOOL_LABEL_COUNT; i++) {
    memcpy(saved[i], g_tool_param_labels[i], TOOL_LABEL_SIZE);
    snprintf(g_tool_param_labels[i], TOOL_LABEL_SIZE, "L%02d ", i);
  }
}

std::vector<int> labels_drawn(const Recorded& r) {
  std::vector<int> out;
  for (const std::string& t : r.texts)
    if (t.size() > 4 && t[0] == 'L' && t[4] == '=') out.push_back(atoi(t.c_str() + 1));
  return out;
}

TEST_F(ToolPaint, ParameterLinesFollowTheKindAndTheLengthMode) {
  char saved[TOOL_LABEL_COUNT][TOOL_LABEL_SIZE];
  number_labels(saved);
  struct Case {
    const char* ttl;
    std::vector<int> labels;
  } cases[] = {
      // Dia, H, Lu, Lt, Ds, Len
      {"MAGAZINE 1 BALL 10, 25 LENGTH2 60, 30, 10, 12\nI1\n", {0, 6, 10, 11, 12, 7}},
      // ... with LENGTH3 also Aang and Bang before Ds
      {"MAGAZINE 1 BALL 10, 25 LENGTH3 60, 30, 10, 5, 10, 12\nI1\n", {0, 6, 10, 11, 15, 16, 12, 7}},
      // an oval mill wider than half its diameter shows its corner radius
      {"MAGAZINE 1 OVALR 10, 2, 6, 3, 20\nI1\n", {0, 13, 14, 1, 6}},
      {"MAGAZINE 1 BULL 10, 2, 20 LENGTH 40\nI1\n", {0, 1, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ttl);
    load(c.ttl);
    const ToolTable& t = g_tool_table;
    if (!t.tools[1].defined) {
      ADD_FAILURE() << "tool 1 not read";
      continue;
    }
    Recorded r = record([&](HDC dc) {
      def_draw_tool_params(dc, RECT{5, 5, 100, 150}, 1, t.tools[1], t.lengths[1], t.arbors[1]);
    });
    EXPECT_EQ(labels_drawn(r), c.labels);
  }
  for (int i = 0; i < TOOL_LABEL_COUNT; i++) memcpy(g_tool_param_labels[i], saved[i], TOOL_LABEL_SIZE);
}

TEST_F(ToolPaint, TheCaptionNamesTheToolItsHolderAndTheFileUnlessTheTmpToolIsActive) {
  load("MAGAZINE 1 BALL 10, 25\nI1\n");
  const ToolTable& t = g_tool_table;
  char caption[512];
  int english = g_english_ui;
  g_english_ui = 1;
  def_tool_window_caption(1, &t.tools[1], &t.arbors[1], caption, sizeof caption);
  std::string c = caption;
  EXPECT_NE(c.find("(None Arbor) in " + path_ + " Move Pitch="), std::string::npos) << c;
  g_tmp_tool_active = 1;
  def_tool_window_caption(1, &t.tools[1], &t.arbors[1], caption, sizeof caption);
  c = caption;
  EXPECT_EQ(c.find(path_), std::string::npos) << c;
  EXPECT_NE(c.find("(None Arbor) Move Pitch="), std::string::npos) << c;
  g_english_ui = english;
}

TEST_F(ToolPaint, TheSlotRowWrapsWithinTheTable) {
  load("MAGAZINE 1 BALL 10, 25\nI1\n");
  const int n = g_tool_table.max_magazine;
  ASSERT_GT(n, 5);
  EXPECT_EQ(def_slot_tool(1, 5), 1);
  EXPECT_EQ(def_slot_tool(1, 4), n);       // below 1 wraps to the highest
  EXPECT_EQ(def_slot_tool(1, 0), n - 4);
  EXPECT_EQ(def_slot_tool(n, 6), 1);       // past the highest wraps to 1
  EXPECT_EQ(def_slot_tool(n - 2, 10), 3);
  for (int prepared = 1; prepared <= n; prepared++)
    for (int k = 0; k < TOOL_WINDOW_SLOTS; k++) {
      int tool = def_slot_tool(prepared, k);
      ASSERT_GE(tool, 1);
      ASSERT_LE(tool, n);
    }
}

// The window draws every slot's tool from that tool's own profile: the tool the engine cuts with
// stays active, whether the current slot holds a tool or not (an empty current slot used to leave
// the last slot painted as the active tool).
TEST_F(ToolPaint, PaintingTheWindowLeavesTheActiveToolAsItWas) {
  load("MAGAZINE 1 BALL 10, 25\nMAGAZINE 2 FLAT 8, 20\nMAGAZINE 3 BULL 10, 2, 20\nI1\n");
  ASSERT_TRUE(g_tool_table.tools[1].defined && g_tool_table.tools[2].defined && g_tool_table.tools[3].defined);
  ASSERT_FALSE(g_tool_table.tools[4].defined);
  HWND w = CreateWindowA("STATIC", "tools", WS_POPUP | WS_VISIBLE, 0, 0, 400, 500, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(w, nullptr);
  HWND dialog = g_tool_dialog;
  const int batch = g_batch_mode, current = g_current_tool, shown = g_shown_tool;
  const double pitch = g_work.pitch;
  g_tool_dialog = w;
  g_batch_mode = 0;
  g_work.pitch = 0.5;
  g_tool_window_layout.picture = RECT{5, 5, 150, 200};
  for (int k = 0; k < TOOL_WINDOW_SLOTS; k++)
    g_tool_window_layout.slots[k] = RECT{5 + 35 * k, 300, 35 + 35 * k, 360};
  g_shown_tool = 2;
  for (int tool : {1, 4}) {
    SCOPED_TRACE(tool);
    g_current_tool = tool;
    ASSERT_EQ(def_activate_tool(1, 0, g_work.pitch), DEF_DONE);
    ActiveTool before;
    memcpy(&before, &g_active_tool, sizeof before);
    for (int mode : {1, 2, 3}) {
      def_paint_tool_window(mode);
      EXPECT_EQ(memcmp(&before, &g_active_tool, sizeof before), 0) << "mode " << mode;
      EXPECT_EQ(g_active_tool.number, 1) << "mode " << mode;
    }
  }
  g_tool_dialog = dialog;
  g_batch_mode = batch, g_current_tool = current, g_shown_tool = shown;
  g_work.pitch = pitch;
  DestroyWindow(w);
}

}  // namespace
