// cut_kernel.cpp - the main cutting kernel: lowers the cells of one slice's rows to the tool's
// lower surface, stamps them and gathers the slice's partial results.
//
// Each row is cut in two sides, from the centre column outward. Along a side the tool surface
// never falls, so a cell not above the surface of the last evaluated cell is dismissed with one
// compare and no square root, and a side ends at the first such survivor beyond the holder.
// Distances stay squared until a zone formula needs the root; surfaces are 32-bit floats.
#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "cutting/cut_internal.h"
#include "cutting/view_link.h"

namespace {

const uint8_t DIRECTION_BITS[4] = {0x00, CUT_DIR_VERTICAL, CUT_DIR_UP, CUT_DIR_DOWN};

// How a side takes the radial distance: behind the tip of a sweep the distance along the
// motion is dropped.
enum DistanceMode { DIST_FULL = 0, DIST_ACROSS_ONLY_Y = 1, DIST_ACROSS_ONLY_X = 2 };

// across_y: motion_x * dy of the cell's row, taken once per row.
int32_t cell_direction(double dx, double across_y) {
  const CutKernelStep& s = g_cut_kernel_step;
  if (s.vertical) return CUT_DIRECTION_VERTICAL;
  double c = across_y - s.motion_y * dx;
  if (c < 0.0) return CUT_DIRECTION_UP;
  if (c > 0.0) return CUT_DIRECTION_DOWN;
  return CUT_DIRECTION_MIXED;
}

void mark_row(CutMarkRow* row, int32_t ix) {
  row->cells[ix] = 1;
  if (ix < row->lo) row->lo = ix;
  if (ix > row->hi) row->hi = ix;
}

// Required neck and taper values of a cell in the neck zone (measuring mode). Returns the zone
// height shifted by the under-neck length found so far.
float measure_neck(double tip_z, double r, double q, float z, float h) {
  ActiveTool& t = g_active_tool;
  CutRequiredValues& rq = t.required;
  double l1 = t.length.neck_start;
  float shifted = (float)(z + (float)(rq.required_neck_height - l1));
  double u = r - t.blade_top_r;
  double zz;
  if (cut_neck_has_two_sections(t)) {
    if (q <= t.neck_r2) {
      zz = tip_z + rq.required_neck_height;
      if (q > t.reach_blade_r2) zz += (u - t.blade_reach_margin) * t.neck_slope;
    } else {
      double u2 = r - t.neck_r;
      zz = tip_z + rq.required_neck_height + t.length.neck_length;
      if (q > t.reach_neck_r2) zz += (u2 - t.neck_reach_margin) * t.taper_slope;
    }
  } else {
    zz = tip_z + rq.required_neck_height;
    if (q > t.reach_blade_r2) zz += (u - t.blade_reach_margin) * t.taper_slope;
  }
  if (h > zz) rq.required_neck_height += h - zz;
  if (rq.required_taper_length < 0.0) return shifted;
  if (!cut_neck_has_two_sections(t)) {
    double zt = (double)(float)(tip_z + l1 + t.taper_slope * u) +
                (double)(float)((rq.required_neck_slope - t.taper_slope) * u);
    if (h > zt) {
      if (u == 0.0) {
        rq.required_taper_length = -1.0;
      } else {
        rq.required_neck_slope += (h - zt) / u;
        rq.required_taper_length = rq.required_neck_slope * (t.shank_r - t.blade_top_r);
      }
    }
    return shifted;
  }
  double base = tip_z + l1 + u * t.taper_slope;
  if (h <= base) return shifted;
  double need;
  if (t.length.neck_angle > 0.0f) {
    if (h > tip_z + l1 + u * t.neck_slope) {
      rq.required_taper_length = -1.0;
      return shifted;
    }
    double den = t.neck_slope - t.taper_slope;
    if (!(den > 0.0)) {
      rq.required_taper_length = -1.0;
      return shifted;
    }
    need = t.neck_slope * (h - base) / den;
  } else {
    need = h - base;
  }
  if (need > rq.required_taper_length) rq.required_taper_length = need;
  return shifted;
}

// Holder and attachment cells in measuring mode: the protrusion that clears them.
float measure_holder(float z, float h) {
  ActiveTool& t = g_active_tool;
  CutRequiredValues& rq = t.required;
  float shifted = (float)(z + (float)(rq.required_protrusion - t.holder_z[0]));
  if (shifted < h) rq.required_protrusion += (double)h - (double)shifted;
  return shifted;
}

void interference(CutSlicePartial* p, int32_t ix, int32_t iy, double q, float z, double tip_z) {
  cut_slice_mark_neighbours(p, ix, iy);
  p->check_state = 1;
  cut_slice_record_contact(p, q, z, tip_z);
}

// 1 when a lowered cell may need cell_checks: neighbour paint, interference or limit checks.
int cell_checks_on(void) {
  const CutKernelStep& s = g_cut_kernel_step;
  const CutRunSettings& c = s.run;
  return s.paint_neighbours || s.rapid_marks || c.tip_width_mode != LIMIT_CHECK_OFF ||
         c.length_mode != LIMIT_CHECK_OFF || c.arbor_mode == ARBOR_CHECK_CUT ||
         c.arbor_mode == ARBOR_CHECK_STOP || c.arbor_mode == ARBOR_CHECK_PAUSE;
}

// The paint, interference and limit checks of a lowered cell, out of the common path (most
// runs have them off). r as for update_cell.
__attribute__((noinline)) void cell_checks(CutSlicePartial* p, CellAttr* a, int32_t ix,
                                           int32_t iy, float h, float z, double q, double r) {
  const CutKernelStep& s = g_cut_kernel_step;
  const ActiveTool& t = g_active_tool;
  const CutRunSettings& c = s.run;
  double tip_z = s.tip[2];
  if (s.paint_neighbours) cut_slice_mark_neighbours(p, ix, iy);
  if (q <= t.blade_top_r2) {
    if (s.rapid_marks) {
      interference(p, ix, iy, q, z, tip_z);
    } else if (t.tool.kind == TOOL_KIND_RADIUS) {
      if (c.tip_width_mode == LIMIT_CHECK_COMPUTE) {
        double need = (double)h - (double)z;
        if (q < t.radius_inner_r2 && need > t.required.required_centre_height)
          g_active_tool.required.required_centre_height = need;
      } else if (c.tip_width_mode != LIMIT_CHECK_OFF && q < t.radius_inner_r2) {
        p->over_chip = 1;
        interference(p, ix, iy, q, z, tip_z);
      }
    } else if (c.tip_width_mode != LIMIT_CHECK_OFF && t.vertical_inner_r2 > 0.0) {
      if (c.tip_width_mode == LIMIT_CHECK_COMPUTE) {
        if (r < 0.0) r = std::sqrt(q);
        double need = t.tool.diameter * 0.5 - r;
        if (need > p->required_tip_width) p->required_tip_width = need;
      } else if (q < t.vertical_inner_r2) {
        p->over_chip = 1;
        interference(p, ix, iy, q, z, tip_z);
      }
    }
    if (c.length_mode == LIMIT_CHECK_COMPUTE) {
      double need = (double)h - tip_z;
      if (need > p->required_blade_length) p->required_blade_length = need;
    } else if (c.length_mode != LIMIT_CHECK_OFF && h > s.blade_top_z) {
      p->over_length = 1;
      interference(p, ix, iy, q, z, tip_z);
    }
  } else if (c.arbor_mode == ARBOR_CHECK_CUT) {
    *a |= CELL_PAINTED;
  } else if (c.arbor_mode == ARBOR_CHECK_STOP || c.arbor_mode == ARBOR_CHECK_PAUSE) {
    cut_slice_mark_neighbours(p, ix, iy);
    if (q <= t.shank_r2) p->hit_taper = 1;
    else if (q <= t.holder_max_r2) p->hit_arbor = 1;
    else p->hit_attachment = 1;
    p->check_state = 1;
    cut_slice_record_contact(p, q, z, tip_z);
  }
}

// Everything a lowered cell gets, in order: attribute, line, flags and checks, volume, stop
// cell, height, screen point. r is the root of q, or negative when no zone formula needed it
// yet (most lowered cells need none). checks: cell_checks_on() of the step.
inline __attribute__((always_inline)) void update_cell(CutSlicePartial* p, CutRow* row,
                                                       int32_t ix, size_t k, float h, float z,
                                                       double q, double r, double dx, int checks) {
  const CutKernelStep& s = g_cut_kernel_step;
  const ActiveTool& t = g_active_tool;
  int32_t iy = row->iy;
  CellAttr* a = &g_cut_target.attributes[k];
  if (s.high_speed) {
    *a = t.pen_code;
  } else {
    int32_t code = cell_direction(dx, row->across_y);
    p->last_direction = code;
    p->direction = cut_summary_direction(p->direction, code);
    *a = (CellAttr)((*a & 0x80) | DIRECTION_BITS[code] | t.pen_code);
  }
  if (s.keep_lines) g_cut_target.lines[k] = s.line_value;
  p->cut = 1;
  if (iy == p->first && p->pooled) mark_row(&p->first_cut, ix);
  if (checks) cell_checks(p, a, ix, iy, h, z, q, r);
  if (s.accumulate) {
    double depth = (double)h - (double)z;
    double w = row->weight;
    if (ix == 0 || ix == g_cut_target.last_ix) w *= 0.5;
    double v = depth * w;
    const CutPeakFilter& f = g_cut_peak_filter;
    if ((f.active || s.torque) && r < 0.0) r = std::sqrt(q);
    if (f.active && depth > f.depth_threshold && t.blade_top_r - r < f.xy_step) v *= f.volume_scale;
    row->volume += v;
    if (s.torque) row->torque += v * r;
  }
  if (s.batch) {
    g_cut_target.heights[k] = z;
    return;
  }
  if ((int64_t)k == s.stop_index && (g_cut_stop_cell.height_condition == 0 ||
                            g_cut_stop_cell.picked_height == h))
    p->stop_hit = 1;
  g_cut_target.heights[k] = z;
  if (s.reproject) cut_slice_reproject(p, ix, iy, k, z, row->displayed);
}

// Contact surface of a radius mill: the ring widened by the clearance margin m.
float radius_contact_surface(double tip_z, double corner_z, double r) {
  const ActiveTool& t = g_active_tool;
  double m = t.tool_clearance, ccr = t.corner_centre_r;
  double d;
  if (r < ccr) {
    if (r + m <= (double)(float)t.tool.corner_offset)
      return (float)tip_z + t.tool.corner_height;
    d = ccr - m - r;
  } else {
    d = r - m - ccr;
  }
  if (d < 0.0) d = 0.0;
  return (float)(corner_z - std::sqrt(cut_radicand(t.rc2 - d * d)));
}

// Cutting surface of a radius mill: a recessed flat centre inside a ring.
float radius_surface(double tip_z, double corner_z, double r, double q) {
  const ActiveTool& t = g_active_tool;
  if (q <= t.radius_inner_r2) return (float)tip_z + t.tool.corner_height;
  double d = r - t.corner_centre_r;
  return (float)(corner_z - std::sqrt(cut_radicand(t.rc2 - d * d)));
}

// The cutting surface from the squared distance: the spherical corner of a ball (the commonest
// zone) needs no root of q, every other zone takes cut_cutting_surface.
inline float cutting_surface_sq(const ActiveTool& t, double tip_z, double corner_z, double q) {
  if (g_cut_kernel_step.ball_corner && q > t.bottom_end_r2 && q <= t.flank_start_r2) {
    if (q >= t.rc2) return (float)corner_z;
    return (float)(corner_z - std::sqrt(t.rc2 - q));
  }
  return cut_cutting_surface(tip_z, corner_z, std::sqrt(q), q);
}

// The first column from ix toward to (inclusive, in steps of dir) whose height is above z, or
// the column past `to` when there is none. Four cells are compared at once where the processor
// can; a NaN height stops the pass as the scalar compare does.
inline int32_t pass_cells_not_above(const float* heights, int32_t ix, int32_t to, int32_t dir,
                                    float z) {
#ifdef __SSE2__
  const __m128 zz = _mm_set1_ps(z);
  if (dir > 0) {
    while (ix + 3 <= to && _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(heights + ix), zz)) == 0xF)
      ix += 4;
  } else {
    while (ix - 3 >= to && _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(heights + ix - 3), zz)) == 0xF)
      ix -= 4;
  }
