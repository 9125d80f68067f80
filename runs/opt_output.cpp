// opt_output.cpp - the optimised NC program of the optimised-output run (see opt_output.h).
//
// State of the writer, per run:
//
//   nothing pending --step--> pending block --step that fits--> (grows: end point moves)
//                                  |  step that does not fit, T/M/S line, G92, end of run
//                                  v
//                            written (escape: G00 rise over the work, XY, Z down;
//                                     feed: G01/G02/G03 with changed words and F)
//
// Escape blocks rise to the highest point the tool would rest on along the move plus
// ESCAPE-HEIGHT. The rise is taken in the work's frame and written in the program's: the
// active work offset is taken off, so the traverse stays above the work in every frame.
#include "runs/opt_output.h"

#include <cmath>
#include <cstring>

#include "cutting/cut.h"
#include "cutting/geometry.h"
#include "cutting/height_queries.h"
#include "definitions/controller.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "runs/run.h"
#include "runs/run_outputs.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "work/work_model.h"

OptOutputState g_opt_output;

static const char OPT_NC_FIXED_NAME[] = "OPTNC.NC";
static const double RETURN_CLEARANCE = 2.0;  // the feed back into the work starts this far above

static const RunOutputSettings& settings(void) { return g_run_output_settings; }
static FILE* nc_file(void) { return g_opt_output.nc_output.f; }
static double* tool_position(void) { return g_nc_modal.current_position; }
static int diameter_factor(void) { return settings().lathe ? 2 : 1; }

// ---- names and files ----

static const char* output_dir(const char* own) { return own[0] ? own : settings().nc_dir; }

int run_make_opt_nc_name(char* out, size_t size, int auto_name) {
  char name[RUN_OUTPUT_PATH_SIZE];
  const char* n = OPT_NC_FIXED_NAME;
  if (auto_name) {
    if (!run_title_with_suffix(name, sizeof name, g_nc_path, settings().opt_nc_suffix)) return 0;
    n = name;
  }
  return run_join_output_path(out, size, output_dir(settings().opt_nc_dir), n);
}

// An output must never replace the program it is made from: with AUTO naming and the NC
// suffix, or a fixed name equal to the input's, it would truncate it before the run reads it.
int run_output_would_replace_input(const char* path) {
  if (!run_same_file(path, g_nc_path)) return 0;
  char text[RUN_OUTPUT_PATH_SIZE + 96];
  snprintf(text, sizeof text,
           g_english_ui ? "The output file is the NC program itself; it is not written.\n%s"
                        : "出力ファイルがNCデータと同じです。出力しません。\n%s",
           path);
  if (g_run.log_errors || g_run_batch.unattended) {
    char line[sizeof text + 2];
    snprintf(line, sizeof line, "%s\n", text);
    app_log_once(line);
  } else {
    app_message_box(g_run_window.window, text, "PALDEX2000", APP_BOX_OK);
  }
  return 1;
}

static void write_eor_line(FILE* f) {
  const char* eor = g_controller.start_code;
  if (eor[0] && eor[0] != ' ') fprintf(f, "%s\n", eor);
}

static void open_opt_nc(void) {
  OptOutputState* o = &g_opt_output;
  if (settings().opt_nc <= OPT_NC_NO) return;
  if (!run_make_opt_nc_name(o->nc_path, sizeof o->nc_path, settings().opt_nc_auto_name)) {
    app_log_once("The optimised NC file's name is too long.\n");
    return;
  }
  if (run_output_would_replace_input(o->nc_path)) return;
  if (run_begin_output_file(&o->nc_output, o->nc_path, 0)) write_eor_line(o->nc_output.f);
}

FILE* run_begin_output_file(AppOutputFile* out, const char* path, int binary) {
  return app_begin_output_logged(out, path, APP_OUTPUT_REPLACE, binary, nullptr, 0);
}

int run_commit_output_file(AppOutputFile* out) {
  return out->f && app_commit_output_logged(out) == APP_OUTPUT_DONE;
}

void run_reset_output_state(void) {
  OptOutputState* o = &g_opt_output;
  g_run.step_area = 0.0;
  o->written_plane = 17;
  o->written_feed = o->written_cut = o->written_motion = o->pending_motion = -1;
  o->written_mode = o->pending_mode = o->pending_cut = -1;
  o->first_record = 1;
  memset(o->written_xyz, 0, sizeof o->written_xyz);
  memset(o->xyz_known, 0, sizeof o->xyz_known);
  o->pending_feed = 0;
  double w = settings().escape_width;
  o->escape_width = w == 0.0 ? 3.0 * g_work.pitch : w;
}

