// cutting_report.cpp - the cutting information report (see cutting_report.h).
//
// A template line is scanned once from left to right. At each "$" the keys are tried in the
// fixed order of the table below, each compared case-insensitively over its whole length, so a
// longer key listed before its prefix wins ("$TIME1" before "$TIME"). A "$" that starts no key
// is dropped with the character after it. Whatever a key consumes is clamped to the line; when
// it reaches the line's end, a line end is written in place of what was consumed.
#include "runs/cutting_report.h"

#include <cinttypes>
#include <cstring>

#include "definitions/controller.h"
#include "definitions/def_files.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/check_pass.h"
#include "nc/interpreter.h"
#include "runs/opt_output.h"
#include "runs/run.h"
#include "runs/run_outputs.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_file.h"
#include "work/backup.h"

// Expands a text template into a report of the figures a check pass collected about the NC
// program. run_check_for_report runs that pass and leaves its results in g_check_stats and
// g_nc_modal, so it has to come before run_write_cutting_report. The writer chooses the path,
// opens the output and sends each template line through run_expand_report_line, which looks a key
// up in KEYS and hands it to the printer for its kind. Without a template, a short fixed report is
// written instead. The printers share s_g_used, a copy of the G-code flags that is refilled for
// each report.
static const char TEMPLATE_NAME[] = "verify_form.def";
// A rapid_feed_limit exactly equal to this value means that no limit is set, and "$RAPIDFEEDRATE"
// then prints "NO".
static const double NO_RAPID_LIMIT = 999999999.0;
// The LAST values are inclusive indexes: the D and H flag arrays need 1000 entries, the G and M
// arrays 200 and the work coordinates 201.
enum { TEMPLATE_LINE_SIZE = 1024, NC_CODE_LAST = 199, OFFSET_CODE_LAST = 999, WK_LAST = 200 };

enum ReportKey {
  K_DCODE, K_HCODE, K_TCODE, K_GCODEW, K_GCODE, K_MCODE, K_NC, K_TTL, K_CTL, K_MTL,
  K_LENR, K_LENF, K_LEN1, K_LEN2, K_LEN, K_EP_INFO, K_EP_SUMMERY,
  K_TIMER, K_TIMEF, K_TIME1, K_TIME2, K_TIME, K_TIMR, K_TIMF, K_TIM1, K_TIM2, K_TIM,
  K_EXTENT,  // $MAX.. and $MIN.. of X, Y, Z: axis, feed-only and EXOFS variants in the row
  K_MAXS, K_MAXF2, K_MAXF, K_MINF, K_RAPIDFEEDRATE, K_RAPIDF, K_SIZE, K_LINES, K_EXOFS,
  K_G5, K_WK, K_VOLUME
};

// The text must be upper case, since key_matches folds only the template's letters. The axis is an
// index from 0 to 2, and rows that are neither extents nor rapid rates leave the last four fields
// 0.
struct KeyRow {
  const char* text;
  int key;
  int axis;      // extents, rapid rates
  int maximum;   // extents: 1 max, 0 min
  int cut_only;  // extents over feed moves ("2")
  int exofs;     // extents minus the EXOFS ("E")
};

// Makes four rows for one axis, the longest text first so that "$MAXX2E" is not taken for "$MAXX2"
// or "$MAXX". The second letter of M tells MAX from MIN and sets the maximum field.
#define EXTENTS(M, A, n)                                                                   \
  {"$" M A "2E", K_EXTENT, n, M[1] == 'A', 1, 1}, {"$" M A "2", K_EXTENT, n, M[1] == 'A', 1, 0}, \
  {"$" M A "E", K_EXTENT, n, M[1] == 'A', 0, 1}, {"$" M A, K_EXTENT, n, M[1] == 'A', 0, 0}

