// reader_path_pens_test.cpp - the path pens of reader plug-ins under Wine: made for the colours
// each reader declared, a block path drawn in them (solid for a feed move, dotted for a rapid),
// the top-path pens for a type the reader has no colour for, and all of them deleted again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include "nc/interpreter.h"
#include "shell/color_table.h"
#include "shell/plugins.h"
#include "view/gdi_objects_gui.h"
#include "view/overlays.h"
#include "view/projection.h"
#include "view/run_drawing.h"
#include "view/view.h"
#include "view/view_state.h"
#include "view/view_fixture.h"
#include "view_window.h"

namespace {

const COLORREF COLOURS[3] = {RGB(0, 200, 255), RGB(20, 180, 40), RGB(250, 120, 0)};

// Pixels of colour c along the projected path of the current move, at 20 points between its
// ends (each point or a neighbour).
int coloured_points(HDC dc, COLORREF c) {
  double p[2][3];
  const NcMove* mv = &g_nc_move;
  for (int k = 0; k < 3; k++) {
    p[0][k] = mv->exec_start[k];
    p[1][k] = mv->exec_end[k];
  }
  int32_t x0, y0, x1, y1;
  view_project_point_int(p[0][0] - g_work.origin_x, p[0][1] - g_work.origin_y, p[0][2], &x0, &y0);
  view_project_point_int(p[1][0] - g_work.origin_x, p[1][1] - g_work.origin_y, p[1][2], &x1, &y1);
  int n = 0;
  for (int i = 1; i < 20; i++) {
    int x = x0 + (x1 - x0) * i / 20, y = y0 + (y1 - y0) * i / 20;
    int hit = 0;
    for (int dy = -1; dy <= 1 && !hit; dy++)
      for (int dx = -1; dx <= 1 && !hit; dx++) hit = GetPixel(dc, x + dx, y + dy) == c;
    n += hit;
  }
  return n;
}

void set_move(int kind, double y) {
  NcMove* mv = &g_nc_move;
  mv->kind = kind;
  mv->feed = 300.0;
  double s[3] = {10.0, y, 30.0}, e[3] = {90.0, y, 30.0};
  memcpy(mv->exec_start, s, sizeof s);
  memcpy(mv->exec_end, e, sizeof e);
}

TEST(ReaderPathPens, ABlockPathIsDrawnInTheReadersColourOfItsPathType) {
  memset(&g_plugins, 0, sizeof g_plugins);
  static int library;
  g_plugins.reader_count = 2;
  g_plugins.readers[0].handle = &library;
  g_plugins.readers[0].path_types = 3;
  for (int s = 0; s < 3; s++) g_plugins.readers[0].path_colours[s] = COLOURS[s];
  g_plugins.readers[1].handle = &library;  // a reader without colours
  EXPECT_EQ(view_reader_path_pens(0, 2), VIEW_PENS_READER + 2);
  EXPECT_EQ(view_reader_path_pens(0, 3), -1) << "no colour declared for type 3";
  EXPECT_EQ(view_reader_path_pens(1, 0), -1);
  EXPECT_EQ(view_reader_path_pens(2, 0), -1) << "no such reader";

  view_init_state();
  PluginTable readers = g_plugins;
  memset(&g_plugins, 0, sizeof g_plugins);
  view_create_gdi_objects(GetModuleHandleA(nullptr));
  int plain = view_gdi_object_count();
  g_plugins = readers;
  view_create_gdi_objects(GetModuleHandleA(nullptr));
  EXPECT_EQ(view_gdi_object_count(), plain + 9) << "three pens for each of the three colours";
  EXPECT_NE(view_reader_pen(0, 2, 1), nullptr);
  EXPECT_EQ(view_reader_pen(0, 3, 0), nullptr);
  EXPECT_EQ(view_reader_pen(1, 0, 0), nullptr);
  HWND w = view_test_window("ReaderPathPensTest");
  ASSERT_NE(nullptr, w);
  ASSERT_EQ(1, view_create_back_buffer(w));
  ViewOptions keep = g_view_options;
  view_fresh(101, 101, 1.0, 0.0, 20.0);
  g_view_options = keep;
  view_resize(w);
  view_fit_work();
  view_project_grid();
  g_view_flags.render_due = 1;
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);

  ASSERT_EQ(1, view_begin_draw(w));
  HDC dc = (HDC)view_drawing_dc();
  ASSERT_NE(nullptr, dc);
  // A feed move in type 1's colour, solid: every point of it.
  set_move(NC_LINEAR, 30.0);
  EXPECT_EQ(0, coloured_points(dc, COLOURS[1]));
  view_draw_block_path(view_reader_path_pens(0, 1));
  EXPECT_EQ(19, coloured_points(dc, COLOURS[1]));
  EXPECT_EQ(0, coloured_points(dc, COLOURS[0]));
  // A rapid in type 2's colour, dotted: some points, not all.
  set_move(NC_RAPID, 50.0);
  view_draw_block_path(view_reader_path_pens(0, 2));
  int dotted = coloured_points(dc, COLOURS[2]);
  EXPECT_GT(dotted, 0);
  // A set whose pens do not exist falls back to the top path's pens.
  set_move(NC_LINEAR, 70.0);
  view_draw_block_path(VIEW_PENS_READER + 1 * PLUGIN_MAX_PATH_TYPES + 0);
  EXPECT_EQ(19, coloured_points(dc, (COLORREF)g_view_options.colors[COLOR_TOP_PATH]));
  view_end_draw(w);
  DestroyWindow(w);

  view_delete_gdi_objects();
  EXPECT_EQ(view_reader_pen(0, 0, 0), nullptr);
  EXPECT_EQ(view_gdi_object_count(), 0) << "every pen deleted";
  // The objects back as the other tests of this program expect them.
  memset(&g_plugins, 0, sizeof g_plugins);
  view_create_gdi_objects(GetModuleHandleA(nullptr));
  EXPECT_EQ(view_gdi_object_count(), plain);
}

}  // namespace
