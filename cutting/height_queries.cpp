// height_queries.cpp - tip heights at which the active tool meets the grid, and the first cell
// above a height between two points. Read-only.
//
// The touch height scans each row outward from the centre column in two sides with a skip
// bound, like the cutting kernel: a cell not above the surface of the last evaluated cell
// cannot raise the tip. Every tool zone counts, whatever the arbor check mode.
#include <cmath>

#include "cutting/cut_internal.h"
#include "cutting/height_queries.h"
#include "definitions/controller.h"

namespace {

const float LOWEST = -9999999.0f;

int32_t to_index(double v) {
  if (!(v > -1073741824.0)) return -1073741824;
  if (v > 1073741824.0) return 1073741824;
  return (int32_t)v;
}

// Index range over [lo, hi] along an axis of n nodes; 0 when it misses the grid.
int index_range(double lo, double hi, double pitch, int32_t n, int32_t* first, int32_t* last) {
  double f = std::ceil(lo / pitch), l = std::trunc(hi / pitch);
  if (!(f <= (double)(n - 1)) || !(l >= 0.0)) return 0;
  *first = f < 0.0 ? 0 : to_index(f);
  *last = l > (double)(n - 1) ? n - 1 : to_index(l);
  return 1;
}

int grid_ready(void) {
  const WorkModel& w = g_work;
  return w.state != WORK_NONE && w.heights && w.nx > 0 && w.ny > 0 && w.pitch > 0.0;
}


void to_grid(const double* p, double* out) {
  int32_t s[3];
  cut_grid_axis_slots(s);
  out[0] = p[0] + g_cut_frame.work_offset[s[0]] - g_work.origin_x;
  out[1] = p[1] + g_cut_frame.work_offset[s[1]] - g_work.origin_y;
}

double query_radius(void) {
  const ActiveTool& t = g_active_tool;
  double wide = t.blade_clear_r > t.shank_r ? t.blade_clear_r : t.shank_r;
  if (g_cut_settings.run.arbor_mode == ARBOR_CHECK_OFF) return wide;
  if (t.attachment_on) return t.attach_max_r;
  if (t.arbor.defined) {
    int n = t.arbor.count < ARBOR_MAX_SECTIONS ? t.arbor.count : ARBOR_MAX_SECTIONS;
    if (t.arbor.form == ARBOR_TRIPLES && n > 0 && t.arbor.taper_flags[n - 1]) return t.holder_r[n + 1];
    return t.holder_r[n];
  }
  return wide;
}

// Height of the tool's lower surface at distance r (r2 = r*r) for a tip at tip_z; 0 when the
// point has none (outside every attachment square).
int surface_at(double tip_z, double r, double r2, double adx, double ady, float* s) {
  const ActiveTool& t = g_active_tool;
  double corner_z = tip_z + t.corner_centre_z;
  if (r2 <= t.blade_top_r2) *s = cut_cutting_surface(tip_z, corner_z, r, r2);
  else if (r2 <= t.shank_r2) *s = cut_neck_surface_query(tip_z, r, r2);
  else if (t.arbor.defined && r2 <= t.holder_max_r2) *s = cut_holder_surface(tip_z, r, r2);
  else if (t.attachment_on) return cut_attachment_surface(tip_z, adx, ady, s);
  else *s = (float)(tip_z + t.flank_offset + t.flank_slope * r);
  return 1;
}

// One side of row j: returns 0 when the side ended.
void touch_side(double x, double dy, int32_t j, int32_t from, int32_t to, int32_t dir, float* z) {
  const ActiveTool& t = g_active_tool;
  const WorkModel& w = g_work;
  const float* row = w.heights + (size_t)j * (size_t)w.nx;
  int off = g_cut_settings.run.arbor_mode == ARBOR_CHECK_OFF;
  float bound = *z;
  for (int32_t i = from; dir < 0 ? i >= to : i <= to; i += dir) {
    float h = row[i];
    if (h <= bound) continue;
    double dx = x - i * w.pitch;
    double r = std::sqrt(dx * dx + dy * dy) - t.tool_clearance;
    if (!(r > 0.0)) r = 0.0;
    double r2 = r * r;
    if (off ? r2 > t.blade_top_r2 : (r2 > t.holder_max_r2 && !t.attachment_on)) return;
    float s;
    if (!surface_at(*z, r, r2, std::fabs(dx), std::fabs(dy), &s)) continue;
    bound = s;
    if (h > s) *z = (float)((double)*z + (double)h - (double)s);
  }
}

// The sampled form: the touch height at every move-pitch step along the move. Kept for tools
// with an attachment, whose square outline has no single distance to a move.
float sampled_max_height(const double* ga, const double* gb) {
  const WorkModel& w = g_work;
  double ex = gb[0] - ga[0], ey = gb[1] - ga[1];
  double len = std::sqrt(ex * ex + ey * ey);
  double steps = w.move_pitch > 0.0 ? std::ceil(len / w.move_pitch) : 1.0;
  if (!(steps >= 1.0)) steps = 1.0;
  if (steps > 1073741824.0) steps = 1073741824.0;  // the count must fit an int
  int32_t n = (int32_t)steps;
  float m = LOWEST;
  for (int32_t k = 0; k <= n; k++) {
    double pt[3];
    if (k == 0) pt[0] = ga[0], pt[1] = ga[1];
    else if (k == n) pt[0] = gb[0], pt[1] = gb[1];
    else pt[0] = ga[0] + k * ex / n, pt[1] = ga[1] + k * ey / n;
    pt[2] = m;
    m = cut_tool_touch_height(pt);
  }
  return m;
}

// Distance from grid node (x, y) to the move from ga to gb (in the plane).
double distance_to_move(double x, double y, const double* ga, const double* gb) {
  double ex = gb[0] - ga[0], ey = gb[1] - ga[1], px = x - ga[0], py = y - ga[1];
  double l2 = ex * ex + ey * ey, t = l2 > 0.0 ? (px * ex + py * ey) / l2 : 0.0;
  if (t < 0.0) t = 0.0;
  if (t > 1.0) t = 1.0;
  double dx = px - t * ex, dy = py - t * ey;
  return std::sqrt(dx * dx + dy * dy);
}

// The highest tip height at which the tool resting anywhere on the move meets the grid: each
// cell in reach of the move is met first where the tool passes nearest to it, so one pass over
// the cells around the move gives it, at a cost linear in those cells.
float swept_max_height(const double* ga, const double* gb) {
  const ActiveTool& t = g_active_tool;
  const WorkModel& w = g_work;
  double rq = query_radius();
  int32_t c0, c1, r0, r1;
  float m = LOWEST;
  double lo_x = (ga[0] < gb[0] ? ga[0] : gb[0]) - rq, hi_x = (ga[0] > gb[0] ? ga[0] : gb[0]) + rq;
  double lo_y = (ga[1] < gb[1] ? ga[1] : gb[1]) - rq, hi_y = (ga[1] > gb[1] ? ga[1] : gb[1]) + rq;
  if (!index_range(lo_x, hi_x, w.pitch, w.nx, &c0, &c1) || !index_range(lo_y, hi_y, w.pitch, w.ny, &r0, &r1))
    return m;
  int off = g_cut_settings.run.arbor_mode == ARBOR_CHECK_OFF;
  for (int32_t j = r0; j <= r1; j++) {
    const float* row = w.heights + (size_t)j * (size_t)w.nx;
    for (int32_t i = c0; i <= c1; i++) {
      float h = row[i];
      if (h <= m) continue;  // the tool's surface never lies below its tip
      double r = distance_to_move(i * w.pitch, j * w.pitch, ga, gb) - t.tool_clearance;
      if (!(r > 0.0)) r = 0.0;
      double r2 = r * r;
      if (off ? r2 > t.blade_top_r2 : r2 > t.holder_max_r2) continue;
      float s;
      if (!surface_at(0.0, r, r2, 0.0, 0.0, &s)) continue;
      float z = (float)((double)h - (double)s);
      if (z > m) m = z;
    }
  }
  return m;
}

}  // namespace