#endif
  if (dir > 0) {
    while (ix <= to && heights[ix] <= z) ix++;
  } else {
    while (ix >= to && heights[ix] <= z) ix--;
  }
  return ix;
}

// One side of a row, from column `from` to `to` (inclusive) in steps of `dir`. RADIUS: the
// radius mill, whose recessed centre stands above its ring, so the dismissal of cells below the
// last surface starts only once the side has left the centre.
template <bool RADIUS>
void cut_side(CutSlicePartial* p, CutRow* row, int32_t from, int32_t to, int32_t dir, int mode) {
  const CutKernelStep& s = g_cut_kernel_step;
  const ActiveTool& t = g_active_tool;
  const int32_t arbor = s.run.arbor_mode;
  const double tip_x = s.tip[0], tip_z = s.tip[2], corner_z = s.corner_centre_z;
  const double pitch = s.pitch;
  const double dy = row->dy, dy2 = dy * dy;
  const double cut_r2 = t.blade_top_r2, outer_r2 = t.holder_max_r2;
  const double margin = t.tool_clearance;
  const int attach = t.attachment_on;
  const int checks = cell_checks_on();
  const int measure_neck_cells = arbor == ARBOR_CHECK_COMPUTE && t.length.mode >= LENGTH_STEP2;
  float* heights = g_cut_target.heights + (size_t)row->iy * (size_t)g_cut_target.nx;
  // Cell indices in the width of a pointer: a model may hold more cells than an int32 counts.
  const size_t base = (size_t)row->iy * (size_t)g_cut_target.nx;
  float z_prev = (float)tip_z;
  int outside_centre = 0;
  // Without the contact check and the neck measurement a cell not above the last surface needs
  // nothing at all: the runs of such cells are passed over with one compare each.
  const bool pass_low_cells = !RADIUS && !s.contact_check && !measure_neck_cells;
  for (int32_t ix = from; dir < 0 ? ix >= to : ix <= to; ix += dir) {
    if (pass_low_cells) {
      ix = pass_cells_not_above(heights, ix, to, dir, z_prev);
      if (dir < 0 ? ix < to : ix > to) break;
    }
    float h = heights[ix];
    double dx = tip_x - ix * pitch;
    double q;
    if (!RADIUS || mode == DIST_FULL) {
      q = mode == DIST_FULL ? dx * dx + dy2 : mode == DIST_ACROSS_ONLY_Y ? dy2 : dx * dx;
    } else if (mode == DIST_ACROSS_ONLY_Y) {
      q = std::fabs(dy) >= t.corner_centre_r && std::fabs(dx) < std::fabs(s.step_dx) ? dy2
                                                                                       : dx * dx + dy2;
    } else {
      q = std::fabs(dx) >= t.corner_centre_r && std::fabs(dy) < std::fabs(s.step_dy) ? dx * dx
                                                                                       : dx * dx + dy2;
    }
    int contact_edge = 0;
    if (s.contact_check) {
      double e = std::sqrt(q) - margin;
      double sq = e > 0.0 ? e * e : 0.0;
      if (sq <= cut_r2) {
        contact_edge = 1;
        float f = RADIUS ? radius_contact_surface(tip_z, corner_z, std::sqrt(dx * dx + dy2))
                         : cut_cutting_surface(tip_z, corner_z, std::sqrt(sq), sq);
        int32_t state = CUT_CONTACT_NONE;
        if (h > f) state = CUT_CONTACT_EDGE;
        else if (s.optimise && h > f - 0.1) state = CUT_CONTACT_NEAR;
        if (state != CUT_CONTACT_NONE) {
          p->contact = state;
          cut_slice_record_contact(p, q, f, tip_z);
        }
      }
    }
    if (h <= z_prev && (!RADIUS || outside_centre)) {
      if (!measure_neck_cells || t.required.required_taper_length == -1.0 || q <= cut_r2 ||
          q > t.shank_r2)
        continue;
    }
    if (q > outer_r2 && !attach) {
      if (contact_edge) continue;
      break;
    }
    // From the ring's lowest circle outward the surface never falls; inside it the recessed
    // centre stands above the ring, also behind the tip of a sweep.
    if (RADIUS && q >= t.bottom_end_r2) outside_centre = 1;
    double r = -1.0;
    float z;
    if (q <= cut_r2) {
      if (RADIUS) {
        r = std::sqrt(q);
        z = radius_surface(tip_z, corner_z, r, q);
      } else {
        z = cutting_surface_sq(t, tip_z, corner_z, q);
      }
    } else {
      r = std::sqrt(q);
      int zone = cut_outer_zone(q);
      if (zone == CUT_ZONE_NONE || arbor == ARBOR_CHECK_OFF) continue;
      if (zone == CUT_ZONE_NECK) {
        z = cut_neck_surface(tip_z, r, q);
      } else if (zone == CUT_ZONE_HOLDER) {
        z = cut_holder_surface(tip_z, r, q);
      } else {
        double adx = mode == DIST_ACROSS_ONLY_Y ? 0.0 : std::fabs(dx);
        double ady = mode == DIST_ACROSS_ONLY_X ? 0.0 : std::fabs(dy);
        if (!cut_attachment_surface(tip_z, adx, ady, &z)) continue;
      }
      if (arbor == ARBOR_CHECK_COMPUTE) {
        if (zone == CUT_ZONE_NECK) {
          if (t.length.mode >= LENGTH_STEP2) z_prev = measure_neck(tip_z, r, q, z, h);
        } else if (t.arbor.defined) {
          z_prev = measure_holder(z, h);
        }
        continue;
      }
    }
    z_prev = z;
    if (h > z) update_cell(p, row, ix, base + ix, h, z, q, r, dx, checks);
  }
}

