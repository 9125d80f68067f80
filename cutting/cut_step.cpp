// cut_step.cpp - one interpolation step: reset, tip, reach, cell square, slicing, merge.
//
// The rows F..L of the cell square are split into n chunks of consecutive rows (a few per slice
// of the pool, chunk k from F + rows k / n); the caller and the workers take the chunks in turn
// (cut_pool.cpp), each into its own partial record, and the caller merges the partials in chunk
// order (cut_internal.h says how), so the result does not depend on where the chunks end or who
// cut them. Uneven work across the rows (rows through the tool's middle lower many cells, rows
// at its rim only look at them) evens out because a thread that is done takes the next chunk.
// Without a pool, and in the measuring arbor mode, whose running values depend on the order of
// the cells, one slice takes every row on the calling thread.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "cutting/cut_internal.h"
#include "cutting/cut_pool_internal.h"
#include "cutting/height_queries.h"
#include "cutting/view_link.h"
#include "definitions/controller.h"

namespace {

int32_t g_first_row, g_last_row;  // rows of the step in progress
// Chunks of the step in progress when the pool cuts it (0: one slice on the calling thread).
int32_t s_chunk_count;
int32_t s_chunk_first[CUT_MAX_SLICES], s_chunk_last[CUT_MAX_SLICES];

int finite3(const double* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

int request_valid(const CutStepRequest* rq) {
  if (!rq || !rq->heights || !rq->attributes) return 0;
  if (rq->nx < 1 || rq->ny < 1) return 0;
  if (rq->last_ix != rq->nx - 1 || rq->last_iy != rq->ny - 1) return 0;
  if (!(rq->pitch > 0.0) || !std::isfinite(rq->pitch)) return 0;
  if (!std::isfinite(rq->cell_area)) return 0;
  if (!std::isfinite(rq->dx) || !std::isfinite(rq->dy) || !std::isfinite(rq->dz)) return 0;
  return finite3(rq->position) && finite3(rq->work_offset) && finite3(g_prev_tool_position);
}

int32_t sweep_axis_of(const CutStepRequest* rq) {
  if (rq->move_kind != CUT_MOVE_RAPID && rq->move_kind != CUT_MOVE_LINEAR) return CUT_SWEEP_NONE;
  if (rq->dz != 0.0 || std::abs(rq->plane) != 17) return CUT_SWEEP_NONE;
  if (rq->dx == 0.0) {
    if (rq->dy > 0.0) return CUT_SWEEP_POS_Y;
    if (rq->dy < 0.0) return CUT_SWEEP_NEG_Y;
    return CUT_SWEEP_NONE;
  }
  if (rq->dy != 0.0) return CUT_SWEEP_NONE;
  return rq->dx > 0.0 ? CUT_SWEEP_POS_X : CUT_SWEEP_NEG_X;
}

void reset_result(const CutStepRequest* rq) {
  CutStepResult& r = g_cut_result;
  r.volume = 0.0;
  r.torque = 0.0;
  g_cut_contact.min_distance = 100000.0;
  g_cut_contact.max_distance = 0.0;
  r.direction = CUT_NO_DIRECTION;
  r.hit_arbor = r.hit_taper = r.over_length = r.over_chip = r.hit_attachment = 0;
  r.cut = r.contact = 0;
  r.work_state = 0;
  if (rq->fresh_rectangle) {
    r.max_x = r.max_y = CUT_RECT_EMPTY_MAX;
    r.min_x = r.min_y = CUT_RECT_EMPTY_MIN;
  }
}

int load_limit_on(void) {
  int n = g_active_tool.number;
  if (!g_tool_table.load_limits || n < 0 || n > g_tool_table.max_magazine) return 0;
  return g_tool_table.load_limits[n].mode != LOAD_LIMIT_NONE;
}


// Half-width of the cell square: the widest tool part that can reach below the work top.
double reach_radius(double tip_z, int contact) {
  const ActiveTool& t = g_active_tool;
  int mode = g_cut_kernel_step.run.arbor_mode;
  double top = g_work.top_z;
  if (mode != ARBOR_CHECK_OFF) {
    double lift = mode == ARBOR_CHECK_COMPUTE ? t.required.required_protrusion - t.holder_z[0] : 0.0;
    if (t.attachment_on) {
      int n = t.attachment.step_count < ATTACH_STEPS - 1 ? t.attachment.step_count : ATTACH_STEPS - 1;
      for (int i = n - 1; i >= 0; i--)
        if (tip_z + lift + t.attach_z[i] < top) return t.attach_r[i + 1];
    }
    if (t.arbor.defined) {
      int n = t.arbor.count < ARBOR_MAX_SECTIONS ? t.arbor.count : ARBOR_MAX_SECTIONS;
      for (int i = n; i >= 1; i--) {
        if (!(tip_z + lift + t.holder_z[i - 1] < top)) continue;
        if (t.arbor.form == ARBOR_TRIPLES && t.arbor.taper_flags[i - 1]) return t.holder_r[i + 1];
        return t.holder_r[i];
      }
    }
  }
  // Within the contact check every cell up to the clearance-widened radius is tested, so the
  // square covers reach_radius whenever the check is on.
  if (mode == ARBOR_CHECK_OFF) return contact ? t.blade_clear_r : t.blade_top_r;
  if (contact && t.blade_clear_r > t.shank_r) return t.blade_clear_r;
  return t.shank_r;
}

// Bounds a double index to the int range before converting.
int32_t to_index(double v) {
  if (!(v > -1073741824.0)) return -1073741824;
  if (v > 1073741824.0) return 1073741824;
  return (int32_t)v;
}

// ---- the previous step ----
//
// A step leaves every cell of its square that its surface reaches at or below that surface. The
// next step on the same layers with the same tool can lower such a cell only where its own
// surface lies lower, so it leaves out, row by row, the cells where it provably does not:
//
//   q1 = squared distance to this tip, q0 = to the previous one, dz = this tip Z minus that one.
//   Any tool, dz >= 0: q1 >= q0 means this surface is not below the previous one, since the
//     surface never falls outward (the rule the kernel's dismissal of cells already rests on).
//   A ball (one sphere of radius rc up to the blade top): its height over the tip rises at least
//     (q1 - q0) / (2 rc) between the two distances, so q1 - q0 >= 2 rc (eps - dz) leaves this
//     surface at least eps above the previous one, eps covering the rounding of both to float.
//
// The left-out cells form one interval of each row (the previous disc cut by a half-plane), so
// the kernel visits the rest of the row in its usual order: the same cells are lowered in the
// same order, and every result is the one the whole footprint gives, bit for bit. Tips are
// grid coordinates; every bound carries a margin for the rounding of the kernel's distances.
struct StepTrace {
  int32_t valid;
  float* heights;
  CellAttr* attributes;
  int32_t* lines;
  int32_t nx, ny;
  double pitch;
  double tip[3];
  double reach2;  // squared radius of the previous surface's cut zone
  int32_t first_row, last_row, first_column, last_column;
  unsigned char tool[offsetof(ActiveTool, required)];  // the tool as it cut (running values aside)
};
StepTrace s_trace;

// 1 when the step prepared in g_cut_kernel_step touches only cells within the blade radius and
// nothing but lowered cells: no contact check, no arbor check (whose zones reach further and
// whose measuring mode reads cells it does not lower).
int step_traceable(void) {
  const CutKernelStep& s = g_cut_kernel_step;
  return !s.contact_check && s.run.arbor_mode == ARBOR_CHECK_OFF;
}

// 1 when the active tool's cut zone is one sphere of radius rc (a ball end mill).
int sphere_tool(void) {
  const ActiveTool& t = g_active_tool;
  return g_cut_kernel_step.ball_corner && t.bottom_end_r2 <= 0.0 && t.bottom_slope == 0.0 &&
         t.flank_start_r2 >= t.blade_top_r2 && t.rc2 >= t.blade_top_r2 && t.rc > 0.0;
}

void record_trace(void) {
  StepTrace& r = s_trace;
  const CutKernelStep& s = g_cut_kernel_step;
  const CutTarget& g = g_cut_target;
  if (!step_traceable()) {
    r.valid = 0;
    return;
  }
  r.heights = g.heights;
  r.attributes = g.attributes;
  r.lines = g.lines;
  r.nx = g.nx;
  r.ny = g.ny;
  r.pitch = s.pitch;
  for (int i = 0; i < 3; i++) r.tip[i] = s.tip[i];
  r.reach2 = g_active_tool.blade_top_r2;
  r.first_row = g_first_row;
  r.last_row = g_last_row;
  r.first_column = s.first_column;
  r.last_column = s.last_column;
  memcpy(r.tool, &g_active_tool, sizeof r.tool);
  r.valid = 1;
}

// The skip fields of the prepared step: on when the request follows the traced step directly on
// the same layers, with the same tool, and the bounds above hold.
void set_skip(const CutStepRequest* rq) {
  CutKernelStep& s = g_cut_kernel_step;
  const StepTrace& r = s_trace;
  const CutTarget& g = g_cut_target;
  const ActiveTool& t = g_active_tool;
  s.skip_on = 0;
  if (!rq->chained || !r.valid || !step_traceable() || s.sweep_axis != CUT_SWEEP_NONE) return;
  if (r.heights != g.heights || r.attributes != g.attributes || r.lines != g.lines ||
      r.nx != g.nx || r.ny != g.ny || r.pitch != s.pitch)
    return;
  if (memcmp(r.tool, &t, sizeof r.tool) != 0) return;
  double dz = s.tip[2] - r.tip[2];
  // Rounding of the kernel's squared distances: a few units in the last place of the cell and
  // tip coordinates, times the distances.
  double reach = t.blade_top_r;
  double extent = (double)(g.nx > g.ny ? g.nx : g.ny) * s.pitch + std::fabs(s.tip[0]) +
                  std::fabs(s.tip[1]) + std::fabs(r.tip[0]) + std::fabs(r.tip[1]);
  double dq = 1e-9 * (1.0 + reach * reach) + 1e-14 * reach * (extent + reach);
  double threshold;
  if (sphere_tool()) {
    double z = std::fmax(std::fabs(s.tip[2]), std::fabs(r.tip[2])) + std::fabs(t.corner_centre_z) + t.rc;
    double eps = 4.0 * FLT_EPSILON * z + 1e-7 * (1.0 + t.rc);
    threshold = std::fmax(0.0, 2.0 * t.rc * (eps - dz)) + 2.0 * dq;
  } else if (dz >= 0.0) {
    threshold = 2.0 * dq;
  } else {
    return;  // a flat bottom that goes down lowers everything under it
  }
  s.skip_tip[0] = r.tip[0];
  s.skip_tip[1] = r.tip[1];
  s.skip_r2 = r.reach2 - 2.0 * dq;
  s.skip_threshold = threshold;
  s.skip_first_row = r.first_row;
  s.skip_last_row = r.last_row;
  s.skip_first_column = r.first_column;
  s.skip_last_column = r.last_column;
  s.skip_on = s.skip_r2 > 0.0;
}

}  // namespace

void cut_grid_axis_slots(int32_t* out) {
  const int32_t* s = g_controller.axis_slots;
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 3; i++) {
    if (s[i] < 0 || s[i] > 2 || seen[s[i]]) {
      out[0] = 0, out[1] = 1, out[2] = 2;
      return;
    }
    seen[s[i]] = 1;
  }
  for (int i = 0; i < 3; i++) out[i] = s[i];
}

