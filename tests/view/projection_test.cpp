// projection_test.cpp - the projection against an independent screen-basis form, the azimuth
// classes and draw order, saturation at extreme zoom, fitting, centring, zoom and the light.
#include <gtest/gtest.h>

#include <cmath>

#include "view_fixture.h"

struct ProjectionCase {
  float az, el;
  int perspective;
  bool expect_perspective;  // the eye distance applies
};

TEST(Projection, MatchesTheScreenBasisInEveryKindOfView) {
  const ProjectionCase cases[] = {
      {315, 45, 0, false}, {315, 45, 1, true}, {30, 60, 1, true},  {200, 20, 1, true},
      {90, 45, 1, false},  {180, 30, 1, false}, {0, 0, 1, false},  {45, 0, 1, false},
      {135, 90, 1, false}, {270, 89, 1, false}, {10, 1, 0, false},
  };
  for (const auto& c : cases) {
    view_fresh(101, 81, 1.0, -20.0, 10.0, c.az, c.el, c.perspective);
    Reference ref(c.az, c.el);
    const double pts[][3] = {{0, 0, 10}, {100, 0, -20}, {100, 80, 10}, {0, 80, -20}, {37.5, 12.25, 3}};
    for (const auto& p : pts) {
      double ex, ey;
      ref.project(p, &ex, &ey, c.expect_perspective ? g_view.perspective_distance : 0.0);
      int32_t sx, sy;
      view_project_point_int(p[0], p[1], p[2], &sx, &sy);
      EXPECT_EQ((int32_t)ex, sx) << c.az << "/" << c.el << " at " << p[0] << "," << p[1];
      EXPECT_EQ((int32_t)ey, sy) << c.az << "/" << c.el << " at " << p[0] << "," << p[1];
      int16_t s16x, s16y;
      view_project_point(p[0], p[1], p[2], &s16x, &s16y);
      EXPECT_EQ(sx, s16x);
      EXPECT_EQ(sy, s16y);
    }
  }
}

TEST(Projection, SaturatesInsteadOfWrappingAtExtremeZoom) {
  view_fresh(11, 11, 1.0, 0.0, 10.0);
  Reference ref(315, 45);
  const double scales[] = {1e5, 1e7, 1e300};  // the last is beyond int range as a double
  const double pts[][3] = {{10, 0, 10}, {0, 10, 0}, {0, 0, 10}, {10, 10, 0}};
  for (double scale : scales) {
    g_view.scale = scale;
    for (const auto& p : pts) {
      double ex, ey;
      ref.project(p, &ex, &ey);
      int16_t sx, sy;
      view_project_point(p[0], p[1], p[2], &sx, &sy);
      EXPECT_EQ(ex > 0 ? 32767 : -32767, sx) << scale;
      EXPECT_EQ(ey > 0 ? 32767 : -32767, sy) << scale;
      int32_t ix, iy;
      view_project_point_int(p[0], p[1], p[2], &ix, &iy);
      if (std::fabs(ex) > VIEW_SCREEN_LIMIT_32) EXPECT_EQ(ex > 0 ? VIEW_SCREEN_LIMIT_32 : -VIEW_SCREEN_LIMIT_32, ix);
      else EXPECT_EQ((int32_t)ex, ix);
    }
  }
}

TEST(Projection, PointsAtOrBehindTheEyeGoOutOfThePicture) {
  view_fresh(11, 11, 1.0, 0.0, 10.0, 315, 45, 1);
  g_view.perspective_distance = 5.0;
  // Far towards the viewer: depth above D.
  double p[3] = {g_view.center[0] + 50 * g_view.view_vector[0], g_view.center[1] + 50 * g_view.view_vector[1],
                 g_view.center[2] + 50 * g_view.view_vector[2]};
  int16_t sx, sy;
  view_project_point(p[0], p[1], p[2], &sx, &sy);
  EXPECT_TRUE(std::abs(sx) == 32767 || std::abs(sy) == 32767);
}

