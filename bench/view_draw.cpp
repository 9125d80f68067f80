// view_draw.cpp - timing of the view's hot paths.
//
// Native (Google Benchmark): the grid projection and the full render's quad walk and brush rules
// over a canvas that only counts, for grids of 0.25 M, 1 M and 4 M cells at the default view.
// Windows (VIEW_TIMING_MAIN, view_timing.exe under Wine): the same grids rendered into the real
// back buffer with GDI at the default quality and with every node, and the per-step redraw of a
// 10 mm tool's footprint (the engine's re-projection of the lowered cells timed apart).
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "cutting/cut.h"
#include "view/display_grid.h"
#include "view/projection.h"
#include "view/render.h"
#include "view/shading.h"
#include "view/view_state.h"
#include "work/work_model.h"

// A block of n x n cells at pitch 0.1 with a wavy top (every quad sloped, brushes changing),
// in a 1140 x 970 view, fitted.
static int make_grid(int32_t n, int wavy = 1) {
  WorkModel* w = &g_work;
  work_free_grid();
  work_init_model();
  view_init_state();
  w->pitch = w->requested_pitch = 0.1;
  w->cell_area = 0.01;
  w->nx = w->ny = n;
  w->cell_count = (uint32_t)n * (uint32_t)n;
  w->last_ix = w->last_iy = n - 1;
  w->bottom_z = 0.0;
  w->top_z = 30.0;
  w->max_x = w->max_y = (n - 1) * 0.1;
  if (!work_alloc_grid(1)) return 0;
  w->allocated = 1;
  w->state = WORK_NONE;
  work_reset_heights();
  work_clear_attributes();
  for (int32_t j = 0; j < n; j++)
    for (int32_t i = 0; i < n; i++)
      w->heights[(size_t)j * n + i] = wavy ? (float)(25.0 + 3.0 * sin(i * 0.01) * cos(j * 0.013)) : 28.0f;
  w->state = WORK_MODIFIED;
  view_set_client_size(VIEW_PANEL_WIDTH + 1140, VIEW_PANEL_TOP + 970);
  view_refresh_after_reset();
  view_update_rotation();
  view_fit_work();
  view_project_grid();
  view_update_flat_shade();
  return 1;
}

// A 10 mm flat end mill (radius 5 mm) at (x, y) cutting to Z 22: lowers the cells of its
// footprint that stand above that and re-projects them, as the engine does.
static int64_t cut_footprint(double x, double y) {
  g_cut_kernel_step.pitch = g_work.pitch;
  g_cut_target.last_ix = g_work.last_ix;
  g_cut_target.last_iy = g_work.last_iy;
  const WorkModel* w = &g_work;
  g_cut_result.min_x = g_cut_result.min_y = CUT_RECT_EMPTY_MIN;
  g_cut_result.max_x = g_cut_result.max_y = CUT_RECT_EMPTY_MAX;
  int32_t r = (int32_t)(5.0 / w->pitch);
  int32_t ci = (int32_t)(x / w->pitch), cj = (int32_t)(y / w->pitch);
  int64_t cells = 0;
  for (int32_t j = cj - r; j <= cj + r; j++)
    for (int32_t i = ci - r; i <= ci + r; i++) {
      if (i < 0 || j < 0 || i >= w->nx || j >= w->ny) continue;
      if ((int64_t)(i - ci) * (i - ci) + (int64_t)(j - cj) * (j - cj) > (int64_t)r * r) continue;
      int32_t k = j * w->nx + i;
      if (w->heights[k] <= 22.0f) continue;
      w->heights[k] = 22.0f;
      cut_reproject_node(i, j, k, w->heights[k]);
      cells++;
    }
  return cells;
}

static void count_clear(void*, const ViewBox*) {}
static void count_clip(void*, const ViewBox*) {}
static void count_polygons(void* t, int, const ViewPoint*, const int32_t* counts, int n) { *(int64_t*)t += n; }
static void count_polyline(void*, int, const ViewPoint*, int) {}