// The skip condition of one cell of a row (cut.h's skip fields): within the previous surface's
// zone and not nearer to this tip by more than the threshold. ey0 = row Y minus the previous
// tip's; across = row Y's squared distance to this tip minus ey0 squared.
inline int skipped(double x, double ey0, double across) {
  const CutKernelStep& s = g_cut_kernel_step;
  double e0 = x - s.skip_tip[0], e1 = x - s.tip[0];
  if (e0 * e0 + ey0 * ey0 > s.skip_r2) return 0;
  return e1 * e1 - e0 * e0 + across >= s.skip_threshold;
}

// Columns lo..hi of row iy this step cannot lower (lo > hi: none). The condition holds on an
// interval of the row (a disc cut by a half-plane): its ends come in closed form and are then
// checked cell by cell against the condition itself, so the rounding of the closed form can only
// shorten the interval.
void skip_columns(int32_t iy, double dy, int32_t* lo, int32_t* hi) {
  const CutKernelStep& s = g_cut_kernel_step;
  *lo = 1, *hi = 0;
  if (iy < s.skip_first_row || iy > s.skip_last_row) return;
  double ey0 = iy * s.pitch - s.skip_tip[1];
  double w2 = s.skip_r2 - ey0 * ey0;
  if (!(w2 > 0.0)) return;
  double w = std::sqrt(w2);
  double xl = s.skip_tip[0] - w, xh = s.skip_tip[0] + w;
  // (x - t1)^2 - (x - t0)^2 = a x + b along the row, a = 2 (t0 - t1).
  double across = dy * dy - ey0 * ey0;
  double a = 2.0 * (s.skip_tip[0] - s.tip[0]);
  double b = s.tip[0] * s.tip[0] - s.skip_tip[0] * s.skip_tip[0] + across;
  if (a > 0.0) xl = std::fmax(xl, (s.skip_threshold - b) / a);
  else if (a < 0.0) xh = std::fmin(xh, (s.skip_threshold - b) / a);
  else if (b < s.skip_threshold) return;
  if (!(xl <= xh)) return;
  double cl = std::ceil(xl / s.pitch), ch = std::floor(xh / s.pitch);
  int32_t c0 = s.skip_first_column, c1 = s.skip_last_column;
  if (cl > (double)c1 || ch < (double)c0) return;
  if (cl > (double)c0) c0 = (int32_t)cl;
  if (ch < (double)c1) c1 = (int32_t)ch;
  while (c0 <= c1 && !skipped(c0 * s.pitch, ey0, across)) c0++;
  while (c1 >= c0 && !skipped(c1 * s.pitch, ey0, across)) c1--;
  *lo = c0, *hi = c1;
}