void cut_set_target(float* heights, CellAttr* attributes, int32_t* lines, int32_t nx, int32_t ny,
                    int32_t last_ix, int32_t last_iy, double cell_area) {
  CutTarget& g = g_cut_target;
  g.cell_area = cell_area;
  g.heights = heights;
  g.attributes = attributes;
  g.lines = lines;
  g.nx = nx;
  g.ny = ny;
  g.last_ix = last_ix;
  g.last_iy = last_iy;
}

int cut_tool_cell_range(const double* tip, double reach, double pitch, int32_t nx, int32_t ny,
                        int32_t sweep_axis, double dx, double dy, int32_t* first_column,
                        int32_t* last_column, int32_t* first_row, int32_t* last_row) {
  double x = tip[0], y = tip[1];
  double v = std::ceil((sweep_axis == CUT_SWEEP_POS_X ? x - dx : x - reach) / pitch);
  *first_column = to_index(v);
  if (!(v < (double)nx)) return 0;
  v = std::trunc((sweep_axis == CUT_SWEEP_NEG_X ? x - dx : x + reach) / pitch);
  *last_column = to_index(v);
  if (!(v >= 0.0)) return 0;
  v = std::ceil((sweep_axis == CUT_SWEEP_POS_Y ? y - dy : y - reach) / pitch);
  *first_row = to_index(v);
  if (!(v < (double)ny)) return 0;
  v = std::trunc((sweep_axis == CUT_SWEEP_NEG_Y ? y - dy : y + reach) / pitch);
  *last_row = to_index(v);
  if (!(v >= 0.0)) return 0;
  return 1;
}

