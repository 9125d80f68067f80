// radius_mill.cpp - one step of a radius mill (kind 9): a ring-shaped edge around a recessed
// flat centre. Prepared as a main-kernel step, then every row is cut on the calling thread by
// the kernel's radius-mill variant (cut_kernel.cpp).
#include "cutting/cut_internal.h"

CutResultCode cut_run_radius_mill(const CutStepRequest* rq, int32_t sweep_axis) {
  if (!cut_prepare_step(rq, sweep_axis)) return CUT_NOTHING;
  CutSlicePartial* p = &g_cut_partials[CUT_MAX_SLICES];
  cut_reset_partial(p, 0, g_cut_target.last_iy, 0);
  cut_rows_radius_mill(cut_step_first_row(), cut_step_last_row(), p);
  CutSlicePartial* parts[1] = {p};
  cut_merge_partials(parts, 1);
  // The state change a main-kernel step reports, so that the view draws the cut grid.
  if (g_cut_result.cut) g_cut_result.work_state = WORK_MODIFIED;
  return CUT_DONE;
}
