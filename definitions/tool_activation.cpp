// tool_activation.cpp - makes one tool table row the active tool and derives its profile.
//
// The profile is built into a fresh record and copied over g_active_tool only at the end, so a
// refused activation (no such slot, an undefined row) leaves the previous tool whole. Every value
// the kernels test per cell is derived here once: squared zone radii, slopes and offsets, the
// holder and attachment step tables, the reach radii widened for the grid.
//
// Rows whose numbers make no geometric sense are still activated (the tool picture and the
// readers need the row), but with cuts = 0, a finite stand-in profile and one log line each:
//   - a bottom angle below 0 or not below 90 degrees (the bottom would lie below the tip);
//   - a side angle not below 90 degrees;
//   - an oval corner arc that meets the ellipse nowhere between d/2 - r and d/2, or an oval
//     corner radius on an ellipse not wider than the tool (E <= d/2);
//   - a LENGTH3 taper angle of 0 below a wider shank (the shank would never be reached);
//   - a holder or attachment with more steps than its tables hold.
// Where the plain formulas leave a jump in a surface that is continuous, the geometry is built
// soundly instead: a convex corner between a bottom and a side that meet at 90 degrees or more
// (no room for the arc: the corner is the sharp edge at R), a concave corner (its arc starts
// where the bottom ends, whatever the bottom angle), and the blade top on a flank that starts
// above a bottom flat.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "definitions/tokenizers.h"
#include "definitions/tool_view.h"
#include "definitions/tools.h"
#include "shell/color_table.h"
#include "shell/log.h"
#include "work/work_model.h"
#include "shell/files.h"

ToolViewHooks g_tool_view;

static const double kPi = 3.14159265358979323846;

static double rad(double degrees) { return degrees * kPi / 180.0; }
static double sq(double x) { return x * x; }

// Lines activation has logged since the last table load. A run activates a tool at least
// twice per tool change, so without this record a load would log each fault again and again;
// past the record's room a line is simply logged again.
enum { LOGGED_LINES = 64, LOGGED_LINE_SIZE = 160 };
static char s_logged[LOGGED_LINES][LOGGED_LINE_SIZE];
static int s_logged_count;

void def_forget_logged_tool_faults(void) { s_logged_count = 0; }

static void log_tool_line(const char* line) {
  for (int i = 0; i < s_logged_count; i++)
    if (strcmp(s_logged[i], line) == 0) return;
  if (s_logged_count < LOGGED_LINES)
    snprintf(s_logged[s_logged_count++], LOGGED_LINE_SIZE, "%s", line);
  app_log_once(line);
}

static void log_profile_fault(int n, const char* what) {
  char line[LOGGED_LINE_SIZE];
  snprintf(line, sizeof line, "TOOL %d: %s; the tool does not cut\n", n, what);
  log_tool_line(line);
}

// ---- steps 1-4: copies of the rows ----

static void copy_rows(ActiveTool* a, int n) {
  const ToolTable* t = &g_tool_table;
  a->tool = t->tools[n];
  a->tool.name = nullptr;  // the row owns its name; keep a copy that outlives a reload
  a->name[0] = '\0';
  if (t->tools[n].name) app_copy_text(a->name, sizeof a->name, t->tools[n].name);
  a->length = t->lengths[n];
  a->arbor = t->arbors[n];
  a->opt_feed = t->opt_feeds[n];
  a->number = n;
}

static void take_shift_and_pen(ActiveTool* a, int n) {
  const ToolTable* t = &g_tool_table;
  a->shift = (n == TMP_TOOL_SLOT && t->shifts[n] == TMP_NO_SHIFT) ? 0.0f : t->shifts[n];
  int pen = t->pens[n];
  if (n == TMP_TOOL_SLOT && pen < 0) return;  // keep the current pen
  if (pen < 0 || pen > 8) {
    // Only a plug-in can hand such a pen; the pen-bits table has no entry for it.
    char line[96];
    snprintf(line, sizeof line, "TOOL %d: pen %d outside 0..8 ignored\n", n, pen);
    log_tool_line(line);
    return;
  }
  a->pen = pen;
  a->pen_code = WORK_PEN_BITS[pen];
}