#ifndef VIEW_TIMING_MAIN
#include <benchmark/benchmark.h>

static void BM_ProjectGrid(benchmark::State& state) {
  if (!make_grid((int32_t)state.range(0))) {
    state.SkipWithError("no memory");
    return;
  }
  view_update_decimation(0);
  for (auto _ : state) view_project_grid();
  state.counters["nodes/s"] = benchmark::Counter((double)g_work.cell_count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProjectGrid)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_RenderWalk(benchmark::State& state) {
  if (!make_grid((int32_t)state.range(0))) {
    state.SkipWithError("no memory");
    return;
  }
  int64_t polygons = 0;
  ViewCanvas c = {&polygons, count_clear, count_clip, count_polygons, count_polyline};
  ViewBox back = {0, 0, 1280, 1024};
  for (auto _ : state) view_render_work_grid(&c, &back);
  state.counters["quads"] = (double)g_view_render_stats.quads / (double)state.iterations();
}
BENCHMARK(BM_RenderWalk)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_StepRedrawWalk(benchmark::State& state) {
  if (!make_grid((int32_t)state.range(0))) {
    state.SkipWithError("no memory");
    return;
  }
  int64_t polygons = 0;
  ViewCanvas c = {&polygons, count_clear, count_clip, count_polygons, count_polyline};
  double mid = g_work.max_x / 2;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cut_footprint(mid + (k++ % 50) * 0.1, mid);
    ViewBox r;
    view_changed_redraw_rect(&r);
    state.ResumeTiming();
    view_redraw_rect(&c, &r);
  }
}
BENCHMARK(BM_StepRedrawWalk)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

#else
#include <windows.h>

#include <string.h>

#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "view/overlays.h"
#include "view/picking.h"
#include "view/run_drawing.h"
#include "view/tool_picture.h"
#include "view/view.h"

static double now_ms(void) {
  static LARGE_INTEGER f;
  if (!f.QuadPart) QueryPerformanceFrequency(&f);
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return 1000.0 * (double)t.QuadPart / (double)f.QuadPart;
}

static double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// 400 steps of a slot along X through the middle, 0.1 mm apart, each drawn at once.
static void time_steps(HWND wnd, int32_t n, int wavy) {
  view_update_decimation(1);
  view_project_grid();
  view_render_back_buffer();
  std::vector<double> redraw, reproject;
  double mid = g_work.max_x / 2;
  int64_t cells = 0;
  g_view_render_stats = ViewRenderStats();
  view_begin_draw(wnd);
  for (int k = 0; k < 400; k++) {
    double t0 = now_ms();
    cells = cut_footprint(5.0 + k * 0.1, mid);
    double t1 = now_ms();
    view_redraw_changed_region(0);
    GdiFlush();
    double t2 = now_ms();
    reproject.push_back(t1 - t0);
    redraw.push_back(t2 - t1);
  }
  view_end_draw(wnd);
  ViewRenderStats drawn = g_view_render_stats;
  // The same redraws over a canvas that only counts: the walk and the brush rules without GDI.
  std::vector<double> walk;
  int64_t polygons = 0;
  ViewCanvas counting = {&polygons, count_clear, count_clip, count_polygons, count_polyline};
  for (int k = 400; k < 800; k++) {
    cut_footprint(5.0 + k * 0.1, mid);
    ViewBox r;
    if (!view_changed_redraw_rect(&r)) continue;
    double t0 = now_ms();
    view_redraw_rect(&counting, &r);
    walk.push_back(now_ms() - t0);
  }
  std::vector<double> sorted = redraw;
  std::sort(sorted.begin(), sorted.end());
  printf("%-10d step redraw, 10 mm tool, %s top (%lld cells lowered): median %.3f ms, 99th %.3f ms, "
         "%.0f quads, %.0f polygon calls and %.0f points a step; re-projection %.3f ms; without GDI %.3f ms\n",
         n * n, wavy ? "curved" : "flat", (long long)cells, median(redraw), sorted[sorted.size() * 99 / 100],
         drawn.quads / 400.0, drawn.calls / 400.0, drawn.points / 400.0, median(reproject),
         walk.empty() ? 0.0 : median(walk));
}