// One side as cut_side, leaving out columns lo..hi; the two parts keep the side's order.
void cut_side_around(CutSlicePartial* p, CutRow* row, int32_t from, int32_t to, int32_t dir,
                     int32_t lo, int32_t hi) {
  if (lo > hi) {
    cut_side<false>(p, row, from, to, dir, DIST_FULL);
    return;
  }
  int32_t near_end = dir < 0 ? hi + 1 : lo - 1;  // last column before the gap
  int32_t far_start = dir < 0 ? lo - 1 : hi + 1;
  if (dir < 0 ? from >= near_end : from <= near_end)
    cut_side<false>(p, row, from, dir < 0 ? std::max(to, near_end) : std::min(to, near_end), dir,
                    DIST_FULL);
  if (dir < 0 ? far_start >= to : far_start <= to)
    cut_side<false>(p, row, dir < 0 ? std::min(from, far_start) : std::max(from, far_start), to,
                    dir, DIST_FULL);
}

template <bool RADIUS>
void cut_rows_of(int32_t first, int32_t last, CutSlicePartial* p) {
  const CutKernelStep& s = g_cut_kernel_step;
  const CutTarget& g = g_cut_target;
  int32_t step = g_cut_view.decimation_step > 0 ? g_cut_view.decimation_step : 1;
  for (int32_t iy = first; iy <= last; iy++) {
    CutRow row;
    row.iy = iy;
    row.dy = s.tip[1] - iy * s.pitch;
    row.across_y = s.motion_x * row.dy;
    row.weight = g.cell_area;
    if (iy == 0 || iy == g.last_iy) row.weight *= 0.5;
    row.displayed = iy == 0 || iy == g.last_iy || iy % step == 0;
    row.volume = 0.0;
    row.torque = 0.0;
    int left_mode = DIST_FULL, right_mode = DIST_FULL;
    switch (s.sweep_axis) {
      case CUT_SWEEP_POS_X: left_mode = DIST_ACROSS_ONLY_Y; break;
      case CUT_SWEEP_NEG_X: right_mode = DIST_ACROSS_ONLY_Y; break;
      case CUT_SWEEP_POS_Y:
        if (row.dy >= 0.0) left_mode = right_mode = DIST_ACROSS_ONLY_X;
        break;
      case CUT_SWEEP_NEG_Y:
        if (row.dy <= 0.0) left_mode = right_mode = DIST_ACROSS_ONLY_X;
        break;
    }
    if (!RADIUS && s.skip_on) {
      int32_t lo, hi;
      skip_columns(iy, row.dy, &lo, &hi);
      if (s.left_present) cut_side_around(p, &row, s.centre_column, s.first_column, -1, lo, hi);
      if (s.right_present) cut_side_around(p, &row, s.centre_column1, s.last_column, 1, lo, hi);
    } else {
      if (s.left_present) cut_side<RADIUS>(p, &row, s.centre_column, s.first_column, -1, left_mode);
      if (s.right_present) cut_side<RADIUS>(p, &row, s.centre_column1, s.last_column, 1, right_mode);
    }
    p->volume_sum += row.volume;
    p->torque_sum += row.torque;
    if (p->pooled) {
      g_cut_scratch.row_volume[iy] = row.volume;
      g_cut_scratch.row_torque[iy] = row.torque;
    }
  }
}

}  // namespace

