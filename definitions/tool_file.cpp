// tool_file.cpp - the tool table file (.TTL) reader.
//
// Line kinds, tested in this order:
//   "I" (upper case)   current tool
//   "#"                comment
//   ATL, ARBOR3, ARBOR2, ARBOR   default holder (only before the first MAGAZINE line)
//   MAGAZINE n         starts tool n (n outside 1..MAX MAGAZINE ends the file)
//   anything else      after a MAGAZINE line: continuation of that tool; before: ignored
// A tool line is scanned for shape words and options at every letter or "(" (keywords matched
// as prefixes without regard to case, a longer word before its prefix); the numbers are read
// leniently with the tokenisers, so a value list may run on into the next option.
//
// The file is read into a staging table of the same size; only a file that was opened and read
// to its end replaces g_tool_table (and the default holder, the current tool and the arbor file
// record). A file that cannot be opened or read leaves everything as it was and records -1.
//
// A tool whose row holds a value beyond the float range, or a value derived from its numbers
// (corner offset and height, taper-ball diameter, top diameter, a percentage limit, an automatic
// blade length, the shift under a tool base point) that a float cannot hold, is refused as a
// row: one log line names the tool and the line, and the tool is not defined. Derived values
// are computed in double and checked before they are stored.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "definitions/tokenizers.h"
#include "definitions/tool_view.h"
#include "definitions/tools.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_file.h"
#include "shell/numbers.h"
#include "shell/os.h"
#include "work/work_model.h"

// Everything one read changes, committed together.
struct ToolFileRead {
  ToolTable table;
  ArborEntry default_arbor;
  DefinitionFileState arbor_file;
  int current_tool;
  int highest_tool;
  int n;             // tool of the last MAGAZINE line, 0 before the first
  int drill_on_line; // a DRILL was read on the line being scanned
  int line_number;   // of the line being read
  const char* fault;  // why tool n is refused (its first fault), nullptr while it is sound
  int fault_line;
  int* tool_lines;   // per slot: the MAGAZINE line of the tool (for the base-point refusals)
};

// The first fault of tool n decides its refusal.
static void note_fault(ToolFileRead* s, const char* what) {
  if (s->n == 0 || s->fault) return;
  s->fault = what;
  s->fault_line = s->line_number;
}

static void log_refused_tool(int line, int tool, const char* what) {
  char text[160];
  snprintf(text, sizeof text, "TTL line %d: tool %d refused: %s\n", line, tool, what);
  app_log_once(text);
}

// Ends tool n: a tool with a fault is emptied (not defined).
static void close_tool(ToolFileRead* s) {
  if (s->n == 0 || !s->fault) return;
  log_refused_tool(s->fault_line, s->n, s->fault);
  def_reset_tool_slot(&s->table, s->n);
  s->fault = nullptr;
}

static const char kBeyondFloat[] = "a value beyond the float range";
static const char kDerivedBeyondFloat[] = "a value derived from its numbers beyond the float range";

// Stores a derived value; one that no float holds is a fault of the row.
static void set_derived(ToolFileRead* s, float* field, double v) {
  if (!app_fits_float(v)) {
    note_fault(s, kDerivedBeyondFloat);
    v = 0.0;
  }
  *field = (float)v;
}

static const float kFloatLimit = 1e9f;

static int truncate_float(float v) {
  if (!(v > -kFloatLimit && v < kFloatLimit)) return v > 0.0f ? (int)kFloatLimit : -(int)kFloatLimit;
  return (int)v;
}

// ---- staging table ----

static int alloc_staging(ToolTable* t, int n) {
  ToolTable saved = g_tool_table;
  g_tool_table = ToolTable{};
  int ok = def_alloc_tool_table(n);
  *t = g_tool_table;
  g_tool_table = saved;
  if (ok != DEF_DONE) return 0;
  def_reset_tool_slot(t, TMP_TOOL_SLOT);  // a read empties slot 0 as well
  return 1;
}

static void free_staging(ToolTable* t) {
  ToolTable saved = g_tool_table;
  g_tool_table = *t;
  def_free_tool_table();
  g_tool_table = saved;
  *t = ToolTable{};
}

