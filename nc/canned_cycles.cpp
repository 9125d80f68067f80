// canned_cycles.cpp - the canned-cycle words and the expansion of holes into point lists.
//
// A modal cycle turns each positioning block into a hole: rapid to the hole and to the R level,
// the body (a feed to the bottom, or the G73/G83 peck loops) and the retract to the return level.
// nc_expand_canned_cycle writes the points of a hole into the caller's list. Repeated holes (G91
// with K or L) are expanded one hole per list fill: the remaining holes wait here and are
// expanded when the list has been handed out, so no repeat count can overflow the list and each
// hole gets the whole room for its pecks.
//
// Two incremental modes meet in a hole. The R level and the bottom follow the mode the cycle
// word was read in (cycle_incremental), since they were given in its block. The repeat follows
// the mode in force at the block that makes the holes: "G90 G81 Z-5. R2." then "G91 X10. L6"
// drills six holes 10 apart, as the controls do, and a G90 block with K or L drills one.
#include <cmath>
#include <cstring>

#include "definitions/controller.h"
#include "nc/interpreter.h"

enum { PECK_POINT_LIMIT = 995 };

struct CycleJob {
  int cycle, incremental, repeat_incremental, return_mode, axis_a, axis_b, repeat, index, heidenhain;
  double start[3], end[3];
  double bottom, r, q, initial_level, given_return;
};

static CycleJob s_job;
static int s_waiting;  // holes of s_job still to expand

int nc_cycle_holes_waiting(void) { return s_waiting; }

void nc_cycle_word(int code) {
  NcModalState* m = &g_nc_modal;
  int t = m->plane_axes[2];
  int osp = g_controller.dialect == NC_DIALECT_OSP;
  if (code == 73 || code == 74 || code == 76 || (code >= 81 && code <= 89)) {
    m->cycle = code;
    m->cycle_incremental = m->incremental;
    m->initial_level = g_nc_move.start[t];
    m->repeat_count = 1;
  } else if (code == 80) {
    m->cycle = 80;
    // The tool stands at the R level: the base of an incremental tool-axis word is the
    // programmed (unscaled) coordinate of that point.
    if (m->return_mode == RETURN_TO_R) m->last_programmed[t] = nc_unscaled_axis_value(t, g_nc_move.start[t]);
    m->r_level = 0;
  } else if (osp && code == 71) {
    m->osp_return_given = 1;
  } else {
    m->r_level = 0;
    m->cycle = 80;
  }
}

void nc_read_cycle_params(int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  if (text[*pos] == '0') (*pos)++;
  int digit = text[*pos] - '0';
  if (digit < 1 || digit > 9) return;
  (*pos)++;
  int code = m->cycle != 80 ? m->cycle : m->defined_cycle;
  int pecks = code == 73 || code == 83;
  switch (digit) {
    case 1: m->hh_setup = nc_read_coord_value(pos, text); break;
    case 2:
      m->hh_depth = nc_read_length_value(pos, text);
      m->axis_word_given = 1;
      break;
    case 3:
      if (pecks) m->hh_peck = nc_read_length_value(pos, text);
      else m->hh_dwell = nc_read_value_implied(pos, text);
      break;
    case 4:
      if (pecks) m->hh_dwell = nc_read_value_implied(pos, text);
      else m->hh_feed = nc_read_real(pos, text);
      break;
    case 5:
      if (pecks) m->hh_feed = nc_read_real(pos, text);
      break;
    default: break;
  }
}

struct PointSink {
  int* count;
  int32_t* kinds;
  double (*points)[3];
  const CycleJob* job;
};

static void add_point(PointSink* s, int kind, double h) {
  if (*s->count >= NC_CYCLE_POINTS) return;
  const CycleJob* j = s->job;
  int t = 3 - j->axis_a - j->axis_b;
  double* p = s->points[*s->count];
  p[j->axis_a] = j->end[j->axis_a];
  p[j->axis_b] = j->end[j->axis_b];
  p[t] = h;
  s->kinds[*s->count] = kind;
  (*s->count)++;
}

static double peck_retract(const CycleJob* j) {
  if (j->heidenhain) {
    double q = fabs(j->q);
    return q > 30.0 ? (q * 0.02 < 7.0 ? q * 0.02 : 7.0) : 0.6;
  }
  return j->cycle == 73 ? (double)g_controller.g73_retract : (double)g_controller.g83_clearance;
}

static void peck_body(PointSink* s, double r, double z) {
  const CycleJob* j = s->job;
  double d = peck_retract(j);
  int single = g_nc_run.single_pecks;
  for (int i = 1;; i++) {
    double depth = r - j->q * i;
    if (single || depth <= z || *s->count > PECK_POINT_LIMIT) {
      add_point(s, NC_LINEAR, z);
      return;
    }
    add_point(s, NC_LINEAR, depth);
    if (j->cycle == 73) {
      add_point(s, NC_RAPID, depth + d);
    } else {
      add_point(s, NC_RAPID, r);
      add_point(s, NC_RAPID, depth + d);
    }
  }
}