// ---- surfaces ----

float cut_cutting_surface(double tip_z, double corner_z, double r, double q) {
  const ActiveTool& t = g_active_tool;
  if (q <= t.bottom_end_r2) {
    if (t.bottom_slope == 0.0) return (float)tip_z;
    if (t.tool.kind == TOOL_KIND_OVAL) {
      if (q >= t.oval_half_width2) return (float)(tip_z + t.oval_half_height);
      return (float)(tip_z + t.oval_half_height *
                                 (1.0 - std::sqrt(cut_radicand(1.0 - q / t.oval_half_width2))));
    }
    if (t.bottom_flat_r == 0.0) return (float)(tip_z + t.bottom_slope * r);
    if (q > t.bottom_flat_r2) return (float)(tip_z + t.bottom_slope * (r - t.bottom_flat_r));
    return (float)tip_z;
  }
  if (q <= t.flank_start_r2) {
    double rc = t.rc;
    // A concave corner's arc starts at corner_centre_r, which is 0 when its radius is R: the
    // sign of the corner radius, not that 0, tells it from a ball.
    if (t.corner_centre_r == 0.0 && t.tool.corner_radius >= 0.0f) {
      if (q >= t.rc2) return (float)corner_z;
      return (float)(corner_z - std::sqrt(t.rc2 - q));
    }
    if (t.tool.corner_radius > 0.0f) {
      double d = r - t.corner_centre_r;
      if (d >= rc) return (float)corner_z;
      return (float)(corner_z - std::sqrt(cut_radicand(t.rc2 - d * d)));
    }
    double d = t.corner_centre_r + rc - r;
    if (d >= rc) return (float)(corner_z - rc);
    return (float)(corner_z - rc + std::sqrt(cut_radicand(t.rc2 - d * d)));
  }
  return (float)(tip_z + t.flank_offset + t.flank_slope * r);
}

