// settings.cpp - reading the settings file at start-up (app_load_settings).
//
// Load order (later steps read earlier results):
//   1. directories, settings path, help path; info-panel rectangles; perspective on
//   2. [Table] directories, [DMFdata], [NCdata], [OUTPUTdata], [Optimize]
//   3. [Define] up to IME VERSION, the colour keys at their place in it
//   4. [Table] file names, resolved (each skipped when the command line named that file)
//   5. [ExecEditor], [ExecSelf]
//   6. [Define] ANGLE-A, ANGLE-B, EXPAND RATE, MAX MAGAZINE, THIN COUNT, THIN X-EDGE, THIN Y-EDGE
//   7. [Mouse], [Save], [Sync]
//   8. the colour-scheme file named with -IC
//   9. the batch-mode overrides
// Values the command line gave (command_line.h) are copied in place of their keys, which are not read.
//
// A value that a later consumer cannot use (it would crash or divide by zero) keeps the key's
// default and is reported with one log line; merely unusual values are kept.
#include "shell/settings.h"
#include "shell/settings_internal.h"

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <initializer_list>

#include "definitions/tokenizers.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "shell/colors.h"
#include "shell/command_line.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/numbers.h"
#include "shell/os.h"
#include "shell/plugins.h"
#include "shell/profile.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "view/view_state.h"
#include "work/work_model.h"



static const double DEGREES_PER_RADIAN = 57.29577951308232;

// ---- reading rules ----

int app_read_ini_text(const char* section, const char* key, const char* def, char* out, size_t size) {
  // The value is read into a full-size buffer and only then cut to the caller's size, so short
  // fields such as a file suffix can share this path. The return value is the length of what ended
  // up in out, not of what the file held.
  char buf[APP_PATH_SIZE];
  app_profile_read_string(section, key, def, buf, sizeof buf, g_paths.settings_path);
  app_settings_copy_cut(out, size, buf);
  return (int)strlen(out);
}

// Compares only as many characters as the table word has, ignoring case, and the first row that
// fits wins. So "ONLY" matches "ON", and a word that begins with another table word must stand
// before it, as BINARY-OPEN before BINARY. An empty text matches no row and gives other.
int app_match_word(const char* text, const AppWord* words, int count, int other) {
  for (int i = 0; i < count; i++)
    if (strncasecmp(text, words[i].word, strlen(words[i].word)) == 0) return words[i].code;
  return other;
}

// def and other serve different cases. def is the text used for a missing key and goes through the
// same table; other is the code for a text that fits no row. They need not agree: for OPT-AIRCUT a
// missing key becomes ESCAPE and gives 1, while an unlisted word gives 3.
int app_read_ini_word(const char* section, const char* key, const char* def, const AppWord* words,
                      int count, int other) {
  char text[APP_PATH_SIZE];
  app_read_ini_text(section, key, def, text, sizeof text);
  return app_match_word(text, words, count, other);
}

static const char* skip_blanks(const char* t) {
  while (*t == ' ' || *t == '\t') t++;
  return t;
}

// The limits of int are handed to the reader because its result goes through a long long and is
// narrowed on return. Apart from that no range is applied here, so callers test the value
// themselves.
int app_whole_int(const char* text) {
  const char* p = skip_blanks(text);
  long long v;
  app_read_integer(p, app_text_end(p), INT_MIN, INT_MAX, &v);
  return (int)v;
}

double app_whole_double(const char* text) {
  const char* p = skip_blanks(text);
  double v;
  app_read_decimal(p, app_text_end(p), &v);
  return v;
}

// Lets a call site write its word table as a braced list. The array behind such a list lives only
// until the calling statement ends, so the helpers may use its pointer during the call but must
// not store it.
typedef std::initializer_list<AppWord> Words;

static int word(const char* section, const char* key, const char* def, Words words, int other) {
  return app_read_ini_word(section, key, def, words.begin(), (int)words.size(), other);
}

// For texts the caller already holds because it also needs them as a number, such as a clearance
// or a pool size; word() reads the key and drops the text.
static int match(const char* text, Words words, int other) {
  return app_match_word(text, words.begin(), (int)words.size(), other);
}

static void text_key(const char* section, const char* key, const char* def, char* out, size_t size) {
  app_read_ini_text(section, key, def, out, size);
}

// Three numbers: the first, then the number after each of the next two commas.
static void three_doubles(const char* section, const char* key, const char* def, double out[3]) {
  // pos carries the place reached from one call to the next, so the three calls must stay in this
  // order. "(0.0,0.0,100.0)" fills out with 0, 0 and 100.
  char text[APP_PATH_SIZE];
  app_read_ini_text(section, key, def, text, sizeof text);
  int pos = 0;
  def_next_double(&pos, text, &out[0]);
  def_next_comma_double(&pos, text, &out[1]);
  def_next_comma_double(&pos, text, &out[2]);
}

// Gives the number as read, with no log line and no fallback for odd values; a key that needs a
// range is checked by its caller.
static double whole_double(const char* section, const char* key, const char* def) {
  char text[APP_PATH_SIZE];
  app_read_ini_text(section, key, def, text, sizeof text);
  return app_whole_double(text);
}

static int whole_int(const char* section, const char* key, const char* def) {
  char text[APP_PATH_SIZE];
  app_read_ini_text(section, key, def, text, sizeof text);
  return app_whole_int(text);
}

// One log line for a value that is replaced by its default.
static void reject(const char* section, const char* key, const char* value, const char* used) {
  // The 128 extra bytes are for the fixed words, the section, the key and the replacement, since
  // the value alone may fill a whole path buffer. snprintf cuts a line that is longer still.
  char line[APP_PATH_SIZE + 128];
  snprintf(line, sizeof line, "Settings: [%s] %s \"%s\" is out of range; %s is used\n", section, key, value, used);
  app_log_once(line);
}

// For values of which the caller has only the number. %g prints six significant digits, so a
// refused 1234567 shows in the log as 1.23457e+06.
static void reject_number(const char* section, const char* key, double value, const char* used) {
  char v[64];
  snprintf(v, sizeof v, "%g", value);
  reject(section, key, v, used);
}

// ---- numbers with a range ----
//
// A number that its record cannot hold is refused like any invalid value: the key keeps its
// default and one log line says so. Float keys take what fits a float (never narrowed to an
// infinity); the keys below bound what the work model derives from them, so that no product of
// them (the cell area, a move pitch from a ratio, a coordinate written back at exit) overflows:
//   PITCH(WORK), MINIMUM PITCH(WORK), PITCH(MOVE)   at most SETTINGS_MAX_PITCH mm
//   PITCH(MOVE) AUTO ratio                           at most SETTINGS_MAX_PITCH
//   INITIAL SIZE, INITIAL SIZE2 numbers              within +-SETTINGS_MAX_COORDINATE mm, so
//                                                    that each fits its 20-byte text at exit
static const double SETTINGS_MAX_PITCH = 10000.0;
static const double SETTINGS_MAX_COORDINATE = 1.0e9;

// Must be asked before the cast, because converting a double beyond the float range is undefined
// in C++. A NaN fails both comparisons and is refused as well.
static int fits_float(double v) { return v >= -FLT_MAX && v <= FLT_MAX; }

