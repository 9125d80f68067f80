// block_interpreter.cpp - interprets one NC block into modal changes and a programmed move.
//
// The block is scanned once from left to right and each upper-case address letter is acted on
// where it is met, so word order matters where one word qualifies the next; only the distance
// mode (G90, G91) and the end of a rotation (G69) are looked up first and govern the whole block.
// Which G codes and dialect words the controller's dialect acts on is the dialect table's
// (dialect_codes.cpp). The meaning of axis
// words in a set-up block (G04, G10, G27-G30, G51, G50.1/G51.1, G52, G53, G68, G92) is decided
// by setup_g, the block's own set-up code, not by the last G code read: "G92 G90 X0" sets
// coordinates like "G90 G92 X0". After the scan the rotation set-up, the arc geometry, the
// coordinate settings and the zero-feed test complete the block.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "definitions/controller.h"
#include "definitions/machine.h"
#include "definitions/plugin_tools.h"
#include "definitions/tools.h"
#include "nc/compensation.h"
#include "nc/interpreter.h"
#include "nc/nurbs.h"
#include "shell/log.h"

static const double NC_TWO_PI = 6.283185307179586;

static int dialect(void) { return g_controller.dialect; }
static int tool_axis(void) { return g_nc_modal.plane_axes[2]; }

static int ieq_prefix(const char* text, const char* word) {
  for (; *word; text++, word++) {
    int c = (unsigned char)*text;
    if (c >= 'a' && c <= 'z') c -= 32;
    if (c != *word) return 0;
  }
  return 1;
}

static int valid_offset_number(int n) { return n >= 0 && n < NC_OFFSET_NUMBERS; }

static double d_entry(int n) {
  if (!valid_offset_number(n)) n = 0;
  return (double)(float)(g_controller.d_offsets[n] + g_controller.d_wear[n]);
}

static double h_entry(int n) {
  if (!valid_offset_number(n)) n = 0;
  return (double)(float)(g_controller.h_offsets[n] + g_controller.h_wear[n]);
}

static void cancel_length_offset(int keep_rule) {
  NcModalState* m = &g_nc_modal;
  if (keep_rule && m->length_sign != 0 && g_controller.g49_mode == 1) m->length_cancel_state = 1;
  m->h_value = 0;
  m->length_sign = 0;
}

static void apply_length_offset(int sign) {
  NcModalState* m = &g_nc_modal;
  m->length_sign = sign;
  m->h_value = sign * h_entry(m->h_number);
  m->h_value_shown = m->h_value;
}

static void comp_word(int code) {
  NcModalState* m = &g_nc_modal;
  if (code == 40) {
    m->comp_side = 0;
    if (g_controller.lookahead_blocks) {
      if (m->comp_phase == NC_COMP_LA_ACTIVE) nc_enter_comp_phase(NC_COMP_LA_G40);
      else if (m->comp_phase <= NC_COMP_LA_STARTED) nc_enter_comp_phase(NC_COMP_OFF);
    } else if (m->comp_phase == NC_COMP_ACTIVE) {
      nc_enter_comp_phase(NC_COMP_CANCEL_WAITING);
    }
    return;
  }
  m->comp_side = code == 41 ? 1 : -1;
  if (m->plane < 0) m->comp_side = -m->comp_side;
  if (dialect() == NC_DIALECT_HEIDENHAIN) {
    int n = valid_offset_number(g_current_tool) ? g_current_tool : 0;
    if (g_controller.d_offsets[n] == 0.0f)
      m->d_value = m->comp_side * g_active_tool.tool.diameter * 0.5;
    else
      m->d_value = m->comp_side * d_entry(n);
  } else {
    m->d_value = m->comp_side * d_entry(m->d_number);
  }
  if (m->comp_phase == NC_COMP_OFF) nc_enter_comp_phase(NC_COMP_REQUESTED);
}

// Characters just before pos, after trailing blanks are passed over backwards.
static int ends_with_suffix(const char* text, int pos, const char* suffix, int skip_blanks) {
  int k = pos - 1;
  if (skip_blanks)
    while (k >= 0 && (text[k] == ' ' || text[k] == '\t')) k--;
  return k >= 1 && text[k - 1] == suffix[0] && text[k] == suffix[1];
}

static void work_system_word(int code, int* pos, const char* text) {
  int index;
  if (code == 54 && text[*pos] == 'P') {
    (*pos)++;
    int p = nc_read_int_word(pos, text);
    if (p < 1 || p >= NC_WORK_SYSTEMS - 6) {
      app_log_condition("NC: extended work coordinate number out of range: ignored\n");
      return;
    }
    index = p + 6;
  } else if (code == 54 && ends_with_suffix(text, *pos, ".1", 0)) {
    index = 7;
  } else {
    index = code - 53;
  }
  nc_select_work_system(index);
}

static void motion_word(int code) {
  NcModalState* m = &g_nc_modal;
  int kind = code;
  if (m->plane < 0 && nc_is_arc(kind)) kind = nc_reversed_arc(kind);
  g_nc_move.kind = kind;
  m->arc_direction = kind;
  if (nc_is_arc(kind)) m->arc_flip_pending = 1;
  m->r_level = 0;
  m->cycle = 80;
}

