// view_render_test.cpp - the view's GDI side under Wine: fixture grids rendered into the back
// buffer and saved with the PNG capture, checked against the projection and shade formulas
// written out here; the incremental redraw against a full render; the shade ramps and their
// rebuild; the drawing context; the paint. The PNGs stay in the working folder for
// view_images_test.sh (pngcheck, ImageMagick compare).
#include <gtest/gtest.h>
#include <png.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "cutting/cut.h"
#include "definitions/tool_view.h"
#include "view/canvas_gui.h"
#include "view/display_grid.h"
#include "view/gdi_objects_gui.h"
#include "view/projection.h"
#include "view/render.h"
#include "view/shading.h"
#include "view/view.h"
#include "view/view_fixture.h"
#include "view_window.h"

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t)3 * (y * w + x)];
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
  }
};

bool read_png(const std::string& path, Image* img) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  bool rgb8 = png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
              png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
  img->w = (int)png_get_image_width(png, info);
  img->h = (int)png_get_image_height(png, info);
  img->rgb.assign((size_t)3 * img->w * img->h, 0);
  std::vector<png_bytep> rows(img->h);
  for (int r = 0; r < img->h; r++) rows[r] = &img->rgb[(size_t)3 * img->w * r];
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  return rgb8;
}

uint32_t rgb(int r, int g, int b) { return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16; }

// The ramp formula: 40 % .. 97.6 % of the colour, then the colour .. white.
uint32_t expected_ramp(uint32_t c, int i) {
  uint32_t out = 0;
  for (int ch = 0; ch < 3; ch++) {
    double v = (c >> (8 * ch)) & 255;
    int x = i < 25 ? (int)(v * 0.4 + v * (i * 0.02 * 1.2)) : (int)(v + (255 - v) * (i - 25) / 24);
    out |= (uint32_t)x << (8 * ch);
  }
  return out;
}

// The shade formula with the light straight up: diffuse 49*0.5*n.z, highlight c^8 from r = 2n - L.
int expected_step(const double n[3], const Reference& ref) {
  int base = (int)(49 * 0.5 * n[2]);
  double r[3] = {2 * n[0], 2 * n[1], 2 * n[2] - 1};
  double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  double c = (r[0] * ref.V[0] + r[1] * ref.V[1] + r[2] * ref.V[2]) / len;
  int step = c > 0 ? (int)(base + (49 - base) * std::pow(c, 8)) : base;
  return step > 49 ? 49 : step < 0 ? 0 : step;
}

const uint32_t WORK = rgb(127, 127, 255), WHITE = rgb(255, 255, 255);

HWND g_wnd;

// One window and the view's GDI objects for the whole program.
void ensure_window(void) {
  if (g_wnd) return;
  view_init_state();
  view_create_gdi_objects(GetModuleHandleA(nullptr));
  g_wnd = view_test_window("ViewRenderTest");
  ASSERT_NE(nullptr, g_wnd);
  ASSERT_EQ(1, view_create_back_buffer(g_wnd));
}

// A fresh block in the window's view, rotated, fitted and projected (view_fresh with the window's
// own client size).
void fresh(int32_t nx, int32_t ny, float az, float el, int perspective) {
  ensure_window();
  ViewOptions keep = g_view_options;
  view_fresh(nx, ny, 1.0, 0.0, 30.0, az, el, perspective);
  g_view_options = keep;
  view_resize(g_wnd);
  view_fit_work();
  view_project_grid();
}

std::string capture(const char* name) {
  std::string path = std::string(name) + ".png";
  view_render_back_buffer();
  EXPECT_EQ(1, view_capture_view_png(path.c_str())) << name;
  return path;
}

// Box of the pixels that differ from the background.
void silhouette(const Image& img, int* x0, int* y0, int* x1, int* y1) {
  *x0 = img.w, *y0 = img.h, *x1 = -1, *y1 = -1;
  for (int y = 0; y < img.h; y++)
    for (int x = 0; x < img.w; x++)
      if (img.at(x, y) != WHITE) *x0 = std::min(*x0, x), *x1 = std::max(*x1, x), *y0 = std::min(*y0, y), *y1 = std::max(*y1, y);
}

