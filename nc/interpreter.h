// interpreter.h - the NC interpreter: turns an NC program into one resolved move at a time.
//
// It owns two one-instance records, g_nc_modal (the modal state the program has set so far)
// and g_nc_move (the move of the block just interpreted), the block line g_nc_line, the program
// level stack and the subprogram pre-scan, and the point lists that a block expands into
// (rapid legs, canned-cycle points, queued tool-axis moves). The runs and the check pass call:
//
//   nc_reset_modal_state   before the first block of a run or check pass
//   nc_next_move           once per step: one move in g_nc_move, a motionless block, or the end
//   nc_resolve_move        for every move executed: length offset, rotation and mirror applied
//
// Modules: modal_state.cpp (records and reset), words.cpp (value readers), prescan.cpp
// (subprogram index and levels), block_fetch.cpp (line reading and filters), block_interpreter.cpp
// (the word scan and arc geometry), work_coords.cpp (coordinate systems and transforms),
// canned_cycles.cpp, next_move.cpp, rapid_paths.cpp, dialect_codes.cpp (which dialect reads
// which G code and word), pass_findings.cpp (what a pass reads otherwise than the program
// means, told in the log). Nothing here allocates per block.
#pragma once
#include <cstdint>
#include <cstdio>

// The kind of a move. NC_NO_MOVE and above, NURBS excepted, is no motion: a reader record that is
// no move (NC_NO_MOVE) or a tool change (1000 + tool number, NcPluginRecord).
enum NcMoveKind { NC_RAPID = 0, NC_LINEAR = 1, NC_ARC_CW = 2, NC_ARC_CCW = 3, NC_NO_MOVE = 4, NC_NURBS = 132 };
inline int nc_is_arc(int kind) { return kind == NC_ARC_CW || kind == NC_ARC_CCW; }
// The arc of the other direction (a mirror image, a left-handed plane); kind is an arc.
inline int nc_reversed_arc(int kind) { return kind == NC_ARC_CW ? NC_ARC_CCW : NC_ARC_CW; }
// 1 for a kind that moves nothing (never stepped, never cut).
inline int nc_is_motionless(int kind) { return kind >= NC_NO_MOVE && kind != NC_NURBS; }
enum NcEndState { NC_RUNNING = 0, NC_ENDING = 1, NC_ENDED = 2 };
// Error codes of a run; the runs show code n as run error n + 100.
enum NcErrorCode {
  NC_ERROR_NONE = 0,
  NC_ERROR_ARC = 1,           // arc start and end radius differ, or R too small for its chord
  NC_ERROR_ZERO_FEED = 2,
  NC_ERROR_NO_START_CODE = 3,
  NC_ERROR_INVALID_CHAR = 4,
  NC_ERROR_DOUBLE_POINT = 5,
  NC_ERROR_REVERSED_ARC = 6,
  NC_ERROR_NURBS = 8,         // a NURBS group the curve buffer cannot hold or evaluate
  NC_ERROR_PECK_DEPTH = 9,    // a G73/G83 hole with a peck depth that is not above 0 (7: over offset)
  NC_ERROR_NO_PROGRAM = 10,   // a called subprogram that is neither in the index nor a file
  NC_ERROR_NO_CYCLE = 11      // a HEIDENHAIN cycle call (M99) with no cycle defined
};
enum NcCompPhase { NC_COMP_OFF = 0 };
enum ReferenceReturn { REF_RETURN_NONE = 0, REF_RETURN_G28 = 1, REF_RETURN_G29 = 2, REF_RETURN_G27 = 3 };
// ROTATION_CANCEL: a G69 block ended the rotation; its nc_resolve_move sets ROTATION_OFF.
enum RotationMode { ROTATION_OFF = 0, ROTATION_DEFINING = 1, ROTATION_ACTIVE = 2, ROTATION_CANCEL = 3 };
enum CycleReturnMode { RETURN_TO_R = 0, RETURN_TO_INITIAL = 1, RETURN_TO_GIVEN = 2 };

