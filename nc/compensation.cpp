// compensation.cpp - cutter radius compensation: offset elements, corner joining, the alarm
// report, and the compensation steps of nc_next_move without look-ahead.
//
// Every programmed plane move becomes an offset element parallel to it at |D| (left for G41,
// right for G42). An element can be handed out only once the next one is known, because the
// corner between them decides where it ends: an inside corner trims both to their intersection,
// an outside corner keeps the element and inserts corner moves around the programmed corner
// point (a tangent-line corner, or a G39 arc). So the two newest elements are kept:
//
//   move_prev / offset_prev      the element being handed out now (programmed / offset form)
//   move_newest / offset_newest  the element that waits for its successor
//
// Phases without look-ahead (comp_phase, NcCompPhases):
//   0 off --G41/G42--> 1 active --G40--> 2 cancel element waiting --hand-out--> 0
//   any phase --end of the program, or G40 before any plane motion--> 0
// The G41/G42 block (or the first block after it that moves in the plane) is the start-up
// element: it runs from the programmed start to its offset end. The G40 block is the cancel
// element: from the last offset point to its programmed end. Blocks without plane motion met
// between two elements queue their tool-axis change (g_nc_z_queue), handed out before the
// corner moves (g_nc_cycle_points) and the next element. A program that ends while compensation
// is active still hands out its last element, in offset form.
#include <cassert>
#include <cmath>
#include <cstring>

#include "definitions/controller.h"
#include "nc/compensation.h"
#include "nc/report_display.h"
#include "shell/files.h"

NcLookaheadQueue g_nc_lookahead;

// The transitions of the two phase diagrams (this file's and lookahead.cpp's); every phase may
// end in off.
[[maybe_unused]] static int comp_transition_drawn(int from, int to) {
  if (to == NC_COMP_OFF || to == from) return 1;
  if (from == NC_COMP_OFF) return to == NC_COMP_REQUESTED;
  if (!g_controller.lookahead_blocks) return from == NC_COMP_ACTIVE && to == NC_COMP_CANCEL_WAITING;
  switch (from) {
    case NC_COMP_LA_REQUESTED: return to == NC_COMP_LA_STARTED;
    case NC_COMP_LA_STARTED: return to == NC_COMP_LA_ACTIVE || to == NC_COMP_LA_G40;
    case NC_COMP_LA_ACTIVE: return to == NC_COMP_LA_G40;
    case NC_COMP_LA_G40: return to == NC_COMP_LA_CANCEL_WAITING;
    default: return 0;
  }
}

void nc_enter_comp_phase(int next) {
  assert(comp_transition_drawn(g_nc_modal.comp_phase, next) && "a compensation phase change no diagram draws");
  g_nc_modal.comp_phase = next;
}
// alarm.txt is written to a scratch file beside it and put in place when its pass shows it, so a
// pass that never gets there (a kill) leaves the previous report whole. Its stream is open while
// a pass has reported interference.
static AppOutputFile s_alarm_output;

int nc_close_alarm_file(int keep) {
  if (!s_alarm_output.f) return 0;
  if (keep) return app_commit_output_logged(&s_alarm_output) == APP_OUTPUT_DONE;
  app_discard_output(&s_alarm_output);
  return 0;
}
int32_t g_nc_z_lines[NC_Z_QUEUE_SIZE];
double g_nc_z_feeds[NC_Z_QUEUE_SIZE];

static const char kAlarmFile[] = "alarm.txt";
static const double kInterferenceGap = 0.01;
static const double kPi = 3.141592653589793;
static const double kHalfPi = 1.5707963267948966;


// ---- offset of one element ----

static void offset_line(int phase) {
  const NcMove* mv = &g_nc_move;
  NcOffsetElement* w = &g_nc_lookahead.offset_working;
  const int* ax = g_nc_modal.plane_axes;
  int a = ax[0], b = ax[1], c = ax[2];
  w->start_radius = w->end_radius = w->arc_length = 0;
  if (phase == NC_OFFSET_CANCEL) {
    const NcOffsetElement* n = &g_nc_lookahead.offset_newest;
    w->start[a] = n->end[a], w->start[b] = n->end[b], w->start[c] = mv->end[c];
    memcpy(w->end, mv->end, sizeof w->end);
    return;
  }
  // The offset vector in single precision, as the controller computes it.
  float dx = (float)(mv->end[a] - mv->start[a]), dy = (float)(mv->end[b] - mv->start[b]);
  float sum = dx * dx + dy * dy;
  float length = sqrtf(sum);
  float k = length > 0 ? (float)(g_nc_modal.d_value / length) : 0.0f;  // no direction: no offset
  float oa = -dy * k, ob = dx * k;
  memcpy(w->start, mv->start, sizeof w->start);
  memcpy(w->end, mv->end, sizeof w->end);
  if (phase == NC_OFFSET_NORMAL) w->start[a] += oa, w->start[b] += ob;
  w->end[a] += oa, w->end[b] += ob;
}

