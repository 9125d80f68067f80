// next_move.cpp - hands out one move per call and resolves it into the executed move.
//
// nc_next_move serves, in this order: the rapid legs of a bent rapid, the queued tool-axis
// moves of the compensation, the canned-cycle and corner points, the second leg of a reference
// return, the end of the program, and only then a newly fetched block. nc_resolve_move applies
// the length offset, the stacked rotations and the mirror image to the programmed move.
#include <cmath>
#include <cstring>

#include "definitions/controller.h"
#include "nc/compensation.h"
#include "nc/interpreter.h"

static const double NC_TWO_PI = 6.283185307179586;

// Takes the next point of a list: the read index grows first; the list empties at its count.
static int take_point(NcPointList* l) {
  int i = l->read_index++;
  if (l->read_index >= l->count) l->count = 0, l->read_index = 0;
  return i;
}

void nc_local_shift_rule(int points_left, int was_last) {
  NcModalState* m = &g_nc_modal;
  if (!m->local_shift_pending) return;
  if (was_last) {
    for (int a = 0; a < 3; a++) {
      double d = m->previous_offset[a] - m->new_offset[a];
      g_nc_move.end[a] += d;
      g_nc_move.exec_end[a] += d;
    }
  }
  memcpy(m->work_offset, points_left ? m->previous_offset : m->new_offset, sizeof m->work_offset);
}

static void local_shift_rule(const NcPointList* l, int was_last) {
  nc_local_shift_rule(l->count > 0, was_last);
}

void nc_take_rapid_leg(void) {
  NcMove* mv = &g_nc_move;
  NcPointList* l = &g_nc_rapid_path;
  mv->kind = NC_RAPID;
  mv->read_ahead_line = 0;
  g_nc_modal.axis_moved = 1;
  memcpy(mv->start, mv->end, sizeof mv->start);
  int count = l->count;
  int i = take_point(l);
  if (g_controller.rapid_mode == RAPID_ASYNC2) nc_rapid_path_point(count, i + 1, mv->end);
  else memcpy(mv->end, l->points[i], sizeof mv->end);
}

static void take_z_point(void) {
  NcMove* mv = &g_nc_move;
  NcPointList* l = &g_nc_z_queue;
  int i = take_point(l);
  mv->kind = l->kinds[i];
  mv->feed = g_nc_z_feeds[i];
  mv->read_ahead_line = 0;
  g_nc_modal.axis_moved = 1;
  memcpy(mv->start, mv->end, sizeof mv->start);
  mv->end[g_nc_modal.plane_axes[2]] = l->points[i][0];
  local_shift_rule(l, l->count == 0);
}

void nc_take_cycle_point(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  NcPointList* l = &g_nc_cycle_points;
  if (m->comp_phase != NC_COMP_OFF) mv->feed = m->feed_modal, mv->read_ahead_line = 1;
  else mv->read_ahead_line = 0;
  m->counted_line = nc_innermost_line();
  int i = take_point(l);
  mv->kind = l->kinds[i];
  m->axis_moved = 1;
  memcpy(mv->start, mv->end, sizeof mv->start);
  memcpy(mv->end, l->points[i], sizeof mv->end);
  if (nc_is_arc(mv->kind)) nc_complete_list_arc(g_nc_corner_centre);
  int was_last = l->count == 0;
  if (was_last) nc_expand_waiting_holes();
  local_shift_rule(l, was_last && l->count == 0);
}