enum {
  NC_LINE_CHARS = 255,        // characters of one block; a longer line continues as the next
  NC_LINE_SIZE = 258,         // the characters, the newline and the terminator
  NC_MAX_LEVEL = 4,           // subprogram nesting depth
  NC_LEVEL_NAME_SIZE = 32,
  NC_PATH_SIZE = 256,
  NC_MAX_SUBPROGRAMS = 1000,
  NC_RAPID_POINTS = 10,
  NC_Z_QUEUE_SIZE = 1000,     // tool-axis moves waiting between two compensated elements
  NC_CYCLE_POINTS = 1000,     // the peck loops stop at 996
  NC_WORK_SYSTEMS = 201,
  NC_OFFSET_NUMBERS = 1000,
  NC_CODE_FLAGS = 200,
  NC_DIALECT_TOLD_SLOTS = NC_CODE_FLAGS + 8  // G0-G199, G50.1, G51.1, the dialect words
};

// What a run tells the interpreter, through nc_set_run_rules and nc_hold_line; the interpreter
// owns the record and clears line_held when it hands the held line out again. The interpreter
// knows no run modes: the run says what its mode means here.
struct NcRunLink {
  int32_t single_pecks;   // 1 in a skip or result run: G73 and G83 drill to the bottom in one feed
  int32_t path_run;       // 1 in a path run (tool-tip or command-point path): with the
                          // controller's G00PATH LINE a rapid move gets no rapid path
  int32_t line_held;      // 1: the next fetch hands the current line out again
};
extern NcRunLink g_nc_run;
// The run's choices for the interpreter's rules (both 0 outside a run).
void nc_set_run_rules(int single_pecks, int path_run);
// A run paused before the fetched line: the next fetch returns that line without reading.
void nc_hold_line(void);
// The resume of a paused run forgets the radius-offset block stop.
void nc_clear_block_stop(void);

struct NcMove {
  int32_t kind;                 // NcMoveKind, modal
  double start[3], end[3], centre[3];
  double half_chord[3];
  double start_radius, end_radius;
  double start_vector[3], end_vector[3];
  double arc_normal[3];
  double start_tangent[3];
  double axial_length;
  double feed;
  double sweep;
  double arc_length;
  double exec_start[3], exec_end[3], exec_centre[3];
  double exec_offset[3];
  double tip_start[3], tip_end[3];
  int32_t read_ahead_line;
};

struct NcRotationLevel {
  double angle, sin_value, cos_value;  // degrees and its sine and cosine
  int32_t axis_select;                 // 0 in the plane, 1 about X, 2 about Y, 3 about Z
  double centre[3];
  int32_t axes[3];
};