float cut_neck_surface(double tip_z, double r, double q) {
  const ActiveTool& t = g_active_tool;
  double l1 = t.length.neck_start;
  if (cut_neck_has_two_sections(t)) {
    if (q <= t.neck_r2) return (float)(tip_z + l1 + t.neck_slope * (r - t.blade_top_r));
    return (float)(tip_z + l1 + t.length.neck_length + t.taper_slope * (r - t.neck_r));
  }
  return (float)(tip_z + l1 + t.taper_slope * (r - t.blade_top_r));
}

float cut_neck_surface_query(double tip_z, double r, double q) {
  const ActiveTool& t = g_active_tool;
  double l1 = t.length.neck_start;
  double rw = std::sqrt(cut_radicand(t.reach_blade_r2));
  if (cut_neck_has_two_sections(t)) {
    if (q <= t.neck_r2) {
      if (q > t.reach_blade_r2) return (float)(tip_z + l1 + (r - rw) * t.neck_slope);
      return (float)(tip_z + l1);
    }
    double rb = std::sqrt(cut_radicand(t.reach_neck_r2));
    double top = tip_z + l1 + t.length.neck_length;
    if (q > t.reach_neck_r2) return (float)(top + (r - rb) * t.taper_slope);
    return (float)top;
  }
  if (q > t.reach_blade_r2) return (float)(tip_z + l1 + (r - rw) * t.taper_slope);
  return (float)(tip_z + l1);
}