// ---- shapes ----

// The number pickers over one line; a value beyond the float range sets damaged.
struct Reader {
  const char* line;
  int pos;
  int damaged;
  float fit(double v) {
    if (app_fits_float(v)) return (float)v;
    damaged = 1;
    return v > 0.0 ? FLT_MAX : -FLT_MAX;
  }
  float first() {
    double v;
    def_next_double(&pos, line, &v);
    return fit(v);
  }
  float next() {
    double v;
    def_next_comma_double(&pos, line, &v);
    return fit(v);
  }
  float after_semicolon_if(float angle) {
    if (!(angle > 0.0f)) return 0.0f;
    float v;
    def_number_after_semicolon(&pos, line, &v);
    if (v == FLT_MAX || v == -FLT_MAX) damaged = 1;  // the picker clamps what does not fit
    return v;
  }
};

static void clear_shape(ToolEntry* t) {
  t->tip_width = t->bottom_flat = t->bottom_angle = t->side_angle = 0.0f;
  t->corner_offset = t->corner_height = t->corner_radius = 0.0f;
}

static int cutter_kind(const ToolEntry* t) {
  float d = t->diameter, r = t->corner_radius;
  int flat_angles = t->bottom_angle == 0.0f && t->side_angle == 0.0f;
  if (d == 2.0f * r && flat_angles) return TOOL_KIND_BALL;
  if (d > 0.0f && r == 0.0f && flat_angles) return TOOL_KIND_FLAT;
  if (d > 0.0f && r > 0.0f && flat_angles) return TOOL_KIND_BULL;
  if (r > 0.0f && t->corner_height == r && t->corner_offset == 0.0f && t->bottom_angle == 0.0f &&
      t->side_angle > 0.0f &&
      std::fabs(d - def_taper_ball_diameter(r, t->side_angle)) < 0.00001)
    return TOOL_KIND_TAPER_BALL;
  return TOOL_KIND_OTHER;
}

// A DRILL's angle is its point angle, the included angle at the tip: the bottom rises at
// 90 - p / 2 degrees above the horizontal for every value (118 gives 31, 90 gives 45), so that
// the profile never jumps between neighbouring angles. Activation judges what results (a point
// of 0 or of 180 and more leaves no cutting bottom).
static float drill_bottom_angle(float point_angle) { return 90.0f - point_angle / 2.0f; }

enum Shape { SHAPE_CUTTER, SHAPE_DRILL, SHAPE_BALL, SHAPE_FLAT, SHAPE_BULL, SHAPE_KEGAKI,
             SHAPE_TAPERBALL, SHAPE_VERTICAL, SHAPE_OVALR, SHAPE_OVAL, SHAPE_T_THROW,
             SHAPE_RADIUS };

struct ShapeWord {
  const char* word;
  int shape;
};

static const ShapeWord kShapes[] = {
    {"CUTTER", SHAPE_CUTTER}, {"DRILL", SHAPE_DRILL}, {"BALL", SHAPE_BALL},
    {"FLAT", SHAPE_FLAT}, {"BULL", SHAPE_BULL}, {"KEGAKI", SHAPE_KEGAKI},
    {"TAPERBALL", SHAPE_TAPERBALL}, {"VERTICAL", SHAPE_VERTICAL}, {"OVALR", SHAPE_OVALR},
    {"OVAL", SHAPE_OVAL}, {"T-THROW", SHAPE_T_THROW}, {"RADIUS", SHAPE_RADIUS},
};