void run_discard_output_files(void) {
  OptOutputState* o = &g_opt_output;
  app_discard_output(&o->nc_output);
  app_discard_output(&o->cut_data_output);
  o->cut_data_kind = CUT_DATA_NO;
}

void run_open_output_files(void) {
  OptOutputState* o = &g_opt_output;
  run_discard_output_files();  // files of an earlier run that never ended are not put in place
  open_opt_nc();
  if (settings().cut_data > CUT_DATA_NO) run_open_cut_data();
  memcpy(o->start_point, tool_position(), sizeof o->start_point);
  memcpy(o->end_point, tool_position(), sizeof o->end_point);
  run_reset_output_state();
}

// A file the settings ask to see: with its program, else with the shell's choice for it.
static void open_output(const char* program, const char* path) {
  if (program[0] && g_run_window.open_with) g_run_window.open_with(program, path);
  else if (g_run_window.shell_open) g_run_window.shell_open(path);
}

void run_close_output_files(int show) {
  OptOutputState* o = &g_opt_output;
  if (o->nc_output.f || o->cut_data_output.f) run_write_opt_block(1);
  if (o->nc_output.f) {
    write_eor_line(o->nc_output.f);
    int done = run_commit_output_file(&o->nc_output);
    if (done && show && settings().opt_nc == OPT_NC_OPEN) open_output(settings().opt_nc_program, o->nc_path);
  }
  int kind = o->cut_data_kind;
  int done = o->cut_data_output.f && run_close_cut_data();
  int open = kind == CUT_DATA_TEXT_OPEN || kind == CUT_DATA_BINARY_OPEN;
  if (done && show && open && o->cut_data_path[0]) open_output(settings().cut_data_program, o->cut_data_path);
}

// ---- words ----

// A word of least increments as the controller holds it, a 32-bit value: one beyond it (a
// position no machine reaches) is written at the limit, and the log says so once per run.
static long word_value(double v) {
  const double LIMIT = 2147483647.0;
  if (v >= -LIMIT && v <= LIMIT) return (long)v;
  app_log_condition("The optimised NC program holds a value beyond the controller's number range; it is written at the limit.\n");
  return v > 0.0 ? (long)LIMIT : -(long)LIMIT;  // NaN goes to the lower limit too
}

static long increments(double value) {
  double v = value * (double)g_controller.length_units;
  if (!(v > -2147483647.0 && v < 2147483647.0)) return word_value(v);
  return cut_round_half_away(v);
}

static int decimal_words(void) {
  int d = g_controller.decimal_point_mode;
  return d == DECIMAL_POINT_YES || d == DECIMAL_POINT_NORMAL;
}

// Fewest decimals (at least one) that keep v / UNIT exact, by UNIT's digits.
static int decimals_for(long v) {
  int digits = g_controller.length_units == 100 ? 2 : g_controller.length_units == 1000 ? 3 : 4;
  long a = v < 0 ? -v : v;
  for (int d = digits; d > 1; d--) {
    if (a % 10 != 0) return d;
    a /= 10;
  }
  return 1;
}

void run_write_nc_word(const char* letter, long v) {
  FILE* f = nc_file();
  if (!f) return;
  if (!decimal_words()) {
    fprintf(f, "%s%ld", letter, v);
    return;
  }
  if (v == 0) {
    fprintf(f, "%s0.0", letter);
    return;
  }
  fprintf(f, "%s%.*f", letter, decimals_for(v), (double)v / (double)g_controller.length_units);
}

static void line_end(void) {
  if (nc_file()) fputc('\n', nc_file());
}

static const char* const AXIS_LETTERS[3] = {"X", "Y", "Z"};

// One coordinate word of the end point when it differs from what the machine was last told.
static int write_axis_word(int a, double value) {
  OptOutputState* o = &g_opt_output;
  long v = increments(value);
  if (o->xyz_known[a] && o->written_xyz[a] == v) return 0;
  run_write_nc_word(AXIS_LETTERS[a], a == 0 ? word_value((double)v * diameter_factor()) : v);
  o->written_xyz[a] = (int32_t)v;
  o->xyz_known[a] = 1;
  return 1;
}

int run_write_xyz_words(int x, int y, int z) {
  const double* e = g_opt_output.end_point;
  int any = 0;
  if (x) any |= write_axis_word(0, e[0]);
  if (y) any |= write_axis_word(1, e[1]);
  if (z) any |= write_axis_word(2, e[2]);
  return any;
}

static int write_start_words(int x, int y) {
  const double* s = g_opt_output.start_point;
  int any = 0;
  if (x) any |= write_axis_word(0, s[0]);
  if (y) any |= write_axis_word(1, s[1]);
  return any;
}

