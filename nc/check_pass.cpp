// check_pass.cpp - the check pass over a whole program: figures of g_check_stats, feed-run
// joining and the trapezoidal time estimate.
#include <cmath>
#include <cstring>

#include "cutting/geometry.h"
#include "definitions/controller.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/check_pass.h"
#include "nc/compensation.h"
#include "nc/interpreter.h"
#include "nc/nurbs.h"
#include "nc/report_display.h"
#include "shell/files.h"
#include "shell/progress.h"
#include "work/work_model.h"

// Walks a whole program move by move and totals lengths, times, extents and speed extremes in
// g_check_stats. nc_check_program drives the loop: counted_step drops steps that make no move and
// resolves the rest, then count_move sends each to the rapid or the feed branch. Feed moves are
// not timed at once; they gather in g_feed_run while direction and feed carry on, and are timed
// when a corner, a new feed, a rapid, a dwell or a tool change closes the run. So reset_figures
// has to come before the first move, and a flush after the last one, or the final run would be
// missing.
CheckStatistics g_check_stats;
FeedRun g_feed_run;
NcCheckLink g_nc_check_link = {999999999.0, 0};
int g_check_pass_active;

static const double kG = 9800.0;       // mm/s^2 per g
static const double kNoSpeed = 10.0;   // a speed given as 0, units per second
// Start values beyond ordinary coordinates and speeds, so the first one counted replaces them. A
// figure that still holds one had nothing to count.
static const double kInitialMax = -9999999.0, kInitialMin = 9999999.0;
static const double kTinyArc = 0.0001;
static const double kRadToDeg = 57.29577951308232;

static double s_last_in[3];  // direction handed in with the element before (tiny arcs reuse it)

double nc_move_time(double L, double vs, double vc, double ve, double accel_g) {
  if (vs == 0) vs = kNoSpeed;
  if (vc == 0) vc = kNoSpeed;
  if (ve == 0) ve = kNoSpeed;
  if (!(accel_g > 0)) return L / vc;  // no acceleration given: cruise speed throughout
  double A = accel_g * kG;
  double t1 = (vc - vs) / A, t2 = (vc - ve) / A;
  double s1 = (vc + vs) * t1 / 2, s2 = (vc + ve) * t2 / 2;
  if (s1 + s2 < L) return t1 + t2 + (L - s1 - s2) / vc;
  // Too short to reach vc: p is the peak where the two ramps meet. With L 5 in the same case, p =
  // sqrt(980 * 5 + 100) = 70.7 and the time is 2 * 60.7 / 980 = 0.124 s.
  double p = sqrt(A * L + (vs * vs + ve * ve) / 2);
  return (p - vs) / A + (p - ve) / A;
}

// The use in progress is the last one counted, so a count of 3 gives slot 2. The result is a valid
// index even for a count of 0.
static int use_index(void) {
  int n = g_check_stats.tool_use_count;
  return n < 1 ? 0 : n > NC_CHECK_TOOL_USES ? NC_CHECK_TOOL_USES - 1 : n - 1;
}

static int is_rapid_class(double feed) { return feed >= g_nc_check_link.rapid_feedrate; }

static int longest_axis(const double* from, const double* to) {
  int best = 0;
  for (int a = 1; a < 3; a++)
    if (fabs(to[a] - from[a]) > fabs(to[best] - from[best])) best = a;
  return best;
}

// Speeds come in per minute. A run of one line is timed on its longest axis with that axis's
// acceleration: for X30 Y40, L is 50, travel 40 and k 0.8, so F600 becomes 8 per second on Y.
// Other runs use the path length and the first axis's acceleration. It reads start and end from
// g_feed_run, so the run must still be intact.
void nc_segment_time(int kind, double L, double entry, double f, double exit) {
  CheckStatistics* s = &g_check_stats;
  const FeedRun* r = &g_feed_run;
  double t;
  if (r->element_count == 1 && kind == NC_LINEAR) {
    int a = longest_axis(r->start, r->end);
    double travel = fabs(r->end[a] - r->start[a]);
    double k = L > 0 ? travel / L : 0;
    t = nc_move_time(travel, entry * k / 60, f * k / 60, exit * k / 60, g_machine.acceleration[a]);
  } else {
    t = nc_move_time(L, entry / 60, f / 60, exit / 60, g_machine.acceleration[0]);
  }
  s->feed_time += t;
  s->tool_use_time[use_index()] += t;
  if (is_rapid_class(f)) s->rapid_class_time += t;
  else s->cut_class_time += t;
}