struct NcModalState {
  // plane and motion
  int32_t plane;
  int32_t plane_axes[3];
  int32_t last_g;        // last G code read (501 G50.1, 511 G51.1)
  int32_t setup_g;       // the block's own set-up code (G04, G10, G27-G30, G51, G50.1, G51.1,
                         // G52, G53, G68, G92), which decides what its axis words mean
  int32_t last_m;
  int32_t incremental;
  int32_t arc_direction;
  int32_t arc_flip_pending;
  int32_t arc_by;        // 1 I/J/K, 2 R
  int32_t centre_given;
  double ijk[3];
  double last_programmed[3];
  double arc_cross;      // plane cross product of the unit start and end vectors
  double hh_centre[3];   // HEIDENHAIN circle centre, kept for later arcs
  int32_t osp_switch_index;  // work system an OSP G16 block switches to after its words
  // feed and spindle
  double feed_modal;
  int32_t feed_table_index;
  int32_t spindle;
  int32_t s_word;
  double spindle_speed;
  int32_t rigid_tap;
  double tap_feed, tap_speed;
  // tools and offsets
  int32_t t_word;
  int32_t tool_request;
  int32_t tool_call;  // the request came from a HEIDENHAIN TOOL CALL (no M06 follows it)
  int32_t h_number, d_number;
  int32_t length_sign;
  double h_value, h_value_shown;
  int32_t length_cancel_state;
  int32_t comp_side;
  double d_value;
  int32_t comp_phase;
  int32_t corner_arc_request;
  // work coordinates
  int32_t work_offset_index;
  double work_offset[3];
  double external_shift[3];
  double local_shift[NC_WORK_SYSTEMS][3];
  int32_t local_shift_pending;
  double previous_offset[3], new_offset[3];
  int32_t machine_coords_block;
  int32_t g92_seen;
  double g92_origin[3];
  double current_position[3];
  int32_t reference_return;
  int32_t reference_point;
  double intermediate_point[3];
  int32_t intermediate_given[3], g29_given[3];
  double g29_point[3];
  int32_t g10_pending, g10_l, g10_number;
  int32_t osp_work_switch;
  // scaling, mirror, rotation
  int32_t scaling_on, common_factor_on;
  double scale_centre[3], scale_factor[3], common_factor;
  int32_t mirror_on, mirror_axis[3];
  double mirror_centre[3];
  int32_t rotation_mode;
  int32_t rotation_levels;
  int32_t rotation_level_defined;  // level L the G68 block of this block defines
  int32_t rotation_r_given;        // the G68 block had an R word
  NcRotationLevel rotation[2];
  // canned cycles
  int32_t cycle;
  int32_t defined_cycle;
  int32_t cycle_incremental;
  int32_t return_mode;
  double r_level, cycle_bottom, peck, dwell;
  double initial_level, given_return_level;
  int32_t repeat_count;
  int32_t osp_return_given, cycle_skip;
  // The points of a called cycle stand in the move's kind; the next block goes on in the
  // motion of the block that called it.
  int32_t cycle_kind_pending, kind_before_cycle;
  double hh_setup, hh_depth, hh_peck, hh_dwell, hh_feed;
  // program, lines and results
  int32_t end_state;
  int32_t error;
  int32_t bad_column;
  char bad_char;
  int32_t error_line;    // the line of a missing subprogram or cycle (errors 10 and 11)
  int32_t start_code_seen;
  int32_t start_code_block;
  int32_t return_leg;
  int32_t main_line, counted_line, shown_line;
  int32_t decimal_mode;
  int32_t n_word, o_word;
  int32_t axis_word_given, dwell_block;
  int32_t axis_moved;
  int32_t block_stop;
  int32_t interference_marker;
  int32_t inch_told;     // the pass has logged that the program selects inch (G20)
  // what the pass reads otherwise than the program means (pass_findings.cpp)
  int32_t block_scanning;    // 1 while nc_interpret_block scans a text block
  int32_t unread_count;      // characters the scans passed over without reading them
  int32_t unread_line;       // the main line of the first, and its text without the line end
  char unread_text[NC_LINE_SIZE];
  int32_t increments_told;   // the pass has logged a length read in the controller's increments
  uint8_t dialect_told[NC_DIALECT_TOLD_SLOTS];  // the pass has logged this code or word (dialect_codes.cpp)
  int32_t angle_told, factor_told;  // the pass has logged an angle, a scale factor read in increments
  int32_t check_data;
  uint8_t g_used[NC_CODE_FLAGS], m_used[NC_CODE_FLAGS];
};

// A list of points handed out one per call. Taking a point: the read index grows first, the
// point at (new index - 1) is used; when it reaches the count both return to 0.
struct NcPointList {
  double (*points)[3];
  int32_t* kinds;
  int32_t capacity;
  int32_t count;
  int32_t read_index;
};

// Timed rapid path (ASYNC2): per-axis trapezoid profiles sampled at time steps.
struct NcRapidProfile {
  double start[3], end[3];
  double d[3], v[3], a[3], s[3], t1[3], t2[3], d1[3], total[3];
  double dt;
};