static void copy_attachment(ActiveTool* a) {
  memset(&a->attachment, 0, sizeof a->attachment);
  a->attachment_on = 0;
  if (g_machine.attachment_count <= 0) return;
  const AttachmentDef* att = def_machine_attachment_in_use(&g_machine);
  if (att) a->attachment = *att;
  if (a->length.mode == LENGTH_NONE) a->attachment.defined = 0;
  if (a->attachment.step_count < 0 || a->attachment.step_count > ATTACHMENT_MAX_STEPS) {
    log_profile_fault(a->number, "attachment step count out of range");
    a->cuts = 0;
    a->attachment.defined = 0;
  }
  if (a->attachment.defined) {
    for (int i = 0; i < a->attachment.step_count; i++)
      a->attach_pic_half_width[i] = a->attachment.step_sizes[i] / 2.0;
  }
  a->attachment_on = g_tool_settings.arbor_check_on && a->attachment.defined;
}

// ---- step 5: grid widening ----

static int holder_count_ok(const ArborEntry* h) {
  return h->count >= 0 && h->count <= ARBOR_MAX_SECTIONS;
}

static double widen(ActiveTool* a, double pitch) {
  double shank = a->length.shank_diameter;
  if (!(pitch > 0.0) || g_tool_settings.arbor_clearance_mode == ARBOR_CLEARANCE_NO) return shank;
  if (a->length.mode == LENGTH_STEP2 || a->length.mode == LENGTH_STEP3)
    shank = def_tool_reach_diameter_for((float)shank, pitch);
  if (a->arbor.defined && holder_count_ok(&a->arbor)) {
    int last = a->arbor.form == ARBOR_TRIPLES ? a->arbor.count : a->arbor.count - 1;
    for (int i = 0; i <= last; i++)
      a->arbor.diameters[i] = def_tool_reach_diameter_for(a->arbor.diameters[i], pitch);
  }
  if (a->attachment.defined && a->attachment.step_count > 0) {
    double grow = g_tool_settings.arbor_clearance_mode == ARBOR_CLEARANCE_VALUE
                      ? 2.0 * g_tool_settings.arbor_clearance_value
                      : 2.0 * pitch;
    for (int i = 0; i < a->attachment.step_count; i++)
      a->attachment.step_sizes[i] = (float)(a->attachment.step_sizes[i] + grow);
  }
  return shank;
}

// ---- steps 6-8: bottom, corner and flank ----

// Height of the flank line (or the bottom line, which meets it at R) at radius R.
static double edge_height(const ActiveTool* a, double R, double tan_a) {
  return tan_a * (R - a->bottom_flat_r);
}

static void derive_oval(ActiveTool* a, double R) {
  const ToolEntry* t = &a->tool;
  double E = t->corner_offset, F = t->corner_height;
  a->oval_half_width = E;
  a->oval_half_height = F;
  a->oval_half_width2 = E * E;
  a->rc = (t->corner_offset == t->diameter / 2.0f) ? 0.0 : t->corner_radius;
  a->bottom_slope = -1.0;
  if (a->rc != 0.0) {
    // Only the Oval-R form (E > R) has a corner arc between ellipse and side; on a narrower
    // ellipse the corner centre would sit on the side line and the arc would not touch it.
    double root = E > R ? def_solve_profile_root(E, F, a->rc, t->diameter) : 0.0;
    if (root == 0.0) {
      log_profile_fault(a->number, "the oval corner radius meets the bottom ellipse nowhere");
      a->cuts = 0;
      a->rc = 0.0;  // stand-in: the plain ellipse up to R
    } else {
      a->bottom_end_r = root;
    }
  }
  if (a->rc == 0.0) a->bottom_end_r = R;
  double rb = a->bottom_end_r;
  if (E > R) {
    a->corner_centre_r = R - a->rc;
    double ratio = 1.0 - rb * rb / (E * E);
    double A = F * std::sqrt(ratio > 0.0 ? ratio : 0.0);
    double s = a->rc * a->rc - sq(rb - a->corner_centre_r);
    double B = std::sqrt(s > 0.0 ? s : 0.0);
    a->oval_bottom_z = F - A;
    a->corner_centre_z = F - A + B;
  } else {
    a->corner_centre_r = R;
    a->corner_centre_z = a->oval_bottom_z = F;
  }
  a->flank_start_r = a->blade_top_r = R;
  a->flank_slope = 0.0;
  a->flank_offset = a->corner_centre_z;
}

