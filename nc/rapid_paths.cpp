// rapid_paths.cpp - the bent paths of rapid moves ("G00MODE").
//
// ASYNC1 moves all axes at one speed, so the path breaks where the shorter axes arrive (at most
// three legs). ASYNC2 gives each axis its own trapezoid speed profile; the path is sampled at
// equal time steps, one step per move pitch of the slowest axis, and computed on demand.
// UNKNOWN travels every candidate: the tool axis at the lower of the two heights, then either
// through the first raised cell of the work between start and end or along both L-shaped paths.
// Going up, the plane legs are travelled at the start height before the tool axis rises, so the
// risky order is the one checked. Rising first and moving the plane at the end height would
// check only the order that cannot collide, and a control that moves the plane first (which
// UNKNOWN says may happen) would hit what the simulation never met: a G00 interference found
// here on a rising rapid is one that such a machine can have.
#include <cmath>
#include <cstring>

#include "definitions/controller.h"
#include "definitions/machine.h"
#include "nc/interpreter.h"
#include "work/work_model.h"

#include "cutting/height_queries.h"

static void add(NcPointList* l, double x, double y, double z) {
  if (l->count >= l->capacity) return;
  double* p = l->points[l->count++];
  p[0] = x, p[1] = y, p[2] = z;
}

static int straight_anyway(double a, double b, double c) {
  return (a == 0 && (b == 0 || b == c)) || (b == 0 && (c == 0 || c == a)) ||
         (c == 0 && (a == 0 || a == b)) || (a == b && b == c);
}

static void build_async1(const double* s, const double* e, NcPointList* l) {
  double d[3] = {fabs(e[0] - s[0]), fabs(e[1] - s[1]), fabs(e[2] - s[2])};
  if (straight_anyway(d[0], d[1], d[2])) return;
  double mx = fmax(d[0], fmax(d[1], d[2])), mn = fmin(d[0], fmin(d[1], d[2])), mid = mn;
  for (double v : d)
    if (v != mn && v != mx) {
      mid = v;
      break;
    }
  double legs[3] = {mn, mid - mn, mx - mid};
  double p[3] = {s[0], s[1], s[2]};
  int arrived[3] = {0, 0, 0};
  for (double len : legs) {
    if (len == 0) continue;
    for (int k = 0; k < 3; k++) {
      if (arrived[k] || s[k] == e[k]) {
        if (s[k] == e[k]) p[k] = e[k];
        continue;
      }
      p[k] += e[k] > s[k] ? len : -len;
      if (fabs(p[k] - e[k]) <= 1e-5) p[k] = e[k], arrived[k] = 1;
    }
    add(l, p[0], p[1], p[2]);
  }
}

static int same_dynamics(int i, int j) {
  return g_machine.rapid_rate[i] == g_machine.rapid_rate[j] &&
         g_machine.rapid_acceleration[i] == g_machine.rapid_acceleration[j];
}

static void build_async2(const double* s, const double* e, NcPointList* l) {
  NcRapidProfile* p = &g_nc_rapid_profile;
  double a = fabs(e[0] - s[0]), b = fabs(e[1] - s[1]), c = fabs(e[2] - s[2]);
  if ((a == 0) + (b == 0) + (c == 0) >= 2) return;
  if (a == b && c <= 0 && same_dynamics(0, 1)) return;
  if (a == b && c > 0 && same_dynamics(0, 1) && same_dynamics(1, 2)) return;
  if (a != b && b == c && same_dynamics(1, 2)) return;
  if (a != b && b != c && a == c && same_dynamics(2, 0)) return;
  double pitch = g_work.move_pitch;
  if (!(pitch > 0)) return;  // no move pitch: the rapid stays straight
  memcpy(p->start, s, sizeof p->start);
  memcpy(p->end, e, sizeof p->end);
  int slowest = 0;
  for (int k = 0; k < 3; k++) {
    p->d[k] = fabs(e[k] - s[k]);
    p->v[k] = g_machine.rapid_rate[k] / 60.0;
    p->a[k] = g_machine.rapid_acceleration[k] * 1000.0;
    p->t1[k] = p->t2[k] = p->d1[k] = p->total[k] = 0;
    if (p->d[k] == 0) continue;
    if (!(p->v[k] > 0) || !(p->a[k] > 0)) return;  // no profile without speed and acceleration
    p->s[k] = p->d[k] - p->v[k] * p->v[k] / p->a[k];
    if (p->s[k] <= 0) {
      p->t1[k] = sqrt(p->d[k] / p->a[k]);
      p->total[k] = 2 * p->t1[k];
    } else {
      p->t1[k] = p->v[k] / p->a[k];
      p->t2[k] = p->s[k] / p->v[k] + p->t1[k];
      p->d1[k] = 0.5 * p->a[k] * p->t1[k] * p->t1[k];
      p->total[k] = 2 * p->t1[k] + p->s[k] / p->v[k];
    }
    if (p->total[k] > p->total[slowest]) slowest = k;
  }
  double n = ceil(p->d[slowest] / pitch);
  if (n > 100000) n = 100000;  // a bounded sample count for absurd pitches
  if (n <= 1) return;
  l->count = (int32_t)n;
  l->read_index = 0;
  p->dt = p->total[slowest] / n;
}

void nc_rapid_path_point(int count, int k, double* out) {
  const NcRapidProfile* p = &g_nc_rapid_profile;
  if (k >= count) {
    memcpy(out, p->end, sizeof p->end);
    return;
  }
  double t = k * p->dt;
  for (int i = 0; i < 3; i++) {
    double dist;
    if (p->d[i] == 0) {
      out[i] = p->start[i];
      continue;
    }
    if (t <= p->t1[i]) dist = 0.5 * p->a[i] * t * t;
    else if (p->s[i] > 0 && t <= p->t2[i]) dist = p->d1[i] + (t - p->t1[i]) * p->v[i];
    else if (t < p->total[i]) dist = p->d[i] - 0.5 * p->a[i] * (p->total[i] - t) * (p->total[i] - t);
    else dist = p->d[i];
    out[i] = p->end[i] <= p->start[i] ? p->start[i] - dist : p->start[i] + dist;
  }
}

static void build_unknown(const double* s, const double* e, NcPointList* l) {
  int moving = (s[0] != e[0]) + (s[1] != e[1]) + (s[2] != e[2]);
  if (moving <= 1) return;
  double low = e[2] < s[2] ? e[2] : s[2];
  int rising = e[2] > s[2];
  if (s[2] != e[2] && !rising) add(l, s[0], s[1], e[2]);
  double cell[2];
  if (cut_find_cell_above(s, e, low, cell)) {
    add(l, cell[0], cell[1], low);
  } else if (s[0] != e[0] && s[1] != e[1]) {
    add(l, s[0], e[1], low);
    add(l, e[0], e[1], low);
    add(l, s[0], s[1], low);
    add(l, e[0], s[1], low);
  }
  if (rising) add(l, e[0], e[1], low);
  add(l, e[0], e[1], e[2]);
}

void nc_build_rapid_path(int mode, const double* start, const double* end, NcPointList* list) {
  list->count = 0, list->read_index = 0;
  if (mode == RAPID_LINE) return;
  if (g_controller.rapid_path_line && g_nc_run.path_run) return;
  if (g_nc_modal.rotation_mode != ROTATION_OFF) return;
  switch (mode) {
    case RAPID_ASYNC1: build_async1(start, end, list); break;
    case RAPID_ASYNC2: build_async2(start, end, list); break;
    case RAPID_UNKNOWN: build_unknown(start, end, list); break;
    default: break;
  }
}
