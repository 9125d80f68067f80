// nurbs.cpp - the NURBS curve buffer: group reader, evaluation, lengths, subdivision, transform.
//
// The group: the first block (after G06.2/G132) holds P (order, default 4), F (the curve's own
// feed; the modal feed stays), the first control point (axis words, R weight) and knot 0. Each
// following block holds the next control point and the knot of its own index; the first block
// with neither axis words nor R ends the points, and from then on every block carries one knot
// until knot n + k - 1. Axes a control point leaves out keep the previous point's value.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "nc/nurbs.h"

NurbsCurve g_nurbs;

int nc_alloc_nurbs(void) {
  NurbsCurve* c = &g_nurbs;
  if (c->allocated) return 1;
  c->ctrl_x = (double*)calloc(NC_NURBS_POINTS, sizeof(double));
  c->ctrl_y = (double*)calloc(NC_NURBS_POINTS, sizeof(double));
  c->ctrl_z = (double*)calloc(NC_NURBS_POINTS, sizeof(double));
  c->weight = (double*)calloc(NC_NURBS_POINTS, sizeof(double));
  c->knots = (double*)calloc(NC_NURBS_KNOTS, sizeof(double));
  c->allocated = 1;
  if (c->ctrl_x && c->ctrl_y && c->ctrl_z && c->weight && c->knots) return 1;
  nc_free_nurbs();
  return 0;
}

void nc_free_nurbs(void) {
  NurbsCurve* c = &g_nurbs;
  free(c->ctrl_x), free(c->ctrl_y), free(c->ctrl_z), free(c->weight), free(c->knots);
  c->ctrl_x = c->ctrl_y = c->ctrl_z = c->weight = c->knots = nullptr;
  c->allocated = 0, c->point_count = 0, c->knot_count = 0;
}

static void set_error(void) {
  if (!g_nc_modal.error) g_nc_modal.error = NC_ERROR_NURBS;
}

// A control point's coordinate, as an axis word of a block reads it.
static void read_axis(int a, int* pos, const char* text) {
  NcModalState* m = &g_nc_modal;
  if (m->length_cancel_state == 1 && m->last_g != 49) m->length_cancel_state = 2;
  double v = nc_read_length_value(pos, text);
  if (g_controller.axis_reversed[a]) v = -v;
  if (m->incremental) v += m->last_programmed[a];
  m->last_programmed[a] = v;
  if (m->scaling_on && m->last_g != 92) nc_scale_axis_value(a, &v);
  g_nc_move.end[a] = v;
}

struct GroupBlock {
  int axis_given, weight_given;
  double weight;
};

static GroupBlock scan_group_block(int index, int pos, const char* text, char knot_letter,
                                   int knot_phase) {
  NurbsCurve* c = &g_nurbs;
  const char* letters = g_controller.axis_letters;
  GroupBlock g = {0, 0, 1.0};
  int length = (int)strlen(text);
  while (pos < length - 1) {
    char ch = text[pos++];
    if (ch == knot_letter) {
      double v = nc_read_length_value(&pos, text);
      if (index < NC_NURBS_KNOTS) c->knots[index] = v;
    } else if (!knot_phase && (ch == letters[0] || ch == letters[1] || ch == letters[2])) {
      read_axis(ch == letters[0] ? 0 : ch == letters[1] ? 1 : 2, &pos, text);
      g.axis_given = 1;
    } else if (!knot_phase && ch == 'R') {
      g.weight = nc_read_length_value(&pos, text);
      g.weight_given = 1;
    } else if (index == 0 && ch == 'P') {
      c->order = nc_read_int_word(&pos, text);
    } else if (index == 0 && ch == 'F') {
      g_nc_move.feed = nc_read_feed_word(&pos, text);
    } else if (ch == '(') {
      pos--;
      nc_skip_comment(&pos, text);
    }
  }
  return g;
}