// Gives def_next_double the signature that float_key expects of its convert argument, each time
// starting at the beginning of the text.
static double first_number(const char* text) {
  int pos = 0;
  double v;
  def_next_double(&pos, text, &v);
  return v;
}

// A float key read as the first number of its text, or as its whole text.
static float float_key(const char* section, const char* key, const char* def, double (*convert)(const char*)) {
  // convert decides how the text is read, and the default text goes through the same function, so
  // a refused value ends up exactly like a missing key. The log line shows the text from the file,
  // not the number made from it.
  char text[APP_PATH_SIZE];
  app_read_ini_text(section, key, def, text, sizeof text);
  double v = convert(text);
  if (!fits_float(v)) {
    reject(section, key, text, def);
    v = convert(def);
  }
  return (float)v;
}

static float first_float(const char* section, const char* key, const char* def) {
  return float_key(section, key, def, first_number);
}

static float whole_float(const char* section, const char* key, const char* def) {
  return float_key(section, key, def, app_whole_double);
}

// ---- step 1: info panel ----

static PanelRect rect(int l, int t, int r, int b) { return PanelRect{l, t, r, b}; }

// Rectangles are given as left, top, right, bottom. The panel is cleared first, so a field not set
// below is zero, and the zero edges of top[1] and top[2] are left for the view to fill in.
static void lay_out_info_panel(void) {
  InfoPanelLayout* p = &g_info_panel;
  memset(p, 0, sizeof *p);
  p->top[0] = rect(140, 0, 220, 15);
  p->top[1] = rect(220, 0, 0, 15);  // right edge: the view's layout
  p->top[2] = rect(0, 0, 140, 0);   // bottom: the view's layout
  p->title = rect(5, 5, 135, 20);
  p->second = rect(5, 22, 135, 37);
  // Five edges make four columns: cell c runs from col[c] to col[c + 1], so neighbours share an
  // edge. The third row spans 67 to 82, which is where the pair rows below begin; changing the row
  // height of 15 means moving those too.
  static const int col[5] = {5, 20, 35, 65, 135};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) p->grid[r][c] = rect(col[c], 37 + 15 * r, col[c + 1], 52 + 15 * r);
  p->pair_label[0] = rect(5, 82, 70, 97);
  p->pair_value = rect(70, 82, 135, 97);
  p->pair_label[1] = rect(5, 97, 70, 112);
  // The second pair row has two values side by side. They divide the value column at 103 into
  // halves of 32 and start at 71 rather than 70.
  p->pair_value_split[0] = rect(71, 97, 103, 112);
  p->pair_value_split[1] = rect(103, 97, 135, 112);
  // The two rows of three are divided differently: the first has widths 43, 43 and 44, the second
  // 50, 40 and 40. Both end at the panel's right margin of 135.
  static const int tri0[4] = {5, 48, 91, 135}, tri1[4] = {5, 55, 95, 135};
  for (int c = 0; c < 3; c++) {
    p->triple[0][c] = rect(tri0[c], 117, tri0[c + 1], 132);
    p->triple[1][c] = rect(tri1[c], 132, tri1[c + 1], 147);
  }
  p->block_head = rect(5, 150, 135, 165);
  // Eleven rows from 165 end at 330. The seven tail rows start at 333, which leaves a gap of 3,
  // and end at 438. A row added here would run into the tail unless its start moves as well.
  for (int r = 0; r < 11; r++) {
    int y = 165 + 15 * r;
    p->block_label[r] = rect(5, y, 65, y + 15);
    p->block_value[r] = rect(65, y, 135, y + 15);
  }
  for (int r = 0; r < 7; r++) {
    int y = 333 + 15 * r;
    p->tail_label[r] = rect(5, y, 65, y + 15);
    p->tail_value[r] = rect(65, y, 135, y + 15);
  }
}

// ---- step 2: [Table] directories, [DMFdata] ... [Optimize] ----

static void read_table_dirs(void) {
  // g_paths.current_dir must be filled before this runs, because it is the default of all three
  // keys. read_table_files later resolves the table names against the directories stored here.
  text_key("Table", "Target_TTLdir", g_paths.current_dir, g_paths.ttl_dir, APP_PATH_SIZE);
  text_key("Table", "Target_CTLdir", g_paths.current_dir, g_paths.ctl_dir, APP_PATH_SIZE);
  text_key("Table", "Target_MTLdir", g_paths.current_dir, g_paths.mtl_dir, APP_PATH_SIZE);
}

// Work block text "(x0,y0,z0,x1,y1,z1)": each number converted from just after "(" or ",".
static int parse_initial_size(const char* text, double mn[3], double mx[3]) {
  // The numbers are collected in v, and mn and mx are written only after all six have passed, so a
  // refused text leaves the old block in place. "(0,0,0,100,100,30)" gives the corners 0,0,0 and
  // 100,100,30.
  const char* p = strchr(text, '(');
  if (!p) return 0;
  double v[6];
  for (int i = 0; i < 6; i++) {
    if (i > 0 && !(p = strchr(p, ','))) return 0;
    v[i] = app_whole_double(p + 1);
    // Written as a negated comparison so that a NaN is refused together with numbers that are too
    // large; fabs(v) > limit would let it through.
    if (!(fabs(v[i]) <= SETTINGS_MAX_COORDINATE)) return 0;
    // Steps past the bracket or comma just used. Without it the next strchr would find the same
    // comma again and read the same number twice.
    p++;
  }
  for (int i = 0; i < 3; i++) {
    mn[i] = v[i];
    mx[i] = v[i + 3];
  }
  return 1;
}

// These two texts serve both as the default of the key and as the replacement for a refused value.
// The replacement's parse result is not looked at, so any new default must itself parse and stay
// within the coordinate limit.
static const char INITIAL_SIZE_DEFAULT[] = "(0,0,0,100,100,30)";
static const char INITIAL_SIZE2_DEFAULT[] = "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)";

// The target is written by whichever parse succeeds: the given text or, after one log line, the
// default. The block corners are therefore set on return in either case.
void app_parse_initial_size(const char* text) {
  if (parse_initial_size(text, g_work.block_min, g_work.block_max)) return;
  reject("DMFdata", "INITIAL SIZE", text, INITIAL_SIZE_DEFAULT);
  parse_initial_size(INITIAL_SIZE_DEFAULT, g_work.block_min, g_work.block_max);
}

// The first of the letters (case ignored) at or after p, or null.
static const char* find_letter(const char* p, const char* letters) {
  // letters must be given in upper case; adding 32 yields the ASCII lower-case form, so both cases
  // of the text are accepted.
  for (; *p; p++)
    for (const char* l = letters; *l; l++)
      if (*p == *l || *p == *l + 32) return p;
  return nullptr;
}

