// cut.h - the material removal engine: one interpolation step lowers the height grid under
// the active tool, with its rows cut side by side by a pool of worker threads.
//
// The engine owns the step result (g_cut_result), the contact record (g_cut_contact), the layers
// it cuts (g_cut_target), the shared record of the step in progress (g_cut_kernel_step), the
// pool (g_cut_pool), the peak filter and the stop cell, the previous tool position the runs and
// the interpreter keep for it, and its settings (g_cut_settings, filled by the settings apply).
// A step reads the active tool (definitions/tools.h), the run flags that tool activation also
// reads (g_tool_settings), and what its request brings from the run (the run's settings among
// them), the run loop and the interpreter. It never changes g_work's state: it reports the
// state the model has after it (CutStepResult.work_state) and the caller sets it.
//
//   pool      cut_start_pool, cut_stop_pool, cut_pool_rest
//   step      cut_set_target, cut_step, cut_set_step, cut_tool_cell_range
//   kernels   cut_run_slice (main kernel), cut_run_radius_mill, cut_run_marking
//   cells     cut_profile_height, cut_profile_height_sq, cut_mark_neighbours,
//             cut_store_line_number, cut_record_contact, cut_reproject_node
//   records   cut_clear_stop_cell
//
// Result codes: CUT_DONE 1; CUT_NOTHING 0 (nothing to cut: above the top, off the grid, a rapid
// marking step); negative for a refused step, which cuts nothing and leaves the reset result.
//
// Every result of a step (heights, attribute bytes, line numbers, screen points, every total and
// flag of g_cut_result, the contact record, the required values) is the same, bit for bit, for
// any slice count: each slice gathers its own partial results and the caller merges them in row
// order after the wait, as one thread cutting every row would have produced them.
#pragma once
#include <cstdint>

#include "cutting/check_modes.h"
#include "cutting/worker_buffers.h"
#include "work/work_model.h"

enum [[nodiscard]] CutResultCode {
  CUT_DONE = 1,
  CUT_NOTHING = 0,
  CUT_BAD_REQUEST = -1,   // no layers, a grid of no cells, a pitch not above 0, a position not finite
  CUT_NO_REFERENCE = -2,  // marking tool without the backup copy of the heights
  CUT_TOOL_UNUSABLE = -3  // the active tool's profile is not sound (ActiveTool.cuts 0)
};

// Move kinds of the interpreter that the engine tells apart.
enum CutMoveKind { CUT_MOVE_RAPID = 0, CUT_MOVE_LINEAR = 1 };

enum CutContactState { CUT_CONTACT_NONE = 0, CUT_CONTACT_EDGE = 1, CUT_CONTACT_NEAR = 2 };
enum CutSweepAxis {
  CUT_SWEEP_NEG_Y = -2,
  CUT_SWEEP_NEG_X = -1,
  CUT_SWEEP_NONE = 0,
  CUT_SWEEP_POS_X = 1,
  CUT_SWEEP_POS_Y = 2
};
enum { CUT_NO_DIRECTION = -1 };  // step summary before the first cut cell

// The empty changed rectangle (min above max).
enum { CUT_RECT_EMPTY_MAX = -999999, CUT_RECT_EMPTY_MIN = 999999 };

// What a step reads of the run's settings. The runs copy g_cut_settings.run into every request.
struct CutRunSettings {
  int32_t batch;            // batch mode: nothing is displayed (no screen points, stop cell)
  int32_t arbor_mode;       // ArborCheckMode
  int32_t rapid_mode;       // RapidCheckMode
  int32_t length_mode;      // LimitCheckMode
  int32_t tip_width_mode;   // LimitCheckMode
  double rapid_feedrate;    // [Define] RAPID FEEDRATE: a feed from here on moves as a rapid
  int32_t torque;           // [Optimize] V VALUE is TORQUE: the torque is summed too
};

// The engine's settings: the pool's slice count, and the run settings the runs hand to every
// step (the height queries, which have no request, read their check mode here).
struct CutSettings {
  int32_t slices;           // [Define] threadnc: slices of the cutting pool (0 no pool)
  CutRunSettings run;
};
extern CutSettings g_cut_settings;

