// Tests of the mouse's view maths: drag steps, picking the cell under a point, the measure
// picks (radii of a groove, three-point radius, deltas, the record's limit) and the picked line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cutting/cut.h"
#include "nc/interpreter.h"
#include "view/measure.h"
#include "view/picking.h"
#include "view/view_pick.h"
#include "view_fixture.h"

namespace {

class Picking : public ::testing::Test {
 protected:
  void SetUp() override {
    work_fresh();
    g_work.keep_line_numbers = 1;
    make(41, 31, 0.5, 315, 45);
    memset(g_nc_modal.work_offset, 0, sizeof g_nc_modal.work_offset);
    view_reset_strokes();
    g_view_measure = ViewMeasure{};
    g_view_drag_state = ViewDragState{};
    g_picked_nc_line = VIEW_NO_LINE;
  }
  void make(int nx, int ny, double pitch, float az, float el) {
    view_init_state();
    ASSERT_EQ(1, work_make_block(nx, ny, pitch, 0.0, 20.0, 100.0, 50.0));
    g_view.azimuth = az;
    g_view.elevation = el;
    g_view.perspective = 0;
    view_set_client_size(VIEW_PANEL_WIDTH + 600, VIEW_PANEL_TOP + 400);
    view_refresh_after_reset();
    view_update_rotation();
    view_fit_work();
    view_update_decimation(0);
    view_project_grid();
  }
  // Heights from a function of the cell; the work becomes modified and is projected again.
  template <class F>
  void shape(F f) {
    WorkModel* w = &g_work;
    for (int j = 0; j < w->ny; j++)
      for (int i = 0; i < w->nx; i++) w->heights[(size_t)j * w->nx + i] = (float)f(i * w->pitch, j * w->pitch);
    w->state = WORK_MODIFIED;
    view_project_grid();
  }
  void node(int i, int j, int32_t* x, int32_t* y) {
    size_t k = (size_t)j * g_work.nx + i;
    *x = g_work.screen_points[k];
    *y = g_work.screen_points[k + g_work.cell_count];
  }
};

TEST_F(Picking, APickReturnsTheNodeUnderThePoint) {
  shape([](double x, double y) { return 15.0 + 2.0 * std::sin(x * 0.3) * std::cos(y * 0.2); });
  struct { float az, el; } views[] = {{315, 45}, {0, 0}, {120, 60}, {45, 0}};
  for (const auto& v : views) {
    make(41, 31, 0.5, v.az, v.el);
    shape([](double x, double y) { return 15.0 + 2.0 * std::sin(x * 0.3) * std::cos(y * 0.2); });
    for (int i = 2; i < 40; i += 7)
      for (int j = 2; j < 30; j += 5) {
        int32_t x, y, pi, pj;
        node(i, j, &x, &y);
        view_find_cell_at_point(x, y, &pi, &pj);
        ASSERT_GE(pi, 0) << v.az << " " << i << "," << j;
        // The nearest quad whose screen box holds the point gives its corner nearest to the
        // point: the node itself, or in a tilted view a neighbour of a nearer quad whose box
        // reaches over it, never more than one quad away on screen.
        int32_t fx, fy;
        node(pi, pj, &fx, &fy);
        double quad = 2.0 * g_work.pitch * g_view.scale + 1.0;
        EXPECT_LE(std::abs(x - fx) + std::abs(y - fy), quad) << v.az << " " << i << "," << j;
        if (v.el == 0) {  // the top view has no overlap: the same cell
          EXPECT_EQ(i, pi);
          EXPECT_EQ(j, pj);
        }
      }
  }
}

// The pick under the cursor keeps its cell in g_picked_cell, and the point it picked at as the
// drag's last point; a suppressed pick finds nothing, leaves the picked cell and clears the switch.
TEST_F(Picking, ThePickUnderTheCursorKeepsItsCell) {
  int32_t x, y, fi, fj, i, j;
  node(10, 7, &x, &y);
  view_find_cell_at_point(x, y, &fi, &fj);
  ASSERT_GE(fi, 0);
  view_pick_cell_under_cursor(x, y, &i, &j);
  EXPECT_EQ(i, fi);
  EXPECT_EQ(j, fj);
  EXPECT_EQ(g_picked_cell[0], fi);
  EXPECT_EQ(g_picked_cell[1], fj);
  EXPECT_EQ(g_view_drag_state.last[0], x);
  EXPECT_EQ(g_view_drag_state.last[1], y);
  g_view_pick.suppress_next = 1;
  view_pick_cell_under_cursor(x + 3, y, &i, &j);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(j, 0);
  EXPECT_EQ(g_view_pick.suppress_next, 0);
  EXPECT_EQ(g_picked_cell[0], fi);
  view_pick_cell_under_cursor(g_view_area_origin.x - 5, y, &i, &j);  // outside the view
  EXPECT_EQ(i, -1);
  EXPECT_EQ(g_picked_cell[0], -1);
  view_init_state();
  EXPECT_EQ(g_picked_cell[0], -1);
}

// A key's new angles: the view turns about the cell the cursor was over in the old picture; with
// Ctrl it centres on the work and fits it instead; a cursor over no cell leaves the centre.
TEST_F(Picking, NewAnglesTurnAboutTheCellUnderTheCursor) {
  shape([](double x, double y) { return 10.0 + 0.1 * x + 0.05 * y; });
  int32_t x, y, i, j;
  node(30, 5, &x, &y);
  view_find_cell_at_point(x, y, &i, &j);  // the cell in the picture as drawn
  ASSERT_GE(i, 0);
  g_view_flags.panel_skip = 0;
  g_view.azimuth = 45.0f;
  view_reorient_at_cursor(x, y, 0);
  EXPECT_EQ(g_view.azimuth_d, 45.0);
  EXPECT_EQ(g_view_flags.panel_skip, 1);
  EXPECT_EQ(g_picked_cell[0], i);
  EXPECT_EQ(g_picked_cell[1], j);
  EXPECT_DOUBLE_EQ(g_view.center[0], i * g_work.pitch);
  EXPECT_DOUBLE_EQ(g_view.center[1], j * g_work.pitch);
  EXPECT_FLOAT_EQ((float)g_view.center[2], g_work.heights[(size_t)j * g_work.nx + i]);
  // Outside the view: the angles change, the centre stays.
  view_project_grid();
  double before[3];
  memcpy(before, g_view.center, sizeof before);
  g_view.azimuth = 135.0f;
  view_reorient_at_cursor(g_view_area_origin.x - 5, y, 0);
  EXPECT_EQ(g_view.azimuth_d, 135.0);
  EXPECT_EQ(0, memcmp(before, g_view.center, sizeof before));
  // Ctrl: centred on the work and fitted, as the fit alone does.
  g_view.azimuth = 225.0f;
  g_view.scale = 0.01;
  view_reorient_at_cursor(x, y, 1);
  double fitted_centre[3], fitted_scale = g_view.scale;
  memcpy(fitted_centre, g_view.center, sizeof fitted_centre);
  view_center_on_work();
  view_fit_work();
  EXPECT_EQ(g_view.azimuth_d, 225.0);
  EXPECT_EQ(fitted_scale, g_view.scale);
  EXPECT_EQ(0, memcmp(fitted_centre, g_view.center, sizeof fitted_centre));
  EXPECT_NE(fitted_scale, 0.01);
  // No model: only the angles.
  work_fresh();
  memcpy(before, g_view.center, sizeof before);
  g_view.azimuth = 315.0f;
  view_reorient_at_cursor(x, y, 0);
  EXPECT_EQ(g_view.azimuth_d, 315.0);
  EXPECT_EQ(0, memcmp(before, g_view.center, sizeof before));
}

TEST_F(Picking, OutsideTheViewFindsNothingAndTheRightEdgeStaysPickable) {
  int32_t i, j;
  view_find_cell_at_point(g_view_area_origin.x - 5, 200, &i, &j);
  EXPECT_EQ(-1, i);
  EXPECT_EQ(0, j);
  view_find_cell_at_point(300, g_view_area_origin.y, &i, &j);
  EXPECT_EQ(-1, i);
  // Top view, the work pushed across the right edge: quads that reach beyond it still pick.
  make(41, 31, 0.5, 0, 0);
  g_view.center[0] -= 8.0;
  view_project_grid();
  int32_t x, y, pi, pj;
  node(40, 15, &x, &y);
  ASSERT_GT(x, g_view_rect.right);  // the last column is off screen
  int found = 0;
  for (int c = 0; c < 40; c++) {
    node(c, 15, &x, &y);
    int32_t x2, y2;
    node(c + 1, 15, &x2, &y2);
    if (x < g_view_rect.right && x2 > g_view_rect.right) {
      view_find_cell_at_point(g_view_rect.right - 1, y, &pi, &pj);
      EXPECT_GE(pi, 0);
      found = 1;
    }
  }
  EXPECT_EQ(1, found);
}

TEST_F(Picking, RadiiAcrossAndAlongAGroove) {
  // A cylindrical groove of radius 8 along Y, its axis 25 mm above the bottom at x = 10.
  const double R = 8.0;
  shape([&](double x, double) {
    double d = x - 10.0;
    return std::fabs(d) < R ? 25.0 - std::sqrt(R * R - d * d) : 20.0;
  });
  int32_t x, y;
  node(20, 15, &x, &y);  // x = 10: the groove's bottom
  ASSERT_EQ(VIEW_PICK_NEW, view_pick_measure_point(MOUSE_MEASURE, x, y));
  // Three samples on a circle: its radius within the float heights' error.
  EXPECT_NEAR(R, g_view_measure.radius_x, 0.1);
  EXPECT_EQ(VIEW_RADIUS_FLAT, g_view_measure.radius_y);  // along the groove: flat
  node(24, 15, &x, &y);  // 2 mm off the axis
  ASSERT_EQ(VIEW_PICK_NEW, view_pick_measure_point(MOUSE_MEASURE, x, y));
  EXPECT_NEAR(R, g_view_measure.radius_x, 0.15);
  // A ridge bends the other way: the centre below, a negative radius.
  EXPECT_LT(view_cell_radius(0.0, 1.0, 0.0, 1.0), 0.0);
  EXPECT_GT(view_cell_radius(1.0, 0.0, 1.0, 1.0), 0.0);
  EXPECT_EQ(VIEW_RADIUS_FLAT, view_cell_radius(0.5, 0.0, -0.5, 1.0));  // a slope is no circle
}

TEST_F(Picking, ThreePointRadiusIsTheCircumcircle) {
  struct { float a[3], b[3]; double c[3]; } cases[] = {
      {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}},    // right angle: half the hypotenuse
      {{1, 2, 3}, {4, 6, 3}, {-2, 5, 1}},
      {{0, 0, 0}, {0, 1, 1}, {0, 2, -1}},   // in a vertical plane
  };
  for (const auto& c : cases) {
    double a = 0, b = 0, e = 0, cr[3], u[3], v[3];
    for (int k = 0; k < 3; k++) {
      u[k] = c.b[k] - c.a[k], v[k] = c.c[k] - c.a[k];
      a += u[k] * u[k], b += v[k] * v[k], e += (c.c[k] - c.b[k]) * (c.c[k] - c.b[k]);
    }
    cr[0] = u[1] * v[2] - u[2] * v[1], cr[1] = u[2] * v[0] - u[0] * v[2], cr[2] = u[0] * v[1] - u[1] * v[0];
    double area2 = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
    double want = std::sqrt(a) * std::sqrt(b) * std::sqrt(e) / (2.0 * area2);  // abc / (4 area)
    EXPECT_NEAR(want, view_three_point_radius(c.a, c.b, c.c), 1e-5);
  }
  float p1[3] = {0, 0, 0}, p2[3] = {1, 1, 1};
  double p3[3] = {2, 2, 2};
  EXPECT_EQ(VIEW_RADIUS_COLLINEAR, view_three_point_radius(p1, p2, p3));
}