static void derive_cutter(ActiveTool* a, double R) {
  const ToolEntry* t = &a->tool;
  double alpha_deg = t->bottom_angle, beta_deg = t->side_angle;
  if (alpha_deg < 0.0 || alpha_deg >= 90.0) {
    log_profile_fault(a->number, "bottom angle outside 0..90 degrees");
    a->cuts = 0;
    alpha_deg = 0.0;
  }
  if (beta_deg < 0.0) {
    char line[96];
    snprintf(line, sizeof line, "TOOL %d: negative side angle taken as 0\n", a->number);
    log_tool_line(line);
    beta_deg = 0.0;
  } else if (beta_deg >= 90.0) {
    log_profile_fault(a->number, "side angle not below 90 degrees");
    a->cuts = 0;
    beta_deg = 0.0;
  }
  double alpha = rad(alpha_deg), beta = rad(beta_deg);
  double tan_a = def_tan_degrees(alpha_deg);
  a->bottom_flat_r =
      (t->kind == TOOL_KIND_OTHER && alpha_deg > 0.0 && t->bottom_flat > 0.0f) ? t->bottom_flat / 2.0
                                                                                : 0.0;
  a->rc = std::fabs((double)t->corner_radius);
  // By the sign: a concave corner of radius R (BULL 10, -5) is a hollow, never a ball.
  int ball_like = t->corner_radius >= 0.0f && alpha_deg == 0.0 && beta_deg == 0.0 &&
                  std::fabs(R - a->rc) < 0.001;
  a->bottom_slope = tan_a;
  double s = 0.0;
  if (beta_deg > 0.0) {
    s = 1.0 / def_tan_degrees(beta_deg);
    a->flank_slope = s;
    a->flank_offset = (tan_a - s) * R - a->bottom_flat_r * tan_a;
  }
  double c_deg = 45.0 + (alpha_deg + beta_deg) / 2.0;
  double tan_c = def_tan_degrees(c_deg);
  int concave = t->corner_radius < 0.0f;
  int no_room = !concave && a->rc > 0.0 && c_deg >= 90.0;  // bottom and side meet at >= 90 deg

  double rb;
  if (t->kind == TOOL_KIND_BALL || t->kind == TOOL_KIND_TAPER_BALL)
    rb = 0.0;
  else if (concave || (alpha_deg == 0.0 && beta_deg == 0.0))
    rb = R - a->rc;
  else if (no_room)
    rb = R;
  else
    rb = R - a->rc * std::cos(alpha) / tan_c;
  if (ball_like) rb = 0.0;
  a->bottom_end_r = rb;

  if (concave) {
    // The concave arc rises from the bottom's end, centre rc further out; F is its centre
    // height above that point (F = rc: the arc starts on the bottom).
    a->corner_centre_r = rb;
    a->corner_centre_z = t->corner_height + tan_a * (rb - a->bottom_flat_r);
  } else if (no_room) {
    a->corner_centre_r = R;
    a->corner_centre_z = edge_height(a, R, tan_a);
  } else {
    a->corner_centre_r = ball_like ? 0.0 : rb - a->rc * std::sin(alpha);
    a->corner_centre_z = (rb - a->bottom_flat_r) * tan_a + a->rc * std::cos(alpha);
  }

  if (beta_deg == 0.0) {
    a->flank_start_r = a->blade_top_r = R;
    a->flank_slope = 0.0;
    a->flank_offset = a->corner_centre_z;
    return;
  }
  double flank_at_r = edge_height(a, R, tan_a);
  if (concave) {
    // The arc ends level at (R, centre height); the flank rises from there.
    a->flank_start_r = R;
    a->flank_offset = a->corner_centre_z - s * R;
    flank_at_r = a->corner_centre_z;
  } else if (no_room) {
    a->flank_start_r = R;
  } else {
    a->flank_start_r = R + a->rc * std::sin(beta) / tan_c;
  }
  if (t->top_diameter > 0.0f)
    a->blade_top_r = t->top_diameter / 2.0;
  else
    a->blade_top_r = R + (t->cutting_height - flank_at_r) * def_tan_degrees(beta_deg);
}

// ---- step 9: neck and shank ----