void cut_set_step(int32_t left_present, int32_t right_present,
                  int32_t first_column, int32_t last_column, int32_t centre_column,
                  int32_t centre_column1, int32_t contact_check, const double* tip,
                  double corner_centre_z, int32_t sweep_axis, float blade_top_z) {
  CutKernelStep& s = g_cut_kernel_step;
  for (int i = 0; i < 3; i++) s.tip[i] = tip[i];
  s.corner_centre_z = corner_centre_z;
  s.blade_top_z = blade_top_z;
  s.sweep_axis = sweep_axis;
  s.left_present = left_present;
  s.right_present = right_present;
  s.first_column = first_column;
  s.last_column = last_column;
  s.centre_column = centre_column;
  s.centre_column1 = centre_column1;
  s.contact_check = contact_check;
  s.skip_on = 0;
}

// The per-step switches the cell loop reads.
void cut_set_step_rules(const CutStepRequest* rq) {
  CutKernelStep& s = g_cut_kernel_step;
  for (int i = 0; i < 3; i++) s.position[i] = rq->position[i];
  s.pitch = rq->pitch;
  s.step_dx = rq->dx;
  s.step_dy = rq->dy;
  s.motion_x = rq->position[0] - g_prev_tool_position[0];
  s.motion_y = rq->position[1] - g_prev_tool_position[1];
  s.vertical = rq->position[0] == g_prev_tool_position[0] && rq->position[1] == g_prev_tool_position[1];
  int32_t line = rq->nc_level > 0 ? rq->lines_read : rq->executed_line;
  s.line_value = rq->read_ahead_line == 1 ? -line : line;
  s.keep_lines = g_cut_target.lines != nullptr;
  s.paint_neighbours = rq->block_stop && g_controller.radius_check_paint;
  s.rapid_marks = s.run.rapid_mode != RAPID_CHECK_OFF &&
                  (rq->move_kind == CUT_MOVE_RAPID || !(rq->feed < s.run.rapid_feedrate));
  s.optimise = g_tool_settings.optimise_output_run != 0;
  s.high_speed = g_tool_settings.high_speed_run != 0;
  s.accumulate = s.optimise || load_limit_on();
  s.torque = s.accumulate && s.run.torque;
  s.batch = s.run.batch != 0;
  s.reproject = !s.batch && rq->follow_view && g_cut_view.project &&
                g_work.screen_points && g_cut_target.heights == g_work.heights &&
                (uint64_t)g_cut_target.nx * (uint64_t)g_cut_target.ny == g_work.cell_count;
  s.stop_index = s.batch ? -1 : g_cut_stop_cell.cell_index;
  s.ball_corner = g_active_tool.corner_centre_r == 0.0 && g_active_tool.tool.corner_radius >= 0.0f;
}