// G04: the first P or X (OSP: P or F; HEIDENHAIN: P, X or F) from here is the dwell; the words
// between are not read. A dwell never moves the tool.
static void dwell_word(int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  m->dwell_block = 1;
  m->setup_g = 4;
  int d = dialect();
  char second = d == NC_DIALECT_OSP ? 'F' : 'X';
  char third = d == NC_DIALECT_HEIDENHAIN ? 'F' : 'P';
  int k = *pos;
  while (text[k] && text[k] != 'P' && text[k] != second && text[k] != third) k++;
  if (!text[k]) {
    *pos = k;
    return;
  }
  k++;
  m->dwell = nc_read_value_implied(&k, text);
  *pos = k;
}

// G20 is kept as a code only: the words stay in the controller's millimetres, so an inch
// program is cut 25.4 times too small. The pass says so once, at the first G20.
static void inch_word(void) {
  NcModalState* m = &g_nc_modal;
  if (m->inch_told) return;
  m->inch_told = 1;
  char text[160];
  snprintf(text, sizeof text,
           "NC line %d: G20 selects inch; the program's numbers are read as millimetres, the "
           "controller's unit, and are not converted\n",
           m->main_line);
  app_log_condition(text);  // the passes of one batch over the program tell it once
}

static int g_word(int* pos, const char* text, int* stop) {
  NcModalState* m = &g_nc_modal;
  int code = nc_read_int_word(pos, text);
  int d = dialect();
  if (d == NC_DIALECT_OSP && (code == 274 || code == 283 || code == 284)) code -= 200;
  m->last_g = code;
  if (m->check_data && code >= 0 && code < NC_CODE_FLAGS) m->g_used[code] = 1;
  // G50.1 and G51.1 (mirror image) are codes of their own; the dialect table decides which
  // codes this dialect acts on, and tells the others.
  if ((code == 50 || code == 51) && ends_with_suffix(text, *pos, ".1", 1)) {
    if (!nc_dialect_reads_g(code * 10 + 1)) return code;
  } else if (!nc_dialect_reads_g(code)) {
    return code;
  }
  switch (code) {
    case 0: case 1: case 2: case 3: motion_word(code); break;
    case 4: dwell_word(pos, text); break;
    case 6:
      if (ends_with_suffix(text, *pos, ".2", 1)) {
        nc_read_nurbs_blocks(pos, text, 'K');
        g_nc_move.kind = NC_NURBS;
        *stop = 1;
      }
      break;
    case 132:
      nc_read_nurbs_blocks(pos, text, 'Q');
      g_nc_move.kind = NC_NURBS;
      *stop = 1;
      break;
    case 10: m->g10_pending = 1, m->setup_g = 10, m->g10_number = 0; break;
    case 15: case 16: m->osp_work_switch = code == 15 ? 2 : 1; break;
    case 17: case 18: case 19: m->plane = code, nc_select_plane(); break;
    case 27: m->reference_return = REF_RETURN_G27, m->setup_g = 27; break;
    case 28: case 30:
      m->reference_return = REF_RETURN_G28, m->reference_point = code == 30, m->setup_g = code;
      break;
    case 29: m->reference_return = REF_RETURN_G29, m->setup_g = 29; break;
    case 39: m->corner_arc_request = 1; break;
    case 40: case 41: case 42: comp_word(code); break;
    case 43: case 44: apply_length_offset(code == 43 ? 1 : -1); break;
    case 49: cancel_length_offset(1); break;
    case 50: case 51:
      if (d == NC_DIALECT_NORMAL && ends_with_suffix(text, *pos, ".1", 1)) {
        m->last_g = m->setup_g = code == 51 ? 511 : 501;
      } else if (code == 50) {
        m->scaling_on = 0;
      } else {
        memcpy(m->scale_centre, g_nc_move.end, sizeof m->scale_centre);
        m->scaling_on = 1;
        m->setup_g = 51;
        m->common_factor_on = d != NC_DIALECT_NORMAL;
        if (d != NC_DIALECT_NORMAL) m->common_factor = 1.0;
      }
      break;
    case 52: m->local_shift_pending = 1, m->setup_g = 52; break;
    case 53:
      if (d == NC_DIALECT_NORMAL) m->machine_coords_block = 1, m->setup_g = 53;
      else cancel_length_offset(0);
      break;
    case 54: case 55: case 56: case 57: case 58: case 59:
      if (d == NC_DIALECT_NORMAL) work_system_word(code, pos, text);
      else apply_length_offset(1);  // G56, the only one of them the table lets through
      break;
    case 65: case 66: case 67: *stop = 1; break;
    case 68: m->setup_g = 68, nc_begin_rotation(text, *pos); break;
    case 69: break;  // the rotation ended before the block's words (block_distance_mode)
    case 20: inch_word(); break;
    case 90: case 91: break;  // the block's distance mode is set before its scan
    case 92: m->setup_g = 92; break;
    case 98: m->return_mode = RETURN_TO_INITIAL; break;
    case 99: m->return_mode = RETURN_TO_R; break;
    default:
      if (code >= 70 && code <= 89) {
        if (d == NC_DIALECT_HEIDENHAIN) {
          m->defined_cycle = code;
          if (code == 80) m->cycle = 80;  // G80 ends an active cycle in every dialect
        } else {
          nc_cycle_word(code);
        }
      }
      break;
  }
  return code;
}