// Each axis is an anchor word followed by a size, a low margin and a high margin. In
// "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)" the L gives anchor -1 and size 100, the F gives -1
// and 200, and the B of BOTTOM gives -1 and 50. Only the first fitting letter of a word counts;
// the rest is passed over on the way to the comma.
static int parse_initial_size2(const char* text, InitialSize2* out) {
  static const char* const LETTERS[3] = {"LRC", "FBC", "BTC"};
  static const char LOW[3] = {'L', 'F', 'B'}, HIGH[3] = {'R', 'B', 'T'};
  InitialSize2 r;
  memset(&r, 0, sizeof r);
  const char* p = text;
  for (int axis = 0; axis < 3; axis++) {
    // The search goes on from the last number of the previous axis, so the axes must come in X, Y,
    // Z order. The order also settles the letter B, which is the high side of Y (BACK) but the low
    // side of Z (BOTTOM).
    if (!(p = find_letter(p, LETTERS[axis]))) return 0;
    // Clearing bit 32 folds a lower-case letter to upper case, so it can be compared with LOW and
    // HIGH. A C matches neither and gives anchor 0.
    char c = (char)(*p & ~32);
    r.anchor[axis] = c == LOW[axis] ? -1 : c == HIGH[axis] ? 1 : 0;
    double* slot[3] = {&r.size[axis], &r.low_margin[axis], &r.high_margin[axis]};
    for (double* s : slot) {
      if (!(p = strchr(p, ','))) return 0;
      p++;
      *s = app_whole_double(p);
      if (!(fabs(*s) <= SETTINGS_MAX_COORDINATE)) return 0;
    }
  }
  // Set only when all three axes have been read. The record is copied out as a whole, so out never
  // holds half of a refused text.
  r.valid = 1;
  *out = r;
  return 1;
}

void app_parse_initial_size2(const char* text) {
  if (parse_initial_size2(text, &g_settings.initial_size2)) return;
  reject("DMFdata", "INITIAL SIZE2", text, INITIAL_SIZE2_DEFAULT);
  parse_initial_size2(INITIAL_SIZE2_DEFAULT, &g_settings.initial_size2);
}

// The order within this section matters: the directory is read before the model name that is
// resolved against it, and SHARE MODE before SYNC DISPLAY, which depends on it.
static void read_dmf_data(void) {
  const char* S = "DMFdata";
  AppSettings* s = &g_settings;
  text_key(S, "Target_DMFdir", g_paths.current_dir, g_paths.dmf_dir, APP_PATH_SIZE);
  // The dialog directory is a separate copy that merely starts out the same; changing one later
  // does not change the other.
  strcpy(g_paths.model_dialog_dir, g_paths.dmf_dir);
  g_work.save_level = word(S, "SAVE_LEVEL", "1", {{"2", SAVE_ATTRS}, {"3", SAVE_LINES}}, SAVE_SHAPE);
  // One key carries two independent switches, unpacked in the next two statements. "3" keeps line
  // numbers but no backup, "2" the reverse, "4" neither, and "1" or any unlisted text keeps both.
  int data_level = word(S, "DATA_LEVEL", "1",
                        {{"2", DATA_BACKUP_ONLY}, {"3", DATA_LINES_ONLY}, {"4", DATA_NEITHER}},
                        DATA_BACKUP_AND_LINES);
  g_work.keep_line_numbers = data_level == DATA_BACKUP_AND_LINES || data_level == DATA_LINES_ONLY;
  g_work.keep_backup = data_level == DATA_BACKUP_AND_LINES || data_level == DATA_BACKUP_ONLY;
  s->stl_filter = word(S, "STL FILTER", "OFF", {{"ON", 1}}, 0);
  s->bottom_filter = word(S, "BOTTOM FILTER", "OFF", {{"ON", 1}, {"YES", 2}}, 0);
  s->stl_check = word(S, "STL CHECK", "OFF", {{"ON", 1}}, 0);
  g_work.write_int_heights = word(S, "VALUE TYPE", "REAL", {{"INT", 1}}, 0);
  char text[APP_PATH_SIZE];
  // A block from the command line replaces both size keys. initial_size2 is not written on this
  // path and keeps whatever it held before.
  if (g_block_defined) {
    memcpy(g_work.block_min, g_cmdline.block_min, sizeof g_work.block_min);
    memcpy(g_work.block_max, g_cmdline.block_max, sizeof g_work.block_max);
  } else {
    text_key(S, "INITIAL SIZE", INITIAL_SIZE_DEFAULT, text, sizeof text);
    app_parse_initial_size(text);
    text_key(S, "INITIAL SIZE2", INITIAL_SIZE2_DEFAULT, text, sizeof text);
    app_parse_initial_size2(text);
  }
  // The name comes from the first source that has one: the command line, then BASIC MODEL, then
  // BASIC DMF. The last key is read only when BASIC MODEL yields an empty text.
  char model[APP_PATH_SIZE] = "";
  if (g_model_file[0]) {
    app_settings_copy_cut(model, sizeof model, g_model_file);
  } else {
    text_key(S, "BASIC MODEL", "", model, sizeof model);
    if (!model[0]) text_key(S, "BASIC DMF", "", model, sizeof model);
  }
  // Records that a name was given, apart from what resolving it produces. The path is cleared
  // first, so it stays empty when no model was named.
  g_paths.startup_model_named = model[0] != 0;
  g_paths.startup_model_path[0] = 0;
  if (model[0]) app_resolve_data_file(g_paths.dmf_dir, model, g_paths.startup_model_path);
  g_work.share_mode = word(S, "SHARE MODE", "NO", {{"YES", 1}}, 0);
  text_key(S, "SHARE NAME", "PALDEXDMF", g_work.share_name, sizeof g_work.share_name);
  int sync_display = whole_int(S, "SYNC DISPLAY", "0");
  // Without share mode the value from the file is dropped and 0 is stored, so code that reads
  // sync_display need not test share_mode again.
  s->sync_display = g_work.share_mode ? sync_display : 0;
}

static void read_nc_and_output(void) {
  AppSettings* s = &g_settings;
  text_key("NCdata", "Target_NCdir", g_paths.current_dir, g_paths.nc_dir, APP_PATH_SIZE);
  text_key("NCdata", "Target_NCfile", "*.NC", s->nc_file_pattern, sizeof s->nc_file_pattern);
  const char* S = "OUTPUTdata";
  text_key(S, "Target_LOGdir", "", g_paths.log_dir, APP_PATH_SIZE);
  text_key(S, "Target_LENGTHdir", "", g_paths.length_dir, APP_PATH_SIZE);
  text_key(S, "Target_VERIFYdir", "", g_paths.verify_dir, APP_PATH_SIZE);
  text_key(S, "VERIFY SUFFIX", "txt", s->verify_suffix, sizeof s->verify_suffix);
  s->create_mode_length = word(S, "CREATE MODE(LENGTH)", "NEW", {{"APPEND", 1}}, 0);
  s->create_mode_verify = word(S, "CREATE MODE(VERIFY)", "NEW", {{"APPEND", 1}}, 0);
  s->naming_mode_length = word(S, "NAMING MODE(LENGTH)", "NO", {{"FIXED", 1}, {"AUTO", 2}}, 0);
  // The two naming keys treat unlisted words differently. Here anything but AUTO counts as FIXED
  // (1), even NO, whereas for LENGTH an unlisted word counts as NO (0).
  s->naming_mode_verify = word(S, "NAMING MODE(VERIFY)", "FIXED", {{"AUTO", 2}}, 1);
  s->machine_type = word(S, "MACHINE TYPE", "MC", {{"LATHE", 2}}, 1);
}