static void offset_arc(int phase) {
  const NcMove* mv = &g_nc_move;
  const NcModalState* m = &g_nc_modal;
  NcOffsetElement* w = &g_nc_lookahead.offset_working;
  double rr = (double)(float)m->d_value;
  if (mv->kind == NC_ARC_CCW) rr = -rr;
  memcpy(w->start, mv->start, sizeof w->start);
  memcpy(w->end, mv->end, sizeof w->end);
  w->start_radius = mv->start_radius, w->end_radius = mv->end_radius;
  const int* ax = m->plane_axes;
  if (phase != NC_OFFSET_START_UP) {
    for (int i = 0; i < 2; i++) w->start[ax[i]] += mv->start_vector[ax[i]] * rr;
    w->start_radius = mv->start_radius + rr;
  }
  if (phase != NC_OFFSET_CANCEL) {
    for (int i = 0; i < 2; i++) w->end[ax[i]] += mv->end_vector[ax[i]] * rr;
    w->end_radius = mv->end_radius + rr;
  }
  double inv = mv->start_radius != 0 ? 1.0 / mv->start_radius : 0.0;
  w->arc_length = fabs(w->start_radius + w->end_radius) * mv->arc_length * inv * 0.5;
  // The tool inside a concave arc runs a shorter path: its feed drops with the radius.
  double step = 1.0 / (g_controller.length_units > 0 ? g_controller.length_units : 1000);
  if (phase != NC_OFFSET_START_UP && g_controller.concave_arc_feed && fabs(w->start_radius) > step &&
      rr < 0 && mv->start_radius > 0) {
    double f = mv->feed * fabs(w->start_radius) / mv->start_radius;
    w->feed = f > 0 ? f : 0;
  }
  // CHECK REVERSE ARC: an offset arc past its centre ends the run at the arc's block. The arc is
  // offset while the element before it is handed out; raising the error now would end the run
  // before that element is cut, which the control does cut. So the error waits for the next move
  // (nc_comp_raise_pending_error), and the reverse arc itself is never cut.
  if (g_controller.check_reverse_arc &&
      (nc_round_to_resolution(w->start_radius) < 0 || nc_round_to_resolution(w->end_radius) < 0) &&
      !g_nc_modal.error)
    g_nc_lookahead.reverse_arc_pending = 1;
}

int nc_comp_raise_pending_error(void) {
  if (!g_nc_lookahead.reverse_arc_pending) return 0;
  g_nc_lookahead.reverse_arc_pending = 0;
  if (!g_nc_modal.error) g_nc_modal.error = NC_ERROR_REVERSED_ARC;
  g_nc_modal.axis_moved = 0;
  return 1;
}

void nc_offset_move(int phase) {
  NcOffsetElement* w = &g_nc_lookahead.offset_working;
  w->feed = g_nc_move.feed;
  if (nc_is_arc(g_nc_move.kind)) return offset_arc(phase);
  if (g_nc_move.kind == NC_RAPID || g_nc_move.kind == NC_LINEAR) return offset_line(phase);
  // Other moves (a NURBS curve) are not offset.
  memcpy(w->start, g_nc_move.start, sizeof w->start);
  memcpy(w->end, g_nc_move.end, sizeof w->end);
  w->start_radius = w->end_radius = w->arc_length = 0;
}

// ---- the history ----