// Books the run but does not clear it; the caller has to clear or restart it, or its length would
// be counted twice.
static void count_run(double exit) {
  CheckStatistics* s = &g_check_stats;
  FeedRun* r = &g_feed_run;
  nc_segment_time(r->last_kind, r->length, r->entry_speed, r->feed, exit);
  s->feed_length += r->length;
  if (is_rapid_class(r->feed)) {
    s->rapid_class_length += r->length;
  } else {
    s->cut_class_length += r->length;
    s->tool_use_cut_length[use_index()] += r->length;
  }
  s->tool_use_length[use_index()] += r->length;
}

// A length of 0 is what marks "no run open"; start and end may stay stale because the next element
// sets them.
void nc_clear_pending_run(void) {
  FeedRun* r = &g_feed_run;
  r->feed = 0, r->entry_speed = 0, r->length = 0, r->last_kind = 0, r->element_count = 0;
  memset(r->last_direction, 0, sizeof r->last_direction);
}

void nc_flush_pending_run(void) {
  // Exit speed 0 stands for a stop after the run. A second flush in a row adds nothing, since the
  // length is 0 by then.
  if (g_feed_run.length > 0) count_run(0);
  nc_clear_pending_run();
}

static double run_feed(void) {
  const NcModalState* m = &g_nc_modal;
  // In rigid tapping the feed follows from the spindle: tap_speed 500 with tap_feed 1.5 gives 750,
  // whatever feed the move carries.
  if (m->rigid_tap && (m->cycle == 74 || m->cycle == 84)) return m->tap_speed * m->tap_feed;
  return g_nc_move.feed;
}