static void read_optimize(void) {
  const char* S = "Optimize";
  AppSettings* s = &g_settings;
  s->v_value = word(S, "V-VALUE", "VOLUME", {{"TORQUE", 1}}, 0);
  s->opt_cut = word(S, "OPT-CUT", "OPTIMIZE", {{"NO", 0}, {"ESCAPE", 2}}, 1);
  // A missing key reads as ESCAPE and gives 1; a text that is present but not listed gives 3. The
  // two cases are distinct, so the default text and the last argument cannot be merged.
  s->opt_aircut = word(S, "OPT-AIRCUT", "ESCAPE", {{"NO", 0}, {"ESCAPE", 1}, {"MAXOPTF", 2}}, 3);
  // BINARY-OPEN has to come before BINARY, because matching stops at the end of the table word and
  // BINARY would otherwise take both. An unlisted word gives 2.
  s->cut_data = word(S, "CUT-DATA", "NO", {{"NO", 0}, {"YES", 1}, {"BINARY-OPEN", 4}, {"BINARY", 3}}, 2);
  s->cut_data_name_mode = word(S, "CUT-DATA NAME MODE", "FIXED", {{"AUTO", 1}}, 0);
  text_key(S, "CUT-DATA SUFFIX(TXT)", "TXT", s->cut_data_suffix_txt, sizeof s->cut_data_suffix_txt);
  text_key(S, "CUT-DATA SUFFIX(BIN)", "BIN", s->cut_data_suffix_bin, sizeof s->cut_data_suffix_bin);
  // OPEN is not in the table; it reaches 2 through the fallback, as does every other unlisted
  // word.
  s->opt_nc = word(S, "OPT-NC", "OPEN", {{"NO", 0}, {"YES", 1}}, 2);
  s->opt_nc_name_mode = word(S, "OPT-NC NAME MODE", "FIXED", {{"AUTO", 1}}, 0);
  text_key(S, "OPT-NC SUFFIX", "ONC", s->opt_nc_suffix, sizeof s->opt_nc_suffix);
  s->v_approach = first_float(S, "V-APPROACH", "0.1");
  s->escape_width = first_float(S, "ESCAPE-WIDTH", "0.0");
  s->escape_height = first_float(S, "ESCAPE-HEIGHT", "3.0");
  text_key(S, "Target_OPT-NCdir", "", g_paths.opt_nc_dir, APP_PATH_SIZE);
  text_key(S, "Target_CUT-DATAdir", "", g_paths.cut_data_dir, APP_PATH_SIZE);
  s->peak_filter = word(S, "PEAK FILTER", "ON", {{"OFF", 0}}, 1);
}

// ---- step 3: [Define], display ----

static const char D[] = "Define";

// Stores the direction as a unit vector and as two angles in degrees. The vector must have a
// finite length above zero, which read_light checks first. For (1,-1,0) the unit vector is
// (0.707,-0.707,0), h is 1, acos gives 45, the negative y turns that into azimuth 315, and the
// polar angle is 90.
static void set_light(const double v[3]) {
  double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; i++) g_view.light_vector[i] = v[i] / len;
  double x = g_view.light_vector[0], y = g_view.light_vector[1];
  double h = sqrt(x * x + y * y);
  // A light along the Z axis has no azimuth, and x / h would be 0 / 0. Both angles are set to 0
  // instead.
  if (h == 0.0) {
    g_view.light_azimuth = g_view.light_polar = 0.0;
    return;
  }
  double c = x / h;
  // Rounding can bring the quotient slightly beyond 1, where acos returns NaN. The bound on h
  // before asin has the same reason.
  c = c < -1.0 ? -1.0 : c > 1.0 ? 1.0 : c;
  g_view.light_azimuth = acos(c) * DEGREES_PER_RADIAN;
  // acos covers only 0 to 180 degrees, so directions with negative y are mirrored into the other
  // half of the circle.
  if (y < 0.0) g_view.light_azimuth = 360.0 - g_view.light_azimuth;
  g_view.light_polar = asin(h > 1.0 ? 1.0 : h) * DEGREES_PER_RADIAN;
}

static void read_light(void) {
  static const char def[] = "(0.0,0.0,1.0)";
  double v[3];
  three_doubles(D, "LIGHT VECTOR", def, v);
  // A zero vector has no direction (it would give NaN shades).
  double square = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // The negated comparison also catches NaN. isfinite catches components so large that their
  // squares overflow: 1e200 squared is infinite, and dividing by that length would give a zero
  // vector.
  if (!(square > 0.0) || !isfinite(square)) {
    char text[APP_PATH_SIZE];
    // The key is read a second time because three_doubles keeps only the numbers, while the log
    // line should show the text as the user wrote it.
    app_read_ini_text(D, "LIGHT VECTOR", def, text, sizeof text);
    reject(D, "LIGHT VECTOR", text, def);
    // These are the numbers of def written out; when the default changes, both must change.
    v[0] = 0.0, v[1] = 0.0, v[2] = 1.0;
  }
  set_light(v);
}

static void read_display_keys(void) {
  AppSettings* s = &g_settings;
  read_light();
  g_view.decimation = word(D, "OPTIMIZE DRAWING", "YES", {{"YES", 1}}, 0);
  float dots = first_float(D, "OPTIMIZE DOTS", "3");
  // A cell size below 1 is raised to 1 without a log line, unlike the values that go through
  // reject.
  g_view.decimation_cell_size = dots < 1.0f ? 1.0f : dots;
  g_view.mesh = word(D, "MESH MODE", "NO", {{"YES", 1}}, 0);
  s->display_guidance = word(D, "DISPLAY GUIDANCE", "DETAIL", {{"NO", 0}, {"YES", 1}}, 2);
  char text[APP_PATH_SIZE];
  text_key(D, "TARGET AREA", "NO", text, sizeof text);
  // Anything other than NO switches the box on, and the same text is then read as its six numbers.
  // With NO the box keeps its earlier numbers.
  g_view.target_box_on = match(text, {{"NO", 0}}, 1);
  if (g_view.target_box_on) {
    int pos = 0;
    def_next_double(&pos, text, &g_view.target_box[0]);
    for (int i = 1; i < 6; i++) def_next_comma_double(&pos, text, &g_view.target_box[i]);
  }
  s->color_mode = word(D, "COLOR MODE", "TOOL-PEN", {{"TOOL-PEN", 0}}, 1);
  s->tool_top_color_mode = word(D, "TOOL-TOP COLOR MODE", "SPECIFIED", {{"PEN", 0}}, 1);
  app_read_color_keys();
}

static void read_work_keys(void) {
  AppSettings* s = &g_settings;
  s->work_margin[0] = first_float(D, "WORK MARGIN(X)", "0.0");
  s->work_margin[1] = first_float(D, "WORK MARGIN(Y)", "0.0");
  s->work_margin[2] = first_float(D, "WORK MARGIN(Z)", "0.0");
  // A start point from the command line takes the place of CONTROL POINT. Either way the result
  // lands in control_point, which app_read_settings_file hands to the interpreter at the end.
  if (g_start_given) memcpy(s->control_point, g_cmdline.start_point, sizeof s->control_point);
  else three_doubles(D, "CONTROL POINT", "(0.0,0.0,0.0)", s->control_point);
  s->new_control_point_d = word(D, "NEW CONTROL POINTD", "BOX-TOP", {{"BOX-TOP", 0}, {"CURRENT", 1}, {"SPECIFY", 2}}, 0);
  s->new_control_point = word(D, "NEW CONTROL POINT", "BOX-TOP", {{"BOX-TOP", 0}, {"CURRENT", 1}, {"SPECIFY", 2}}, 0);
  three_doubles(D, "SPECIFIED POINTD", "(0.0,0.0,100.0)", s->specified_point_d);
  three_doubles(D, "SPECIFIED POINT", "(0.0,0.0,100.0)", s->specified_point);
  // BOTTOM is not listed; it gets 0 through the fallback, the same as any unknown word.
  s->tool_base_point = word(D, "TOOL BASE POINT", "BOTTOM",
                            {{"BALL-CENTER", 1}, {"F-CENTER", 2}, {"R-HEIGHT", 3}, {"LENGTH-TOP", 4}, {"ARBOR-TOP", 5}}, 0);
}

