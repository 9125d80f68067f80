// trace.cpp - runs an NC program through the interpreter as a run does and writes one line per
// executed move. It is the project's window on the interpreter: the nc_trace tool and the tests
// use it.
//
// Line format (numbers with six decimals, millimetres and radians):
//   <kind> line=<n> end=<x>,<y>,<z> [centre=<x>,<y>,<z> sweep=<s>] F=<feed> S=<speed> T=<tool>
//   W=<x>,<y>,<z>
// W is the active work offset (machine = end + W); kind is RAPID, LINE, CW, CCW or NURBS; end and centre are the executed points. The last line is
// "END" or "ERROR <code> column=<c> char=<ch>".
#include <cstring>

#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "nc/trace.h"
#include "shell/files.h"

static const char* kind_name(int kind) {
  switch (kind) {
    case NC_RAPID: return "RAPID";
    case NC_LINEAR: return "LINE";
    case NC_ARC_CW: return "CW";
    case NC_ARC_CCW: return "CCW";
    case NC_NURBS: return "NURBS";
    default: return "OTHER";
  }
}

static int shown_line_number(void) {
  return g_nc_levels.level == 0 ? g_nc_modal.main_line : g_nc_modal.shown_line;
}

// The run's tool change: the requested tool becomes the current one.
static void take_tool_request(void) {
  int t = g_nc_modal.tool_request;
  if (t <= 0) return;
  if (g_tool_table.tools) (void)def_activate_tool(t, 0, 0.0);  // an empty slot keeps the tool
  g_current_tool = t;
  g_nc_modal.tool_request = 0;
}

static int executed_motion(const NcMove* mv) {
  if (mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW) return mv->sweep > 0;
  return mv->exec_start[0] != mv->exec_end[0] || mv->exec_start[1] != mv->exec_end[1] ||
         mv->exec_start[2] != mv->exec_end[2];
}

void nc_trace_write_move(FILE* out) {
  const NcMove* mv = &g_nc_move;
  fprintf(out, "%s line=%d end=%.6f,%.6f,%.6f", kind_name(mv->kind), shown_line_number(),
          mv->exec_end[0], mv->exec_end[1], mv->exec_end[2]);
  if (mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW)
    fprintf(out, " centre=%.6f,%.6f,%.6f sweep=%.6f", mv->exec_centre[0], mv->exec_centre[1],
            mv->exec_centre[2], mv->sweep);
  const double* w = g_nc_modal.work_offset;
  fprintf(out, " F=%.6f S=%.6f T=%d W=%.6f,%.6f,%.6f\n", mv->feed, g_nc_modal.spindle_speed,
          g_current_tool, w[0], w[1], w[2]);
}

int nc_trace_step(void) {
  NcModalState* m = &g_nc_modal;
  nc_next_move();
  take_tool_request();
  if (m->end_state == NC_ENDED && !m->axis_moved) return 0;
  if (m->error || m->start_code_block) return 0;
  // With look-ahead a block read ahead is executed later, when its move is handed out.
  if (g_controller.lookahead_blocks != 0 && nc_block_is_deferred()) return 0;
  nc_resolve_move();
  memcpy(m->current_position, g_nc_move.end, sizeof m->current_position);
  return executed_motion(&g_nc_move);
}

int nc_trace_program(const char* path, const double* start, FILE* out, long max_moves) {
  NcModalState* m = &g_nc_modal;
  size_t n = strlen(path);
  if (n >= sizeof g_nc_path) return -1;
  memcpy(g_nc_path, path, n + 1);
  g_nc_file = app_open_file(path, "rb");
  if (!g_nc_file) return -1;
  nc_set_nc_dir(path);
  nc_prescan_program();
  memcpy(m->current_position, start, sizeof m->current_position);
  nc_reset_modal_state();
  long moves = 0;
  while (m->end_state < NC_ENDED && !m->error && moves < max_moves) {
    if (nc_trace_step()) {
      moves++;
      if (out) nc_trace_write_move(out);
    }
  }
  if (!m->error && !m->start_code_seen) m->error = NC_ERROR_NO_START_CODE;
  if (out) {
    if (m->error && m->error_line)  // a missing program or cycle: the line of its call
      fprintf(out, "ERROR %d line=%d\n", m->error, m->error_line);
    else if (m->error)
      fprintf(out, "ERROR %d column=%d char=%c\n", m->error, m->bad_column,
              m->bad_char ? m->bad_char : '-');
    else
      fprintf(out, "END\n");
  }
  nc_reset_levels();
  fclose(g_nc_file);
  g_nc_file = nullptr;
  return m->error;
}