static void request_tool(int t) {
  if (t >= 0) g_nc_modal.tool_request = t, g_nc_modal.tool_call = 0;
}

int nc_tool_changes_now(void) {
  return g_machine.atc_type == ATC_DIRECT || g_nc_modal.last_m == 6 || g_nc_reader_plugin_active ||
         (g_nc_modal.tool_call && g_nc_modal.tool_request > 0);
}

// T word: SIEMENS T= and T="name", HEIDENHAIN TOOL CALL, the split T form, or a plain number.
static void t_word(int* pos, const char* text, int* stop) {
  NcModalState* m = &g_nc_modal;
  int at = *pos - 1;
  if (g_controller.product_siemens) {
    const char* eq = nc_skip_blanks_expect(text + at, '=');
    if (eq) {
      const char* q = nc_skip_blanks_expect(eq, '"');
      if (q) {
        const char* close = strchr(q + 1, '"');
        int length = close ? (int)(close - q - 1) : 0;
        m->t_word = close ? nc_find_tool_by_name(q + 1, length) : 0;
        if (m->t_word == 0) app_log_condition("NC: tool name not found in the tool table\n");
      } else {
        int p = (int)(eq - text) + 1;
        m->t_word = nc_read_int_word(&p, text);
      }
      request_tool(m->t_word);
      *stop = 1;
      return;
    }
  }
  if (ieq_prefix(text + at, "TOOL CALL") && nc_dialect_reads_word(NC_WORD_TOOL_CALL)) {
    int p = at + 10;
    if (p > (int)strlen(text)) p = (int)strlen(text);
    m->t_word = nc_read_int_word(&p, text);
    request_tool(m->t_word);
    // HEIDENHAIN programs have no M06: TOOL CALL changes the tool whatever the changer.
    if (m->t_word >= 0) m->tool_call = 1;
    *stop = 1;
    return;
  }
  m->t_word = nc_read_int_word(pos, text);
  int digits = g_machine.t_code_split ? g_machine.t_code_offset_digits : 0;
  if (digits <= 0 || digits > 9) {
    request_tool(m->t_word);
    return;
  }
  int divisor = 1;
  for (int k = 0; k < digits; k++) divisor *= 10;
  int offset = m->t_word % divisor;
  m->tool_request = m->t_word / divisor;
  m->tool_call = 0;
  if (offset < 0) offset = -offset;
  if (offset == 0) {
    cancel_length_offset(1);
  } else if (valid_offset_number(offset)) {
    m->h_number = offset;
    apply_length_offset(1);
  }
  m->t_word = m->tool_request;
}

static void end_program_word(int* stop) {
  NcModalState* m = &g_nc_modal;
  m->end_state = (g_nc_cycle_points.count > 0 || nc_cycle_holes_waiting()) ? NC_ENDING : NC_ENDED;
  *stop = 1;
}

static void m_word(int* pos, const char* text, int* stop) {
  NcModalState* m = &g_nc_modal;
  int code = nc_read_int_word(pos, text);
  m->last_m = code;
  if (m->check_data && code >= 0 && code < NC_CODE_FLAGS) m->m_used[code] = 1;
  int d = dialect();
  if (d == NC_DIALECT_OSP && code >= 52 && code <= 54) {
    m->return_mode = code == 52 ? RETURN_TO_INITIAL : code == 53 ? RETURN_TO_GIVEN : RETURN_TO_R;
  }
  if (d == NC_DIALECT_HEIDENHAIN && code == 99) {
    if (m->defined_cycle == 80) nc_set_line_error(NC_ERROR_NO_CYCLE);  // nothing to call
    m->cycle = m->defined_cycle;
    m->initial_level = g_nc_move.start[tool_axis()];
    g_nc_move.feed = m->hh_feed;
    m->repeat_count = 1;
    m->axis_word_given = 1;
    code = 0;
  }
  switch (code) {
    case 3: m->spindle = 1; break;
    case 4: m->spindle = -1; break;
    case 5: m->spindle = 0; break;
    case 98:
      if (d == NC_DIALECT_NORMAL && *pos > 0 && text[*pos - 1] == '<') {
        const char* close = strchr(text + *pos, '>');
        if (!close) break;
        int length = (int)(close - (text + *pos));
        nc_call_named_subprogram(text + *pos, length);
        *pos = (int)(close - text) + 1;
      }
      break;
    // The program ends at M02 and M30 in every run type; subprograms kept after the main
    // program are never run as main-program text.
    case 2: case 30:
      if (g_nc_levels.level == 0 || g_controller.subprograms_in_memory) end_program_word(stop);
      break;
    case 99:
      if (nc_return_from_subprogram()) *stop = 1;
      break;
    default: break;
  }
}

