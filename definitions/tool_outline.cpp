// tool_outline.cpp - the tool profile picture in pixels (see tool_outline.h).
//
// The outline is the right half of the profile only; the painter draws it, then the part above
// the blade, then the mirror image back down to the tip, so both halves come from one list.
#include "definitions/tool_outline.h"

#include <cmath>

namespace {

const double k_pi = 3.14159265358979323846;

double radians(double degrees) { return degrees * k_pi / 180.0; }

// Appends a point unless it equals the last one.
void add(DefPoint* out, int* n, int x, int y) {
  // Dropping repeats means a builder can return fewer points than it computes, so callers must go
  // by the returned count. At scale 0 a whole arc shrinks to the single point (0, 0).
  if (*n > 0 && out[*n - 1].x == x && out[*n - 1].y == y) return;
  out[*n].x = x;
  out[*n].y = y;
  (*n)++;
}

void add_model(DefPoint* out, int* n, double r, double z, double scale) {
  add(out, n, def_picture_pixels(r, scale), def_picture_pixels(z, scale));
}

// The lower half of the corner circle at radius rho; clamp_low limits u to at least 0 as well.
double corner_height_at(const ActiveTool& t, double rho, int clamp_low) {
  // With no corner radius the centre height is the answer, and the division below is avoided.
  if (!(t.rc > 0.0)) return t.corner_centre_z;
  double u = (rho - t.corner_centre_r) / t.rc;
  if (u > 1.0) u = 1.0;
  // Radii inside the arc centre then get the arc's lowest height. With rc 2 and the centre at
  // radius 3, height 2, a radius of 2 gives u = 0 and height 0, while a radius of 5 gives u = 1
  // and height 2.
  if (clamp_low && u < 0.0) u = 0.0;
  return t.corner_centre_z - t.rc * std::sqrt(1.0 - u * u);
}

DefPoint pixel(double r, double z, double scale) {
  return DefPoint{def_picture_pixels(r, scale), def_picture_pixels(z, scale)};
}

void add_line(DefOutline* o, double r, double z, double scale) {
  // A full part list drops the line silently, which keeps the write inside the fixed array.
  if (o->count >= DEF_OUTLINE_PARTS) return;
  DefOutlinePart& p = o->parts[o->count++];
  p.arc = 0;
  p.to = pixel(r, z, scale);
  p.count = 0;
}

DefOutlinePart* add_arc(DefOutline* o) {
  if (o->count >= DEF_OUTLINE_PARTS) return nullptr;
  DefOutlinePart* p = &o->parts[o->count++];
  p->arc = 1;
  p->count = 0;
  return p;
}

// The resume point r, z is given separately because it need not be the arc's last pixel. With a
// count of 0 the part still exists and just moves the outline on to that point.
void arc_then(DefOutline* o, int count_from_builder, const DefPoint* pts, double r, double z, double scale) {
  DefOutlinePart* p = add_arc(o);
  if (!p) return;
  for (int i = 0; i < count_from_builder; i++) p->points[i] = pts[i];
  p->count = count_from_builder;
  p->to = pixel(r, z, scale);
}

}  // namespace

// The cast cuts towards zero after adding one half, so 2.5 gives 3 and 2.4 gives 2, but -2.0 gives
// -1.
int def_picture_pixels(double v, double scale) { return (int)(v * scale + 0.5); }

int def_build_profile_arc_points(const ActiveTool& t, double r, double scale, DefPoint* out) {
  if (!(r < 0.0)) return 0;
  double q = -r;
  int n = 0;
  for (int i = 0; i < DEF_ARC_POINTS; i++) {
    double a = radians(9.0 * i);
    // The sweep runs from (centre radius, centre height - q) up to (centre radius + q, centre
    // height), around a point outside and below the corner centre, which makes the corner hollow.
    add_model(out, &n, t.corner_centre_r + q - q * std::cos(a), t.corner_centre_z - q + q * std::sin(a), scale);
  }
  return n;
}