// Image pixel of a model point (the capture starts at the view rectangle's corner).
void pixel_of(const Reference& ref, double x, double y, double z, int* px, int* py, double D = 0) {
  double p[3] = {x, y, z}, sx, sy;
  ref.project(p, &sx, &sy, D);
  *px = (int)sx - g_view_area_origin.x;
  *py = (int)sy - g_view_area_origin.y;
}

struct ViewCase {
  const char* name;
  float az, el;
  int perspective;
  double zoom;
};

}  // namespace

// A flat block at the default, turned and zoomed views: silhouette where the projection puts the
// box corners, the top in the shade of its normal.
TEST(ViewRender, FlatBlockSilhouetteAndTopColour) {
  const ViewCase cases[] = {{"view_block_default", 315, 45, 0, 1.0},
                            {"view_block_perspective", 315, 45, 1, 1.0},
                            {"view_block_turned", 30, 60, 0, 1.0},
                            {"view_block_zoomed", 315, 45, 0, 1.8}};
  for (const ViewCase& c : cases) {
    fresh(101, 81, c.az, c.el, c.perspective);
    g_view.scale *= c.zoom;
    view_update_decimation(1);
    view_project_grid();
    std::string path = capture(c.name);
    Image img;
    ASSERT_TRUE(read_png(path, &img)) << c.name;
    ASSERT_EQ(600, img.w);
    ASSERT_EQ(400, img.h);
    Reference ref(c.az, c.el);
    double D = c.perspective ? g_view.perspective_distance : 0.0;
    int ex0 = INT32_MAX, ey0 = INT32_MAX, ex1 = INT32_MIN, ey1 = INT32_MIN;
    for (int k = 0; k < 8; k++) {
      int px, py;
      pixel_of(ref, k & 1 ? 100 : 0, k & 2 ? 80 : 0, k & 4 ? 30 : 0, &px, &py, D);
      ex0 = std::min(ex0, px), ex1 = std::max(ex1, px), ey0 = std::min(ey0, py), ey1 = std::max(ey1, py);
    }
    ex0 = std::max(ex0, 0), ey0 = std::max(ey0, 0), ex1 = std::min(ex1, img.w - 1), ey1 = std::min(ey1, img.h - 1);
    int x0, y0, x1, y1;
    silhouette(img, &x0, &y0, &x1, &y1);
    EXPECT_NEAR(ex0, x0, 1) << c.name;
    EXPECT_NEAR(ey0, y0, 1) << c.name;
    EXPECT_NEAR(ex1, x1, 1) << c.name;
    EXPECT_NEAR(ey1, y1, 1) << c.name;
    const double up[3] = {0, 0, 1};
    int px, py;
    pixel_of(ref, 50, 40, 30, &px, &py, D);
    EXPECT_EQ(expected_ramp(WORK, expected_step(up, ref)), img.at(px, py)) << c.name;
    // The near front wall (y = 0) in the shade of (0, -1, 0).
    if (c.az == 315) {
      const double front[3] = {0, -1, 0};
      pixel_of(ref, 70, 0, 15, &px, &py, D);
      EXPECT_EQ(expected_ramp(WORK, expected_step(front, ref)), img.at(px, py)) << c.name;
    }
  }
  EXPECT_EQ(expected_ramp(WORK, 25), WORK);  // the default view's top is the colour itself
}

// Heights of a ball groove of radius 10 along X at y = 40, 6 deep.
static void cut_groove(void) {
  for (int32_t j = 0; j < g_work.ny; j++) {
    double dy = j - 40.0, d = 100 - dy * dy;
    if (d <= 0) continue;
    float z = (float)(24.0 + 10.0 - std::sqrt(d));
    for (int32_t i = 10; i <= 90; i++) {
      float* h = &g_work.heights[j * g_work.nx + i];
      if (z < *h) *h = z;
    }
  }
  g_work.state = WORK_MODIFIED;
}

