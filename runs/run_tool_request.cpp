// run_tool_request.cpp - how a run reads the block's tool request: the machine's tool-change
// type, M06 and a reader plug-in decide whether the tool changes now, a WAIT2 pair swaps, or
// the tool is only prepared (announced in the tool window). A change that cannot happen because
// the table lacks the tool keeps the tool in the spindle, and the run says so.
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "runs/run.h"
#include "runs/run_messages.h"

static int tool_defined(int t) {
  return g_tool_table.tools && t >= 0 && t <= g_tool_table.max_magazine && g_tool_table.tools[t].defined;
}

int run_take_tool_request(int* tool, int* requested) {
  NcModalState* m = &g_nc_modal;
  int r = m->tool_request;
  *requested = r;
  *tool = r;
  if (r <= 0) return RUN_TOOL_NONE;
  int m06 = m->last_m == 6;
  if (g_machine.atc_type == ATC_WAIT2 && m06 && m->t_word > 0) {
    *tool = g_shown_tool;  // the prepared tool goes in, the requested one is prepared next
    if (tool_defined(r)) return RUN_TOOL_PAIR;
    run_tell_missing_tool(r);
    return RUN_TOOL_NONE;
  }
  if (nc_tool_changes_now()) {
    m->tool_request = 0;
    if (tool_defined(r)) return RUN_TOOL_NOW;
    run_tell_missing_tool(r);
    return RUN_TOOL_NONE;
  }
  return tool_defined(r) && r != g_shown_tool ? RUN_TOOL_PREPARE : RUN_TOOL_NONE;
}