void nc_shift_move_history(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  const NcMove* mv = &g_nc_move;
  q->move_prev = q->move_newest;
  q->offset_prev = q->offset_newest;
  NcHistoryMove* h = &q->move_newest;
  h->line = nc_innermost_line();
  h->kind = mv->kind;
  memcpy(h->start, mv->start, sizeof h->start);
  memcpy(h->end, mv->end, sizeof h->end);
  memcpy(h->centre, mv->centre, sizeof h->centre);
  memcpy(h->start_vector, mv->start_vector, sizeof h->start_vector);
  memcpy(h->end_vector, mv->end_vector, sizeof h->end_vector);
  h->start_radius = mv->start_radius, h->end_radius = mv->end_radius;
  h->sweep = mv->sweep, h->arc_length = mv->arc_length;
  if (g_nc_modal.rotation_mode != ROTATION_OFF) {
    memcpy(h->arc_normal, mv->arc_normal, sizeof h->arc_normal);
    memcpy(h->start_tangent, mv->start_tangent, sizeof h->start_tangent);
  }
  h->feed = q->offset_working.feed;
  q->offset_newest = q->offset_working;
}

void nc_save_move(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  const NcMove* mv = &g_nc_move;
  NcHistoryMove* h = &q->move_prev;
  h->line = g_nc_modal.counted_line;
  h->kind = mv->kind;
  memcpy(h->centre, mv->centre, sizeof h->centre);
  memcpy(h->start_vector, mv->start_vector, sizeof h->start_vector);
  memcpy(h->end_vector, mv->end_vector, sizeof h->end_vector);
  h->sweep = mv->sweep, h->feed = mv->feed;
  NcOffsetElement* o = &q->offset_prev;
  memcpy(o->start, mv->start, sizeof o->start);
  memcpy(o->end, mv->end, sizeof o->end);
  o->start_radius = mv->start_radius, o->end_radius = mv->end_radius;
  o->arc_length = mv->arc_length;
}

static void restore_history(const NcHistoryMove* h, const NcOffsetElement* o) {
  NcMove* mv = &g_nc_move;
  memcpy(mv->start, o->start, sizeof mv->start);
  memcpy(mv->end, o->end, sizeof mv->end);
  mv->start_radius = o->start_radius, mv->end_radius = o->end_radius;
  mv->arc_length = o->arc_length;
  g_nc_modal.counted_line = h->line;
  mv->kind = h->kind;
  memcpy(mv->centre, h->centre, sizeof mv->centre);
  memcpy(mv->start_vector, h->start_vector, sizeof mv->start_vector);
  memcpy(mv->end_vector, h->end_vector, sizeof mv->end_vector);
  mv->sweep = h->sweep, mv->feed = h->feed;
}

void nc_restore_saved_move(void) { restore_history(&g_nc_lookahead.move_prev, &g_nc_lookahead.offset_prev); }

void nc_restore_next_offset_move(void) {
  restore_history(&g_nc_lookahead.move_newest, &g_nc_lookahead.offset_newest);
}

void nc_restore_next_move(void) {
  const NcHistoryMove* h = &g_nc_lookahead.move_newest;
  NcMove* mv = &g_nc_move;
  mv->kind = h->kind;
  memcpy(mv->start, h->start, sizeof mv->start);
  memcpy(mv->end, h->end, sizeof mv->end);
  memcpy(mv->centre, h->centre, sizeof mv->centre);
  memcpy(mv->start_vector, h->start_vector, sizeof mv->start_vector);
  memcpy(mv->end_vector, h->end_vector, sizeof mv->end_vector);
  mv->start_radius = h->start_radius, mv->end_radius = h->end_radius;
  mv->sweep = h->sweep, mv->arc_length = h->arc_length, mv->feed = h->feed;
  memcpy(mv->arc_normal, h->arc_normal, sizeof mv->arc_normal);
  memcpy(mv->start_tangent, h->start_tangent, sizeof mv->start_tangent);
}

// ---- corners ----

// Plane tangent of a move at its end (at_end) or start, from the programmed geometry.
static void tangent(const NcHistoryMove* h, int at_end, double* t) {
  const int* ax = g_nc_modal.plane_axes;
  int a = ax[0], b = ax[1];
  const double* v = at_end ? h->end_vector : h->start_vector;
  if (h->kind == NC_ARC_CW) t[0] = v[b], t[1] = -v[a];
  else if (h->kind == NC_ARC_CCW) t[0] = -v[b], t[1] = v[a];
  else t[0] = h->end[a] - h->start[a], t[1] = h->end[b] - h->start[b];
}

void nc_classify_corner_side(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  double t1[2], t2[2];
  tangent(&q->move_prev, 1, t1);
  tangent(&q->move_newest, 0, t2);
  double cross = t1[0] * t2[1] - t1[1] * t2[0], d = g_nc_modal.d_value;
  q->outside_corner = (d < 0 && cross > 0) || (d > 0 && cross < 0);
}