void run_write_ijk_words(void) {
  const OptOutputState* o = &g_opt_output;
  long d[3];
  for (int a = 0; a < 3; a++) d[a] = increments(o->pending_centre[a] - o->start_point[a]);
  static const int ORDER[3][2] = {{0, 1}, {2, 0}, {1, 2}};  // G17: I J, G18: K I, G19: J K
  static const char* const LETTERS[3] = {"I", "J", "K"};
  int plane = std::abs(o->pending_plane);
  int row = plane == 18 ? 1 : plane == 19 ? 2 : 0;
  for (int i = 0; i < 2; i++) {
    int a = ORDER[row][i];
    if (d[a] != 0) run_write_nc_word(LETTERS[a], d[a]);
  }
}

// ---- blocks ----

static int written_z_above_work(void) {
  const OptOutputState* o = &g_opt_output;
  if (!o->xyz_known[2]) return 0;
  double z = (double)o->written_xyz[2] / (double)g_controller.length_units;
  return z + g_nc_modal.work_offset[2] - (double)g_active_tool.shift > g_work.top_z;
}

// Below this the height query met no cell along the move (it starts from -9999999).
static const double NO_CELL_MET = -9999998.0;

// The Z word that lifts the tool over everything along the escape. It never goes below the
// higher end of the move: beside the work no cell is met and the query's answer means nothing.
static void write_rise(void) {
  OptOutputState* o = &g_opt_output;
  if (written_z_above_work()) return;
  const double* s = o->start_point;
  const double* e = o->end_point;
  double z = s[2];
  if (s[0] != e[0] || s[1] != e[1]) {
    double high = s[2] > e[2] ? s[2] : e[2];
    double met = (double)cut_max_height_on_segment(s, e);
    z = met + (double)g_active_tool.shift + settings().escape_height - g_nc_modal.work_offset[2];
    if (!(met > NO_CELL_MET) || !(z > high)) z = high;
  }
  long v = increments(z);
  run_write_nc_word("Z", v);
  line_end();
  o->written_xyz[2] = (int32_t)v;
  o->xyz_known[2] = 1;
}

static void take_pending_state(void) {
  OptOutputState* o = &g_opt_output;
  o->written_cut = o->pending_cut;
  o->written_mode = o->pending_mode;
  o->written_motion = o->pending_motion;
  o->written_line = o->pending_line;
}

static void write_g00(void) {
  if (g_opt_output.written_motion != 0 && nc_file()) fputs("G00", nc_file());
}

static void write_escape_block(int may_merge) {
  OptOutputState* o = &g_opt_output;
  const double* s = o->start_point;
  const double* e = o->end_point;
  // A short air move inside one NC line is merged into the next block.
  if (may_merge && o->pending_line == g_nc_modal.main_line && o->pending_line == o->written_line &&
      std::fabs(s[0] - e[0]) <= o->escape_width && std::fabs(s[1] - e[1]) <= o->escape_width)
    return;
  write_g00();
  take_pending_state();
  write_rise();
  if (run_write_xyz_words(1, 1, 0)) line_end();
  if (run_write_xyz_words(0, 0, 1)) line_end();
  o->written_motion = o->written_cut = o->written_mode = 0;
  memcpy(o->start_point, o->end_point, sizeof o->start_point);
}

// at: where the tool stands now, as the run holds it.
static void write_final_escape(const double* at) {
  OptOutputState* o = &g_opt_output;
  write_g00();
  memcpy(o->end_point, at, sizeof o->end_point);
  take_pending_state();
  if (run_write_xyz_words(0, 0, 1)) line_end();
  if (run_write_xyz_words(1, 1, 0)) line_end();
  o->written_motion = 0;
  memcpy(o->start_point, o->end_point, sizeof o->start_point);
}

// Back from an escape: over the block's start, down to just above it, then in at the feed.
static void write_return_from_escape(void) {
  OptOutputState* o = &g_opt_output;
  const RunOutputSettings& s = settings();
  int from_escape = (o->pending_cut == 1 && s.opt_aircut == OPT_AIR_ESCAPE) ||
                    (o->pending_cut == 0 && s.opt_cut == OPT_CUT_ESCAPE);
  if (o->written_motion != 0 || !from_escape) return;
  if (write_start_words(1, 1)) line_end();
  long z = increments(o->start_point[2]);
  if (o->xyz_known[2] && o->written_xyz[2] == z) return;
  run_write_nc_word("Z", increments(o->start_point[2] + RETURN_CLEARANCE));
  line_end();
  if (nc_file()) fputs("G01", nc_file());
  run_write_nc_word("Z", z);
  o->written_xyz[2] = (int32_t)z;
  o->xyz_known[2] = 1;
  if (o->pending_feed != o->written_feed && nc_file()) fprintf(nc_file(), "F%ld", (long)o->pending_feed);
  o->written_feed = o->pending_feed;
  line_end();
  o->written_motion = o->written_cut = o->written_mode = 1;
}

