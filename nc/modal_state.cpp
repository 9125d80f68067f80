// modal_state.cpp - the interpreter's records, the point lists and the reset before a run.
#include <cstring>

#include "definitions/controller.h"
#include "definitions/plugin_tools.h"
#include "definitions/tools.h"
#include "nc/compensation.h"
#include "nc/interpreter.h"
#include "nc/nurbs.h"
#include "shell/log.h"

// Owns the interpreter's global state and brings it to its starting condition before a run. The
// modal words, the current move and the run flags are plain globals, and the three point lists are
// views over fixed static arrays, which the move code drains before it reads another block. The
// reset carries the tool position over into the new run, so nc_set_tool_position has to come
// before nc_reset_modal_state. Plane and work offset are resolved from the controller definition
// along the way.
NcModalState g_nc_modal;
NcMove g_nc_move;
NcRunLink g_nc_run;
char g_nc_line[NC_LINE_SIZE];
int32_t g_nc_line_length;
FILE* g_nc_file;
char g_nc_path[NC_PATH_SIZE];
// One centre serves the arcs in g_nc_cycle_points: nc_take_cycle_point passes it to
// nc_complete_list_arc for each arc it takes.
double g_nc_corner_centre[3];
NcRapidProfile g_nc_rapid_profile;
int g_nc_reader_plugin_active;
int32_t g_picked_nc_line;

static double s_rapid_points[NC_RAPID_POINTS][3];
static double s_z_points[NC_Z_QUEUE_SIZE][3];
static int32_t s_z_kinds[NC_Z_QUEUE_SIZE];
static double s_cycle_points[NC_CYCLE_POINTS][3];
static int32_t s_cycle_kinds[NC_CYCLE_POINTS];

// No kinds array is needed here, because nc_take_rapid_leg sets NC_RAPID itself.
NcPointList g_nc_rapid_path = {s_rapid_points, nullptr, NC_RAPID_POINTS, 0, 0};
// take_z_point reads only the first value of each point, as the coordinate along the tool axis.
NcPointList g_nc_z_queue = {s_z_points, s_z_kinds, NC_Z_QUEUE_SIZE, 0, 0};
NcPointList g_nc_cycle_points = {s_cycle_points, s_cycle_kinds, NC_CYCLE_POINTS, 0, 0};

void nc_set_run_rules(int single_pecks, int path_run) {
  g_nc_run.single_pecks = single_pecks;
  g_nc_run.path_run = path_run;
}
void nc_hold_line(void) { g_nc_run.line_held = 1; }
void nc_clear_block_stop(void) { g_nc_modal.block_stop = 0; }

void nc_clear_point_lists(void) {
  NcPointList* lists[] = {&g_nc_rapid_path, &g_nc_z_queue, &g_nc_cycle_points};
  // A count above 0 is what makes nc_next_move_direct serve a list, and take_point starts at
  // read_index, so both must return to 0 together.
  for (NcPointList* l : lists) l->count = l->read_index = 0;
}

