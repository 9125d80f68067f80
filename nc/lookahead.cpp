// lookahead.cpp - the compensation look-ahead stepper: nc_next_move with "PRE READ" not 0.
//
// The same offset geometry as without look-ahead, handed out so that a run can follow the
// program text line by line although compensation reads ahead. Every block read while an
// element waits goes into the line buffer (lines / line_numbers); after each hand-out the buffer
// is replayed one line per call (replaying, read_index), and queued tool-axis moves come out when
// the replay reaches their line. Corner moves wait in two stages: pending_corners holds the
// corner being built for the newest element, active_corners the corner being handed out (read
// index -1: emptied, the waiting element comes next); the first point of a tangent-line corner
// goes ahead alone (first_corner_point), right after the element before the corner.
//
// Phases (comp_phase, NcCompPhases):
//   0 off --G41/G42--> 1 requested --first plane move (offset as start-up element)--> 2 started
//   2 --second element read: start-up handed out--> 3 active (one element out per element read)
//   3 --G40--> 4 --cancel element offset--> 5 --cancel handed out--> 0
//   a G40 block without plane motion: 4 --after its replay--> 0; G40 in phases 1-2: back to 0.
//   2 --the program ends with the start-up element read--> 4 (it goes out in offset form).
//   In phase 1 a block that moves without plane motion runs as programmed at once (no element
//   waits for it yet) and the line buffer starts again after it.
// A program that ends while an element waits hands out the waiting corners and the element.
#include <cstring>

#include "definitions/controller.h"
#include "nc/compensation.h"

static void flip_if_arc(void) {
  if (nc_is_arc(g_nc_move.kind)) g_nc_modal.arc_flip_pending = 1;
}

// Every hand-out records where it ends: moves handed out later start there, whatever block was
// interpreted in between.
static void handed_out(void) { memcpy(g_nc_lookahead.out_end, g_nc_move.end, sizeof g_nc_move.end); }

static void start_at_last_output(void) {
  memcpy(g_nc_move.start, g_nc_lookahead.out_end, sizeof g_nc_move.start);
}

// ---- line buffer ----

void nc_queue_block_line(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  // A full buffer keeps its newest line in the last slot: the replay then skips the lines between.
  int i = q->write_index < NC_LOOKAHEAD_LINES ? q->write_index++ : NC_LOOKAHEAD_LINES - 1;
  size_t n = strnlen(g_nc_line, NC_LOOKAHEAD_LINE_SIZE - 1);
  memcpy(q->lines[i], g_nc_line, n);
  q->lines[i][n] = 0;
  q->line_numbers[i] = g_nc_modal.main_line;
}

void nc_advance_lookahead_line(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  if (q->write_index == 0) return;
  if (q->write_index == 1) {
    q->replaying = 0, q->read_index = 0;
    return;
  }
  q->read_index++;
  if (q->read_index < q->write_index) return;
  int last = q->write_index - 1;
  memcpy(q->lines[0], q->lines[last], sizeof q->lines[0]);
  q->line_numbers[0] = q->line_numbers[last];
  q->write_index = 1, q->read_index = 0, q->replaying = 0;
}

int nc_lookahead_fetch_held(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  int phase = g_nc_modal.comp_phase;
  if (phase >= NC_COMP_LA_G40) return 1;
  if (phase != NC_COMP_LA_ACTIVE || !q->replaying) return 0;
  if (q->write_index > 1 && q->read_index < q->write_index - 1) return 1;
  if (q->read_index == q->write_index - 1) nc_advance_lookahead_line();
  return 0;
}

const char* nc_lookahead_stop_text(void) {
  const NcLookaheadQueue* q = &g_nc_lookahead;
  if (q->write_index == 0 || q->read_index < 0 || q->read_index >= q->write_index) return nullptr;
  return q->lines[q->read_index];
}

// ---- corner queues ----