static int is_arc(int motion) { return motion == NC_ARC_CW || motion == NC_ARC_CCW; }

static void write_feed_block(void) {
  OptOutputState* o = &g_opt_output;
  FILE* f = nc_file();
  write_return_from_escape();
  int same = o->pending_mode == o->written_mode && o->pending_motion == o->written_motion &&
             o->pending_feed == o->written_feed;
  // The plane word goes with every arc in another plane than the one written, also between
  // two arcs of one motion and feed: the arc-centre words are read in the plane in force.
  int plane = std::abs(o->pending_plane);
  if (is_arc(o->pending_motion) && plane != std::abs(o->written_plane)) {
    if (f) fprintf(f, "G%d", plane);
    o->written_plane = plane;
  }
  if (!same) {
    o->written_cut = o->pending_cut;
    o->written_mode = o->pending_mode;
    if (o->pending_motion == NC_RAPID) o->pending_motion = NC_LINEAR;  // a cutting rapid is a feed
    if (o->pending_motion != o->written_motion && f) fprintf(f, "G0%d", o->pending_motion);
    o->written_motion = o->pending_motion;
    o->written_line = o->pending_line;
  }
  run_write_xyz_words(1, 1, 1);
  if (is_arc(o->pending_motion)) run_write_ijk_words();
  if (o->pending_feed != o->written_feed && f) fprintf(f, "F%ld", (long)o->pending_feed);
  o->written_feed = o->pending_feed;
  line_end();
  memcpy(o->start_point, o->end_point, sizeof o->start_point);
}

// The end of a block written whole: at the end of the run and before a T, M or S line.
static void write_final_block(const double* at) {
  OptOutputState* o = &g_opt_output;
  if (o->pending_mode == OPT_ESCAPE) write_final_escape(at);
  else run_write_opt_block(1);
}

void run_write_opt_block(int final_block) {
  OptOutputState* o = &g_opt_output;
  if (o->pending_mode == OPT_NOTHING) {
    memcpy(o->start_point, o->end_point, sizeof o->start_point);
    return;
  }
  if (o->pending_mode == OPT_ESCAPE) {
    if (final_block) write_final_escape(tool_position());
    else write_escape_block(1);
    return;
  }
  write_feed_block();
}

// ---- feeds ----

static double largest_machine_feed(void) {
  const float* m = g_machine.max_feedrate;
  double f = m[0];
  if (m[1] > f) f = m[1];
  if (m[2] > f) f = m[2];
  return f;
}

int run_lookup_opt_feed(void) {
  const OptFeedEntry* t = &g_active_tool.opt_feed;
  int d = g_cut_result.direction;
  int table = d >= 0 && d < 4 && t->enabled[d] ? d : 0;
  if (!t->enabled[table]) return (int)g_nc_move.feed;
  int n = t->pair_count[table];
  if (n < 0) n = 0;
  if (n > OPT_FEED_MAX_PAIRS) n = OPT_FEED_MAX_PAIRS;
  for (int i = 0; i < n; i++)
    if (g_run.step_area > (double)t->loads[table][i]) return (int)t->feeds[table][i];
  return (int)t->feeds[table][n];
}

int run_choose_output_feed(int m) {
  const RunOutputSettings& s = settings();
  const OptOutputState* o = &g_opt_output;
  double programmed = g_nc_move.feed;
  double low = g_active_tool.feed_min;
  int escape_pending = o->pending_mode == OPT_ESCAPE;
  if (g_nc_move.kind == NC_RAPID) {
    if (m == OPT_ESCAPE) return (int)programmed;
    if (s.opt_cut == OPT_CUT_NO || escape_pending) return (int)low;
    return run_lookup_opt_feed();
  }
  if (m == OPT_ESCAPE) {
    if (s.opt_aircut == OPT_AIR_MAXOPTF)
      return (int)(g_active_tool.opt_feed.enabled[0] ? (double)g_active_tool.feed_max : largest_machine_feed());
    if (s.opt_aircut == OPT_AIR_MACHINE) return (int)largest_machine_feed();
    return (int)programmed;
  }
  if (s.opt_cut != OPT_CUT_OPTIMIZE) return (int)programmed;
  return escape_pending ? (int)low : run_lookup_opt_feed();
}

// ---- steps ----