static void axis_word(int a, int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  if (m->length_cancel_state == 1 && m->last_g != 49) m->length_cancel_state = 2;
  m->axis_word_given = 1;
  if (dialect() == NC_DIALECT_OSP && m->osp_return_given && a == tool_axis()) {
    double v = nc_read_length_value(pos, text);
    if (m->scaling_on) nc_scale_axis_value(a, &v);
    m->given_return_level = v;
    m->osp_return_given = 0;
    return;
  }
  if (m->cycle != 80 && a == tool_axis()) {
    m->cycle_bottom = nc_read_length_value(pos, text);
    return;
  }
  nc_work_axis_word(a, pos, text);
}

static void centre_word(int a, int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  int d = dialect();
  if (m->setup_g == 51) {
    if (d == NC_DIALECT_NORMAL) {
      m->scale_factor[a] = nc_read_value_divided(pos, text, g_controller.scale_units);
      return;
    }
    // OSP and HEIDENHAIN: a factor per axis, as written; the axes not given keep the common one.
    double f = nc_read_value_divided(pos, text, 1);
    if (m->common_factor_on) {
      for (double& k : m->scale_factor) k = m->common_factor;
      m->common_factor_on = 0;
    }
    m->scale_factor[a] = f;
    return;
  }
  double v = nc_read_length_value(pos, text);
  if (g_controller.axis_reversed[a]) v = -v;
  m->ijk[a] = v;
  if (m->setup_g == 68 && d == NC_DIALECT_NORMAL) {
    int L = m->rotation_level_defined;
    if (v != 0.0 && L < 2) m->rotation[L].axis_select = a + 1;
    return;
  }
  if (m->scaling_on && g_controller.scale_enable[a])
    m->ijk[a] *= m->common_factor_on ? m->common_factor : m->scale_factor[a];
  m->centre_given = 1;
  m->arc_by = 1;
}

// OSP CALL O...: the program named by the rest of the line (comment stripped), from memory or
// from its file.
static void osp_call(int* pos, const char* text, int* stop) {
  int k = *pos + 4;
  while (text[k] == ' ' || text[k] == '\t') k++;
  if (text[k] != 'O') {
    *pos += 4;
    return;
  }
  *stop = 1;
  int end = k;
  while (text[end] && text[end] != '\n' && text[end] != '(') end++;
  while (end > k && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) end--;
  nc_call_osp_program(text + k, end - k);
}

// An arc radius under scaling: the arc keeps its shape, its radius scaled with the end points
// by the factor of the plane's axes (an arc under different factors is refused, arc_geometry).
static double scaled_radius(double r) { return r * fabs(nc_axis_scale_factor(g_nc_modal.plane_axes[0])); }

static void r_word(int* pos, const char* text, int* stop) {
  NcModalState* m = &g_nc_modal;
  int d = dialect();
  if (m->setup_g == 68 && d == NC_DIALECT_NORMAL) {
    int L = m->rotation_level_defined;
    double v = nc_read_value_divided(pos, text, g_controller.angle_units);
    if (L < 2) m->rotation[L].angle = v, m->rotation_r_given = 1;
    return;
  }
  if (m->g10_pending) {
    nc_g10_r_word(nc_read_length_value(pos, text));
    return;
  }
  if (d == NC_DIALECT_OSP && strncmp(text + *pos, "TS", 2) == 0) {
    if (nc_return_from_subprogram()) {
      *stop = 1;
      return;
    }
    // The control passes over a return in the main program; the run does too, and says so.
    char line[80];
    snprintf(line, sizeof line, "NC line %d: RTS in the main program: passed over\n", nc_innermost_line());
    app_log_condition(line);
    *pos += 2;
    return;
  }
  double v = nc_read_length_value(pos, text);
  if (m->cycle == 80) {
    g_nc_move.start_radius = m->scaling_on ? scaled_radius(v) : v;
    m->arc_by = 2;
  } else {
    m->r_level = v;
  }
}

static void p_word(int* pos, const char* text, int* stop) {
  NcModalState* m = &g_nc_modal;
  int d = dialect();
  if (m->setup_g == 51) {
    int units = d == NC_DIALECT_NORMAL ? g_controller.scale_units : 1;
    m->common_factor = nc_read_value_divided(pos, text, units);
    m->common_factor_on = 1;
    return;
  }
  if (m->g10_pending) {
    int n = nc_read_int_word(pos, text);
    if (m->g10_l == 20) {  // the extended systems follow the six standard ones
      n = n > INT_MAX - 6 ? INT_MAX : n + 6;  // a huge number stays out of range
      m->g10_l = 2;
    }
    m->g10_number = n;
    return;
  }
  int sub_call = m->last_m == 98 || m->last_m == 198;
  if (sub_call || (m->cycle == 80 && m->defined_cycle == 80)) {
    if (m->last_m == 98) {
      nc_call_memory_subprogram(nc_read_int_word(pos, text));
      *stop = 1;
    } else if (m->last_m == 198) {
      nc_call_file_subprogram(nc_read_int_word(pos, text));
      *stop = 1;
    } else if (m->dwell_block) {
      m->dwell = nc_read_value_implied(pos, text);
    } else if (m->setup_g == 30) {
      int p = nc_read_int_word(pos, text);
      if (p >= 1 && p <= CTL_REF_POINT_COUNT) m->reference_point = p - 1;
      else app_log_condition("NC: G30 reference point number out of range: ignored\n");
    } else {
      m->dwell = nc_read_real(pos, text);
    }
    return;
  }
  if (d == NC_DIALECT_HEIDENHAIN) nc_read_cycle_params(pos, text);
  else m->dwell = nc_read_value_implied(pos, text);
}