// The subprogram index of a memory run, built by nc_prescan_program.
struct NcSubprogramIndex {
  char* text;           // the substituted file, one NUL-terminated entry per line
  int32_t text_size;    // bytes in text, the final NUL excluded
  int32_t count;
  int32_t number[NC_MAX_SUBPROGRAMS];
  int32_t offset[NC_MAX_SUBPROGRAMS];
  int32_t end_offset[NC_MAX_SUBPROGRAMS];  // one past the subprogram's return line
  int32_t start_line[NC_MAX_SUBPROGRAMS];
  int32_t main_bytes;
  uint64_t file_time;
  char file_path[NC_PATH_SIZE];  // the NC file text was built from
};

// The line a file level is in the middle of: it goes on at offset of file (file null: the next
// read starts a line). skipped: the block-skip decision of the line's first block.
struct NcLinePieces {
  FILE* file;
  long offset;
  int32_t skipped;
};

struct NcLevel {
  FILE* file;
  NcLinePieces pieces;
  int32_t from_memory;
  int32_t index;
  int32_t read_offset;
  int32_t line_counter;
  char name[NC_LEVEL_NAME_SIZE];
};

struct NcLevels {
  NcLevel levels[NC_MAX_LEVEL + 1];
  int32_t level;
  // A call was read: the level above is ready and is entered when the next block is read, so
  // that the calling block's own move still belongs to its line.
  int32_t entering;
  char nc_dir[NC_PATH_SIZE];
  char sub_path[NC_PATH_SIZE];
};

extern NcModalState g_nc_modal;
extern NcMove g_nc_move;
extern NcSubprogramIndex g_nc_subprograms;
extern NcLevels g_nc_levels;
extern char g_nc_line[NC_LINE_SIZE];
extern int32_t g_nc_line_length;
extern FILE* g_nc_file;                 // the main NC file, opened by the run or check command
extern char g_nc_path[NC_PATH_SIZE];    // its path (the pre-scan reads it)
extern NcPointList g_nc_rapid_path, g_nc_z_queue, g_nc_cycle_points;
extern double g_nc_corner_centre[3];
extern NcRapidProfile g_nc_rapid_profile;
extern int g_check_pass_active;         // the check pass is running
extern int g_nc_reader_plugin_active;   // a reader plug-in supplies the program
// The NC line the view shows for the cell its measure pick found (negative for a line the
// cutting engine stored negated during a read-ahead): 0 when none is picked, VIEW_NO_LINE when
// the last pick found no cell. The view's pick writes it; every reset of the modal state clears
// it, so that a line picked before a run or check pass is not taken for one of its blocks.
extern int32_t g_picked_nc_line;

// ---- modal state (modal_state.cpp) ----
void nc_reset_modal_state(void);
// The control point: the tool position shown, and where the next run starts, in the work
// coordinates of the default work offset (the system every run and check pass starts in).
void nc_set_tool_position(const double position[3]);
// The offset nc_select_default_work_offset selects: NORMAL the common shift plus G54, else the
// common shift alone.
void nc_default_work_offset(double offset[3]);
void nc_select_default_work_offset(void);
void nc_select_plane(void);
// Empties every point list.
void nc_clear_point_lists(void);

// ---- word readers (words.cpp); pos is at the first character after the address letter ----
int nc_read_int_word(int* pos, const char* text);
double nc_read_real(int* pos, const char* text);
double nc_read_length_value(int* pos, const char* text);
double nc_read_coord_value(int* pos, const char* text);
double nc_read_value_implied(int* pos, const char* text);
double nc_read_value_divided(int* pos, const char* text, int divisor);
void nc_skip_comment(int* pos, const char* text);
const char* nc_skip_blanks_expect(const char* text, char expected);
int32_t nc_round_to_resolution(double length);
// 1 when ch ends a value text (a letter, "(" or the newline, or the terminator).
int nc_is_word_end(int ch);