void cut_step_tip(const CutStepRequest* rq, double* tip) {
  int32_t slot[3];
  cut_grid_axis_slots(slot);
  double rel[3] = {rq->position[0] - g_work.origin_x, rq->position[1] - g_work.origin_y,
                   rq->position[2]};
  for (int i = 0; i < 3; i++) tip[i] = 0.0;
  for (int i = 0; i < 3; i++) tip[slot[i]] = rel[slot[i]] + rq->work_offset[slot[i]];
  tip[slot[2]] -= g_active_tool.shift;
}

int cut_prepare_step(const CutStepRequest* rq, int32_t sweep_axis) {
  const ActiveTool& t = g_active_tool;
  double tip[3];
  cut_step_tip(rq, tip);
  float blade_top = g_cut_kernel_step.run.length_mode != LIMIT_CHECK_OFF ? (float)(tip[2] + t.tool.cutting_height) : 0.0f;
  if (tip[2] > g_work.top_z) return 0;
  int rapid = rq->move_kind == CUT_MOVE_RAPID;
  int contact = g_tool_settings.optimise_output_run ||
                (rapid && !g_tool_settings.high_speed_run &&
                 g_tool_settings.tool_clearance_mode != TOOL_CLEARANCE_NO);
  double reach = reach_radius(tip[2], contact);
  // A one-axis step leaves out the cells behind the previous tip: a tool whose surface never
  // falls outward cut them as low at the step before. A radius mill's ring stands below its
  // recessed centre, so its ring lowers cells the centre passed over: its step covers the
  // whole reach.
  int32_t range_sweep = t.tool.kind == TOOL_KIND_RADIUS ? (int32_t)CUT_SWEEP_NONE : sweep_axis;
  int32_t c0, c1, r0, r1;
  if (!cut_tool_cell_range(tip, reach, rq->pitch, rq->nx, rq->ny, range_sweep, rq->dx, rq->dy, &c0,
                           &c1, &r0, &r1))
    return 0;
  if (c0 < 0) c0 = 0;
  if (r0 < 0) r0 = 0;
  if (c1 >= rq->nx) c1 = rq->nx - 1;
  if (r1 >= rq->ny) r1 = rq->ny - 1;
  double cx = std::trunc(tip[0] / rq->pitch);
  int32_t c = to_index(cx);
  int32_t cc1 = c + 1;
  int left = c >= 0, right = cc1 <= rq->nx - 1;
  if (left && c > rq->nx - 1) c = rq->nx - 1;
  if (right && cc1 < 0) cc1 = 0;
  cut_set_step(left, right, c0, c1, c, cc1, contact, tip, tip[2] + t.corner_centre_z,
               sweep_axis, blade_top);
  cut_set_step_rules(rq);
  g_first_row = r0;
  g_last_row = r1;
  return 1;
}