static void d_word(int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  int n = nc_read_int_word(pos, text);
  if (!valid_offset_number(n)) n = 0;
  m->d_number = n;
  if (n >= 1 && g_controller.d_value_auto) g_controller.d_offsets[n] = g_active_tool.tool.diameter * 0.5f;
  m->d_value = m->comp_side * d_entry(n);
}

static void h_word(int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  int n = nc_read_int_word(pos, text);
  if (dialect() == NC_DIALECT_OSP && m->osp_work_switch) {
    if (n < 0 || n >= NC_WORK_SYSTEMS) {
      app_log_condition("NC: work system number out of range: ignored\n");
      return;
    }
    if (m->osp_work_switch == 2) nc_osp_switch_work(n);
    else m->osp_switch_index = n;
    return;
  }
  if (!valid_offset_number(n)) n = 0;
  m->h_number = n;
  if (n == 0) {
    m->h_value = 0, m->length_sign = 0;
    return;
  }
  if (g_controller.h_value_auto) g_controller.h_offsets[n] = g_active_tool.length.stick_out;
  m->h_value = m->length_sign * h_entry(n);
  m->h_value_shown = m->h_value;
}

double nc_read_feed_word(int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  int start = *pos;
  double f = nc_read_real(pos, text);
  int length = *pos - start, table = 0;
  switch (g_controller.feed_mode) {
    case FEED_INDIRECT: table = 1; break;
    case FEED_AUTO1: table = length == 1; break;
    case FEED_AUTO2: table = length <= 2; break;
    default: break;
  }
  if (table) {
    int index = (int)f;
    if (index >= 0 && index < CTL_TABLE_SIZE) {
      m->feed_table_index = index;
      f = g_controller.feed_table[index];
    } else {
      app_log_condition("NC: feed table number out of range: taken as written\n");
    }
  }
  return f;
}

static void f_word(int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  if (m->rigid_tap && (m->cycle == 74 || m->cycle == 84)) {
    m->tap_feed = nc_read_real(pos, text);
    return;
  }
  double f = nc_read_feed_word(pos, text);
  g_nc_move.feed = f;
  m->feed_modal = f;
}

static void block_start(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  memcpy(mv->start, mv->end, sizeof mv->start);
  // A NURBS curve is the move of its group only: later blocks go on in the motion before it.
  if (g_nurbs.kind_pending) mv->kind = g_nurbs.kind_before, g_nurbs.kind_pending = 0;
  if (m->cycle_kind_pending) mv->kind = m->kind_before_cycle, m->cycle_kind_pending = 0;
  if (dialect() != NC_DIALECT_HEIDENHAIN) {
    memset(m->ijk, 0, sizeof m->ijk);
    m->centre_given = 0;
  } else {
    // M99 drills one hole where the tool stands: the cycle it called ends with its block, and
    // later positioning blocks make no holes.
    m->cycle = 80;
  }
  mv->feed = m->feed_modal;
  m->block_stop = 0, m->interference_marker = 0, m->reference_return = REF_RETURN_NONE;
  m->dwell_block = 0, m->axis_word_given = 0, m->machine_coords_block = 0;
  m->local_shift_pending = 0, m->setup_g = 0;
  // NCYL positions its own block without the hole; a block without a cycle call leaves no
  // request for a later one.
  m->cycle_skip = 0;
}

// 1 when the block has a ";" outside its comments (a value's digits may run up to it).
static int has_semicolon(const char* text) {
  for (int depth = 0; *text; text++) {
    if (*text == '(') depth++;
    else if (*text == ')' && depth > 0) depth--;
    else if (*text == ';' && depth == 0) return 1;
  }
  return 0;
}

// Where the scan of a block ends early (a HEIDENHAIN comment, a tool word that ends the block,
// an OSP call): the distance-mode look-ahead stops there too.
static int scan_stops_at(const char* text, int at) {
  int d = dialect();
  char ch = text[at];
  if (ch == ';') return d == NC_DIALECT_HEIDENHAIN;
  if (ch == 'T' && g_controller.product_siemens && nc_skip_blanks_expect(text + at, '=')) return 1;
  if (ch == 'T' && g_controller.product_heidenhain && ieq_prefix(text + at, "TOOL CALL")) return 1;
  if (d == NC_DIALECT_OSP && ieq_prefix(text + at, "CALL")) {
    int k = at + 4;
    while (text[k] == ' ' || text[k] == '\t') k++;
    return text[k] == 'O';
  }
  return 0;
}

