// compensation.h - cutter radius compensation (G41/G42/G40, G39), its look-ahead stepper and the
// contour intersection solvers it trims inside corners with.
//
// The compensation keeps the last two programmed moves and their offset elements in
// g_nc_lookahead. Without look-ahead ("PRE READ" 0) nc_next_move calls nc_comp_start_up and
// nc_comp_step; with it nc_next_move hands every call to nc_step_compensated (lookahead.cpp),
// which replays the blocks it read ahead one line per call. Corner moves go to g_nc_cycle_points
// without look-ahead and to the corner queues of g_nc_lookahead with it. Interference (offset
// elements that do not meet) is written to "alarm.txt" (nc_close_alarm_file puts it in place).
#pragma once
#include <cstdio>

#include "nc/interpreter.h"

// The phases of g_nc_modal.comp_phase (NC_COMP_OFF, 0, in interpreter.h); the diagrams are at
// the top of compensation.cpp (without look-ahead) and lookahead.cpp (with it).
enum NcCompPhases {
  NC_COMP_REQUESTED = 1,  // what G41/G42 enters from off, in either stepper
  // without look-ahead
  NC_COMP_ACTIVE = 1,
  NC_COMP_CANCEL_WAITING = 2,
  // with look-ahead
  NC_COMP_LA_REQUESTED = 1,
  NC_COMP_LA_STARTED = 2,
  NC_COMP_LA_ACTIVE = 3,
  NC_COMP_LA_G40 = 4,
  NC_COMP_LA_CANCEL_WAITING = 5
};
// Moves g_nc_modal.comp_phase to next; asserts that the diagram of the stepper in use ("PRE READ"
// 0 or not) draws that transition. Only the modal reset sets the phase without it.
void nc_enter_comp_phase(int next);

enum NcOffsetPhase { NC_OFFSET_START_UP = 0, NC_OFFSET_NORMAL = 1, NC_OFFSET_CANCEL = 2 };
enum { NC_G40_OFFSET = 1, NC_G40_RESET = 2 };
enum { NC_REPORT_LIST = 1, NC_REPORT_OPEN = 2 };

enum {
  NC_LOOKAHEAD_LINES = 10,      // block texts replayed after a hand-out
  NC_LOOKAHEAD_LINE_SIZE = 256,
  NC_PENDING_CORNERS = 4,
  NC_ACTIVE_CORNERS = 3
};

struct NcHistoryMove {
  int32_t line, kind;
  double start[3], end[3], centre[3];
  double start_vector[3], end_vector[3];
  double start_radius, end_radius, sweep, arc_length, feed;
  double arc_normal[3], start_tangent[3];
};

struct NcOffsetElement {
  double start[3], end[3];
  double start_radius, end_radius, arc_length, feed;
};

struct NcLookaheadQueue {
  NcHistoryMove move_prev, move_newest;
  NcOffsetElement offset_prev, offset_newest, offset_working;
  int32_t outside_corner;
  int32_t startup_waiting;  // G41/G42 read, only tool-axis moves so far (no plane direction yet)
  // look-ahead line buffer
  char lines[NC_LOOKAHEAD_LINES][NC_LOOKAHEAD_LINE_SIZE];
  int32_t line_numbers[NC_LOOKAHEAD_LINES];
  int32_t write_index, read_index, replaying;
  int32_t restore_before_interpret, serve_enabled;
  int32_t passed_through;  // this call handed out a move read before the start-up element
  // corner queues
  double pending_points[NC_PENDING_CORNERS][3];
  int32_t pending_kinds[NC_PENDING_CORNERS];
  int32_t pending_count;
  double active_points[NC_ACTIVE_CORNERS][3];
  int32_t active_kinds[NC_ACTIVE_CORNERS];
  int32_t active_count, active_read;
  double corner_centre[3];   // centre of the active corner arc
  double pending_centre[3];  // centre of the pending one (two G39 arcs in a row keep their own)
  // Corner moves run at the feed modal when their corner was built (the block of the element
  // after the corner), not at that of a block read later.
  double pending_feed, active_feed;
  double first_corner[3];
  int32_t first_corner_kind, first_corner_pending;
  double out_end[3];         // where the last move handed out ends (look-ahead)
  double programmed_end[3];  // programmed end of the last block read while compensating
  int32_t restore_programmed;  // the next block after compensation continues from it
  // The cancel element leaves its offset radius in the move; the next block's modal R is the
  // programmed one.
  double programmed_radius;
  int32_t restore_radius;
  // A reverse arc found while its predecessor is handed out: the error is raised at the next
  // move, so the runs cut that predecessor first (a control alarms at the arc's block).
  int32_t reverse_arc_pending;
};