// Keeps cell_area equal to the square of the pitch, so code in this file changes the pitch through
// here. A pitch of 0.5 gives a cell area of 0.25.
static void set_pitch(double p) {
  g_work.pitch = g_work.requested_pitch = p;
  g_work.cell_area = p * p;
}

// False for zero, negative numbers and NaN; the largest pitch itself is still accepted.
static int usable_pitch(double p) { return p > 0.0 && p <= SETTINGS_MAX_PITCH; }

// MINIMUM PITCH(WORK) bounds the automatic pitch from below; a value that is not positive
// bounds nothing and is kept, one beyond the largest pitch is refused.
static void read_minimum_pitch(void) {
  char text[APP_PATH_SIZE];
  text_key(D, "MINIMUM PITCH(WORK)", "0.001", text, sizeof text);
  double m = app_whole_double(text);
  if (m > SETTINGS_MAX_PITCH) {
    reject(D, "MINIMUM PITCH(WORK)", text, "0.001");
    m = 0.001;
  }
  g_work.minimum_pitch = m;
}

// PITCH(WORK): AUTO with a cell limit, or the grid pitch itself.
static void read_pitch(void) {
  // The grid pitch must be settled before PITCH(MOVE), because an AUTO move pitch is a multiple of
  // it. With PITCH(WORK) 0.5 and PITCH(MOVE) AUTO2, the move pitch becomes 2 * 0.5 = 1.0.
  char text[APP_PATH_SIZE];
  read_minimum_pitch();
  // A pitch from the command line is stored without the range test made below, and auto_pitch is
  // not written on this path.
  if (g_cmdline.pitch_given) {
    set_pitch(g_cmdline.pitch);
  } else {
    text_key(D, "PITCH(WORK)", "1.0", text, sizeof text);
    if (strncasecmp(text, "AUTO", 4) == 0) {
      // AUTO names no pitch, so 1.0 stands in for it and the pitch and cell area hold usable
      // numbers. Code that needs to know the pitch was left open must look at auto_pitch.
      set_pitch(1.0);
      g_work.auto_pitch = 1;
      int limit = app_whole_int(text + 4);
      if (limit < 0) reject(D, "PITCH(WORK)", text, "AUTO20000");
      // The limit follows the word directly: "AUTO50000" gives 50000 cells. A limit of 0 takes the
      // default silently, a negative one takes it with a log line. The number in that log text is
      // written by hand and must follow WORK_DEFAULT_CELL_LIMIT.
      g_work.auto_cell_limit = limit > 0 ? limit : WORK_DEFAULT_CELL_LIMIT;
    } else {
      g_work.auto_pitch = 0;
      double p = app_whole_double(text);
      if (!usable_pitch(p)) {
        reject(D, "PITCH(WORK)", text, "1.0");
        p = 1.0;
      }
      set_pitch(p);
    }
  }
  if (g_cmdline.move_pitch_given) {
    g_work.move_pitch = g_cmdline.move_pitch;
    return;
  }
  text_key(D, "PITCH(MOVE)", "1.0", text, sizeof text);
  if (strncasecmp(text, "AUTO", 4) == 0) {
    g_work.auto_move_pitch = 1;
    double ratio = app_whole_double(text + 4);
    if (ratio < 0.0 || ratio > SETTINGS_MAX_PITCH) reject(D, "PITCH(MOVE)", text, "AUTO1.0");
    // A ratio of 0 becomes 1.0 without a log line; negative ratios and those above the limit
    // become 1.0 too, but are logged. The ratio is kept beside the product, so the move pitch can
    // be worked out again for another grid pitch.
    g_work.move_pitch_ratio = usable_pitch(ratio) ? ratio : 1.0;
    g_work.move_pitch = g_work.move_pitch_ratio * g_work.pitch;
    return;
  }
  g_work.auto_move_pitch = 0;
  double m = app_whole_double(text);
  if (!usable_pitch(m)) {
    reject(D, "PITCH(MOVE)", text, "1.0");
    m = 1.0;
  }
  g_work.move_pitch = m;
}

// Sizes go through whole_float, so one that does not fit a float falls back to its default with a
// log line. Pen numbers are plain integers and are stored as read.
static void read_hand_tools(void) {
  HandToolParams* h = &g_settings.hand_tool;
  h->welding_height = whole_float(D, "WELDING(HEIGHT)", "0.5");
  h->welding_width = whole_float(D, "WELDING(WIDTH)", "5.0");
  h->welding_pen = whole_int(D, "WELDING(PEN)", "0");
  h->grinder_depth = whole_float(D, "GRINDER(DEPTH)", "1.0");
  h->grinder_width = whole_float(D, "GRINDER(WIDTH)", "3.0");
  h->grinder_pen = whole_int(D, "GRINDER(PEN)", "0");
  h->paper_depth = whole_float(D, "PAPER(DEPTH)", "0.1");
  h->paper_width = whole_float(D, "PAPER(WIDTH)", "1.0");
  h->paper_pen = whole_int(D, "PAPER(PEN)", "0");
  h->brush_width = whole_float(D, "BRUSH(WIDTH)", "1.0");
  h->hera_width = whole_float(D, "HERA(WIDTH)", "1.0");
}

// ---- step 3: [Define], checks ----

// The spindle range is searched from the value's fourth character on: the first number, then
// the first number after the next comma; both must be there.
static void read_spindle_range(const char* text) {
  // The range is cleared first and written only when both numbers were found, so a partial text
  // leaves range_given at 0. "YES 100,8000" is searched from the character after YES and gives 100
  // and 8000; a bare "YES" is too short and gives no range.
  CheckSettings* c = &g_checks;
  c->spindle_min = c->spindle_max = 0.0;
  c->range_given = 0;
  if (strlen(text) <= 3) return;
  const char* p = text + 3;
  while (*p && !def_is_number_char((unsigned char)*p)) p++;
  if (!*p) return;
  double mn, mx;
  // Goes into a local, because the second number may still be missing; the shared fields are not
  // touched until both are known.
  app_read_decimal(p, app_text_end(p), &mn);
  const char* comma = strchr(p, ',');
  if (!comma) return;
  const char* q = comma + 1;
  while (*q && !def_is_number_char((unsigned char)*q)) q++;
  if (!*q) return;
  app_read_decimal(q, app_text_end(q), &mx);
  c->spindle_min = mn;
  c->spindle_max = mx;
  c->range_given = 1;
}

static void read_clearance(const char* key, int* mode, double* value) {
  char text[APP_PATH_SIZE];
  text_key(D, key, "NO", text, sizeof text);
  *mode = match(text, {{"NO", CLEARANCE_NONE}, {"YES", CLEARANCE_DEFAULT}}, CLEARANCE_GIVEN);
  *value = *mode == CLEARANCE_GIVEN ? app_whole_double(text) : 0.0;
}