void nc_commit_corner_queue(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  int n = q->pending_count > NC_ACTIVE_CORNERS ? NC_ACTIVE_CORNERS : q->pending_count;
  q->active_count = n;
  memcpy(q->active_points, q->pending_points, sizeof q->active_points[0] * (size_t)n);
  memcpy(q->active_kinds, q->pending_kinds, sizeof q->active_kinds[0] * (size_t)n);
  memcpy(q->corner_centre, q->pending_centre, sizeof q->corner_centre);
  q->active_feed = q->pending_feed;
  q->active_read = 0, q->pending_count = 0;
}

void nc_pop_queued_move(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  NcMove* mv = &g_nc_move;
  int i = q->active_read++;
  mv->kind = q->active_kinds[i];
  mv->feed = q->active_feed;  // the modal feed of the corner's block, as without look-ahead
  g_nc_modal.counted_line = q->move_prev.line;
  mv->read_ahead_line = 1;
  start_at_last_output();
  memcpy(mv->end, q->active_points[i], sizeof mv->end);
  if (nc_is_arc(mv->kind)) nc_complete_list_arc(q->corner_centre);
  int last = q->active_read >= q->active_count;
  if (last) q->active_count = 0, q->active_read = -1;
  nc_local_shift_rule(last ? 0 : 1, last);
  flip_if_arc();
  handed_out();
}

// Hands out the first active corner move, or else the previous element.
static void hand_out_corner_or_previous(void) {
  if (g_nc_lookahead.active_count > 0) {
    g_nc_modal.axis_moved = 1;
    return nc_pop_queued_move();
  }
  nc_restore_saved_move();
  flip_if_arc();
  handed_out();
}

// Hands out the first active corner move, or else the newest element in offset form.
static void hand_out_corner_or_newest(void) {
  g_nc_modal.axis_moved = 1;
  if (g_nc_lookahead.active_count > 0) return nc_pop_queued_move();
  nc_restore_next_offset_move();
  flip_if_arc();
  handed_out();
}

static void start_replay(void) {
  g_nc_lookahead.read_index = 1;
  g_nc_lookahead.replaying = 1;
}

static void pend_point(const double* p, int kind) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  q->pending_feed = g_nc_modal.feed_modal;
  if (q->pending_count >= NC_PENDING_CORNERS) return;
  memcpy(q->pending_points[q->pending_count], p, sizeof q->pending_points[0]);
  q->pending_kinds[q->pending_count++] = kind;
}

static void build_outside_corner(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  NcModalState* m = &g_nc_modal;
  int clockwise = m->d_value > 0;
  q->pending_count = 0;
  q->pending_feed = m->feed_modal;
  if (m->corner_arc_request) {
    m->corner_arc_request = 0;
    memcpy(q->pending_centre, q->move_prev.end, sizeof q->pending_centre);
    pend_point(q->offset_newest.start, clockwise ? NC_ARC_CW : NC_ARC_CCW);
    return;
  }
  const int* ax = m->plane_axes;
  int count = 0;
  nc_arc_tangent_points(clockwise, q->offset_prev.end, q->offset_newest.start, q->move_prev.end,
                        m->d_value < 0 ? -m->d_value : m->d_value, ax[0], ax[1], &count,
                        q->pending_points, NC_PENDING_CORNERS);
  q->pending_count = count;
  for (int i = 0; i < count; i++) {
    q->pending_kinds[i] = NC_LINEAR;
    if (g_nc_z_queue.count > 0)
      q->pending_points[i][ax[2]] = g_nc_z_queue.points[g_nc_z_queue.count - 1][0];
  }
  // The first point goes ahead alone, right after the element before the corner, unless
  // tool-axis moves wait between the two elements: they come first (as without look-ahead), so
  // the tool never plunges at a corner point it reached at the later height.
  if (count > 1 && g_nc_z_queue.count == 0) {
    memcpy(q->first_corner, q->pending_points[0], sizeof q->first_corner);
    q->first_corner_kind = NC_LINEAR, q->first_corner_pending = 1;
    memmove(q->pending_points, q->pending_points + 1, sizeof q->pending_points[0] * (size_t)(count - 1));
    memmove(q->pending_kinds, q->pending_kinds + 1, sizeof q->pending_kinds[0] * (size_t)(count - 1));
    q->pending_count = count - 1;
  }
}

