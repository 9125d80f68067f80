// tool_picture.cpp - the tool profile, its rings, their projection and screen bounds.
//
// The profile runs from the tip (0, 0) outwards and upwards: bottom (by kind), corner, flank top,
// blade top, neck (LENGTH2/3 and their A forms), shank, holder steps. Sampled parts take their
// point counts from the grid pitch, so the picture is as fine as the cut it stands for. The
// profile is bounded at TOOL_PROFILE_MAX points; a point beyond it is dropped.
#include "view/tool_picture.h"

#include <math.h>
#include <string.h>

#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "work/work_model.h"

ToolPicture g_tool_picture;

// 10 degrees in radians, as the rings step.
static const double RING_ANGLE_STEP = 0.17453292519943295;
// Sampling pitch before any model exists.
static const double DEFAULT_SAMPLE_PITCH = 1.0;

static void add_point(ToolPicture* t, double r, double z) {
  if (t->count >= TOOL_PROFILE_MAX) return;
  t->r[t->count] = r;
  t->z[t->count] = z;
  t->count++;
}

static double last_r(const ToolPicture* t) { return t->r[t->count - 1]; }
static double last_z(const ToolPicture* t) { return t->z[t->count - 1]; }

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

static double root0(double v) { return sqrt(v > 0.0 ? v : 0.0); }

static double sample_pitch(void) {
  double p = g_work.pitch;
  return p > 0.0 ? p : DEFAULT_SAMPLE_PITCH;
}

// Bottom of every kind but the oval and the radius mill: flat or cone, with a flat centre.
static void add_bottom(ToolPicture* t, const ActiveTool* a) {
  double rb = a->bottom_end_r;
  if (rb <= 0.0) return;
  if (a->bottom_flat_r <= 0.0) {
    add_point(t, rb, rb * a->bottom_slope);
    return;
  }
  add_point(t, a->bottom_flat_r, 0.0);
  add_point(t, rb, (rb - a->bottom_flat_r) * a->bottom_slope);
}

// Oval: the ellipse of half axes E (across) and F (up), then the corner arc of the Oval-R form.
static void add_oval(ToolPicture* t, const ActiveTool* a, double pitch) {
  double rb = a->bottom_end_r, E = a->oval_half_width, F = a->oval_half_height;
  int n = (int)(rb / pitch);
  if (n < 5) n = 4;
  if (n > 6) n = 6;
  for (int i = 1; i <= n; i++) {
    double r = i == n ? rb : i * rb / n;
    double z = r < E ? F * (1.0 - root0(1.0 - r * r / (E * E))) : F;
    add_point(t, r, z);
  }
  double R = a->tool.diameter / 2.0;
  if (!(a->tool.corner_offset > R)) return;
  int m = clamp_int((int)((R - rb) / pitch), 2, 4);
  for (int j = 1; j <= m; j++) {
    if (j == m) {
      add_point(t, a->flank_start_r, a->corner_centre_z);
      break;
    }
    double r = rb + j * (R - rb) / m;
    add_point(t, r, a->corner_centre_z - root0(a->rc2 - (r - a->corner_centre_r) * (r - a->corner_centre_r)));
  }
}

// Radius mill edge: eleven samples of the quarter round from the flat outwards.
static void add_radius_edge(ToolPicture* t, const ActiveTool* a) {
  double rc = a->tool.corner_radius, E = a->tool.corner_offset, h = a->corner_centre_z;
  for (int i = 0; i <= 10; i++) {
    double r = a->tool.diameter / 2.0 - 2.0 * rc + 0.2 * rc * i;
    if (r <= E) continue;
    double q = 1.0 - 0.2 * i;
    double z = (i == 0 || i == 10) ? h : h * (1.0 - root0(1.0 - q * q));
    add_point(t, r, z);
  }
}

// The corner arc between the bottom and the flank: ball, convex or concave.
static void add_corner(ToolPicture* t, const ActiveTool* a, double pitch) {
  double rb = a->bottom_end_r, rf = a->flank_start_r;
  if (!(rf > rb)) return;
  int m = clamp_int((int)((rf - rb) / pitch), 5, 10);
  double rc = a->rc, cr = a->corner_centre_r, cz = a->corner_centre_z;
  for (int i = a->tool.corner_radius < 0.0f ? 0 : 1; i <= m; i++) {
    double r = i == m ? rf : rb + i * (rf - rb) / m;
    double z;
    if (cr == 0.0) {
      z = r < rc ? cz - root0(rc * rc - r * r) : cz;
    } else if (a->tool.corner_radius > 0.0f) {
      double d = r - cr;
      z = d < rc ? cz - root0(rc * rc - d * d) : cz;
    } else {
      double d = cr + rc - r;
      z = d < rc ? cz - rc + root0(rc * rc - d * d) : cz - rc;
    }
    add_point(t, r, z);
  }
}