TEST_F(Picking, MeasurePicksRecordDeltasAndTheLine) {
  g_work.line_numbers[(size_t)10 * g_work.nx + 5] = 42;
  int32_t x, y;
  node(5, 10, &x, &y);
  ASSERT_EQ(VIEW_PICK_NEW, view_pick_measure_point(MOUSE_MEASURE, x, y));
  EXPECT_EQ(42, g_picked_nc_line);
  EXPECT_EQ(1, g_strokes.count);
  EXPECT_FLOAT_EQ(100.0f + 2.5f, g_strokes.points[0][0]);  // work coordinates: origin + cell place
  EXPECT_FLOAT_EQ(50.0f + 5.0f, g_strokes.points[0][1]);
  EXPECT_EQ(0.0, g_view_measure.distance);
  // The same point again changes nothing.
  EXPECT_EQ(VIEW_PICK_SAME, view_pick_measure_point(MOUSE_MEASURE, x, y));
  EXPECT_EQ(1, g_strokes.count);
  node(8, 14, &x, &y);
  ASSERT_EQ(VIEW_PICK_NEW, view_pick_measure_point(MOUSE_MEASURE, x, y));
  EXPECT_EQ(2, g_strokes.count);
  EXPECT_DOUBLE_EQ(1.5, g_view_measure.delta[0]);
  EXPECT_DOUBLE_EQ(2.0, g_view_measure.delta[1]);
  EXPECT_DOUBLE_EQ(2.5, g_view_measure.distance);
  EXPECT_EQ(0, g_picked_nc_line);  // never cut
  // Beside the work: no cell, the one "none" line.
  ASSERT_EQ(VIEW_PICK_NONE, view_pick_measure_point(MOUSE_MEASURE, g_view_area_origin.x + 2, g_view_area_origin.y + 2));
  EXPECT_EQ(VIEW_NO_LINE, g_picked_nc_line);
  // The work offset is taken off the traced point.
  g_nc_modal.work_offset[0] = 10;
  node(3, 3, &x, &y);
  view_pick_measure_point(MOUSE_MEASURE, x, y);
  EXPECT_DOUBLE_EQ(100.0 + 1.5 - 10.0, g_view_measure.traced[0]);
}

