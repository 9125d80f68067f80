// command_line.cpp - the command-line parser: options, file words and the consistency rules.
//
// The text is read left to right as blank-separated words. A word starting with "-" or "/" is an
// option (its letter in either case); any other word is a file, classified by the end of its name:
// settings, colour scheme, tool table, controller, machine, model, a shortcut (resolved once and
// classified again) or else the NC program. An NC word that names no file grows through the
// following blank to the end of the next word, so an unquoted name with blanks is still found.
// A name that would not fit its 256-byte buffer (with its extension) or holds wildcard characters
// is refused whole: cut or matched against other files it would name another file.
// Afterwards the consistency rules decide the batch mode, a conversion and the pending start-up
// work.
#include "shell/command_line.h"

#include <ctype.h>
#include <errno.h>
#include <float.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>

#include "shell/files.h"
#include "shell/numbers.h"
#include "shell/system_info.h"
#include "work/axis_swing.h"
#include "work/stl_export.h"
#include "work/transform.h"

CommandLineOptions g_cmdline = {"paldex.ini"};
char g_model_file[CMDLINE_PATH_SIZE];
int g_model_named;
int g_block_defined;
char g_merge_model_file[CMDLINE_PATH_SIZE];
char g_output_file[CMDLINE_PATH_SIZE];
int g_output_format;
int g_nc_named;
int g_window_rect_given;
int g_start_given;
int g_panel_font_height;
int g_main_thread_processor = -1;
int g_run_request = BATCH_RUN_NONE;
int g_fast_run;
int g_quiet_results;
int g_quiet_logs;
int g_simulator_request;
int g_abort_sets_exit_code;
int g_report_mode;
int g_report_after_run;
WorkOperation g_offset_op;
WorkOperation g_merge_op;
WorkOperation g_move_op;
WorkOperation g_rotate_op;
WorkOperation g_paint_op;
WorkOperation g_strip_pen_op;
WorkOperation g_modifier_op;
WorkOperation g_difference_op;
CmdlinePluginLink g_cmdline_plugins;
char g_base_model_file[CMDLINE_PATH_SIZE];
int g_batch_mode;
int g_startup_work_pending;

namespace {

// The file kinds a word names; each takes only its first word (or its option).
enum WordKind { KIND_INI, KIND_CTC, KIND_TTL, KIND_CTL, KIND_MTL, KIND_MODEL, KIND_COUNT };

struct Parser {
  const char* p;           // reading position
  const char* word;        // start of the option being read (its "-" or "/")
  int ended;               // a missing ")" or blank ended the parsing
  int taken[KIND_COUNT];   // the kind's file was given
  int ops_requested;       // a work operation letter was read
  int growing;             // the NC word is being grown through its blanks
};

const char k_number_chars[] = "1234567890-.\n";

int blank(char c) { return c == ' ' || c == '\t'; }

int ends_with(const char* name, const char* ext) {
  size_t n = strlen(name), e = strlen(ext);
  if (n < e) return 0;
  for (size_t i = 0; i < e; i++)
    if (toupper((unsigned char)name[n - e + i]) != toupper((unsigned char)ext[i])) return 0;
  return 1;
}

int upper(char c) { return toupper((unsigned char)c); }

void reject(const char* text, size_t n) {
  if (g_cmdline.rejected[0]) return;
  if (n >= CMDLINE_REJECTED_SIZE) n = CMDLINE_REJECTED_SIZE - 1;
  memcpy(g_cmdline.rejected, text, n);
  g_cmdline.rejected[n] = 0;
}

// An option whose value the program refuses (out of range, not a number, a short list): nothing
// of it is taken, and the first such option is told (the batch ends on it).
void refuse_value(const Parser* ps) {
  if (g_cmdline.refused_value[0] || !ps->word) return;
  size_t n = 0;
  while (ps->word[n] && !blank(ps->word[n]) && n < CMDLINE_REJECTED_SIZE - 1) n++;
  memcpy(g_cmdline.refused_value, ps->word, n);
  g_cmdline.refused_value[n] = 0;
}

// Lengths and coordinates: finite and within +-1e9 mm, as the settings' block sizes are.
const double k_coordinate_limit = APP_LENGTH_LIMIT;
// The largest grid and move pitch the settings take.
const double k_pitch_limit = 10000.0;

int coordinates_ok(const double* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i]) || fabs(v[i]) > k_coordinate_limit) return 0;
  return 1;
}

int has_wildcard(const char* s, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (s[i] == '*' || s[i] == '?') return 1;
  return 0;
}

