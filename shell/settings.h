// settings.h - the settings record read from paldex.ini at start-up.
//
// AppSettings holds every key of the settings file; other subsystems read it and never the file.
// Records of other subsystems that the reader fills directly live with their owners: the grid's
// pitch, block and [DMFdata] options (g_work, work/work_model.h), the view's light, angles and
// target box (g_view, view/view_state.h), the colours (g_colors, shell/colors.h), the check modes
// (g_checks, runs/run_checks.h). The records of this subsystem filled here: AppPaths g_paths,
// AppSettings g_settings, InfoPanelLayout g_info_panel and the [Sync] bytes.
//
//   app_load_settings      the whole start-up read, in its fixed order (settings.cpp)
//   app_save_settings      the write-back at exit (settings_save.cpp), and at the end of a
//                          session (app_save_settings_at_session_end)
//   app_join_path, app_resolve_data_file, app_find_data_file, app_locate_settings_file   paths
//   app_parse_initial_size, app_parse_initial_size2, app_write_initial_size,
//   app_write_initial_size2, app_format_number                      the two work-block keys
//   app_read_ini_text, app_read_ini_word, app_match_word            the reading rules
//
// Word choices compare the value with each listed word in order, without regard to case and
// over the word's length only (YESTERDAY matches YES); the first match decides, and a value that
// matches none gives the key's "any other text" result. "First number" is the tokenisers' rule
// (definitions/tokenizers.h), "whole text" the decimal conversion of the value from its start.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runs/run_checks.h"  // CheckSettings g_checks, with the modes of cutting/check_modes.h
#include "shell/files.h"  // APP_PATH_SIZE, app_join_path
#include "shell/profile.h"  // AppIniResult

struct AppPaths {
  char settings_path[APP_PATH_SIZE];  // the file read, and written back at exit
  char settings_name[APP_PATH_SIZE];  // the name it was looked for under ("-I", else "paldex.ini")
  char program_path[APP_PATH_SIZE];
  char program_dir[APP_PATH_SIZE];    // ends in "\"
  char current_dir[APP_PATH_SIZE];    // ends in "\"
  char help_path[APP_PATH_SIZE];
  // [Table], [DMFdata], [NCdata], [OUTPUTdata], [Optimize] directories
  char ttl_dir[APP_PATH_SIZE];        // Target_TTLdir
  char ctl_dir[APP_PATH_SIZE];        // Target_CTLdir
  char mtl_dir[APP_PATH_SIZE];        // Target_MTLdir
  char dmf_dir[APP_PATH_SIZE];        // Target_DMFdir
  char model_dialog_dir[APP_PATH_SIZE];  // initial folder of the model file dialogs
  char nc_dir[APP_PATH_SIZE];         // Target_NCdir
  char log_dir[APP_PATH_SIZE];        // [OUTPUTdata] Target_LOGdir
  char length_dir[APP_PATH_SIZE];     // Target_LENGTHdir
  char verify_dir[APP_PATH_SIZE];     // Target_VERIFYdir
  char opt_nc_dir[APP_PATH_SIZE];     // Target_OPT-NCdir
  char cut_data_dir[APP_PATH_SIZE];   // Target_CUT-DATAdir
  // (the definition files, resolved, are g_def_files: definitions/def_files.h)
  // the model loaded after start-up (command line, else BASIC MODEL or BASIC DMF)
  char startup_model_path[APP_PATH_SIZE];
  int startup_model_named;
};

// [Save] section: window placement and start-up state (integers).
struct SaveSettings {
  int display;      // DISPLAY: non-zero opens the window at the saved placement
  int work_color, tool_color, line_color, background;
  int x, y, height, wide;
  int show;         // SHOW: saved show state
  int view_p, view_t;
};

// [DMFdata] INITIAL SIZE2, kept for the work-origin dialog and written back at exit.
// Anchors: -1 LEFT/FRONT/BOTTOM, 1 RIGHT/BACK/TOP, 0 CENTER; index 0 X, 1 Y, 2 Z.
struct InitialSize2 {
  int valid;  // read (or set by the dialog): only then is it written back at exit
  int anchor[3];
  double size[3];
  double low_margin[3];
  double high_margin[3];
};

