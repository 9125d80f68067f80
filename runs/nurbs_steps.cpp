// nurbs_steps.cpp - the machining run's stepping along a NURBS curve (move kind 132).
//
// The curve of g_nurbs is walked span by span with the interpreter's subdivision at the move
// pitch (nc_nurbs_span_pieces, the same pieces the curve is drawn with): one cutting step per
// piece end, whose curve point is resolved like a programmed end (length offset, rotation,
// mirror) and cut. Against a line or an arc a curve step differs in this: the step index counts
// along the whole curve (a skip run's changed region then covers the curve), a load alarm raised
// on the curve makes no alarm step on it, no detailed interference log line is written, and skip
// runs (real runs in the air) draw only the curve's last step and alarm steps.
#include <cstring>

#include "nc/interpreter.h"
#include "nc/nurbs.h"
#include "runs/run.h"
#include "runs/run_checks.h"
#include "runs/nurbs_steps.h"
#include "work/work_model.h"

static int last_used_span(void) {
  const NurbsCurve* c = &g_nurbs;
  for (int i = c->point_count - 1; i >= c->order - 1; i--)
    if (nc_nurbs_span_used(i)) return i;
  return -1;
}

int run_step_nurbs_block(void) {
  NcMove* mv = &g_nc_move;
  const NurbsCurve* c = &g_nurbs;
  double start[3];
  memcpy(start, mv->exec_start, sizeof start);
  int last = last_used_span(), k = 0;
  for (int i = c->order - 1; i <= last; i++) {
    if (!nc_nurbs_span_used(i)) continue;
    int m = nc_nurbs_span_pieces(i, g_work.move_pitch);
    for (int s = 1; s <= m; s++) {
      double previous[3];
      // The curve's first step starts where the move starts, every later one where the tool is.
      if (s == 1 && c->knots[i] == c->knots[c->order - 1]) memcpy(previous, start, sizeof previous);
      else memcpy(previous, g_nc_modal.current_position, sizeof previous);
      nc_nurbs_point(i, nc_nurbs_piece_parameter(i, s, m), mv->end);
      nc_resolve_move();
      memcpy(g_nc_modal.current_position, mv->exec_end, sizeof mv->exec_end);
      if (run_cut_curve_step(previous, ++k, i == last && s == m)) return 1;
    }
  }
  if (g_run.aborted) return 1;
  if (g_run.sound_state == RUN_SOUND_ALARM && run_record_pause_interference()) return 1;
  mv->kind = NC_RAPID;
  return 0;
}