// A 10 mm ball end mill in a ten-row ARBOR3 holder: the largest profile a tool can have.
static void make_tool(void) {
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
  static ArborEntry h;
  memset(&h, 0, sizeof h);
  h.defined = 1;
  h.form = ARBOR_TRIPLES;
  h.count = ARBOR_MAX_SECTIONS;
  a->holder_z[0] = 40.0;
  for (int i = 0; i <= ARBOR_MAX_SECTIONS; i++) h.diameters[i] = 20.0f + 2.0f * i;
  for (int i = 0; i < ARBOR_MAX_SECTIONS; i++) {
    h.lengths[i] = 3.0f;
    a->holder_z[i + 1] = a->holder_z[i] + 3.0;
  }
  a->arbor = h;
  view_build_tool_outline(&h);
}

// The tool picture moved along a slot (the back buffer copied back under the previous picture,
// then the new one drawn) and the position panes of each step.
static void time_tool(HWND wnd) {
  make_tool();
  view_render_back_buffer();
  std::vector<double> tool, panes;
  double mid = g_work.max_x / 2;
  view_begin_draw(wnd);
  for (int k = 0; k < 400; k++) {
    double p[3] = {5.0 + k * 0.1 + g_work.origin_x, mid + g_work.origin_y, 26.0};
    g_nc_move.exec_start[0] = p[0] - 0.1;
    g_nc_move.exec_end[0] = p[0];
    memcpy(g_nc_modal.current_position, p, sizeof p);
    double t0 = now_ms();
    view_show_tool_at(p);
    GdiFlush();
    double t1 = now_ms();
    view_show_position_panes(0);
    GdiFlush();
    double t2 = now_ms();
    tool.push_back(t1 - t0);
    panes.push_back(t2 - t1);
  }
  std::vector<double> project, draw;
  for (int k = 0; k < 400; k++) {
    double p[3] = {5.0 + k * 0.1 + g_work.origin_x, mid + g_work.origin_y, 26.0};
    double t0 = now_ms();
    view_project_tool(p);
    double t1 = now_ms();
    view_draw_tool();
    GdiFlush();
    double t2 = now_ms();
    project.push_back(t1 - t0);
    draw.push_back(t2 - t1);
  }
  std::vector<double> memory;
  for (int k = 0; k < 100; k++) {
    double t0 = now_ms();
    view_draw_tool_on(view_back_dc());
    GdiFlush();
    memory.push_back(now_ms() - t0);
  }
  view_render_back_buffer();
  printf("tool picture drawn into the back buffer: %.3f ms\n", median(memory));
  view_end_draw(wnd);
  printf("tool picture: projection %.3f ms, drawing %.3f ms; pending %d x %d\n", median(project), median(draw),
         g_view_pending.max_x - g_view_pending.min_x, g_view_pending.max_y - g_view_pending.min_y);
  printf("tool picture with holder (%d profile points, %d lines): median %.3f ms a step; "
         "position panes %.3f ms\n", g_tool_picture.count, (g_tool_picture.count - 1) * TOOL_RING_POINTS,
         median(tool), median(panes));
}

// Picks on a grid of 633 x 633 nodes drawn in full (400,000 quads): points over the work and
// beside it (a miss walks every quad).
static void time_pick(void) {
  if (!make_grid(633)) return;
  view_update_decimation(0);
  view_project_grid();
  std::vector<double> hit, miss;
  for (int k = 0; k < 200; k++) {
    int32_t i, j;
    double t0 = now_ms();
    view_find_cell_at_point(400 + (k * 37) % 600, 200 + (k * 53) % 500, &i, &j);
    double t1 = now_ms();
    view_find_cell_at_point(VIEW_PANEL_WIDTH + 2, VIEW_PANEL_TOP + 2, &i, &j);
    double t2 = now_ms();
    hit.push_back(t1 - t0);
    miss.push_back(t2 - t1);
  }
  printf("pick on %d quads: median %.3f ms over the work, %.3f ms beside it\n", 632 * 632, median(hit), median(miss));
}