// [Define] hand-tool keys (mouse hand tools).
struct HandToolParams {
  float welding_height, welding_width;
  int welding_pen;
  float grinder_depth, grinder_width;
  int grinder_pen;
  float paper_depth, paper_width;
  int paper_pen;
  float brush_width;
  float hera_width;
};

// [Define] difference painting keys, for the base-model comparison.
struct DifferenceKeys {
  int always;        // DIFFERENCE MODE: ALWAYS 1, TMP 0
  int area;          // -1 MINUS, 1 PLUS
  double margin;
  int along_normal;  // DIFFERENCE DIRECTION NORMAL
  int use_pen;       // DIFFERENCE COLOR PEN<n>
  int pen;           // 1-7
  int unmark_same;   // DIFFERENCE KEEP SAME COLOR: YES 0, else 1
  double spread;     // DIFFERENCE OFFSET
};

// [Define] THIN keys, for thinning the model.
struct ThinKeys {
  int factor;      // THIN COUNT, at least 2
  int add_x_edge;  // THIN X-EDGE ADD
  int add_y_edge;  // THIN Y-EDGE ADD
};

enum ClearanceMode { CLEARANCE_NONE = 0, CLEARANCE_DEFAULT = 1, CLEARANCE_GIVEN = 2 };
enum { PROGRESS_NAME_SIZE = 24, VERIFY_SUFFIX_SIZE = 10, SUFFIX_SIZE = 16 };
enum { EDITOR_KIND_PLUGIN = 99 };
// Thread counts of the worker pools: a pool waits for all its threads at once, and the system
// waits for at most 64 handles in one call.
enum { APP_MAX_POOL_THREADS = 64 };

struct AppSettings {
  SaveSettings save;
  int ime_version;       // [Define] IME VERSION: OLD 0, anything else 1
  int display_guidance;  // [Define] DISPLAY GUIDANCE: NO 0, YES 1, other 2
  int cut_slices;        // [Define] threadnc: slices of the cutting pool (0 no pool)
  int cut_workers;       //   workers = slices - 1
  int offset_bands;      // [Define] threadno: bands of the offset pool (0 single-threaded)

  // ---- [DMFdata] (the grid options go to g_work) ----
  int stl_filter;        // STL FILTER ON
  int bottom_filter;     // BOTTOM FILTER: ON 1, YES 2, else 0
  int stl_check;         // STL CHECK ON
  InitialSize2 initial_size2;
  int sync_display;      // SYNC DISPLAY, 0 unless SHARE MODE

  // ---- [NCdata] ----
  char nc_file_pattern[APP_PATH_SIZE];  // Target_NCfile, "*.NC"

  // ---- [OUTPUTdata] ----
  char verify_suffix[VERIFY_SUFFIX_SIZE];
  int create_mode_length;   // APPEND 1, NEW 0
  int create_mode_verify;
  int naming_mode_length;   // FIXED 1, AUTO 2, else 0
  int naming_mode_verify;   // AUTO 2, else 1
  int machine_type;         // LATHE 2, else 1

  // ---- [Optimize] ----
  int v_value;              // TORQUE 1, else 0
  int opt_cut;              // NO 0, ESCAPE 2, else 1
  int opt_aircut;           // NO 0, ESCAPE 1, MAXOPTF 2, else 3
  int cut_data;             // NO 0, YES 1, BINARY-OPEN 4, BINARY 3, else 2
  int cut_data_name_mode;   // AUTO 1, else 0
  char cut_data_suffix_txt[SUFFIX_SIZE];
  char cut_data_suffix_bin[SUFFIX_SIZE];
  int opt_nc;               // NO 0, YES 1, else 2
  int opt_nc_name_mode;     // AUTO 1, else 0
  char opt_nc_suffix[SUFFIX_SIZE];
  float v_approach;         // read, without effect
  float escape_width;
  float escape_height;
  int peak_filter;          // OFF 0, else 1