// G90 and G91 govern every word of their block, wherever they stand (the last one wins), as on
// the controls: "X10. G91" moves by 10, and a cycle word before a G90 takes the absolute mode.
// So does G69 (NORMAL): the block's words are read with the rotation already ended, and its
// move starts where the rotated path left the tool. Only the characters that can matter are
// visited.
static void block_distance_mode(const char* text) {
  NcModalState* m = &g_nc_modal;
  for (const char* p = text; (p = strpbrk(p, "G(<;TCc")) != nullptr;) {
    int pos = (int)(p - text);
    if (scan_stops_at(text, pos)) return;
    if (*p == '(') {
      nc_skip_comment(&pos, text);
    } else if (*p == '<') {  // an M98 <name> is a file name, not words
      const char* close = strchr(p, '>');
      if (!close) return;
      pos = (int)(close - text) + 1;
    } else if (*p == 'G') {
      pos++;
      int code = nc_read_int_word(&pos, text);
      if (code == 65 || code == 66 || code == 67) return;  // the scan ends at a macro call
      if (code == 90 || code == 91) m->incremental = code == 91;
      if (code == 69 && dialect() == NC_DIALECT_NORMAL) nc_cancel_rotation();
    } else {
      pos++;
    }
    p = text + pos;
  }
}

// Returns 1 when the block has an axis word of the plane.
static int scan_block(const char* text) {
  NcModalState* m = &g_nc_modal;
  const char* letters = g_controller.axis_letters;
  const char* centres = g_controller.centre_letters;
  int length = (int)strlen(text), pos = 0, stop = 0, plane_words = 0;
  int d = dialect();
  if (has_semicolon(text)) nc_dialect_reads_word(NC_WORD_SEMICOLON);
  while (!stop && pos < length - 1) {
    char ch = text[pos];
    int at = pos++;
    if (ch == 'G') { g_word(&pos, text, &stop); continue; }
    if (ch == 'T') { t_word(&pos, text, &stop); continue; }
    if (ch == 'M') { m_word(&pos, text, &stop); continue; }
    if (ch == letters[0] || ch == letters[1] || ch == letters[2]) {
      int a = ch == letters[0] ? 0 : ch == letters[1] ? 1 : 2;
      if (a != tool_axis()) plane_words = 1;
      axis_word(a, &pos, text);
      continue;
    }
    if (ch == 'K' && m->cycle != 80) {
      if (d == NC_DIALECT_HEIDENHAIN) {
        m->repeat_count = 1;
      } else if (d == NC_DIALECT_OSP && (m->cycle == 83 || m->cycle == 73)) {
        float v = (float)nc_read_length_value(&pos, text);
        if (m->cycle == 83) g_controller.g83_clearance = v;
        else g_controller.g73_retract = v;
      } else {
        int k = nc_read_int_word(&pos, text);
        m->repeat_count = (k == 0 && g_controller.cycle_k0_ignore) ? 1 : k;
      }
      continue;
    }
    if (ch == centres[0] || ch == centres[1] || ch == centres[2]) {
      centre_word(ch == centres[0] ? 0 : ch == centres[1] ? 1 : 2, &pos, text);
      continue;
    }
    if (d == NC_DIALECT_OSP && ieq_prefix(text + at, "CALL")) {
      pos = at;
      osp_call(&pos, text, &stop);
      continue;
    }
    if (d != NC_DIALECT_OSP && ieq_prefix(text + at, "CALL")) nc_dialect_reads_word(NC_WORD_CALL);
    if (d != NC_DIALECT_OSP && strncmp(text + at, "RTS", 3) == 0) nc_dialect_reads_word(NC_WORD_RTS);
    switch (ch) {
      case 'R': r_word(&pos, text, &stop); break;
      case 'P': p_word(&pos, text, &stop); break;
      case 'Q': {
        double q = nc_read_length_value(&pos, text);
        m->peck = (d == NC_DIALECT_HEIDENHAIN && m->cycle != 80) ? fabs(q) : q;
        break;
      }
      case 'L':
        if (m->g10_pending) {
          m->g10_l = nc_read_int_word(&pos, text);
        } else if (d == NC_DIALECT_HEIDENHAIN) {
          if (m->cycle != 80) m->repeat_count = 1;
        } else if (!(d == NC_DIALECT_NORMAL && m->cycle != 80 &&
                     nc_is_arc(g_nc_move.kind))) {
          int l = nc_read_int_word(&pos, text);
          m->repeat_count = (l == 0 && m->cycle != 80 && g_controller.cycle_l0_ignore) ? 1 : l;
        }
        break;
      case 'D': d_word(&pos, text); break;
      case 'H': h_word(&pos, text); break;
      case 'F': f_word(&pos, text); break;
      case 'O': m->o_word = nc_read_int_word(&pos, text); break;
      case 'S':
        if (m->last_m == 29) {
          m->rigid_tap = 1;
          m->tap_speed = nc_read_real(&pos, text);
        } else {
          m->s_word = nc_read_int_word(&pos, text);
          m->spindle_speed = m->s_word;
        }
        break;
      case 'N':
        if (d == NC_DIALECT_OSP && ieq_prefix(text + pos, "CYL")) m->cycle_skip = 1;
        else m->n_word = nc_read_int_word(&pos, text);
        break;
      case '(':
        // The NC-comment tool plug-in may define the tool in any comment.
        if (!g_nc_reader_plugin_active) def_get_plugin_tool_from_comment(text + at + 1);
        pos = at, nc_skip_comment(&pos, text);
        break;
      case ';':
        if (d == NC_DIALECT_HEIDENHAIN) stop = 1;
        break;
      default: nc_note_unread(text, at, pos); break;
    }
  }
  return plane_words;
}

