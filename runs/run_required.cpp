// run_required.cpp - the required-value file ("length.txt", "height.txt", "chip-w.txt", their
// Japanese names, or the NC path with "_length.txt").
//
// Line: head ("T%02d:" or "TMP:" and the kind name), protrusion and neck part, blade length,
// tip part, stop reason; the values accumulate in the active tool from one line to the next.
#include "runs/run_required.h"

#include <cstring>

#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "runs/opt_output.h"
#include "runs/run.h"
#include "runs/run_checks.h"
#include "shell/files.h"
#include "shell/message_file.h"

// Turns the minimum tool dimensions gathered in g_active_tool.required into text lines, with one
// output file open at a time. Opening commits a leftover file, builds the path, writes the NC path
// as first line and clears the values. Writing then adds a line only if the file is open, a check
// computes and g_run.tool_moved is set, and clears again so that the next tool starts from zero.
// Closing commits the file and can show it.
RequiredValueFile g_required_file;

enum { NAMING_NO = 0, NAMING_FIXED = 1, NAMING_AUTO = 2 };

int run_required_values_wanted(void) {
  return g_checks.arbor_mode == ARBOR_CHECK_COMPUTE || g_checks.length_mode == LIMIT_CHECK_COMPUTE ||
         g_checks.tip_width_mode == LIMIT_CHECK_COMPUTE;
}

// Joins a and b only if both and the terminator fit: a size of 256 takes 255 characters. Otherwise
// out stays untouched and the result is 0.
static int copy_bounded(char* out, int size, const char* a, const char* b) {
  size_t na = strlen(a), nb = strlen(b);
  if (na + nb + 1 > (size_t)size) return 0;
  memcpy(out, a, na);
  memcpy(out + na, b, nb + 1);
  return 1;
}

// The first computing check names the file, so with arbor and tip width both computing, the tip
// values also go into the arbor file.
static const char* fixed_name(void) {
  const CheckSettings* c = &g_checks;
  int e = g_english_ui;
  if (c->arbor_mode == ARBOR_CHECK_COMPUTE) return e ? "length.txt" : "突出し長.txt";
  if (c->length_mode == LIMIT_CHECK_COMPUTE) return e ? "height.txt" : "有効刃長.txt";
  return e ? "chip-w.txt" : "チップ幅.txt";
}

int run_required_value_path(const char* nc_path, char* out, int size) {
  const RunSettings* s = &g_run_settings;
  if (s->naming_mode_length == NAMING_AUTO) {
    char stem[256];
    size_t n = strlen(nc_path);
    if (n >= sizeof stem) return 0;
    memcpy(stem, nc_path, n + 1);
    // Cuts the extension by scanning backwards, stopping at a separator so that a dot in a folder
    // name is left alone: "a.b\part.nc" gives "a.b\part_length.txt", "a.b\part" gives the same.
    for (size_t i = n; i-- > 0;) {
      if (stem[i] == '\\' || stem[i] == '/') break;
      if (stem[i] == '.') {
        stem[i] = 0;
        break;
      }
    }
    return copy_bounded(out, size, stem, "_length.txt");
  }
  const char* name = s->naming_mode_length == NAMING_FIXED ? "length.txt" : fixed_name();
  const char* dir = s->length_dir;
  size_t nd = strlen(dir);
  if (nd == 0) return copy_bounded(out, size, "", name);
  char head[256];
  // The 2 covers a separator that may be added and the terminator.
  if (nd + 2 > sizeof head) return 0;
  memcpy(head, dir, nd + 1);
  if (dir[nd - 1] != '\\' && dir[nd - 1] != '/') head[nd] = '\\', head[nd + 1] = 0;
  return copy_bounded(out, size, head, name);
}

// tool_moved is reset with the values, so no further line appears until the tool moves again.
static void clear_values(void) {
  memset(&g_active_tool.required, 0, sizeof g_active_tool.required);
  g_run.tool_moved = 0;
}

void run_open_required_value_file(void) {
  if (g_run.mode >= RUN_TOOL_TIP_PATH) return;
  RequiredValueFile* r = &g_required_file;
  run_commit_output_file(&r->output);
  // If the path does not fit or the open fails, the run goes on without a header line, and the
  // values are still cleared below.
  if (run_required_value_path(g_nc_path, r->path, sizeof r->path)) {
    // The fixed names are the program's own (Japanese with the Japanese interface); AUTO names
    // are the NC file's.
    FILE* f = g_run_settings.naming_mode_length == NAMING_AUTO
                  ? app_open_output_file(&r->output, g_run_settings.create_mode_length, r->path, g_run_settings.length_dir, 0)
                  : app_open_program_named_output(&r->output, g_run_settings.create_mode_length, r->path,
                                                  g_run_settings.length_dir, 0);
    if (f) fprintf(f, "%s\n", g_nc_path);
  }
  clear_values();
}