// The first matching row wins, so a new key must stand before any key that is its prefix, as
// "$TIMER", "$TIME" and "$TIM" do.
static const KeyRow KEYS[] = {
    {"$DCODE", K_DCODE, 0, 0, 0, 0},   {"$HCODE", K_HCODE, 0, 0, 0, 0},
    {"$TCODE", K_TCODE, 0, 0, 0, 0},   {"$GCODEW", K_GCODEW, 0, 0, 0, 0},
    {"$GCODE", K_GCODE, 0, 0, 0, 0},   {"$MCODE", K_MCODE, 0, 0, 0, 0},
    {"$NC", K_NC, 0, 0, 0, 0},         {"$TTL", K_TTL, 0, 0, 0, 0},
    {"$CTL", K_CTL, 0, 0, 0, 0},       {"$MTL", K_MTL, 0, 0, 0, 0},
    {"$LENR", K_LENR, 0, 0, 0, 0},     {"$LENF", K_LENF, 0, 0, 0, 0},
    {"$LEN1", K_LEN1, 0, 0, 0, 0},     {"$LEN2", K_LEN2, 0, 0, 0, 0},
    {"$LEN", K_LEN, 0, 0, 0, 0},       {"$EP_INFO", K_EP_INFO, 0, 0, 0, 0},
    {"$EP_SUMMERY", K_EP_SUMMERY, 0, 0, 0, 0},
    {"$TIMER", K_TIMER, 0, 0, 0, 0},   {"$TIMEF", K_TIMEF, 0, 0, 0, 0},
    {"$TIME1", K_TIME1, 0, 0, 0, 0},   {"$TIME2", K_TIME2, 0, 0, 0, 0},
    {"$TIME", K_TIME, 0, 0, 0, 0},     {"$TIMR", K_TIMR, 0, 0, 0, 0},
    {"$TIMF", K_TIMF, 0, 0, 0, 0},     {"$TIM1", K_TIM1, 0, 0, 0, 0},
    {"$TIM2", K_TIM2, 0, 0, 0, 0},     {"$TIM", K_TIM, 0, 0, 0, 0},
    EXTENTS("MAX", "X", 0),            EXTENTS("MAX", "Y", 1),
    EXTENTS("MAX", "Z", 2),            {"$MAXS", K_MAXS, 0, 0, 0, 0},
    EXTENTS("MIN", "X", 0),            EXTENTS("MIN", "Y", 1),
    EXTENTS("MIN", "Z", 2),            {"$MAXF2", K_MAXF2, 0, 0, 0, 0},
    {"$MAXF", K_MAXF, 0, 0, 0, 0},     {"$MINF", K_MINF, 0, 0, 0, 0},
    {"$RAPIDFEEDRATE", K_RAPIDFEEDRATE, 0, 0, 0, 0},
    {"$RAPIDFX", K_RAPIDF, 0, 0, 0, 0}, {"$RAPIDFY", K_RAPIDF, 1, 0, 0, 0},
    {"$RAPIDFZ", K_RAPIDF, 2, 0, 0, 0}, {"$SIZE", K_SIZE, 0, 0, 0, 0},
    {"$LINES", K_LINES, 0, 0, 0, 0},   {"$EXOFS", K_EXOFS, 0, 0, 0, 0},
    {"$G5", K_G5, 0, 0, 0, 0},         {"$WK", K_WK, 0, 0, 0, 0},
    {"$VOLUME", K_VOLUME, 0, 0, 0, 0},
};
static const int KEY_COUNT = (int)(sizeof KEYS / sizeof KEYS[0]);

// The six G54-G59 usage flags as the report sees them: "$GCODEW" clears them for a later
// "$GCODE" of the same report, never in the interpreter's own record.
static uint8_t s_g_used[NC_CODE_FLAGS];

// Lengths and times beyond 2^31 (a feed of 0.0000001 mm/min) are printed whole: 64 bits, and a
// value past even those (or not a number) is printed as the largest.
static int64_t rounded(double v) {
  // Adding one half and truncating rounds halves up for positive values: 2.5 becomes 3.
  double r = v + 0.5;
  // Written as a negated "less than" so that a NaN, for which every comparison is false, also
  // takes this exit. The bound lies just under 2^63, which keeps the cast below within range.
  if (!(r < 9.2e18)) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return (int64_t)r;
}