static int holder_rows(void) {
  int n = g_active_tool.arbor.count;
  if (n < 0) return 0;
  return n > ARBOR_MAX_SECTIONS ? ARBOR_MAX_SECTIONS : n;
}

static double cone(double h0, double h1, double r, double r0, double r1) {
  double den = r1 - r0;
  if (!(den > 0.0)) return h0;
  return h0 + (h1 - h0) * (r - r0) / den;
}

float cut_holder_surface(double tip_z, double r, double q) {
  const ActiveTool& t = g_active_tool;
  const double* rho = t.holder_r;
  const double* rho2 = t.holder_r2;
  const double* hz = t.holder_z;
  int n = holder_rows();
  switch (t.arbor.form) {
    case ARBOR_PAIRS2:
      if (q <= rho2[0]) return (float)(tip_z + hz[0]);
      for (int i = 1; i <= n; i++)
        if (q <= rho2[i]) return (float)(tip_z + cone(hz[i - 1], hz[i], r, rho[i - 1], rho[i]));
      break;
    case ARBOR_TRIPLES:
      for (int i = 1; i <= n + 1; i++) {
        if (q > rho2[i]) continue;
        if (i == 1) return (float)(tip_z + hz[0]);
        if (t.arbor.taper_flags[i - 2])
          return (float)(tip_z + cone(hz[i - 2], hz[i - 1], r, rho[i - 1], rho[i]));
        return (float)(tip_z + hz[i - 1]);
      }
      break;
    default:
      for (int i = 1; i <= n; i++)
        if (q <= rho2[i]) return (float)(tip_z + hz[i - 1]);
      break;
  }
  return (float)(tip_z + hz[0]);
}

int cut_attachment_surface(double tip_z, double adx, double ady, float* z) {
  const ActiveTool& t = g_active_tool;
  if (adx > t.attach_max_r || ady > t.attach_max_r) return 0;
  int n = t.attachment.step_count;
  if (n > ATTACH_STEPS - 1) n = ATTACH_STEPS - 1;
  for (int i = 1; i <= n; i++) {
    if (adx <= t.attach_r[i] && ady <= t.attach_r[i]) {
      *z = (float)(tip_z + t.attach_z[i - 1]);
      return 1;
    }
  }
  return 0;
}

int cut_outer_zone(double q) {
  const ActiveTool& t = g_active_tool;
  if (q <= t.shank_r2) return CUT_ZONE_NECK;
  if (t.arbor.defined && q <= t.holder_max_r2) return CUT_ZONE_HOLDER;
  if (t.attachment_on) return CUT_ZONE_ATTACHMENT;
  return CUT_ZONE_NONE;
}

float cut_profile_height(double tip_z, double corner_centre_z, double r, double r2) {
  const ActiveTool& t = g_active_tool;
  if (r2 <= t.blade_top_r2) return cut_cutting_surface(tip_z, corner_centre_z, r, r2);
  if (r2 <= t.shank_r2) return cut_neck_surface(tip_z, r, r2);
  if (t.arbor.defined && r2 <= t.holder_max_r2) return cut_holder_surface(tip_z, r, r2);
  return (float)(tip_z + t.flank_offset + t.flank_slope * r);
}

float cut_profile_height_sq(double tip_z, double corner_centre_z, double r2) {
  return cut_profile_height(tip_z, corner_centre_z, std::sqrt(cut_radicand(r2)), r2);
}

// ---- the rows of a slice ----

void cut_rows(int32_t first, int32_t last, CutSlicePartial* p) { cut_rows_of<false>(first, last, p); }
void cut_rows_radius_mill(int32_t first, int32_t last, CutSlicePartial* p) {
  cut_rows_of<true>(first, last, p);
}

// ---- cell operations ----

