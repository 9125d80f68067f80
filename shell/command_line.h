// command_line.h - the values the command line sets (g_cmdline) and the batch-mode switch.
//
// The parser fills g_cmdline before the settings are read; the settings reader then leaves alone
// every value given here (it copies the given ones into their records instead of reading their
// keys): the window rectangle, the start point, the pitches, the work block, the offset value,
// the difference values and the definition files.
#pragma once
#include "shell/settings.h"

enum { CMDLINE_PATH_SIZE = 256 };

struct CommandLineOptions {
  int window_rect_given;      // a window rectangle was given; it replaced [Save] X, Y, WIDE, HEIGHT
  int pin_processor;          // -G: processor for the main thread, -1 when not given
  char settings_name[CMDLINE_PATH_SIZE];  // -I: the settings file name ("paldex.ini" when not given)
  int window_x, window_y, window_wide, window_height;  // -(x,y,w,h)

  char color_scheme_file[CMDLINE_PATH_SIZE];  // -IC; emptied once applied
  char tool_file[CMDLINE_PATH_SIZE];          // -T ("" when not given)
  int tool_number;                            // -T file,n
  char controller_file[CMDLINE_PATH_SIZE];    // -C
  char machine_file[CMDLINE_PATH_SIZE];       // -M
  char model_file[CMDLINE_PATH_SIZE];         // -D file, or a model word
  int model_named;                            // also set by a block definition
  int block_defined;                          // -D(x1,y1,z1,x2,y2,z2)
  double block_min[3], block_max[3];          //   the block it gave
  int start_given;                            // -S(x,y,z)
  double start_point[3];
  int pitch_given;                            // -P(work,move): the work pitch was given (non-zero)
  double pitch;
  int move_pitch_given;                       //   the move pitch was given (non-zero)
  double move_pitch;
  int offset_op;                              // -XO kind, 0 none
  float offset_value;                         //   its value, for [Define] OFFSET VALUE
  int difference_op;                          // -XD given
  DifferenceKeys difference;                  //   its values, for the [Define] difference keys
};

extern CommandLineOptions g_cmdline;
extern int g_batch_mode;              // work requested on the command line runs unattended
extern int g_startup_work_pending;    // the batch driver is to run once after start-up

// Parses the process command line into g_cmdline.
void app_parse_command_line(const char* command_line);
// g_cmdline as before any parsing (nothing given).
void app_reset_command_line(void);
