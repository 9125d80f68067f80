// view_fixture.h - helpers of the view tests: a fresh view over a fresh block, an independent
// projection to check against, a recording canvas.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cutting/cut.h"
#include "view/display_grid.h"
#include "view/projection.h"
#include "view/render.h"
#include "view/view_state.h"
#include "work/work_fixture.h"

// A view of 600 x 400 pixels (client 740 x 415) over an nx x ny block, rotated to (az, el),
// centred, fitted and projected.
inline void view_fresh(int32_t nx, int32_t ny, double pitch, double bottom, double top,
                       float az = 315.0f, float el = 45.0f, int perspective = 0) {
  work_fresh();
  view_init_state();
  ASSERT_EQ(1, work_make_block(nx, ny, pitch, bottom, top));
  g_view.azimuth = az;
  g_view.elevation = el;
  g_view.perspective = perspective;
  view_set_client_size(VIEW_PANEL_WIDTH + 600, VIEW_PANEL_TOP + 400);
  view_refresh_after_reset();
  view_update_rotation();
  view_fit_work();
  view_project_grid();
}

// The projection written as two screen axes: right R = (cos a, -sin a, 0) and up
// U = (sin a cos e, cos a cos e, sin e) with the viewer along V = U x R... so that the expected
// values do not come from the code under test.
struct Reference {
  double R[3], U[3], V[3];
  explicit Reference(double az_deg, double el_deg) {
    double a = az_deg * 3.14159265358979323846 / 180.0, e = el_deg * 3.14159265358979323846 / 180.0;
    R[0] = cos(a), R[1] = -sin(a), R[2] = 0.0;
    U[0] = sin(a) * cos(e), U[1] = cos(a) * cos(e), U[2] = sin(e);
    // Towards the viewer: perpendicular to both, pointing up out of the top face.
    V[0] = R[1] * U[2] - R[2] * U[1];
    V[1] = R[2] * U[0] - R[0] * U[2];
    V[2] = R[0] * U[1] - R[1] * U[0];
    if (V[2] < 0) V[0] = -V[0], V[1] = -V[1], V[2] = -V[2];
  }
  // Screen point of model point p (parallel, or with an eye at distance D along V).
  void project(const double p[3], double* sx, double* sy, double D = 0.0) const {
    const ViewState& v = g_view;
    double d[3] = {p[0] - v.center[0], p[1] - v.center[1], p[2] - v.center[2]};
    double x = d[0] * R[0] + d[1] * R[1] + d[2] * R[2];
    double y = d[0] * U[0] + d[1] * U[1] + d[2] * U[2];
    double f = v.scale;
    if (D > 0.0) f *= D / (D - (d[0] * V[0] + d[1] * V[1] + d[2] * V[2]));
    *sx = v.screen_origin[0] + f * x;
    *sy = v.screen_origin[1] - f * y;
  }
};

// Lowers an n x n square of cells from (i0, j0) to z as a cut does: the engine re-projects each
// node it lowers and grows the changed rectangle with its old and new screen points.
inline void view_cut_square(int32_t i0, int32_t j0, int32_t n, float z) {
  g_cut_kernel_step.pitch = g_work.pitch;
  g_cut_target.last_ix = g_work.last_ix;
  g_cut_target.last_iy = g_work.last_iy;
  g_cut_result.min_x = g_cut_result.min_y = CUT_RECT_EMPTY_MIN;
  g_cut_result.max_x = g_cut_result.max_y = CUT_RECT_EMPTY_MAX;
  for (int32_t j = j0; j < j0 + n; j++)
    for (int32_t i = i0; i < i0 + n; i++) {
      int32_t k = j * g_work.nx + i;
      g_work.heights[k] = z;
      cut_reproject_node(i, j, k, z);
    }
}

// A canvas that records every call.
struct RecordedCall {
  char kind;  // 'c' clear, 'k' clip, 'p' polygons, 'l' polyline
  int brush;
  ViewBox box;
  bool has_box;
  std::vector<ViewPoint> points;
  std::vector<int32_t> counts;
};

struct Recorder {
  std::vector<RecordedCall> calls;
  ViewCanvas canvas() {
    ViewCanvas c = {this, clear, clip, polygons, polyline};
    return c;
  }
  static void clear(void* t, const ViewBox* b) {
    RecordedCall c{'c', 0, *b, true, {}, {}};
    ((Recorder*)t)->calls.push_back(c);
  }
  static void clip(void* t, const ViewBox* b) {
    RecordedCall c{'k', 0, b ? *b : ViewBox{0, 0, 0, 0}, b != nullptr, {}, {}};
    ((Recorder*)t)->calls.push_back(c);
  }
  static void polygons(void* t, int brush, const ViewPoint* p, const int32_t* counts, int n) {
    RecordedCall c{'p', brush, {}, false, {}, {}};
    int total = 0;
    for (int k = 0; k < n; k++) total += counts[k], c.counts.push_back(counts[k]);
    c.points.assign(p, p + total);
    ((Recorder*)t)->calls.push_back(c);
  }
  static void polyline(void* t, int pen, const ViewPoint* p, int n) {
    RecordedCall c{'l', pen, {}, false, std::vector<ViewPoint>(p, p + n), {}};
    ((Recorder*)t)->calls.push_back(c);
  }
  int count(char kind) const {
    int n = 0;
    for (const auto& c : calls) n += c.kind == kind;
    return n;
  }
};