// dest := the n bytes at s, then ext when the name does not end in it; 0 (dest untouched) when it
// would not fit, holds wildcards or is empty.
int store_name(char* dest, const char* s, size_t n, const char* ext) {
  if (n == 0) return 0;
  char name[CMDLINE_PATH_SIZE];
  if (n >= sizeof name || has_wildcard(s, n)) {
    reject(s, n);
    return 0;
  }
  memcpy(name, s, n);
  name[n] = 0;
  if (ext && !ends_with(name, ext)) {
    if (n + strlen(ext) >= sizeof name) {
      reject(s, n);
      return 0;
    }
    strcat(name, ext);
  }
  memcpy(dest, name, n + (ext ? strlen(ext) : 0) + 1);
  dest[CMDLINE_PATH_SIZE - 1] = 0;
  return 1;
}

int is_model_name(const char* name) {
  if (ends_with(name, ".DMF") || ends_with(name, ".DMFZ") || ends_with(name, ".STL")) return 1;
  return g_cmdline_plugins.loader_matches && g_cmdline_plugins.loader_matches(name);
}

// The span of a file argument at p (blanks skipped): inside double quotes, or up to a blank (or a
// comma when stop_comma). *after is the position behind it.
void file_span(const char* p, int stop_comma, const char** s, size_t* n, const char** after) {
  while (blank(*p)) p++;
  if (*p == '"') {
    const char* e = strchr(p + 1, '"');
    if (!e) e = p + strlen(p);
    *s = p + 1;
    *n = (size_t)(e - p - 1);
    *after = *e ? e + 1 : e;
    return;
  }
  const char* e = p;
  while (*e && !blank(*e) && !(stop_comma && *e == ',')) e++;
  *s = p;
  *n = (size_t)(e - p);
  *after = e;
}

// A file argument with the extension rule of its option (null ext: the model rule).
int read_file(Parser* ps, char* dest, const char* ext, int stop_comma = 0) {
  const char* s;
  size_t n;
  file_span(ps->p, stop_comma, &s, &n, &ps->p);
  if (ext) return store_name(dest, s, n, ext);
  char name[CMDLINE_PATH_SIZE];
  if (!store_name(name, s, n, nullptr)) return 0;
  return store_name(dest, name, strlen(name), is_model_name(name) ? nullptr : ".DMF");
}

// The next number from p on (the first character that can start one); p moves behind it.
const char* number_start(const char* p) { return strpbrk(p, k_number_chars); }

// 1 and the integer; -1 when the number does not fit an int (nothing stored); 0 no number.
int read_int(const char** p, int* out) {
  const char* s = number_start(*p);
  if (!s) return 0;
  char* e;
  errno = 0;
  long v = strtol(s, &e, 10);
  *p = e == s ? s + 1 : e;
  if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return -1;
  *out = (int)v;
  return 1;
}

// A list "(v1,...,vn)" at the reading position (blanks skipped). 1 and the values when complete;
// 0 when the list is short, -1 when an integer does not fit (the option is refused, nothing
// changed); a missing ")" ends parsing (0).
int read_list(Parser* ps, double* out, int n, int integers) {
  const char* p = ps->p;
  while (blank(*p)) p++;
  if (*p != '(') return 0;
  const char* close = strchr(p, ')');
  if (!close) {
    ps->ended = 1;
    return 0;
  }
  ps->p = close + 1;
  double v[6];
  const char* q = p + 1;
  for (int i = 0; i < n; i++) {
    if (i > 0) {
      const char* comma = (const char*)memchr(q, ',', (size_t)(close - q));
      if (!comma) return 0;
      q = comma + 1;
    }
    const char* s = number_start(q);
    if (!s || s >= close) return 0;
    char* e;
    errno = 0;
    v[i] = integers ? (double)strtol(s, &e, 10) : strtod(s, &e);
    q = e > s ? e : s + 1;
    if (q > close) return 0;
    if (integers && (errno == ERANGE || v[i] > INT_MAX || v[i] < INT_MIN)) return -1;
  }
  memcpy(out, v, sizeof(double) * (size_t)n);
  return 1;
}

// read_list for an option: a list that is short, holds an integer that does not fit, or is
// missing refuses the option (a missing ")" only ends the parsing).
int take_list(Parser* ps, double* out, int n, int integers) {
  if (read_list(ps, out, n, integers) == 1) return 1;
  if (!ps->ended) refuse_value(ps);
  return 0;
}