// Lists the indexes whose flag is exactly 1, both ends included, with at least two digits: flags
// at 1, 3 and 54 give "01,03,54". "None" is written when there are none.
void run_print_code_list(FILE* f, int first, int last, const uint8_t* flags) {
  int any = 0;
  for (int i = first; i <= last; i++) {
    if (flags[i] != 1) continue;
    fprintf(f, any ? ",%02d" : "%02d", i);
    any = 1;
  }
  if (!any) fputs("None", f);
}

// Rounds to whole seconds before splitting, so minutes and seconds never show 60: 3725.4 gives "
// 01:02:05". From 100 hours on, the hours take as many digits as they need.
void run_print_duration(FILE* f, double seconds) {
  int64_t s = rounded(seconds);
  int64_t h = s / 3600;
  int m = (int)(s / 60 % 60), r = (int)(s % 60);
  fprintf(f, h < 100 ? " %02" PRId64 ":%02d:%02d" : " %" PRId64 ":%02d:%02d", h, m, r);
}

// Adds the two already rounded times, so the total agrees with the "$TIME1" and "$TIME2" printed
// beside it: 1.5 and 1.5 give 2 + 2 = 4. The sum is held at the 64-bit limits because rounded can
// return INT64_MAX, and signed overflow is undefined.
static int64_t total_time(void) {
  int64_t a = rounded(g_check_stats.rapid_time), b = rounded(g_check_stats.feed_time);
  if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
  if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
  return a + b;
}

// Both formats have the same width, "T07  |" and "T123 |", so the columns stay aligned. The row
// number shown starts at 1.
static void print_tool_head(FILE* f, int i) {
  int t = g_check_stats.tool_use_tool[i];
  fprintf(f, t < 100 ? "%3d | T%02d  |" : "%3d | T%3d |", i + 1, t);
}

static void print_tool_lines(FILE* f, int summary) {
  const CheckStatistics* s = &g_check_stats;
  // The count is capped at the size of the per-use arrays, so uses beyond NC_CHECK_TOOL_USES are
  // left out of the table.
  int n = s->tool_use_count < NC_CHECK_TOOL_USES ? s->tool_use_count : NC_CHECK_TOOL_USES;
  for (int i = 0; i < n; i++) {
    print_tool_head(f, i);
    if (summary)
      fprintf(f, " %8" PRId64 " | %8" PRId64 " |", rounded(s->tool_use_cut_length[i]), rounded(s->tool_use_length[i]));
    run_print_duration(f, s->tool_use_time[i]);
    fputc('\n', f);
  }
}

static void print_coord(FILE* f, const WorkCoord& w) { fprintf(f, "(%9.3f,%9.3f,%9.3f)", w.x, w.y, w.z); }

// Entry 0 of the work coordinates is the EXOFS; entries 1 to 6 are G54 to G59.
static double exofs_axis(int axis) {
  const WorkCoord& w = g_controller.work_coords[0];
  return axis == 0 ? w.x : axis == 1 ? w.y : w.z;
}

// Picks one of four arrays by maximum and cut_only, then subtracts the EXOFS for the "E" keys.
// With a Z maximum of 50 and an EXOFS Z of -10, "$MAXZ" prints 50.000 and "$MAXZE" prints 60.000.
static void print_extent(FILE* f, const KeyRow& k) {
  const CheckStatistics* s = &g_check_stats;
  const double* v = k.maximum ? (k.cut_only ? s->max_cut : s->max_all) : (k.cut_only ? s->min_cut : s->min_all);
  fprintf(f, "%9.3f", v[k.axis] - (k.exofs ? exofs_axis(k.axis) : 0.0));
}

