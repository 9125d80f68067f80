// cut_data.cpp - the cutting-monitoring data of the optimised-output run.
//
// Text: one line per step, "N<line>(<step>)G<kind>X..Y..Z.." and the feed, the cut direction
// letter, the load and the chosen feed, or "(N)" when the step cut nothing.
//
// Binary (little-endian, unpadded): the delta base's X, Y, Z as three float32 before the first
// record; then per step two flag bytes and the fields that differ from the record before:
//
//   flags[0]: 0x01 tool int16, 0x02 line int32, 0x04 kind int8, 0x08 x, 0x10 y, 0x20 z float32,
//             0x40 feed int32, 0x80 direction int8
//   flags[1]: 0x01 load float32, 0x02 optimised feed int32
//
// A G92 before the first record moves the base (the header then carries the G92 point); after
// it the base stays, so a reader that holds the previous record always decodes the next one.
#include <cstring>

#include "cutting/cut.h"
#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "runs/opt_output.h"
#include "runs/run.h"
#include "runs/run_outputs.h"
#include "shell/files.h"
#include "shell/log.h"

static const int8_t NURBS_KIND = (int8_t)0x84;
static const int8_t INITIAL_KIND = '\\';

static int binary_kind(int kind) { return kind == CUT_DATA_BINARY || kind == CUT_DATA_BINARY_OPEN; }

int run_make_cut_data_name(char* out, size_t size, int auto_name, int kind) {
  const RunOutputSettings& s = g_run_output_settings;
  int bin = binary_kind(kind);
  char name[RUN_OUTPUT_PATH_SIZE];
  const char* n = bin ? "CUTDATA.BIN" : "CUTDATA.TXT";
  if (auto_name) {
    if (!run_title_with_suffix(name, sizeof name, g_nc_path, bin ? s.cut_data_suffix_bin : s.cut_data_suffix_txt))
      return 0;
    n = name;
  }
  return run_join_output_path(out, size, s.cut_data_dir[0] ? s.cut_data_dir : s.nc_dir, n);
}

void run_open_cut_data(void) {
  OptOutputState* o = &g_opt_output;
  int kind = g_run_output_settings.cut_data;
  o->cut_data_path[0] = 0;
  if (!run_make_cut_data_name(o->cut_data_path, sizeof o->cut_data_path, g_run_output_settings.cut_data_auto_name,
                              kind)) {
    app_log_once("The cutting data file's name is too long.\n");
    return;
  }
  if (run_output_would_replace_input(o->cut_data_path)) {
    o->cut_data_path[0] = 0;
    return;
  }
  if (!run_begin_output_file(&o->cut_data_output, o->cut_data_path, binary_kind(kind))) {
    o->cut_data_path[0] = 0;
    return;
  }
  o->cut_data_kind = kind;
  if (binary_kind(kind)) {
    CuttingDataRecord* b = &o->base;
    const double* p = g_nc_modal.current_position;
    b->tool = (int16_t)g_current_tool;
    b->line = 0;
    b->kind = INITIAL_KIND;
    b->x = (float)p[0], b->y = (float)p[1], b->z = (float)p[2];
    b->feed = 0;
    b->direction = -1;
    b->load = 0.0f;
    b->optimised_feed = 0;
    return;
  }
  const char* eor = g_controller.start_code;
  if (eor[0] && eor[0] != ' ') fprintf(o->cut_data_output.f, "%s\n", eor);
}

static int step_direction(void) { return g_cut_result.cut ? g_cut_result.direction : -1; }

static void write_text_record(int k) {
  FILE* f = g_opt_output.cut_data_output.f;
  const NcModalState* m = &g_nc_modal;
  const double* p = m->current_position;
  if (g_nc_move.kind == NC_NURBS) fprintf(f, "N%d(%04d)NURBSX%fY%fZ%f", m->counted_line, k, p[0], p[1], p[2]);
  else fprintf(f, "N%d(%04d)G%02dX%fY%fZ%f", m->counted_line, k, g_nc_move.kind, p[0], p[1], p[2]);
  static const char LETTERS[4] = {'A', 'V', 'U', 'D'};
  int d = step_direction();
  if (d < 0 || d > 3) {
    fputs("(N)\n", f);
    return;
  }
  fprintf(f, "F%d(%c%fF%d)\n", (int)g_nc_move.feed, LETTERS[d], g_run.step_area, g_opt_output.step_feed);
}