// ---- what a pass reads otherwise than the program means (pass_findings.cpp) ----
// Counts the characters of text[from, to) that the scan of the block passes over unread (not
// digits, signs, points, blanks or harmless marks); only while a block is scanned.
void nc_note_unread(const char* text, int from, int to);
// A length word (its letter at letter_at, its value text up to value_end) read in increments
// as value mm: the first non-zero axis, centre or radius value of the pass is logged.
void nc_note_increment_value(const char* text, int letter_at, int value_end, double value);
// An angle (the R of a G68 block) or a scale factor (a G51 block's P, I, J, K) without a decimal
// point, read as value in increments of 1/divisor: the first non-zero angle and the first
// non-zero factor of the pass are logged, each with its line.
void nc_note_divided_value(const char* text, int letter_at, int value_end, double value, int divisor);
// The end of a pass: the count of unread characters and the first line with one, when any.
void nc_log_unread(void);

// ---- the codes and words of the three dialects (dialect_codes.cpp) ----
enum NcDialectWord { NC_WORD_SEMICOLON, NC_WORD_TOOL_CALL, NC_WORD_CALL, NC_WORD_RTS, NC_DIALECT_WORD_COUNT };
// 1 when the active dialect reads the G code (501 G50.1, 511 G51.1; codes no dialect has
// count as read: they change nothing). 0 when it passes the code over: a code another
// dialect reads or uses is told once per pass, each code apiece, with its first line.
int nc_dialect_reads_g(int code);
// The same for a dialect word.
int nc_dialect_reads_word(int word);

// ---- pre-scan and subprograms (prescan.cpp) ----
void nc_clear_prescan_time(void);
void def_free_nc_prescan(void);
void nc_prescan_program(void);
int nc_find_subprogram(int number);
// The index entry whose O line names the program (OSP "OSUB1"), or -1.
int nc_find_named_subprogram(const char* name, int length);
// Calls; 1 when a new level was entered. A program that is not found (not in the index, no
// memory run, no such file) is the NC error NC_ERROR_NO_PROGRAM at the calling line; a call
// beyond the deepest level is ignored.
int nc_call_memory_subprogram(int number);
int nc_call_file_subprogram(int number);
int nc_call_named_subprogram(const char* name, int length);
// OSP CALL O...: with the memory run a number from the index, a name from the index or else
// its file; without it the named file.
int nc_call_osp_program(const char* name, int length);
// Return from a subprogram (M99, RTS); 1 when a level was left.
int nc_return_from_subprogram(void);
// The line the current block was read from: the main program's, or its level's own counter.
int nc_innermost_line(void);
// Sets the NC error (the first one stays) with the current block's line.
void nc_set_line_error(int code);
// Closes every subprogram file and returns to level 0.
void nc_reset_levels(void);
// Enters the level a call made ready (no effect without one).
void nc_enter_called_level(void);
// Sets nc_dir from an NC file path.
void nc_set_nc_dir(const char* path);

// ---- block fetch and filters (block_fetch.cpp) ----
int nc_fetch_block(void);
// 1 when a run must stop before the held line: a pause request (the caller's one-shot, which it
// clears after the call), else the controller's stop mode.
int nc_should_stop_here(int pause_request);
int nc_match_stop_condition(const char* text);
int nc_is_block_skipped(void);
void nc_advance_lookahead_line(void);
// Applies the substitutions to text (room for size bytes); a result longer than a line
// (NC_LINE_CHARS before its newline, or what size holds) is cut, and the cut logged. 1.
int nc_apply_substitutions(int* length, char* text, int size);
// Replaces the matched characters at place (a terminated text with room for the growth) by the
// replacement; the text after the match follows it, and the result is terminated.
void nc_splice_substitution(char* place, int matched, const char* replacement, int replacement_length);
int nc_check_characters(const char* text, int* column);
int nc_find_tool_by_name(const char* name, int length);

