// cut_fixture.h - a work grid, active tools and step requests for the engine's tests and
// benchmarks (header only, so that the benchmark programs can use it too).
//
// The tools are derived here from their table values with the profile rules of tool activation
// (radii, corner centre, flank, neck and shank, holder steps, clearances), so that a test states
// a tool the way a tool table does.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "cutting/cut.h"
#include "cutting/height_queries.h"
#include "cutting/view_link.h"
#include "definitions/controller.h"
#include "definitions/tools.h"
#include "cutting/worker_buffers.h"
#include "work/work_model.h"

namespace fx {

const double PI = 3.14159265358979323846;

// A flat block of nx x ny nodes at height top, origin (ox, oy).
inline bool make_grid(int nx, int ny, double pitch, double top, int keep_backup = 0,
                      int keep_lines = 1, double ox = 0.0, double oy = 0.0) {
  work_init_model();
  WorkModel& w = g_work;
  w.nx = nx;
  w.ny = ny;
  w.last_ix = nx - 1;
  w.last_iy = ny - 1;
  w.cell_count = (uint32_t)(nx * ny);
  w.pitch = pitch;
  w.move_pitch = pitch;
  w.cell_area = pitch * pitch;
  w.keep_backup = keep_backup;
  w.keep_line_numbers = keep_lines;
  w.share_mode = 0;
  if (!work_alloc_grid(1)) return false;
  w.origin_x = ox;
  w.origin_y = oy;
  w.bottom_z = top - 50.0;
  w.top_z = top;
  w.max_x = ox + (nx - 1) * pitch;
  w.max_y = oy + (ny - 1) * pitch;
  for (uint32_t k = 0; k < w.cell_count; k++) {
    w.heights[k] = (float)top;
    w.attrs[k] = 0;
    if (w.line_numbers) w.line_numbers[k] = 0;
    if (w.screen_points) w.screen_points[k] = w.screen_points[k + w.cell_count] = 0;
  }
  if (keep_backup && w.other_heights) {
    for (uint32_t k = 0; k < w.cell_count; k++) w.other_heights[k] = (float)top;
  }
  w.state = WORK_UNIFORM;
  w.paint_state = PAINT_NONE;
  return true;
}

inline void reset_engine(void) {
  g_cut_settings = CutSettings();
  g_cut_settings.run.rapid_feedrate = 10000.0;
  g_tool_settings = DefToolSettings();
  def_init_controller(&g_controller);
  g_controller.axis_slots[0] = 0;
  g_controller.axis_slots[1] = 1;
  g_controller.axis_slots[2] = 2;
  g_controller.radius_check_paint = 0;
  g_cut_view.project = nullptr;
  g_cut_view.decimation_step = 1;
  g_cut_peak_filter = CutPeakFilter();
  g_cut_stop_cell = CutStopCell();
  g_cut_stop_cell.cell_index = -1;
  g_cut_frame = CutWorkFrame();
  g_cut_result = CutStepResult();
  g_cut_result.direction = CUT_NO_DIRECTION;
  g_cut_result.max_x = g_cut_result.max_y = CUT_RECT_EMPTY_MAX;
  g_cut_result.min_x = g_cut_result.min_y = CUT_RECT_EMPTY_MIN;
  g_cut_contact = CutContactRecord();
  g_cut_contact_tool = -1;
  g_cut_fail_thread_after = 0;
  cut_forget_last_step();
  for (int i = 0; i < 3; i++) g_prev_tool_position[i] = 0.0;
}

struct ToolSpec {
  int kind = TOOL_KIND_BALL;
  double d = 10.0;          // diameter (taper ball: derived from r, side angle)
  double r = 5.0;           // corner radius
  double side_deg = 0.0;
  double height = 20.0;     // cutting height
  double corner_height = 0.0;  // radius mill: depth F
  int length_mode = LENGTH_SIMPLE;
  double stick_out = 40.0;
  double neck_start = 0.0, neck_length = 0.0, neck_angle = 0.0, taper_angle = 0.0;
  double shank_d = 0.0;
  int holder_count = 0;     // ARBOR pairs
  double holder_d[4] = {0, 0, 0, 0};
  double holder_len[4] = {0, 0, 0, 0};
  double pitch = 0.1;       // for the reach radii and clearance
  int pen = 1;
};

inline double reach_of(double rho, double p) { return std::sqrt((rho + p) * (rho + p) + p * p / 4.0); }

// Fills g_active_tool the way activation derives the profile (bottom angle 0).
inline void set_tool(const ToolSpec& s) {
  ActiveTool& t = g_active_tool;
  CutRequiredValues keep = t.required;
  memset(&t, 0, sizeof t);
  t.required = keep;
  t.tool.defined = 1;
  t.tool.kind = s.kind;
  double beta = s.side_deg * PI / 180.0;
  double tb = s.side_deg == 45.0 ? 1.0 : std::tan(beta);
  double d = s.d;
  if (s.kind == TOOL_KIND_TAPER_BALL) d = 2.0 * s.r * (std::cos(beta) + std::sin(beta) * tb - tb);
  double rr = d / 2.0;
  double rc = s.kind == TOOL_KIND_BALL ? rr : std::fabs(s.r);
  t.tool.diameter = (float)d;
  t.tool.corner_radius = (float)(s.kind == TOOL_KIND_BALL ? rr : s.r);
  t.tool.side_angle = (float)s.side_deg;
  t.tool.cutting_height = (float)s.height;
  t.tool.corner_height = (float)s.corner_height;
  if (s.kind == TOOL_KIND_RADIUS) {
    double w = s.r <= s.corner_height ? s.r
                                      : std::sqrt(s.r * s.r - (s.r - s.corner_height) * (s.r - s.corner_height));
    t.tool.corner_offset = (float)(rr - s.r - w);
  }
  t.length.mode = s.length_mode;
  t.length.stick_out = (float)s.stick_out;
  t.length.neck_start = (float)s.neck_start;
  t.length.neck_length = (float)s.neck_length;
  t.length.neck_angle = (float)s.neck_angle;
  t.length.taper_angle = (float)s.taper_angle;
  t.length.shank_diameter = (float)s.shank_d;
  t.pen = s.pen;
  t.pen_code = WORK_PEN_BITS[s.pen];
  g_cut_pen_code = t.pen_code;
  t.number = 1;
  t.cuts = 1;
  t.rc = rc;
  t.bottom_slope = 0.0;
  bool ball_like = s.side_deg == 0.0 && std::fabs(rr - rc) < 0.001;
  double cang = PI / 4.0 + beta / 2.0;
  double rho_b;
  if (s.kind == TOOL_KIND_BALL || s.kind == TOOL_KIND_TAPER_BALL) rho_b = 0.0;
  else if (s.side_deg == 0.0) rho_b = rr - rc;
  else rho_b = rr - rc / std::tan(cang);
  if (ball_like) rho_b = 0.0;
  t.bottom_end_r = rho_b;
  t.corner_centre_r = ball_like ? 0.0 : rho_b;
  t.corner_centre_z = rc;
  if (s.side_deg == 0.0) {
    t.flank_start_r = t.blade_top_r = rr;
    t.flank_slope = 0.0;
    t.flank_offset = t.corner_centre_z;
  } else {
    t.flank_slope = 1.0 / tb;
    t.flank_offset = -t.flank_slope * rr;
    t.flank_start_r = rr + rc * std::sin(beta) / std::tan(cang);
    t.blade_top_r = rr + s.height * tb;
  }
  t.rc2 = rc * rc;
  t.bottom_end_r2 = t.bottom_end_r * t.bottom_end_r;
  t.flank_start_r2 = t.flank_start_r * t.flank_start_r;
  t.blade_top_r2 = t.blade_top_r * t.blade_top_r;
  if (s.kind == TOOL_KIND_RADIUS) t.radius_inner_r2 = (double)t.tool.corner_offset * t.tool.corner_offset;
  t.holder_z[0] = s.stick_out;
  double rs = s.shank_d / 2.0;
  t.shank_r = t.blade_top_r;
  if (s.length_mode == LENGTH_STEP2 && rs > t.blade_top_r) {
    t.shank_r = rs;
    t.taper_slope = s.neck_length / (rs - t.blade_top_r);
  }
  if (s.length_mode == LENGTH_STEP3) {
    t.neck_r = t.blade_top_r;
    if (rs > t.blade_top_r) {
      t.shank_r = rs;
      t.taper_slope = 1.0 / std::tan(s.taper_angle * PI / 180.0);
      if (s.neck_angle == 0.0) {
        t.neck_slope = DBL_MAX;
      } else {
        t.neck_slope = 1.0 / std::tan(s.neck_angle * PI / 180.0);
        t.neck_r = t.blade_top_r + s.neck_length / t.neck_slope;
      }
    }
    t.neck_top_z = s.neck_length + (t.shank_r - t.neck_r) * t.taper_slope;
  }
  t.shank_r2 = t.shank_r * t.shank_r;
  t.neck_r2 = t.neck_r * t.neck_r;
  double p = s.pitch;
  double margin = g_tool_settings.optimise_output_run
                      ? std::sqrt((t.blade_top_r + p) * (t.blade_top_r + p) + p * p / 4.0) - t.blade_top_r
                      : 0.0;
  t.tool_clearance = margin;
  g_tool_clearance_margin = margin;
  t.blade_clear_r = t.blade_top_r + margin;
  if (s.length_mode != LENGTH_NONE) {
    t.reach_blade_r = reach_of(t.blade_top_r, p);
    t.blade_reach_margin = t.reach_blade_r - t.blade_top_r;
    t.reach_neck_r = t.reach_blade_r;
    t.neck_reach_margin = t.blade_reach_margin;
    t.reach_shank_r = reach_of(t.shank_r, p);
    if (s.length_mode == LENGTH_STEP3) {
      t.reach_neck_r = reach_of(t.neck_r, p);
      t.neck_reach_margin = t.reach_neck_r - t.neck_r;
    }
    t.reach_blade_r2 = t.reach_blade_r * t.reach_blade_r;
    t.reach_neck_r2 = t.reach_neck_r * t.reach_neck_r;
    t.reach_shank_r2 = t.reach_shank_r * t.reach_shank_r;
  }
  if (s.holder_count > 0) {
    t.arbor.defined = 1;
    t.arbor.form = ARBOR_PAIRS;
    t.arbor.count = s.holder_count;
    t.holder_r[0] = t.shank_r;
    for (int i = 1; i <= s.holder_count; i++) {
      t.arbor.diameters[i - 1] = (float)s.holder_d[i - 1];
      t.arbor.lengths[i - 1] = (float)s.holder_len[i - 1];
      t.holder_z[i] = t.holder_z[i - 1] + s.holder_len[i - 1];
      t.holder_r[i] = std::fmax(s.holder_d[i - 1] / 2.0, t.holder_r[i - 1]);
    }
    t.holder_max_r = t.holder_r[s.holder_count];
    t.holder_top_z = t.holder_z[s.holder_count];
  } else {
    t.holder_max_r = t.shank_r;
    t.holder_top_z = s.stick_out;
  }
  for (int i = 0; i < HOLDER_STEPS; i++) t.holder_r2[i] = t.holder_r[i] * t.holder_r[i];
  t.holder_max_r2 = t.holder_max_r * t.holder_max_r;
}

// The kinds of run whose steps the tests make, and what each means for a step as the runs say
// it: a real run draws every step, a skip run every move, a result run once at its end.
enum RunKind { REAL_RUN = 1, SKIP_RUN = 2, RESULT_RUN = 3 };

// A request for the step that ends at pos, from g_prev_tool_position; step_index counts the
// steps of the move from 1.
inline CutStepRequest request(const double* pos, int kind = CUT_MOVE_LINEAR, int run = RESULT_RUN,
                              int step_index = 1) {
  const WorkModel& w = g_work;
  CutStepRequest r;
  memset(&r, 0, sizeof r);
  r.heights = w.heights;
  r.attributes = w.attrs;
  r.lines = w.line_numbers;
  r.nx = w.nx;
  r.ny = w.ny;
  r.last_ix = w.nx - 1;
  r.last_iy = w.ny - 1;
  r.pitch = w.pitch;
  r.cell_area = w.cell_area;
  r.fresh_rectangle = run == REAL_RUN || (run == SKIP_RUN && step_index == 1);
  r.follow_view = run != RESULT_RUN;
  r.dx = pos[0] - g_prev_tool_position[0];
  r.dy = pos[1] - g_prev_tool_position[1];
  r.dz = pos[2] - g_prev_tool_position[2];
  for (int i = 0; i < 3; i++) r.position[i] = pos[i];
  r.move_kind = kind;
  r.feed = 1000.0;
  r.plane = 17;
  r.executed_line = 7;
  r.lines_read = 9;
  r.settings = g_cut_settings.run;
  return r;
}

// One step as the runs make it: the step, then the model's state it reports.
inline int step(const CutStepRequest* r) {
  int rc = cut_step(r);
  if (g_cut_result.work_state == WORK_MODIFIED) work_set_modified();
  return rc;
}

// Steps from the previous position to (x, y, z) at the grid's move pitch, each step cut;
// after_step (if given) sees every step's result. tmpl gives the line, offset and feed fields.
template <class F>
inline void move_to(double x, double y, double z, int kind, F after_step, CutStepRequest tmpl,
                    int run = RESULT_RUN) {
  double from[3] = {g_prev_tool_position[0], g_prev_tool_position[1], g_prev_tool_position[2]};
  double dx = x - from[0], dy = y - from[1], dz = z - from[2];
  double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  int n = (int)std::ceil(len / g_work.move_pitch);
  if (n < 1) n = 1;
  for (int k = 1; k <= n; k++) {
    double pos[3] = {from[0] + dx * k / n, from[1] + dy * k / n, from[2] + dz * k / n};
    if (k == n) pos[0] = x, pos[1] = y, pos[2] = z;
    CutStepRequest r = request(pos, kind, run, k);
    r.executed_line = tmpl.executed_line;
    r.lines_read = tmpl.lines_read;
    r.nc_level = tmpl.nc_level;
    r.read_ahead_line = tmpl.read_ahead_line;
    r.block_stop = tmpl.block_stop;
    for (int i = 0; i < 3; i++) r.work_offset[i] = tmpl.work_offset[i];
    r.feed = tmpl.feed;
    r.plane = tmpl.plane ? tmpl.plane : 17;
    r.chained = tmpl.chained;
    step(&r);
    after_step(r);
    for (int i = 0; i < 3; i++) g_prev_tool_position[i] = pos[i];
  }
}

inline void move_to(double x, double y, double z, int kind = CUT_MOVE_LINEAR) {
  CutStepRequest t = request(g_prev_tool_position, kind);
  t.feed = 1000.0;
  move_to(x, y, z, kind, [](const CutStepRequest&) {}, t);
}

inline void place(double x, double y, double z) {
  g_prev_tool_position[0] = x;
  g_prev_tool_position[1] = y;
  g_prev_tool_position[2] = z;
}

// Volume the grid lost against a flat top, with the kernels' edge and corner weights.
inline double grid_loss(double top) {
  const WorkModel& w = g_work;
  double v = 0.0;
  for (int iy = 0; iy < w.ny; iy++) {
    for (int ix = 0; ix < w.nx; ix++) {
      double wt = w.cell_area;
      if (iy == 0 || iy == w.ny - 1) wt *= 0.5;
      if (ix == 0 || ix == w.nx - 1) wt *= 0.5;
      v += ((double)(float)top - (double)w.heights[iy * w.nx + ix]) * wt;
    }
  }
  return v;
}

// A fixed parallel projection, enough to see that screen points and the rectangle follow cuts.
inline void project(double x, double y, double z, int16_t* sx, int16_t* sy) {
  *sx = (int16_t)std::lround(x * 8.0);
  *sy = (int16_t)std::lround(400.0 - y * 8.0 - z * 4.0);
}

// Pool set-up for a threadnc slice count (0: no pool).
inline void start_pool(int slices) {
  cut_free_worker_buffers();
  g_cut_settings.slices = slices;
  cut_alloc_worker_buffers(slices, 0);
  cut_start_pool();
}

inline void stop_pool(void) {
  cut_stop_pool();
  cut_free_worker_buffers();
}

}  // namespace fx