float cut_tool_touch_height(const double* p) {
  float z = (float)p[2];
  if (!grid_ready()) return z;
  const WorkModel& w = g_work;
  double rq = query_radius(), x = p[0], y = p[1];
  if (!std::isfinite(x) || !std::isfinite(y)) return z;
  int32_t c0, c1, r0, r1;
  if (!index_range(x - rq, x + rq, w.pitch, w.nx, &c0, &c1)) return z;
  if (!index_range(y - rq, y + rq, w.pitch, w.ny, &r0, &r1)) return z;
  int32_t c = to_index(std::trunc(x / w.pitch));
  int left = c >= 0;
  if (left && c > w.nx - 1) c = w.nx - 1;
  int32_t c1r = to_index(std::trunc(x / w.pitch)) + 1;
  int right = c1r <= w.nx - 1;
  if (right && c1r < 0) c1r = 0;
  for (int32_t j = r0; j <= r1; j++) {
    double dy = y - j * w.pitch;
    if (left) touch_side(x, dy, j, c, c0, -1, &z);
    if (right) touch_side(x, dy, j, c1r, c1, 1, &z);
  }
  return z;
}

float cut_max_height_on_segment(const double* a, const double* b) {
  if (!grid_ready()) return (float)(a[2] > b[2] ? a[2] : b[2]);
  const WorkModel& w = g_work;
  double ga[2], gb[2];
  to_grid(a, ga);
  to_grid(b, gb);
  if ((a[0] == b[0] || a[1] == b[1]) && g_active_tool.attachment_on) return sampled_max_height(ga, gb);
  if (a[0] == b[0] || a[1] == b[1]) return swept_max_height(ga, gb);
  double rq = query_radius();
  double lo_x = (ga[0] < gb[0] ? ga[0] : gb[0]) - rq, hi_x = (ga[0] > gb[0] ? ga[0] : gb[0]) + rq;
  double lo_y = (ga[1] < gb[1] ? ga[1] : gb[1]) - rq, hi_y = (ga[1] > gb[1] ? ga[1] : gb[1]) + rq;
  int32_t c0, c1, r0, r1;
  if (!index_range(lo_x, hi_x, w.pitch, w.nx, &c0, &c1) ||
      !index_range(lo_y, hi_y, w.pitch, w.ny, &r0, &r1))
    return (float)(a[2] > b[2] ? a[2] : b[2]);
  float m = LOWEST;
  for (int32_t j = r0; j <= r1; j++) {
    const float* row = w.heights + (size_t)j * (size_t)w.nx;
    for (int32_t i = c0; i <= c1; i++)
      if (row[i] > m) m = row[i];
  }
  return m;
}