static void append_point(double (*points)[3], int* count, int capacity, const double* p) {
  if (*count >= capacity) return;
  memcpy(points[*count], p, sizeof points[0]);
  (*count)++;
}

void nc_arc_tangent_points(int clockwise, const double* p0, const double* p1, const double* o,
                           double r, int a, int b, int* count, double (*points)[3], int capacity) {
  if (fabs(p1[a] - p0[a]) + fabs(p1[b] - p0[b]) < 0.001 || r == 0) {
    append_point(points, count, capacity, p1);
    return;
  }
  double u[2] = {p0[a] - o[a], p0[b] - o[b]}, v[2] = {p1[a] - o[a], p1[b] - o[b]};
  double q = (u[0] * v[0] + u[1] * v[1]) * (1 / r) * (1 / r);
  if (!(q < 1)) {
    append_point(points, count, capacity, p1);
    return;
  }
  double angle = acos(q > -1 ? q : -1), cross = u[0] * v[1] - u[1] * v[0];
  if ((!clockwise && cross < 0) || (clockwise && cross > 0)) angle = 2 * kPi - angle;
  double t0[2], t1[2];
  if (clockwise) t0[0] = u[1], t0[1] = -u[0], t1[0] = v[1], t1[1] = -v[0];
  else t0[0] = -u[1], t0[1] = u[0], t1[0] = -v[1], t1[1] = v[0];
  double pt[3];
  if (angle > kHalfPi) {
    memcpy(pt, p0, sizeof pt);
    pt[a] = p0[a] + t0[0], pt[b] = p0[b] + t0[1];
    append_point(points, count, capacity, pt);
    double q2[3];
    memcpy(q2, p1, sizeof q2);
    q2[a] = p1[a] - t1[0], q2[b] = p1[b] - t1[1];
    if (q2[a] != pt[a] || q2[b] != pt[b]) append_point(points, count, capacity, q2);
  } else {
    double k = tan(angle * 0.5);
    memcpy(pt, p0, sizeof pt);
    pt[a] = p0[a] + t0[0] * k, pt[b] = p0[b] + t0[1] * k;
    append_point(points, count, capacity, pt);
  }
  append_point(points, count, capacity, p1);
}

static void unit_from_centre(const double* centre, const double* p, double* vector, double* radius) {
  const int* ax = g_nc_modal.plane_axes;
  int a = ax[0], b = ax[1];
  double va = p[a] - centre[a], vb = p[b] - centre[b];
  double r = sqrt(va * va + vb * vb);
  *radius = r;
  if (r > 0) va /= r, vb /= r;
  vector[a] = va, vector[b] = vb, vector[ax[2]] = 0;
}

void nc_recompute_arc_end(void) {
  NcMove* mv = &g_nc_move;
  unit_from_centre(mv->centre, mv->end, mv->end_vector, &mv->end_radius);
}

static int same_at_resolution(const double* p, const double* q, int axes) {
  const int* ax = g_nc_modal.plane_axes;
  for (int i = 0; i < axes; i++) {
    int k = axes == 3 ? i : ax[i];
    if (nc_round_to_resolution(p[k]) != nc_round_to_resolution(q[k])) return 0;
  }
  return 1;
}

static void element_of(const NcHistoryMove* h, const NcOffsetElement* o, NcContourElement* e) {
  e->kind = h->kind;
  memcpy(e->start, o->start, sizeof e->start);
  memcpy(e->end, o->end, sizeof e->end);
  memcpy(e->centre, h->centre, sizeof e->centre);
  e->radius = o->start_radius;
}