TEST(ViewRender, GroovePaintCutDirectionsAndCellsBelowTheBottom) {
  fresh(101, 81, 315, 45, 0);
  view_update_decimation(0);  // every node: exact shading of each fixture cell
  cut_groove();
  // A painted square, one square per cut direction, and cells below the bottom.
  for (int32_t j = 5; j <= 15; j++)
    for (int32_t i = 5; i <= 15; i++) g_work.attrs[j * 101 + i] = CELL_PAINTED;
  const uint8_t dirs[3] = {CUT_DIR_UP, CUT_DIR_DOWN, CUT_DIR_VERTICAL};
  for (int d = 0; d < 3; d++)
    for (int32_t j = 60; j <= 70; j++)
      for (int32_t i = 10 + 25 * d; i <= 20 + 25 * d; i++) g_work.attrs[j * 101 + i] = dirs[d];
  for (int32_t j = 2; j <= 28; j++)
    for (int32_t i = 60; i <= 98; i++) g_work.heights[j * 101 + i] = -5.0f;
  g_work.paint_state = PAINT_MIXED;
  view_project_grid();
  Reference ref(315, 45);
  const double up[3] = {0, 0, 1};
  int top_step = expected_step(up, ref);

  std::string path = capture("view_groove_pens");
  Image img;
  ASSERT_TRUE(read_png(path, &img));
  int px, py;
  pixel_of(ref, 10, 10, 30, &px, &py);
  EXPECT_EQ(expected_ramp(rgb(255, 127, 0), top_step), img.at(px, py)) << "paint";
  pixel_of(ref, 50, 90, 30, &px, &py);
  pixel_of(ref, 50, 75, 30, &px, &py);
  EXPECT_EQ(expected_ramp(WORK, top_step), img.at(px, py)) << "plain top";
  // In tool-pen colouring the direction bits are no pen: the squares are plain work.
  pixel_of(ref, 15, 65, 30, &px, &py);
  EXPECT_EQ(expected_ramp(WORK, top_step), img.at(px, py)) << "pen mode";

  g_view_options.cut_direction_colors = 1;
  view_rebuild_ramps(2, 3);
  path = capture("view_cut_directions");
  ASSERT_TRUE(read_png(path, &img));
  const uint32_t dir_colors[3] = {rgb(106, 181, 181), rgb(0, 127, 255), rgb(127, 0, 255)};
  for (int d = 0; d < 3; d++) {
    pixel_of(ref, 15 + 25 * d, 65, 30, &px, &py);
    EXPECT_EQ(expected_ramp(dir_colors[d], top_step), img.at(px, py)) << "direction " << d;
  }
  // Inside the groove: triangle 1 of quad (50, 40) in the shade of its normal.
  const double z0 = 24.0, z1 = 34.0 - std::sqrt(99.0);
  double n[3] = {0, -(z1 - z0), 1};
  double len = std::sqrt(n[1] * n[1] + 1);
  n[1] /= len, n[2] /= len;
  pixel_of(ref, 50.25, 40.25, z0 + 0.25 * (z1 - z0), &px, &py);
  EXPECT_EQ(expected_ramp(WORK, expected_step(n, ref)), img.at(px, py)) << "groove";
  g_view_options.cut_direction_colors = 0;
  view_rebuild_ramps(2, 3);
  // The pocket below the bottom, seen steeper: its floor, flat at -5, where the rim does not
  // hide it.
  g_view.elevation = 30;
  view_update_rotation();
  view_fit_work();
  view_project_grid();
  path = capture("view_below_bottom");
  ASSERT_TRUE(read_png(path, &img));
  Reference steep(315, 30);
  pixel_of(steep, 75, 22, -5, &px, &py);
  EXPECT_EQ(expected_ramp(WORK, expected_step(up, steep)), img.at(px, py)) << "below the bottom";
}


TEST(ViewRender, IncrementalRedrawGivesTheFullRendersPixels) {
  const struct {
    const char* name;
    int optimise;
    int32_t i0, j0;
  } cases[] = {{"middle", 1, 40, 30}, {"edge", 1, 95, 0}, {"every_node", 0, 60, 50}};
  for (const auto& c : cases) {
    fresh(101, 81, 315, 45, 0);
    view_update_decimation(c.optimise);
    cut_groove();
    view_project_grid();
    view_render_back_buffer();
    view_cut_square(c.i0, c.j0, 6, 27.0f);
    ASSERT_LE(g_cut_result.min_x, g_cut_result.max_x);
    view_redraw_changed_region(0);
    std::string inc = std::string("view_incremental_") + c.name + ".png";
    ASSERT_EQ(1, view_capture_view_png(inc.c_str()));
    std::string full = capture((std::string("view_full_") + c.name).c_str());
    Image a, b;
    ASSERT_TRUE(read_png(inc, &a));
    ASSERT_TRUE(read_png(full, &b));
    int differ = 0;
    for (size_t k = 0; k < a.rgb.size(); k++) differ += a.rgb[k] != b.rgb[k];
    EXPECT_EQ(0, differ) << c.name;
  }
}