TEST(Projection, AzimuthClassesAndDrawOrder) {
  const struct {
    float az;
    int cls;
    int x_dir, y_dir;
  } cases[] = {{0, 0, -1, -1},   {30, 1, -1, -1},  {45, 2, -1, -1},  {90, 3, -1, 1},   {100, 4, -1, 1},
               {170, 5, -1, 1},  {180, 6, -1, 1},  {190, 7, 1, 1},   {260, 8, 1, 1},   {270, 9, 1, 1},
               {300, 10, 1, -1}, {315, 11, 1, -1}, {359, 11, 1, -1}};
  for (const auto& c : cases) {
    view_fresh(21, 11, 1.0, 0.0, 5.0, c.az, 45);
    EXPECT_EQ(c.cls, g_view.azimuth_class) << c.az;
    EXPECT_EQ(c.x_dir, g_view.draw_order[0].direction) << c.az;
    EXPECT_EQ(c.y_dir, g_view.draw_order[1].direction) << c.az;
  }
  // The default view: X runs upwards from cell 0, Y downwards from the last row.
  view_fresh(21, 11, 1.0, 0.0, 5.0);
  EXPECT_EQ(0, g_view.draw_order[0].first_cell);
  EXPECT_EQ(20, g_view.draw_order[0].last_cell);
  EXPECT_EQ(10, g_view.draw_order[1].first_cell);
  EXPECT_EQ(0, g_view.draw_order[1].last_cell);
}

TEST(Projection, FitFillsNineTenthsOfTheView) {
  view_fresh(201, 101, 0.5, 0.0, 30.0);
  int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
  for (int k = 0; k < 8; k++) {
    int32_t sx, sy;
    view_project_point_int(k & 1 ? 100 : 0, k & 2 ? 50 : 0, k & 4 ? 30 : 0, &sx, &sy);
    min_x = std::min(min_x, sx), max_x = std::max(max_x, sx);
    min_y = std::min(min_y, sy), max_y = std::max(max_y, sy);
  }
  // One side fills 0.9 of its extent (within the truncation of the unit-scale fit), the other
  // fits inside.
  double fw = (max_x - min_x) / 600.0, fh = (max_y - min_y) / 400.0;
  EXPECT_NEAR(0.9, std::max(fw, fh), 0.02);
  EXPECT_LE(std::min(fw, fh), 0.92);
}

// The view area runs from the corner below the panel's top band, right of the panel, to the
// client's lower right; the screen origin sits in its middle, and an empty area keeps the old one.
TEST(Projection, ViewAreaOfAClientSize) {
  struct Case {
    int32_t right, bottom, width, height;
    double origin_x, origin_y;
  } cases[] = {
      {740, 415, 600, 400, 440.5, 215.5},
      {141, 16, 1, 1, 140.5, 15.5},
      {100, 300, -40, 285, 140.5, 15.5},  // narrower than the panel: the origin stays
      {900, 10, 760, -5, 140.5, 15.5},    // lower than the top band: the origin stays
  };
  view_init_state();
  for (const Case& c : cases) {
    view_set_client_size(c.right, c.bottom);
    EXPECT_EQ(140, g_view_area_origin.x) << c.right;
    EXPECT_EQ(15, g_view_area_origin.y) << c.right;
    EXPECT_EQ(c.right, g_view_rect.right);
    EXPECT_EQ(c.bottom, g_view_rect.bottom);
    EXPECT_EQ(c.width, g_view_rect.width);
    EXPECT_EQ(c.height, g_view_rect.height);
    EXPECT_EQ(c.origin_x, g_view.screen_origin[0]) << c.right;
    EXPECT_EQ(c.origin_y, g_view.screen_origin[1]) << c.right;
  }
}

TEST(Projection, FitWithAnEmptyViewKeepsAPositiveScale) {
  view_fresh(11, 11, 1.0, 0.0, 10.0);
  double before = g_view.scale;
  view_set_client_size(100, 300);  // narrower than the info panel
  view_fit_work();
  EXPECT_EQ(before, g_view.scale);
  view_set_client_size(500, 10);   // lower than the top band
  view_fit_work();
  EXPECT_EQ(before, g_view.scale);
  EXPECT_GT(g_view.scale, 0.0);
}

TEST(Projection, FitOfABoxSeenEdgeOnUsesAWidthOfOnePixel) {
  // From the top, a block one cell wide in X at azimuth 0 projects to one pixel column.
  work_fresh();
  view_init_state();
  ASSERT_EQ(1, work_make_block(2, 101, 0.0001, 0.0, 1.0));
  g_view.azimuth = 0, g_view.elevation = 0;
  view_set_client_size(VIEW_PANEL_WIDTH + 600, VIEW_PANEL_TOP + 400);
  view_refresh_after_reset();
  view_update_rotation();
  view_fit_work();
  EXPECT_TRUE(std::isfinite(g_view.scale));
  EXPECT_GT(g_view.scale, 0.0);
}