// Start equals end at the controller's resolution: points that differ by less than half an
// increment (0.1 + 0.2 against 0.3) are one point to the controller, so the arc is a full
// circle whichever way it turns.
static int plane_equal(const double* p, const double* q) {
  const int* ax = g_nc_modal.plane_axes;
  return nc_round_to_resolution(p[ax[0]] - q[ax[0]]) == 0 &&
         nc_round_to_resolution(p[ax[1]] - q[ax[1]]) == 0;
}

// Centre from a radius: the chord's middle moved along its normal; R's sign picks the side.
// An R shorter than half the chord (beyond the rounding of the resolution) is an arc error.
static void centre_from_radius(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  int a = m->plane_axes[0], b = m->plane_axes[1];
  double h[3] = {0, 0, 0};
  h[a] = (mv->end[a] - mv->start[a]) * 0.5;
  h[b] = (mv->end[b] - mv->start[b]) * 0.5;
  memcpy(mv->half_chord, h, sizeof h);
  double r = mv->start_radius, hl = sqrt(h[a] * h[a] + h[b] * h[b]);
  double q = r * r - hl * hl;
  double tol = 1.0 / (g_controller.length_units > 0 ? g_controller.length_units : 1000);
  if (g_controller.arc_radius_tolerance < tol) tol = g_controller.arc_radius_tolerance;
  if (hl - fabs(r) > tol) m->error = m->error ? m->error : NC_ERROR_ARC;
  q = q > 0 ? sqrt(q) : 0;
  double pa = h[b] / hl, pb = -h[a] / hl;
  int cw = m->arc_direction == 2;
  if ((cw && r < 0) || (!cw && r > 0)) pa = -pa, pb = -pb;
  mv->centre[a] = mv->start[a] + h[a] + pa * q;
  mv->centre[b] = mv->start[b] + h[b] + pb * q;
  mv->start_vector[a] = mv->start[a] - mv->centre[a];
  mv->start_vector[b] = mv->start[b] - mv->centre[b];
}

static void set_arc_error(void) {
  if (!g_nc_modal.error) g_nc_modal.error = NC_ERROR_ARC;
}

void nc_complete_block_arc(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  int a = m->plane_axes[0], b = m->plane_axes[1], t = m->plane_axes[2];
  mv->centre[t] = mv->start[t];
  mv->start_vector[t] = 0;
  double e[3] = {0, 0, 0};
  e[a] = mv->end[a] - mv->centre[a];
  e[b] = mv->end[b] - mv->centre[b];
  double* s = mv->start_vector;
  double r0 = sqrt(s[a] * s[a] + s[b] * s[b]), r1 = sqrt(e[a] * e[a] + e[b] * e[b]);
  if (fabs(r0 - r1) >= g_controller.arc_radius_tolerance) set_arc_error();
  if (r0 < 1e-9 || r1 < 1e-9) {
    // No direction from a centre on the start or end point: an arc error, never a division.
    set_arc_error();
    mv->sweep = 0, mv->arc_length = 0;
    return;
  }
  s[a] /= r0, s[b] /= r0;
  e[a] /= r1, e[b] /= r1;
  memcpy(mv->end_vector, e, sizeof e);
  mv->start_radius = r0, mv->end_radius = r1;
  double sweep;
  if (plane_equal(mv->start, mv->end)) {
    sweep = NC_TWO_PI;
  } else {
    double dot = s[a] * e[a] + s[b] * e[b];
    dot = dot > 1 ? 1 : dot < -1 ? -1 : dot;
    sweep = acos(dot);
    double c = s[a] * e[b] - s[b] * e[a];
    m->arc_cross = c;
    if ((m->arc_direction == 2 && c > 0) || (m->arc_direction == 3 && c < 0)) sweep = NC_TWO_PI - sweep;
    if (sweep == 0) sweep = NC_TWO_PI;
  }
  mv->sweep = sweep;
  mv->arc_length = sweep * (r0 + r1) * 0.5;
}

