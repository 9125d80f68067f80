// work_coords.cpp - work coordinate systems, G92, G52, G53, G10 data setting, reference-return
// points, scaling, mirror image and coordinate rotation.
//
// Programmed coordinates are work coordinates; work_offset carries them to machine coordinates.
// In the NORMAL dialect the active offset is always external_shift + entry 0 + entry k + the
// local shift of k. A change of system carries the positions over so that the machine position
// stays. Every table index that NC text supplies is checked before use; a bad one is refused
// with a log line and the word has no effect.
#include <cmath>
#include <cstring>

#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "shell/log.h"

static void entry_of(int k, double out[3]) {
  const WorkCoord* w = &g_controller.work_coords[k];
  out[0] = w->x, out[1] = w->y, out[2] = w->z;
}

static double* entry_axis(int k, int a) {
  WorkCoord* w = &g_controller.work_coords[k];
  return a == 0 ? &w->x : a == 1 ? &w->y : &w->z;
}

static void composed_offset(int k, double out[3]) {
  const NcModalState* m = &g_nc_modal;
  double e0[3], ek[3];
  entry_of(0, e0);
  entry_of(k, ek);
  for (int a = 0; a < 3; a++) out[a] = m->external_shift[a] + e0[a] + ek[a] + m->local_shift[k][a];
}

// Carries start, end, exec_end, the incremental base and the tool position from offset old_offset to
// new_offset so that the machine position does not change.
static void carry_positions(const double* old_offset, const double* new_offset) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  for (int a = 0; a < 3; a++) {
    double d = old_offset[a] - new_offset[a];
    mv->start[a] += d;  // the change of system itself is no motion
    mv->end[a] += d;
    mv->exec_end[a] += d;
    m->last_programmed[a] += d;
    m->current_position[a] = mv->end[a];
  }
}

void nc_select_work_system(int index) {
  NcModalState* m = &g_nc_modal;
  if (index < 0 || index >= NC_WORK_SYSTEMS) {
    app_log_condition("NC: work coordinate system out of range: ignored\n");
    return;
  }
  double fresh[3];
  composed_offset(index, fresh);
  carry_positions(m->work_offset, fresh);
  memcpy(m->work_offset, fresh, sizeof fresh);
  m->work_offset_index = index;
}

void nc_osp_switch_work(int index) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  double fresh[3];
  entry_of(index, fresh);
  for (int a = 0; a < 3; a++) {
    double d = m->work_offset[a] - fresh[a];
    mv->exec_end[a] += d;
    m->current_position[a] = mv->end[a] + d;
    mv->end[a] = m->current_position[a];
    mv->start[a] += d;
    mv->centre[a] += d;  // an arc of the block keeps its shape in the new system
    m->last_programmed[a] += d;
  }
  memcpy(m->work_offset, fresh, sizeof fresh);
  m->work_offset_index = index;
}

void nc_settle_g92(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  int first = !m->g92_seen;
  if (!(g_controller.g92_mode == 1 && first)) {
    for (int a = 0; a < 3; a++) {
      double d = m->current_position[a] - mv->end[a];
      if (g_controller.dialect == NC_DIALECT_NORMAL) m->external_shift[a] += d;
      m->work_offset[a] += d;
    }
  }
  memcpy(m->last_programmed, mv->end, sizeof mv->end);
  memcpy(m->current_position, mv->end, sizeof mv->end);
  memcpy(mv->exec_end, mv->end, sizeof mv->end);
  memcpy(mv->exec_start, mv->end, sizeof mv->end);
  memcpy(mv->start, mv->end, sizeof mv->end);
  if (first) {
    for (int a = 0; a < 3; a++) m->g92_origin[a] = mv->end[a] + m->work_offset[a];
    m->g92_seen = 1;
  }
}

void nc_settle_local_shift(void) {
  NcModalState* m = &g_nc_modal;
  memcpy(m->previous_offset, m->work_offset, sizeof m->work_offset);
  composed_offset(m->work_offset_index, m->work_offset);
  memcpy(m->new_offset, m->work_offset, sizeof m->work_offset);
}

