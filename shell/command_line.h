// command_line.h - the values the command line sets (g_cmdline and the globals below) and the
// batch-mode switch.
//
// app_parse_command_line fills them once at start-up, after the plug-ins are loaded and
// before the settings are read; the settings reader then leaves alone every value given here (it
// copies the given ones into their records instead of reading their keys): the window rectangle,
// the start point, the pitches, the work block, the offset value, the difference values and the
// definition files. The batch driver (batch.h) turns the requests into commands.
#pragma once
#include "shell/settings.h"

enum { CMDLINE_PATH_SIZE = 256, CMDLINE_REJECTED_SIZE = 64 };

// The -X digit: the run the batch driver starts (-1 none).
enum BatchRun {
  BATCH_RUN_NONE = -1,
  BATCH_RUN_LOAD_ONLY = 0,  // 0 and 1: the model and the NC program are only loaded and selected
  BATCH_RUN_SELECT = 1,
  BATCH_RUN_REAL = 2,
  BATCH_RUN_SKIP = 3,
  BATCH_RUN_RESULT = 4,
  BATCH_RUN_RESULT_EXIT = 5,    // as 4, then the program ends
  BATCH_RUN_RESULT_BATCH = 6,   // as 5, unattended
  BATCH_RUN_OPTIMISED = 7       // the optimised NC output run, unattended, then the end
};

enum CmdlineReportMode { REPORT_NONE = 0, REPORT_WRITE = 1, REPORT_WRITE_EXIT = 5, REPORT_WRITE_BATCH = 6 };

// The command line's values that have no global of their own (see the globals below).
struct CommandLineOptions {
  char settings_name[CMDLINE_PATH_SIZE];  // -I: the settings file name ("paldex.ini" when not given)
  int window_x, window_y, window_wide, window_height;  // -(x,y,w,h)

  char color_scheme_file[CMDLINE_PATH_SIZE];  // -IC; emptied once applied
  char tool_file[CMDLINE_PATH_SIZE];          // -T ("" when not given)
  int tool_number;                            // -T file,n
  char controller_file[CMDLINE_PATH_SIZE];    // -C
  char machine_file[CMDLINE_PATH_SIZE];       // -M
  double block_min[3], block_max[3];          // -D(x1,y1,z1,x2,y2,z2): the block it gave
  double start_point[3];                      // -S(x,y,z)
  int pitch_given;                            // -P(work,move): the work pitch was given (non-zero)
  double pitch;
  int move_pitch_given;                       //   the move pitch was given (non-zero)
  double move_pitch;
  float offset_value;                         // -XO value, for [Define] OFFSET VALUE
  DifferenceKeys difference;                  // -XD values, for the [Define] difference keys
  char nc_file[CMDLINE_PATH_SIZE];            // the NC program ("" when the word named no file)
  double move_vector[3];                      // -XMS, -XMO
  int load_swing;                             // -DX, -DY, -DZ: the model is loaded swung
  int swing_axis;                             //   SwingAxis
  int swing_pivot_given;                      //   a pivot and angle were given
  double swing_pivot[3];
  double swing_angle;                         //   degrees
  int load_reverse;                           // -DP: the model is loaded flipped
  int flip_axis;                              //   1 X, 2 Y, 0 not given (-DP with another letter)
  int flip_keep[3];                           //   keep paint, pen, cut direction: 1 on, -1 as it was
  int batch_set_by_request;                   // -X6, -X7, -V6 or a conversion made it a batch
  char rejected[CMDLINE_REJECTED_SIZE];       // start of the first word refused (too long, wildcards)
  char refused_value[CMDLINE_REJECTED_SIZE];  // start of the first option whose value was refused
  char nc_word[CMDLINE_PATH_SIZE];            // the NC word as typed (told when it names no file)
  int cleared_ops;                            // work operations cleared for want of a model or -O
};