static void derive_neck(ActiveTool* a, double shank_diameter) {
  const ToolLengthEntry* l = &a->length;
  double rs = shank_diameter / 2.0;
  double top = a->blade_top_r;
  a->shank_r = a->neck_r = top;
  a->taper_slope = a->neck_slope = 0.0;
  a->neck_top_z = 0.0;
  switch (l->mode) {
    case LENGTH_STEP2:
    case LENGTH_STEP2_AUTO:
      if (rs > top) {
        a->shank_r = rs;
        a->taper_slope = l->neck_length / (rs - top);
      }
      a->neck_r = a->shank_r;
      if (l->mode == LENGTH_STEP2_AUTO) {
        float h = l->neck_start + l->neck_length;
        if (h > a->tool.cutting_height) a->tool.cutting_height = h;
      }
      break;
    case LENGTH_STEP3:
    case LENGTH_STEP3_AUTO:
      if (rs > top) {
        if (l->neck_angle == 0.0f) {
          a->neck_slope = DBL_MAX;
          a->neck_r = top;
        } else {
          a->neck_slope = 1.0 / def_tan_degrees(l->neck_angle);
          a->neck_r = top + l->neck_length / a->neck_slope;
        }
        if (l->taper_angle == 0.0f) {
          log_profile_fault(a->number, "LENGTH3 taper angle 0 never reaches the shank diameter");
          a->cuts = 0;
          a->shank_r = a->neck_r;  // stand-in: no wider shank
        } else {
          a->shank_r = rs;
          a->taper_slope = 1.0 / def_tan_degrees(l->taper_angle);
        }
      }
      if (a->neck_r > a->shank_r) {
        // A first section steep enough to grow wider than the shank meets the shank on its way:
        // it ends there, at the height it has risen to, and the tool is never wider than its
        // shank below the holder (the reach radii and the checks follow).
        a->neck_r = a->shank_r;
        a->neck_top_z = (a->shank_r - top) * a->neck_slope;
      } else {
        a->neck_top_z = l->neck_length + (a->shank_r - a->neck_r) * a->taper_slope;
      }
      if (l->mode == LENGTH_STEP3_AUTO) {
        float h = (float)(l->neck_start + a->neck_top_z);
        if (h > a->tool.cutting_height) a->tool.cutting_height = h;
      }
      break;
    default:
      break;
  }
  a->shank_r2 = sq(a->shank_r);
  a->neck_r2 = sq(a->neck_r);
}

// ---- steps 11-12: holder and attachment tables ----

static void derive_holder(ActiveTool* a) {
  const ArborEntry* h = &a->arbor;
  if (h->defined && !holder_count_ok(h)) {
    log_profile_fault(a->number, "holder section count out of range");
    a->cuts = 0;
    a->arbor.defined = 0;
  }
  if (!h->defined) {
    a->holder_max_r = a->shank_r;
    a->holder_top_z = a->length.stick_out;
    a->holder_r[0] = a->shank_r;
  } else {
    a->holder_r[0] = a->shank_r;
    for (int i = 1; i <= h->count; i++) {
      a->holder_z[i] = a->holder_z[i - 1] + h->lengths[i - 1];
      a->holder_r[i] = std::fmax(h->diameters[i - 1] / 2.0, a->holder_r[i - 1]);
    }
    int last = h->count;
    if (h->form == ARBOR_TRIPLES) {
      last = h->count + 1;
      a->holder_r[last] = std::fmax(h->diameters[h->count] / 2.0, a->holder_r[h->count]);
    }
    a->holder_max_r = a->holder_r[last];
    a->holder_top_z = a->holder_z[h->count];
  }
  for (int i = 0; i < HOLDER_STEPS; i++) a->holder_r2[i] = sq(a->holder_r[i]);
  a->holder_max_r2 = sq(a->holder_max_r);
}

static void derive_attachment(ActiveTool* a) {
  a->attach_r[0] = a->holder_max_r;
  a->attach_z[0] = a->holder_top_z;
  a->attach_max_r = 0.0;
  if (g_machine.attachment_count <= 0 || !a->attachment.defined) return;
  for (int i = 1; i <= a->attachment.step_count; i++) {
    a->attach_r[i] = a->attachment.step_sizes[i - 1] / 2.0;
    a->attach_z[i] = a->attach_z[i - 1] + a->attachment.step_heights[i - 1];
    // The outer bound is the widest step, which need not be the last one.
    if (a->attach_r[i] > a->attach_max_r) a->attach_max_r = a->attach_r[i];
  }
}

