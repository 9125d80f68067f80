// controller.h - the controller definition (g_controller) and its file reader.
//
// ControllerDef describes the NC controller whose programs are proved: dialect, units, decimal
// point rule, axis letters and planes, text substitutions, stop strings and wait M-codes, block
// skip levels, canned-cycle settings, checks, and the controller's stored data (D and H offsets
// with wear, the F table, work coordinate systems, reference points). def_load_controller_file
// is the only writer at load time; the NC interpreter, the runs and the view read the record and
// never the file.
//
//   def_load_controller_file    reads the controller file of g_def_files into g_controller
//   def_load_controller_from    the same for an explicit path and target record (tests, dialogs)
//   def_reset_controller        puts every field that a load resets back to its default
//   def_build_axis_plane_table  plane_codes and axis_slots from the axis letters
//   def_active_work_offset      the work offset of a coordinate system by the dialect's rule
//   def_apply_controller_line   one line of the file (the key table)
//   def_free_replace_table, def_free_allowed_chars   release the owned texts
//
// The record owns the substitution texts and allowed_chars; a load releases the old ones only
// when the new file has been read, so a file that cannot be opened leaves g_controller as it was.
#pragma once
#include <cstdint>

#include "definitions/def_files.h"  // g_def_files: path, load state and time of the file
#include "definitions/def_result.h"

// NC dialect chosen by the PRODUCT line; the interpreter switches its word handling on it.
enum NcDialect { NC_DIALECT_NORMAL = 0, NC_DIALECT_OSP = 1, NC_DIALECT_HEIDENHAIN = 11 };

// Stop mode of the block fetch (STOP OPTION and the stop-mode menu commands).
enum NcStopMode {
  STOP_NONE = 0,
  STOP_M00 = 1,
  STOP_M00_M01 = 2,
  STOP_SINGLE_BLOCK = 3,
  STOP_DEFINED = 4
};

// How numbers without a decimal point are read.
enum DecimalPointMode {
  DECIMAL_POINT_NO = 0,
  DECIMAL_POINT_YES = 1,
  DECIMAL_POINT_OTHER = 2,  // any other word after the key
  DECIMAL_POINT_NORMAL = 3  // every number is taken as written
};

enum FeedMode {
  FEED_DIRECT = 0,
  FEED_INDIRECT = 1,  // F words select entries of feed_table
  FEED_AUTO1 = 2,
  FEED_AUTO2 = 3
};

// Offset memory types; B and C keep a wear value beside each D and H offset.
enum OffsetMemoryType { OFFSET_MEMORY_A = 1, OFFSET_MEMORY_B = 2, OFFSET_MEMORY_C = 3 };

enum RapidMode { RAPID_LINE = 0, RAPID_ASYNC1 = 1, RAPID_ASYNC2 = 2, RAPID_UNKNOWN = 9 };

enum {
  CTL_NAME_SIZE = 256,
  CTL_MAX_SUBSTITUTIONS = 30,
  CTL_MAX_STOP_STRINGS = 22,
  CTL_STOP_STRING_SIZE = 10,  // 9 characters and the terminator
  CTL_MAX_WAIT_CODES = 10,
  CTL_WAIT_FILE_SIZE = 15,    // 14 bytes and the terminator
  CTL_BLOCK_SKIP_LEVELS = 10, // 0 for a plain "/", 1..9 for "/1".."/9"
  CTL_CYCLE_COUNT = 20,       // G70..G89
  CTL_TABLE_SIZE = 1000,      // D, H and F numbers 0..999
  CTL_WORK_COORD_COUNT = 201, // 0 EXOFS, 1..6 G54..G59, 7..200 extended
  CTL_REF_POINT_COUNT = 4,
  CTL_LINE_SIZE = 1024
};

// One REPLACE pair, applied to every NC block before it is interpreted. The texts are counted,
// not terminated (each buffer has one spare NUL byte for convenience only).
struct TextSubstitution {
  char* pattern;           // owned; pattern_length >= 1
  int32_t pattern_length;
  char* replacement;       // owned; length 0 deletes the pattern
  int32_t replacement_length;
};

struct WorkCoord {
  double x, y, z;
};

struct RefPoint {
  float x, y, z;
};

