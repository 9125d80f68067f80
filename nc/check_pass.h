// check_pass.h - the check pass: runs a whole NC program through the interpreter without cutting
// and collects its extents, lengths, times, feeds, speeds, codes and tool uses (g_check_stats).
//
// Feed moves that go on in the same direction (within the controller's SMOOTH ANGLE) at the same
// feed are joined into one run (g_feed_run) and timed as a whole with a trapezoidal speed profile,
// so a polyline is not charged a stop at every vertex. Rapids are timed along their longest axis
// with the machine's rapid rate and acceleration. The pass costs one nc_next_move and one
// nc_resolve_move per move, plus O(1) per move for the figures.
#pragma once
#include <cstdint>

enum { NC_CHECK_TOOL_USES = 200, NC_CHECK_OFFSET_FLAGS = 1000 };

struct CheckStatistics {
  double rapid_length, feed_length, rapid_class_length, cut_class_length;
  double rapid_time, feed_time, rapid_class_time, cut_class_time;
  int32_t tool_use_count;
  int32_t tool_use_tool[NC_CHECK_TOOL_USES];
  double tool_use_cut_length[NC_CHECK_TOOL_USES];
  double tool_use_length[NC_CHECK_TOOL_USES];
  double tool_use_time[NC_CHECK_TOOL_USES];
  double max_all[3], min_all[3], max_cut[3], min_cut[3];
  double max_feed, max_cut_feed, min_feed, max_spindle;
  uint8_t d_used[NC_CHECK_OFFSET_FLAGS], h_used[NC_CHECK_OFFSET_FLAGS];
  int32_t line_count;
  // Where the tool stood and the work offset in force when the pass began: the pass moves both
  // through the program, and its callers put them back (nc_restore_check_start).
  double start_position[3], start_work_offset[3];
};

struct FeedRun {
  double start[3], end[3];
  double feed, entry_speed, length;
  int32_t last_kind, element_count;
  double last_direction[3];
};

// The two settings the pass reads, copied in by the application's settings apply.
struct NcCheckLink {
  double rapid_feedrate;  // RAPID FEEDRATE: feed moves at or above it count as rapid
  int progress_bar;       // PROGRESS BAR: the pass shows its progress ("Check Data")
};

extern CheckStatistics g_check_stats;

// Puts the tool position and the work offset back where the last check pass found them.
void nc_restore_check_start(void);
extern FeedRun g_feed_run;
extern NcCheckLink g_nc_check_link;
extern int g_check_pass_active;

// Runs the pass over the program g_nc_path (window: owner of the progress display). The outcome
// is g_check_stats, the tool table's used flags and the NC error left in g_nc_modal.error.
// Returns 0, or -1 when the NC file cannot be opened (figures reset, nothing counted).
int nc_check_program(void* window);
// Seconds for a distance with a trapezoidal profile; speeds in units per second (0 taken as 10),
// acceleration in g (1 g = 9800 mm/s^2; not above 0: no acceleration phases, L / cruise speed).
double nc_move_time(double distance, double vs, double vc, double ve, double accel_g);
void nc_extend_feed_run(double length, const double* dir_in, const double* dir_out);
void nc_segment_time(int kind, double length, double entry, double feed, double exit);
void nc_flush_pending_run(void);
void nc_clear_pending_run(void);