static void read_check_keys(void) {
  CheckSettings* c = &g_checks;
  AppSettings* s = &g_settings;
  // INTERFERENCE sets two checks at once, with its code as the index into the two tables below.
  // TOOL (1) stops on rapid moves and only computes the arbor, ARBOR (2) does the arbor alone,
  // STOP (3) pauses on rapid moves and stops on the arbor, and YES or an unlisted word (4) stops
  // on both. A new word needs an entry in both tables.
  int both = word(D, "INTERFERENCE", "YES", {{"NO", 0}, {"TOOL", 1}, {"ARBOR", 2}, {"STOP", 3}}, 4);
  static const int RAPID[5] = {RAPID_CHECK_OFF, RAPID_CHECK_STOP, RAPID_CHECK_OFF, RAPID_CHECK_PAUSE, RAPID_CHECK_STOP};
  static const int ARBOR[5] = {ARBOR_CHECK_COMPUTE, ARBOR_CHECK_COMPUTE, ARBOR_CHECK_STOP, ARBOR_CHECK_STOP, ARBOR_CHECK_STOP};
  c->rapid_mode = RAPID[both];
  c->arbor_mode = ARBOR[both];
  s->length_type = word(D, "LENGTH TYPE", "TYPE1", {{"TYPE2", 2}, {"TYPE3", 3}, {"TYPE4", 4}}, 1);
  // The more specific key comes second and overrides the arbor half of INTERFERENCE. Its default
  // NG matches no row on purpose, so a missing key falls through to the mode already set. Note the
  // words: STOP selects the pause mode and YES the stop mode.
  c->arbor_mode = word(D, "ARBOR CHECK", "NG",
                       {{"NO", ARBOR_CHECK_OFF}, {"OUTPUT", ARBOR_CHECK_COMPUTE}, {"CUT", ARBOR_CHECK_CUT},
                             {"YES", ARBOR_CHECK_STOP}, {"STOP", ARBOR_CHECK_PAUSE}},
                       c->arbor_mode);
  // YES is not listed and selects the stop mode through the fallback, as any other unknown word
  // does. The same holds for CHIP-W CHECK.
  c->length_mode = word(D, "HEIGHT CHECK", "NO",
                        {{"NO", LIMIT_CHECK_OFF}, {"OUTPUT", LIMIT_CHECK_COMPUTE}, {"STOP", LIMIT_CHECK_PAUSE}},
                        LIMIT_CHECK_STOP);
  c->tip_width_mode = word(D, "CHIP-W CHECK", "NO",
                           {{"NO", LIMIT_CHECK_OFF}, {"OUTPUT", LIMIT_CHECK_COMPUTE}, {"STOP", LIMIT_CHECK_PAUSE}},
                           LIMIT_CHECK_STOP);
  char text[APP_PATH_SIZE];
  text_key(D, "SPINDLE CHECK", "NO", text, sizeof text);
  c->spindle_mode = match(text, {{"NO", SPINDLE_CHECK_OFF}, {"STOP", SPINDLE_CHECK_PAUSE}}, SPINDLE_CHECK_STOP);
  c->spindle_min = c->spindle_max = 0.0;
  c->range_given = 0;
  if (c->spindle_mode != SPINDLE_CHECK_OFF) read_spindle_range(text);
  // A summary of the five modes above, so it has to be worked out after the last of them is final.
  // A later change to any mode must refresh it.
  c->any_pause = c->rapid_mode == RAPID_CHECK_PAUSE || c->arbor_mode == ARBOR_CHECK_PAUSE ||
                 c->length_mode == LIMIT_CHECK_PAUSE || c->tip_width_mode == LIMIT_CHECK_PAUSE ||
                 c->spindle_mode == SPINDLE_CHECK_PAUSE;
  text_key(D, "RAPID FEEDRATE", "999999999.0", text, sizeof text);
  // NO means no limit and gives the same number as a missing key.
  s->rapid_feedrate = match(text, {{"NO", 1}}, 0) ? 999999999.0 : app_whole_double(text);
  read_clearance("TOOL CLEARANCE", &s->tool_clearance_mode, &s->tool_clearance);
  read_clearance("ARBOR CLEARANCE", &s->arbor_clearance_mode, &s->arbor_clearance);
}

static void read_path_and_run_keys(void) {
  AppSettings* s = &g_settings;
  s->path_start = word(D, "PATH(START)", "NO", {{"YES", 1}}, 0);
  s->path_result = word(D, "PATH(RESULT)", "YES", {{"YES", 1}}, 0);
  s->tool_display = word(D, "TOOL DISPLAY", "ON", {{"OFF", 0}}, 1);
  s->construction_point = word(D, "CONSTRUCTION POINT", "OFF", {{"ON", 1}}, 0);
  s->boundary_box = word(D, "BOUNDARY BOX", "ON", {{"OFF", 0}}, 1);
  s->basic_axis = word(D, "BASIC AXIS", "YES", {{"NO", 0}, {"ON", 1}, {"OFF", 0}}, 1);
  s->progress_bar = word(D, "PROGRESS BAR", "YES", {{"NO", 0}, {"ON", 1}, {"OFF", 0}}, 1);
  text_key(D, "PROGRESS NAME", "", s->progress_name, sizeof s->progress_name);
  s->update = word(D, "UPDATE", "NO", {{"YES", 1}, {"FULL", 1}}, 0);
  s->sound = word(D, "SOUND", "OFF", {{"OFF", 0}}, 1);
  s->ignore_g00 = word(D, "IGNORE G00", "NO", {{"YES", 1}}, 0);
  // Read here, ahead of the other difference keys, because read_difference_keys carries this value
  // over when the command line supplies the rest.
  s->difference.always = word(D, "DIFFERENCE MODE", "TMP", {{"ALWAYS", 1}, {"TMP", 0}}, 0);
}

// A pool size: NO or OFF 0, ON or YES the processor count (at least 1), else the whole text.
// A negative count, or more threads than one wait can cover, keeps the default (no pool).
static int read_pool_size(const char* key, const char* def) {
  char text[APP_PATH_SIZE];
  text_key(D, key, def, text, sizeof text);
  // The negative codes are markers, not sizes: -1 asks for the processor count and -2 says the
  // text is none of the words and must be read as a number. "4" matches nothing, becomes -2 and is
  // then read as 4.
  int n = match(text, {{"NO", 0}, {"OFF", 0}, {"ON", -1}, {"YES", -1}}, -2);
  if (n == -1) return g_processor_count > 1 ? g_processor_count : 1;
  if (n == 0) return 0;
  n = app_whole_int(text);
  if (n < 0 || n > APP_MAX_POOL_THREADS) {
    reject(D, key, text, "NO");
    return 0;
  }
  return n;
}

static void read_pool_keys(void) {
  AppSettings* s = &g_settings;
  s->cut_slices = read_pool_size("threadnc", "NO");
  // One worker fewer than slices: 4 slices give 3 workers, while 0 and 1 slices both give none.
  s->cut_workers = s->cut_slices > 0 ? s->cut_slices - 1 : 0;
  // Only one of the two keys is looked at, depending on the build, and their defaults are
  // opposite: without a key a 64-bit build uses the processor count, another build uses no pool.
  if (g_build_bits != 64) s->offset_bands = read_pool_size("threadno", "NO");
  else s->offset_bands = read_pool_size("MULTI THREAD", "YES");
}