void nc_complete_list_arc(const double* centre) {
  NcMove* mv = &g_nc_move;
  const int* ax = g_nc_modal.plane_axes;
  int a = ax[0], b = ax[1];
  memcpy(mv->centre, centre, sizeof mv->centre);
  double s[2] = {mv->start[a] - centre[a], mv->start[b] - centre[b]};
  double e[2] = {mv->end[a] - centre[a], mv->end[b] - centre[b]};
  double r0 = sqrt(s[0] * s[0] + s[1] * s[1]), r1 = sqrt(e[0] * e[0] + e[1] * e[1]);
  mv->start_radius = r0, mv->end_radius = r1;
  if (r0 > 0) s[0] /= r0, s[1] /= r0;
  if (r1 > 0) e[0] /= r1, e[1] /= r1;
  memset(mv->start_vector, 0, sizeof mv->start_vector);
  memset(mv->end_vector, 0, sizeof mv->end_vector);
  mv->start_vector[a] = s[0], mv->start_vector[b] = s[1];
  mv->end_vector[a] = e[0], mv->end_vector[b] = e[1];
  double dot = s[0] * e[0] + s[1] * e[1];
  dot = dot > 1 ? 1 : dot < -1 ? -1 : dot;
  double angle = acos(dot), c = s[0] * e[1] - s[1] * e[0];
  if ((mv->kind == NC_ARC_CW && c > 0) || (mv->kind == NC_ARC_CCW && c < 0)) angle = NC_TWO_PI - angle;
  if (angle == 0) angle = NC_TWO_PI;
  mv->sweep = angle;
  mv->arc_length = angle * (r0 + r1) * 0.5;
}

static void second_leg(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  mv->kind = NC_RAPID;
  memcpy(mv->start, mv->end, sizeof mv->start);
  if (m->reference_return == REF_RETURN_G28) {
    int k = m->reference_point;
    int set = k >= 0 && k < CTL_REF_POINT_COUNT && g_controller.ref_point_set[k];
    if (!set) m->return_leg = 0, m->reference_return = REF_RETURN_NONE;
    else m->return_leg = 2;
    for (int a = 0; a < 3; a++) {
      if (!m->intermediate_given[a]) continue;
      double v;
      if (set) {
        const RefPoint* p = &g_controller.ref_points[k];
        v = (double)(a == 0 ? p->x : a == 1 ? p->y : p->z);
      } else {
        v = m->g92_origin[a] - (a == 2 && m->length_sign ? m->h_value : 0);
      }
      m->last_programmed[a] = mv->end[a] = v;
    }
    return;
  }
  m->return_leg = 0, m->reference_return = REF_RETURN_NONE;
  for (int a = 0; a < 3; a++)
    if (m->g29_given[a]) m->last_programmed[a] = mv->end[a] = m->g29_point[a];
}

int nc_apply_start_code_rule(void) {
  NcModalState* m = &g_nc_modal;
  char code = g_controller.start_code[0];
  if (code == ' ' || code == 0 || g_nc_reader_plugin_active) return !m->start_code_seen;
  int is_start = g_nc_line[0] == code || (g_nc_line[0] == ' ' && g_nc_line[1] == code);
  if (!m->start_code_seen) {
    if (is_start) m->start_code_seen = 1, m->start_code_block = 1;
    return 1;
  }
  if (!is_start) return 0;
  m->start_code_block = 1;
  if (g_nc_levels.level == 0) {
    m->incremental = 0;
    m->end_state = (g_nc_cycle_points.count > 0 || nc_cycle_holes_waiting()) ? NC_ENDING : NC_ENDED;
  }
  return 1;
}

static int block_calls_cycle(void) {
  const NcModalState* m = &g_nc_modal;
  return m->cycle != 80 && m->axis_word_given;
}

// Bends a rapid into legs when the rapid mode asks for it; 1 when the first leg was taken.
static int rapid_first_leg(const double* from, const double* to) {
  double a[3], b[3];
  memcpy(a, from, sizeof a);
  memcpy(b, to, sizeof b);
  nc_build_rapid_path(g_controller.rapid_mode, a, b, &g_nc_rapid_path);
  if (g_nc_rapid_path.count == 0) return 0;
  memcpy(g_nc_move.end, a, sizeof g_nc_move.end);
  nc_take_rapid_leg();
  memcpy(g_nc_move.start, a, sizeof g_nc_move.start);
  return 1;
}

// The factor of an axis for a distance along it (1 when it is not scaled or the factor is 0).
static double plane_factor(int axis) {
  double f = nc_axis_scale_factor(axis);
  return f == 0.0 ? 1.0 : f;
}