int nc_join_inside_corner(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  NcMove* mv = &g_nc_move;
  const int* ax = g_nc_modal.plane_axes;
  int a = ax[0], b = ax[1];
  if (!same_at_resolution(q->offset_prev.end, q->offset_newest.start, 2)) {
    NcContourElement e1, e2;
    element_of(&q->move_prev, &q->offset_prev, &e1);
    element_of(&q->move_newest, &q->offset_newest, &e2);
    NcIntersection r;
    nc_solve_contour_intersection(&e1, &e2, a, b, &r);
    if (r.count == 1 && r.error == 0) {
      double t1 = r.t1[0], t2 = r.t2[0];
      memcpy(q->offset_newest.start, r.p2[0], sizeof q->offset_newest.start);
      if (nc_is_arc(q->move_newest.kind)) {
        q->offset_newest.arc_length *= 1 - t2;
        q->move_newest.sweep *= 1 - t2;
        unit_from_centre(q->move_newest.centre, q->offset_newest.start, q->move_newest.start_vector,
                         &q->offset_newest.start_radius);
      }
      nc_restore_saved_move();
      memcpy(mv->end, r.p1[0], sizeof mv->end);
      if (nc_is_arc(mv->kind)) {
        mv->arc_length = q->offset_prev.arc_length * t1;
        mv->sweep = t1 * q->move_prev.sweep;
        nc_recompute_arc_end();
      }
      return 0;
    }
  }
  nc_restore_saved_move();
  if (same_at_resolution(q->offset_prev.end, q->offset_newest.start, 3)) return 0;
  double ga = fabs(q->offset_prev.end[a] - q->offset_newest.start[a]);
  double gb = fabs(q->offset_prev.end[b] - q->offset_newest.start[b]);
  if ((ga > kInterferenceGap || gb > kInterferenceGap) && g_controller.radius_check &&
      !g_check_pass_active)
    nc_report_interference();
  return 1;
}

// The alarm in one line for the run's log: its words in the report and the block text.
static void tell_interference(void) {
  if (!g_nc_report_link.tell_finding) return;
  char text[NC_LINE_SIZE + 64];
  int n = snprintf(text, sizeof text, "INTERFERENCE IN RADIUS(%.3f) OFFSET: ", g_nc_modal.d_value);
  app_copy_text(text + n, sizeof text - (size_t)n, g_nc_line);  // the block without its line end
  g_nc_report_link.tell_finding(text);
}

void nc_report_interference(void) {
  NcModalState* m = &g_nc_modal;
  m->block_stop = 1;
  tell_interference();
  int report = g_controller.radius_check_report;
  if (report != NC_REPORT_LIST && report != NC_REPORT_OPEN) return;
  FILE* f = s_alarm_output.f;
  if (!f) {
    f = app_open_output_file(&s_alarm_output, 0, kAlarmFile, nullptr, 0);
    if (!f) return;
    fputs("<<< ALARM INFORMATION >>>\n--------------", f);
  }
  // Into the stream's buffer: the report is a scratch file until the pass commits it, and the
  // commit writes what is left and tells a failed write.
  fprintf(f, "\nINTERFERENCE IN RADIUS(%.3f) OFFSET\n%d:%s", m->d_value, m->main_line, g_nc_line);
}

// ---- queues ----

int nc_move_in_plane(void) {
  const NcMove* mv = &g_nc_move;
  if (nc_is_arc(mv->kind)) return mv->arc_length != 0;
  if (mv->kind == NC_NURBS) return 1;
  const int* ax = g_nc_modal.plane_axes;
  return mv->start[ax[0]] != mv->end[ax[0]] || mv->start[ax[1]] != mv->end[ax[1]];
}

int nc_queue_tool_axis_move(int line) {
  const NcMove* mv = &g_nc_move;
  int c = g_nc_modal.plane_axes[2];
  if (mv->end[c] == mv->start[c]) return 0;
  NcPointList* l = &g_nc_z_queue;
  // A full queue keeps its length: the newest value replaces the last one, so the tool still
  // ends where the program says.
  int i = l->count < l->capacity ? l->count++ : l->count - 1;
  l->points[i][0] = mv->end[c];
  l->kinds[i] = mv->kind == NC_RAPID ? NC_RAPID : NC_LINEAR;
  g_nc_z_lines[i] = line;
  g_nc_z_feeds[i] = mv->feed;
  return 1;
}

void nc_reset_compensation(void) {
  // A report left open by a pass that ended without its display step is dropped, not leaked:
  // the previous alarm.txt stays.
  nc_close_alarm_file(0);
  memset(&g_nc_lookahead, 0, sizeof g_nc_lookahead);
}

void nc_comp_keep_modal_radius(void) {
  g_nc_lookahead.programmed_radius = g_nc_lookahead.move_newest.start_radius;
  g_nc_lookahead.restore_radius = 1;
}

void nc_comp_restore_modal_radius(void) {
  if (!g_nc_lookahead.restore_radius) return;
  g_nc_move.start_radius = g_nc_lookahead.programmed_radius;
  g_nc_lookahead.restore_radius = 0;
}

