// marking.cpp - one step of a marking tool (kind 99): scribes a line of constant depth below
// the surface the work had before the run, taken from the backup copy of the heights. The
// current heights cannot stand in for it: the steps overlap, and the mark would deepen at every
// pass. Without a backup copy the step is refused.
#include <cstring>

#include "cutting/cut_internal.h"
#include "cutting/view_link.h"

namespace {

// The other side of the two height buffers, when it exists beside the cut one.
const float* reference_heights(const CutStepRequest* rq) {
  const WorkModel& w = g_work;
  if (!w.keep_backup || !w.primary_heights || !w.other_heights) return nullptr;
  if ((uint64_t)rq->nx * (uint64_t)rq->ny > w.cap_cells) return nullptr;
  if (rq->heights == w.primary_heights) return w.other_heights;
  if (rq->heights == w.other_heights) return w.primary_heights;
  return nullptr;
}

void mark_cell(CutSlicePartial* p, CutRow* row, int32_t ix, size_t k, float h, float g) {
  const ActiveTool& t = g_active_tool;
  const CutKernelStep& s = g_cut_kernel_step;
  CellAttr* a = &g_cut_target.attributes[k];
  if (t.pen == 0 && t.tool.cutting_height == 0.0f) *a |= CELL_PAINTED;
  else if (s.high_speed) *a = t.pen_code;
  else *a = (CellAttr)((*a & 0xB0) | t.pen_code);
  if (s.keep_lines) g_cut_target.lines[k] = s.line_value;
  g_cut_result.work_state = WORK_MODIFIED;
  double w = row->weight;
  if (ix == 0 || ix == g_cut_target.last_ix) w *= 0.5;
  row->volume += ((double)h - (double)g) * w;
  if (s.batch) {
    g_cut_target.heights[k] = g;
    return;
  }
  if ((int64_t)k == s.stop_index &&
      (g_cut_stop_cell.height_condition == 0 || g_cut_stop_cell.picked_height == h))
    p->stop_hit = 1;
  g_cut_target.heights[k] = g;
  if (s.reproject) cut_slice_reproject(p, ix, row->iy, k, g, row->displayed);
}

// Stamps the tool's disc at tip into the partial; 0 when the disc misses the grid.
int stamp(const CutStepRequest* rq, const float* ref, const double* tip, CutSlicePartial* p) {
  const ActiveTool& t = g_active_tool;
  int32_t c0, c1, r0, r1;
  if (!cut_tool_cell_range(tip, t.blade_top_r, rq->pitch, rq->nx, rq->ny, CUT_SWEEP_NONE, 0.0, 0.0,
                           &c0, &c1, &r0, &r1))
    return 0;
  if (c0 < 0) c0 = 0;
  if (r0 < 0) r0 = 0;
  if (c1 >= rq->nx) c1 = rq->nx - 1;
  if (r1 >= rq->ny) r1 = rq->ny - 1;
  int32_t step = g_cut_view.decimation_step > 0 ? g_cut_view.decimation_step : 1;
  for (int32_t iy = r0; iy <= r1; iy++) {
    CutRow row;
    row.iy = iy;
    row.dy = tip[1] - iy * rq->pitch;
    row.weight = rq->cell_area;
    if (iy == 0 || iy == rq->last_iy) row.weight *= 0.5;
    row.displayed = iy == 0 || iy == rq->last_iy || iy % step == 0;
    row.volume = 0.0;
    row.torque = 0.0;
    int inside = 0;
    for (int32_t ix = c0; ix <= c1; ix++) {
      double dx = tip[0] - ix * rq->pitch;
      if (dx * dx + row.dy * row.dy > t.holder_max_r2) {
        if (inside) break;
        continue;
      }
      inside = 1;
      size_t k = (size_t)iy * (size_t)rq->nx + (size_t)ix;
      float g = (float)(ref[k] - t.tool.cutting_height);
      float h = g_cut_target.heights[k];
      if (h >= g) mark_cell(p, &row, ix, k, h, g);
    }
    p->volume_sum += row.volume;
  }
  return 1;
}

}  // namespace

// The steps of a move end at their points; the first stamp of a marking move is at its start
// (the move before, a rapid say, stamped nothing there), then one at every step's end.
CutResultCode cut_run_marking(const CutStepRequest* rq) {
  if (rq->move_kind == CUT_MOVE_RAPID || !(rq->feed < rq->settings.rapid_feedrate)) return CUT_NOTHING;
  const float* ref = reference_heights(rq);
  if (!ref) return CUT_NO_REFERENCE;
  const ActiveTool& t = g_active_tool;
  g_cut_result.volume = 0.0;
  g_cut_result.torque = 0.0;
  double tip[3];
  cut_step_tip(rq, tip);
  cut_set_step(0, 0, 0, 0, 0, 0, 0, tip, tip[2] + t.corner_centre_z, CUT_SWEEP_NONE, 0.0f);
  cut_set_step_rules(rq);
  CutSlicePartial* p = &g_cut_partials[CUT_MAX_SLICES];
  cut_reset_partial(p, 0, g_cut_target.last_iy, 0);
  int touched = 0;
  if (rq->first_step) {
    CutStepRequest start = *rq;
    memcpy(start.position, g_prev_tool_position, sizeof start.position);
    double start_tip[3];
    cut_step_tip(&start, start_tip);
    touched = stamp(rq, ref, start_tip, p);
  }
  touched |= stamp(rq, ref, tip, p);
  if (!touched) return CUT_NOTHING;
  CutSlicePartial* parts[1] = {p};
  cut_merge_partials(parts, 1);
  return CUT_DONE;
}
