// controller.cpp - the controller record: defaults, the load sequence and the derived tables.
//
// A load never works on g_controller directly. It copies the current record into a staging
// record (so that the kept fields carry over), resets the resettable fields there, reads the
// file line by line into it and only then replaces the live record, releasing the old owned
// texts. A file that cannot be opened or read to its end therefore leaves the live record
// untouched.
//
//   load:  init staging from target -> reset -> open? --no--> return 0 (target unchanged)
//                                                 |yes
//                                 read lines (def_apply_controller_line)
//                                                 |
//                                      read error? --yes--> free staging's texts, return 0
//                                                 |no                     (target unchanged)
//          free target's texts, target := staging, delete wait markers, derive labels/planes
#include "definitions/controller.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "definitions/tokenizers.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/os.h"

ControllerDef g_controller;
ControllerNcStart g_controller_nc_start;

// Puts every resettable field back to its default. Owned pointers are dropped, not freed: the
// caller has released them or never owned them.
static void reset_fields(ControllerDef* c) {
  memset(c->substitutions, 0, sizeof c->substitutions);
  c->substitution_count = 0;
  static const int32_t text_color[3] = {255, 0, 0}, back_color[3] = {255, 255, 0};
  memcpy(c->name_text_color, text_color, sizeof text_color);
  memcpy(c->name_back_color, back_color, sizeof back_color);
  c->scale_units = 1000;
  c->angle_units = 1000;
  c->length_units = 1000;
  c->min_move_length = 0.0005;
  c->decimal_point_mode = DECIMAL_POINT_NO;
  c->dialect = NC_DIALECT_NORMAL;
  c->product_osp = c->product_siemens = c->product_heidenhain = 0;
  c->lookahead_blocks = 0;
  c->only_g40_mode = 1;
  c->initial_plane = 17;
  c->return_level_mode = 1;
  c->check_zero_feed = 0;
  c->code_check = 0;
  c->allowed_chars = nullptr;
  c->allowed_char_count = 0;
  c->radius_check = c->radius_check_stop = c->radius_check_report = c->radius_check_paint = 0;
  c->check_reverse_arc = 0;
  c->check_over_offset = 0;
  c->feed_mode = FEED_DIRECT;
  c->offset_memory_type = OFFSET_MEMORY_C;
  c->g92_mode = 0;
  c->g49_mode = 0;
  c->rapid_mode = RAPID_LINE;
  c->rapid_path_line = 0;
  memset(c->block_skip, 0, sizeof c->block_skip);
  c->block_skip_any = 0;
  memset(c->stop_strings, 0, sizeof c->stop_strings);
  c->stop_string_count = 0;
  c->concave_arc_feed = 1;
  c->stop_mode = STOP_NONE;
  memset(c->wait_codes, 0, sizeof c->wait_codes);
  memset(c->wait_files, 0, sizeof c->wait_files);
  c->wait_count = 0;
  for (double& v : c->cycle_clearance) v = 0.0;
  c->cycle_l0_ignore = c->cycle_k0_ignore = 0;
  for (int i = 0; i < 3; i++) {
    c->scale_enable[i] = 1;
    c->scale_factor[i] = 1.0;
    c->axis_letters[i] = "XYZ"[i];
    c->centre_letters[i] = "IJK"[i];
    c->reference_letters[i] = "XYZ"[i];
    c->axis_reversed[i] = 0;
  }
  c->rotation_angle = 0.0;
  c->start_code[0] = ' ';
  c->start_code[1] = 0;
  c->d_value_auto = c->h_value_auto = 0;
  c->subprograms_in_memory = 0;
  c->rigid_tap = 0;
  memset(c->d_offsets, 0, sizeof c->d_offsets);
  memset(c->d_wear, 0, sizeof c->d_wear);
  memset(c->h_offsets, 0, sizeof c->h_offsets);
  memset(c->h_wear, 0, sizeof c->h_wear);
  memset(c->work_coords, 0, sizeof c->work_coords);
  memset(c->ref_point_set, 0, sizeof c->ref_point_set);
}