// read_int for an option; a number that does not fit an int refuses the option.
int take_int(Parser* ps, int* out) {
  int r = read_int(&ps->p, out);
  if (r < 0) refuse_value(ps);
  return r == 1;
}

// The option needs a blank (or the end of the text) after its value: else parsing ends here.
void need_blank(Parser* ps) {
  if (*ps->p && !blank(*ps->p)) ps->ended = 1;
}

// ---- the -O output model ----

int set_output(const char* name, int format) {
  return store_name(g_output_file, name, strlen(name), format == MODEL_DMF && !ends_with(name, ".DMF") &&
                                                                           !ends_with(name, ".DMFZ") ? ".DMF" : nullptr);
}

int plain_format(const char* name) {
  if (ends_with(name, ".STL")) return MODEL_STL_ASCII;
  if (ends_with(name, ".WRL")) return MODEL_VRML_FACES;
  if (g_cmdline_plugins.saver_slot) {
    int slot = g_cmdline_plugins.saver_slot(name);
    if (slot >= 0 && slot <= 2) return 7 + slot;
  }
  return MODEL_DMF;
}

void option_output(Parser* ps) {
  const char* s;
  size_t n;
  int quoted;
  const char* p = ps->p;
  while (blank(*p)) p++;
  quoted = *p == '"';
  file_span(p, 0, &s, &n, &ps->p);
  char name[CMDLINE_PATH_SIZE];
  if (!store_name(name, s, n, nullptr)) return;
  int format;
  if (quoted) {
    format = plain_format(name);
    const char* tail = ps->p;
    if (format == MODEL_STL_ASCII && strncmp(tail, ",b2", 3) == 0) format = MODEL_STL_BINARY_SWAPPED;
    else if (format == MODEL_STL_ASCII && strncmp(tail, ",b", 2) == 0) format = MODEL_STL_BINARY;
    else if (format == MODEL_VRML_FACES && strncmp(tail, ",z", 2) == 0) format = MODEL_VRML_GRID;
  } else {
    size_t len = strlen(name);
    format = 0;
    struct Tail { const char* suffix; const char* ext; int format; };
    static const Tail tails[] = {{",b2", ".STL", MODEL_STL_BINARY_SWAPPED},
                                 {",b", ".STL", MODEL_STL_BINARY},
                                 {",z", ".WRL", MODEL_VRML_GRID}};
    for (const Tail& t : tails) {
      size_t k = strlen(t.suffix);
      if (len <= k || strcmp(name + len - k, t.suffix) != 0) continue;
      name[len - k] = 0;
      if (ends_with(name, t.ext)) {
        format = t.format;
        break;
      }
      name[len - k] = t.suffix[0];
    }
    if (!format) format = plain_format(name);
  }
  if (set_output(name, format)) g_output_format = format;
}

// ---- -D: model file, work block, swung or flipped load ----

void take_model_file(Parser* ps) {
  char name[CMDLINE_PATH_SIZE];
  if (!read_file(ps, name, nullptr)) return;
  if (ps->taken[KIND_MODEL]) return;
  ps->taken[KIND_MODEL] = 1;
  strcpy(g_model_file, name);
  g_model_named = 1;
}

void option_swing(Parser* ps, int axis) {
  g_cmdline.load_swing = 1;
  g_cmdline.swing_axis = axis;
  double v[3];
  const char* p = ps->p;
  while (blank(*p)) p++;
  if (*p == '(') {
    int ok = take_list(ps, v, 3, 0);
    if (ok && !coordinates_ok(v, 3)) {
      refuse_value(ps);
      ok = 0;
    }
    if (ok) {
      static const int others[3][2] = {{1, 2}, {0, 2}, {0, 1}};
      g_cmdline.swing_pivot_given = 1;
      g_cmdline.swing_pivot[others[axis][0]] = v[0];
      g_cmdline.swing_pivot[others[axis][1]] = v[1];
      g_cmdline.swing_angle = v[2];
    }
    if (ps->ended) return;
  }
  take_model_file(ps);
  g_model_named = 1;
}

void option_flip(Parser* ps) {
  g_cmdline.load_reverse = 1;
  char axis = (char)upper(*ps->p);
  if (axis != 'X' && axis != 'Y') return;  // -DP with another letter: only the reverse flag
  ps->p++;
  g_cmdline.flip_axis = axis == 'X' ? 1 : 2;
  if (*ps->p && !blank(*ps->p)) {
    for (int i = 0; i < 3 && *ps->p && !blank(*ps->p); i++, ps->p++)
      if (*ps->p == '1') g_cmdline.flip_keep[i] = 1;
  }
  take_model_file(ps);
  g_model_named = 1;
}