// Raises the error of a reverse arc found on the previous call; 1 when it did (no move then).
int nc_comp_raise_pending_error(void);

// Hands the cancel element's programmed radius back to the move before the next block.
void nc_comp_restore_modal_radius(void);
// Marks the programmed radius of the element handed out in offset form as the modal R.
void nc_comp_keep_modal_radius(void);

extern NcLookaheadQueue g_nc_lookahead;
// Closes the open alarm report: keep 1 puts it in place whole, 0 drops it (alarm.txt keeps
// its bytes). 1 when the report is in place; 0 when it was dropped, could not be put in place
// (logged: the previous report is kept) or none was open.
int nc_close_alarm_file(int keep);
extern int32_t g_nc_z_lines[NC_Z_QUEUE_SIZE];  // line of each queued tool-axis move (look-ahead)
// The feed of each queued tool-axis move: its own block's, not that of the element before it.
extern double g_nc_z_feeds[NC_Z_QUEUE_SIZE];

// ---- contour intersection solvers (contour_solvers.cpp) ----
// A line (kind 0 or 1) or an arc (2 clockwise, 3 counter-clockwise) in the plane of axes a, b.
struct NcContourElement {
  int32_t kind;
  double start[3], end[3], centre[3];
  double radius;
};
enum { NC_SOLVE_OUTSIDE = -1, NC_SOLVE_DEGENERATE = -2 };
// Up to two intersections: parameters 0..1 along each element and the point on each (plane
// coordinates equal, third coordinate interpolated along its own element).
struct NcIntersection {
  int32_t count;
  double t1[2], t2[2];
  double p1[2][3], p2[2][3];
  int32_t error;  // 0, NC_SOLVE_OUTSIDE or NC_SOLVE_DEGENERATE
};
void nc_solve_contour_intersection(const NcContourElement* e1, const NcContourElement* e2, int a,
                                   int b, NcIntersection* out);
// Line-line: count is 1 whenever the lines are not parallel, with or without NC_SOLVE_OUTSIDE.
void nc_solve_line_line(const NcContourElement* l1, const NcContourElement* l2, int a, int b,
                        NcIntersection* out);
void nc_solve_line_circle(const NcContourElement* line, const NcContourElement* arc, int a, int b,
                          NcIntersection* out);
void nc_solve_circle_circle(const NcContourElement* c1, const NcContourElement* c2, int a, int b,
                            NcIntersection* out);
// Parameter 0..1 of point p along an arc (an angle whose cosine is exactly 1 counts as 2 pi).
double nc_arc_parameter(const NcContourElement* arc, const double* p, int a, int b);

// ---- geometry (compensation.cpp) ----
void nc_offset_move(int phase);
void nc_save_move(void);
void nc_restore_saved_move(void);
void nc_restore_next_move(void);
void nc_restore_next_offset_move(void);
void nc_classify_corner_side(void);
// Appends the tangent-line corner from p0 to p1 around centre (radius r) to points/kinds; *count
// in and out, at most capacity points.
void nc_arc_tangent_points(int clockwise, const double* p0, const double* p1, const double* centre,
                           double radius, int a, int b, int* count, double (*points)[3],
                           int capacity);
// Joins the inside corner of move_prev and move_newest: trims both at their intersection, or
// (return 1) leaves a connecting line to offset_newest's start to be queued by the caller, after
// reporting the interference when the gap is wide. Hands nothing out; g_nc_move is the previous
// element in offset form, possibly trimmed.
int nc_join_inside_corner(void);
// 1 when the move of g_nc_move moves in the active plane (an arc: with arc length).
int nc_move_in_plane(void);
// Appends the block's tool-axis change to the tool-axis queue (with its line); 0 when none.
int nc_queue_tool_axis_move(int line);
// Writes one interference report to "alarm.txt" and sets block_stop.
void nc_report_interference(void);
// After an offset arc's end was moved: end vector and end radius from the new end.
void nc_recompute_arc_end(void);

// Empties the history and the queues and closes an alarm report left open (the modal reset).
void nc_reset_compensation(void);

// ---- steps without look-ahead (compensation.cpp) ----
void nc_comp_end_of_program(void);
void nc_comp_step(void);

// ---- look-ahead stepper (lookahead.cpp) ----
void nc_queue_block_line(void);
void nc_commit_corner_queue(void);
void nc_pop_queued_move(void);
