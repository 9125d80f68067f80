// run_outputs.h - what a run writes beside the cut model: the settings of the cutting report,
// the optimised NC program and the cutting-monitoring data (g_run_output_settings, filled by the
// application's settings apply), and the bounded builders of their file names.
//
//   names   run_join_output_path, run_title_with_suffix, run_same_file
//
// Every builder fails visibly (returns 0) instead of cutting a name: a cut name would write a
// file the user never asked for.
#pragma once
#include <cstddef>
#include <cstdint>

enum { RUN_OUTPUT_PATH_SIZE = 256, RUN_OUTPUT_SUFFIX_SIZE = 16 };

enum RunOptNcMode { OPT_NC_NO = 0, OPT_NC_YES = 1, OPT_NC_OPEN = 2 };
enum RunOptCutMode { OPT_CUT_NO = 0, OPT_CUT_OPTIMIZE = 1, OPT_CUT_ESCAPE = 2 };
enum RunOptAirMode { OPT_AIR_NO = 0, OPT_AIR_ESCAPE = 1, OPT_AIR_MAXOPTF = 2, OPT_AIR_MACHINE = 3 };
enum RunCutDataKind {
  CUT_DATA_NO = 0,
  CUT_DATA_TEXT = 1,
  CUT_DATA_TEXT_OPEN = 2,
  CUT_DATA_BINARY = 3,
  CUT_DATA_BINARY_OPEN = 4
};

struct RunOutputSettings {
  // ---- cutting report ([OUTPUTdata]) ----
  char verify_dir[RUN_OUTPUT_PATH_SIZE];      // Target_VERIFYdir
  char verify_suffix[RUN_OUTPUT_SUFFIX_SIZE]; // VERIFY SUFFIX
  int32_t verify_auto_name;                   // NAMING MODE(VERIFY) AUTO
  int32_t verify_append;                      // CREATE MODE(VERIFY) APPEND
  char program_dir[RUN_OUTPUT_PATH_SIZE];     // where the template is looked for second
  // ---- optimised NC program and cutting data ([Optimize], [NCdata]) ----
  int32_t opt_nc;                             // RunOptNcMode
  int32_t opt_nc_auto_name;
  char opt_nc_suffix[RUN_OUTPUT_SUFFIX_SIZE];
  int32_t opt_cut;                            // RunOptCutMode
  int32_t opt_aircut;                         // RunOptAirMode
  double escape_width;                        // 0: three work pitches
  double escape_height;
  char opt_nc_dir[RUN_OUTPUT_PATH_SIZE];      // Target_OPT-NCdir (empty: nc_dir)
  char nc_dir[RUN_OUTPUT_PATH_SIZE];          // Target_NCdir
  int32_t cut_data;                           // RunCutDataKind
  int32_t cut_data_auto_name;
  char cut_data_suffix_txt[RUN_OUTPUT_SUFFIX_SIZE];
  char cut_data_suffix_bin[RUN_OUTPUT_SUFFIX_SIZE];
  char cut_data_dir[RUN_OUTPUT_PATH_SIZE];    // Target_CUT-DATAdir (empty: nc_dir)
  int32_t torque_load;                        // V-VALUE TORQUE: the binary load is the torque
  int32_t lathe;                              // MACHINE TYPE LATHE: X words are diameters
  // ---- the programs that open them after a run ([ExecEditor]; empty: the shell's choice) ----
  char opt_nc_program[RUN_OUTPUT_PATH_SIZE];  // EXEC_PROGRAM
  char cut_data_program[RUN_OUTPUT_PATH_SIZE];  // EXEC_MON_EDITOR
};

extern RunOutputSettings g_run_output_settings;

// Defaults as the settings file's defaults (tests and start-up).
void run_init_output_settings(void);
// out := dir, one "\" unless dir ends in a separator, name; name alone when dir is empty.
// 1 done, 0 when it does not fit in size bytes (out is then "").
int run_join_output_path(char* out, size_t size, const char* dir, const char* name);
// The last component of path (behind the last "\" or "/") with everything from its first "."
// replaced by "." and suffix, or "." and suffix appended when it has none. 1 done, 0 too long.
int run_title_with_suffix(char* out, size_t size, const char* path, const char* suffix);
// 1 when both names lead to the same file (full paths compared without regard to case).
int run_same_file(const char* a, const char* b);