int32_t cut_step_first_row(void) { return g_first_row; }
void cut_forget_last_step(void) { s_trace.valid = 0; }
int32_t cut_step_last_row(void) { return g_last_row; }

void cut_reset_partial(CutSlicePartial* p, int32_t first, int32_t last, int32_t pooled) {
  CutMarkRow below = p->below, above = p->above, first_cut = p->first_cut;
  memset(p, 0, sizeof *p);
  p->below = below;
  p->above = above;
  p->first_cut = first_cut;
  p->first = first;
  p->last = last;
  p->pooled = pooled;
  p->direction = CUT_NO_DIRECTION;
  p->last_direction = CUT_NO_DIRECTION;
  p->max_x = p->max_y = CUT_RECT_EMPTY_MAX;
  p->min_x = p->min_y = CUT_RECT_EMPTY_MIN;
  p->required_blade_length = g_active_tool.required.required_blade_length;
  p->required_tip_width = g_active_tool.required.required_tip_width;
}

int cut_ensure_scratch(int32_t slices) {
  CutScratch& s = g_cut_scratch;
  // Mark rows serve rows (nx cells) and, for the sweep's column chunks, columns (ny cells).
  int32_t ny = g_cut_target.ny, nx = g_cut_target.nx > ny ? g_cut_target.nx : ny;
  if (s.rows < ny) {
    double* v = static_cast<double*>(realloc(s.row_volume, sizeof(double) * (size_t)ny));
    if (!v) return 0;
    s.row_volume = v;
    double* q = static_cast<double*>(realloc(s.row_torque, sizeof(double) * (size_t)ny));
    if (!q) return 0;
    s.row_torque = q;
    s.rows = ny;
  }
  if (s.mark_nx < nx || s.mark_slices < slices) {
    int32_t wide = s.mark_nx > nx ? s.mark_nx : nx;
    int32_t many = s.mark_slices > slices ? s.mark_slices : slices;
    uint8_t* b = static_cast<uint8_t*>(calloc((size_t)many * 3u, (size_t)wide));
    if (!b) return 0;
    free(s.mark_bytes);
    s.mark_bytes = b;
    s.mark_nx = wide;
    s.mark_slices = many;
    for (int32_t k = 0; k < many; k++) {
      CutSlicePartial* p = &g_cut_partials[k];
      uint8_t* base = b + (size_t)k * 3u * (size_t)wide;
      p->below.cells = base;
      p->above.cells = base + wide;
      p->first_cut.cells = base + 2 * (size_t)wide;
      p->below.lo = p->above.lo = p->first_cut.lo = wide;
      p->below.hi = p->above.hi = p->first_cut.hi = -1;
    }
  }
  return 1;
}