// A program that cannot be opened, or whose size is not positive, is reported as 0. Sizes from
// 2^32 bytes on are printed in 64 bits without padding.
static void print_file_size(FILE* f) {
  uint64_t size = 0;
  FILE* nc = app_open_file(g_nc_path, "rb");
  if (nc) {
    int64_t n = app_stream_size(nc);
    if (n > 0) size = (uint64_t)n;
    fclose(nc);
  }
  if (size < (1ull << 32)) fprintf(f, "%9u", (unsigned)size);
  else fprintf(f, "%" PRIu64, size);
}

static void print_tool_codes(FILE* f) {
  // Tool numbers start at 1 and run up to max_magazine inclusive, so the used array must hold
  // max_magazine + 1 entries. A missing array or an empty magazine prints "None".
  const ToolTable* t = &g_tool_table;
  if (!t->used || t->max_magazine < 1) {
    fputs("None", f);
    return;
  }
  run_print_code_list(f, 1, t->max_magazine, t->used);
}

// Handles the keys that need nothing but their id. Extents, rapid rates and numbered offsets need
// the row or the template text and are dispatched in run_expand_report_line; a key without a case
// here writes nothing.
static void print_simple(FILE* f, int key) {
  const CheckStatistics* s = &g_check_stats;
  switch (key) {
    case K_DCODE: run_print_code_list(f, 1, OFFSET_CODE_LAST, s->d_used); break;
    case K_HCODE: run_print_code_list(f, 1, OFFSET_CODE_LAST, s->h_used); break;
    case K_TCODE: print_tool_codes(f); break;
    case K_GCODEW:
      run_print_code_list(f, 54, 59, s_g_used);
      // Clears G54 to G59 after listing them, so a "$GCODE" further on does not repeat them. A
      // "$GCODE" earlier in the template still shows them.
      memset(s_g_used + 54, 0, 6);
      break;
    case K_GCODE: run_print_code_list(f, 0, NC_CODE_LAST, s_g_used); break;
    case K_MCODE: run_print_code_list(f, 0, NC_CODE_LAST, g_nc_modal.m_used); break;
    case K_NC: fputs(g_nc_path, f); break;
    case K_TTL: fputs(g_def_files[DEF_FILE_TTL].path, f); break;
    case K_CTL: fputs(g_def_files[DEF_FILE_CTL].path, f); break;
    case K_MTL: fputs(g_def_files[DEF_FILE_MTL].path, f); break;
    case K_LENR: fprintf(f, "%7" PRId64, rounded(s->rapid_class_length)); break;
    case K_LENF: fprintf(f, "%7" PRId64, rounded(s->cut_class_length)); break;
    case K_LEN1: fprintf(f, "%7" PRId64, rounded(s->rapid_length)); break;
    case K_LEN2: fprintf(f, "%7" PRId64, rounded(s->feed_length)); break;
    case K_LEN: fprintf(f, "%7" PRId64, rounded(s->rapid_length) + rounded(s->feed_length)); break;
    case K_EP_INFO: print_tool_lines(f, 0); break;
    case K_EP_SUMMERY: print_tool_lines(f, 1); break;
    case K_TIMER: fprintf(f, "%7" PRId64, rounded(s->rapid_class_time)); break;
    case K_TIMEF: fprintf(f, "%7" PRId64, rounded(s->cut_class_time)); break;
    case K_TIME1: fprintf(f, "%7" PRId64, rounded(s->rapid_time)); break;
    case K_TIME2: fprintf(f, "%7" PRId64, rounded(s->feed_time)); break;
    case K_TIME: fprintf(f, "%7" PRId64, total_time()); break;
    case K_TIMR: run_print_duration(f, s->rapid_class_time); break;
    case K_TIMF: run_print_duration(f, s->cut_class_time); break;
    case K_TIM1: run_print_duration(f, s->rapid_time); break;
    case K_TIM2: run_print_duration(f, s->feed_time); break;
    case K_TIM: run_print_duration(f, (double)total_time()); break;
    case K_MAXS: fprintf(f, "%8" PRId64, rounded(s->max_spindle)); break;
    case K_MAXF2: fprintf(f, "%7" PRId64, rounded(s->max_cut_feed)); break;
    case K_MAXF: fprintf(f, "%7" PRId64, rounded(s->max_feed)); break;
    case K_MINF: fprintf(f, "%7" PRId64, rounded(s->min_feed)); break;
    case K_RAPIDFEEDRATE:
      if (g_run_settings.rapid_feed_limit == NO_RAPID_LIMIT) fputs("NO", f);
      else fprintf(f, "%7" PRId64, rounded(g_run_settings.rapid_feed_limit));
      break;
    case K_SIZE: print_file_size(f); break;
    case K_LINES: fprintf(f, "%8d", s->line_count); break;
    case K_EXOFS: print_coord(f, g_controller.work_coords[0]); break;
    case K_VOLUME: fprintf(f, "%.3f", work_removed_volume()); break;
    default: break;
  }
}