// Neighbouring quads of one brush are drawn as one polygon; GDI must fill it as it fills the
// quads one by one. A flat top with patches of several brushes (no quad covers another, so the
// order does not matter), in a parallel and a perspective view: the full render against every
// quad drawn alone.
TEST(ViewRender, RunsOfQuadsFillThePixelsOfTheirQuads) {
  for (int perspective = 0; perspective < 2; perspective++) {
    fresh(101, 81, 315, 45, perspective);
    view_update_decimation(0);
    for (int32_t j = 0; j < 81; j++)
      for (int32_t i = 0; i < 101; i++) {
        uint8_t* a = &g_work.attrs[j * 101 + i];
        if (i >= 10 && i < 30 && j >= 10 && j < 50) *a = CELL_PAINTED;
        else if (i >= 50 && i < 90 && j >= 20 && j < 35) *a = 2 << 1;
        else if ((i / 7 + j / 5) % 5 == 0) *a = 5 << 1;  // ragged patches: runs of every length
      }
    g_work.state = WORK_MODIFIED;
    view_project_grid();
    std::string name = std::string("view_runs_full_") + (perspective ? "perspective" : "parallel");
    std::string full = capture(name.c_str());
    HDC dc = (HDC)view_back_dc();
    RECT v = {g_view_area_origin.x, g_view_area_origin.y, g_view_rect.right, g_view_rect.bottom};
    FillRect(dc, &v, view_background_brush());
    ViewCanvas c = view_gdi_canvas(dc);
    for (int32_t j = 0; j + 1 < 81; j++)
      for (int32_t i = 0; i + 1 < 101; i++) view_draw_cell_quad(&c, i, j, 1, 1);
    SelectObject(dc, view_background_brush());
    std::string quads = std::string("view_runs_quads_") + (perspective ? "perspective" : "parallel") + ".png";
    ASSERT_EQ(1, view_capture_view_png(quads.c_str()));
    Image a, b;
    ASSERT_TRUE(read_png(full, &a));
    ASSERT_TRUE(read_png(quads, &b));
    ASSERT_EQ(a.w, b.w);
    ASSERT_EQ(a.h, b.h);
    int top = 0, differ = 0;
    for (int y = 0; y < b.h; y++)
      for (int x = 0; x < b.w; x++) {
        if (b.at(x, y) == WHITE) continue;  // beside the top: the walls of the full render
        top++;
        differ += a.at(x, y) != b.at(x, y);
      }
    EXPECT_GT(top, 50000) << perspective;
    EXPECT_EQ(0, differ) << perspective;
    // And the full render fills nothing beyond the quads but its walls, which lie below the top.
    int stray = 0;
    for (int x = 0; x < b.w; x++) {
      int y = 0;
      while (y < b.h && b.at(x, y) == WHITE) stray += a.at(x, y) != WHITE, y++;
    }
    EXPECT_EQ(0, stray) << perspective;
  }
}

TEST(ViewRender, CaptureOfAnEmptyOrBadTargetFailsCleanly) {
  ensure_window();
  HDC dc = (HDC)view_back_dc();
  EXPECT_EQ(0, view_capture_png("view_zero.png", dc, 0, 0, 0, 10));
  EXPECT_EQ(0, view_capture_png("view_negative.png", dc, 0, 0, 10, -5));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("view_zero.png"));
  EXPECT_EQ(0, view_capture_png("no such folder\\view.png", dc, 0, 0, 10, 10));
  // The first row of the file is the top row of the view, channels in R, G, B order.
  RECT r = {g_view_area_origin.x, g_view_area_origin.y, g_view_area_origin.x + 4, g_view_area_origin.y + 1};
  HBRUSH b = CreateSolidBrush(RGB(127, 127, 255));
  FillRect(dc, &r, b);
  DeleteObject(b);
  ASSERT_EQ(1, view_capture_png("view_rows.png", dc, g_view_area_origin.x, g_view_area_origin.y, 8, 3));
  Image img;
  ASSERT_TRUE(read_png("view_rows.png", &img));
  EXPECT_EQ(rgb(127, 127, 255), img.at(0, 0));
  EXPECT_EQ(rgb(127, 127, 255), img.at(3, 0));
  EXPECT_NE(rgb(127, 127, 255), img.at(0, 1));
  EXPECT_EQ(127, img.rgb[0]);
  EXPECT_EQ(255, img.rgb[2]);
}