void option_model(Parser* ps) {
  char c = (char)upper(*ps->p);
  if (*ps->p == '(') {
    double v[6];
    if (!take_list(ps, v, 6, 0)) return;
    if (!coordinates_ok(v, 6)) {
      refuse_value(ps);
      return;
    }
    for (int i = 0; i < 3; i++) {
      g_cmdline.block_max[i] = v[i];
      g_cmdline.block_min[i] = v[3 + i];
    }
    g_model_file[0] = 0;
    g_model_named = 1;
    g_block_defined = 1;
    ps->taken[KIND_MODEL] = 1;
    return;
  }
  if (c == 'X' || c == 'Y' || c == 'Z') {
    ps->p++;
    option_swing(ps, c - 'X');
    return;
  }
  if (c == 'P') {
    ps->p++;
    option_flip(ps);
    return;
  }
  take_model_file(ps);
}

// ---- -X: the run request and the batch work operations ----

struct Suffix {
  const char* text;
  int fast, quiet, simulator;
};

// The first suffix of the table the text starts with ("s " also matches "s" at the end).
const Suffix* match_suffix(const char* p, const Suffix* table, int n) {
  for (int i = 0; i < n; i++) {
    size_t k = strlen(table[i].text);
    if (table[i].text[k - 1] == ' ') {
      if (strncmp(p, table[i].text, k - 1) == 0 && (blank(p[k - 1]) || !p[k - 1])) return &table[i];
    } else if (strncmp(p, table[i].text, k) == 0) {
      return &table[i];
    }
  }
  return nullptr;
}

void run_digit(Parser* ps, int digit) {
  static const Suffix x3[] = {{"fn", 1, 1, 0}, {"nf", 1, 1, 0}, {"f", 1, 0, 0}, {"n", 0, 1, 0}};
  static const Suffix x4[] = {{"fn", 1, 1, 0}, {"nf", 1, 1, 0}, {"ns1", 0, 1, 1}, {"s1n", 0, 1, 1},
                              {"ns2", 0, 1, 2}, {"s2n", 0, 1, 2}, {"ns3", 0, 1, 3}, {"s3n", 0, 1, 3},
                              {"ns", 0, 1, 1},  {"sn", 0, 1, 1},  {"s1", 0, 0, 1},  {"s2", 0, 0, 2},
                              {"s3", 0, 0, 3},  {"s ", 0, 0, 1},  {"f", 1, 0, 0},   {"n", 0, 1, 0}};
  static const Suffix x5[] = {{"fn", 1, 1, 0}, {"nf", 1, 1, 0}, {"f", 1, 0, 0}, {"F", 1, 0, 0},
                              {"s1", 0, 0, 1}, {"s2", 0, 0, 2}, {"s3", 0, 0, 3}, {"s ", 0, 0, 1},
                              {"n", 0, 1, 0}};
  g_run_request = digit;
  const Suffix* s = nullptr;
  if (digit == 3) s = match_suffix(ps->p, x3, 4);
  if (digit == 4) s = match_suffix(ps->p, x4, 16);
  if (digit == 5) s = match_suffix(ps->p, x5, 9);
  if (digit == 6) s = match_suffix(ps->p + 0, x5 + 2, 7);  // -X6 has no "fn"/"nf"
  if (s) {
    if (s->fast) g_fast_run = 1;
    if (s->simulator) g_simulator_request = s->simulator;
    if (s->quiet && digit <= 4) g_quiet_results = 1;
    if (s->quiet && digit >= 5) g_quiet_logs = 1;
  }
  if (digit >= 5) g_abort_sets_exit_code = 1;
  if (digit >= 6) g_cmdline.batch_set_by_request = 1;
}

void op_offset(Parser* ps) {
  static const struct { const char* text; int kind; } kinds[] = {
      {"Z2", 12}, {"Z", 11}, {"N2", 2}, {"N3", 3}, {"N", 1}, {"H2", 22}, {"H3", 23}, {"H", 21}};
  for (const auto& k : kinds) {
    size_t n = strlen(k.text);
    if (upper(ps->p[0]) != k.text[0] || (n == 2 && ps->p[1] != k.text[1])) continue;
    ps->p += n;
    // The value is the rest of the option's word, or the next word: never a later option.
    const char* after_kind = ps->p;
    while (blank(*ps->p)) ps->p++;
    const char* value = ps->p;
    while (*ps->p && !blank(*ps->p)) ps->p++;
    double v;
    if (!app_read_checked_number(value, ps->p, APP_FLOAT_LIMIT, &v)) {
      refuse_value(ps);  // the offset value is a float setting
      if (*value == '-' || *value == '/') ps->p = after_kind;  // no value: the next option is read as one
      return;
    }
    g_offset_op = k.kind;
    g_cmdline.offset_value = (float)v;
    return;
  }
}