// The knots as read must be usable: enough of them, none decreasing; knots a group cut short by
// the end of the program did not give repeat the last one (their spans are empty).
static void check_group(int knots_read) {
  NurbsCurve* c = &g_nurbs;
  int k = c->order, n = c->point_count;
  if (k < NC_NURBS_MIN_ORDER || k > NC_NURBS_MAX_ORDER || n < k || n + k > NC_NURBS_KNOTS) {
    set_error();
    c->point_count = 0;
    return;
  }
  c->knot_count = n + k;
  if (knots_read > c->knot_count) knots_read = c->knot_count;
  double last = knots_read > 0 ? c->knots[knots_read - 1] : 0.0;
  for (int i = knots_read; i < c->knot_count; i++) c->knots[i] = last;
  for (int i = 1; i < c->knot_count; i++)
    if (c->knots[i] < c->knots[i - 1]) {
      set_error();
      c->point_count = 0;
      return;
    }
  for (int i = 0; i < n; i++)
    if (!(c->weight[i] >= 0) || !std::isfinite(c->weight[i])) {
      set_error();
      c->point_count = 0;
      return;
    }
  // Inside a used span every basis function of its points is above 0, so the rational point
  // exists there as soon as one weight is; only its two ends can weigh nothing (a knot where
  // one basis function is 1 and its point's weight is 0).
  double p[3];
  for (int i = k - 1; i < n; i++) {
    if (!nc_nurbs_span_used(i)) continue;
    if (!nc_nurbs_point(i, c->knots[i], p) || !nc_nurbs_point(i, c->knots[i + 1], p)) {
      set_error();
      c->point_count = 0;
      return;
    }
  }
}

void nc_read_nurbs_blocks(int* pos, const char* text, char knot_letter) {
  NurbsCurve* c = &g_nurbs;
  NcMove* mv = &g_nc_move;
  int start = *pos;
  *pos = (int)strlen(text);  // the interpreter reads nothing more of the first block
  if (!c->kind_pending) c->kind_before = mv->kind;
  c->kind_pending = 1;
  if (!nc_alloc_nurbs()) {
    set_error();
    return;
  }
  g_nc_modal.axis_word_given = 1;
  c->order = 4, c->point_count = 0, c->knot_count = 0;
  c->group_line = g_nc_modal.main_line;
  int knot_phase = 0, knots_read = 0;
  for (int i = 0;; i++) {
    GroupBlock g = scan_group_block(i, start, text, knot_letter, knot_phase);
    knots_read = i + 1;
    if (!knot_phase && !g.axis_given && !g.weight_given) {
      knot_phase = 1;
      // An order beyond the knot vector (refused at the group's end) must not overflow here.
      long long count = (long long)c->point_count + c->order;
      c->knot_count = count > NC_NURBS_KNOTS ? NC_NURBS_KNOTS + 1 : (int)count;
    } else if (!knot_phase) {
      if (c->point_count >= NC_NURBS_POINTS) {
        set_error();
        break;
      }
      int n = c->point_count++;
      c->ctrl_x[n] = mv->end[0], c->ctrl_y[n] = mv->end[1], c->ctrl_z[n] = mv->end[2];
      c->weight[n] = g.weight_given ? g.weight : 1.0;
    }
    if (knot_phase && i + 1 >= c->knot_count) break;
    if (i + 1 >= NC_NURBS_KNOTS) {
      set_error();  // more blocks than the knot vector can hold
      break;
    }
    if (!knot_phase) memcpy(mv->start, mv->end, sizeof mv->start);
    if (!nc_fetch_block()) break;
    text = g_nc_line, start = 0;
  }
  memcpy(mv->start, mv->end, sizeof mv->start);
  if (!g_nc_modal.error) check_group(knots_read);
  else c->point_count = 0;
}

void nc_nurbs_basis(int order, const double* t, int i, double u, double* out) {
  int k = order;
  if (k < 1 || k > NC_NURBS_MAX_ORDER) return;
  int base = i - k + 1;  // out[j - base] holds N(j) of the current level
  for (int r = 0; r < k; r++) out[r] = 0;
  out[k - 1] = 1;
  for (int a = 1; a < k; a++) {
    for (int j = i - a; j <= i; j++) {
      int r = j - base;
      double left = 0, right = 0;
      double dl = t[j + a] - t[j], dr = t[j + a + 1] - t[j + 1];
      if (dl != 0) left = (u - t[j]) / dl * out[r];
      if (dr != 0 && r + 1 < k) right = (t[j + a + 1] - u) / dr * out[r + 1];
      out[r] = left + right;
    }
  }
}