// Under different factors on the plane's two axes an arc would become an ellipse, which no arc
// can cut: an arc error at the block's line, told in the log.
static int arc_unscalable(void) {
  NcModalState* m = &g_nc_modal;
  const int* ax = m->plane_axes;
  double fa = fabs(nc_axis_scale_factor(ax[0])), fb = fabs(nc_axis_scale_factor(ax[1]));
  if (fa == fb) return 0;
  if (!m->error) {
    char text[200];
    snprintf(text, sizeof text,
             "NC line %d: an arc cannot be scaled by %g on %c and %g on %c (it would not stay an arc): "
             "the run stops here\n",
             nc_innermost_line(), fa, g_controller.axis_letters[ax[0]], fb, g_controller.axis_letters[ax[1]]);
    app_log_condition(text);
  }
  nc_set_line_error(NC_ERROR_ARC);
  return 1;
}

static void arc_geometry(int centre_words) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  int a = m->plane_axes[0], b = m->plane_axes[1], t = m->plane_axes[2];
  if (m->scaling_on && arc_unscalable()) {
    memcpy(mv->centre, mv->start, sizeof mv->centre);  // no arc: nothing of an earlier one stays
    mv->sweep = 0, mv->arc_length = 0;
    return;
  }
  mv->axial_length = mv->end[t] - mv->start[t];
  mv->arc_normal[a] = 0, mv->arc_normal[b] = 0, mv->arc_normal[t] = 1;
  int heidenhain = dialect() == NC_DIALECT_HEIDENHAIN;
  int no_centre = 0;
  if (m->arc_by == 2) {
    if (plane_equal(mv->start, mv->end)) no_centre = 1;
    else centre_from_radius();
  } else if (heidenhain) {
    memcpy(mv->centre, m->hh_centre, sizeof mv->centre);
    mv->start_vector[a] = mv->start[a] - mv->centre[a];
    mv->start_vector[b] = mv->start[b] - mv->centre[b];
    if (!centre_words) no_centre = plane_equal(mv->start, mv->end);
  } else if (m->centre_given == 1) {
    mv->centre[a] = mv->start[a] + m->ijk[a];
    mv->centre[b] = mv->start[b] + m->ijk[b];
    mv->start_vector[a] = -m->ijk[a];
    mv->start_vector[b] = -m->ijk[b];
  } else {
    no_centre = plane_equal(mv->start, mv->end);
  }
  if (no_centre) {
    mv->centre[t] = mv->start[t];
    mv->sweep = 0, mv->arc_length = 0;
    return;
  }
  nc_complete_block_arc();
}

static void heidenhain_centre(void) {
  NcModalState* m = &g_nc_modal;
  int a = m->plane_axes[0], b = m->plane_axes[1];
  m->hh_centre[a] = m->ijk[a] + (m->incremental ? g_nc_move.start[a] : 0);
  m->hh_centre[b] = m->ijk[b] + (m->incremental ? g_nc_move.start[b] : 0);
  m->hh_centre[m->plane_axes[2]] = g_nc_move.start[m->plane_axes[2]];
  m->centre_given = 2;
}

static void after_scan(int plane_words) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  int heidenhain = dialect() == NC_DIALECT_HEIDENHAIN;
  int block_centre = m->centre_given == 1;  // centre words in this block
  if (m->setup_g == 68) nc_finish_rotation();
  if (heidenhain && m->centre_given == 1) heidenhain_centre();
  // A centre kept from an earlier block counts as the centre words of an arc block that names
  // its end: start on end is then a full circle. A block without plane words does not move.
  int centre_words = block_centre || (heidenhain && m->centre_given == 2 && plane_words);
  if (nc_is_arc(mv->kind)) arc_geometry(centre_words);
  if (heidenhain && m->centre_given > 0 && mv->kind < NC_ARC_CW) mv->arc_length = 0;
  m->g10_pending = 0, m->g10_l = 0;
  if (m->osp_work_switch == 1) nc_osp_switch_work(m->osp_switch_index);
  m->osp_work_switch = 0;
  if (m->setup_g == 92) nc_settle_g92();
  else if (m->setup_g == 52 && dialect() == NC_DIALECT_NORMAL) nc_settle_local_shift();
  if (g_controller.check_zero_feed && mv->kind > NC_RAPID && mv->feed == 0.0 &&
      (mv->end[0] != mv->start[0] || mv->end[1] != mv->start[1] || mv->end[2] != mv->start[2]) &&
      !m->error)
    m->error = NC_ERROR_ZERO_FEED;
}

void nc_interpret_block(const char* text) {
  if (g_nc_reader_plugin_active) {
    nc_interpret_plugin_record();
    return;
  }
  block_start();
  block_distance_mode(text);
  g_nc_modal.block_scanning = 1;
  int plane_words = scan_block(text);
  g_nc_modal.block_scanning = 0;
  after_scan(plane_words);
}

void nc_read_until_motion(void) {
  for (;;) {
    if (!nc_fetch_block()) return;
    nc_interpret_block(g_nc_line);
    const NcMove* mv = &g_nc_move;
    if (mv->start[0] != mv->end[0] || mv->start[1] != mv->end[1] || mv->start[2] != mv->end[2] ||
        mv->kind > NC_LINEAR)
      return;
  }
}