// ---- lines longer than a block (line_pieces.cpp) ----
// Where the rest of a line goes on after the block that nc_cut_long_line cut off (a value of
// *resume at or above 0 is the offset of the next block in the text).
enum { NC_PIECE_LINE_DONE = -1, NC_PIECE_PASS_COMMENT = -2, NC_PIECE_PASS_LINE = -3 };
// The characters of the first block of the n characters of text (at most NC_LINE_CHARS, never
// inside a word); *resume says where the rest goes on: an offset, NC_PIECE_LINE_DONE (the text
// fits), NC_PIECE_PASS_COMMENT (after the next ")": the block ends inside a comment, which its
// readers close with the block's last character) or
// NC_PIECE_PASS_LINE (the rest is a comment).
int nc_cut_long_line(const char* text, int n, int* resume);
// Reads the next block of a file into out (room for NC_LINE_SIZE): a whole line, or the next
// piece of a longer one. Returns the characters stored (the newline included; a piece gets
// one), -1 at the end of the file. *continued is 1 when the block goes on a line begun by the
// previous call with the same state (no new line number).
int nc_read_line_piece(FILE* f, NcLinePieces* state, char* out, int* continued);
// The text of line number (1-based) of the file at path, without its line end, cut to size - 1
// bytes; 0 when the file has no such line.
int nc_read_numbered_line(const char* path, long number, char* out, int size);

// ---- block interpreter (block_interpreter.cpp) ----
void nc_interpret_block(const char* text);
// 1 when the block's tool request changes the tool now: a DIRECT changer, M06, a reader
// plug-in's tool record or a TOOL CALL; otherwise the tool is only prepared.
int nc_tool_changes_now(void);
void nc_read_until_motion(void);
// Completes the arc of g_nc_move (block arc geometry from the centre on).
void nc_complete_block_arc(void);

// ---- work coordinates and transforms (work_coords.cpp) ----
void nc_select_work_system(int index);
void nc_work_axis_word(int axis, int* pos, const char* text);
void nc_settle_g92(void);
void nc_settle_local_shift(void);
void nc_g10_axis_word(int axis, double value);
void nc_g10_r_word(double value);
void nc_begin_rotation(const char* text, int pos);
void nc_finish_rotation(void);
void nc_g50_1_axis_word(int axis, double value);
void nc_g51_1_axis_word(int axis, double value);
void nc_apply_scaling(const int* axes, const double* point, double* out);
int nc_plane_mirror_flips_arc(void);
void nc_osp_switch_work(int index);

// ---- canned cycles (canned_cycles.cpp) ----
void nc_cycle_word(int code);
void nc_read_cycle_params(int* pos, const char* text);
// The hole(s) of the block just read. incremental is the mode the cycle was given in (it places
// R and the bottom); repeated holes follow the block's own mode, g_nc_modal.incremental.
void nc_expand_canned_cycle(int* cycle, double* start, double* end, double* bottom, double* r,
                            double* q, double* p, int* repeat, int* incremental, int* return_mode,
                            double* initial_level, double* given_return, int* axis_a, int* axis_b,
                            int* count, int32_t* kinds, double (*points)[3]);
// 1 while holes of a repeated cycle wait to be expanded (the list holds a bounded number).
int nc_cycle_holes_waiting(void);
int nc_expand_waiting_holes(void);
void nc_cancel_waiting_holes(void);

// ---- next move (next_move.cpp) ----
void nc_next_move(void);
// The stepper without look-ahead (nc_next_move with "PRE READ" 0).
void nc_next_move_direct(void);
void nc_resolve_move(void);
void nc_rotate_point(double* point, const int* axes, double c, double s, const double* centre);
void nc_rotate_vector(double* vector, const int* axes, double c, double s);
void nc_scale_axis_value(int axis, double* value);
// The factor scaling applies to the axis now (1 while scaling is off or the axis not scaled),
// and a scaled coordinate of the axis taken back to the programmed one.
double nc_axis_scale_factor(int axis);
double nc_unscaled_axis_value(int axis, double value);
// Turns a point by every rotation level, last level first, each about its scaled centre.
void nc_rotate_by_levels(double* point);
// G69: ends the rotation where the rotated path left the tool (block start, before the words).
void nc_cancel_rotation(void);
void nc_complete_list_arc(const double* centre);