static int neck_form(int mode) {
  return mode == LENGTH_STEP2 || mode == LENGTH_STEP3 || mode == LENGTH_STEP2_AUTO ||
         mode == LENGTH_STEP3_AUTO;
}

static void add_neck(ToolPicture* t, const ActiveTool* a) {
  const ToolLengthEntry* l = &a->length;
  double top = a->blade_top_r, rs = l->shank_diameter / 2.0f;
  double h0 = l->neck_start, h2 = l->neck_start + l->neck_length;
  double ch = a->tool.cutting_height;
  if (!(top < a->shank_r || l->mode > LENGTH_SIMPLE)) return;
  add_point(t, top, h0);
  switch (l->mode) {
    case LENGTH_STEP3:
    case LENGTH_STEP3_AUTO:
      add_point(t, a->neck_r, h2);
      add_point(t, rs, (rs - a->neck_r) * a->taper_slope + h2);
      if (l->mode == LENGTH_STEP3_AUTO && h0 + a->neck_top_z < ch) add_point(t, rs, ch);
      break;
    case LENGTH_STEP2:
    case LENGTH_STEP2_AUTO:
      add_point(t, rs, h2);
      if (l->mode == LENGTH_STEP2_AUTO && h2 < ch) add_point(t, rs, ch);
      break;
    default:
      break;
  }
}

static void add_holder(ToolPicture* t, const ActiveTool* a, const ArborEntry* h) {
  int n = h->count < 0 ? 0 : h->count > ARBOR_MAX_SECTIONS ? ARBOR_MAX_SECTIONS : h->count;
  const double* z = a->holder_z;
  if (h->form == ARBOR_TRIPLES) {
    add_point(t, h->diameters[0] / 2.0f, z[0]);
    for (int i = 0; i < n; i++) {
      if (h->taper_flags[i] == 0) add_point(t, h->diameters[i] / 2.0f, z[i + 1]);
      add_point(t, h->diameters[i + 1] / 2.0f, z[i + 1]);
    }
    return;
  }
  for (int i = 0; i < n; i++) {
    if (!(h->diameters[i] > 0.0f)) continue;
    double r = h->diameters[i] / 2.0f;
    if (h->form == ARBOR_PAIRS) add_point(t, r, z[i]);
    add_point(t, r, z[i + 1]);
  }
}

static void build_profile(ToolPicture* t, const ActiveTool* a, const ArborEntry* holder) {
  int kind = a->tool.kind;
  double pitch = sample_pitch();
  add_point(t, 0.0, 0.0);
  if (kind == TOOL_KIND_VERTICAL) {
    add_point(t, a->bottom_end_r - a->tool.tip_width, 0.0);
    t->first_segment = 1;
  }
  if (kind == TOOL_KIND_RADIUS) {
    double E = a->tool.corner_offset, F = a->tool.corner_height;
    add_point(t, E, F);
    t->z[0] = F;
    t->radius_flat_segments = 1;
    if (a->tool.corner_radius < F) {
      add_point(t, E, a->tool.corner_radius);
      t->radius_flat_segments = 2;
    }
    add_radius_edge(t, a);
  } else if (kind == TOOL_KIND_OVAL) {
    add_oval(t, a, pitch);
  } else {
    add_bottom(t, a);
    add_corner(t, a, pitch);
    if (a->flank_start_r < a->blade_top_r)
      add_point(t, a->blade_top_r, a->blade_top_r * a->flank_slope + a->flank_offset);
  }
  int mode = a->length.mode;
  double ch = a->tool.cutting_height;
  if (last_z(t) < ch) {
    double h = neck_form(mode) ? fmin((double)a->length.neck_start, ch) : ch;
    add_point(t, kind == TOOL_KIND_RADIUS ? last_r(t) : a->blade_top_r, h);
  }
  t->blade_count = t->count;
  add_neck(t, a);
  // The A forms extend the cutting height over the neck: their neck is blade too.
  if (mode == LENGTH_STEP2_AUTO || mode == LENGTH_STEP3_AUTO) t->blade_count = t->count;
  t->holder = holder && holder->defined;
  double rl = last_r(t);
  if (t->holder) add_point(t, rl, a->holder_z[0]);
  else if (mode == LENGTH_NONE) add_point(t, rl, 6.0 * rl);
  else if (last_z(t) < a->length.stick_out) add_point(t, rl, a->length.stick_out);
  t->tool_count = t->count;
  if (t->holder) add_holder(t, a, holder);
}