void op_paint(Parser* ps) {
  char c = (char)upper(*ps->p);
  if (c == 'P' || c == 'C') {
    g_paint_op = c == 'P' ? 1 : 2;
    ps->p++;
  } else if (c >= '1' && c <= '7' && upper(ps->p[1]) == 'C') {
    g_strip_pen_op = c - '0';
    ps->p += 2;
  } else if (c == 'A' && upper(ps->p[1]) == 'C') {
    g_strip_pen_op = 8;
    ps->p += 2;
  } else {
    return;
  }
  need_blank(ps);
}

void op_modifier(Parser* ps) {
  if (strncmp(ps->p, "rmod", 4) != 0) return;
  ps->p += 4;
  int library = 0;
  if (*ps->p >= '1' && *ps->p <= '3') library = *ps->p++ - '0';
  const CmdlinePluginLink& l = g_cmdline_plugins;
  if (!l.modifier_count || l.modifier_count() <= 0 || !l.modifier_slot) return;
  int slot = l.modifier_slot(library);
  if (slot >= 0 && slot <= 2) g_modifier_op = slot + 1;
}

void op_difference(Parser* ps) {
  DifferenceKeys d = {};
  d.area = 1;
  d.pen = 1;
  const char* p = ps->p;
  if (*p == '+' || *p == '-') d.area = *p++ == '-' ? -1 : 1;
  char* e;
  d.margin = strtod(p, &e);
  p = e;
  if (!std::isfinite(d.margin) || fabs(d.margin) > k_coordinate_limit) {
    refuse_value(ps);
    ps->p = p;
    return;
  }
  g_difference_op = 1;
  g_cmdline.difference = d;
  while (*p && !blank(*p) && upper(*p) != 'H' && upper(*p) != 'N') p++;
  if (upper(*p) != 'H' && upper(*p) != 'N') {
    ps->p = p;
    ps->ended = 1;  // no direction: HEIGHT, and nothing more is read
    return;
  }
  d.along_normal = upper(*p++) == 'N';
  if (*p == 'P') {
    p++;
  } else if (isdigit((unsigned char)*p)) {
    int pen = *p++ - '0';
    if (isdigit((unsigned char)*p)) pen = pen * 10 + (*p++ - '0');
    if (pen < 1 || pen > 7) {  // the pen table has pens 1 to 7
      g_difference_op = 0;
      refuse_value(ps);
      ps->p = p;
      return;
    }
    d.use_pen = 1;
    d.pen = pen;
  }
  if (*p == 'K') {
    d.unmark_same = 1;
    p++;
  }
  if (*p == ',') {
    p++;
    d.spread = strtod(p, &e);
    p = e;
    if (!std::isfinite(d.spread) || fabs(d.spread) > k_coordinate_limit) {
      g_difference_op = 0;
      refuse_value(ps);
      ps->p = p;
      return;
    }
  }
  g_cmdline.difference = d;
  ps->p = p;
}

void option_x(Parser* ps) {
  while (blank(*ps->p)) ps->p++;
  char c = *ps->p;
  if (!c) return;
  ps->p++;
  if (c >= '0' && c <= '7') {
    run_digit(ps, c - '0');
    return;
  }
  char letter = (char)upper(c);
  // -XTrmod without its plug-in is no request (the plug-in decides whether the letter exists).
  if (letter == 'O' || letter == 'A' || letter == 'M' || letter == 'R' || letter == 'P' || letter == 'D')
    ps->ops_requested = 1;
  switch (letter) {
    case 'O': op_offset(ps); break;
    case 'A': {
      char k = (char)upper(*ps->p);
      if (k != 'H' && k != 'L') return;
      ps->p++;
      char name[CMDLINE_PATH_SIZE];
      if (!read_file(ps, name, nullptr)) return;
      strcpy(g_merge_model_file, name);
      g_merge_op = k == 'H' ? 1 : -1;
      break;
    }
    case 'M': {
      char k = (char)upper(*ps->p);
      if (k != 'S' && k != 'O') return;
      ps->p++;
      double v[3];
      if (!take_list(ps, v, 3, 0)) return;
      if (!coordinates_ok(v, 3)) {
        refuse_value(ps);
        return;
      }
      memcpy(g_cmdline.move_vector, v, sizeof v);
      g_move_op = k == 'S' ? 1 : 2;
      break;
    }
    case 'R':
      if (*ps->p >= '1' && *ps->p <= '5') g_rotate_op = *ps->p++ - '0';
      break;
    case 'P': op_paint(ps); break;
    case 'T': op_modifier(ps); break;
    case 'D': op_difference(ps); break;
    default: break;
  }
}