static void read_shape(ToolFileRead* s, int shape, Reader* r) {
  ToolEntry* t = &s->table.tools[s->n];
  float old_side = t->side_angle;
  float old_flat = t->bottom_flat;
  clear_shape(t);
  switch (shape) {
    case SHAPE_CUTTER:
      t->diameter = r->first();
      t->corner_radius = r->next();
      t->corner_offset = r->next();
      t->corner_height = r->next();
      t->bottom_angle = r->next();
      t->bottom_flat = r->after_semicolon_if(t->bottom_angle);
      t->side_angle = r->next();
      t->top_diameter = r->after_semicolon_if(t->side_angle);
      t->cutting_height = r->next();
      if (t->top_diameter > 0.0f)
        def_limit_taper_top_diameter(t->diameter, t->corner_radius, t->bottom_angle,
                                     t->side_angle, t->cutting_height, &t->top_diameter);
      // The limit is computed in double; a top diameter no float holds arrives as an infinity.
      if (!std::isfinite(t->top_diameter)) set_derived(s, &t->top_diameter, t->top_diameter);
      t->kind = cutter_kind(t);
      break;
    case SHAPE_DRILL:
      t->diameter = r->first();
      t->bottom_angle = drill_bottom_angle(r->next());
      t->cutting_height = r->next();
      t->bottom_flat = old_flat;
      t->corner_offset = t->diameter / 2.0f;
      set_derived(s, &t->corner_height, t->diameter / 2.0 * def_tan_degrees(old_side));
      t->kind = TOOL_KIND_OTHER;
      s->drill_on_line = 1;
      break;
    case SHAPE_BALL:
      t->diameter = r->first();
      t->cutting_height = r->next();
      t->corner_radius = t->corner_height = t->diameter / 2.0f;
      t->kind = TOOL_KIND_BALL;
      break;
    case SHAPE_FLAT:
    case SHAPE_KEGAKI:
      t->diameter = r->first();
      t->cutting_height = r->next();
      t->kind = shape == SHAPE_KEGAKI ? TOOL_KIND_KEGAKI : TOOL_KIND_FLAT;
      break;
    case SHAPE_BULL: {
      t->diameter = r->first();
      float cr = r->next();
      t->cutting_height = r->next();
      t->corner_radius = cr;
      if (cr > 0.0f) {
        set_derived(s, &t->corner_offset, t->diameter / 2.0 - cr);
        t->corner_height = cr;
        t->kind = TOOL_KIND_BULL;
      } else if (cr == 0.0f) {
        t->kind = TOOL_KIND_FLAT;
      } else {
        t->corner_height = -cr;
        t->kind = TOOL_KIND_OTHER;
      }
      break;
    }
    case SHAPE_TAPERBALL:
      t->corner_radius = r->first();
      t->side_angle = r->next();
      t->top_diameter = r->after_semicolon_if(t->side_angle);
      t->cutting_height = r->next();
      set_derived(s, &t->diameter, def_taper_ball_diameter(t->corner_radius, t->side_angle));
      if (t->top_diameter > 0.0f)
        def_limit_taper_top_diameter(t->diameter, t->corner_radius, 0.0f, t->side_angle,
                                     t->cutting_height, &t->top_diameter);
      if (!std::isfinite(t->top_diameter)) set_derived(s, &t->top_diameter, t->top_diameter);
      t->kind = TOOL_KIND_TAPER_BALL;
      break;
    case SHAPE_VERTICAL:
      t->diameter = r->first();
      t->tip_width = r->next();
      t->cutting_height = r->next();
      t->kind = TOOL_KIND_VERTICAL;
      break;
    case SHAPE_OVALR:
    case SHAPE_OVAL:
      t->diameter = r->first();
      t->corner_height = r->next();
      t->corner_offset = r->next();
      if (shape == SHAPE_OVALR) t->corner_radius = r->next();
      t->cutting_height = r->next();
      t->kind = TOOL_KIND_OVAL;
      break;
    case SHAPE_T_THROW: {
      t->diameter = r->first();
      float h = r->next();
      float cr = r->next();
      r->next();
      r->next();
      t->cutting_height = h > cr ? h : cr;
      t->corner_radius = cr;
      set_derived(s, &t->corner_offset, t->diameter / 2.0 - cr);
      t->corner_height = cr;
      t->kind = cr == 0.0f ? TOOL_KIND_FLAT
                           : (t->diameter == 2.0f * cr ? TOOL_KIND_BALL : TOOL_KIND_BULL);
      break;
    }
    case SHAPE_RADIUS: {
      t->diameter = r->first();
      float big_r = r->next();
      float h = r->next();
      t->corner_radius = big_r;
      t->corner_height = h;
      set_derived(s, &t->corner_offset, def_radius_mill_flat_width(t->diameter, big_r, h));
      t->cutting_height = big_r;
      t->kind = TOOL_KIND_RADIUS;
      break;
    }
  }
  def_read_quoted_name(&r->pos, r->line, &t->name);
  if (shape == SHAPE_FLAT && t->name && def_key_matches(t->name, "KEGAKI"))
    t->kind = TOOL_KIND_KEGAKI;
  if (shape == SHAPE_DRILL && !t->name) {
    const char* def = g_english_ui ? "Drill" : "ドリル";
    t->name = (char*)malloc(strlen(def) + 1);
    if (t->name) strcpy(t->name, def);
  }
}