// A quarter arc 1000 mm long at move pitch 0.01 drawn as the block path.
static void time_arc(HWND wnd) {
  make_grid(500);
  g_work.move_pitch = 0.01;
  NcMove* m = &g_nc_move;
  memset(m, 0, sizeof *m);
  double r = 1000.0 / (3.14159265358979 / 2);
  m->kind = NC_ARC_CCW;
  m->exec_start[0] = r;
  m->exec_end[1] = r;
  m->start_radius = m->end_radius = r;
  m->start_vector[0] = 1;
  m->sweep = 3.14159265358979 / 2;
  m->arc_length = 1000.0;
  g_nc_modal.plane_axes[0] = 0, g_nc_modal.plane_axes[1] = 1, g_nc_modal.plane_axes[2] = 2;
  g_nc_modal.rotation_mode = 0;
  view_begin_draw(wnd);
  std::vector<double> t;
  for (int k = 0; k < 20; k++) {
    double t0 = now_ms();
    view_draw_block_path(VIEW_PENS_CUT);
    GdiFlush();
    t.push_back(now_ms() - t0);
  }
  view_end_draw(wnd);
  printf("1000 mm arc at move pitch 0.01 (%d chords for %.0f pixels of arc): median %.3f ms\n",
         view_arc_chord_count(1000.0, 0.01, 1000.0 * g_view.scale), 1000.0 * g_view.scale, median(t));
}

int main(void) {
  view_init_state();
  view_create_gdi_objects(GetModuleHandleA(nullptr));
  HWND wnd = CreateWindowA("STATIC", "view timing", WS_OVERLAPPEDWINDOW, 0, 0, 1300, 1010, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  if (!wnd || !view_create_back_buffer(wnd)) {
    printf("no window or back buffer\n");
    return 1;
  }
  printf("%-10s %-8s %10s %12s %12s %10s\n", "cells", "detail", "quads", "project ms", "render ms", "calls");
  const int32_t sizes[3] = {500, 1000, 2000};
  for (int32_t n : sizes) {
    if (!make_grid(n)) {
      printf("%d: no memory\n", n * n);
      continue;
    }
    view_set_client_size(VIEW_PANEL_WIDTH + 1140, VIEW_PANEL_TOP + 970);
    for (int optimise = 1; optimise >= 0; optimise--) {
      view_update_decimation(optimise);
      std::vector<double> proj, rend;
      int64_t quads = 0, calls = 0;
      for (int rep = 0; rep < (optimise ? 9 : 3); rep++) {
        double t0 = now_ms();
        view_project_grid();
        double t1 = now_ms();
        g_view_render_stats = ViewRenderStats();
        view_render_back_buffer();
        GdiFlush();
        double t2 = now_ms();
        proj.push_back(t1 - t0);
        rend.push_back(t2 - t1);
        quads = g_view_render_stats.quads;
        calls = g_view_render_stats.calls;
      }
      printf("%-10d %-8s %10lld %12.2f %12.2f %10lld\n", n * n, optimise ? "default" : "every", (long long)quads,
             median(proj), median(rend), (long long)calls);
    }
    time_steps(wnd, n, 1);
    if (n == 1000) time_tool(wnd);
    make_grid(n, 0);
    view_set_client_size(VIEW_PANEL_WIDTH + 1140, VIEW_PANEL_TOP + 970);
    time_steps(wnd, n, 0);
  }
  time_pick();
  time_arc(wnd);
  view_delete_gdi_objects();
  DestroyWindow(wnd);
  return 0;
}
#endif
