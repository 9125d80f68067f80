// batch.h - the batch driver: the work the command line asked for, replayed as main-window
// commands after start-up, and the exit code of an unattended run.
//
// app_run_batch runs once from the start-up timer. Every step goes through g_batch_window, which
// the window side fills: a command sent and completed before the next, a paint, the end of the
// program. A failure of a batch that ends the program by itself (batch mode, -X5 to -X7, -V5, a
// work operation or a conversion) is written to paldex.log and ends the program with one of the
// BatchExitCode values; nothing waits for a person.
#pragma once
#include <cstdint>

// The commands the driver sends (ids of the main window's command table).
enum BatchCommand {
  BATCH_CMD_SELECT_NC = 32771,
  BATCH_CMD_WRITE_REPORT = 32773,
  BATCH_CMD_RUN_REAL = 32774,
  BATCH_CMD_RUN_SKIP = 32775,
  BATCH_CMD_RUN_RESULT = 32776,
  BATCH_CMD_LOAD_WORK = 32784,
  BATCH_CMD_SAVE_WORK = 32786,
  BATCH_CMD_OFFSET_WORK = 32788,
  BATCH_CMD_PAINT_ALL = 32789,
  BATCH_CMD_STRIP_PAINT = 32790,
  BATCH_CMD_STRIP_PEN_COLOR = 32820,
  BATCH_CMD_ROTATE_MIRROR = 32826,
  BATCH_CMD_MOVE_WORK = 32827,
  BATCH_CMD_RUN_OPTIMISED = 32831,
  BATCH_CMD_RUN_HIGH_SPEED_SKIP = 32881,
  BATCH_CMD_RUN_HIGH_SPEED_RESULT = 32882,
  BATCH_CMD_DIFFERENCE_PAINT = 32893,
  BATCH_CMD_MERGE_WORK = 32895,
  BATCH_CMD_MODIFIER_BASE = 32910,   // + slot number + 1
  BATCH_CMD_SIMULATOR_BASE = 32940,  // + slot number + 1
};

// How a batch that ends the program by itself ends (0 success; -1 an aborted run, as the
// program's abort rule has it; 1 is the start-up's "no window").
enum BatchExitCode {
  BATCH_EXIT_OK = 0,
  BATCH_EXIT_ABORTED = -1,
  BATCH_EXIT_MODEL = 2,         // the model could not be loaded
  BATCH_EXIT_NC_MISSING = 3,    // the NC program names no file
  BATCH_EXIT_NC_ERROR = 4,      // the NC program holds an error
  BATCH_EXIT_SAVE = 5,          // the model could not be written
  BATCH_EXIT_RUN = 6,           // the run ended on an error (interference, limit, NC error)
  BATCH_EXIT_RUN_PAUSED = 7,    // the run stopped before its end; it was abandoned, nothing saved
  BATCH_EXIT_REFUSED = 8,       // a command was refused (not available, no model, no NC program)
  BATCH_EXIT_COMMAND_LINE = 9,  // a word of the command line was refused
  BATCH_EXIT_LOG = 10,          // the log the job was to write could not be opened or written
  BATCH_EXIT_DEFINITIONS = 11,  // a definition file the run needs was not read; nothing was run
  BATCH_EXIT_OUTPUT = 12,       // an output the job was to write could not be put in place
  BATCH_EXIT_NC_CHANGED = 13,   // the NC program was rewritten while the run read it
};

// The window side of the driver. Every entry may be null (a null command is refused).
struct BatchWindowHooks {
  // Sends the command and returns when it is done: 1 when it was carried out, 0 refused.
  int (*command)(int id, intptr_t lparam);
  void (*paint)(void);
  void (*destroy)(void);  // ends the program (after the message loop has run out)
  // The paths the next load, NC selection and save take, as a drop hands them over.
  void (*hand_over_model)(const char* path, int swing, int reverse);
  void (*hand_over_nc)(const char* path);
  void (*set_save_path)(const char* path);
  int (*load_done)(void);  // the last load command loaded its file (or made the block)
  int (*save_done)(void);  // the last save command wrote its file
  // The last load found the command line's model file; when it did not, the load command has
  // told so itself (its box, or its line in the log).
  int (*load_found)(void);
};

extern BatchWindowHooks g_batch_window;
extern int g_batch_exit_code;  // BatchExitCode of the batch so far

// Replays the command line's work (command_line.h); called once by the start-up timer.
void app_run_batch(void);
// The cutting report after a run: sent when the last NC pass found no error, not opened
// afterwards for run requests of 5 or more or quiet results; clears the report request.
void app_request_report(int run_request);