// ---- the other options ----

void option_report(Parser* ps) {
  char c = (char)upper(*ps->p);
  g_report_mode = REPORT_WRITE;
  if (c == '5') g_report_mode = REPORT_WRITE_EXIT;
  if (c == '6') g_report_mode = REPORT_WRITE_BATCH;
  if (c == 'A') g_report_after_run = 1;
  if (c == '5' || c == '6' || c == 'A') ps->p++;
}

void option_tool(Parser* ps) {
  char name[CMDLINE_PATH_SIZE];
  int ok = read_file(ps, name, ".TTL", 1);
  if (*ps->p == ',') {
    ps->p++;
    int n;
    if (take_int(ps, &n)) g_cmdline.tool_number = n;
  }
  if (!ok) return;
  strcpy(g_cmdline.tool_file, name);
  ps->taken[KIND_TTL] = 1;
}

void option_named(Parser* ps, char* dest, const char* ext, int kind) {
  char name[CMDLINE_PATH_SIZE];
  if (!read_file(ps, name, ext)) return;
  strcpy(dest, name);
  ps->taken[kind] = 1;
}

void option_window(Parser* ps) {
  ps->p--;  // the "(" is the option letter and opens the list
  double v[4];
  if (!take_list(ps, v, 4, 1)) return;
  g_cmdline.window_x = (int)v[0];
  g_cmdline.window_y = (int)v[1];
  g_cmdline.window_wide = (int)v[2];
  g_cmdline.window_height = (int)v[3];
  g_window_rect_given = 1;
}

void option_pitch(Parser* ps) {
  double v[2];
  if (!take_list(ps, v, 2, 0)) return;
  // 0 gives no pitch (the settings' value stays); a negative one, or one beyond the settings'
  // limit, is refused.
  for (double p : v)
    if (!std::isfinite(p) || p < 0.0 || p > k_pitch_limit) {
      refuse_value(ps);
      return;
    }
  if (v[0] > 0.0) {
    g_cmdline.pitch_given = 1;
    g_cmdline.pitch = v[0];
  }
  if (v[1] > 0.0) {
    g_cmdline.move_pitch_given = 1;
    g_cmdline.move_pitch = v[1];
  }
}

void option_start(Parser* ps) {
  double v[3];
  if (!take_list(ps, v, 3, 0)) return;
  if (!coordinates_ok(v, 3)) {
    refuse_value(ps);
    return;
  }
  memcpy(g_cmdline.start_point, v, sizeof v);
  g_start_given = 1;
}

void skip_word(Parser* ps) {
  while (*ps->p && !blank(*ps->p)) ps->p++;
}

// One option; ps->p is on its letter.
void option(Parser* ps) {
  ps->word = ps->p - 1;
  char letter = (char)upper(*ps->p);
  if (!letter) return;
  ps->p++;
  int n;
  switch (letter) {
    case '(': option_window(ps); break;
    case 'C': option_named(ps, g_cmdline.controller_file, ".CTL", KIND_CTL); break;
    case 'D': option_model(ps); break;
    case 'F':
      if (take_int(ps, &n)) g_panel_font_height = n;
      need_blank(ps);
      break;
    case 'G':
      if (take_int(ps, &n)) g_main_thread_processor = n;
      break;
    case 'I':
      if (upper(*ps->p) == 'C' && blank(ps->p[1])) {
        ps->p++;
        option_named(ps, g_cmdline.color_scheme_file, ".CTC", KIND_CTC);
      } else {
        option_named(ps, g_cmdline.settings_name, ".INI", KIND_INI);
      }
      break;
    case 'K': {
      char name[CMDLINE_PATH_SIZE];
      if (read_file(ps, name, nullptr)) strcpy(g_base_model_file, name);
      break;
    }
    case 'M': option_named(ps, g_cmdline.machine_file, ".MTL", KIND_MTL); break;
    case 'O': option_output(ps); break;
    case 'P': option_pitch(ps); break;
    case 'S': option_start(ps); break;
    case 'T': option_tool(ps); break;
    case 'V': option_report(ps); break;
    case 'X': option_x(ps); break;
    default: return;  // the letter is skipped; the rest of the word is read as words
  }
  if (!ps->ended) skip_word(ps);
}