static void build_axis_labels(ControllerDef* c) {
  for (int s = 0; s < 3; s++) {
    c->axis_labels[s][0] = '\t';
    c->axis_labels[s][1] = c->reference_letters[s];
    c->axis_labels[s][2] = 0;
  }
}

void def_init_controller(ControllerDef* c) {
  memset(c, 0, sizeof *c);
  reset_fields(c);
  c->arc_radius_tolerance = 1000000.0f;
  c->smooth_angle = 2.0f;
  c->g73_retract = 1.0f;
  c->g83_clearance = 1.0f;
  for (int s = 0; s < 3; s++) c->axis_slots[s] = s;
  build_axis_labels(c);
  def_build_axis_plane_table(c);
}

// g_controller holds its program-start values before any load, so that a first load that
// cannot open its file still leaves a usable record.
[[maybe_unused]] static int g_controller_ready = (def_init_controller(&g_controller), 1);

void def_free_controller_texts(ControllerDef* c) {
  for (int i = 0; i < c->substitution_count && i < CTL_MAX_SUBSTITUTIONS; i++) {
    free(c->substitutions[i].pattern);
    free(c->substitutions[i].replacement);
  }
  memset(c->substitutions, 0, sizeof c->substitutions);
  c->substitution_count = 0;
  free(c->allowed_chars);
  c->allowed_chars = nullptr;
  c->allowed_char_count = 0;
}

void def_reset_controller(ControllerDef* c) {
  def_free_controller_texts(c);
  reset_fields(c);
}

void def_free_replace_table(void) {
  for (int i = 0; i < g_controller.substitution_count && i < CTL_MAX_SUBSTITUTIONS; i++) {
    free(g_controller.substitutions[i].pattern);
    free(g_controller.substitutions[i].replacement);
  }
  memset(g_controller.substitutions, 0, sizeof g_controller.substitutions);
  g_controller.substitution_count = 0;
}

void def_free_allowed_chars(void) {
  free(g_controller.allowed_chars);
  g_controller.allowed_chars = nullptr;
  g_controller.allowed_char_count = 0;
}

// Reference index (0 X, 1 Y, 2 Z) of an axis letter, -1 when it is none of them.
static int reference_index(const ControllerDef* c, char letter) {
  for (int i = 0; i < 3; i++)
    if (c->reference_letters[i] == letter) return i;
  return -1;
}

// Signed plane code of the slot pair (a, b): which reference axes the pair carries, times the
// sign factor of the two reversal flags.
static int plane_code(const ControllerDef* c, int a, int b, int flag1, int flag2) {
  int p = reference_index(c, c->axis_letters[a]);
  int q = reference_index(c, c->axis_letters[b]);
  int base = -19;
  if (p == 0 && q == 1) base = 17;
  else if (p == 1 && q == 0) base = -17;
  else if (p == 2 && q == 0) base = 18;
  else if (p == 0 && q == 2) base = -18;
  else if (p == 1 && q == 2) base = 19;
  int sign = (1 - 2 * (c->axis_reversed[flag1] != 0)) * (1 - 2 * (c->axis_reversed[flag2] != 0));
  return base * sign;
}

