// Tests of the tool picture in a real window: a tool moved twice leaves no trace of its earlier
// pictures (every pixel outside the last picture equals the work image), in the default view and
// in a top view turned by 45 degrees with a machine attachment, whose squares then stand on
// their corners.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "view/gdi_objects_gui.h"
#include "view/projection.h"
#include "view/run_drawing.h"
#include "view/tool_picture.h"
#include "view/view.h"
#include "view/view_fixture.h"
#include "view_window.h"

namespace {

HWND g_tool_wnd;

// A 10 mm ball end mill on a 40 mm stick-out, with an optional one-step attachment.
void make_tool(int attachment) {
  ActiveTool* a = &g_active_tool;
  memset(a, 0, sizeof *a);
  a->tool.defined = 1;
  a->tool.kind = TOOL_KIND_BALL;
  a->tool.diameter = 10.0f;
  a->tool.corner_radius = 5.0f;
  a->tool.cutting_height = 20.0f;
  a->rc = 5.0, a->rc2 = 25.0;
  a->corner_centre_z = 5.0;
  a->flank_start_r = a->blade_top_r = a->shank_r = a->holder_max_r = 5.0;
  a->length.mode = LENGTH_SIMPLE;
  a->length.stick_out = 40.0f;
  g_machine.attachment_count = attachment;
  a->attachment_on = attachment;
  a->attachment.step_count = attachment;
  a->attach_pic_half_width[0] = 15.0;
  a->attachment.step_heights[0] = 8.0f;
  view_build_tool_outline(nullptr);
}

// Every pixel of the view rectangle, row by row.
std::vector<COLORREF> grab(HDC dc) {
  std::vector<COLORREF> px;
  const ViewRect& v = g_view_rect;
  for (int y = v.top; y < v.bottom; y++)
    for (int x = v.left; x < v.right; x++) px.push_back(GetPixel(dc, x, y));
  return px;
}

void moved_twice_leaves_no_trace(float az, float el, int attachment) {
  if (!g_tool_wnd) {
    view_create_gdi_objects(GetModuleHandleA(nullptr));
    g_tool_wnd = view_test_window("ToolPictureTest");
    ASSERT_NE(nullptr, g_tool_wnd);
  }
  ViewOptions keep = g_view_options;
  view_fresh(101, 81, 1.0, 0.0, 30.0, az, el, 0);
  g_view_options = keep;
  g_view_options.tool_display = 1;
  ASSERT_EQ(1, view_create_back_buffer(g_tool_wnd));
  view_resize(g_tool_wnd);
  view_fit_work();
  view_project_grid();
  memset(g_nc_modal.work_offset, 0, sizeof g_nc_modal.work_offset);
  make_tool(attachment);
  ASSERT_EQ(1, g_tool_picture.defined);
  double p0[3] = {30, 30, 35}, p1[3] = {50, 40, 36}, p2[3] = {70, 45, 34};
  memcpy(g_nc_modal.current_position, p0, sizeof p0);
  g_view_flags.render_due = 1;
  InvalidateRect(g_tool_wnd, nullptr, FALSE);
  UpdateWindow(g_tool_wnd);  // the paint draws the work and the tool at p0
  ASSERT_EQ(1, view_begin_draw(g_tool_wnd));
  view_show_tool_at(p1);
  view_show_tool_at(p2);
  ViewPendingRect last = g_view_pending;  // the bounds of the picture at p2
  HDC wdc = (HDC)view_drawing_dc();
  std::vector<COLORREF> window = grab(wdc);
  view_end_draw(g_tool_wnd);
  std::vector<COLORREF> back = grab((HDC)view_back_dc());
  ASSERT_EQ(window.size(), back.size());
  const ViewRect& v = g_view_rect;
  int outside_differ = 0, inside_differ = 0;
  size_t n = 0;
  for (int y = v.top; y < v.bottom; y++)
    for (int x = v.left; x < v.right; x++, n++) {
      bool differ = window[n] != back[n];
      if (view_in_triad_corner(x - v.left, y - v.top, v.height)) continue;
      bool inside = x >= last.min_x && x < last.max_x && y >= last.min_y && y < last.max_y;
      if (!differ) continue;
      if (inside) inside_differ++;
      else outside_differ++;
    }
  EXPECT_EQ(0, outside_differ) << "pixels of an earlier picture left at azimuth " << az;
  EXPECT_GT(inside_differ, 100) << "the tool is drawn";
  if (attachment) {
    // The attachment's turned squares lie inside the bounds.
    for (int c = 0; c < 8; c++) {
      EXPECT_GT(g_tool_picture.attach[0][c][0], last.min_x);
      EXPECT_LT(g_tool_picture.attach[0][c][0], last.max_x);
    }
  }
  g_machine.attachment_count = 0;
}

TEST(ToolPictureWindow, MovedTwiceLeavesNoTraceInTheDefaultView) { moved_twice_leaves_no_trace(315, 45, 0); }

TEST(ToolPictureWindow, MovedTwiceLeavesNoTraceInATurnedTopViewWithAnAttachment) {
  moved_twice_leaves_no_trace(45, 0, 1);
}

}  // namespace