// One step as the run loop hands it over. The first fourteen fields are the step's arguments;
// the rest is what the step reads of the run and the interpreter. The engine knows no run
// modes: the run says what its mode means for the step (fresh_rectangle, follow_view).
struct CutStepRequest {
  float* heights;
  CellAttr* attributes;
  int32_t* lines;             // null when line numbers are not kept
  int32_t nx, ny, last_ix, last_iy;
  double pitch;
  double cell_area;
  int32_t fresh_rectangle;    // 1: the changed rectangle starts empty at this step (every step
                              // of a real run, the first step of each move of a skip run); 0: it
                              // grows on (a result run draws once, at its end)
  int32_t follow_view;        // 1: cut nodes are re-projected as they are lowered (real and skip
                              // runs); 0: a result run, drawn at its end
  double dx, dy, dz;          // increment of this step
  // ---- from the run loop ----
  double position[3];         // current tool position, program coordinates (the step's end)
  // ---- from the interpreter ----
  double work_offset[3];      // active work-coordinate offset by NC axis slot
  int32_t move_kind;          // NcMoveKind of the current move
  double feed;
  int32_t plane;              // signed plane code (+-17 XY, +-18, +-19)
  int32_t nc_level;           // subprogram nesting level, 0 = main program
  int32_t lines_read;         // counter of lines read (every level)
  int32_t executed_line;      // counter of executed lines (follows the compensation look-ahead)
  int32_t read_ahead_line;    // 1: cut cells get the line number negated
  int32_t block_stop;         // the block's radius-offset interference marker
  // ---- the run's settings ----
  CutRunSettings settings;
  // 1: nothing but the engine has changed the layers since the engine's previous call for this
  // caller, so a step may leave out the cells the previous step already cut as low as it can.
  int32_t chained;
  // 1: the first step of a move, which starts at g_prev_tool_position (a marking tool stamps
  // there too).
  int32_t first_step;
};

// What one step reports.
struct CutStepResult {
  double volume;
  double torque;
  // StepInterference, in this order
  int32_t hit_arbor, hit_taper, over_length, over_chip, hit_attachment, cut, contact;
  int32_t direction;       // CutDirection or CUT_NO_DIRECTION
  int32_t last_direction;  // of the last cell cut (not reset)
  int32_t max_x, max_y, min_x, min_y;  // changed rectangle in screen pixels
  int32_t stop_hit;        // 1 once the stop cell was lowered; cleared by the run loop
  int32_t work_state;      // WORK_MODIFIED when the step lowered or marked a cell, else 0: the
                           // caller then sets g_work's state (work_set_modified)
};

// Extremes of the radial contact distance; the tool number is g_cut_contact_tool (tools.h),
// which the tool table reader resets.
struct CutContactRecord {
  int32_t direction;       // written by the load alarm of the runs
  double min_distance;     // reset to 100000.0 by every step
  double min_height;       // contact height above the tip at the minimum
  double max_distance;     // reset to 0.0
  double max_height;
  double position[3];      // tool position of the step
};

// The layers the kernels cut.
struct CutTarget {
  double cell_area;
  float* heights;
  CellAttr* attributes;
  int32_t* lines;
  int32_t nx, ny, last_ix, last_iy;
};

// The step in progress, shared read-only by all slices. The fields after blade_top_z are derived
// once per step so that the cell loop reads plain switches.
struct CutKernelStep {
  double tip[3];
  double corner_centre_z;
  float blade_top_z;
  int32_t sweep_axis;       // CutSweepAxis
  int32_t left_present, right_present;
  int32_t first_column, last_column;
  int32_t centre_column, centre_column1;
  int32_t contact_check;
  // ---- derived ----
  double position[3];       // the run's current tool position (for the contact record)
  double pitch;
  double step_dx, step_dy;  // the step's increment
  double motion_x, motion_y; // current minus previous tool position
  int32_t vertical;         // no XY motion: every cut cell is CUT_DIRECTION_VERTICAL
  int32_t line_value;       // line number to stamp (negated for read-ahead lines)
  int32_t keep_lines;       // line numbers are written
  int32_t paint_neighbours; // radius-offset alarm with PENKI: mark around every cut cell
  int32_t rapid_marks;      // rapid check on and the move rapid or at the rapid feed
  int32_t accumulate;       // volume is summed
  int32_t torque;           // torque is summed too
  int32_t batch;            // no display: no screen points, stop cell or rectangle
  int32_t high_speed;
  int32_t optimise;
  int32_t reproject;        // not batch, the request follows the view, and a projector exists
  int64_t stop_index;       // the stop cell's index, -1 when none can be hit
  int32_t ball_corner;      // the corner zone is a ball's sphere (not a concave corner of R)
  // Cells this step cannot lower because the previous step left them at or below its surface
  // (skip_on 0: none): those of the previous step's square within skip_r2 of its tip where the
  // squared distance to this tip exceeds the one to the previous tip by skip_threshold.
  int32_t skip_on;
  int32_t skip_first_row, skip_last_row, skip_first_column, skip_last_column;
  double skip_tip[2];
  double skip_r2, skip_threshold;
  // Last, so that the fields the cell loop reads keep their places in the record's first lines.
  CutRunSettings run;       // the request's
};

struct CutPeakFilter {
  int32_t active;
  double xy_step;
  double depth_threshold;
  double volume_scale;
};

// The stop cell of the measuring mouse modes. hit mirrors stop_hit of the step that lowered it.
struct CutStopCell {
  int32_t hit;
  int64_t cell_index;       // cell count + 1 (no cell) after a clear
  float picked_height;
  int32_t height_condition; // 1: only while the cell still has the picked height
};