TEST_F(Picking, StopCellPicksAndTheRecordLimit) {
  int32_t x, y;
  node(7, 9, &x, &y);
  ASSERT_EQ(VIEW_PICK_NEW, view_pick_measure_point(MOUSE_MEASURE_2, x, y));
  EXPECT_EQ(9 * 41 + 7, g_cut_stop_cell.cell_index);
  EXPECT_EQ(0, g_strokes.count);  // stop-cell picks record nothing
  view_pick_measure_point(MOUSE_MEASURE_3, g_view_area_origin.x + 1, g_view_area_origin.y + 1);
  EXPECT_EQ((int64_t)g_work.cell_count + 1, g_cut_stop_cell.cell_index);
  // At 10000 points the record starts again from zero.
  g_strokes.count = VIEW_STROKE_MAX;
  node(12, 12, &x, &y);
  view_pick_measure_point(MOUSE_MEASURE, x, y);
  EXPECT_EQ(0, g_strokes.count);
  EXPECT_EQ(-1, g_strokes.last_cell[0]);
  node(13, 12, &x, &y);
  view_pick_measure_point(MOUSE_MEASURE, x, y);
  EXPECT_EQ(1, g_strokes.count);
}

TEST_F(Picking, SmallDragsAddUpAndTheTopViewStops) {
  view_drag_begin(400, 200);
  float az = g_view.azimuth;
  EXPECT_EQ(0, view_drag_view(MOUSE_VIEW_ROTATE, 402, 200, 1));  // inside the dead zone
  EXPECT_EQ(az, g_view.azimuth);
  EXPECT_EQ(1, view_drag_view(MOUSE_VIEW_ROTATE, 404, 200, 2));  // 4 pixels together
  // step = trunc(4 * 72 / centre x + 0.5) of 2.5 degrees each
  int step = (int)(4 * 72.0 / ((g_view_area_origin.x + g_view_rect.right) / 2) + 0.5);
  EXPECT_FLOAT_EQ(std::fmod(az + 2.5f * step, 360.0f), g_view.azimuth);
  // Dragging down lowers the elevation to the top view, then nothing changes any more.
  view_drag_begin(400, 100);
  for (int k = 1; k <= 40; k++) view_drag_view(MOUSE_VIEW_ROTATE, 400, 100 + 40 * k, k);
  EXPECT_EQ(0.0f, g_view.elevation);
  g_view_flags.render_due = 0;
  EXPECT_EQ(0, view_drag_view(MOUSE_VIEW_ROTATE, 400, 100 + 40 * 41 + 40, 50));
  EXPECT_EQ(0, g_view_flags.render_due);
  // Zoom: right zooms in.
  double scale = g_view.scale;
  view_drag_begin(300, 300);
  EXPECT_EQ(1, view_drag_view(MOUSE_VIEW_ZOOM, 330, 300, 60));
  EXPECT_GT(g_view.scale, scale);
  EXPECT_EQ(0u, g_view_drag_state.tick);
  // A turning step keeps its time for the fling test; the next press forgets it.
  view_drag_begin(400, 200);
  ASSERT_EQ(1, view_drag_view(MOUSE_VIEW_ROTATE, 430, 200, 70));
  EXPECT_EQ(70u, g_view_drag_state.tick);
  view_drag_begin(430, 200);
  EXPECT_EQ(0u, g_view_drag_state.tick);
}

