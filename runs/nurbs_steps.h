// nurbs_steps.h - the machining run's stepping along a NURBS curve (move kind 132).
#pragma once

// Steps the curve of g_nurbs for the move in g_nc_move (already resolved: its executed start is
// where the curve begins). 1 when the run must finish (the abort key, or an interference that
// ends it), 0 to go on at the block end (the move's kind is then 0).
int run_step_nurbs_block(void);
// One cutting step of a curve to the tool position already set, from previous (run_engine.cpp):
// the engine's step with the curve's rules; k counts the curve's steps from 1, last marks its
// final step. 1 when the stepping must end.
int run_cut_curve_step(const double* previous, int k, int last);