// The requested plane is looked up in the controller's table of signed plane codes, so that a
// plane whose axes run against the machine's gets a negative code (which swaps G02/G03).
void nc_select_plane(void) {
  // Expects a positive plane number in m->plane and overwrites it with the signed result. Calling
  // it again on a stored -17 would read as 19.
  NcModalState* m = &g_nc_modal;
  int c = m->plane == 17 ? 17 : m->plane == 18 ? 18 : 19;
  const int32_t* codes = g_controller.plane_codes;
  static const int32_t axes[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
  // These values stand when no test below matches, which includes codes[2] == -c, and give plane
  // -19.
  int row = 2, sign = -1;
  if (codes[0] == c) row = 0, sign = 1;
  else if (codes[0] == -c) row = 0, sign = -1;
  else if (codes[1] == c) row = 1, sign = 1;
  else if (codes[1] == -c) row = 1, sign = -1;
  else if (codes[2] == c) row = 2, sign = 1;
  // The table slot decides the result, not the requested number. With codes[0] == -17, a request
  // for 17 gives row 0 and sign -1, so the plane becomes -17 with axes 0, 1, 2.
  m->plane = sign * (17 + row);
  memcpy(m->plane_axes, axes[row], sizeof m->plane_axes);
}

void nc_set_tool_position(const double position[3]) {
  memcpy(g_nc_modal.current_position, position, sizeof g_nc_modal.current_position);
}

void nc_default_work_offset(double offset[3]) {
  const WorkCoord* w = g_controller.work_coords;
  offset[0] = w[0].x, offset[1] = w[0].y, offset[2] = w[0].z;
  // In the normal dialect entry 0 is a shift on top of entry 1: x values of 5 and 100 give 105.
  if (g_controller.dialect == NC_DIALECT_NORMAL) offset[0] += w[1].x, offset[1] += w[1].y, offset[2] += w[1].z;
}

void nc_select_default_work_offset(void) {
  NcModalState* m = &g_nc_modal;
  nc_default_work_offset(m->work_offset);
  m->work_offset_index = g_controller.dialect == NC_DIALECT_NORMAL ? 1 : 0;
}

void nc_reset_modal_state(void) {
  app_log_begin_pass();  // each pass tells each of its conditions once
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  double position[3];
  memcpy(position, m->current_position, sizeof position);
  // Fields the reset leaves alone survive (scaling factors and centre, ijk, offset numbers and
  // the cycle words); everything else starts from zero below.
  m->plane = g_controller.initial_plane;
  nc_select_plane();
  for (NcRotationLevel& r : m->rotation) {
    memset(r.centre, 0, sizeof r.centre);
    // Sine 0 and cosine 1 make an unused level an identity turn.
    r.angle = 0, r.sin_value = 0, r.cos_value = 1, r.axis_select = 0;
  }
  memset(m->mirror_centre, 0, sizeof m->mirror_centre);
  memset(m->intermediate_point, 0, sizeof m->intermediate_point);
  m->spindle_speed = 0, m->feed_modal = 0, mv->feed = 0, m->h_value = 0, m->h_value_shown = 0;
  m->d_value = 0;
  m->return_mode = g_controller.return_level_mode ? RETURN_TO_INITIAL : RETURN_TO_R;
  memset(m->mirror_axis, 0, sizeof m->mirror_axis);
  m->mirror_on = 0, m->scaling_on = 0, m->common_factor_on = 0;
  // ROTATION_OFF rather than ROTATION_CANCEL, since a pending cancel would make nc_resolve_move
  // return early on a first move that goes nowhere.
  m->rotation_levels = 0, m->rotation_mode = ROTATION_OFF, m->rotation_r_given = 0;
  m->spindle = 0, mv->kind = NC_RAPID;
  g_nurbs.kind_pending = 0;
  m->reference_return = REF_RETURN_NONE, m->reference_point = 0, m->return_leg = 0;
  m->osp_return_given = 0, m->cycle_skip = 0, m->comp_phase = NC_COMP_OFF, m->g10_pending = 0;
  m->g10_l = 0, m->osp_work_switch = 0, m->machine_coords_block = 0;
  m->local_shift_pending = 0, m->g92_seen = 0, m->corner_arc_request = 0, m->tool_request = 0;
  m->tool_call = 0, m->cycle_kind_pending = 0;
  m->rigid_tap = 0, m->error = 0, m->error_line = 0, m->comp_side = 0, m->length_sign = 0;
  m->incremental = 0;
  m->length_cancel_state = 0, m->end_state = 0, m->main_line = 0, m->counted_line = 0;
  m->shown_line = 0, m->setup_g = 0, m->last_g = 0, m->last_m = -1;
  g_picked_nc_line = 0;
  // Points left from an earlier run would otherwise be served before the first block of this one.
  nc_clear_point_lists();
  nc_reset_compensation();
  nc_cancel_waiting_holes();
  memset(m->local_shift, 0, sizeof m->local_shift);
  memset(m->external_shift, 0, sizeof m->external_shift);
  // Must precede the copy of work_offset into exec_offset below.
  nc_select_default_work_offset();
  if (!g_file_tool_given && g_tool_table.tools) def_clear_tmp_tool(&g_tool_table);
  if (!g_tmp_tool_keep) g_tmp_tool_active = 0;
  def_reset_plugin_tool_answers();
  m->decimal_mode = g_controller.decimal_point_mode;
  // 80 stands for no active cycle; block_calls_cycle tests against it.
  m->cycle = 80, m->defined_cycle = 80;
  // With no start code configured, or with a reader plugin active, the program counts as started.
  // Otherwise nc_apply_start_code_rule passes over blocks until one begins with the code.
  m->start_code_seen = (g_controller.start_code[0] == ' ' || g_controller.start_code[0] == 0 ||
                        g_nc_reader_plugin_active) ? 1 : 0;
  memcpy(mv->end, position, sizeof position);
  memcpy(mv->start, position, sizeof position);
  // nc_resolve_move copies exec_end into exec_start first, so this seed is where the first
  // executed move begins.
  memcpy(mv->exec_end, position, sizeof position);
  memcpy(mv->exec_start, position, sizeof position);
  memcpy(m->last_programmed, position, sizeof position);
  memcpy(m->g92_origin, position, sizeof position);
  memcpy(mv->exec_offset, m->work_offset, sizeof m->work_offset);
  m->block_stop = 0, m->interference_marker = 0, m->inch_told = 0;
  m->block_scanning = 0, m->unread_count = 0, m->unread_line = 0, m->unread_text[0] = 0;
  m->increments_told = 0, m->angle_told = 0, m->factor_told = 0;
  memset(m->dialect_told, 0, sizeof m->dialect_told);
  mv->sweep = 0, mv->arc_length = 0, mv->read_ahead_line = 0;
  m->axis_moved = 0;
  g_nc_run.line_held = 0;  // a line held for a paused run that was abandoned is not this program's
  nc_reset_levels();
}