// ---- rapid paths (rapid_paths.cpp) ----
void nc_build_rapid_path(int mode, const double* start, const double* end, NcPointList* list);
void nc_rapid_path_point(int count, int k, double* out);

// A start-code line: 1 when the block is consumed by the start-code rule (the second one ends
// the main program).
int nc_apply_start_code_rule(void);

// ---- compensation and look-ahead entries (compensation.h) ----
// Start-up after the block that switched compensation on; the steps while it is on.
void nc_comp_start_up(void);
void nc_comp_step(void);
void nc_shift_move_history(void);
void nc_step_compensated(void);
int nc_lookahead_pending(void);
int nc_block_is_deferred(void);
void nc_read_nurbs_blocks(int* pos, const char* text, char knot_letter);
// ---- reader plug-ins (reader_plugin.cpp) ----
// The last record a reader plug-in delivered; data goes on unchanged to a simulator plug-in.
struct NcPluginRecord {
  int32_t line, kind;     // kind: NcMoveKind below 1000, 1000 + tool number for a tool change
  double end[3], centre[3];
  int32_t plane;          // 17, 18, 19
  double feed;
  int32_t path_type;      // 0..9: the pen of the path drawing
  char data[800];
};
extern NcPluginRecord g_nc_plugin_record;
// The reader slot whose suffix list names the file's suffix, -1 when none.
int nc_reader_for_path(const char* path);
// Makes slot (or -1: none) the reader of the current NC file.
void nc_select_reader_plugin(int slot);
// Fetches the next record; 0 when the program has no more.
int nc_plugin_read_path(void);
// The block of the last record: a move into g_nc_move, or a tool request.
void nc_interpret_plugin_record(void);
// The start of a pass, right after the NC reset: the reader opens its file again and gives its
// tool and start point.
void nc_plugin_start_pass(void);
// The end of a pass over the reader's program (PDREADCLOSE, once for the pass's open).
void nc_plugin_close(void);
// 1 when the pass's reader still had records past its bound (its block total, else INT_MAX
// records): the fetch ended the program there. The bound of the pass.
int nc_plugin_overran(void);
long nc_plugin_record_bound(void);
// The probe record: the move an NC search found through the reader (kind and end point, in
// program coordinates); found 0 when the program ended before the searched line.
struct NcProbeMove {
  int32_t found;
  int32_t line, kind;  // kind as NcPluginRecord's
  double end[3];
};
extern NcProbeMove g_nc_probe_move;
// Fetches the reader's next record into g_nc_probe_move only (the run's record, line counters
// and move stay as they are); 0 when the program has no more.
int nc_plugin_read_probe_path(void);
// NC search through the reader: reads the program again from its start (PDREADCLOSE, PDREADOPEN)
// until the line-th record or the record of that line, and closes it. With run_paused the run's
// reader is opened again afterwards and advanced past the records the run has read, so that
// the run goes on where it stopped. 1 when the record was found (g_nc_probe_move holds it).
int nc_plugin_search_line(const char* path, long line, int run_paused);

// ---- pieces of the stepper the look-ahead form shares (next_move.cpp, block_interpreter.cpp) ----
void nc_take_rapid_leg(void);
void nc_take_cycle_point(void);
// Interprets g_nc_line as a block without compensation (rapid paths, canned cycles, and the
// reference returns when asked); 1 when the block switched compensation on.
int nc_interpret_plain_block(int reference_returns);
// The local-shift rule after a point of a list was taken (points_left: the list still has some).
void nc_local_shift_rule(int points_left, int was_last);
// An F word's value by the controller's FEEDRATE mode (sets feed_table_index), pos after 'F'.
double nc_read_feed_word(int* pos, const char* text);
// Look-ahead: 1 when the fetch hands out the held line (no new line read); the line the stop
// test reads while lines are queued (null when none).
int nc_lookahead_fetch_held(void);
const char* nc_lookahead_stop_text(void);