static double norm(const double* v) { return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

static void extend(double L, const double* d_out) {
  FeedRun* r = &g_feed_run;
  memcpy(r->end, g_nc_move.exec_end, sizeof r->end);
  r->length += L;
  memcpy(r->last_direction, d_out, sizeof r->last_direction);
  r->element_count++;
  r->last_kind = g_nc_move.kind;
}

// The speed given is both the exit of the old run and the entry of the new one.
static void close_and_restart(double L, double f, double speed, const double* d_out) {
  FeedRun* r = &g_feed_run;
  const NcMove* mv = &g_nc_move;
  // The old run ends where this move starts. This must be set before count_run, which may time the
  // run from its end points, and the fields are overwritten only afterwards.
  memcpy(r->end, mv->exec_start, sizeof r->end);
  count_run(speed);
  memcpy(r->start, mv->exec_start, sizeof r->start);
  memcpy(r->end, mv->exec_end, sizeof r->end);
  r->length = L, r->feed = f, r->entry_speed = speed;
  memcpy(r->last_direction, d_out, sizeof r->last_direction);
  r->element_count = 1, r->last_kind = mv->kind;
}

// The angle arccos(dot) in degrees exceeds SMOOTH ANGLE. Away from the limit the cosine decides
// (no arccosine per element); within 1e-9 of it the angle itself does.
static int sharper_than_smooth(double dot) {
  static float s_angle = -1;
  static double s_cos = 2;
  float angle = g_controller.smooth_angle;
  if (angle < 0) return 1;
  // The cosine is kept until SMOOTH ANGLE changes; the initial -1 cannot match here, as negative
  // angles have already returned. For 10 degrees the limit is 0.9848: a dot of 0.9 (25.8 degrees)
  // is a corner, 0.99 (8.1 degrees) is not.
  if (angle != s_angle) s_angle = angle, s_cos = cos(angle / kRadToDeg);
  if (dot < s_cos - 1e-9) return 1;
  if (dot > s_cos + 1e-9) return 0;
  return acos(dot) * kRadToDeg > angle;
}

// d_in is the direction in which the element starts and d_out the one in which it ends; the corner
// is judged between the last d_out and this d_in.
void nc_extend_feed_run(double L, const double* d_in, const double* d_out) {
  FeedRun* r = &g_feed_run;
  double f = run_feed();
  if (r->length == 0) {
    r->feed = f;
    memcpy(r->start, g_nc_move.exec_start, sizeof r->start);
    return extend(L, d_out);
  }
  double n_in = norm(d_in), n_last = norm(r->last_direction);
  // A zero vector means the direction is not known, and the joint is then taken as a full stop.
  if (n_in == 0 || n_last == 0) return close_and_restart(L, f, 0, d_out);
  double dot = (d_in[0] * r->last_direction[0] + d_in[1] * r->last_direction[1] +
                d_in[2] * r->last_direction[2]) / (n_in * n_last);
  // Rounding can push the quotient just past 1, where acos would give NaN.
  dot = dot > 1 ? 1 : dot < -1 ? -1 : dot;
  if (sharper_than_smooth(dot)) return close_and_restart(L, f, 0, d_out);
  if (f == r->feed) return extend(L, d_out);
  // A smooth joint with a new feed is passed at the lower of the two: from F1000 to F400 the old
  // run slows to 400 before the joint, and from F400 to F1000 the new run speeds up after it.
  close_and_restart(L, f, f < r->feed ? f : r->feed, d_out);
}

// ---- tool changes ----

static int tool_defined(int t) {
  const ToolTable* tt = &g_tool_table;
  return tt->tools && t >= 0 && t <= tt->max_magazine && tt->tools[t].defined;
}

static void activate(int t) {
  if (g_tool_table.tools) (void)def_activate_tool(t, 0, g_work.pitch);  // an empty slot keeps the tool
}

static void count_tool_change(void) {
  CheckStatistics* s = &g_check_stats;
  // The machine stops for the change: the run cut so far belongs to the tool before it.
  nc_flush_pending_run();
  s->rapid_time += g_machine.tool_change_time;
  s->rapid_class_time += g_machine.tool_change_time;
  // A new slot opens only if the current one has gathered time, so changes without a move between
  // them share a slot. When the table is full, later tools add to the last slot. The flush above
  // has to come first, or the pending run would not show in this test.
  if (s->tool_use_time[use_index()] > 0 && s->tool_use_count < NC_CHECK_TOOL_USES) {
    s->tool_use_count++;
    int i = use_index();
    s->tool_use_cut_length[i] = s->tool_use_length[i] = s->tool_use_time[i] = 0;
  }
}

static void tool_change(void) {
  NcModalState* m = &g_nc_modal;
  int t = m->tool_request;
  // Here the tool already waiting goes into the spindle and the requested one takes its place:
  // with 5 waiting, T7 M6 makes 5 current and 7 shown. g_shown_tool must therefore be read before
  // it is overwritten.
  if (g_machine.atc_type == ATC_WAIT2 && m->last_m == 6 && m->t_word != 0) {
    if (tool_defined(t)) {
      g_current_tool = g_shown_tool;
      activate(g_current_tool);
      count_tool_change();
      g_shown_tool = t;
    }
  } else if (nc_tool_changes_now()) {
    if (tool_defined(t)) {
      g_current_tool = g_shown_tool = t;
      activate(t);
      count_tool_change();
    }
    // Cleared even when the tool is not defined, so the request is not tried again at the next
    // step.
    m->tool_request = 0;
  } else if (tool_defined(t) && t != g_shown_tool) {
    g_shown_tool = t;
  }
  // Comes last because count_tool_change may just have opened the slot this names.
  g_check_stats.tool_use_tool[use_index()] = g_current_tool;
}

// ---- figures of one move ----

static void grow(const double* p, int cut) {
  CheckStatistics* s = &g_check_stats;
  for (int a = 0; a < 3; a++) {
    if (p[a] > s->max_all[a]) s->max_all[a] = p[a];
    if (p[a] < s->min_all[a]) s->min_all[a] = p[a];
    // Cutting points widen both boxes, other points only the overall one.
    if (!cut) continue;
    if (p[a] > s->max_cut[a]) s->max_cut[a] = p[a];
    if (p[a] < s->min_cut[a]) s->min_cut[a] = p[a];
  }
}

// A point of the tool tip path in work coordinates.
static void tip_point(const double* exec, double* out) {
  for (int a = 0; a < 3; a++) out[a] = exec[a] + g_nc_modal.work_offset[a];
  out[2] -= g_active_tool.shift;
}

static void grow_extents(void) {
  const NcMove* mv = &g_nc_move;
  const NcModalState* m = &g_nc_modal;
  // A feed move at or above the rapid feedrate does not count as cutting.
  int cut = mv->kind > NC_RAPID && !is_rapid_class(mv->feed);
  double p[3];
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR) {
    tip_point(mv->exec_end, p);
    grow(p, cut);
  } else if ((mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW) && mv->arc_length > 0) {
    const int* ax = m->plane_axes;
    double lo[3], hi[3], a[3], b[3];
    // tip_point only shifts a point, so the two shifted corners still bound the whole arc.
    cut_arc_bounding_box(ax[0], ax[1], ax[2], mv->kind, mv->exec_start, mv->exec_end,
                         mv->exec_centre, mv->start_radius, mv->sweep, lo, hi);
    tip_point(lo, a);
    tip_point(hi, b);
    grow(a, cut);
    grow(b, cut);
  } else if (mv->kind == NC_NURBS) {
    const NurbsCurve* c = &g_nurbs;
    double h = m->length_sign ? m->h_value : 0;
    // With positive weights the curve lies within the hull of its control points, so the box
    // covers it but may be larger than the path itself.
    for (int i = 0; i < c->point_count; i++) {
      double q[3] = {c->ctrl_x[i], c->ctrl_y[i], c->ctrl_z[i]};
      tip_point(q, p);
      p[2] += h;
      grow(p, cut);
    }
  }
}