// ---- step 13: feed range ----

static void derive_feed_range(ActiveTool* a) {
  const OptFeedEntry* f = &a->opt_feed;
  int n = f->pair_count[0];
  if (f->enabled[0] && n >= 0 && n <= OPT_FEED_MAX_PAIRS) {
    a->feed_min = f->feeds[0][0];
    a->feed_max = f->feeds[0][n];
  } else {
    a->feed_min = 50.0f;
    a->feed_max = std::fmax(std::fmax(g_machine.max_feedrate[0], g_machine.max_feedrate[1]),
                            g_machine.max_feedrate[2]);
  }
}

// ---- step 14: the view ----

static void refresh_view(const ActiveTool* a, int n) {
  if (!g_tool_settings.tool_display) return;
  const ToolViewHooks& v = g_tool_view;
  if (v.pen_exists && v.pen_exists()) {
    uint32_t color;
    if (g_tool_settings.tool_top_color_specified)
      color = g_colors.c[COLOR_TOOL_TOP];
    else
      color = g_colors.c[a->pen >= 0 && a->pen < COLOR_COUNT ? a->pen : 0];
    if (color != g_colors.c[COLOR_TOOL_PEN]) {
      app_set_color(COLOR_TOOL_PEN, color);
      if (v.recreate_pen) v.recreate_pen(color);
    }
  }
  if (v.build_outline) v.build_outline(&g_tool_table.arbors[n]);
}

// ---- the last guard ----

// Every profile field must be finite: a kernel comparing against NaN silently cuts nothing or
// everything. Reached only by numbers no check above foresaw.
static int profile_is_finite(const ActiveTool* a) {
  const double* first = &a->rc;
  const double* end = &a->attach_pic_half_width[ATTACH_STEPS - 2] + 1;
  for (const double* v = first; v < end; v++) {
    if (!std::isfinite(*v)) return 0;
  }
  return std::isfinite(a->tool.cutting_height);
}

static void zero_profile(ActiveTool* a) {
  double* first = &a->rc;
  double* end = &a->attach_pic_half_width[ATTACH_STEPS - 2] + 1;
  for (double* v = first; v < end; v++) *v = 0.0;
}

static void derive_clearances(ActiveTool* a);

// ---- activation ----

DefResult def_tool_profile(int n, double pitch, ActiveTool* out) {
  if (!g_tool_table.tools || n < 0 || n > g_tool_table.max_magazine) return DEF_NO_SUCH_SLOT;
  if (!g_tool_table.tools[n].defined) return DEF_UNDEFINED_SLOT;

  ActiveTool& a = *out;
  memset(&a, 0, sizeof a);
  a.required = g_active_tool.required;  // the engine's measurements are not activation's
  a.pen = g_active_tool.pen;
  a.pen_code = g_active_tool.pen_code;
  a.cuts = 1;
  copy_rows(&a, n);
  take_shift_and_pen(&a, n);
  copy_attachment(&a);
  double shank_diameter = widen(&a, pitch);

  double R = a.tool.diameter / 2.0;
  if (a.tool.kind == TOOL_KIND_OVAL)
    derive_oval(&a, R);
  else
    derive_cutter(&a, R);
  a.rc2 = sq(a.rc);
  a.bottom_flat_r2 = sq(a.bottom_flat_r);
  a.bottom_end_r2 = sq(a.bottom_end_r);
  a.flank_start_r2 = sq(a.flank_start_r);
  a.blade_top_r2 = sq(a.blade_top_r);
  if (a.tool.kind == TOOL_KIND_RADIUS) a.radius_inner_r2 = sq(a.tool.corner_offset);
  if (a.tool.kind == TOOL_KIND_VERTICAL) a.vertical_inner_r2 = sq(R - a.tool.tip_width);
  a.holder_z[0] = a.length.stick_out;
  derive_neck(&a, shank_diameter);
  derive_holder(&a);
  derive_attachment(&a);
  derive_feed_range(&a);
  if (!profile_is_finite(&a)) {
    log_profile_fault(n, "profile not finite");
    zero_profile(&a);
    a.cuts = 0;
  }
  derive_clearances(&a);
  if (a.arbor.defined && a.arbor.form == ARBOR_PAIRS2) {
    a.holder_r[0] = a.reach_shank_r;
    a.holder_r2[0] = a.reach_shank_r2;
  } else if (a.arbor.defined) {
    // The clearance update put the reach radius below the holder; the holder table starts at
    // the shank itself (only the cone form reads index 0).
    a.holder_r[0] = a.shank_r;
    a.holder_r2[0] = a.shank_r2;
  }
  return DEF_DONE;
}