// G10 L2 Pn: writes work-coordinate entry n; the active offset is recomposed by the usual rule,
// so it changes only when n is the common entry or the current system.
void nc_g10_axis_word(int a, double value) {
  NcModalState* m = &g_nc_modal;
  int n = m->g10_number;
  if (n < 0 || n >= NC_WORK_SYSTEMS) {
    app_log_condition("NC: G10 work coordinate number out of range: ignored\n");
    return;
  }
  double* e = entry_axis(n, a);
  *e = m->incremental ? *e + value : value;
  if (n == 0 || n == m->work_offset_index) composed_offset(m->work_offset_index, m->work_offset);
}

static void write_table(float* table, int n, double value) {
  float v = g_nc_modal.incremental ? (float)(table[n] + value) : (float)value;
  table[n] = v;
}

void nc_g10_r_word(double value) {
  NcModalState* m = &g_nc_modal;
  int n = m->g10_number, l = m->g10_l;
  if (n < 0 || n >= NC_OFFSET_NUMBERS) {
    app_log_condition("NC: G10 offset number out of range: ignored\n");
    return;
  }
  ControllerDef* c = &g_controller;
  switch (c->offset_memory_type) {
    case OFFSET_MEMORY_B:
      if (l == 10) write_table(c->h_offsets, n, value), write_table(c->d_offsets, n, value);
      else write_table(c->h_wear, n, value), write_table(c->d_wear, n, value);
      break;
    case OFFSET_MEMORY_C:
      if (l == 10) write_table(c->h_offsets, n, value);
      else if (l == 11 || l == 1) write_table(c->h_wear, n, value);
      else if (l == 12) write_table(c->d_offsets, n, value);
      else write_table(c->d_wear, n, value);
      break;
    default:
      write_table(c->h_offsets, n, value), write_table(c->d_offsets, n, value);
      break;
  }
}

void nc_g51_1_axis_word(int a, double value) {
  NcModalState* m = &g_nc_modal;
  m->mirror_centre[a] = value;
  m->mirror_axis[a] = 1;
  m->mirror_on = 1;
}

// G50.1 clears the axis flag; the mirror stays on while any axis is still mirrored.
void nc_g50_1_axis_word(int a, double value) {
  NcModalState* m = &g_nc_modal;
  m->mirror_centre[a] = value;
  m->mirror_axis[a] = 0;
  m->mirror_on = m->mirror_axis[0] || m->mirror_axis[1] || m->mirror_axis[2];
}

static void scale_value(int a, double* v) { nc_scale_axis_value(a, v); }

static void normal_axis_word(int a, double v) {
  NcModalState* m = &g_nc_modal;
  if (g_controller.axis_reversed[a]) v = -v;
  int setting = m->setup_g == 92;
  if (m->incremental && !setting) v += m->last_programmed[a];
  m->last_programmed[a] = v;
  if (m->scaling_on && !setting) scale_value(a, &v);
  g_nc_move.end[a] = v;
  m->axis_moved = 1;
}

void nc_work_axis_word(int a, int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  int normal = g_controller.dialect == NC_DIALECT_NORMAL;
  double v = nc_read_length_value(pos, text);
  switch (normal ? m->setup_g : (m->setup_g >= 27 && m->setup_g <= 30) || m->setup_g == 92 ? m->setup_g : 0) {
    case 52:
      m->local_shift[m->work_offset_index][a] = m->incremental ? m->local_shift[m->work_offset_index][a] + v : v;
      return;
    case 53:
      mv->end[a] = v - m->work_offset[a];
      m->last_programmed[a] = mv->end[a];
      m->axis_moved = 1;
      return;
    case 51: m->scale_centre[a] = v; return;
    case 511: nc_g51_1_axis_word(a, v); return;
    case 501: nc_g50_1_axis_word(a, v); return;
    case 68:
      if (m->rotation_level_defined < 2) m->rotation[m->rotation_level_defined].centre[a] = v;
      return;
    case 28: case 30:
      if (g_controller.axis_reversed[a]) v = -v;
      m->intermediate_point[a] = (double)(float)(m->incremental ? v + mv->exec_end[a] : v);
      m->intermediate_given[a] = 1;
      return;
    case 29:
      if (g_controller.axis_reversed[a]) v = -v;
      m->g29_point[a] = (double)(float)(m->incremental ? v + m->intermediate_point[a] : v);
      m->g29_given[a] = 1;
      return;
    case 10:
      if (m->g10_l == 2) {
        nc_g10_axis_word(a, v);
        return;
      }
      break;
    default: break;
  }
  normal_axis_word(a, v);
}