// A peck cycle that would make a hole needs a peck depth above 0 (NaN included in the refusal).
static int peck_depth_invalid(const CycleJob* j) {
  if (j->cycle != 73 && j->cycle != 83) return 0;
  return j->repeat != 0 && !(j->q > 0.0);
}

// One hole at the job's current start and end.
static void expand_hole(PointSink* s) {
  const CycleJob* j = s->job;
  int a = j->axis_a, b = j->axis_b, t = 3 - a - b, code = j->cycle;
  double r, z;
  if (!j->incremental && !j->heidenhain) r = j->r, z = j->bottom;
  else if (j->heidenhain) r = j->initial_level, z = j->bottom - j->r + j->initial_level;
  else r = j->initial_level + j->r, z = j->bottom + r;
  double back;
  switch (j->return_mode) {
    case RETURN_TO_R: back = r; break;
    case RETURN_TO_INITIAL: back = j->initial_level; break;
    case RETURN_TO_GIVEN: back = j->given_return; break;
    default: back = 0; break;
  }
  if (j->repeat > 1) back = j->initial_level;
  if (j->start[a] != j->end[a] || j->start[b] != j->end[b]) add_point(s, NC_RAPID, j->start[t]);
  if (j->repeat == 0) return;
  if (j->start[t] != r) add_point(s, NC_RAPID, r);
  double c = code >= 70 && code < 70 + CTL_CYCLE_COUNT ? g_controller.cycle_clearance[code - 70] : 0;
  if (c > 0) add_point(s, NC_RAPID, r - c);
  if (code == 73 || code == 83) peck_body(s, r, z);
  else if (code == 74 || code == 76 || code == 81 || code == 82 || code > 83) add_point(s, NC_LINEAR, z);
  if (code == 73 || code == 76 || code == 81 || code == 82 || code == 83 || code == 86) {
    add_point(s, NC_RAPID, back);
  } else {
    add_point(s, NC_LINEAR, r);
    if (j->return_mode != RETURN_TO_R) add_point(s, NC_RAPID, back);
  }
}

// Moves the job to its next hole; 0 when none is left.
static int next_hole(CycleJob* j) {
  if (!(j->repeat_incremental && j->repeat > 1 && j->index < j->repeat)) return 0;
  for (int k = 0; k < 2; k++) {
    int a = k == 0 ? j->axis_a : j->axis_b;
    double step = j->end[a] - j->start[a];
    j->start[a] = j->end[a];
    j->end[a] += step;
  }
  j->index++;
  return 1;
}

void nc_expand_canned_cycle(int* cycle, double* start, double* end, double* bottom, double* r,
                            double* q, double* p, int* repeat, int* incremental, int* return_mode,
                            double* initial_level, double* given_return, int* axis_a, int* axis_b,
                            int* count, int32_t* kinds, double (*points)[3]) {
  CycleJob* j = &s_job;
  j->cycle = *cycle, j->incremental = *incremental, j->return_mode = *return_mode;
  j->repeat_incremental = g_nc_modal.incremental;
  j->axis_a = *axis_a, j->axis_b = *axis_b, j->repeat = *repeat;
  j->index = *repeat > 1 ? 1 : 0;
  j->heidenhain = g_controller.dialect == NC_DIALECT_HEIDENHAIN;
  memcpy(j->start, start, sizeof j->start);
  memcpy(j->end, end, sizeof j->end);
  j->bottom = *bottom, j->r = *r, j->q = *q;
  j->initial_level = *initial_level, j->given_return = *given_return;
  *count = 0;
  if (peck_depth_invalid(j)) {
    // Q0 would peck in place hundreds of times and a negative Q climbs away from the part: a
    // program error, never a hole.
    if (!g_nc_modal.error) g_nc_modal.error = NC_ERROR_PECK_DEPTH;
    s_waiting = 0;
    return;
  }
  PointSink s = {count, kinds, points, j};
  expand_hole(&s);
  s_waiting = next_hole(j);
  // The caller's start and end describe the last hole, as if all were expanded at once.
  if (s_waiting) {
    int n = j->repeat - j->index;
    for (int k = 0; k < 2; k++) {
      int a = k == 0 ? j->axis_a : j->axis_b;
      double step = j->end[a] - j->start[a];
      start[a] = j->start[a] + n * step;
      end[a] = j->end[a] + n * step;
    }
  }
}

int nc_expand_waiting_holes(void) {
  if (!s_waiting) return 0;
  NcPointList* l = &g_nc_cycle_points;
  int count = 0;
  PointSink s = {&count, l->kinds, l->points, &s_job};
  expand_hole(&s);
  s_waiting = next_hole(&s_job);
  l->count = count, l->read_index = 0;
  return count > 0;
}

void nc_cancel_waiting_holes(void) { s_waiting = 0; }