static void clear_mark_row(CutMarkRow* m) {
  if (m->lo <= m->hi) memset(m->cells + m->lo, 0, (size_t)(m->hi - m->lo + 1));
  m->lo = g_cut_scratch.mark_nx;
  m->hi = -1;
}

// Marks of line `line`: a row, or with by_columns a column (the mark bytes then run by row).
static void apply_marks(CutMarkRow* m, int32_t line, const CutMarkRow* owner_cuts, int32_t by_columns) {
  const CutTarget& g = g_cut_target;
  if (m->lo > m->hi || line < 0 || line > (by_columns ? g.last_ix : g.last_iy)) return;
  size_t base = by_columns ? (size_t)line : (size_t)line * (size_t)g.nx;
  size_t stride = by_columns ? (size_t)g.nx : 1;
  for (int32_t k = m->lo; k <= m->hi; k++) {
    if (!m->cells[k]) continue;
    if (owner_cuts && owner_cuts->cells[k]) continue;
    g.attributes[base + (size_t)k * stride] |= CELL_PAINTED;
  }
}

static void merge_marks(CutSlicePartial* const* parts, int32_t count) {
  for (int32_t k = 0; k < count; k++) {
    CutSlicePartial* p = parts[k];
    if (!p->pooled || p->first > p->last) continue;
    apply_marks(&p->below, p->first - 1, nullptr, p->by_columns);
    const CutMarkRow* owner = nullptr;
    for (int32_t j = k + 1; j < count; j++) {
      if (parts[j]->first <= parts[j]->last) {
        owner = &parts[j]->first_cut;
        break;
      }
    }
    apply_marks(&p->above, p->last + 1, owner, p->by_columns);
  }
  for (int32_t k = 0; k < count; k++) {
    if (!parts[k]->pooled) continue;
    clear_mark_row(&parts[k]->below);
    clear_mark_row(&parts[k]->above);
    clear_mark_row(&parts[k]->first_cut);
  }
}