static void read_difference_keys(void) {
  DifferenceKeys* d = &g_settings.difference;
  if (g_difference_op) {
    // The command line's record replaces the whole structure, so the DIFFERENCE MODE value read
    // earlier is put aside and restored. None of the keys below is read in this case.
    int always = d->always;
    *d = g_cmdline.difference;
    d->always = always;
    return;
  }
  d->area = word(D, "DIFFERENCE AREA", "PLUS", {{"MINUS", -1}}, 1);
  d->margin = whole_double(D, "DIFFERENCE MARGIN", "0.01");
  d->along_normal = word(D, "DIFFERENCE DIRECTION", "HEIGHT", {{"NORMAL", 1}}, 0);
  char text[APP_PATH_SIZE];
  text_key(D, "DIFFERENCE COLOR", "PENKI", text, sizeof text);
  // PENKI must stand before PEN, which is its beginning; in the other order the default PENKI
  // would be taken for a pen number.
  d->use_pen = match(text, {{"PENKI", 0}, {"PEN", 1}}, 0);
  d->pen = 1;
  if (d->use_pen) {
    // The digits follow the three letters of PEN, so "PEN5" gives 5. A number outside 1 to 7
    // becomes pen 1 without a log line.
    int pen = app_whole_int(text + 3);
    d->pen = pen >= 1 && pen <= 7 ? pen : 1;
  }
  // The stored flag is the opposite of the key: YES to keeping the same colour gives 0, and NO or
  // any other word gives 1.
  d->unmark_same = word(D, "DIFFERENCE KEEP SAME COLOR", "NO", {{"YES", 0}}, 1);
  d->spread = whole_double(D, "DIFFERENCE OFFSET", "0.0");
}

static void read_define_first_part(void) {
  AppSettings* s = &g_settings;
  read_display_keys();
  read_work_keys();
  read_pitch();
  read_hand_tools();
  read_check_keys();
  read_path_and_run_keys();
  read_pool_keys();
  s->volume_unit = word(D, "VOLUME UNIT", "mm3", {{"m3", 1}}, 0);
  s->offset_value = g_offset_op ? g_cmdline.offset_value : whole_float(D, "OFFSET VALUE", "5.0");
  s->stop_key = word(D, "STOP KEY", "CTRL", {{"SPACE", 32}, {"PAUSE", 19}}, 17);
  s->escape_key = word(D, "ESCAPE KEY", "ESC", {{"BREAK", 3}, {"PAUSE", 19}}, 27);
  g_view.perspective = word(D, "PERSPECTIVE", "ON", {{"OFF", 0}}, 1);
  g_discoloration_band.on = word(D, "DISCOLORATION MODE", "OFF", {{"ON", 1}}, 0);
  g_discoloration_band.upper = whole_float(D, "DISCOLORATION UPPER LEVEL", "0.0");
  g_discoloration_band.lower = whole_float(D, "DISCOLORATION LOWER LEVEL", "0.0");
  read_difference_keys();
  s->ime_version = word(D, "IME VERSION", "NEW", {{"OLD", 0}}, 1);
}

// ---- step 4: [Table] files ----

// The resolved path becomes the definition file's path (g_def_files).
static void read_table_file(const char* key, const char* def, const char* given, const char* dir, int which) {
  // A name from the command line is resolved against the same directory as one from the file, so
  // both forms end as a path of the same kind. The key is not read when a name was given.
  char name[APP_PATH_SIZE], path[APP_PATH_SIZE];
  if (given[0]) app_settings_copy_cut(name, sizeof name, given);
  else text_key("Table", key, def, name, sizeof name);
  app_resolve_data_file(dir, name, path);
  def_set_file_path(which, path);
}

static void read_table_files(void) {
  read_table_file("TOOL_TABLE", "atc.ttl", g_cmdline.tool_file, g_paths.ttl_dir, DEF_FILE_TTL);
  read_table_file("CONTROLLER_TABLE", "zezuv.ctl", g_cmdline.controller_file, g_paths.ctl_dir, DEF_FILE_CTL);
  read_table_file("MACHINE_TABLE", "zivar.mtl", g_cmdline.machine_file, g_paths.mtl_dir, DEF_FILE_MTL);
}

// ---- step 5: [ExecEditor], [ExecSelf] ----

static void read_exec_keys(void) {
  const char* S = "ExecEditor";
  AppSettings* s = &g_settings;
  text_key(S, "EXEC_PROGRAM", "notepad", s->exec_program, sizeof s->exec_program);
  text_key(S, "EXEC_OPTION", "%1", s->exec_option, sizeof s->exec_option);
  // An editor plug-in may rewrite both texts in place; offering the program makes it the editor.
  const PluginEditorSlot* editor = &g_plugins.editor;
  // The plug-in receives the buffer without its size, so app_plugin_text_end is called with the
  // size straight afterwards, before anything else reads the text. The same pair of steps follows
  // for the option text.
  if (editor->handle && editor->fn.exec_program) {
    editor->fn.exec_program(s->exec_program);
    app_plugin_text_end(s->exec_program, sizeof s->exec_program);
    s->editor_kind = EDITOR_KIND_PLUGIN;
  }
  if (editor->handle && editor->fn.exec_option) {
    editor->fn.exec_option(s->exec_option);
    app_plugin_text_end(s->exec_option, sizeof s->exec_option);
  }
  s->exec_macro_no = whole_int(S, "EXEC_MACRO_NO", "-1");
  text_key(S, "EXEC_MACRO_NAME", "PALDEXJUMP.MAC", s->exec_macro_name, sizeof s->exec_macro_name);
  s->select_open = word(S, "SELECT OPEN", "NO", {{"YES", 1}}, 0);
  s->close_end = word(S, "CLOSE END", "NO", {{"YES", 1}}, 0);
  // Points at the text after the plug-in has had its turn, so the editors below that have no key
  // of their own default to the rewritten program. Moving this block above the plug-in calls would
  // give them the old one.
  const char* prog = s->exec_program;
  text_key(S, "EXEC_TTL_EDITOR", prog, s->exec_ttl_editor, sizeof s->exec_ttl_editor);
  text_key(S, "EXEC_CTL_EDITOR", prog, s->exec_ctl_editor, sizeof s->exec_ctl_editor);
  text_key(S, "EXEC_MTL_EDITOR", prog, s->exec_mtl_editor, sizeof s->exec_mtl_editor);
  text_key(S, "EXEC_INI_EDITOR", prog, s->exec_ini_editor, sizeof s->exec_ini_editor);
  text_key(S, "EXEC_DEF_EDITOR", prog, s->exec_def_editor, sizeof s->exec_def_editor);
  text_key(S, "EXEC_MON_EDITOR", prog, s->exec_mon_editor, sizeof s->exec_mon_editor);
  text_key("ExecSelf", "EXEC_OPTION", "/X2 sample.nc", s->self_exec_option, sizeof s->self_exec_option);
}

// ---- step 6: late [Define] keys ----