  // ---- [ExecEditor], [ExecSelf] ----
  char exec_program[APP_PATH_SIZE];
  char exec_option[APP_PATH_SIZE];
  int exec_macro_no;
  char exec_macro_name[APP_PATH_SIZE];
  int select_open;
  int close_end;
  char exec_ttl_editor[APP_PATH_SIZE];
  char exec_ctl_editor[APP_PATH_SIZE];
  char exec_mtl_editor[APP_PATH_SIZE];
  char exec_ini_editor[APP_PATH_SIZE];
  char exec_def_editor[APP_PATH_SIZE];
  char exec_mon_editor[APP_PATH_SIZE];
  int editor_kind;          // EDITOR_KIND_PLUGIN when the editor plug-in supplies the program
  char self_exec_option[APP_PATH_SIZE];  // [ExecSelf] EXEC_OPTION

  // ---- [Mouse] ----
  int move_switch;          // RBUTTONDOWN 1, RBUTTONCLICK 0
  int wheel_zoom;           // REVERSE 1

  // ---- [Define]: display ----
  int color_mode;           // TOOL-PEN 0, else 1 (cut direction)
  int tool_top_color_mode;  // PEN 0, else 1 (specified colour)
  int path_start, path_result, tool_display, construction_point, boundary_box, basic_axis;
  double expand_rate;       // EXPAND RATE
  int volume_unit;          // m3 1, else 0

  // ---- [Define]: work block, control point ----
  float work_margin[3];     // WORK MARGIN(X), (Y), (Z)
  double control_point[3];  // CONTROL POINT: the initial tool position
  int new_control_point_d;  // BOX-TOP 0, CURRENT 1, SPECIFY 2
  int new_control_point;
  double specified_point_d[3];
  double specified_point[3];
  int tool_base_point;      // BALL-CENTER 1 ... ARBOR-TOP 5, else 0
  float offset_value;       // OFFSET VALUE
  ThinKeys thin;

  // ---- [Define]: hand tools, differences ----
  HandToolParams hand_tool;
  DifferenceKeys difference;

  // ---- [Define]: checks and run control (the check modes go to g_checks) ----
  int length_type;          // TYPE2 2, TYPE3 3, TYPE4 4, else 1
  double rapid_feedrate;
  int tool_clearance_mode;  // ClearanceMode
  double tool_clearance;
  int arbor_clearance_mode;
  double arbor_clearance;
  int ignore_g00;
  int progress_bar;
  char progress_name[PROGRESS_NAME_SIZE];
  int update;
  int sound;
  int stop_key;             // virtual-key code: 32, 19 or 17
  int escape_key;           // 3, 19 or 27
  // (MAX MAGAZINE, the highest tool number, is g_tool_table.max_magazine: the reader allocates
  // the table)
};

// CheckSettings (g_checks) belongs to the runs: runs/run_checks.h.

// ---- InfoPanelLayout: pane rectangles of the info panel, in pixels ----
struct PanelRect {
  int left, top, right, bottom;
};

struct InfoPanelLayout {
  PanelRect top[3];           // the right of top[1] and the bottom of top[2] belong to the view
  PanelRect title, second;
  PanelRect grid[3][4];       // three rows, four columns
  PanelRect pair_label[2];    // two label/value rows; the second value is split in two
  PanelRect pair_value;
  PanelRect pair_value_split[2];
  PanelRect triple[2][3];     // two rows of three panes
  PanelRect block_head;       // first row of the twelve-row block
  PanelRect block_label[11], block_value[11];
  PanelRect tail_label[7], tail_value[7];
};

enum SyncMode { SYNC_MODE_OFF = 0, SYNC_MODE_STATES = 1, SYNC_MODE_MAPFILE = 2 };
enum { SYNC_SHARE_NAME_SIZE = 36 };

extern AppPaths g_paths;
extern AppSettings g_settings;
extern InfoPanelLayout g_info_panel;
extern uint8_t g_sync_mode;                        // SyncMode
extern char g_sync_share_name[SYNC_SHARE_NAME_SIZE];
extern uint8_t g_sync_total;                       // [Sync] SYNC TOTAL
extern uint8_t g_sync_slot;                        // [Sync] SYNC NO - 1, at least 0