static void call_cycle(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  if (m->cycle_skip) {
    m->cycle_skip = 0;
    g_nc_cycle_points.count = 0, g_nc_cycle_points.read_index = 0;
    return;
  }
  NcPointList* l = &g_nc_cycle_points;
  int hh = g_controller.dialect == NC_DIALECT_HEIDENHAIN;
  int a = m->plane_axes[0], b = m->plane_axes[1];
  int count = 0;
  double programmed_end[3];
  memcpy(programmed_end, mv->end, sizeof programmed_end);
  nc_expand_canned_cycle(&m->cycle, mv->start, mv->end, hh ? &m->hh_depth : &m->cycle_bottom,
                         hh ? &m->hh_setup : &m->r_level, hh ? &m->hh_peck : &m->peck,
                         hh ? &m->hh_dwell : &m->dwell, &m->repeat_count, &m->cycle_incremental,
                         &m->return_mode, &m->initial_level, &m->given_return_level, &a, &b,
                         &count, l->kinds, l->points);
  l->count = count, l->read_index = 0;
  // The incremental base follows the holes: the next incremental word starts from the last one.
  // It is a programmed coordinate, unscaled: the holes' ends are already scaled.
  m->last_programmed[a] += (mv->end[a] - programmed_end[a]) / plane_factor(a);
  m->last_programmed[b] += (mv->end[b] - programmed_end[b]) / plane_factor(b);
  nc_shift_move_history();
  if (count == 0) return;
  if (!m->cycle_kind_pending) m->kind_before_cycle = mv->kind, m->cycle_kind_pending = 1;
  int i = take_point(l);
  mv->kind = l->kinds[i];
  double target[3];
  memcpy(target, l->points[i], sizeof target);
  if (l->count == 0) nc_expand_waiting_holes();
  memcpy(mv->end, target, sizeof mv->end);
  if (nc_is_arc(mv->kind)) m->arc_flip_pending = 1;
  if (mv->kind == NC_RAPID && !g_check_pass_active) rapid_first_leg(mv->start, target);
}

int nc_interpret_plain_block(int reference_returns) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  nc_comp_restore_modal_radius();
  nc_interpret_block(g_nc_line);
  m->counted_line = nc_innermost_line();
  if (mv->kind == NC_RAPID && m->cycle == 80 && !g_check_pass_active &&
      (m->comp_phase == NC_COMP_OFF || m->d_value == 0)) {
    if (rapid_first_leg(mv->start, mv->end)) return 0;
  }
  if (m->comp_phase == NC_COMP_REQUESTED) return 1;
  if (!block_calls_cycle()) {
    if (reference_returns &&
        (m->reference_return == REF_RETURN_G28 || m->reference_return == REF_RETURN_G29)) {
      m->return_leg = 1;
      mv->kind = NC_RAPID;
      for (int a = 0; a < 3; a++)
        if (m->intermediate_given[a]) mv->end[a] = m->intermediate_point[a];
    }
    return 0;
  }
  call_cycle();
  return 0;
}

static void interpret_fetched_block(void) {
  if (nc_interpret_plain_block(1)) nc_comp_start_up();
}