// ---- options ----

static void read_lengths(ToolFileRead* s, Reader* r, int count, int mode_plain, int mode_auto) {
  ToolLengthEntry* l = &s->table.lengths[s->n];
  const ToolEntry* t = &s->table.tools[s->n];
  l->stick_out = r->first();
  if (count == 4) {
    l->neck_start = r->next();
    l->neck_length = r->next();
    l->shank_diameter = r->next();
  } else if (count == 6) {
    l->neck_start = r->next();
    l->neck_length = r->next();
    l->neck_angle = r->next();
    l->taper_angle = r->next();
    l->shank_diameter = r->next();
  }
  if (t->kind == TOOL_KIND_KEGAKI) return;  // values kept, mode not taken
  int own_mode = t->kind == TOOL_KIND_VERTICAL || t->kind == TOOL_KIND_RADIUS;
  l->mode = own_mode ? mode_plain : mode_auto;
  // The automatic forms lengthen the blade to the neck's top: that sum must be a float too.
  if (count > 1 && !app_fits_float((double)l->neck_start + l->neck_length)) note_fault(s, kDerivedBeyondFloat);
}

static void read_limits(ToolFileRead* s, Reader* r, int mode) {
  LoadLimitEntry* e = &s->table.load_limits[s->n];
  float d = s->table.tools[s->n].diameter;
  e->mode = mode;
  float v = r->first();
  if (!strchr(r->line + r->pos, ',')) {
    if (strchr(r->line + r->pos, '%') && !def_percent_of_tool_area(&v, d)) note_fault(s, kDerivedBeyondFloat);
    for (int i = 0; i < 4; i++) e->limits[i] = v;
    return;
  }
  for (int i = 0; i < 4; i++) {
    if (i > 0) v = r->next();
    const char* here = r->line + r->pos;
    int percent = i < 3 ? def_has_percent_before_comma(here) : strchr(here, '%') != nullptr;
    if (percent && !def_percent_of_tool_area(&v, d)) note_fault(s, kDerivedBeyondFloat);
    e->limits[i] = v;
  }
}

static void read_opt_feed(ToolFileRead* s, Reader* r) {
  OptFeedEntry* f = &s->table.opt_feeds[s->n];
  int k = CUT_DIRECTION_MIXED;
  if ((int)strlen(r->line) > r->pos + 6) {
    switch (r->line[r->pos + 6]) {
      case 'D': case 'd': k = CUT_DIRECTION_DOWN; break;
      case 'U': case 'u': k = CUT_DIRECTION_UP; break;
      case 'V': case 'v': k = CUT_DIRECTION_VERTICAL; break;
      default: break;
    }
  }
  def_skip_bytes(&r->pos, r->line, 6);
  f->enabled[k] = 1;
  f->pair_count[k] = 0;
  f->feeds[k][0] = r->first();
  for (int i = 0; i < OPT_FEED_MAX_PAIRS; i++) {
    float load = r->next();
    f->loads[k][i] = load;
    if (load == 0.0f) return;
    float feed = r->next();
    if (feed == 0.0f) return;
    f->feeds[k][i + 1] = feed;
    f->pair_count[k] = i + 1;
  }
}

// Rest of the line after the word and separators, up to the line end, as a path. 0 when empty
// or longer than a path buffer holds.
static int read_rest_as_path(const char* line, int pos, char* out) {
  def_skip_separators(&pos, line);
  const char* rest = line + pos;
  size_t n = strcspn(rest, "\r\n");
  if (n == 0 || n >= DEF_PATH_SIZE) {
    if (n >= DEF_PATH_SIZE) app_log_once("TTL: ATL file name too long\n");
    out[0] = '\0';
    return 0;
  }
  return app_copy_text(out, DEF_PATH_SIZE, rest) > 0;
}