static void write_protrusion(FILE* f, int e) {
  const ActiveTool* t = &g_active_tool;
  const CutRequiredValues* v = &t->required;
  double protrusion = v->required_protrusion;
  int mode = t->length.mode;
  if (t->arbor.defined || t->attachment_on) {
    int type = g_run_settings.length_type;
    double neck = v->required_neck_height;
    // The protrusion is raised to what the neck needs. With type 1, LENGTH_STEP2, neck_length 30,
    // required neck 25 and protrusion 50, the floor is 55 and the line shows 56.000.
    double floor = protrusion;
    if (type == 1 && mode == LENGTH_STEP2) floor = (double)t->length.neck_length + neck;
    else if (type == 1 && mode == LENGTH_STEP3) floor = neck + t->neck_top_z;
    else if (type == 4 && (mode == LENGTH_STEP2 || mode == LENGTH_STEP3)) floor = neck;
    if (protrusion < floor) protrusion = floor;
    // The 1.0 is added only in the printed text; the stored value keeps the bare requirement.
    fprintf(f, e ? ":Length=%8.3f" : ":突出=%8.3f以上", protrusion + 1.0);
  } else {
    fputs(e ? ":ARBOR not defined " : ":ARBOR未定義（算出不能） ", f);
  }
  if (mode < LENGTH_STEP2) return;
  // A negative taper length means that no taper length will do, so NG is printed in place of a
  // number.
  if (v->required_taper_length < 0.0)
    fprintf(f, e ? ":Lu=%7.3f or Lt= NG" : ":首下=%7.3f or Lt= NG", v->required_neck_height + 1.0);
  else
    fprintf(f, e ? ":Lu=%7.3f or Lt=%7.3f" : ":首下=%7.3f or Lt=%7.3f以上",
            v->required_neck_height + 1.0, v->required_taper_length + 1.0);
}

// Unlike the lengths, these values are printed without the added 1.0.
static void write_tip(FILE* f, int e) {
  const ActiveTool* t = &g_active_tool;
  if (t->tool.kind == TOOL_KIND_VERTICAL)
    fprintf(f, e ? ":TipW=%8.3f" : ":チップ幅=%8.3f以上", t->required.required_tip_width);
  else if (t->tool.kind == TOOL_KIND_RADIUS)
    fprintf(f, e ? ":CenterH=%8.3f" : ":中心高さ=%8.3f以上", t->required.required_centre_height);
  else
    fputs(e ? ":NOT VERTICAL " : ":NOT VERTICAL（算出不能）", f);
}

// The order decides: an operator's abort hides any code, and the specific codes come before the
// last test, which takes whatever positive code remains. Otherwise the line gets no suffix.
static const char* stop_reason(int aborted, int code, int e) {
  if (aborted) return e ? " *Warning*STOP(Operation)" : " *警告*中断(操作)";
  if (code == RUN_ERROR_OVER_LOAD) return e ? " *Warning*STOP(Over Load)" : " *警告*中断(過負荷)";
  if (code > RUN_ERROR_NC_BASE) return e ? " *Warning*STOP(NC Error)" : " *警告*中断(NCエラー)";
  if (code > 0) return e ? " *Warning*STOP(Interference etc)" : " *警告*中断(干渉など)";
  return "";
}

void run_write_required_value_line(int aborted, int error_code) {
  FILE* f = g_required_file.output.f;
  if (!f || !run_required_values_wanted() || g_run.mode >= RUN_TOOL_TIP_PATH || !g_run.tool_moved) return;
  int e = g_english_ui;
  char name[128];
  def_tool_kind_name(&g_active_tool.tool, name, sizeof name);
  // A name given to the tool replaces the kind name, cut to 127 bytes if longer.
  if (g_active_tool.name[0]) snprintf(name, sizeof name, "%s", g_active_tool.name);
  if (g_tmp_tool_active) fprintf(f, "TMP:%s", name);
  else fprintf(f, "T%02d:%s", g_current_tool, name);
  if (g_checks.arbor_mode == ARBOR_CHECK_COMPUTE) write_protrusion(f, e);
  if (g_checks.length_mode == LIMIT_CHECK_COMPUTE)
    fprintf(f, e ? ":Height=%8.3f" : ":刃長=%8.3f以上", g_active_tool.required.required_blade_length + 1.0);
  if (g_checks.tip_width_mode == LIMIT_CHECK_COMPUTE) write_tip(f, e);
  fputs(stop_reason(aborted, error_code, e), f);
  fputc('\n', f);
  clear_values();
}

void run_close_required_value_file(int show) {
  RequiredValueFile* r = &g_required_file;
  if (!r->output.f) return;
  // The shell opens the file only after a successful commit, and only if the window supplied the
  // callback.
  if (run_commit_output_file(&r->output) && show && g_run_window.shell_open) g_run_window.shell_open(r->path);
}