void def_build_axis_plane_table(ControllerDef* c) {
  // G17 (0, 1), G18 (2, 0), G19 (1, 2); the slot triple is the pair and the remaining slot.
  static const int pairs[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
  static const int flags[3][2] = {{0, 1}, {2, 0}, {1, 2}};
  for (int i = 0; i < 3; i++)
    c->plane_codes[i] = plane_code(c, pairs[i][0], pairs[i][1], flags[i][0], flags[i][1]);
  for (int i = 0; i < 3; i++) {
    int p = reference_index(c, c->axis_letters[pairs[i][0]]);
    int q = reference_index(c, c->axis_letters[pairs[i][1]]);
    if ((p == 0 && q == 1) || (p == 1 && q == 0)) {
      for (int s = 0; s < 3; s++) c->axis_slots[s] = pairs[i][s];
      return;
    }
  }
}

int def_active_work_offset(const ControllerDef* c, int k, double out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  if (k < 0 || k >= CTL_WORK_COORD_COUNT) return 0;
  const WorkCoord& w = c->work_coords[k];
  out[0] = w.x;
  out[1] = w.y;
  out[2] = w.z;
  if (c->dialect == NC_DIALECT_NORMAL) {
    out[0] += c->work_coords[0].x;
    out[1] += c->work_coords[0].y;
    out[2] += c->work_coords[0].z;
  }
  return 1;
}

int def_is_plain_file_name(const char* name) {
  if (!name[0]) return 0;
  for (const char* p = name; *p; p++) {
    if (app_is_lead_byte((unsigned char)*p) && p[1]) {
      p++;  // a trail byte may equal "\" without being one
      continue;
    }
    if (*p == '\\' || *p == '/' || *p == ':') return 0;
    if (p[0] == '.' && p[1] == '.') return 0;
  }
  return 1;
}

// 1 when name is an empty file: what the runs (or the operator) make as a wait marker. A file
// with anything in it, or a folder, is not one.
static int is_empty_file(const char* name) {
  FILE* f = app_open_file(name, "rb");
  if (!f) return 0;
  int empty = fgetc(f) == EOF && !ferror(f);
  fclose(f);
  return empty;
}

// Marker files of an earlier run would release a wait at once: remove them, but only files of
// the current directory named plainly (the reader refuses every other name), and only empty
// ones: a file with contents under a marker's name is the user's (an NC program, the settings)
// and is kept, with a line in the log.
static void delete_wait_markers(const ControllerDef* c) {
  for (int i = 0; i < c->wait_count && i < CTL_MAX_WAIT_CODES; i++) {
    const char* name = c->wait_files[i];
    if (!def_is_plain_file_name(name) || !app_os_file_exists(name)) continue;
    if (is_empty_file(name)) {
      app_os_remove_file(name);
      continue;
    }
    char line[CTL_WAIT_FILE_SIZE + 120];
    snprintf(line, sizeof line, "Controller file: the wait marker %s is not empty; it was not deleted.\n", name);
    app_log_once(line);
  }
}

// Reads the file line by line into c; 0 when a read failed. A line longer than the buffer
// arrives in pieces, each handled as a line of its own.
static int read_lines(FILE* f, ControllerDef* c, ControllerNcStart* start) {
  char line[CTL_LINE_SIZE];
  int number = 0;
  while (def_read_line(f, line, sizeof line)) def_apply_controller_line(c, start, line, ++number);
  return !ferror(f);
}

DefResult def_load_controller_from(const char* path, ControllerDef* target, ControllerNcStart* start) {
  static ControllerDef staging;  // large: kept off the stack
  FILE* f = app_open_file(path, "rb");
  if (!f) return DEF_FAILED;
  staging = *target;
  reset_fields(&staging);  // the owned texts still belong to target
  ControllerNcStart s = {1, 17, {0.0, 0.0, 0.0}};
  int read = read_lines(f, &staging, &s);
  fclose(f);
  if (!read) {
    // A file read only in part is no controller: the texts read so far are staging's own.
    def_free_controller_texts(&staging);
    memset(&staging, 0, sizeof staging);
    return DEF_FAILED;
  }

  def_free_controller_texts(target);
  *target = staging;
  memset(&staging, 0, sizeof staging);
  delete_wait_markers(target);
  build_axis_labels(target);
  def_build_axis_plane_table(target);
  s.plane = target->initial_plane;
  def_active_work_offset(target, s.work_system, s.work_offset);
  if (start) *start = s;
  return DEF_DONE;
}

DefResult def_load_controller_file(void) {
  DefinitionFileState* d = &g_def_files[DEF_FILE_CTL];
  uint64_t t = 0;
  if (app_os_file_write_time(d->path, &t)) d->write_time = t;
  if (!def_load_controller_from(d->path, &g_controller, &g_controller_nc_start)) {
    d->load_state = DEF_FILE_MISSING;
    return DEF_FAILED;
  }
  d->load_state = DEF_FILE_LOADED;
  return DEF_DONE;
}