void nc_next_move_direct(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  mv->sweep = 0, mv->arc_length = 0;
  m->repeat_count = 1, m->last_m = -1;
  m->start_code_block = 0, m->n_word = 0, m->s_word = 0, m->o_word = 0, m->t_word = 0, m->last_g = 0;
  if (m->return_leg == 2) m->return_leg = 0;
  if (g_nc_rapid_path.count > 0) return nc_take_rapid_leg();
  if (g_nc_z_queue.count > 0) return take_z_point();
  if (g_nc_cycle_points.count > 0) return nc_take_cycle_point();
  mv->read_ahead_line = 0;
  m->axis_moved = 0;
  if (m->return_leg == 1) return second_leg();
  // The cancel element of the compensation waits: it comes before the end and reads no block.
  if (m->comp_phase == NC_COMP_CANCEL_WAITING && !m->error) return nc_comp_step();
  if (m->end_state == NC_ENDING) {
    if (m->comp_phase != NC_COMP_OFF && !m->error) return nc_comp_end_of_program();
    m->end_state = NC_ENDED;
    return;
  }
  if (m->end_state == NC_ENDED || m->error) {
    // An end code in a block that moved: the element still waiting comes out first.
    if (m->end_state == NC_ENDED && m->comp_phase != NC_COMP_OFF && !m->error) nc_comp_end_of_program();
    return;
  }
  memset(m->intermediate_given, 0, sizeof m->intermediate_given);
  memset(m->g29_given, 0, sizeof m->g29_given);
  if (!nc_fetch_block()) {
    if (m->comp_phase != NC_COMP_OFF && m->end_state > 0 && !m->error) nc_comp_end_of_program();
    return;
  }
  if (nc_apply_start_code_rule()) {
    if (m->comp_phase != NC_COMP_OFF && m->end_state > 0) return nc_comp_end_of_program();
    memcpy(mv->start, mv->end, sizeof mv->start);
    return;
  }
  if (m->comp_phase == NC_COMP_OFF) interpret_fetched_block();
  else nc_comp_step();
  // An end code in the block of an element: the runs go on for the element still waiting.
  if (m->comp_phase != NC_COMP_OFF && m->end_state == NC_ENDED && !m->error) m->end_state = NC_ENDING;
}

void nc_next_move(void) {
  if (nc_comp_raise_pending_error()) return;
  if (g_controller.lookahead_blocks != 0) nc_step_compensated();
  else nc_next_move_direct();
}

void nc_rotate_point(double* p, const int* axes, double c, double s, const double* centre) {
  int a = axes[0], b = axes[1], t = axes[2];
  double pa = p[a], pb = p[b];
  if (g_nc_modal.rotation[0].axis_select == 0) {
    p[a] = centre[a] + (pa - centre[a]) * c - (pb - centre[b]) * s;
    p[b] = centre[b] + (pa - centre[a]) * s + (pb - centre[b]) * c;
  } else {
    p[a] = pa * c - pb * s + centre[a];
    p[b] = pa * s + pb * c + centre[b];
    p[t] += centre[t];
  }
}

void nc_rotate_vector(double* v, const int* axes, double c, double s) {
  int a = axes[0], b = axes[1];
  double va = v[a], vb = v[b];
  v[a] = va * c - vb * s;
  v[b] = va * s + vb * c;
}

void nc_scale_axis_value(int axis, double* value) {
  const NcModalState* m = &g_nc_modal;
  if (axis < 0 || axis > 2 || !g_controller.scale_enable[axis]) return;
  double f = m->common_factor_on ? m->common_factor : m->scale_factor[axis];
  *value = m->scale_centre[axis] + (*value - m->scale_centre[axis]) * f;
}

double nc_axis_scale_factor(int axis) {
  const NcModalState* m = &g_nc_modal;
  if (!m->scaling_on || axis < 0 || axis > 2 || !g_controller.scale_enable[axis]) return 1.0;
  return m->common_factor_on ? m->common_factor : m->scale_factor[axis];
}

double nc_unscaled_axis_value(int axis, double value) {
  double f = nc_axis_scale_factor(axis);
  if (f == 1.0 || f == 0.0) return value;  // a factor of 0 keeps no programmed value to return to
  double c = g_nc_modal.scale_centre[axis];
  return c + (value - c) / f;
}

static int tool_axis_slot(void) {
  int s = g_controller.axis_slots[2];
  return s >= 0 && s <= 2 ? s : 2;
}

void nc_rotate_by_levels(double* p) {
  const NcModalState* m = &g_nc_modal;
  for (int L = m->rotation_levels - 1; L >= 0; L--) {
    const NcRotationLevel* r = &m->rotation[L];
    double scaled[3], c[3];
    nc_apply_scaling(r->axes, r->centre, scaled);
    for (int k = 0; k < 3; k++) c[r->axes[k]] = scaled[k];
    nc_rotate_point(p, r->axes, r->cos_value, r->sin_value, c);
  }
}