static void read_define_late_part(void) {
  AppSettings* s = &g_settings;
  // The current and the reset angle start out equal, so a reset returns the view to the angles
  // from the settings file.
  g_view.azimuth = g_view.reset_azimuth = whole_float(D, "ANGLE-A", "315.0");
  g_view.elevation = g_view.reset_elevation = whole_float(D, "ANGLE-B", "45.0");
  s->expand_rate = whole_double(D, "EXPAND RATE", "5.0");
  int tools = whole_int(D, "MAX MAGAZINE", "200");
  if (tools <= 0) {  // slot 0 is always used: the table needs at least one tool slot above it
    reject_number(D, "MAX MAGAZINE", tools, "200");
    tools = 200;
  }
  // A table size that cannot be allocated falls back to 200 slots. When 200 itself was asked for,
  // there is no second try, as it would only repeat the same request.
  if (def_alloc_tool_table(tools) != DEF_DONE && tools != 200) {
    reject_number(D, "MAX MAGAZINE", tools, "200 (no memory for that many tools)");
    tools = 200;
    (void)def_alloc_tool_table(tools);  // refused too: the table held before is kept
  }
  int thin = whole_int(D, "THIN COUNT", "5");
  if (thin < 2) {  // thinning keeps every n-th cell: 1 keeps all, 0 divides by zero
    reject_number(D, "THIN COUNT", thin, "5");
    thin = 5;
  }
  s->thin.factor = thin;
  s->thin.add_x_edge = word(D, "THIN X-EDGE", "ADD", {{"ADD", 1}}, 0);
  s->thin.add_y_edge = word(D, "THIN Y-EDGE", "ADD", {{"ADD", 1}}, 0);
}

// ---- step 7: [Mouse], [Save], [Sync] ----

static uint8_t to_byte(long long v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); }

static void read_mouse_save_sync(void) {
  AppSettings* s = &g_settings;
  // Selects both the default text and the fallback code, so a missing key and an unknown word
  // agree: 1 (button down) on the old system, 0 (click) elsewhere.
  int old_system = g_os_code == 1;
  s->move_switch = word("Mouse", "MOVE SWITCH", old_system ? "RBUTTONDOWN" : "RBUTTONCLICK",
                        {{"RBUTTONDOWN", 1}, {"RBUTTONCLICK", 0}}, old_system);
  s->wheel_zoom = word("Mouse", "WHEEL ZOOM", "NO", {{"REVERSE", 1}}, 0);

  const char* path = g_paths.settings_path;
  SaveSettings* v = &s->save;
  v->display = app_profile_read_int("Save", "DISPLAY", 0, path);
  v->work_color = app_profile_read_int("Save", "WORK COLOR", 0, path);
  v->tool_color = app_profile_read_int("Save", "TOOL COLOR", 0, path);
  v->line_color = app_profile_read_int("Save", "LINE COLOR", 0, path);
  v->background = app_profile_read_int("Save", "BACKGROUND", 0, path);
  // The command line replaces position and size together; the four placement keys are then not
  // read at all.
  if (g_window_rect_given) {
    v->x = g_cmdline.window_x;
    v->y = g_cmdline.window_y;
    v->height = g_cmdline.window_height;
    v->wide = g_cmdline.window_wide;
  } else {
    // -1 marks a value that was never saved; app_saved_placement_usable tests for it.
    v->x = app_profile_read_int("Save", "X", -1, path);
    v->y = app_profile_read_int("Save", "Y", -1, path);
    v->height = app_profile_read_int("Save", "HEIGHT", -1, path);
    v->wide = app_profile_read_int("Save", "WIDE", -1, path);
  }
  v->show = app_profile_read_int("Save", "SHOW", 1, path);
  v->view_p = app_profile_read_int("Save", "VIEW_P", 0, path);
  v->view_t = app_profile_read_int("Save", "VIEW_T", 0, path);

  g_sync_mode = (uint8_t)word("Sync", "SYNC MODE", "NO", {{"SYNC", SYNC_MODE_STATES}, {"MAPFILE", SYNC_MODE_MAPFILE}}, SYNC_MODE_OFF);
  text_key("Sync", "SHARE NAME", "PALDEXSYNC", g_sync_share_name, sizeof g_sync_share_name);
  // Counts above a byte are held as 255, so that the start-up check sees them as out of range
  // instead of a wrapped small count.
  g_sync_total = to_byte(whole_int("Sync", "SYNC TOTAL", "0"));
  // The file counts copies from 1; the subtraction is made in 64 bits, since the whole text
  // may be the smallest int.
  // A number below 1 (the default) takes slot 0, the same slot as 1.
  long long no = whole_int("Sync", "SYNC NO", "0");
  // Number 1 gives slot 0 and number 3 slot 2. Number 300 gives 299, which is held at 255.
  g_sync_slot = no < 1 ? 0 : to_byte(no - 1);
}

// ---- steps 8 and 9 ----

static void apply_color_scheme_request(void) {
  if (!g_cmdline.color_scheme_file[0]) return;
  char path[APP_PATH_SIZE];
  // A name that contains a separator is used as it stands; a bare file name is taken from the
  // current directory.
  if (app_settings_has_separator(g_cmdline.color_scheme_file)) app_settings_copy_cut(path, sizeof path, g_cmdline.color_scheme_file);
  else app_join_path(g_paths.current_dir, g_cmdline.color_scheme_file, path);
  // The edited colours are copied to the ones in use only when the scheme was loaded, so a failed
  // load leaves the colours from the settings file.
  if (app_load_color_scheme(path)) ui_copy_colors_from_edit();
  // Clears the request, so reading the settings again does not apply the scheme a second time.
  g_cmdline.color_scheme_file[0] = 0;
}

// Overwrites four values whatever the file said, so it has to run after the steps that read them
// and before app_apply_settings.
static void apply_batch_overrides(void) {
  if (!g_batch_mode) return;
  g_settings.progress_bar = 1;
  g_settings.save.view_t = 0;
  g_settings.tool_display = 0;
  g_settings.path_result = 0;
}

// Needs g_paths.settings_path to be set, since the reads above go through it; app_load_settings
// locates the file first for that reason. Another caller must make sure the path is known.
void app_read_settings_file(void) {
  lay_out_info_panel();
  // A starting value only; the PERSPECTIVE key read in step 3 replaces it.
  g_view.perspective = 1;
  read_table_dirs();
  read_dmf_data();
  read_nc_and_output();
  read_optimize();
  read_define_first_part();
  read_table_files();
  read_exec_keys();
  read_define_late_part();
  read_mouse_save_sync();
  apply_color_scheme_request();
  apply_batch_overrides();
  // Runs after the colour scheme and the batch overrides, so that it works from the final values
  // and not from those in the file.
  app_apply_settings();
  nc_set_tool_position(g_settings.control_point);  // CONTROL POINT, or the command line's start
}

void app_load_settings(void) {
  app_locate_settings_file();
  app_read_settings_file();
}

// One missing value makes the whole placement unusable, so position and size are never mixed from
// two sources. Because -1 is the mark for missing, a window saved at exactly -1 also counts as not
// saved.
int app_saved_placement_usable(const SaveSettings* save) {
  if (save->x == -1 || save->y == -1 || save->wide == -1 || save->height == -1) return 0;
  return save->wide >= APP_MIN_WINDOW_WIDTH && save->height >= APP_MIN_WINDOW_HEIGHT;
}