static void mark_codes(void) {
  CheckStatistics* s = &g_check_stats;
  const NcModalState* m = &g_nc_modal;
  if (m->d_number > 0 && m->d_number < NC_CHECK_OFFSET_FLAGS) s->d_used[m->d_number] = 1;
  if (m->h_number > 0 && m->h_number < NC_CHECK_OFFSET_FLAGS) s->h_used[m->h_number] = 1;
  int t = m->t_word;
  // The upper bound is inclusive: the flag table has max_magazine + 1 entries, as its clearing in
  // reset_figures shows.
  if (t > 0 && g_tool_table.used && t <= g_tool_table.max_magazine) g_tool_table.used[t] = 1;
}

static void add_time(double t, int rapid) {
  CheckStatistics* s = &g_check_stats;
  if (rapid) s->rapid_time += t, s->rapid_class_time += t;
  else s->feed_time += t, s->cut_class_time += t;
  s->tool_use_time[use_index()] += t;
}

static void count_rapid(void) {
  CheckStatistics* s = &g_check_stats;
  const NcMove* mv = &g_nc_move;
  // Flushed even if the rapid turns out to have no length, so the feed run before it ends in a
  // stop either way.
  nc_flush_pending_run();
  double d[3];
  for (int a = 0; a < 3; a++) d[a] = mv->exec_end[a] - mv->exec_start[a];
  double L = norm(d);
  if (L == 0) return;
  s->rapid_length += L, s->rapid_class_length += L;
  s->tool_use_length[use_index()] += L;
  int a = longest_axis(mv->exec_start, mv->exec_end);
  // Length is the straight distance, but time is that of the longest axis from stop to stop: X30
  // Y40 adds 50 to the length and the time for 40 on Y.
  add_time(nc_move_time(fabs(d[a]), 0, g_machine.rapid_rate[a] / 60, 0,
                        g_machine.rapid_acceleration[a]), 1);
  grow_extents();
}