int cut_find_cell_above(const double* a, const double* b, double z, double* out) {
  if (!grid_ready() || g_cut_frame.path_run) return 0;
  const WorkModel& w = g_work;
  int32_t s[3];
  cut_grid_axis_slots(s);
  double zr = g_cut_frame.work_offset[s[2]] - g_active_tool.shift + z;
  double ga[2], gb[2];
  to_grid(a, ga);
  to_grid(b, gb);
  int32_t c0, c1, r0, r1;
  if (!index_range(ga[0] < gb[0] ? ga[0] : gb[0], ga[0] > gb[0] ? ga[0] : gb[0], w.pitch, w.nx, &c0,
                   &c1))
    return 0;
  if (!index_range(ga[1] < gb[1] ? ga[1] : gb[1], ga[1] > gb[1] ? ga[1] : gb[1], w.pitch, w.ny, &r0,
                   &r1))
    return 0;
  for (int32_t j = r0; j <= r1; j++) {
    const float* row = w.heights + (size_t)j * (size_t)w.nx;
    for (int32_t i = c0; i <= c1; i++) {
      if (!((double)row[i] > zr)) continue;
      out[0] = w.origin_x - g_cut_frame.work_offset[s[0]] + i * w.pitch;
      out[1] = w.origin_y - g_cut_frame.work_offset[s[1]] + j * w.pitch;
      return 1;
    }
  }
  return 0;
}
