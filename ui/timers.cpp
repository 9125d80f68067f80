// timers.cpp - the timers of the main window.
//
// Each timer has a fixed id and a handle slot (0 while stopped). They keep the expensive full
// redraws out of continuous input (wheel settle, resize settle), repeat a held jog pane, spin
// the view or the light after a fast drag, and start the batch driver once after start-up.
#include "ui/timers.h"

#include "shell/settings.h"
#include "ui/batch_window.h"
#include "ui/command_arms.h"
#include "ui/menu_state.h"
#include "ui/mouse.h"
#include "ui/run_window.h"
#include "ui/ui_state.h"
#include "view/display_grid.h"
#include "view/projection.h"
#include "view/view_state.h"

DWORD g_wheel_tick;

void ui_start_timer(HWND wnd, int id, UINT ms) {
  g_timer_handles[id] = SetTimer(wnd, (UINT_PTR)id, ms, nullptr);
}

void ui_stop_timer(HWND wnd, int id) {
  KillTimer(wnd, (UINT_PTR)id);
  g_timer_handles[id] = 0;
}

// One spin step of an angle: the azimuth wraps round, the elevation bounces at its limits.
static void spin_angle(float* azimuth, float* elevation, float low, float high) {
  float step = 2.5f * (float)g_view.spin_step;
  if (g_view.spin_axis == 1) {
    *azimuth += step;
    if (g_view.spin_step > 0 && *azimuth >= 360.0f) *azimuth -= 360.0f;
    if (g_view.spin_step <= 0 && *azimuth < 0.0f) *azimuth += 360.0f;
    return;
  }
  if (g_view.spin_step < 0) {
    *elevation = *elevation + step < low ? low : *elevation + step;
    if (*elevation == low) g_view.spin_step = -g_view.spin_step;
  } else {
    *elevation = *elevation + step > high ? high : *elevation + step;
    if (*elevation == high) g_view.spin_step = -g_view.spin_step;
  }
}

static void on_view_spin(HWND wnd) {
  spin_angle(&g_view.azimuth, &g_view.elevation, 0.0f, 90.0f);
  g_view_flags.zoomed_in = 0;
  view_update_rotation();
  ui_view_redraw(wnd, 1);
}

static void on_light_spin(HWND wnd) {
  float azimuth = (float)g_view.light_azimuth, polar = (float)g_view.light_polar;
  spin_angle(&azimuth, &polar, -90.0f, 90.0f);
  g_view.light_azimuth = azimuth;
  g_view.light_polar = polar;
  if (g_view_flags.zoomed_in || g_view_flags.zoomed_out) view_project_grid();
  g_view_flags.zoomed_in = g_view_flags.zoomed_out = 0;
  view_update_light(g_view.spin_axis);
  ui_view_redraw(wnd, 0);
}

static void on_wheel_settle(HWND wnd) {
  DWORD now = GetTickCount();
  // With the bounding-box preview the full redraw waits for the wheel to rest longer.
  DWORD wait = g_settings.boundary_box ? 500 : 200;
  if (now - g_wheel_tick <= wait) return;
  ui_stop_timer(wnd, TIMER_WHEEL);
  g_wheel_tick = 0;
  g_wheel_pending = 0;
  if (wait == 500 && (g_view_drag || g_light_drag)) return;
  g_view_flags.zoomed_in = g_view_flags.zoomed_out = 0;
  ui_view_redraw(wnd, 1);
}

static void on_resize_settle(HWND wnd) {
  DWORD now = GetTickCount();
  if (now - g_last_size_change <= 350) return;
  HCURSOR before = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  ui_stop_timer(wnd, TIMER_RESIZE);
  g_last_size_change = now;
  g_view_flags.render_due = 1;
  if (view_model_exists()) view_project_grid();
  g_resize_redraw_pending = 0;
  g_view_flags.panel_force = 1;
  InvalidateRect(wnd, nullptr, TRUE);
  UpdateWindow(wnd);
  SetCursor(before);
}

void ui_on_timer(HWND wnd, int id) {
  switch (id) {
    case TIMER_JOG: ui_on_jog_timer(wnd); break;
    case TIMER_VIEW_SPIN: on_view_spin(wnd); break;
    case TIMER_LIGHT_SPIN: on_light_spin(wnd); break;
    case TIMER_WHEEL: on_wheel_settle(wnd); break;
    case TIMER_RESIZE: on_resize_settle(wnd); break;
    case TIMER_PAUSED_RUN: ui_on_paused_run_timer(wnd); break;
    case TIMER_STARTUP:
      // Fires once: the batch driver runs after the window exists and has been painted.
      if (!g_timer_handles[TIMER_STARTUP]) return;
      ui_stop_timer(wnd, TIMER_STARTUP);
      ui_run_startup_batch(wnd);  // may end the program: nothing touches wnd after it
      break;
  }
}