// A decimal number at line[*pos] (at most n bytes in all): an optional "-" and digits. Moves
// *pos behind what it read; 0 when there are no digits (nothing is consumed then).
static int read_number(const char* line, size_t n, size_t* pos, long* value) {
  size_t p = *pos;
  int negative = p < n && line[p] == '-';
  if (negative) p++;
  if (p >= n || line[p] < '0' || line[p] > '9') return 0;
  long v = 0;
  while (p < n && line[p] >= '0' && line[p] <= '9') {
    // Digits stop counting once the value reaches 100000, so it never exceeds 999999 and cannot
    // overflow a long. The remaining digits are still consumed, and such a number stays out of
    // range for both callers.
    if (v < 100000) v = v * 10 + (line[p] - '0');
    p++;
  }
  *value = negative ? -v : v;
  *pos = p;
  return 1;
}

// "$G5n" (n 4..9: G54..G59) and "$WKn" (n 0..200); any other number writes nothing. Both take
// five characters from their "$" whatever follows, so "$G54:" writes the offset alone and
// "$WK201|" writes nothing for 201 and then "1|".
static void print_numbered_offset(FILE* f, int key, const char* line, size_t n, size_t* pos) {
  long v = 0;
  // On entry the position is just behind the key, and both keys are three characters long, so this
  // finds the "$". A numbered key of another length would need its own figure here.
  size_t key_at = *pos - 3;
  int read = read_number(line, n, pos, &v);
  *pos = key_at + 5 < n ? key_at + 5 : n;
  if (!read) return;
  // "$G54" gives 4 and so entry 1, "$G59" gives 9 and entry 6. "$WK" uses its number as the index
  // directly, so "$WK0" prints the same as "$EXOFS" and "$WK1" the same as "$G54".
  if (key == K_G5 && v >= 4 && v <= 9) print_coord(f, g_controller.work_coords[v - 3]);
  if (key == K_WK && v >= 0 && v <= WK_LAST) print_coord(f, g_controller.work_coords[v]);
}

static int key_matches(const KeyRow& k, const char* at, size_t left) {
  size_t n = strlen(k.text);
  if (n > left) return 0;
  // In the other dialects this row is passed over, so "$GCODEW" matches "$GCODE" instead and its
  // "W" is copied as text.
  if (k.key == K_GCODEW && g_controller.dialect != NC_DIALECT_NORMAL) return 0;
  for (size_t i = 0; i < n; i++) {
    char c = at[i];
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (c != k.text[i]) return 0;
  }
  return 1;
}