void nc_apply_scaling(const int* axes, const double* point, double* out) {
  const NcModalState* m = &g_nc_modal;
  for (int k = 0; k < 3; k++) out[k] = point[axes[k]];
  if (!m->scaling_on || m->setup_g == 92) return;
  for (int k = 0; k < 2; k++) {
    int a = axes[k];
    if (!g_controller.scale_enable[a]) continue;
    double f = m->common_factor_on ? m->common_factor : m->scale_factor[a];
    out[k] = m->scale_centre[a] + (out[k] - m->scale_centre[a]) * f;
  }
}

int nc_plane_mirror_flips_arc(void) {
  const NcModalState* m = &g_nc_modal;
  return (m->mirror_axis[m->plane_axes[0]] != 0) != (m->mirror_axis[m->plane_axes[1]] != 0);
}

static int block_has_centre_letter(const char* text, int pos) {
  const char* c = g_controller.centre_letters;
  for (; text[pos] && text[pos] != '\n'; pos++) {
    if (text[pos] == '(') {
      nc_skip_comment(&pos, text);
      pos--;
      continue;
    }
    if (text[pos] == c[0] || text[pos] == c[1] || text[pos] == c[2]) return 1;
  }
  return 0;
}

void nc_begin_rotation(const char* text, int pos) {
  NcModalState* m = &g_nc_modal;
  m->rotation_mode = ROTATION_DEFINING;
  if (m->rotation_levels > 0 && m->rotation[0].axis_select == 0) m->rotation_levels = 0;
  int L = m->rotation_levels;
  m->rotation_level_defined = L;
  m->rotation_r_given = 0;
  if (L >= 2) return;
  NcRotationLevel* r = &m->rotation[L];
  r->angle = 0, r->axis_select = 0;
  if (block_has_centre_letter(text, pos)) {
    memset(g_nc_move.end, 0, sizeof g_nc_move.end);
    memset(r->centre, 0, sizeof r->centre);
  } else {
    memcpy(r->centre, g_nc_move.end, sizeof r->centre);
  }
}

static void set_axes(NcRotationLevel* r, const int32_t* plane_axes) {
  static const int32_t about[4][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
  const int32_t* t = r->axis_select == 0 ? plane_axes : about[r->axis_select];
  memcpy(r->axes, t, sizeof r->axes);
}

void nc_finish_rotation(void) {
  NcModalState* m = &g_nc_modal;
  int L = m->rotation_level_defined;
  if (L >= 2) {
    // A third rotation is refused; the two stacked ones stay in force.
    app_log_condition("NC: a third stacked G68 is ignored\n");
    m->rotation_mode = ROTATION_ACTIVE;
    return;
  }
  NcRotationLevel* r = &m->rotation[L];
  if (r->angle == 0 && r->axis_select == 0 && !m->rotation_r_given) r->angle = g_controller.rotation_angle;
  set_axes(r, m->plane_axes);
  r->sin_value = sin(r->angle * 0.0174532925199433);
  r->cos_value = cos(r->angle * 0.0174532925199433);
  m->rotation_levels = L + 1;
  if (m->rotation_levels == 2 && m->rotation[0].axis_select > 0 && m->rotation[1].axis_select == 0) {
    m->rotation[0] = m->rotation[1];
    m->rotation[0].axis_select = 0;
    m->rotation_levels = 1;
  }
  m->rotation_mode = ROTATION_ACTIVE;
  if (m->rotation_levels == 1 && m->rotation[0].axis_select == 0 && m->rotation[0].angle == 0) {
    m->rotation_levels = 0;
    m->rotation_mode = ROTATION_OFF;
  }
}