// Fields marked "kept" are not reset by a load: they keep the value of the last file that set
// them (their start value is given).
struct ControllerDef {
  char name[CTL_NAME_SIZE];  // kept; counted, not terminated
  int32_t name_length;       // kept
  TextSubstitution substitutions[CTL_MAX_SUBSTITUTIONS];
  int32_t substitution_count;
  int32_t name_text_color[3];  // red, green, blue
  int32_t name_back_color[3];
  int32_t scale_units;
  int32_t angle_units;
  int32_t length_units;     // increments per mm: 100, 1000 or 10000
  double min_move_length;   // mm; the runs do not interpolate shorter moves
  int32_t decimal_point_mode;  // DecimalPointMode
  int32_t dialect;             // NcDialect
  int32_t product_osp, product_siemens, product_heidenhain;
  int32_t lookahead_blocks;    // PRE READ; 0 none
  int32_t only_g40_mode;       // 1 OFFSET, 2 RESET
  int32_t initial_plane;       // 17, 18, 19
  int32_t return_level_mode;   // 0 R point, 1 initial level
  int32_t check_zero_feed;
  float arc_radius_tolerance;  // kept (1000000.0 at start)
  int32_t code_check;
  char* allowed_chars;         // owned, counted
  int32_t allowed_char_count;
  int32_t radius_check;
  int32_t radius_check_stop;
  int32_t radius_check_report;  // 0 none, 1 LIST, 2 OPEN
  int32_t radius_check_paint;
  int32_t check_reverse_arc;
  int32_t check_over_offset;
  float smooth_angle;           // kept (2.0 at start), degrees
  int32_t feed_mode;            // FeedMode
  int32_t offset_memory_type;   // OffsetMemoryType
  int32_t g92_mode;             // 0 NORMAL, 1 MOVE
  int32_t g49_mode;             // 0 NORMAL, 1 KEEP
  int32_t rapid_mode;           // RapidMode
  int32_t rapid_path_line;
  uint8_t block_skip[CTL_BLOCK_SKIP_LEVELS];
  uint8_t block_skip_any;
  char stop_strings[CTL_MAX_STOP_STRINGS][CTL_STOP_STRING_SIZE];  // terminated
  int32_t stop_string_count;
  int32_t concave_arc_feed;
  int32_t stop_mode;            // NcStopMode
  int32_t wait_codes[CTL_MAX_WAIT_CODES];  // M numbers
  char wait_files[CTL_MAX_WAIT_CODES][CTL_WAIT_FILE_SIZE];  // plain file names, terminated
  int32_t wait_count;
  float g73_retract;            // kept (1.0 at start)
  float g83_clearance;          // kept (1.0 at start)
  double cycle_clearance[CTL_CYCLE_COUNT];  // G70..G89
  int32_t cycle_l0_ignore, cycle_k0_ignore;
  int32_t scale_enable[3];
  double scale_factor[3];
  double rotation_angle;
  char axis_letters[3];         // NC address letter moving machine axis slot 0, 1, 2
  char centre_letters[3];       // arc-centre letter of each slot
  char reference_letters[3];    // names the slot for planes and labels
  int32_t axis_reversed[3];     // by key: 0 X-CODE, 1 Y-CODE, 2 Z-CODE
  // The program's start character held as text (character, NUL) so that it can be printed with
  // "%s"; a blank means no start code.
  char start_code[2];
  int32_t d_value_auto, h_value_auto;
  int32_t subprograms_in_memory;
  int32_t rigid_tap;
  float d_offsets[CTL_TABLE_SIZE], d_wear[CTL_TABLE_SIZE];
  float h_offsets[CTL_TABLE_SIZE], h_wear[CTL_TABLE_SIZE];
  float feed_table[CTL_TABLE_SIZE];  // kept (all 0 at start)
  WorkCoord work_coords[CTL_WORK_COORD_COUNT];
  RefPoint ref_points[CTL_REF_POINT_COUNT];  // kept (all 0 at start)
  int32_t ref_point_set[CTL_REF_POINT_COUNT];
  // Derived at the end of every load.
  char axis_labels[3][3];       // tab, reference letter, NUL
  int32_t plane_codes[3];       // signed codes of G17, G18, G19
  int32_t axis_slots[3];        // grid X slot, grid Y slot, tool-axis slot
};

// What a successful load hands to the NC interpreter: its current work coordinate system (1, or 0
// in the OSP dialect), its current plane (INITIAL PLANE) and the active work offset of that
// system.
struct ControllerNcStart {
  int32_t work_system;
  int32_t plane;
  double work_offset[3];
};

extern ControllerDef g_controller;
extern ControllerNcStart g_controller_nc_start;

// Reads the file named by g_def_files[DEF_FILE_CTL] into g_controller and records its write
// time and load state there. A file that cannot be opened leaves g_controller unchanged and sets
// the load state to -1. Returns DEF_DONE when the file was read, DEF_FAILED when it could not be opened. The
// caller drops the NC pre-scan after a read (app_load_controller).
DefResult def_load_controller_file(void);
// Reads path into *target the same way (kept fields stay, resettable ones start at defaults),
// deletes the wait marker files it names and fills *start (may be null). Returns 1 read, 0 not
// opened (*target untouched): DEF_DONE, DEF_FAILED.
DefResult def_load_controller_from(const char* path, ControllerDef* target, ControllerNcStart* start);

// Sets a record to its state at program start (kept fields at their start values). Owned texts
// are not released: use on a record that owns none.
void def_init_controller(ControllerDef* c);
// Puts every field a load resets back to its default; owned texts are released.
void def_reset_controller(ControllerDef* c);
// Computes plane_codes and axis_slots from the letters and the reversal flags.
void def_build_axis_plane_table(ControllerDef* c);
// Active work offset of coordinate system k: entry k plus entry 0 in the NORMAL dialect, entry k
// alone in the others. Returns 0 (and zeros) when k is outside 0..200.
int def_active_work_offset(const ControllerDef* c, int k, double out[3]);

// Applies one line of a controller file to c (the key table; a line that matches no key changes
// nothing). number is the line's number, for the log lines of entries that are refused.
void def_apply_controller_line(ControllerDef* c, ControllerNcStart* start, const char* line,
                               int number);
// 1 when name is a plain file name: not empty, no backslash, "/" or ":", and no "..".
int def_is_plain_file_name(const char* name);

// Releases the substitution texts of g_controller and sets substitution_count to 0.
void def_free_replace_table(void);
// Releases allowed_chars of g_controller.
void def_free_allowed_chars(void);
// The same for any record.
void def_free_controller_texts(ControllerDef* c);