// Copies plain text through unchanged and replaces each key by its value. The line need not end in
// a zero byte, since every step is bounded by n.
void run_expand_report_line(FILE* f, const char* line, size_t n) {
  size_t pos = 0;
  while (pos < n) {
    const char* d = (const char*)memchr(line + pos, '$', n - pos);
    if (!d) {
      fwrite(line + pos, 1, n - pos, f);
      return;
    }
    size_t at = (size_t)(d - line);
    fwrite(line + pos, 1, at - pos, f);
    int row = -1;
    for (int i = 0; i < KEY_COUNT && row < 0; i++)
      if (key_matches(KEYS[i], d, n - at)) row = i;
    if (row < 0) {
      // "$$NC" therefore prints "NC": the second "$" is dropped with the first and cannot start a
      // key.
      pos = at + 2 < n ? at + 2 : n;  // the "$" and the character after it
    } else {
      // Set before printing, because print_numbered_offset reads its number from this position and
      // moves it on.
      pos = at + strlen(KEYS[row].text);
      const KeyRow& k = KEYS[row];
      if (k.key == K_EXTENT) print_extent(f, k);
      else if (k.key == K_RAPIDF) fprintf(f, "%7" PRId64, rounded(g_machine.rapid_rate[k.axis]));
      else if (k.key == K_G5 || k.key == K_WK) print_numbered_offset(f, k.key, line, n, &pos);
      else print_simple(f, k.key);
    }
    // In "$G54" followed by a newline, the five characters taken include that newline, so it is
    // written back here. A line ending in plain text never gets this far, as its tail is copied
    // above with its own line end.
    if (pos >= n) {
      fputc('\n', f);
      return;
    }
  }
}

// With a fixed name the result is "verify." plus the suffix in verify_dir. With an automatic name
// it lies beside the program: "C:\nc\part.nc" and the suffix "txt" give "C:\nc\part_verify.txt".
// Returns 0 when the path does not fit.
int run_cutting_report_path(const char* nc_path, char* out, size_t size) {
  const RunOutputSettings* s = &g_run_output_settings;
  char name[RUN_OUTPUT_SUFFIX_SIZE + 8];
  if (!s->verify_auto_name) {
    snprintf(name, sizeof name, "verify.%.*s", RUN_OUTPUT_SUFFIX_SIZE - 1, s->verify_suffix);
    return run_join_output_path(out, size, s->verify_dir, name);
  }
  const char* dot = app_find_last_char(nc_path, '.');
  const char* sep1 = app_find_last_char(nc_path, '\\');
  const char* sep2 = app_find_last_char(nc_path, '/');
  const char* sep = sep1 > sep2 ? sep1 : sep2;
  // Only a dot behind the last separator starts an extension; in "C:\a.b\PART" the whole path is
  // kept as the stem.
  size_t stem = dot && dot > sep ? (size_t)(dot - nc_path) : strlen(nc_path);
  int n = snprintf(out, size, "%.*s_verify.%s", (int)stem, nc_path, s->verify_suffix);
  if (n < 0 || (size_t)n >= size) {
    // Empties the output so that a truncated path cannot be used as a file name.
    if (size) out[0] = 0;
    return 0;
  }
  return 1;
}

// The bare file name is tried first, so a template found that way takes precedence over the one in
// program_dir. A null result makes the caller write the fallback report.
static FILE* open_template(void) {
  FILE* t = app_open_file(TEMPLATE_NAME, "r");
  if (t) return t;
  char path[RUN_OUTPUT_PATH_SIZE];
  if (!g_run_output_settings.program_dir[0]) return nullptr;
  if (!run_join_output_path(path, sizeof path, g_run_output_settings.program_dir, TEMPLATE_NAME)) return nullptr;
  return app_open_file(path, "r");
}