// Joins the corner between the previous and the newest element and hands out what comes next.
static void join_active_corner(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  nc_classify_corner_side();
  nc_commit_corner_queue();
  if (q->outside_corner) {
    build_outside_corner();
    return hand_out_corner_or_previous();
  }
  if (nc_join_inside_corner()) {
    q->pending_count = 0;
    pend_point(q->offset_newest.start, NC_LINEAR);
  }
  // g_nc_move is the previous element as trimmed.
  if (q->active_count > 0) {
    nc_save_move();
    g_nc_modal.axis_moved = 1;
    nc_pop_queued_move();
    return;
  }
  flip_if_arc();
  handed_out();
}

// ---- the stepper ----

static void queue_tool_axis(void) {
  if (g_nc_z_queue.count == 0) g_nc_z_queue.read_index = 0;
  if (nc_queue_tool_axis_move(g_nc_modal.main_line)) g_nc_lookahead.serve_enabled = 0;
}

static int keeps_plane(void) { return !nc_move_in_plane(); }

static int moves_along_tool_axis(void) {
  const NcMove* mv = &g_nc_move;
  int c = g_nc_modal.plane_axes[2];
  return mv->end[c] != mv->start[c];
}

static int moves_at_all(void) {
  const NcMove* mv = &g_nc_move;
  return mv->start[0] != mv->end[0] || mv->start[1] != mv->end[1] || mv->start[2] != mv->end[2] ||
         nc_is_arc(mv->kind);
}

// Z entry served when the replay reaches its line.
static void serve_tool_axis(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  NcPointList* l = &g_nc_z_queue;
  m->axis_moved = 1;
  int i = l->read_index;
  int line = q->read_index >= 0 && q->read_index < NC_LOOKAHEAD_LINES ? q->line_numbers[q->read_index] : -1;
  // Outside a replay every waiting entry comes out at once, so that none is ever stuck.
  if (i < l->count && (!q->replaying || g_nc_z_lines[i] == line)) {
    l->read_index++;
    m->counted_line = g_nc_z_lines[i];
    mv->kind = l->kinds[i];
    mv->feed = g_nc_z_feeds[i];
    mv->read_ahead_line = 1;
    start_at_last_output();
    memcpy(mv->end, mv->start, sizeof mv->end);
    mv->end[m->plane_axes[2]] = l->points[i][0];
    int last = l->read_index >= l->count;
    if (last) l->count = 0;  // the read index stays: nc_block_is_deferred looks at it
    nc_local_shift_rule(last ? 0 : 1, last);
  } else {
    mv->read_ahead_line = 0;  // no motion: the tool stays where it is
    start_at_last_output();
    memcpy(mv->end, mv->start, sizeof mv->end);
  }
  handed_out();
  nc_advance_lookahead_line();
}

// The program ended while an element waits: its corners and the element still come out.
static void flush_at_end(void) {
  NcModalState* m = &g_nc_modal;
  int started = m->comp_phase == NC_COMP_LA_STARTED;  // only the start-up element is read
  if ((m->comp_phase != NC_COMP_LA_ACTIVE && !started) || m->error) return;
  if (!started) nc_commit_corner_queue();
  nc_enter_comp_phase(NC_COMP_LA_G40);  // the element after the corners in offset form
  g_nc_lookahead.serve_enabled = 1;  // tool-axis moves read after it still come out
  hand_out_corner_or_newest();
  m->axis_moved = 1, m->start_code_block = 0;
  if (m->end_state == NC_ENDED) m->end_state = NC_ENDING;
}

static void end_compensation(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  nc_comp_keep_modal_radius();
  q->replaying = 0, q->read_index = 0, q->write_index = 0;
  nc_enter_comp_phase(NC_COMP_OFF);
  g_nc_run.line_held = 0;
}