// ---- file words ----

// Classifies a word; 1 when it is done, 0 when it was taken as the NC file and names no file.
int classify(Parser* ps, const char* typed, int shortcut_resolved) {
  char word[CMDLINE_PATH_SIZE * 2];
  snprintf(word, sizeof word, "%s", typed);
  // On old systems the word is first rebuilt in its on-disk spelling.
  if ((g_os_code >= 0 && g_os_code <= 13) || g_os_code == 22) {
    char disk[CMDLINE_PATH_SIZE];
    if (app_normalize_path_case(word, disk, sizeof disk)) snprintf(word, sizeof word, "%s", disk);
  }
  static const struct { const char* ext; int kind; } kinds[] = {
      {".INI", KIND_INI}, {".CTC", KIND_CTC}, {".TTL", KIND_TTL}, {".CTL", KIND_CTL}, {".MTL", KIND_MTL}};
  char* dests[KIND_COUNT] = {g_cmdline.settings_name, g_cmdline.color_scheme_file, g_cmdline.tool_file,
                             g_cmdline.controller_file, g_cmdline.machine_file, g_model_file};
  int kind = -1;
  for (const auto& k : kinds)
    if (ends_with(word, k.ext)) kind = k.kind;
  if (kind < 0 && is_model_name(word)) kind = KIND_MODEL;
  if (kind >= 0) {
    if (ps->taken[kind]) return 1;
    if (!store_name(dests[kind], word, strlen(word), nullptr)) return 1;
    ps->taken[kind] = 1;
    if (kind == KIND_MODEL) g_model_named = 1;
    return 1;
  }
  // A shortcut is followed once: a shortcut to a shortcut is taken as a name.
  if (ends_with(word, ".lnk") && !shortcut_resolved) {
    int length = 0;
    if (app_resolve_shortcut(word, sizeof word, &length) == 0) return classify(ps, word, 1);
  }
  g_nc_named = 1;
  g_cmdline.nc_file[0] = 0;
  if (!ps->growing) snprintf(g_cmdline.nc_word, sizeof g_cmdline.nc_word, "%s", typed);
  if (!store_name(g_cmdline.nc_file, word, strlen(word), nullptr)) return 1;
  FILE* f = app_open_file(g_cmdline.nc_file, "r");
  if (f) {
    fclose(f);
    return 1;
  }
  g_cmdline.nc_file[0] = 0;
  return 0;
}

void file_word(Parser* ps) {
  const char* s = ps->p;
  const char* e;
  int quoted = *s == '"';
  if (quoted) {
    s++;
    e = strchr(s, '"');
    if (!e) e = s + strlen(s);
    ps->p = *e ? e + 1 : e;
  } else {
    e = s;
    while (*e && !blank(*e)) e++;
    ps->p = e;
  }
  int nc_named_before = g_nc_named;
  for (int grown = 0;; grown++) {
    size_t n = (size_t)(e - s);
    if (n >= CMDLINE_PATH_SIZE || has_wildcard(s, n)) {
      reject(s, n);
      return;
    }
    char word[CMDLINE_PATH_SIZE];
    memcpy(word, s, n);
    word[n] = 0;
    if (grown) g_nc_named = nc_named_before;  // the grown word may name another kind
    ps->growing = grown;
    if (n == 0 || classify(ps, word, 0) || quoted) return;
    // The NC word names no file: grow it through the blanks to the end of the next word.
    const char* g = e;
    while (blank(*g)) g++;
    if (!*g) {
      ps->ended = 1;
      return;
    }
    while (*g && !blank(*g)) g++;
    e = g;
    ps->p = g;
  }
}

// ---- the consistency rules ----

WorkOperation* work_ops[] = {&g_offset_op, &g_merge_op,     &g_move_op,     &g_rotate_op,
                             &g_paint_op,  &g_strip_pen_op, &g_modifier_op, &g_difference_op};

int any_work_op(void) {
  for (WorkOperation* op : work_ops)
    if (*op) return 1;
  return 0;
}

