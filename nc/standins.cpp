// standins.cpp - least forms of the entries the interpreter calls whose real versions belong to
// the radius compensation, its look-ahead stepper, the NURBS reader, the reader plug-ins, the
// check pass and the cutting engine. Each is replaced when its owner builds it.
#include "nc/interpreter.h"

// Check pass: not running until the check pass exists.
int g_check_pass_active;

// Look-ahead stepper: the plain stepper; nothing is ever held back.
void nc_step_compensated(void) { nc_next_move_direct(); }
int nc_lookahead_pending(void) { return 0; }
int nc_block_is_deferred(void) { return 0; }

// NURBS group: the block is passed over (no curve is buffered).
void nc_read_nurbs_group(int* pos, const char* text, char knot_letter) {
  while (text[*pos]) (*pos)++;
}

// Reader plug-ins: none is bound, so no record is ever delivered.
int nc_plugin_read_path(void) { return 0; }