void view_build_tool_outline(const ArborEntry* holder) {
  ToolPicture* t = &g_tool_picture;
  const ActiveTool* a = &g_active_tool;
  double keep[3];
  memcpy(keep, t->position, sizeof keep);
  memset(t, 0, sizeof *t);
  memcpy(t->position, keep, sizeof keep);
  // Built even while the display is off: a tool changed during a run without display is the
  // one drawn when the display comes back.
  if (!a->tool.defined || a->tool.kind == TOOL_KIND_EMPTY) return;
  build_profile(t, a, holder);
  for (int j = 0; j < t->count; j++) {
    for (int k = 0; k < TOOL_RING_POINTS; k++) {
      t->ring_x[j][k] = cos(k * RING_ANGLE_STEP) * t->r[j];
      t->ring_y[j][k] = sin(k * RING_ANGLE_STEP) * t->r[j];
    }
  }
  t->defined = t->count >= 2;
}

void view_alloc_tool_tables(void) { g_tool_picture.defined = 0; }

int view_tool_attachment_drawn(void) {
  const ActiveTool* a = &g_active_tool;
  return a->length.mode > LENGTH_NONE && g_machine.attachment_count > 0 && a->attachment_on;
}

static void project_attachment(ToolPicture* t, const double base[3]) {
  const ActiveTool* a = &g_active_tool;
  t->attach_steps = 0;
  if (!view_tool_attachment_drawn()) return;
  int n = a->attachment.step_count;
  if (n > TOOL_ATTACH_MAX) n = TOOL_ATTACH_MAX;
  double z = base[2] + t->z[t->count - 1];
  static const int CORNER[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < n; i++) {
    double w = a->attach_pic_half_width[i];
    for (int level = 0; level < 2; level++) {
      for (int c = 0; c < 4; c++) {
        int32_t* p = t->attach[i][level * 4 + c];
        view_project_point_int(base[0] + CORNER[c][0] * w, base[1] + CORNER[c][1] * w, z, &p[0], &p[1]);
      }
      if (level == 0) z += a->attachment.step_heights[i];
    }
  }
  t->attach_steps = n;
}

void view_project_tool(const double* position) {
  ToolPicture* t = &g_tool_picture;
  memcpy(t->position, position, sizeof t->position);
  if (view_display_off() || !t->defined) return;
  const double* wo = g_nc_modal.work_offset;
  double base[3] = {position[0] + wo[0] - g_work.origin_x, position[1] + wo[1] - g_work.origin_y,
                    position[2] + wo[2] - g_active_tool.shift};
  for (int j = 0; j < t->count; j++) {
    double z = base[2] + t->z[j];
    for (int k = 0; k < TOOL_RING_POINTS; k++) {
      int n = j * TOOL_RING_POINTS + k;
      view_project_point(base[0] + t->ring_x[j][k], base[1] + t->ring_y[j][k], z, &t->sx[n], &t->sy[n]);
    }
    view_project_point(base[0], base[1], z, &t->axis_x[j], &t->axis_y[j]);
  }
  project_attachment(t, base);
}

// The extremes of every projected point, widened by a margin: the widest ring need not be the
// last, circles bulge past their 36-gons, and attachment squares turn with the azimuth, so no
// shortcut from one radius covers every view.
void view_tool_screen_bounds(void) {
  const ToolPicture* t = &g_tool_picture;
  ViewPendingRect* p = &g_view_pending;
  int32_t x0 = 9999, y0 = 9999, x1 = -9999, y1 = -9999;
  double rmax = 0.0;
  for (int n = 0; n < t->count * TOOL_RING_POINTS; n++) {
    if (t->sx[n] < x0) x0 = t->sx[n];
    if (t->sx[n] > x1) x1 = t->sx[n];
    if (t->sy[n] < y0) y0 = t->sy[n];
    if (t->sy[n] > y1) y1 = t->sy[n];
  }
  for (int j = 0; j < t->count; j++) rmax = fmax(rmax, t->r[j]);
  for (int i = 0; i < t->attach_steps; i++) {
    for (int c = 0; c < 8; c++) {
      const int32_t* q = t->attach[i][c];
      if (q[0] < x0) x0 = q[0];
      if (q[0] > x1) x1 = q[0];
      if (q[1] < y0) y0 = q[1];
      if (q[1] > y1) y1 = q[1];
    }
  }
  if (x0 > x1) return;  // nothing projected
  // A 36-gon lies inside its circle by r*(1 - cos 5 degrees) < 0.004*r.
  int32_t m = TOOL_BOUNDS_MARGIN + (int32_t)(0.004 * rmax * g_view.scale + 1.0);
  p->min_x = x0 - m;
  p->min_y = y0 - m;
  p->max_x = x1 + m + 1;  // exclusive right and bottom
  p->max_y = y1 + m + 1;
}

int view_tool_segment_pen(int j) {
  const ToolPicture* t = &g_tool_picture;
  if (j >= t->tool_count - 1) return TOOL_PEN_ARBOR;
  if (j >= t->blade_count - 1) return TOOL_PEN_SIDE;
  if (j < t->radius_flat_segments) return TOOL_PEN_SIDE;
  return TOOL_PEN_TOP;
}