void apply_rules(Parser* ps) {
  CommandLineOptions* c = &g_cmdline;
  if (!g_nc_named) g_run_request = BATCH_RUN_NONE;
  // 1. Batch work needs a model and an output; it never runs the NC program.
  int requested = any_work_op();
  if (requested) {
    for (WorkOperation* op : work_ops)
      if (*op && (!g_model_named || !g_output_format)) {
        *op = 0;
        c->cleared_ops++;
      }
    g_nc_named = 0;
    g_run_request = BATCH_RUN_NONE;
  }
  int ops = any_work_op();
  // 2. Without a run or work: an output model with one input is a conversion.
  if (g_run_request < BATCH_RUN_REAL && !ops) {
    if (g_run_request == BATCH_RUN_NONE && g_output_format && (g_model_named != g_nc_named))
      c->batch_set_by_request = 1;
    else
      g_output_format = 0, g_output_file[0] = 0;
  }
  // 3. and 4. The report modes that end the program become plain reports beside a run.
  if (g_run_request >= 1 && (g_report_mode == REPORT_WRITE_EXIT || g_report_mode == REPORT_WRITE_BATCH))
    g_report_mode = REPORT_WRITE;
  if (g_report_mode == REPORT_WRITE_BATCH) c->batch_set_by_request = 1;
  // Batch mode only for work that runs unattended: an operation cleared for want of a model or an
  // output leaves an ordinary, interactive window.
  g_batch_mode = c->batch_set_by_request || ops;
  // 5. A refused word or a cleared operation is work too: the driver reports it. So is a batch
  // with nothing to do, which must still end.
  if (ps->ops_requested && !ops && !c->cleared_ops && !c->refused_value[0]) c->cleared_ops = 1;
  g_startup_work_pending =
      g_model_named || g_nc_named || ops || c->rejected[0] || c->refused_value[0] || c->cleared_ops || g_batch_mode;
}

// The load transforms go to the records the loaders read, the move vector to the move's.
void apply_load_transforms(void) {
  const CommandLineOptions* c = &g_cmdline;
  if (g_move_op == 1) memcpy(g_move.shift, c->move_vector, sizeof g_move.shift);
  if (g_move_op == 2) memcpy(g_move.position, c->move_vector, sizeof g_move.position);
  if (c->load_swing) {
    g_axis_swing.axis = c->swing_axis;
    if (c->swing_pivot_given) {
      for (int i = 0; i < 3; i++)
        if (i != c->swing_axis) g_axis_swing.pivot[i] = c->swing_pivot[i];
      g_axis_swing.angle = c->swing_angle;
      work_set_axis_swing_angle(c->swing_angle);
    }
  }
  if (c->load_reverse && c->flip_axis) {
    g_flip.mirror_axis = c->flip_axis;
    if (c->flip_keep[0] == 1) g_flip.keep_paint = 1;
    if (c->flip_keep[1] == 1) g_flip.keep_pen = 1;
    if (c->flip_keep[2] == 1) g_flip.keep_cut_dir = 1;
  }
}

}  // namespace

void app_reset_command_line(void) {
  memset(&g_cmdline, 0, sizeof g_cmdline);
  strcpy(g_cmdline.settings_name, "paldex.ini");
  g_base_model_file[0] = 0;
  g_model_file[0] = 0;
  g_model_named = 0;
  g_block_defined = 0;
  g_merge_model_file[0] = 0;
  g_output_file[0] = 0;
  g_output_format = 0;
  g_nc_named = 0;
  g_window_rect_given = 0;
  g_start_given = 0;
  g_panel_font_height = 0;
  g_main_thread_processor = -1;
  g_run_request = BATCH_RUN_NONE;
  g_fast_run = 0;
  g_quiet_results = 0;
  g_quiet_logs = 0;
  g_simulator_request = 0;
  g_abort_sets_exit_code = 0;
  g_report_mode = REPORT_NONE;
  g_report_after_run = 0;
  for (WorkOperation* op : work_ops) *op = 0;
  g_batch_mode = 0;
  g_startup_work_pending = 0;
}

int app_read_cmdline_file_arg(const char** pos, char* dest) {
  Parser ps = {};
  ps.p = *pos;
  dest[0] = 0;
  int ok = read_file(&ps, dest, nullptr);
  *pos = ps.p > *pos ? ps.p - 1 : ps.p;
  return ok;
}

void app_parse_command_line(const char* command_line) {
  app_reset_command_line();
  if (!command_line) return;
  Parser ps = {};
  ps.p = command_line;
  while (!ps.ended) {
    while (blank(*ps.p)) ps.p++;
    if (!*ps.p) break;
    if (*ps.p == '-' || *ps.p == '/') {
      ps.p++;
      option(&ps);
    } else {
      file_word(&ps);
    }
  }
  apply_rules(&ps);
  apply_load_transforms();
}