TEST(Projection, CentreAndPerspectiveDistanceOfANewBlock) {
  view_fresh(201, 101, 0.5, -10.0, 30.0);
  EXPECT_DOUBLE_EQ(201 * 0.5 / 2, g_view.center[0]);
  EXPECT_DOUBLE_EQ(101 * 0.5 / 2, g_view.center[1]);
  EXPECT_DOUBLE_EQ(10.0, g_view.center[2]);
  EXPECT_DOUBLE_EQ(20 * 50.25, g_view.perspective_distance);
  view_fresh(11, 11, 1.0, 0.0, 100.0);  // tall: ten times the height
  EXPECT_DOUBLE_EQ(1000.0, g_view.perspective_distance);
  view_fresh(3, 3, 1.0, 0.0, 1.0);  // small: at least 300
  EXPECT_DOUBLE_EQ(300.0, g_view.perspective_distance);
}

TEST(Projection, TargetBoxCentresInsteadOfTheWork) {
  work_fresh();
  view_init_state();
  ASSERT_EQ(1, work_make_block(11, 11, 1.0, 0.0, 10.0, 100.0, 200.0));
  g_view.target_box_on = 1;
  const double box[6] = {102, 204, 1, 106, 208, 5};
  for (int k = 0; k < 6; k++) g_view.target_box[k] = box[k];
  view_center_on_work();
  EXPECT_DOUBLE_EQ(4.0, g_view.center[0]);
  EXPECT_DOUBLE_EQ(6.0, g_view.center[1]);
  EXPECT_DOUBLE_EQ(3.0, g_view.center[2]);
}

TEST(Projection, WheelZoomSteps) {
  view_fresh(11, 11, 1.0, 0.0, 10.0);
  double s = g_view.scale;
  view_zoom_by_wheel(2);
  EXPECT_NEAR(s * 1.21, g_view.scale, 1e-12);
  EXPECT_EQ(1, g_view_flags.zoomed_in);
  EXPECT_EQ(1, g_view_flags.render_due);
  EXPECT_EQ(1, g_view_flags.panel_skip);
  view_zoom_by_wheel(-1);
  EXPECT_NEAR(s * 1.1, g_view.scale, 1e-12);
  EXPECT_EQ(1, g_view_flags.zoomed_out);
}

TEST(Projection, LightFromAnglesAndFromTheViewFrame) {
  view_init_state();
  g_view.light_azimuth = 90, g_view.light_polar = 90;
  view_update_light(1);
  EXPECT_NEAR(0.0, g_view.light_vector[0], 1e-12);
  EXPECT_NEAR(1.0, g_view.light_vector[1], 1e-12);
  EXPECT_NEAR(0.0, g_view.light_vector[2], 1e-12);
  // Straight up in the frame: both angles 0.
  g_view.light_frame_azimuth = 0, g_view.light_frame_tilt = 0;
  g_view.light_frame_along = 0, g_view.light_frame_radius = 1;
  view_update_light(2);
  EXPECT_NEAR(1.0, g_view.light_vector[2], 1e-12);
  EXPECT_EQ(0.0, g_view.light_azimuth);
  EXPECT_EQ(0.0, g_view.light_polar);
  // Along a = 180 deg gives X' = 0, Y' = -R: a light with negative X... and one with negative Y
  // has an azimuth above 180.
  g_view.light_frame_azimuth = 90, g_view.light_frame_along = -1, g_view.light_frame_radius = 0;
  view_update_light(2);
  EXPECT_LT(g_view.light_vector[1], 0.0);
  EXPECT_GT(g_view.light_azimuth, 180.0);
}

TEST(Projection, NothingChangesWhileTheDisplayIsOff) {
  view_fresh(11, 11, 1.0, 0.0, 10.0);
  double s = g_view.scale;
  g_view_options.batch_mode = 1;
  view_zoom_by_wheel(3);
  view_fit_work();
  g_view_options.batch_mode = 0;
  EXPECT_EQ(s, g_view.scale);
  view_set_run_display(1, 1, 0);
  view_zoom_by_wheel(3);
  view_set_run_display(0, 0, 0);
  EXPECT_EQ(s, g_view.scale);
}