struct CutSlicePartial;  // cut_internal.h

// The worker pool. slices and threads are the shared worker buffers; slice_count is what the
// pool actually runs with (fewer than [Define] threadnc when the buffers are smaller or a thread
// could not be started).
struct CutPool {
  int32_t slice_count;
  int32_t worker_count;
  int32_t started;          // 1 between cut_start_pool and cut_stop_pool
  CutSlice* slices;
  AppThread* threads;
};

extern CutStepResult g_cut_result;
extern CutContactRecord g_cut_contact;
extern CutTarget g_cut_target;
extern CutKernelStep g_cut_kernel_step;
extern CutPool g_cut_pool;
extern CutSlice g_cut_single_slice;
extern CutPeakFilter g_cut_peak_filter;
extern CutStopCell g_cut_stop_cell;
// The previous tool position (program coordinates): the start of the current step. The runs
// write it before every step; the interpreter's modal reset sets it to the run's start point.
extern double g_prev_tool_position[3];
// Test hook: when above 0, the n-th following worker thread start fails (counts down).
extern int g_cut_fail_thread_after;
// Test hook: while non-zero, the first worker takes no chunk (a worker the system keeps
// descheduled); steps must complete without it.
extern int g_cut_hold_first_worker;
// Slice count the pool may use at most (the system waits for at most 64 handles at once).
enum { CUT_MAX_SLICES = 64 };

// ---- pool ----
// Starts the workers for the g_cut_settings slice count (bounded by the worker buffers). A
// pool still running from an abandoned run is stopped first. A worker that cannot be started
// leaves the pool with fewer slices; with none, every step runs on the calling thread.
void cut_start_pool(void);
// Ends every worker and closes its handle. Does nothing without a pool.
void cut_stop_pool(void);
// The caller turns to other work until its next step (a frame to draw, a pause): the waiting
// workers stop spinning and sleep until a step wakes them. From then on until the pool stops, a
// step keeps awake only as many workers as its cells are worth (one per 2,048); the caller and
// they cut the chunks of the others. Does nothing without a pool.
void cut_pool_rest(void);
// Workers sleeping until a step wakes them (0 without a pool; one still on its way into its sleep,
// or woken and not yet running, counts as awake), and sleepers the steps have woken since the
// pool started; for tests and benchmarks.
int32_t cut_pool_sleeping_workers(void);
int32_t cut_pool_wakes(void);

// ---- step ----
void cut_set_target(float* heights, CellAttr* attributes, int32_t* lines, int32_t nx, int32_t ny,
                    int32_t last_ix, int32_t last_iy, double cell_area);
// Cuts one step (see CutResultCode). Results in g_cut_result, g_cut_contact, the layers, the
// screen points and the active tool's required values.
CutResultCode cut_step(const CutStepRequest* request);
void cut_set_step(int32_t left_present, int32_t right_present,
                  int32_t first_column, int32_t last_column, int32_t centre_column,
                  int32_t centre_column1, int32_t contact_check, const double* tip,
                  double corner_centre_z, int32_t sweep_axis, float blade_top_z);
// 1 when the square of half-width reach around the tip touches the grid, else 0. The outputs are
// written as computed (bounded to the int range), also when 0 is returned.
int cut_tool_cell_range(const double* tip, double reach, double pitch, int32_t nx, int32_t ny,
                        int32_t sweep_axis, double dx, double dy, int32_t* first_column,
                        int32_t* last_column, int32_t* first_row, int32_t* last_row);

// ---- kernels ----
// The main kernel on one slice: a worker slice loops as the worker thread's procedure until it
// is told to quit; any other slice is cut once. Returns 0.
unsigned cut_run_slice(CutSlice* slice);
// One step of a radius mill (kind 9) and of a marking tool (kind 99), on the calling thread.
CutResultCode cut_run_radius_mill(const CutStepRequest* request, int32_t sweep_axis);
CutResultCode cut_run_marking(const CutStepRequest* request);

// ---- cells ----
// Tool surface height above radial distance r (r2 = r*r) for the given tip Z and corner-centre Z,
// rounded to float: bottom, corner, flank, neck and holder zones; beyond them the flank line
// continued.
float cut_profile_height(double tip_z, double corner_centre_z, double r, double r2);
float cut_profile_height_sq(double tip_z, double corner_centre_z, double r2);
void cut_mark_neighbours(int64_t cell, int32_t column, int32_t row);
void cut_store_line_number(int32_t* cell);
void cut_record_contact(double r2, double surface_z, double tip_z);
void cut_reproject_node(int32_t column, int32_t row, int64_t cell, float height);

// ---- records ----
// Forgets the engine's previous step: the next step visits the tool's whole footprint. Every
// engine function that changes the layers outside the step kernel calls it.
void cut_forget_last_step(void);
// Forgets the stop cell: no hit, an index no cell has.
void cut_clear_stop_cell(uint32_t cell_count);
