// Tests of the main window's timer handlers by their effect on the view state (the drags and the
// wheel that start them are the mouse handlers'; here the state they leave is set directly).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>

#include "shell/settings.h"
#include "ui/timers.h"
#include "ui/ui_state.h"
#include "view/view_state.h"

namespace {

struct SpinCase {
  int axis, step;
  float azimuth, elevation;
  float want_azimuth, want_elevation;
  int want_step;
};

TEST(Timers, TheViewSpinWrapsTheAzimuthAndBouncesTheElevation) {
  ViewState saved = g_view;
  const SpinCase cases[] = {
      {1, 1, 357.5f, 30, 0.0f, 30, 1},     // wraps from 357.5 to 0
      {1, -2, 2.5f, 30, 357.5f, 30, -2},   // and the other way
      {2, 2, 0, 87.5f, 0, 90.0f, -2},      // stops at 90 and turns back
      {2, -3, 0, 5.0f, 0, 0.0f, 3},        // stops at 0 and turns back
      {2, 1, 0, 40.0f, 0, 42.5f, 1},
  };
  for (const SpinCase& c : cases) {
    g_view.spin_axis = c.axis;
    g_view.spin_step = c.step;
    g_view.azimuth = c.azimuth;
    g_view.elevation = c.elevation;
    ui_on_timer(nullptr, TIMER_VIEW_SPIN);
    EXPECT_FLOAT_EQ(g_view.azimuth, c.want_azimuth) << c.axis << " " << c.step;
    EXPECT_FLOAT_EQ(g_view.elevation, c.want_elevation) << c.axis << " " << c.step;
    EXPECT_EQ(g_view.spin_step, c.want_step);
  }
  g_view = saved;
}

// The light spin turns the light's azimuth as the view spin turns the view's, and the light
// shines from the new direction: the vector follows the angles.
TEST(Timers, TheLightSpinTurnsTheLightRoundAndTheLightVectorWithIt) {
  ViewState saved = g_view;
  ViewFlags saved_flags = g_view_flags;
  const struct {
    int step;
    double azimuth, want;
  } cases[] = {{2, 358.0, 3.0}, {-1, 1.0, 358.5}, {3, 100.0, 107.5}};
  for (const auto& c : cases) {
    g_view.spin_axis = 1;
    g_view.spin_step = c.step;
    g_view.light_azimuth = c.azimuth;
    g_view.light_polar = 30.0;
    g_view_flags.zoomed_in = 1;
    ui_on_timer(nullptr, TIMER_LIGHT_SPIN);
    EXPECT_NEAR(g_view.light_azimuth, c.want, 1e-4) << c.azimuth;
    EXPECT_NEAR(g_view.light_polar, 30.0, 1e-9);
    double a = c.want * 3.14159265358979323846 / 180.0, e = 30.0 * 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(g_view.light_vector[0], std::cos(a) * std::sin(e), 1e-5) << c.azimuth;
    EXPECT_NEAR(g_view.light_vector[1], std::sin(a) * std::sin(e), 1e-5) << c.azimuth;
    EXPECT_NEAR(g_view.light_vector[2], std::cos(e), 1e-5);
    EXPECT_EQ(0, g_view_flags.zoomed_in);  // the grid was projected anew
  }
  g_view = saved;
  g_view_flags = saved_flags;
}

TEST(Timers, TheWheelRedrawWaitsUntilTheWheelRested) {
  int preview = g_settings.boundary_box;
  struct Case {
    int preview;
    DWORD ago;
    int stops;
  } cases[] = {{0, 100, 0}, {0, 250, 1}, {1, 250, 0}, {1, 600, 1}};
  for (const Case& c : cases) {
    g_settings.boundary_box = c.preview;
    g_timer_handles[TIMER_WHEEL] = 1;
    g_wheel_pending = 1;
    g_wheel_tick = GetTickCount() - c.ago;
    ui_on_timer(nullptr, TIMER_WHEEL);
    EXPECT_EQ(g_timer_handles[TIMER_WHEEL] == 0, c.stops == 1) << c.preview << " " << c.ago;
    EXPECT_EQ(g_wheel_pending, c.stops ? 0 : 1);
  }
  g_settings.boundary_box = preview;
  g_timer_handles[TIMER_WHEEL] = 0;
  g_wheel_pending = 0;
}

}  // namespace