static void read_tool_holder(ToolFileRead* s, Reader* r, int form, int skip) {
  ArborEntry* h = &s->table.arbors[s->n];
  def_skip_bytes(&r->pos, r->line, skip);
  if (!def_read_holder_list(h, form, r->line, &r->pos)) note_fault(s, kBeyondFloat);
  if (s->table.tools[s->n].kind == TOOL_KIND_KEGAKI) h->defined = 0;
}

enum OptionResult { OPTION_NONE = 0, OPTION_READ = 1, OPTION_END_LINE = 2 };

static int read_option(ToolFileRead* s, Reader* r) {
  const char* at = r->line + r->pos;
  int form, skip;
  struct LengthWord { const char* word; int skip, count, plain, autom; };
  static const LengthWord kLengths[] = {
      {"LENGTH2A", 8, 4, LENGTH_STEP2, LENGTH_STEP2_AUTO},
      {"LENGTH2", 7, 4, LENGTH_STEP2, LENGTH_STEP2},
      {"LENGTH3A", 8, 6, LENGTH_STEP3, LENGTH_STEP3_AUTO},
      {"LENGTH3", 7, 6, LENGTH_STEP3, LENGTH_STEP3},
      {"LENGTH", 6, 1, LENGTH_SIMPLE, LENGTH_SIMPLE},
  };
  for (const LengthWord& w : kLengths) {
    if (!def_key_matches(at, w.word)) continue;
    def_skip_bytes(&r->pos, r->line, w.skip);
    read_lengths(s, r, w.count, w.plain, w.autom);
    return OPTION_READ;
  }
  if (def_holder_keyword(at, &form, &skip)) {
    read_tool_holder(s, r, form, skip);
    return OPTION_READ;
  }
  if (def_key_matches(at, "ATL")) {
    char name[DEF_PATH_SIZE];
    if (read_rest_as_path(r->line, r->pos + 3, name))
      def_load_arbor_file(name, &s->table.arbors[s->n], nullptr);
    else
      memset(&s->table.arbors[s->n], 0, sizeof s->table.arbors[s->n]);
    if (s->table.tools[s->n].kind == TOOL_KIND_KEGAKI) s->table.arbors[s->n].defined = 0;
    return OPTION_END_LINE;
  }
  if (def_key_matches(at, "SHIFT")) {
    // Read from the end of the word, so that "SHIFT-0.5" keeps its sign.
    def_skip_bytes(&r->pos, r->line, 5);
    s->table.shifts[s->n] = r->first();
    return OPTION_READ;
  }
  if (def_key_matches(at, "PEN")) {
    def_skip_bytes(&r->pos, r->line, 4);
    int pen = truncate_float(r->first());
    s->table.pens[s->n] = pen < 0 ? 0 : (pen > 7 ? 7 : pen);
    return OPTION_READ;
  }
  if (def_key_matches(at, "LIMITS")) {
    int p = at[6] == 'P' || at[6] == 'p';
    def_skip_bytes(&r->pos, r->line, p ? 8 : 7);
    read_limits(s, r, p ? LOAD_LIMITSP : LOAD_LIMITS);
    return OPTION_READ;
  }
  if (def_key_matches(at, "LIMIT")) {
    int p = at[5] == 'P' || at[5] == 'p';
    def_skip_bytes(&r->pos, r->line, p ? 7 : 6);
    read_limits(s, r, p ? LOAD_LIMITP : LOAD_LIMIT);
    return OPTION_READ;
  }
  if (def_key_matches(at, "OPT-F")) {
    read_opt_feed(s, r);
    return OPTION_READ;
  }
  if (def_key_matches(at, "NAME=")) return OPTION_END_LINE;
  return OPTION_NONE;
}

static int is_scan_start(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '(' || ch == '\n';
}