TEST(ViewRender, ElevenRampsFollowTheColoursAndRebuildWithoutLeaks) {
  ensure_window();
  for (int ramp = 0; ramp < VIEW_RAMP_COUNT; ramp++)
    for (int i = 0; i < VIEW_RAMP_STEPS; i++) {
      LOGBRUSH lb;
      ASSERT_EQ((int)sizeof lb, GetObjectA(view_ramp_brush(ramp * 50 + i), sizeof lb, &lb));
      ASSERT_EQ(expected_ramp(view_ramp_base_color(ramp), i), (uint32_t)lb.lbColor) << ramp << "/" << i;
    }
  EXPECT_EQ(expected_ramp(WORK, 0), rgb(50, 50, 102));
  // The 500 ramp is pure red whatever the colours say.
  EXPECT_EQ(rgb(255, 0, 0), view_ramp_base_color(10));
  HBRUSH old = view_ramp_brush(0);
  DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  int count = view_gdi_object_count();
  ViewOptions keep = g_view_options;
  for (int k = 0; k < 100; k++) {
    g_view_options.colors[COLOR_WORK] = rgb(k, 255 - k, 2 * k);
    ASSERT_EQ(1, view_rebuild_ramps(0, VIEW_RAMP_COUNT));
  }
  EXPECT_EQ(count, view_gdi_object_count());
  EXPECT_EQ(before, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  EXPECT_EQ(0u, (unsigned)GetObjectType(old));  // the old brushes were deleted
  LOGBRUSH lb;
  GetObjectA(view_ramp_brush(25), sizeof lb, &lb);
  EXPECT_EQ(rgb(99, 156, 198), (uint32_t)lb.lbColor);
  // A colour-mode switch changes only the ramps 100-249.
  g_view_options = keep;
  view_rebuild_ramps(0, VIEW_RAMP_COUNT);
  GetObjectA(view_ramp_brush(125), sizeof lb, &lb);
  EXPECT_EQ(rgb(0, 255, 0), (uint32_t)lb.lbColor);
  g_view_options.cut_direction_colors = 1;
  view_rebuild_ramps(2, 3);
  GetObjectA(view_ramp_brush(125), sizeof lb, &lb);
  EXPECT_EQ(rgb(106, 181, 181), (uint32_t)lb.lbColor);
  GetObjectA(view_ramp_brush(275), sizeof lb, &lb);
  EXPECT_EQ(rgb(191, 191, 0), (uint32_t)lb.lbColor);
  g_view_options = keep;
  view_rebuild_ramps(2, 3);
}

TEST(ViewRender, DrawingContextIsNeverNestedAndThePaintLeavesItAlone) {
  fresh(101, 81, 315, 45, 0);
  view_render_back_buffer();
  ASSERT_EQ(1, view_begin_draw(g_wnd));
  HDC held = (HDC)view_drawing_dc();
  ASSERT_NE(nullptr, held);
  EXPECT_EQ(0, view_begin_draw(g_wnd));  // refused, the open pair stays as it is
  EXPECT_EQ(held, (HDC)view_drawing_dc());
  // A paint dispatched while the pair is open (a run pumping messages) uses its own DC.
  g_view_flags.render_due = 1;
  InvalidateRect(g_wnd, nullptr, FALSE);
  UpdateWindow(g_wnd);
  EXPECT_EQ(held, (HDC)view_drawing_dc());
  EXPECT_EQ(1, view_drawing_open());
  EXPECT_EQ(0, g_view_flags.render_due);
  view_end_draw(g_wnd);
  EXPECT_EQ(0, view_drawing_open());
  EXPECT_EQ(nullptr, view_drawing_dc());
  EXPECT_EQ(1, view_begin_draw(g_wnd));
  view_end_draw(g_wnd);
}

TEST(ViewRender, PaintCopiesTheBackBufferToTheWindow) {
  fresh(101, 81, 315, 45, 0);
  g_view_flags.render_due = 1;
  InvalidateRect(g_wnd, nullptr, FALSE);
  UpdateWindow(g_wnd);
  ASSERT_EQ(1, view_capture_view_png("view_back.png"));
  HDC wdc = GetDC(g_wnd);
  ASSERT_EQ(1, view_capture_png("view_window.png", wdc, g_view_area_origin.x, g_view_area_origin.y, g_view_rect.width,
                                g_view_rect.height));
  ReleaseDC(g_wnd, wdc);
  Image a, b;
  ASSERT_TRUE(read_png("view_back.png", &a));
  ASSERT_TRUE(read_png("view_window.png", &b));
  // The window shows the back buffer with the axis triad drawn over its corner.
  ASSERT_EQ(a.w, b.w);
  ASSERT_EQ(a.h, b.h);
  int differ = 0, triad = 0;
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++) {
      if (a.at(x, y) == b.at(x, y)) continue;
      if (view_in_triad_corner(x, y, a.h)) triad++;
      else differ++;
    }
  EXPECT_EQ(0, differ);
  EXPECT_GT(triad, 60);
  int x0, y0, x1, y1;
  silhouette(b, &x0, &y0, &x1, &y1);
  EXPECT_GT(x1, x0);  // the block is there
  // Without a model the view shows only the background.
  work_free_grid();
  g_view_flags.render_due = 1;
  InvalidateRect(g_wnd, nullptr, FALSE);
  UpdateWindow(g_wnd);
  wdc = GetDC(g_wnd);
  ASSERT_EQ(1, view_capture_png("view_no_model.png", wdc, g_view_area_origin.x, g_view_area_origin.y, g_view_rect.width,
                                g_view_rect.height));
  ReleaseDC(g_wnd, wdc);
  ASSERT_TRUE(read_png("view_no_model.png", &b));
  // Only the axis triad is drawn.
  for (int y = 0; y < b.h; y++)
    for (int x = 0; x < b.w; x++)
      if (!view_in_triad_corner(x, y, b.h)) {
        ASSERT_EQ(WHITE, b.at(x, y)) << x << "," << y;
      }
}