// The start-up element: out with its plane end moved to the newest element's start.
static void hand_out_start_up(void) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  NcMove* mv = &g_nc_move;
  const int* ax = g_nc_modal.plane_axes;
  nc_restore_saved_move();
  mv->end[ax[0]] = q->offset_newest.start[ax[0]];
  mv->end[ax[1]] = q->offset_newest.start[ax[1]];
  if (nc_is_arc(mv->kind)) nc_recompute_arc_end(), g_nc_modal.arc_flip_pending = 1;
  g_nc_modal.axis_moved = 1;
  handed_out();
}

static void end_compensation(void);

// G40 before the second element: compensation ends; a start-up element already offset comes
// out in offset form now and the G40 block's move after it, so nothing read is lost.
static void cancelled_early(int started) {
  NcLookaheadQueue* q = &g_nc_lookahead;
  NcMove* mv = &g_nc_move;
  if (started) {
    NcPointList* l = &g_nc_cycle_points;
    double target[3];
    memcpy(target, mv->end, sizeof target);
    int kind = mv->kind == NC_RAPID ? NC_RAPID : NC_LINEAR;
    nc_restore_next_offset_move();
    handed_out();
    memcpy(l->points[l->count], target, sizeof l->points[0]);
    l->kinds[l->count++] = kind;
    g_nc_modal.axis_moved = 1;
  }
  end_compensation();
  q->serve_enabled = 1;
}

static void requested_block(int phase) {
  NcModalState* m = &g_nc_modal;
  NcLookaheadQueue* q = &g_nc_lookahead;
  (void)phase;
  if (m->comp_phase == NC_COMP_OFF) return cancelled_early(0);
  if (m->comp_phase == NC_COMP_LA_REQUESTED) {
    if (nc_move_in_plane()) {
      nc_enter_comp_phase(NC_COMP_LA_STARTED);
      nc_offset_move(NC_OFFSET_START_UP);
      nc_shift_move_history();
      q->serve_enabled = 1;
    } else if (moves_at_all()) {
      // No element waits yet: a move without plane motion (a plunge after G41) runs as
      // programmed now, as without look-ahead, and the next block goes on from its end. Queued
      // instead, it would come out later over the move the start-up element was read from.
      q->passed_through = 1;
      q->write_index = 0, q->read_index = 0, q->replaying = 0;
      handed_out();
      return;
    }
  }
  nc_queue_block_line();
}

static void started_block(void) {
  NcModalState* m = &g_nc_modal;
  NcLookaheadQueue* q = &g_nc_lookahead;
  if (m->comp_phase != NC_COMP_LA_STARTED) return cancelled_early(1);
  if (keeps_plane() && moves_along_tool_axis()) {
    queue_tool_axis();
    return nc_queue_block_line();
  }
  if (!moves_at_all()) return nc_queue_block_line();
  q->serve_enabled = 1;
  nc_offset_move(NC_OFFSET_NORMAL);
  nc_shift_move_history();
  hand_out_start_up();
  nc_enter_comp_phase(NC_COMP_LA_ACTIVE);
  q->restore_before_interpret = 1;
  start_replay();
  nc_queue_block_line();
}