// What the parser asks of the plug-in libraries; the plug-in loader fills the entries it has,
// and a null entry means no plug-in of that kind is loaded.
struct CmdlinePluginLink {
  int (*loader_matches)(const char* name);  // 1 when a loader plug-in's suffix list takes name
  int (*saver_slot)(const char* name);      // 0-2: the saver plug-in whose list takes name, else -1
  int (*modifier_count)(void);              // modifier plug-ins loaded
  int (*modifier_slot)(int library);        // slot of pdmod<library> (0: pdmod), -1 not accepted
};

extern CommandLineOptions g_cmdline;

// The files and flags the command line names; app_reset_command_line sets them to "nothing given".
extern char g_model_file[CMDLINE_PATH_SIZE];        // -D file, or a model word
extern int g_model_named;                           //   also set by a block definition
extern int g_block_defined;                         // -D(x1,y1,z1,x2,y2,z2)
extern char g_merge_model_file[CMDLINE_PATH_SIZE];  // -XA: the model to merge
extern char g_output_file[CMDLINE_PATH_SIZE];       // -O: the model written at the end
extern int g_output_format;                         //   its ModelFileKind, 0 none
extern int g_nc_named;                              // a word was taken as the NC program
extern int g_window_rect_given;  // a window rectangle was given; it replaced [Save] X, Y, WIDE, HEIGHT
extern int g_start_given;        // -S(x,y,z)
extern int g_panel_font_height;      // -F, 0 automatic
extern int g_main_thread_processor;  // -G: processor for the main thread, -1 when not given
// The run request and its -X suffixes.
extern int g_run_request;           // BatchRun
extern int g_fast_run;              // -X3f, -X4f, -X5f, -X6f: the high-speed run
extern int g_quiet_results;         // -X3n, -X4n: no result file opened, report not opened
extern int g_quiet_logs;            // -X5n, -X6n: the logs are not opened
extern int g_simulator_request;     // -X4s, -X4s1..s3: simulator plug-in slot + 1, 0 none
extern int g_abort_sets_exit_code;  // -X5, -X6, -X7: an aborted run ends with -1
extern int g_report_mode;           // CmdlineReportMode (-V, -V5, -V6, -VA)
extern int g_report_after_run;      // -VA
// A batch work operation: 0 when not requested, else the kind of that operation (its command's
// lParam where it has one).
typedef int WorkOperation;
extern WorkOperation g_offset_op;      // -XO kind
extern WorkOperation g_merge_op;       // -XAH 1, -XAL -1
extern WorkOperation g_move_op;        // -XMS 1, -XMO 2
extern WorkOperation g_rotate_op;      // -XR1..5
extern WorkOperation g_paint_op;       // -XPP 1, -XPC 2
extern WorkOperation g_strip_pen_op;   // -XP1C..-XP7C the pen, -XPAC 8
extern WorkOperation g_modifier_op;    // -XTrmod: modifier plug-in slot + 1
extern WorkOperation g_difference_op;  // -XD given
// The base-model file of the difference commands: set by -K, chosen by the base-model command,
// taken from a plain model load unless -K named one; empty when there is none.
extern char g_base_model_file[CMDLINE_PATH_SIZE];
extern CmdlinePluginLink g_cmdline_plugins;
extern int g_batch_mode;              // work requested on the command line runs unattended
extern int g_startup_work_pending;    // the batch driver is to run once after start-up

// Parses the process command line into g_cmdline and the globals above (and g_batch_mode,
// g_startup_work_pending, the load transforms of g_axis_swing and g_flip).
void app_parse_command_line(const char* command_line);
// g_cmdline and the globals above as before any parsing (nothing given).
void app_reset_command_line(void);
// Copies one file argument at *pos into dest (CMDLINE_PATH_SIZE bytes): blanks skipped, then a
// quoted text or the text up to a blank; ".DMF" appended unless the name ends in ".DMF", ".DMFZ",
// ".STL" or a loader plug-in's suffix. *pos is left on the argument's last character. Returns 0
// (dest empty) when the name would not fit or holds wildcard characters.
int app_read_cmdline_file_arg(const char** pos, char* dest);