// G69 in a block: the rotation ends before the block's words are read, as on the controls. The
// position the rotated path left the tool at (the previous programmed end turned by every
// level, without the length offset and the mirror, which stay in force) becomes the block's
// start and the base of its words on the rotated axes, so the block's own move goes from there
// to its end in the unrotated system, and a block without axis words leaves the tool in place.
void nc_cancel_rotation(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  int active = m->rotation_mode == ROTATION_ACTIVE && m->rotation_levels > 0;
  if (active) {
    int turned[3] = {1, 1, 1};
    if (m->rotation[0].axis_select == 0) {
      turned[0] = turned[1] = turned[2] = 0;
      turned[m->rotation[0].axes[0]] = turned[m->rotation[0].axes[1]] = 1;
    }
    double p[3];
    memcpy(p, mv->end, sizeof p);
    nc_rotate_by_levels(p);
    for (int a = 0; a < 3; a++) {
      if (!turned[a]) continue;
      mv->start[a] = mv->end[a] = p[a];
      m->last_programmed[a] = nc_unscaled_axis_value(a, p[a]);
    }
  }
  // nc_resolve_move of this block ends the cancel: a block without a move of its own leaves the
  // tool exactly where it stands.
  m->rotation_levels = 0, m->rotation_mode = active ? ROTATION_CANCEL : ROTATION_OFF;
  m->rotation[0].axis_select = m->rotation[1].axis_select = 0;
}

static void cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

static void apply_rotation(int arc) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  for (int L = m->rotation_levels - 1; L >= 0; L--) {
    NcRotationLevel* r = &m->rotation[L];
    double scaled[3], c[3];
    nc_apply_scaling(r->axes, r->centre, scaled);
    for (int k = 0; k < 3; k++) c[r->axes[k]] = scaled[k];
    nc_rotate_point(mv->exec_end, r->axes, r->cos_value, r->sin_value, c);
    if (!arc) continue;
    nc_rotate_point(mv->centre, r->axes, r->cos_value, r->sin_value, c);
    nc_rotate_point(mv->exec_centre, r->axes, r->cos_value, r->sin_value, c);
    nc_rotate_vector(mv->start_vector, r->axes, r->cos_value, r->sin_value);
    nc_rotate_vector(mv->arc_normal, r->axes, r->cos_value, r->sin_value);
  }
  if (arc) cross(mv->arc_normal, mv->start_vector, mv->start_tangent);
}

static void apply_mirror(int arc) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  for (int a = 0; a < 3; a++) {
    if (!m->mirror_axis[a]) continue;
    double c2 = 2 * m->mirror_centre[a];
    mv->exec_end[a] = c2 - mv->exec_end[a];
    if (!arc) continue;
    mv->centre[a] = c2 - mv->centre[a];
    mv->exec_centre[a] = c2 - mv->exec_centre[a];
    mv->start_vector[a] = -mv->start_vector[a];
    m->ijk[a] = -m->ijk[a];
  }
  if (arc && nc_plane_mirror_flips_arc() && m->arc_flip_pending) {
    mv->kind = nc_reversed_arc(mv->kind);
    m->arc_flip_pending = 0;
    m->comp_side = -m->comp_side;
  }
}

void nc_resolve_move(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  memcpy(mv->exec_start, mv->exec_end, sizeof mv->exec_start);
  if (m->rotation_mode == ROTATION_CANCEL) {
    m->rotation_mode = ROTATION_OFF;
    if (!memcmp(mv->start, mv->end, sizeof mv->end) && mv->kind <= NC_LINEAR) return;
  }
  for (double& v : mv->end)
    if (fabs(v) < 1e-6) v = 0.0;
  int arc = nc_is_arc(mv->kind);
  int t = tool_axis_slot();
  double h = m->length_sign ? m->h_value : 0;
  memcpy(mv->exec_end, mv->end, sizeof mv->end);
  mv->exec_end[t] += h;
  if (arc) {
    memcpy(mv->exec_centre, mv->centre, sizeof mv->centre);
    mv->exec_centre[t] += h;
  }
  if (m->rotation_mode == ROTATION_ACTIVE && m->setup_g != 68) apply_rotation(arc);
  if (m->mirror_on) apply_mirror(arc);
}
