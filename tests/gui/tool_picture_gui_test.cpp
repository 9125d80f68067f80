// Tests of the tool picture in a real window: a tool moved twice leaves no trace of its earlier
// pictures (every pixel outside the last picture equals the work image), in the default view and
// in a top view turned by 45 degrees with a machine attachment, whose squares then stand on
// their corners; and the picture is, pixel for pixel, what GDI's own lines and arcs draw over the
// work image, also where the view's edge cuts it.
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
  for (int y = g_view_area_origin.y; y < v.bottom; y++)
    for (int x = g_view_area_origin.x; x < v.right; x++) px.push_back(GetPixel(dc, x, y));
  return px;
}

// The test window over a fresh 101 x 81 block seen from (az, el), with the tool shown.
void open_view(float az, float el) {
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
}

// A full paint of the window with the tool at p.
void paint_with_tool_at(const double p[3]) {
  memcpy(g_nc_modal.current_position, p, 3 * sizeof(double));
  g_view_flags.render_due = 1;
  InvalidateRect(g_tool_wnd, nullptr, FALSE);
  UpdateWindow(g_tool_wnd);
}

void moved_twice_leaves_no_trace(float az, float el, int attachment) {
  open_view(az, el);
  if (::testing::Test::HasFatalFailure()) return;
  make_tool(attachment);
  ASSERT_EQ(1, g_tool_picture.defined);
  double p0[3] = {30, 30, 35}, p1[3] = {50, 40, 36}, p2[3] = {70, 45, 34};
  paint_with_tool_at(p0);  // the paint draws the work and the tool at p0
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
  for (int y = g_view_area_origin.y; y < v.bottom; y++)
    for (int x = g_view_area_origin.x; x < v.right; x++, n++) {
      bool differ = window[n] != back[n];
      if (view_in_triad_corner(x - g_view_area_origin.x, y - g_view_area_origin.y, v.height)) continue;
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

// The tool of make_tool in a three-row ARBOR3 holder above the stick-out.
void add_holder(void) {
  ActiveTool* a = &g_active_tool;
  static ArborEntry h;
  memset(&h, 0, sizeof h);
  h.defined = 1;
  h.form = ARBOR_TRIPLES;
  h.count = 3;
  a->holder_z[0] = 40.0;
  for (int i = 0; i <= 3; i++) h.diameters[i] = 20.0f + 4.0f * i;
  for (int i = 0; i < 3; i++) {
    h.lengths[i] = 5.0f;
    h.taper_flags[i] = i == 1;
    a->holder_z[i + 1] = a->holder_z[i] + 5.0;
  }
  a->arbor = h;
  view_build_tool_outline(&h);
}

POINT ring(int j, int k) {
  int n = j * TOOL_RING_POINTS + k;
  POINT p = {g_tool_picture.sx[n], g_tool_picture.sy[n]};
  return p;
}

// The picture as GDI draws it over the back buffer's work image: generator lines, rings (circles
// in the top view), attachment squares, clipped to the view.
void draw_with_gdi(HDC dc) {
  const ToolPicture& t = g_tool_picture;
  const ViewRect& v = g_view_rect;
  HRGN clip = CreateRectRgn(g_view_area_origin.x, g_view_area_origin.y, v.right, v.bottom);
  SelectClipRgn(dc, clip);
  const int pens[3] = {PEN_TOOL_TOP, PEN_TOOL_SIDE, PEN_ARBOR};
  for (int j = t.first_segment; j + 1 < t.count; j++) {
    SelectObject(dc, view_pen(pens[view_tool_segment_pen(j)]));
    for (int k = 0; k < TOOL_RING_POINTS; k++) {
      POINT a = ring(j, k), b = ring(j + 1, k);
      MoveToEx(dc, a.x, a.y, nullptr);
      LineTo(dc, b.x, b.y);
    }
  }
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  std::vector<int> rings = {t.blade_count - 1};
  if (t.holder)
    for (int j = t.tool_count; j < t.count; j++) rings.push_back(j);
  for (size_t n = 0; n < rings.size(); n++) {
    int j = rings[n];
    SelectObject(dc, view_pen(n == 0 ? PEN_TOOL_SIDE : PEN_ARBOR));
    if (g_view.elevation_d == 0.0) {
      int c = (int)(t.r[j] * g_view.scale + 0.5), x = t.axis_x[j], y = t.axis_y[j];
      Arc(dc, x - c, y - c, x + c + 1, y + c + 1, x + c, y, x + c, y);
      continue;
    }
    POINT q[TOOL_RING_POINTS + 1];
    for (int k = 0; k <= TOOL_RING_POINTS; k++) q[k] = ring(j, k % TOOL_RING_POINTS);
    Polyline(dc, q, TOOL_RING_POINTS + 1);
  }
  SelectObject(dc, view_pen(PEN_ATTACHMENT));
  for (int i = 0; i < t.attach_steps; i++) {
    for (int level = 0; level < 2; level++) {
      POINT q[5];
      for (int c = 0; c <= 4; c++) q[c].x = t.attach[i][level * 4 + c % 4][0], q[c].y = t.attach[i][level * 4 + c % 4][1];
      Polyline(dc, q, 5);
    }
    for (int c = 0; c < 4; c++) {
      POINT e[2] = {{t.attach[i][c][0], t.attach[i][c][1]}, {t.attach[i][4 + c][0], t.attach[i][4 + c][1]}};
      Polyline(dc, e, 2);
    }
  }
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, GetStockObject(NULL_PEN));
  DeleteObject(clip);
}

// The tool (with a holder) at position p: the window shows inside the picture's rectangle what
// GDI draws over the work image there.
void matches_gdi(float az, float el, int attachment, const double p[3], bool cut_by_edge) {
  open_view(az, el);
  if (::testing::Test::HasFatalFailure()) return;
  make_tool(attachment);
  add_holder();
  ASSERT_EQ(1, g_tool_picture.holder);
  paint_with_tool_at(p);
  ASSERT_EQ(1, view_begin_draw(g_tool_wnd));
  view_show_tool_at(p);
  const ViewPendingRect r = g_view_pending;
  const ViewRect& v = g_view_rect;
  const ViewAreaOrigin& o = g_view_area_origin;
  EXPECT_EQ(cut_by_edge, r.min_x < o.x || r.min_y < o.y || r.max_x > v.right || r.max_y > v.bottom);
  HDC wdc = (HDC)view_drawing_dc();
  HDC ref = CreateCompatibleDC(wdc);
  HBITMAP bmp = CreateCompatibleBitmap(wdc, v.right, v.bottom);
  HGDIOBJ old = SelectObject(ref, bmp);
  BitBlt(ref, 0, 0, v.right, v.bottom, (HDC)view_back_dc(), 0, 0, SRCCOPY);
  draw_with_gdi(ref);
  int x0 = r.min_x > o.x ? r.min_x : o.x, x1 = r.max_x < v.right ? r.max_x : v.right;
  int y0 = r.min_y > o.y ? r.min_y : o.y, y1 = r.max_y + 2 < v.bottom ? r.max_y + 2 : v.bottom;
  int differ = 0, lines = 0;
  HDC back = (HDC)view_back_dc();
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      COLORREF want = GetPixel(ref, x, y);
      if (GetPixel(wdc, x, y) != want) differ++;
      if (GetPixel(back, x, y) != want) lines++;
    }
  view_end_draw(g_tool_wnd);
  SelectObject(ref, old);
  DeleteObject(bmp);
  DeleteDC(ref);
  EXPECT_EQ(0, differ) << "pixels unlike GDI's at azimuth " << az << ", elevation " << el;
  EXPECT_GT(lines, 300) << "GDI drew the tool";
  g_machine.attachment_count = 0;
}

TEST(ToolPictureWindow, DrawnAsGdiDrawsItsLines) {
  // Low in the view, and high enough for the holder to cross the view's top edge.
  const double middle[3] = {50, 40, 5}, low[3] = {50, 40, -25}, edge[3] = {50, 40, 35};
  matches_gdi(315, 45, 0, middle, false);
  matches_gdi(30, 70, 0, low, false);
  matches_gdi(45, 0, 1, middle, false);
  matches_gdi(315, 45, 0, edge, true);
}

TEST(ToolPictureWindow, MovedTwiceLeavesNoTraceInTheDefaultView) { moved_twice_leaves_no_trace(315, 45, 0); }

TEST(ToolPictureWindow, MovedTwiceLeavesNoTraceInATurnedTopViewWithAnAttachment) {
  moved_twice_leaves_no_trace(45, 0, 1);
}

}  // namespace