// Each pair of English and Japanese formats must take the same arguments in the same order,
// because both share one argument list.
static void write_fallback(FILE* f) {
  const CheckStatistics* s = &g_check_stats;
  int e = g_english_ui;
  fprintf(f, "<<< \"%s\"%s\n", g_nc_path, e ? " Cutting Information >>>" : " の加工情報出力 >>>");
  fprintf(f, "※:\"%s\"%s\n", TEMPLATE_NAME, e ? " is not found." : "が見つかりません。一部適当に出力しておきます。");
  fprintf(f, e ? "Length of Rapid Path:%7" PRId64 "\n" : "早送り長さ:%7" PRId64 "\n", rounded(s->rapid_length));
  fprintf(f, e ? "Length of Feed Path:%7" PRId64 "\n" : "切削送り長さ:%7" PRId64 "\n", rounded(s->feed_length));
  fprintf(f, e ? "Time:%7" PRId64 "\n" : "全加工時間:%7" PRId64 "\n", total_time());
  const int* a = g_controller.axis_slots;
  // The slots choose which extent is printed under each letter: slots 0, 2, 1 print entry 2 as Y
  // and entry 1 as Z. A slot outside 0 to 2 falls back to the letter's own position.
  int x = a[0] >= 0 && a[0] <= 2 ? a[0] : 0, y = a[1] >= 0 && a[1] <= 2 ? a[1] : 1, z = a[2] >= 0 && a[2] <= 2 ? a[2] : 2;
  fprintf(f, e ? "Maximum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n" : "最大 X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s->max_all[x], s->max_all[y],
          s->max_all[z]);
  fprintf(f, e ? "Minimum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n" : "最小 X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s->min_all[x], s->min_all[y],
          s->min_all[z]);
}

// Nobody answers a message box in an unattended run: the refusal goes to the log, with its cause.
static FILE* open_report(AppOutputFile* out, const char* path) {
  const RunOutputSettings* s = &g_run_output_settings;
  // Either flag turns off the last argument of the open call below and sends a failure to the log.
  int quiet = g_run_batch.unattended || g_run_batch.report_logs;
  FILE* f = app_open_output_file(out, s->verify_append, path, s->verify_dir, !quiet);
  if (!f && quiet) {
    char line[RUN_OUTPUT_PATH_SIZE + 32];
    snprintf(line, sizeof line, "Write protect: %s\n", path);
    app_log_once(line);
  }
  return f;
}

// Returns 0 on success, 1 when the check itself returns a negative result, and otherwise the
// interpreter's positive error number.
int run_check_for_report(void* window) {
  NcModalState* m = &g_nc_modal;
  // Cleared first so that the G and M lists hold only codes met during this pass.
  memset(m->g_used, 0, sizeof m->g_used);
  memset(m->m_used, 0, sizeof m->m_used);
  m->check_data = 1;
  int rc = nc_check_program(window);
  m->check_data = 0;
  nc_restore_check_start();  // the pass moved the tool and the work offset through the program
  return rc < 0 ? 1 : m->error > 0 ? m->error : 0;
}

// Returns 1 only when the report has been committed; a refused path, a failed open or a failed
// commit gives 0. A nonzero suppress keeps the finished report from being opened.
int run_write_cutting_report(void* window, int suppress) {
  (void)window;
  char path[RUN_OUTPUT_PATH_SIZE];
  if (!run_cutting_report_path(g_nc_path, path, sizeof path)) {
    app_log_once("The cutting report's name is too long.\n");
    return 0;
  }
  // Must precede the open, which could already replace the file. A fixed name can meet the
  // program's own, for instance "verify.nc" when the suffix is "nc".
  if (run_same_file(path, g_nc_path)) {
    app_log_once("The cutting report would overwrite the NC program: not written.\n");
    return 0;
  }
  AppOutputFile out;
  FILE* f = open_report(&out, path);
  if (!f) return 0;
  // A fresh copy for each report, so flags cleared by "$GCODEW" in the previous one are back.
  memcpy(s_g_used, g_nc_modal.g_used, sizeof s_g_used);
  FILE* t = open_template();
  if (!t) {
    write_fallback(f);
  } else {
    char line[TEMPLATE_LINE_SIZE];
    while (fgets(line, sizeof line, t)) run_expand_report_line(f, line, strlen(line));
    fclose(t);
  }
  // The commit comes before shell_open so that the viewer is given the completed file.
  if (!run_commit_output_file(&out)) return 0;
  if (!suppress && g_run_window.shell_open) g_run_window.shell_open(path);
  return 1;
}