// 1 when the move has length (the extents then grow).
static int count_feed(void) {
  const NcMove* mv = &g_nc_move;
  static const double zero[3] = {0, 0, 0};
  if (mv->kind == NC_LINEAR) {
    double d[3];
    for (int a = 0; a < 3; a++) d[a] = mv->exec_end[a] - mv->exec_start[a];
    double L = norm(d);
    if (!(L > 0)) return 0;
    nc_extend_feed_run(L, d, d);
    memcpy(s_last_in, d, sizeof s_last_in);
    return 1;
  }
  if (mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW) {
    int t = g_nc_modal.plane_axes[2];
    double axial = mv->exec_end[t] - mv->exec_start[t];
    // The axial part makes this the length of a helix: an arc of 40 that rises 30 counts as 50.
    double L = sqrt(mv->arc_length * mv->arc_length + axial * axial);
    // Arcs pass zero directions, so they join neither the run before nor the element after. A tiny
    // arc takes over the last direction instead, so that a speck between two lines does not force
    // a stop.
    if (L > kTinyArc) nc_extend_feed_run(L, zero, zero), memset(s_last_in, 0, sizeof s_last_in);
    else if (L > 0) nc_extend_feed_run(L, s_last_in, s_last_in);
    return 1;
  }
  double L = nc_nurbs_total_length();
  if (L > 0) nc_extend_feed_run(L, zero, zero), memset(s_last_in, 0, sizeof s_last_in);
  return 1;
}

static void count_feeds(void) {
  CheckStatistics* s = &g_check_stats;
  double f = g_nc_move.feed;
  // Feeds of 0 are left out, or min_feed would drop to 0.
  if (!(f > 0)) return;
  if (f > s->max_feed) s->max_feed = f;
  if (!is_rapid_class(f) && f > s->max_cut_feed) s->max_cut_feed = f;
  if (f < s->min_feed) s->min_feed = f;
}

static void count_move(void) {
  const NcModalState* m = &g_nc_modal;
  const NcMove* mv = &g_nc_move;
  // The axes stand still during a dwell, so the run before it has to end at speed 0.
  if (m->dwell_block) {
    nc_flush_pending_run();
    add_time(m->dwell, mv->kind == NC_RAPID);
    return;
  }
  mark_codes();
  int k = mv->kind;
  if (k == NC_RAPID) return count_rapid();
  if (k != NC_LINEAR && k != NC_ARC_CW && k != NC_ARC_CCW && k != NC_NURBS) return;
  int moved = count_feed();
  count_feeds();
  // The dwell belongs to the bottom of the hole: only a feed move that goes down in Z adds it, not
  // the feed back up.
  if (k == NC_LINEAR && (m->cycle == 76 || m->cycle == 82 || m->cycle == 88 || m->cycle == 89) &&
      mv->exec_end[2] < mv->exec_start[2])
    add_time(m->dwell, 0);
  if (moved) grow_extents();
}

// ---- the pass ----

static void reset_figures(void) {
  CheckStatistics* s = &g_check_stats;
  // This also wipes the saved start position and offset, so nc_check_program stores them after the
  // reset.
  memset(s, 0, sizeof *s);
  for (int a = 0; a < 3; a++) {
    s->max_all[a] = s->max_cut[a] = kInitialMax;
    s->min_all[a] = s->min_cut[a] = kInitialMin;
  }
  s->max_feed = s->max_cut_feed = s->max_spindle = kInitialMax;
  s->min_feed = kInitialMin;
  // Starts at 1 so that moves before the first tool change go to the tool already in place.
  s->tool_use_count = 1;
  s->tool_use_tool[0] = g_current_tool;
  memset(&g_feed_run, 0, sizeof g_feed_run);
  memset(s_last_in, 0, sizeof s_last_in);
  if (g_tool_table.used) memset(g_tool_table.used, 0, (size_t)g_tool_table.max_magazine + 1);
}