// Reads the settings file (paths, every section, batch overrides).
void app_load_settings(void);
// Writes the placement, work block sizes and colours back at exit, all in one replacement of the
// file. main_window may be null (tests, or no window): the placement then comes from
// g_settings.save as it stands. Returns the AppIniResult (APP_INI_DONE also in batch mode, where
// nothing is written); on a failure the file keeps every byte, the log says why and a message
// box owned by main_window tells the user.
AppIniResult app_save_settings(void* main_window);
// The same when the session ends (log-off, shutdown): a failure is only logged, since the system
// ends the process and nobody would answer a box.
AppIniResult app_save_settings_at_session_end(void* main_window);
// Writes one key of the settings file at once (a command's choice kept for the next start). 1
// written; 0 when it could not be, and the log says so (the file keeps its previous value).
int app_write_setting(const char* section, const char* key, const char* value);
// Copies the settings into the records of the subsystems that use them (the last step of reading
// the settings; every dialog that changes settings calls it again).
void app_apply_settings(void);
// Its part for the definitions: the tool [Define] keys.
void app_share_settings_with_definitions(void);
// Its part for the runs: the run settings record (g_run_settings).
void app_share_settings_with_runs(void);
// Its part for the run outputs: report, optimised program and cutting data (g_run_output_settings).
void app_share_settings_with_run_outputs(void);
// Its part for the cutting engine: the slice count and the run settings of its steps.
void app_share_settings_with_cutting(void);
// Its part for the interpreter: what the check pass and the report display need.
void app_share_settings_with_nc(void);
// The colours, the colour mode, the tool display switch and batch mode into g_view_options.
void app_share_settings_with_view(void);
// The work edits' links, and once the parameters their dialogs edit.
void app_share_settings_with_work_edits(void);
// The path to open for a configured data file (a name with "\", a name in dir, the name as it
// stands, the name in the program directory).
void app_resolve_data_file(const char* dir, const char* name, char* out);
// The same without the program directory: 1 when the file opens at out (a name with "\", or the
// name in dir, or the name as it stands), 0 when it opens at none of them.
int app_find_data_file(const char* dir, const char* name, char* out);

// The current directory and the program path and directory (needed before the settings, by the
// message file).
void app_locate_program(void);
// Step 1 of the load: current and program directory, settings path, help path.
void app_locate_settings_file(void);
// Every key of every section, in the load order, from g_paths.settings_path.
void app_read_settings_file(void);

// The reading rules, on g_paths.settings_path.
int app_read_ini_text(const char* section, const char* key, const char* def, char* out, size_t size);
struct AppWord {
  const char* word;
  int code;
};
// The code of the first word the text begins with (case ignored), else other.
int app_match_word(const char* text, const AppWord* words, int count, int other);
int app_read_ini_word(const char* section, const char* key, const char* def, const AppWord* words,
                      int count, int other);
// "Whole text" conversions: the decimal number at the start of the text, 0 when there is none.
int app_whole_int(const char* text);
double app_whole_double(const char* text);

// [DMFdata] work-block texts.
void app_parse_initial_size(const char* text);   // into g_work.block_min / block_max
void app_parse_initial_size2(const char* text);  // into g_settings.initial_size2
// The writers return 0 when a number's text would not fit its 20 bytes (the text is then not
// to be written: the next start would read another value).
int app_write_initial_size(char* out);           // "(x0,y0,z0,x1,y1,z1)"; out >= 128 bytes
int app_write_initial_size2(char* out);          // out >= 256 bytes
// Integral values as "%d", others as "%f" without trailing zeros ("2." keeps its point).
// 1 when the whole text fitted size - 1 bytes, 0 when it was cut.
int app_format_number(char* out, size_t size, double value);

// What the write-back asks of the main window: its restored placement in screen coordinates
// (the coordinates the window is created with). settings_win32.cpp reads it from the window.
struct WindowPlacement {
  int left, top, right, bottom;  // the normal (restored) rectangle, also while maximised
  int show;                      // the show state (SW_ value)
  int minimized;                 // the window is minimised now
};
// 1 and the placement when window is a window; 0 when there is none (nothing is known then).
int app_read_window_placement(void* window, WindowPlacement* out);

// A saved placement that can be shown: no value left at -1 and a usable size. The window side
// adds the test that the rectangle meets a monitor.
enum { APP_MIN_WINDOW_WIDTH = 200, APP_MIN_WINDOW_HEIGHT = 150 };
int app_saved_placement_usable(const SaveSettings* save);