// ---- steps without look-ahead ----

static int moves_at_all(void) {
  const NcMove* mv = &g_nc_move;
  return mv->start[0] != mv->end[0] || mv->start[1] != mv->end[1] || mv->start[2] != mv->end[2] ||
         mv->kind > NC_LINEAR;
}

static void mark_handed_out(void) {
  NcModalState* m = &g_nc_modal;
  const NcMove* mv = &g_nc_move;
  if (nc_is_arc(mv->kind)) m->arc_flip_pending = 1;
  m->axis_moved = nc_is_arc(mv->kind) ? mv->arc_length != 0
                                   : (mv->start[0] != mv->end[0] || mv->start[1] != mv->end[1] ||
                                      mv->start[2] != mv->end[2]);
}

// An element handed out at the end of the program: the end comes one call later, so that the
// runs execute it (they stop as soon as end_state reaches 2).
static void hand_out_before_end(void) {
  mark_handed_out();
  g_nc_modal.axis_moved = 1;
  g_nc_modal.start_code_block = 0;  // the move is executed, although an end code was read
  if (g_nc_modal.end_state == NC_ENDED) g_nc_modal.end_state = NC_ENDING;
}

enum { BLOCK_READ = 1, BLOCK_END = 0, BLOCK_ERROR = -1 };

// Fetches and interprets the next block for the compensation's reading loops; an end-code line
// ends the program as in nc_next_move.
static int next_block(void) {
  for (;;) {
    if (g_nc_modal.error) return BLOCK_ERROR;
    if (g_nc_modal.end_state > 0) return BLOCK_END;  // the block before ended the program (M30)
    if (!nc_fetch_block()) return g_nc_modal.error ? BLOCK_ERROR : BLOCK_END;
    if (nc_apply_start_code_rule()) {
      if (g_nc_modal.end_state > 0) return BLOCK_END;
      continue;
    }
    nc_interpret_block(g_nc_line);
    return g_nc_modal.error ? BLOCK_ERROR : BLOCK_READ;
  }
}

// The end of the program while compensation is on hands out the element still waiting for its
// successor, also when no G40 was read: the control executes that block before the program
// ends, so the part has that cut. Dropping it would prove a program whose last contour element
// was never simulated.
void nc_comp_end_of_program(void) {
  NcModalState* m = &g_nc_modal;
  int waiting = g_nc_lookahead.startup_waiting;
  nc_enter_comp_phase(NC_COMP_OFF);
  g_nc_lookahead.startup_waiting = 0;
  if (waiting || m->error) return;
  nc_restore_next_offset_move();
  nc_comp_keep_modal_radius();
  hand_out_before_end();
}

void nc_comp_start_up(void) {
  NcModalState* m = &g_nc_modal;
  NcLookaheadQueue* q = &g_nc_lookahead;
  NcMove* mv = &g_nc_move;
  if (!nc_move_in_plane()) {
    while (!moves_at_all()) {
      int r = next_block();
      if (r != BLOCK_READ) {
        if (r == BLOCK_END) nc_enter_comp_phase(NC_COMP_OFF);
        return;
      }
    }
    if (m->comp_phase != NC_COMP_ACTIVE) {  // G40 before any plane motion: nothing to offset
      nc_enter_comp_phase(NC_COMP_OFF);
      q->startup_waiting = 0;
      return;
    }
    if (!nc_move_in_plane()) {
      // A tool-axis move has no offset direction: it runs as programmed, the start-up waits.
      q->startup_waiting = 1;
      return;
    }
  }
  q->startup_waiting = 0;
  nc_offset_move(NC_OFFSET_START_UP);
  nc_shift_move_history();
  for (;;) {
    int r = next_block();
    if (r == BLOCK_ERROR) return;
    if (r == BLOCK_END) {
      nc_comp_end_of_program();
      return;
    }
    if (!moves_at_all()) continue;
    if (nc_move_in_plane()) break;
    nc_queue_tool_axis_move(nc_innermost_line());
  }
  nc_offset_move(m->comp_phase == NC_COMP_CANCEL_WAITING ? NC_OFFSET_CANCEL : NC_OFFSET_NORMAL);
  nc_shift_move_history();
  nc_restore_saved_move();
  const int* ax = m->plane_axes;
  mv->end[ax[0]] = q->offset_newest.start[ax[0]];
  mv->end[ax[1]] = q->offset_newest.start[ax[1]];
  if (nc_is_arc(mv->kind)) nc_recompute_arc_end();
  mark_handed_out();
}

