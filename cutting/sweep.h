// sweep.h - the high-speed sweep kernel: the material a whole NC move sweeps, cut in one pass.
//
// Where cut_step lowers the grid one interpolation step at a time, cut_sweep_move takes a whole
// move whose swept surface has a closed form and lowers every cell of the move's rectangle to
// the lowest height of that surface above the cell's centre:
//
//   level lines      any tool: along Y, along X and oblique (sweep.cpp)
//   ramps, plunges   the tip height changes, ball end mill: along X, along Y, oblique
//                    (sweep_ramps.cpp)
//   arcs             XY arcs with any tool; half arcs in the two vertical planes with a ball
//                    end mill (sweep_arcs.cpp)
//
// The caller (the high-speed run) decides which moves and tools go here; the kernel itself
// treats ramps and vertical arcs with the formulas of a spherical tool end. The start cap of a
// move is never cut: the previous move left the tool there. A cut cell gets the tool's pen code
// as its whole attribute byte, and no volume, torque, cut direction or contact state is
// gathered.
//
// Cost: each cell of the move's rectangle is looked at at most once per move (the oblique cases
// only within the closed-form column interval of each row), and a scan that runs from where the
// surface is lowest toward where it rises passes over cells below its running bound with one
// compare. With the cutting pool started, the rows (or columns) of a move are cut in chunks on
// its slices, with the same result for every slice count (sweep_internal.h).
#pragma once
#include <cstdint>

#include "cutting/cut.h"

// The move as the interpreter executed it, by NC axis slot (program coordinates).
struct CutSweepMove {
  int32_t kind;                  // NcMoveKind: 0 rapid, 1 linear, 2 clockwise, 3 counter-clockwise
  double start[3], end[3], centre[3];
  double start_radius, end_radius;
  double start_vector[3], end_vector[3];  // unit radius vectors at the start and the end
  double sweep;                  // arc angle in radians (positive)
  int32_t plane_axes[3];         // the two in-plane slots and the normal slot
};

enum [[nodiscard]] CutSweepResult {
  CUT_SWEEP_DONE = 0,      // handled, whether or not a cell was lowered
  CUT_SWEEP_STEP_IT = -1,  // a vertical arc the kernel cannot take: nothing changed, step it
};

// Cuts the whole move. rq brings the layers, sizes, pitch, the run's view rules
// (fresh_rectangle and follow_view, as for a step of a skip or a result run), the work offset,
// the move kind and feed, the line fields and the run's settings; its position and increments
// are not read, except position as the tool position the contact record keeps. An arc whose start
// radius is negative has its radii and radius vectors negated in *move first (the caller keeps
// them). Results in g_cut_result (work_state WORK_MODIFIED when a cell was lowered),
// g_cut_contact and the layers.
CutSweepResult cut_sweep_move(const CutStepRequest* rq, CutSweepMove* move);