static void start_block(int cut, int m) {
  OptOutputState* o = &g_opt_output;
  const NcMove* mv = &g_nc_move;
  // The executed centre: with scaling, mirroring or rotation the programmed one lies in
  // another frame than the tool positions the words are taken from.
  memcpy(o->pending_centre, mv->exec_centre, sizeof o->pending_centre);
  o->pending_motion = mv->kind == NC_NURBS ? NC_LINEAR : mv->kind;
  o->pending_cut = cut;
  o->pending_mode = m;
  o->pending_line = g_nc_modal.main_line;
  o->pending_plane = g_nc_modal.plane;
  o->pending_feed = o->step_feed;
}

static int step_extends_block(int m, int k) {
  const OptOutputState* o = &g_opt_output;
  if (m != o->pending_mode) return 0;
  if (m == OPT_ESCAPE) return 1;
  if (k == 1) return 0;
  if (is_arc(g_nc_move.kind) && g_nc_modal.plane != o->pending_plane) return 0;
  return o->step_feed == o->pending_feed;
}

void run_output_step(int cut, int k) {
  OptOutputState* o = &g_opt_output;
  const RunOutputSettings& s = settings();
  int m = cut ? (s.opt_cut == OPT_CUT_ESCAPE ? OPT_ESCAPE : OPT_FEED)
              : (s.opt_aircut == OPT_AIR_ESCAPE ? OPT_ESCAPE : OPT_FEED);
  o->step_feed = run_choose_output_feed(m);
  if (o->cut_data_output.f) run_write_cut_data_record(cut, k);
  if (!o->nc_output.f) return;
  if (o->pending_mode == OPT_NOTHING) {
    start_block(cut, m);
  } else if (!step_extends_block(m, k)) {
    run_write_opt_block(0);
    start_block(cut, m);
  }
  memcpy(o->end_point, tool_position(), sizeof o->end_point);
}

static void forget_written_state(void) {
  OptOutputState* o = &g_opt_output;
  o->written_feed = o->written_cut = o->written_motion = -1;
  o->pending_cut = o->pending_motion = o->pending_mode = -1;
  o->written_mode = -1;
  memset(o->xyz_known, 0, sizeof o->xyz_known);  // a tool change may move the spindle anywhere
}

// Called by the block set-up before its move: the tool stands at the move's executed start
// (the interpreter may already have put its own position into another frame, as a G54 does).
void run_flush_opt_block(void) {
  write_final_block(g_nc_move.exec_start);
  forget_written_state();
}

// The subprogram call and return codes: the optimised program is flat, its moves are the
// expanded ones; a return in a main program would start it again on some controls.
static int subprogram_code(int m) { return m == 98 || m == 99 || m == 198; }

void run_output_tms_line(int t, int m, int s) {
  FILE* f = nc_file();
  if (subprogram_code(m)) m = -1;
  if (!f || (t == 0 && m == -1 && s == 0)) return;
  run_flush_opt_block();
  // The Z words hold the tool length already: with offset digits in the T word they are 0,
  // which cancels the length offset instead of applying one a second time.
  if (t != 0) fprintf(f, "T%02d", t);
  int digits = g_machine.t_code_split ? g_machine.t_code_offset_digits : 0;
  if (t != 0 && digits >= 1 && digits <= 9) fprintf(f, "%0*d", digits, 0);
  if (m != -1) fprintf(f, "M%02d", m);
  if (s != 0) fprintf(f, "S%d", s);
  fputc('\n', f);
}

// The moves before the G92 are written first: the new origin must not swallow them.
void run_output_g92(void) {
  OptOutputState* o = &g_opt_output;
  if (o->nc_output.f && o->pending_mode == OPT_ESCAPE) write_escape_block(0);
  else if (o->nc_output.f && o->pending_mode == OPT_FEED) write_feed_block();
  o->written_cut = o->written_mode = o->pending_cut = o->pending_mode = -1;
  const double* p = g_nc_move.end;
  if (o->nc_output.f) {
    long v[3] = {increments(p[0]), increments(p[1]), increments(p[2])};
    fputs("G92", o->nc_output.f);
    run_write_nc_word("X", word_value((double)v[0] * diameter_factor()));
    run_write_nc_word("Y", v[1]);
    run_write_nc_word("Z", v[2]);
    line_end();
    for (int a = 0; a < 3; a++) o->written_xyz[a] = (int32_t)v[a], o->xyz_known[a] = 1;
  }
  if (o->cut_data_output.f) run_cut_data_g92(p);
  memcpy(o->start_point, p, sizeof o->start_point);
  memcpy(o->end_point, p, sizeof o->end_point);
}