void cut_merge_partials(CutSlicePartial* const* parts, int32_t count) {
  CutStepResult& r = g_cut_result;
  if (count == 1) {
    r.volume += parts[0]->volume_sum;
    r.torque += parts[0]->torque_sum;
  } else {
    for (int32_t iy = g_first_row; iy <= g_last_row; iy++) {
      r.volume += g_cut_scratch.row_volume[iy];
      r.torque += g_cut_scratch.row_torque[iy];
    }
  }
  cut_merge_partial_records(parts, count);
}

void cut_merge_partial_records(CutSlicePartial* const* parts, int32_t count) {
  CutStepResult& r = g_cut_result;
  CutContactRecord& c = g_cut_contact;
  CutRequiredValues& req = g_active_tool.required;
  for (int32_t k = 0; k < count; k++) {
    const CutSlicePartial* p = parts[k];
    r.hit_arbor |= p->hit_arbor;
    r.hit_taper |= p->hit_taper;
    r.over_length |= p->over_length;
    r.over_chip |= p->over_chip;
    r.hit_attachment |= p->hit_attachment;
    r.cut |= p->cut;
    if (p->contact) r.contact = p->contact;
    r.direction = cut_summary_direction(r.direction, p->direction);
    if (p->last_direction >= 0) r.last_direction = p->last_direction;
    if (p->max_x > r.max_x) r.max_x = p->max_x;
    if (p->max_y > r.max_y) r.max_y = p->max_y;
    if (p->min_x < r.min_x) r.min_x = p->min_x;
    if (p->min_y < r.min_y) r.min_y = p->min_y;
    if (p->contact_seen) {
      g_cut_contact_tool = g_active_tool.number;
      if (p->min_distance < c.min_distance) {
        c.min_distance = p->min_distance;
        c.min_height = p->min_height;
      }
      if (p->max_distance > c.max_distance) {
        c.max_distance = p->max_distance;
        c.max_height = p->max_height;
      }
      for (int i = 0; i < 3; i++) c.position[i] = g_cut_kernel_step.position[i];
    }
    if (p->stop_hit) {
      r.stop_hit = 1;
      g_cut_stop_cell.hit = 1;
    }
    if (p->check_state) g_work.paint_state = PAINT_MIXED;
    if (p->required_blade_length > req.required_blade_length)
      req.required_blade_length = p->required_blade_length;
    if (p->required_tip_width > req.required_tip_width) req.required_tip_width = p->required_tip_width;
  }
  merge_marks(parts, count);
}

// Cuts rows first..last of the prepared step on the calling thread, as one slice.
static void cut_single(void) {
  CutSlicePartial* p = &g_cut_partials[CUT_MAX_SLICES];
  s_chunk_count = 0;
  cut_reset_partial(p, 0, g_cut_target.last_iy, 0);
  g_cut_single_slice.first_row = g_first_row;
  g_cut_single_slice.last_row = g_last_row;
  g_cut_single_slice.worker = 0;
  cut_run_slice(&g_cut_single_slice);
  CutSlicePartial* parts[1] = {p};
  cut_merge_partials(parts, 1);
}

// Chunks of a step: two per slice, so that whoever is free can take over part of a late
// thread's rows, but at least CHUNK_MIN_ROWS rows each: every chunk costs a partial record, a
// merge and a claim, which on the small steps of a fine grid outweigh a few rows of cutting.
enum { CHUNK_MIN_ROWS = 8 };

int32_t cut_chunk_count(int32_t slices, int32_t rows) {
  int32_t n = slices * CUT_CHUNKS_PER_SLICE;
  if (n > rows / CHUNK_MIN_ROWS) n = rows / CHUNK_MIN_ROWS;
  if (n > CUT_MAX_SLICES) n = CUT_MAX_SLICES;
  return n < 1 ? 1 : n;
}