DefResult def_activate_tool(int n, int redraw, double pitch) {
  ActiveTool a;
  DefResult rc = def_tool_profile(n, pitch, &a);
  if (rc != DEF_DONE) return rc;
  g_active_tool = a;
  g_cut_pen_code = a.pen_code;
  g_feed_min = a.feed_min;
  g_feed_max = a.feed_max;
  g_tool_clearance_margin = a.tool_clearance;
  g_blade_reach_margin = a.blade_reach_margin;
  g_neck_reach_margin = a.neck_reach_margin;
  if (redraw) refresh_view(&g_active_tool, n);
  if (n > 0) g_tmp_tool_active = 0;
  return DEF_DONE;
}

DefResult def_activate_cutting_tool(int n) {
  DefResult rc = def_activate_tool(n, 1, 0.0);  // the outline shows the real tool
  if (rc != DEF_DONE) return rc;
  return def_activate_tool(n, 0, g_work.pitch);  // the cutting profile is widened for the grid
}

// ---- clearances ----

static double reach_of(double radius, double pitch) {
  if (g_tool_settings.length_type_own_radius) return radius;
  return std::sqrt(sq(radius + pitch) + pitch * pitch / 4.0);
}

void def_update_tool_clearances(void) {
  derive_clearances(&g_active_tool);
  g_tool_clearance_margin = g_active_tool.tool_clearance;
  g_blade_reach_margin = g_active_tool.blade_reach_margin;
  g_neck_reach_margin = g_active_tool.neck_reach_margin;
}

static void derive_clearances(ActiveTool* a) {
  double p = g_work.pitch;
  double margin = 0.0;
  if (g_tool_settings.high_speed_run)
    margin = 0.0;
  else if (g_tool_settings.optimise_output_run ||
           g_tool_settings.tool_clearance_mode == TOOL_CLEARANCE_YES)
    margin = std::sqrt(sq(a->blade_top_r + p) + p * p / 4.0) - a->blade_top_r;
  else if (g_tool_settings.tool_clearance_mode == TOOL_CLEARANCE_VALUE)
    margin = g_tool_settings.tool_clearance_value;
  a->tool_clearance = margin;
  a->blade_clear_r = a->blade_top_r + margin;

  if (a->length.mode == LENGTH_NONE) {
    // No length form: nothing above the blade is checked; the reach is the tool's own radii
    // rather than whatever the previous tool left.
    a->reach_blade_r = a->reach_neck_r = a->blade_top_r;
    a->reach_shank_r = a->shank_r;
    a->blade_reach_margin = a->neck_reach_margin = 0.0;
  } else {
    a->reach_blade_r = reach_of(a->blade_top_r, p);
    a->blade_reach_margin = a->reach_blade_r - a->blade_top_r;
    switch (a->length.mode) {
      case LENGTH_STEP2:
      case LENGTH_STEP2_AUTO:
        a->reach_neck_r = a->reach_blade_r;
        a->neck_reach_margin = a->blade_reach_margin;
        a->reach_shank_r = reach_of(a->shank_r, p);
        break;
      case LENGTH_STEP3:
      case LENGTH_STEP3_AUTO:
        a->reach_neck_r = reach_of(a->neck_r, p);
        a->neck_reach_margin = a->reach_neck_r - a->neck_r;
        a->reach_shank_r = reach_of(a->shank_r, p);
        break;
      default:  // LENGTH_SIMPLE
        a->reach_neck_r = a->reach_shank_r = a->reach_blade_r;
        a->neck_reach_margin = a->blade_reach_margin;
        break;
    }
  }
  a->reach_blade_r2 = sq(a->reach_blade_r);
  a->reach_neck_r2 = sq(a->reach_neck_r);
  a->reach_shank_r2 = sq(a->reach_shank_r);
  if (a->length.mode != LENGTH_NONE && a->arbor.defined) {
    a->holder_r[0] = a->reach_shank_r;
    a->holder_r2[0] = a->reach_shank_r2;
  }
}