static void active_block(void) {
  NcModalState* m = &g_nc_modal;
  NcLookaheadQueue* q = &g_nc_lookahead;
  if (q->restore_before_interpret) nc_restore_next_move();
  nc_interpret_block(g_nc_line);
  m->counted_line = m->main_line;
  if (m->error) return;
  memcpy(q->programmed_end, g_nc_move.end, sizeof q->programmed_end);
  if (keeps_plane()) {
    queue_tool_axis();
    if (m->comp_phase == NC_COMP_LA_G40) {
      if (q->pending_count > 0) nc_commit_corner_queue();
      hand_out_corner_or_newest();
      start_replay();
      q->serve_enabled = 1;
      q->restore_programmed = 1;
    }
    q->restore_before_interpret = 0;
    return nc_queue_block_line();
  }
  q->restore_before_interpret = 1;
  int phase = m->comp_phase == NC_COMP_LA_G40 ? NC_OFFSET_CANCEL : NC_OFFSET_NORMAL;
  m->axis_moved = 1;
  if (m->local_shift_pending) {
    nc_offset_move(phase);
    nc_shift_move_history();
    hand_out_corner_or_previous();
    memcpy(m->work_offset, m->previous_offset, sizeof m->work_offset);
    return;
  }
  q->serve_enabled = 1;
  if (m->comp_phase == NC_COMP_LA_G40 && g_controller.only_g40_mode == NC_G40_RESET) {
    nc_offset_move(NC_OFFSET_CANCEL);
    nc_shift_move_history();
    hand_out_corner_or_previous();
    nc_enter_comp_phase(NC_COMP_LA_CANCEL_WAITING);
    return;
  }
  nc_offset_move(phase);
  nc_shift_move_history();
  if (m->comp_phase == NC_COMP_LA_G40) {
    nc_commit_corner_queue();
    hand_out_corner_or_previous();
    nc_enter_comp_phase(NC_COMP_LA_CANCEL_WAITING);
  } else {
    join_active_corner();
  }
  flip_if_arc();
  start_replay();
  nc_queue_block_line();
}

void nc_step_compensated(void) {
  NcModalState* m = &g_nc_modal;
  NcLookaheadQueue* q = &g_nc_lookahead;
  NcMove* mv = &g_nc_move;
  mv->sweep = 0, mv->arc_length = 0;
  m->repeat_count = 1, m->last_m = -1;
  m->start_code_block = 0, m->n_word = 0, m->s_word = 0, m->o_word = 0, m->t_word = 0, m->last_g = 0;
  q->passed_through = 0;
  if (m->comp_phase == NC_COMP_OFF) handed_out();  // off: the programmed position is the tool's
  if (g_nc_rapid_path.count > 0) {
    nc_take_rapid_leg();
    return handed_out();
  }
  if (q->active_count > 0) {
    g_nc_run.line_held = 0;
    m->axis_moved = 1;
    return nc_pop_queued_move();
  }
  if (q->active_read == -1) {
    g_nc_run.line_held = 0;
    m->axis_moved = 1, mv->read_ahead_line = 0;
    if (m->comp_phase == NC_COMP_LA_G40) nc_restore_next_offset_move();
    else nc_restore_saved_move();
    flip_if_arc();
    handed_out();
    q->active_read = 0;
    return;
  }
  if (q->first_corner_pending) {
    g_nc_run.line_held = 0;
    start_at_last_output();
    memcpy(mv->end, q->first_corner, sizeof mv->end);
    mv->kind = q->first_corner_kind;
    mv->feed = m->feed_modal;
    m->axis_moved = 1, mv->read_ahead_line = 1;
    m->counted_line = q->move_prev.line;
    q->first_corner_pending = 0;
    handed_out();
    return;
  }
  if (g_nc_z_queue.count > 0 && q->serve_enabled) {
    g_nc_run.line_held = 0;
    return serve_tool_axis();
  }
  if (g_nc_cycle_points.count > 0) {
    nc_take_cycle_point();
    return handed_out();
  }
  m->axis_moved = 0;
  if (m->end_state == NC_ENDING) {
    if ((m->comp_phase == NC_COMP_LA_ACTIVE || m->comp_phase == NC_COMP_LA_STARTED) && !m->error)
      return flush_at_end();
    m->end_state = NC_ENDED;
    return;
  }
  if (m->end_state == NC_ENDED || m->error) {
    if (m->end_state == NC_ENDED) flush_at_end();  // an end code (M30) read while an element waits
    return;
  }
  if (m->comp_phase != NC_COMP_LA_CANCEL_WAITING && !nc_fetch_block()) {
    if (m->end_state > 0) flush_at_end();
    return;
  }
  if (q->replaying && q->read_index <= q->write_index - 1) {
    nc_advance_lookahead_line();
    if (q->replaying) return;
  }
  if (m->comp_phase != NC_COMP_LA_CANCEL_WAITING && nc_apply_start_code_rule()) {
    if (m->end_state > 0 && (g_nc_cycle_points.count > 0 || q->write_index != 0))
      m->end_state = NC_ENDING;
    if (m->end_state > 0) flush_at_end();
    else memcpy(mv->start, mv->end, sizeof mv->start);
    return;
  }
  int phase = m->comp_phase;
  switch (phase) {
    case NC_COMP_OFF:
      if (q->restore_programmed) {
        // After a G40 block without plane motion the program goes on from its programmed
        // position: the next move runs from the offset point to its programmed end.
        memcpy(mv->end, q->programmed_end, sizeof mv->end);
        q->restore_programmed = 0;
      }
      if (nc_interpret_plain_block(0)) requested_block(0);
      if (m->comp_phase == NC_COMP_OFF) handed_out();
      return;
    case NC_COMP_LA_REQUESTED:
      nc_interpret_block(g_nc_line);
      m->counted_line = m->main_line;
      return requested_block(phase);
    case NC_COMP_LA_STARTED:
      nc_interpret_block(g_nc_line);
      m->counted_line = m->main_line;
      started_block();
      break;
    case NC_COMP_LA_G40:
      return end_compensation();
    case NC_COMP_LA_CANCEL_WAITING:
      nc_restore_next_offset_move();
      flip_if_arc();
      m->axis_moved = 1;
      handed_out();
      return end_compensation();
    default:
      active_block();
      break;
  }
  // An end code in the block of an element: the runs go on for the element still waiting.
  int waiting = m->comp_phase == NC_COMP_LA_ACTIVE || m->comp_phase == NC_COMP_LA_STARTED;
  if (waiting && m->end_state == NC_ENDED && !m->error) m->end_state = NC_ENDING;
}