static void scan_tool_line(ToolFileRead* s, const char* line, int pos) {
  Reader r = {line, pos, 0};
  s->drill_on_line = 0;
  def_skip_blanks_equals(&r.pos, line);
  int length = (int)strlen(line);
  for (;;) {
    int shape_read = 0;
    if (!s->drill_on_line) {
      for (const ShapeWord& w : kShapes) {
        if (!def_key_matches(line + r.pos, w.word)) continue;
        r.pos += (int)strlen(w.word);
        read_shape(s, w.shape, &r);
        shape_read = 1;
        break;
      }
    }
    int result = shape_read ? OPTION_READ : read_option(s, &r);
    if (r.damaged) note_fault(s, kBeyondFloat);
    if (result == OPTION_END_LINE) return;
    if (result == OPTION_NONE) def_skip_bytes(&r.pos, line, 1);
    while (line[r.pos] != '\0' && !is_scan_start(line[r.pos])) r.pos++;
    if (line[r.pos] == '\0' || r.pos >= length - 1) return;
  }
}

// ---- lines ----

static int start_tool(ToolFileRead* s, const char* line) {
  int pos = 0;
  def_skip_bytes(&pos, line, 8);
  int n = def_parse_int(line + pos, nullptr);
  close_tool(s);
  if (n < 1 || n > s->table.max_magazine) return 0;
  s->n = n;
  if (s->tool_lines) s->tool_lines[n] = s->line_number;
  if (n > s->highest_tool) s->highest_tool = n;
  ToolTable* t = &s->table;
  t->tools[n].defined = 1;
  t->lengths[n].mode = LENGTH_NONE;
  if (s->default_arbor.defined)
    t->arbors[n] = s->default_arbor;
  else
    t->arbors[n].defined = 0;
  t->shifts[n] = 0.0f;
  t->pens[n] = 0;
  for (int k = 0; k < 4; k++) t->opt_feeds[n].enabled[k] = 0;
  int scan = 0;
  def_skip_bytes(&scan, line, 10);
  scan_tool_line(s, line, scan);
  return 1;
}

static void read_default_holder(ToolFileRead* s, const char* line) {
  int form, skip;
  if (def_key_matches(line, "ATL")) {
    char name[DEF_PATH_SIZE];
    if (!read_rest_as_path(line, 3, name)) {
      memset(&s->default_arbor, 0, sizeof s->default_arbor);
      return;
    }
    def_load_arbor_file(name, &s->default_arbor, &s->arbor_file);
    memcpy(s->arbor_file.path, name, sizeof name);
    return;
  }
  if (def_holder_keyword(line, &form, &skip)) {
    int pos = 0;
    def_skip_bytes(&pos, line, skip);
    if (!def_read_holder_list(&s->default_arbor, form, line, &pos)) {
      char text[120];
      snprintf(text, sizeof text, "TTL line %d: default holder refused: %s\n", s->line_number, kBeyondFloat);
      app_log_once(text);
    }
  }
}

// 1 to go on, 0 when the line ends the file.
static int read_line(ToolFileRead* s, const char* line) {
  if (line[0] == 'I') {
    int pos = 1;
    float v;
    def_next_float(&pos, line, &v);
    int n = truncate_float(v);
    // A number outside the magazine cannot be the current tool: the line is ignored.
    if (n >= 1 && n <= s->table.max_magazine) s->current_tool = n;
    return 1;
  }
  if (line[0] == '#') return 1;
  if (s->n == 0 && (def_key_matches(line, "ATL") || def_key_matches(line, "ARBOR"))) {
    read_default_holder(s, line);
    return 1;
  }
  if (def_key_matches(line, "MAGAZINE")) return start_tool(s, line);
  if (s->n > 0) scan_tool_line(s, line, 0);
  return 1;
}

static void finish_rows(ToolTable* t) {
  for (int i = 0; i <= t->max_magazine; i++) {
    if (t->tools[i].kind == TOOL_KIND_KEGAKI) t->lengths[i].mode = LENGTH_NONE;
    if (t->lengths[i].mode == LENGTH_NONE) t->arbors[i].defined = 0;
  }
}