static void put_le(FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) fputc((int)((v >> (8 * i)) & 0xFF), f);
}

static void put_float(FILE* f, float v) {
  uint32_t u;
  memcpy(&u, &v, sizeof u);
  put_le(f, u, 4);
}

static void write_binary_record(void) {
  OptOutputState* o = &g_opt_output;
  FILE* f = o->cut_data_output.f;
  CuttingDataRecord* b = &o->base;
  if (o->first_record) {
    put_float(f, b->x);
    put_float(f, b->y);
    put_float(f, b->z);
    o->first_record = 0;
  }
  const double* p = g_nc_modal.current_position;
  CuttingDataRecord r;
  r.tool = (int16_t)g_current_tool;
  r.line = g_nc_modal.counted_line;
  r.kind = g_nc_move.kind == NC_NURBS ? NURBS_KIND : (int8_t)(g_nc_move.kind & 0xFF);
  r.x = (float)p[0], r.y = (float)p[1], r.z = (float)p[2];
  r.feed = (int32_t)g_nc_move.feed;
  r.direction = (int8_t)step_direction();
  r.load = (float)(g_run_output_settings.torque_load ? g_run.step_torque : g_run.step_area);
  r.optimised_feed = o->step_feed;
  uint8_t f0 = 0, f1 = 0;
  if (r.tool != b->tool) f0 |= 0x01;
  if (r.line != b->line) f0 |= 0x02;
  if (r.kind != b->kind) f0 |= 0x04;
  if (r.x != b->x) f0 |= 0x08;
  if (r.y != b->y) f0 |= 0x10;
  if (r.z != b->z) f0 |= 0x20;
  if (r.feed != b->feed) f0 |= 0x40;
  if (r.direction != b->direction) f0 |= 0x80;
  if (r.load != b->load) f1 |= 0x01;
  if (r.optimised_feed != b->optimised_feed) f1 |= 0x02;
  fputc(f0, f);
  fputc(f1, f);
  if (f0 & 0x01) put_le(f, (uint16_t)r.tool, 2);
  if (f0 & 0x02) put_le(f, (uint32_t)r.line, 4);
  if (f0 & 0x04) put_le(f, (uint8_t)r.kind, 1);
  if (f0 & 0x08) put_float(f, r.x);
  if (f0 & 0x10) put_float(f, r.y);
  if (f0 & 0x20) put_float(f, r.z);
  if (f0 & 0x40) put_le(f, (uint32_t)r.feed, 4);
  if (f0 & 0x80) put_le(f, (uint8_t)r.direction, 1);
  if (f1 & 0x01) put_float(f, r.load);
  if (f1 & 0x02) put_le(f, (uint32_t)r.optimised_feed, 4);
  *b = r;
}

void run_write_cut_data_record(int cut, int k) {
  (void)cut;
  const OptOutputState* o = &g_opt_output;
  if (!o->cut_data_output.f) return;
  if (binary_kind(o->cut_data_kind)) write_binary_record();
  else write_text_record(k);
}

void run_cut_data_g92(const double* p) {
  OptOutputState* o = &g_opt_output;
  if (!o->cut_data_output.f) return;
  if (binary_kind(o->cut_data_kind)) {
    if (!o->first_record) return;  // the reader holds the last record: the base must stay it
    o->base.x = (float)p[0], o->base.y = (float)p[1], o->base.z = (float)p[2];
    return;
  }
  int factor = g_run_output_settings.lathe ? 2 : 1;
  fprintf(o->cut_data_output.f, "G92X%fY%fZ%f\n", p[0] * factor, p[1], p[2]);
}

void run_output_tool_change(int t) {
  const OptOutputState* o = &g_opt_output;
  if (o->cut_data_output.f && !binary_kind(o->cut_data_kind)) fprintf(o->cut_data_output.f, "T%02d\n", t);
}

int run_close_cut_data(void) {
  OptOutputState* o = &g_opt_output;
  if (!o->cut_data_output.f) return 0;
  if (!binary_kind(o->cut_data_kind)) {
    const char* eor = g_controller.start_code;
    if (eor[0] && eor[0] != ' ') fprintf(o->cut_data_output.f, "%s\n", eor);
  }
  o->cut_data_kind = CUT_DATA_NO;
  return run_commit_output_file(&o->cut_data_output);
}