// 1 when the move read in this step is counted.
static int counted_step(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  if (m->end_state == NC_ENDED && !m->axis_moved) return 0;  // the end: no new move
  if (!m->start_code_seen || m->start_code_block) return 0;
  if (g_controller.lookahead_blocks != 0 && nc_block_is_deferred()) return 0;
  // Done before the returns below, so that a change in a block without a counted move still takes
  // effect.
  if (m->tool_request != 0) tool_change();
  if (m->last_g == 92 || m->last_g == 68) return 0;
  if (m->rotation_mode == ROTATION_ACTIVE) {
    if (mv->kind < NC_ARC_CW && !m->axis_word_given) return 0;
    if ((mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW) && mv->arc_length == 0) return 0;
  }
  // The cancel step itself is not counted. It moves the position by the offset along the tool
  // axis: with 50 shown, Z10 becomes Z60. Setting h_value_shown to 0 keeps a later step from
  // adding it again.
  if (m->length_cancel_state == 1) {
    if (m->h_value_shown != 0) {
      memcpy(mv->start, mv->exec_start, sizeof mv->start);
      memcpy(mv->end, mv->exec_end, sizeof mv->end);
      int t = m->plane_axes[2];
      mv->start[t] += m->h_value_shown, mv->end[t] += m->h_value_shown;
      mv->exec_start[t] += m->h_value_shown, mv->exec_end[t] += m->h_value_shown;
      m->h_value_shown = 0;
    }
    return 0;
  }
  if (m->length_cancel_state == 2) m->length_cancel_state = 0;
  // Must come before the lines below: the position copied there and the figures in count_move are
  // taken from the resolved move.
  nc_resolve_move();
  if (mv->kind == NC_NURBS) nc_transform_nurbs_points();
  // Only moves of the main level count, since the bar is scaled to the size of the main file.
  if (g_nc_check_link.progress_bar && g_nc_levels.level == 0) {
    // The display counts the file's bytes: each counted move adds its line.
    app_add_progress((uint32_t)g_nc_line_length);
    app_update_progress();
  }
  memcpy(m->current_position, mv->exec_end, sizeof m->current_position);
  return !m->error;
}

// Only meaningful after a check pass has stored the start values. nc_check_program does not call
// it, so position and offset are left as the program ended.
void nc_restore_check_start(void) {
  memcpy(g_nc_modal.current_position, g_check_stats.start_position, sizeof g_nc_modal.current_position);
  memcpy(g_nc_modal.work_offset, g_check_stats.start_work_offset, sizeof g_nc_modal.work_offset);
}

// Returns -1 only when the program file cannot be opened. An error in the program still returns 0
// and is left in g_nc_modal.error.
int nc_check_program(void* window) {
  NcModalState* m = &g_nc_modal;
  CheckStatistics* s = &g_check_stats;
  g_check_pass_active = 1;
  if (g_controller.subprograms_in_memory) nc_prescan_program();
  int saved_tool = g_current_tool, saved_shown = g_shown_tool;
  reset_figures();
  // Has to stand between reset_figures, which zeroes these fields, and the modal reset and the
  // moves, which work on the live state.
  memcpy(s->start_position, m->current_position, sizeof s->start_position);
  memcpy(s->start_work_offset, m->work_offset, sizeof s->start_work_offset);
  int progress = g_nc_check_link.progress_bar;
  if (progress)
    app_open_progress(window, PROGRESS_FILE_SIZE, 0, g_nc_path, "データチェック", "Check Data");
  nc_reset_modal_state();
  nc_plugin_start_pass();
  g_nc_file = app_open_file(g_nc_path, "rb");
  if (!g_nc_file) {
    if (progress) app_close_progress();
    g_check_pass_active = 0;
    return -1;
  }
  nc_set_nc_dir(g_nc_path);
  while (m->end_state < NC_ENDED) {
    nc_next_move();
    if (m->error > 0) break;
    // Taken before the step is filtered, so an S word in a block without a counted move still
    // reaches max_spindle.
    double speed = (double)m->s_word;
    if (speed > s->max_spindle) s->max_spindle = speed;
    if (!counted_step()) {
      if (m->error > 0) break;
      continue;
    }
    count_move();
  }
  // Reported only if nothing else went wrong, so an earlier error is not overwritten.
  if (!m->error && !m->start_code_seen) m->error = NC_ERROR_NO_START_CODE;
  nc_reset_levels();
  nc_plugin_close();
  fclose(g_nc_file);
  g_nc_file = nullptr;
  if (!g_tmp_tool_active) {
    g_current_tool = saved_tool;
    activate(saved_tool);
    g_shown_tool = saved_shown;
  }
  // No move follows to close the last run. Its figures go to the current use slot, so restoring
  // the tool above does not affect them.
  nc_flush_pending_run();
  if (g_nurbs.allocated) nc_free_nurbs();
  s->line_count = m->main_line;
  if (progress) app_close_progress();
  nc_log_unread();
  nc_show_alarm_report();
  g_check_pass_active = 0;
  return 0;
}
