// stl_overlay_test.cpp - the STL overlay under Wine: a cube imported from an STL file, rendered
// in a real window, the mesh read at the load drawn over the view as a red wireframe; the window's
// pixels are read back and saved as a screenshot ("stl_overlay.png").
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/scratch.h"
#include "view_window.h"
#include "view/display_grid.h"
#include "view/projection.h"
#include "view/stl_overlay.h"
#include "view/view.h"
#include "view/view_state.h"
#include "work/stl_import.h"
#include "work/work_model.h"

namespace {

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s.push_back((char)(v >> (8 * i)));
}
void putf(std::string& s, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  put32(s, v);
}

// A 40 x 30 x 20 box from (10, 20, 0) as binary STL; its facets in file order.
std::string box_stl(std::vector<std::vector<float>>* facets) {
  const float x0 = 10, y0 = 20, z0 = 0, x1 = 50, y1 = 50, z1 = 20;
  const float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                         {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::string s(80, ' ');
  put32(s, 12);
  for (const auto& t : f) {
    std::vector<float> v;
    for (int k = 0; k < 3; k++) putf(s, 0.0f);
    for (int k = 0; k < 3; k++)
      for (int i = 0; i < 3; i++) putf(s, p[t[k]][i]), v.push_back(p[t[k]][i]);
    s += std::string(2, '\0');
    facets->push_back(v);
  }
  return s;
}

bool red_near(HDC dc, int x, int y) {
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++)
      if (GetPixel(dc, x + dx, y + dy) == RGB(255, 0, 0)) return true;
  return false;
}

int red_pixels(HDC dc) {
  int n = 0;
  for (int y = g_view_area_origin.y; y < g_view_rect.bottom; y += 2)
    for (int x = g_view_area_origin.x; x < g_view_rect.right; x += 2) {
      if (view_in_triad_corner(x - g_view_area_origin.x, y - g_view_area_origin.y, g_view_rect.height)) continue;
      n += GetPixel(dc, x, y) == RGB(255, 0, 0);
    }
  return n;
}

TEST(StlOverlay, FacetsAreDrawnInRedOverTheImportedWork) {
  std::vector<std::vector<float>> facets;
  std::string path = scratch_dir() + "box.stl";
  ASSERT_TRUE(write_file(path, box_stl(&facets)));
  work_init_model();
  g_work.auto_pitch = 0;
  g_work.requested_pitch = 1.0;
  g_stl_import = StlImportSettings{0, 1, 0};
  ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 0), 1);
  ASSERT_EQ(work_detect_stl_kind(path.c_str()), STL_BINARY);

  view_init_state();
  view_create_gdi_objects(GetModuleHandleA(nullptr));
  HWND w = view_test_window("StlOverlayTest");
  ASSERT_NE(nullptr, w);
  ASSERT_EQ(1, view_create_back_buffer(w));
  g_view.azimuth = 315.0f;
  g_view.elevation = 45.0f;
  view_set_client_size(VIEW_TEST_CLIENT_W, VIEW_TEST_CLIENT_H);
  view_resize(w);
  view_refresh_after_reset();
  view_update_rotation();
  view_fit_work();
  view_project_grid();
  g_view_flags.render_due = 1;
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);

  // The mesh is read at the load and drawn over the view of the new work.
  ASSERT_EQ(1, view_begin_draw(w));
  HDC dc = (HDC)view_drawing_dc();
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(0, red_pixels(dc)) << "the shaded work has no pure red";
  ASSERT_EQ(1, view_set_stl_check(STL_BINARY, path.c_str()));
  work_draw_stl_overlay(dc);
  // Every facet edge passes through red pixels at its quarter points.
  int edges = 0;
  for (const auto& v : facets) {
    for (int k = 0; k < 3; k++) {
      const float* a = &v[3 * k];
      const float* b = &v[3 * ((k + 1) % 3)];
      for (double t : {0.25, 0.5, 0.75}) {
        int16_t sx, sy;
        view_project_point(a[0] + t * (b[0] - a[0]) - g_work.origin_x,
                           a[1] + t * (b[1] - a[1]) - g_work.origin_y, a[2] + t * (b[2] - a[2]),
                           &sx, &sy);
        EXPECT_TRUE(red_near(dc, sx, sy)) << "facet edge at " << sx << "," << sy;
      }
      edges++;
    }
  }
  EXPECT_EQ(edges, 36);
  EXPECT_GT(red_pixels(dc), 200);
  EXPECT_EQ(1, view_capture_png("stl_overlay.png", dc, g_view_area_origin.x, g_view_area_origin.y,
                                g_view_rect.right - g_view_area_origin.x,
                                g_view_rect.bottom - g_view_area_origin.y));
  view_end_draw(w);

  // A file that cannot be opened draws nothing.
  EXPECT_EQ(0, view_set_stl_check(STL_BINARY, (path + ".missing").c_str()));
  g_view_flags.render_due = 1;
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  ASSERT_EQ(1, view_begin_draw(w));
  work_draw_stl_overlay(view_drawing_dc());
  EXPECT_EQ(0, red_pixels((HDC)view_drawing_dc()));
  view_end_draw(w);
  DestroyWindow(w);
}

}  // namespace