void cut_run_chunk(int32_t chunk) {
  CutSlicePartial* p = &g_cut_partials[chunk];
  cut_reset_partial(p, s_chunk_first[chunk], s_chunk_last[chunk], 1);
  cut_rows(s_chunk_first[chunk], s_chunk_last[chunk], p);
}

// Rows F..L in n chunks of equal row counts, cut by the pool, merged in chunk (row) order.
static void cut_chunked(int32_t n) {
  CutSlicePartial* parts[CUT_MAX_SLICES];
  int32_t f = g_first_row, l = g_last_row, rows = l - f + 1;
  for (int32_t k = 0; k < n; k++) {
    s_chunk_first[k] = f + (int32_t)((int64_t)rows * k / n);
    s_chunk_last[k] = f + (int32_t)((int64_t)rows * (k + 1) / n) - 1;
    parts[k] = &g_cut_partials[k];
  }
  s_chunk_count = n;
  int64_t columns = g_cut_kernel_step.last_column - g_cut_kernel_step.first_column + 1;
  cut_pool_run_chunks(n, cut_run_chunk, (int64_t)rows * (columns > 0 ? columns : 0));
  cut_merge_partials(parts, n);
}

int32_t cut_step_chunk_count(void) { return s_chunk_count; }
int32_t cut_step_chunk_first_row(int32_t k) { return s_chunk_first[k]; }
int32_t cut_step_chunk_last_row(int32_t k) { return s_chunk_last[k]; }

CutResultCode cut_step(const CutStepRequest* rq) {
  if (!rq) return CUT_BAD_REQUEST;
  int32_t sweep = sweep_axis_of(rq);
  reset_result(rq);
  if (!request_valid(rq)) {
    s_trace.valid = 0;
    return CUT_BAD_REQUEST;
  }
  for (int i = 0; i < 3; i++) g_cut_frame.work_offset[i] = rq->work_offset[i];
  g_cut_frame.path_run = 0;
  g_cut_kernel_step.run = rq->settings;
  cut_set_target(rq->heights, rq->attributes, rq->lines, rq->nx, rq->ny, rq->last_ix, rq->last_iy,
                 rq->cell_area);
  if (!g_active_tool.cuts) return CUT_TOOL_UNUSABLE;
  CutResultCode rc;
  if (g_active_tool.tool.kind == TOOL_KIND_KEGAKI) {
    s_trace.valid = 0;
    if (rq->move_kind == CUT_MOVE_RAPID) return CUT_NOTHING;
    return cut_run_marking(rq);
  }
  if (g_active_tool.tool.kind == TOOL_KIND_RADIUS) {
    s_trace.valid = 0;
    rc = cut_run_radius_mill(rq, sweep);
  } else {
    // A step above the top cuts nothing, so the one before it stays the last that cut.
    if (!cut_prepare_step(rq, sweep)) return CUT_NOTHING;
    set_skip(rq);
    int32_t n = g_cut_pool.started ? g_cut_pool.slice_count : 0;
    if (g_cut_kernel_step.run.arbor_mode == ARBOR_CHECK_COMPUTE) n = 0;
    if (n > 1) n = cut_chunk_count(n, g_last_row - g_first_row + 1);
    if (n > 1 && !cut_ensure_scratch(n)) n = 0;
    if (n > 1) cut_chunked(n);
    else cut_single();
    record_trace();
    rc = CUT_DONE;
  }
  if (g_cut_result.cut) g_cut_result.work_state = WORK_MODIFIED;
  return rc;
}

unsigned cut_run_slice(CutSlice* slice) {
  if (slice->worker) return cut_pool_worker_loop(slice);
  CutSlicePartial* p = &g_cut_partials[CUT_MAX_SLICES];
  cut_rows(slice->first_row, slice->last_row, p);
  return 0;
}