// Two front-facing polygons of one batch that overlap (a nearer face of one shade over a farther
// one): the overlap is filled, not left as a hole.
TEST(ViewRender, OverlappingPolygonsOfOneBatchLeaveNoHole) {
  fresh(101, 81, 315, 45, 0);
  view_render_back_buffer();  // leaves the back buffer prepared for the renders
  HDC dc = (HDC)view_back_dc();
  RECT all = {g_view_area_origin.x, g_view_area_origin.y, g_view_rect.right, g_view_rect.bottom};
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  ViewCanvas c = view_gdi_canvas(dc);
  int32_t x = g_view_area_origin.x + 10, y = g_view_area_origin.y + 10;
  // Both counter-clockwise on the screen, as the front faces of the renders are.
  ViewPoint p[8] = {{x, y}, {x, y + 40}, {x + 40, y + 40}, {x + 40, y},
                    {x + 20, y + 20}, {x + 20, y + 60}, {x + 60, y + 60}, {x + 60, y + 20}};
  int32_t counts[2] = {4, 4};
  c.polygons(dc, VIEW_RAMP_WORK + 25, p, counts, 2);
  ASSERT_EQ(1, view_capture_png("view_overlap.png", dc, x, y, 70, 70));
  Image img;
  ASSERT_TRUE(read_png("view_overlap.png", &img));
  EXPECT_EQ(WORK, img.at(30, 30));  // inside both
  EXPECT_EQ(WORK, img.at(10, 10));  // inside the first only
  EXPECT_EQ(WORK, img.at(50, 50));  // inside the second only
  EXPECT_EQ(WHITE, img.at(65, 5));  // outside both
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

// With the tool displayed the changed area reaches the window only with the next tool picture:
// the redraw merges it into the pending rectangle and copies nothing; with the tool hidden it
// is copied at once.
TEST(ViewRender, DeferredRedrawWaitsForTheToolPicture) {
  fresh(101, 81, 315, 45, 0);
  cut_groove();
  view_project_grid();
  g_view_flags.render_due = 1;
  InvalidateRect(g_wnd, nullptr, FALSE);
  UpdateWindow(g_wnd);
  auto window_png = [](const char* name) {
    HDC wdc = GetDC(g_wnd);
    const ViewAreaOrigin& o = g_view_area_origin;
    int ok = view_capture_png(name, wdc, o.x, o.y, g_view_rect.width, g_view_rect.height);
    ReleaseDC(g_wnd, wdc);
    Image img;
    EXPECT_EQ(1, ok);
    EXPECT_TRUE(read_png(name, &img));
    return img;
  };
  Image before = window_png("view_window_before.png");
  g_view_pending = ViewPendingRect{-999999, -999999, 999999, 999999};
  view_cut_square(40, 30, 6, 27.0f);
  ViewBox r;
  ASSERT_EQ(1, view_changed_redraw_rect(&r));
  ASSERT_EQ(1, view_begin_draw(g_wnd));
  view_redraw_changed_region(1);
  view_end_draw(g_wnd);
  EXPECT_EQ(before.rgb, window_png("view_window_deferred.png").rgb);
  EXPECT_LE(g_view_pending.min_x, r.left);
  EXPECT_LE(g_view_pending.min_y, r.top);
  EXPECT_GE(g_view_pending.max_x, r.right);
  EXPECT_GE(g_view_pending.max_y, r.bottom);
  view_cut_square(60, 30, 6, 26.0f);
  ASSERT_EQ(1, view_begin_draw(g_wnd));
  view_redraw_changed_region(0);
  view_end_draw(g_wnd);
  ASSERT_EQ(1, view_capture_view_png("view_back_after.png"));
  Image back;
  ASSERT_TRUE(read_png("view_back_after.png", &back));
  Image after = window_png("view_window_after.png");
  EXPECT_NE(before.rgb, after.rgb);
  // The second cut's area is on the window now; the first one's still waits.
  ViewBox r2;
  view_changed_redraw_rect(&r2);
  int x = (r2.left + r2.right) / 2 - g_view_area_origin.x, y = (r2.top + r2.bottom) / 2 - g_view_area_origin.y;
  EXPECT_EQ(back.at(x, y), after.at(x, y));
}

// The tool activation keeps the tool-top pen in the tool's colour through the view's hooks.
TEST(ViewRender, ToolTopPenFollowsTheColourItIsGiven) {
  ensure_window();
  ASSERT_NE(nullptr, g_tool_view.pen_exists);
  ASSERT_NE(nullptr, g_tool_view.recreate_pen);
  EXPECT_EQ(1, g_tool_view.pen_exists());
  HPEN old = view_pen(PEN_TOOL_TOP);
  EXPECT_EQ(g_tool_top_pen, old);
  g_tool_view.recreate_pen(rgb(10, 20, 30));
  EXPECT_EQ(g_tool_top_pen, view_pen(PEN_TOOL_TOP));
  LOGPEN lp;
  ASSERT_EQ((int)sizeof lp, GetObjectA(g_tool_top_pen, sizeof lp, &lp));
  EXPECT_EQ(rgb(10, 20, 30), (uint32_t)lp.lopnColor);
  EXPECT_EQ((UINT)PS_SOLID, lp.lopnStyle);
  EXPECT_EQ(1, lp.lopnWidth.x);
  EXPECT_EQ(0u, (unsigned)GetObjectType(old));
  EXPECT_NE(g_tool_top_pen, view_pen(PEN_TOOL_SIDE));  // the other pens keep their own
}

// The back buffer's bitmap is the one its DC draws into, and covers the whole view.
TEST(ViewRender, BackBufferBitmapIsTheOneItsDcHolds) {
  ensure_window();
  ASSERT_NE(nullptr, g_back_buffer_bitmap);
  EXPECT_EQ((HGDIOBJ)g_back_buffer_bitmap, GetCurrentObject((HDC)view_back_dc(), OBJ_BITMAP));
  BITMAP bm;
  ASSERT_EQ((int)sizeof bm, GetObjectA(g_back_buffer_bitmap, sizeof bm, &bm));
  EXPECT_GE(bm.bmWidth, g_view_rect.right);
  EXPECT_GE(bm.bmHeight, g_view_rect.bottom);
}