// Queues the corner moves of an outside corner in g_nc_cycle_points (without look-ahead).
static void queue_outside_corner(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  NcModalState* m = &g_nc_modal;
  NcPointList* l = &g_nc_cycle_points;
  const int* ax = m->plane_axes;
  int clockwise = m->d_value > 0;
  if (m->corner_arc_request) {
    m->corner_arc_request = 0;
    memcpy(g_nc_corner_centre, q->move_prev.end, sizeof g_nc_corner_centre);
    memcpy(l->points[l->count], q->offset_newest.start, sizeof l->points[0]);
    l->kinds[l->count++] = clockwise ? NC_ARC_CW : NC_ARC_CCW;
    return;
  }
  int first = l->count, count = l->count;
  nc_arc_tangent_points(clockwise, q->offset_prev.end, q->offset_newest.start, q->move_prev.end,
                        fabs(m->d_value), ax[0], ax[1], &count, l->points, l->capacity);
  for (int i = first; i < count; i++) {
    l->kinds[i] = NC_LINEAR;
    if (g_nc_z_queue.count > 0) l->points[i][ax[2]] = g_nc_z_queue.points[g_nc_z_queue.count - 1][0];
  }
  l->count = count;
}

static void join_and_hand_out(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  nc_classify_corner_side();
  if (q->outside_corner) {
    queue_outside_corner();
    nc_restore_saved_move();
  } else if (nc_join_inside_corner()) {
    NcPointList* l = &g_nc_cycle_points;
    memcpy(l->points[l->count], q->offset_newest.start, sizeof l->points[0]);
    l->kinds[l->count++] = NC_LINEAR;
  }
  mark_handed_out();
}

// Offsets the block just read as the cancel element and hands out the previous element.
static void cancel_now(void) {
  nc_offset_move(NC_OFFSET_CANCEL);
  nc_shift_move_history();
  nc_restore_saved_move();
  mark_handed_out();
}

static void active_step(void) {
  NcModalState* m = &g_nc_modal;
  nc_restore_next_move();
  nc_interpret_block(g_nc_line);
  if (m->error) return;
  for (int first = 1;;) {
    int phase = m->comp_phase == NC_COMP_CANCEL_WAITING ? NC_OFFSET_CANCEL : NC_OFFSET_NORMAL;
    if (m->local_shift_pending) {
      nc_offset_move(phase);
      nc_shift_move_history();
      nc_restore_saved_move();
      mark_handed_out();
      memcpy(m->work_offset, m->previous_offset, sizeof m->work_offset);
      return;
    }
    if (nc_move_in_plane()) break;
    nc_queue_tool_axis_move(nc_innermost_line());
    // ONLY G40 RESET: a block after the G40 block that does not move in the plane cancels.
    if (!first && m->comp_phase == NC_COMP_CANCEL_WAITING &&
        g_controller.only_g40_mode == NC_G40_RESET)
      return cancel_now();
    first = 0;
    int r = next_block();
    if (r == BLOCK_ERROR) return;
    if (r == BLOCK_END) {
      if (m->comp_phase == NC_COMP_CANCEL_WAITING) {
        cancel_now();
        hand_out_before_end();
        return;
      }
      return nc_comp_end_of_program();
    }
  }
  if (m->comp_phase == NC_COMP_CANCEL_WAITING) return cancel_now();
  nc_offset_move(NC_OFFSET_NORMAL);
  nc_shift_move_history();
  join_and_hand_out();
}

void nc_comp_step(void) {
  NcModalState* m = &g_nc_modal;
  if (m->comp_phase == NC_COMP_CANCEL_WAITING) {
    nc_restore_next_offset_move();
    mark_handed_out();
    nc_comp_keep_modal_radius();
    nc_enter_comp_phase(NC_COMP_OFF);
    return;
  }
  if (g_nc_lookahead.startup_waiting) {
    nc_interpret_block(g_nc_line);
    if (m->comp_phase != NC_COMP_ACTIVE) {
      nc_enter_comp_phase(NC_COMP_OFF);
      g_nc_lookahead.startup_waiting = 0;
      return;
    }
    return nc_comp_start_up();
  }
  active_step();
}