int def_build_arc_points(const ActiveTool& profile, double d, double a, double b, double scale, DefPoint* out) {
  double end = k_pi / 2.0;
  // An ellipse wider than the tool stops where its radius reaches bottom_end_r. With a = 8, d = 10
  // and bottom_end_r = 4 the sine is 0.5, so it ends at 30 degrees; otherwise the full quarter is
  // drawn up to (a, b).
  if (a > d / 2.0 && a > 0.0) {
    double s = profile.bottom_end_r / a;
    end = std::asin(s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s));
  }
  int n = 0;
  for (int i = 0; i < DEF_ARC_POINTS; i++) {
    double t = end * i / (DEF_ARC_POINTS - 1);
    add_model(out, &n, a * std::sin(t), b - b * std::cos(t), scale);
  }
  return n;
}

// Angles are measured from straight below the arc centre: 0 is the lowest point and 90 degrees the
// outermost point, level with the centre.
int def_build_angle_arc_points(const ActiveTool& t, int kind, double scale, DefPoint* out) {
  double t0, t1;
  int steps = 10;
  if (kind == TOOL_KIND_RADIUS) {
    t0 = 0.0;
    t1 = 2.0 * k_pi;
    steps = 40;
  } else if (kind == TOOL_KIND_OVAL) {
    if (!(t.rc > 0.0)) return 0;
    // The oval's corner arc starts where the elliptic arc ends, at bottom_end_r. The clamp keeps
    // rounding from pushing the sine outside the range of asin.
    double s = (t.bottom_end_r - t.corner_centre_r) / t.rc;
    t0 = std::asin(s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s));
    t1 = k_pi / 2.0;
  } else {
    // These limits make the arc tangent to the bottom and the flank: a bottom angle of 10 and a
    // side angle of 5 give a sweep from 10 to 85 degrees.
    t0 = radians(t.tool.bottom_angle);
    t1 = k_pi / 2.0 - radians(t.tool.side_angle);
  }
  if (!(t0 < t1)) return 0;
  int n = 0;
  // Both ends are included, so 40 steps make 41 points and exactly fill a DEF_CIRCLE_POINTS
  // buffer.
  for (int i = 0; i <= steps; i++) {
    double a = t0 + (t1 - t0) * i / steps;
    add_model(out, &n, t.rc * std::sin(a) + t.corner_centre_r, t.corner_centre_z - t.rc * std::cos(a), scale);
  }
  return n;
}