TEST_F(Picking, ZoomBoxFillsTheViewAlongItsTighterAxis) {
  double scale = g_view.scale;
  EXPECT_EQ(0, view_zoom_to_box(300, 200, 304, 260));  // under 5 pixels wide: nothing
  EXPECT_EQ(scale, g_view.scale);
  // 150 x 50 in a 600 x 400 view: 600 / 150 = 4 is below 400 / 50 = 8, so the width decides.
  int32_t i, j;
  view_find_cell_at_point(440, 215, &i, &j);  // the view's middle
  ASSERT_GE(i, 0);
  ASSERT_EQ(1, view_zoom_to_box(365, 190, 515, 240));
  EXPECT_DOUBLE_EQ(scale * 4.0, g_view.scale);
  EXPECT_EQ(1, g_view_flags.zoomed_in);
  EXPECT_DOUBLE_EQ(i * g_work.pitch, g_view.center[0]);  // centred on the box's cell
  EXPECT_DOUBLE_EQ(j * g_work.pitch, g_view.center[1]);
  // A box taller than wide: the height decides.
  scale = g_view.scale;
  ASSERT_EQ(1, view_zoom_to_box(390, 115, 490, 315));
  EXPECT_DOUBLE_EQ(scale * 2.0, g_view.scale);
}