int nc_nurbs_span_used(int i) {
  const NurbsCurve* c = &g_nurbs;
  return c->allocated && c->point_count > 0 && i >= c->order - 1 && i < c->point_count &&
         c->knots[i] < c->knots[i + 1];
}

int nc_nurbs_point(int i, double u, double* out) {
  const NurbsCurve* c = &g_nurbs;
  int k = c->order;
  double n[NC_NURBS_MAX_ORDER];
  nc_nurbs_basis(k, c->knots, i, u, n);
  double sx = 0, sy = 0, sz = 0, sw = 0;
  for (int m = 0; m < k; m++) {
    int j = i - k + 1 + m;
    double w = c->weight[j] * n[m];
    sx += w * c->ctrl_x[j], sy += w * c->ctrl_y[j], sz += w * c->ctrl_z[j], sw += w;
  }
  if (!(sw > 0)) {
    out[0] = c->ctrl_x[i], out[1] = c->ctrl_y[i], out[2] = c->ctrl_z[i];
    return 0;
  }
  out[0] = sx / sw, out[1] = sy / sw, out[2] = sz / sw;
  return 1;
}

double nc_nurbs_piece_parameter(int i, int s, int m) {
  const double* t = g_nurbs.knots;
  if (s >= m) return t[i + 1];
  return t[i] + s * (t[i + 1] - t[i]) / m;
}

double nc_nurbs_span_length(int i) {
  if (!nc_nurbs_span_used(i)) return 0;
  double p[3], q[3], length = 0;
  nc_nurbs_point(i, g_nurbs.knots[i], p);
  for (int s = 1; s <= 10; s++) {
    nc_nurbs_point(i, nc_nurbs_piece_parameter(i, s, 10), q);
    length += sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                   (q[2] - p[2]) * (q[2] - p[2]));
    memcpy(p, q, sizeof p);
  }
  return length;
}

double nc_nurbs_total_length(void) {
  const NurbsCurve* c = &g_nurbs;
  double length = 0;
  for (int i = c->order - 1; i < c->point_count; i++) length += nc_nurbs_span_length(i);
  return length;
}

int nc_nurbs_span_pieces(int i, double pitch) {
  double length = nc_nurbs_span_length(i);
  if (!(pitch > 0)) return 1;
  double m = floor(length / pitch) + 1;
  return m > NC_NURBS_MAX_PIECES ? NC_NURBS_MAX_PIECES : (int)m;
}

void nc_transform_path_point(double* p) {
  const NcModalState* m = &g_nc_modal;
  if (m->rotation_mode == ROTATION_ACTIVE) nc_rotate_by_levels(p);
  if (!m->mirror_on) return;
  for (int a = 0; a < 3; a++)
    if (m->mirror_axis[a]) p[a] = 2 * m->mirror_centre[a] - p[a];
}

void nc_transform_nurbs_points(void) {
  NurbsCurve* c = &g_nurbs;
  for (int i = 0; i < c->point_count; i++) {
    double p[3] = {c->ctrl_x[i], c->ctrl_y[i], c->ctrl_z[i]};
    nc_transform_path_point(p);
    c->ctrl_x[i] = p[0], c->ctrl_y[i] = p[1], c->ctrl_z[i] = p[2];
  }
}

int nc_nurbs_drawing_point(int i, double u, int tip_path, double* out) {
  const NcModalState* m = &g_nc_modal;
  int ok = nc_nurbs_point(i, u, out);
  nc_transform_path_point(out);
  int t = g_controller.axis_slots[2] >= 0 && g_controller.axis_slots[2] <= 2 ? g_controller.axis_slots[2] : 2;
  if (m->length_sign) out[t] += m->h_value;
  if (tip_path) out[t] -= g_active_tool.shift;
  for (int a = 0; a < 3; a++) out[a] += m->work_offset[a];
  return ok;
}