void cut_grow_rect(int32_t* r, int32_t x, int32_t y) {
  if (x > r[0]) r[0] = x;
  if (y > r[1]) r[1] = y;
  if (x < r[2]) r[2] = x;
  if (y < r[3]) r[3] = y;
}

void cut_slice_mark_neighbours(CutSlicePartial* p, int32_t column, int32_t row) {
  const CutTarget& g = g_cut_target;
  int32_t c0 = column > 0 ? column - 1 : 0;
  int32_t c1 = column < g.last_ix ? column + 1 : g.last_ix;
  for (int32_t iy = row - 1; iy <= row + 1; iy++) {
    if (iy < 0 || iy > g.last_iy) continue;
    if (p->pooled && iy < p->first) {
      for (int32_t ix = c0; ix <= c1; ix++) mark_row(&p->below, ix);
    } else if (p->pooled && iy > p->last) {
      for (int32_t ix = c0; ix <= c1; ix++) mark_row(&p->above, ix);
    } else {
      CellAttr* a = g.attributes + (size_t)iy * (size_t)g.nx;
      for (int32_t ix = c0; ix <= c1; ix++) a[ix] |= CELL_PAINTED;
    }
  }
}

void cut_slice_record_contact(CutSlicePartial* p, double r2, double surface_z, double tip_z) {
  double d = std::sqrt(cut_radicand(r2));
  if (!p->contact_seen || d < p->min_distance) {
    p->min_distance = d;
    p->min_height = surface_z - tip_z;
  }
  if (!p->contact_seen || d > p->max_distance) {
    p->max_distance = d;
    p->max_height = surface_z - tip_z;
  }
  p->contact_seen = 1;
}

void cut_slice_reproject(CutSlicePartial* p, int32_t column, int32_t row, size_t cell, float z,
                         int32_t displayed_row) {
  int16_t* sp = g_work.screen_points;
  size_t n = g_work.cell_count;
  int32_t rect[4] = {p->max_x, p->max_y, p->min_x, p->min_y};
  int32_t step = g_cut_view.decimation_step > 0 ? g_cut_view.decimation_step : 1;
  if (displayed_row && (column % step == 0 || column == g_cut_target.last_ix))
    cut_grow_rect(rect, sp[cell], sp[cell + n]);
  int16_t sx = 0, sy = 0;
  g_cut_view.project(column * g_cut_kernel_step.pitch, row * g_cut_kernel_step.pitch, z, &sx, &sy);
  sp[cell] = sx;
  sp[cell + n] = sy;
  cut_grow_rect(rect, sx, sy);
  p->max_x = rect[0];
  p->max_y = rect[1];
  p->min_x = rect[2];
  p->min_y = rect[3];
}

void cut_mark_neighbours(int64_t cell, int32_t column, int32_t row) {
  (void)cell;
  CutSlicePartial direct;
  memset(&direct, 0, sizeof direct);
  cut_slice_mark_neighbours(&direct, column, row);
}

void cut_store_line_number(int32_t* cell) { *cell = g_cut_kernel_step.line_value; }

void cut_record_contact(double r2, double surface_z, double tip_z) {
  double d = std::sqrt(cut_radicand(r2));
  CutContactRecord& c = g_cut_contact;
  g_cut_contact_tool = g_active_tool.number;
  if (d < c.min_distance) {
    c.min_distance = d;
    c.min_height = surface_z - tip_z;
  }
  if (d > c.max_distance) {
    c.max_distance = d;
    c.max_height = surface_z - tip_z;
  }
  for (int i = 0; i < 3; i++) c.position[i] = g_cut_kernel_step.position[i];
}

void cut_reproject_node(int32_t column, int32_t row, int64_t cell, float height) {
  if (g_cut_settings.run.batch || !g_cut_view.project || !g_work.screen_points) return;
  if (cell < 0 || cell >= (int64_t)g_work.cell_count) return;
  int32_t step = g_cut_view.decimation_step > 0 ? g_cut_view.decimation_step : 1;
  int32_t displayed = row == 0 || row == g_cut_target.last_iy || row % step == 0;
  CutSlicePartial p;
  p.max_x = g_cut_result.max_x;
  p.max_y = g_cut_result.max_y;
  p.min_x = g_cut_result.min_x;
  p.min_y = g_cut_result.min_y;
  cut_slice_reproject(&p, column, row, (size_t)cell, height, displayed);
  g_cut_result.max_x = p.max_x;
  g_cut_result.max_y = p.max_y;
  g_cut_result.min_x = p.min_x;
  g_cut_result.min_y = p.min_y;
}