int nc_block_is_deferred(void) {
  const NcLookaheadQueue* q = &g_nc_lookahead;
  NcPointList* z = &g_nc_z_queue;
  int phase = g_nc_modal.comp_phase;
  if (phase != NC_COMP_LA_STARTED && phase != NC_COMP_LA_ACTIVE) {
    // Entries served outside phases 2 and 3 must not count for the next compensated contour.
    if (z->count == 0) z->read_index = 0;
    return phase == NC_COMP_LA_REQUESTED && !q->passed_through;
  }
  if (z->read_index > 0 && z->read_index <= z->capacity &&
      g_nc_z_lines[z->read_index - 1] <= g_nc_modal.counted_line) {
    if (z->count == 0) z->read_index = 0;
    return 0;
  }
  if (phase == NC_COMP_LA_STARTED) return 1;
  if (!q->restore_before_interpret) return 1;
  if (!q->replaying || q->read_index <= 1) return 0;
  return 1;
}

int nc_lookahead_pending(void) {
  const NcLookaheadQueue* q = &g_nc_lookahead;
  int phase = g_nc_modal.comp_phase;
  if (phase == NC_COMP_OFF) return 0;
  // Before the start-up element only the lines read since G41/G42 (or the last move) are held.
  if (phase == NC_COMP_LA_REQUESTED) return q->write_index > 0;
  if (phase == NC_COMP_LA_STARTED) return 1;
  if (phase == NC_COMP_LA_ACTIVE && !q->replaying) return 1;
  if (q->active_count > 0 || q->active_read == -1) return 1;
  if (!q->first_corner_pending) return 0;
  int k = q->read_index - 2;
  int z_line = k >= 0 && k < NC_Z_QUEUE_SIZE ? g_nc_z_lines[k] : 0;
  int line = q->read_index >= 0 && q->read_index < NC_LOOKAHEAD_LINES ? q->line_numbers[q->read_index] : 0;
  return z_line <= line;
}