// The height the tool base point adds to a tool's shift; 0 when the point adds nothing.
static double base_point_height(int base, int i) {
  const ToolEntry* t = &g_tool_table.tools[i];
  switch (base) {
    case BASE_BALL_CENTER:
      return t->kind == TOOL_KIND_BALL || t->kind == TOOL_KIND_TAPER_BALL ? t->corner_radius : 0.0;
    case BASE_F_CENTER:
      return def_activate_tool(i, 1, 0.0) == DEF_DONE ? g_active_tool.corner_centre_z : 0.0;
    case BASE_R_HEIGHT:
      return t->bottom_angle == 0.0f ? t->corner_radius : 0.0;
    case BASE_LENGTH_TOP:
      return g_tool_table.lengths[i].stick_out;
    case BASE_ARBOR_TOP:
      return def_activate_tool(i, 1, 0.0) == DEF_DONE ? g_active_tool.holder_top_z : 0.0;
    default:
      return 0.0;
  }
}

static void apply_base_point(const int* tool_lines) {
  int base = g_tool_settings.tool_base_point;
  if (base == BASE_TOOL_TIP) return;
  for (int i = 1; i <= g_tool_table.max_magazine; i++) {
    if (!g_tool_table.tools[i].defined) continue;
    double shift = g_tool_table.shifts[i] + base_point_height(base, i);
    if (!app_fits_float(shift)) {
      log_refused_tool(tool_lines ? tool_lines[i] : 0, i, "its shift under the tool base point beyond the float range");
      def_reset_tool_slot(&g_tool_table, i);
      continue;
    }
    g_tool_table.shifts[i] = (float)shift;
  }
}

static int read_file(ToolFileRead* s, FILE* f) {
  char line[DEF_LINE_SIZE];
  while (def_read_line(f, line, sizeof line)) {
    s->line_number++;
    if (!read_line(s, line)) break;
  }
  close_tool(s);
  return !ferror(f);
}

static void commit(ToolFileRead* s) {
  ToolTable old = g_tool_table;
  g_tool_table = s->table;
  s->table = ToolTable{};
  free_staging(&old);
  g_default_arbor = s->default_arbor;
  g_def_files[DEF_FILE_ATL] = s->arbor_file;
  g_current_tool = g_shown_tool = s->current_tool;
  g_highest_tool_number = s->highest_tool;
}

DefResult def_load_tool_file(void) {
  DefinitionFileState* file = &g_def_files[DEF_FILE_TTL];
  uint64_t t;
  if (app_os_file_write_time(file->path, &t)) file->write_time = t;
  FILE* f = app_open_file(file->path, "rb");
  if (!f) {
    file->load_state = DEF_FILE_MISSING;
    return DEF_FAILED;
  }
  int max = g_tool_table.max_magazine > 0 ? g_tool_table.max_magazine : DEF_DEFAULT_MAX_MAGAZINE;
  ToolFileRead s = {};
  if (!alloc_staging(&s.table, max)) {
    fclose(f);
    app_log_once("TTL: no memory for the tool table\n");
    return DEF_FAILED;
  }
  s.arbor_file = g_def_files[DEF_FILE_ATL];
  s.arbor_file.load_state = DEF_FILE_REPORTED;
  s.current_tool = 1;
  s.highest_tool = 11;
  s.tool_lines = (int*)calloc((size_t)max + 1, sizeof(int));  // only for log lines: may be null
  int read_ok = read_file(&s, f);
  fclose(f);
  if (!read_ok) {
    free(s.tool_lines);
    free_staging(&s.table);
    file->load_state = DEF_FILE_MISSING;
    return DEF_FAILED;
  }
  file->load_state = DEF_FILE_LOADED;
  finish_rows(&s.table);
  commit(&s);
  g_cut_contact_tool = -1;
  g_tmp_tool_active = 0;  // slot 0 was emptied with the rest
  if (g_tool_view.alloc_tables) g_tool_view.alloc_tables();
  apply_base_point(s.tool_lines);
  free(s.tool_lines);
  int given = g_tool_settings.command_line_tool;
  if (given > 0 && given <= g_tool_table.max_magazine) g_current_tool = g_shown_tool = given;
  (void)def_activate_cutting_tool(g_current_tool);  // an empty current slot keeps the active tool
  g_tool_picture_mode = 0;
  g_tmp_tool_keep = 0;
  return DEF_DONE;
}