TEST_F(Picking, LightDragTurnsTheLight) {
  g_view.light_azimuth = 90.0;
  view_update_light(1);
  view_drag_begin(300, 200);
  EXPECT_EQ(0, view_drag_view(MOUSE_LIGHT, 302, 200, 1));  // not a view mode
  EXPECT_EQ(1, view_drag_light(340, 200, 2));
  int step = (int)(40 * 72.0 / ((g_view_area_origin.x + g_view_rect.right) / 2) + 0.5);
  EXPECT_FLOAT_EQ((float)(90.0 + 2.5 * step), (float)g_view.light_azimuth);
  double a = g_view.light_azimuth * 3.14159265358979323846 / 180.0, e = g_view.light_polar * 3.14159265358979323846 / 180.0;
  EXPECT_NEAR(std::cos(a) * std::sin(e), g_view.light_vector[0], 1e-12);
  // Vertically the light tilts in the view's frame: the vector changes, stays a unit vector.
  double before[3] = {g_view.light_vector[0], g_view.light_vector[1], g_view.light_vector[2]};
  EXPECT_EQ(1, view_drag_light(340, 260, 3));
  const double* l = g_view.light_vector;
  EXPECT_NEAR(1.0, std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]), 1e-9);
  EXPECT_GT(std::fabs(l[0] - before[0]) + std::fabs(l[1] - before[1]) + std::fabs(l[2] - before[2]), 1e-3);
  EXPECT_EQ(2, g_view.spin_axis);
}

}  // namespace