void def_build_tool_outline(const ActiveTool& t, double scale, DefOutline* o) {
  const ToolEntry& row = t.tool;
  o->count = 0;
  o->start = DefPoint{0, 0};
  DefPoint pts[DEF_CIRCLE_POINTS];
  // Start and bottom.
  if (row.kind == TOOL_KIND_VERTICAL) {
    o->start = pixel(t.bottom_end_r - row.tip_width, 0.0, scale);
  } else if (row.kind == TOOL_KIND_RADIUS) {
    o->start = pixel(0.0, row.corner_height, scale);
    add_line(o, row.corner_offset, row.corner_height, scale);
  }
  if (row.kind != TOOL_KIND_OVAL && row.kind != TOOL_KIND_RADIUS && t.bottom_end_r > 0.0) {
    if (t.bottom_flat_r > 0.0) add_line(o, t.bottom_flat_r, 0.0, scale);
    // The bottom rises from the edge of the flat part: flat radius 2, end radius 5 and slope 0.1
    // give a height of 0.3.
    add_line(o, t.bottom_end_r, (t.bottom_end_r - t.bottom_flat_r) * t.bottom_slope, scale);
  }
  if (row.kind == TOOL_KIND_OVAL) {
    // The elliptic arc from the tip; with a wide oval the corner arc follows it.
    double d = row.diameter, e = row.corner_offset, f = row.corner_height;
    int n = def_build_arc_points(t, d, e, f, scale, pts);
    if (e > d / 2.0) {
      DefPoint last = n > 0 ? pts[n - 1] : DefPoint{0, 0};
      arc_then(o, n, pts, 0.0, 0.0, scale);
      // The (0, 0) passed above is a placeholder. Using the last pixel of the ellipse lets the
      // corner arc go on from what was really drawn.
      if (o->count > 0) o->parts[o->count - 1].to = last;
      n = def_build_angle_arc_points(t, TOOL_KIND_OVAL, scale, pts);
      arc_then(o, n, pts, t.flank_start_r, t.corner_centre_z, scale);
    } else {
      arc_then(o, n, pts, t.bottom_end_r, t.oval_bottom_z, scale);
    }
  } else if (t.flank_start_r > 0.0 && t.flank_start_r > t.bottom_end_r) {
    if (row.corner_radius > 0.0) {
      if (row.kind == TOOL_KIND_RADIUS) {
        int n = def_build_angle_arc_points(t, TOOL_KIND_RADIUS, scale, pts);
        arc_then(o, n, pts, t.flank_start_r, t.corner_centre_z, scale);
      } else {
        // TOOL_KIND_OTHER selects the general tangent arc for the remaining kinds, whatever the
        // row's own kind is.
        int n = def_build_angle_arc_points(t, TOOL_KIND_OTHER, scale, pts);
        arc_then(o, n, pts, t.flank_start_r, corner_height_at(t, t.flank_start_r, 1), scale);
      }
    } else {
      double bottom_z = t.bottom_end_r > 0.0 ? (t.bottom_end_r - t.bottom_flat_r) * t.bottom_slope : 0.0;
      DefPoint top = pixel(t.bottom_end_r, corner_height_at(t, t.bottom_end_r, 1), scale);
      DefPoint bottom = pixel(t.bottom_end_r, bottom_z, scale);
      if (top.x != bottom.x || top.y != bottom.y) add_line(o, t.bottom_end_r, corner_height_at(t, t.bottom_end_r, 1), scale);
      // A corner radius of 0 yields no points here, so the part merely carries the outline to the
      // flank start.
      int n = def_build_profile_arc_points(t, row.corner_radius, scale, pts);
      arc_then(o, n, pts, t.flank_start_r, corner_height_at(t, t.flank_start_r, 0), scale);
    }
  }
  // Flank.
  if (t.blade_top_r > t.flank_start_r)
    add_line(o, t.blade_top_r, t.flank_slope * t.blade_top_r + t.flank_offset, scale);
}

void def_tool_picture_size(const ActiveTool& t, int mode, double* width, double* height) {
  double w = 2.0 * (t.blade_top_r > t.shank_r ? t.blade_top_r : t.shank_r);
  double h = w;
  int none = t.length.mode == LENGTH_NONE;
  double stick = t.length.stick_out > w ? t.length.stick_out : w;
  if (mode == 0) {
    if (none) {
      // When the blade is the widest part this equals six blade radii, the height to which the
      // painter draws a tool without length data.
      h = 3.0 * w;
    } else if (!t.arbor.defined) {
      h = stick;
    } else {
      const ArborEntry& a = t.arbor;
      int last = a.count > 0 ? a.count - 1 : 0;
      double top = a.form == ARBOR_TRIPLES ? a.diameters[last] : a.diameters[last];
      // A tapered last section of this form keeps its upper diameter one place beyond the counted
      // ones.
      if (a.form == ARBOR_TRIPLES && a.count > 0 && a.taper_flags[a.count - 1] && a.diameters[a.count] > 0.0f)
        top = a.diameters[a.count];
      if (top > w) w = top;
      h = t.holder_top_z;
    }
  } else if (mode == 1) {
    h = none ? 3.0 * w : stick;
  }
  *width = w;
  *height = h;
}

double def_tool_picture_scale(const ActiveTool& t, int mode, int w, int h) {
  double mw, mh;
  def_tool_picture_size(t, mode, &mw, &mh);
  // Ten pixels are kept free in both directions. A 10 x 50 model in 210 x 110 pixels gives 20 and
  // 2, and the smaller one, 2, makes both fit.
  double sx = mw > 0.0 ? (w - 10) / mw : 0.0;
  double sy = mh > 0.0 ? (h - 10) / mh : 0.0;
  double s = sx < sy ? sx : sy;
  return s > 0.0 && std::isfinite(s) ? s : 0.0;
}
