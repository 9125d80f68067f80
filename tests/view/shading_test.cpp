// shading_test.cpp - shade steps, the ramp formula and the brush rules of a quad.
#include <gtest/gtest.h>

#include <cmath>

#include "view/shading.h"
#include "view_fixture.h"

TEST(Shading, FlatTopOfTheDefaultViewIsTheColourItself) {
  view_fresh(3, 3, 1.0, 0.0, 1.0);
  view_update_flat_shade();
  EXPECT_EQ(25, view_flat_shade());
  // From the top with the light straight up a flat face is white (c = 1).
  view_fresh(3, 3, 1.0, 0.0, 1.0, 315, 0);
  const float up[3] = {0, 0, 1};
  EXPECT_EQ(49, view_shade_index(up));
}

TEST(Shading, RampOfTheWorkColour) {
  uint32_t c = 127 | 127 << 8 | 255u << 16;
  EXPECT_EQ(50u | 50u << 8 | 102u << 16, view_ramp_color(c, 0));
  EXPECT_EQ(c, view_ramp_color(c, 25));
  EXPECT_EQ(0xFFFFFFu, view_ramp_color(c, 49));
  // Step 24 is 97.6 % of the colour.
  EXPECT_EQ(123u | 123u << 8 | 248u << 16, view_ramp_color(c, 24));
}

TEST(Shading, MajorityRule) {
  EXPECT_EQ(2, view_majority_code(2, 2, 5));
  EXPECT_EQ(0, view_majority_code(2, 5, 6));
  EXPECT_EQ(3, view_majority_code(0, 0, 3));
  EXPECT_EQ(0, view_majority_code(0, 0, 0));
  EXPECT_EQ(4, view_majority_code(1, 4, 4));
}

static void set_attr(int32_t i, int32_t j, uint8_t a) { g_work.attrs[j * g_work.nx + i] = a; }
static uint8_t pen(int p) { return (uint8_t)(p << 1); }

TEST(Shading, BrushesOfFlatQuadsByPenPaintAlarmAndBand) {
  view_fresh(3, 3, 1.0, 0.0, 1.0);
  view_update_flat_shade();
  int brush[2];
  float f1, f2;
  set_attr(0, 0, pen(2)), set_attr(1, 0, pen(2)), set_attr(0, 1, pen(5));
  view_cell_brush_index(0, 0, 1, 1, brush, &f1, &f2);
  EXPECT_EQ(150 + 25, brush[0]);  // pen 2 ramp
  EXPECT_EQ(150 + 25, brush[1]);
  // All three corners of triangle 1 painted: the paint ramp, whatever the pens say.
  set_attr(0, 0, pen(2) | CELL_PAINTED), set_attr(1, 0, pen(2) | CELL_PAINTED), set_attr(0, 1, pen(2) | CELL_PAINTED);
  view_cell_brush_index(0, 0, 1, 1, brush, &f1, &f2);
  EXPECT_EQ(450 + 25, brush[0]);
  // The alarm colours everything red.
  view_set_run_display(0, 1, 1);
  view_cell_brush_index(0, 0, 1, 1, brush, &f1, &f2);
  view_set_run_display(0, 0, 0);
  EXPECT_EQ(500 + 25, brush[0]);
  // Plain cells inside the discoloration band use the second work colour.
  work_clear_attributes();
  g_discoloration_band.on = 1;
  g_discoloration_band.lower = 0.5f, g_discoloration_band.upper = 1.0f;
  view_cell_brush_index(0, 0, 1, 1, brush, &f1, &f2);
  EXPECT_EQ(50 + 25, brush[0]);
  g_discoloration_band.upper = 0.9f;
  view_cell_brush_index(0, 0, 1, 1, brush, &f1, &f2);
  EXPECT_EQ(25, brush[0]);
}

TEST(Shading, CutDirectionColoursUseTheCodesOfTheDirectionBits) {
  view_fresh(3, 3, 1.0, 0.0, 1.0);
  view_update_flat_shade();
  g_view_options.cut_direction_colors = 1;
  for (int k = 0; k < 3; k++) set_attr(k, 0, CUT_DIR_DOWN), set_attr(k, 1, CUT_DIR_DOWN);
  int brush[2];
  float f1, f2;
  view_cell_brush_index(0, 0, 1, 1, brush, &f1, &f2);
  EXPECT_EQ(150 + 25, brush[0]);  // down-cut ramp at 150
  g_view_options.cut_direction_colors = 0;
}

// The exact unit normal of the plane through three corners, from their cross product.
static void exact_normal(const double a[3], const double b[3], const double c[3], double n[3]) {
  double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  n[0] = u[1] * v[2] - u[2] * v[1], n[1] = u[2] * v[0] - u[0] * v[2], n[2] = u[0] * v[1] - u[1] * v[0];
  double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (n[2] < 0) l = -l;
  for (int k = 0; k < 3; k++) n[k] /= l;
}

TEST(Shading, SlopedQuadsOfUnequalSpansShadeWithTheirTrueNormal) {
  // A quad of 3 x 1 cells (the last decimated interval) rising along Y only.
  view_fresh(4, 2, 1.0, 0.0, 1.0, 20, 50);
  for (int i = 0; i < 4; i++) g_work.heights[4 + i] = 3.0f;  // row 1 up by 2
  g_work.state = WORK_MODIFIED;
  int brush[2];
  float f1, f2;
  view_cell_brush_index(0, 0, 3, 1, brush, &f1, &f2);
  const double p00[3] = {0, 0, 1}, p10[3] = {3, 0, 1}, p01[3] = {0, 1, 3};
  double n[3];
  exact_normal(p00, p10, p01, n);
  float nf[3] = {(float)n[0], (float)n[1], (float)n[2]};
  double facing = n[0] * g_view.view_vector[0] + n[1] * g_view.view_vector[1] + n[2] * g_view.view_vector[2];
  EXPECT_NEAR(facing, f1, 1e-5);
  if (facing > 0) {
    EXPECT_EQ(view_shade_index(nf), brush[0]);
  }
}

TEST(Shading, BackFacingTrianglesGetNoBrush) {
  view_fresh(2, 2, 1.0, 0.0, 1.0);  // the default view looks from +X, -Y
  // Triangle 1 rises steeply towards +X and falls towards +Y: its normal points to -X, +Y.
  g_work.heights[0] = 100.0f, g_work.heights[1] = 300.0f, g_work.heights[2] = -100.0f;
  int brush[2];
  float f1, f2;
  view_cell_brush_index(0, 0, 1, 1, brush, &f1, &f2);
  EXPECT_LE(f1, 0.0f);
  EXPECT_EQ(VIEW_NO_BRUSH, brush[0]);
}
