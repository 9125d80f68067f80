// tool_profile_test.cpp - one tool's picture recorded into an enhanced metafile for every tool
// kind, length mode, holder form and picture mode, against the drawing the test builds itself
// from the picture's rules: the scale, the outline's points and arcs, the part above the blade,
// the holder's polygons, the cross of the SHIFT and the texts with their colours. Also the
// Japanese caption and parameter lines, checked by their code page 932 bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cutting/cut.h"
#include "definitions/def_files.h"
#include "definitions/tool_paint_gui.h"
#include "definitions/tools.h"
#include "shell/color_table.h"
#include "shell/message_file.h"
#include "support/scratch.h"
#include "work/work_model.h"

namespace {

const double k_pi = 3.14159265358979323846;

struct Pt {
  int x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
  // Orders by x, then y. This one order fixes the ends of a Seg, sorts polygon corners and keys
  // the pixel map.
  bool operator<(const Pt& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// GoogleTest finds this by argument-dependent lookup and uses it to print points, also those
// inside vectors and maps, when a check fails.
void PrintTo(const Pt& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

// A drawn line piece with its ends in a fixed order, so that its direction does not count.
struct Seg {
  Pt a, b;
  // Part of the equality, so a line in the right place but in the wrong colour still fails.
  COLORREF pen;
  bool operator==(const Seg& o) const { return a == o.a && b == o.b && pen == o.pen; }
};

// Swaps the ends when b sorts before a: (5,1) to (2,9) and (2,9) to (5,1) both become (2,9)-(5,1).
// A piece of zero length stays as it is.
Seg seg(Pt a, Pt b, COLORREF pen) { return b < a ? Seg{b, a, pen} : Seg{a, b, pen}; }

std::string show(const Seg& s) {
  char t[96];
  snprintf(t, sizeof t, "(%d,%d)-(%d,%d) pen %06lx", s.a.x, s.a.y, s.b.x, s.b.y, (unsigned long)s.pen);
  return t;
}

// The order exists so that compare can sort both lists of texts; the sequence in which texts are
// drawn is not checked.
struct Text {
  std::string text;
  COLORREF colour;
  bool operator<(const Text& o) const { return text != o.text ? text < o.text : colour < o.colour; }
  bool operator==(const Text& o) const { return text == o.text && colour == o.colour; }
};

// Both sides of the comparison end up in this form: replay_record fills one from the metafile,
// expected_picture the other from the rules. polygons and polygon_pens run in parallel, one pen
// for each polygon.
struct Drawing {
  std::vector<Seg> segs;                 // lines and polylines, in drawing order
  std::vector<std::vector<Pt>> polygons;  // each one's corners, sorted
  std::vector<COLORREF> polygon_pens;
  // A map, so a pixel set twice counts once and keeps its last colour. The centre of a cross is
  // such a pixel.
  std::map<Pt, COLORREF> pixels;
  std::vector<Text> texts;
};

// ---- the recorder: a metafile's records as a drawing ----

struct Replay {
  // Drawing records carry no pen, text colour or start point of their own, so the replay has to
  // follow that state from record to record. The zeros match a new device context: black pen,
  // black text, position (0,0).
  Drawing d;
  Pt pos = {0, 0};
  COLORREF pen = 0, text_colour = 0;
  std::map<DWORD, COLORREF> pens;  // created pens by handle index
};

// Stock objects have the top bit set in a metafile handle; the mask removes it to leave the
// GetStockObject index. The value for "not a pen" cannot be mistaken for a colour, because RGB
// leaves the top byte zero.
COLORREF stock_pen(DWORD index) {
  switch (index & 0x7FFFFFFF) {
    case WHITE_PEN: return RGB(255, 255, 255);
    case BLACK_PEN: return RGB(0, 0, 0);
    default: return 0xFFFFFFFF;  // not a pen
  }
}

// Called by EnumEnhMetaFile once per record, in drawing order. Record types without a case are
// passed over, and the return value must stay nonzero or the enumeration ends there.
int CALLBACK replay_record(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM param) {
  Replay* p = (Replay*)param;
  switch (r->iType) {
    case EMR_CREATEPEN: {
      // A handle index can be used again once its object is deleted; the assignment then replaces
      // the old colour.
      const EMRCREATEPEN* c = (const EMRCREATEPEN*)r;
      p->pens[c->ihPen] = c->lopn.lopnColor;
      break;
    }
    case EMR_SELECTOBJECT: {
      const EMRSELECTOBJECT* s = (const EMRSELECTOBJECT*)r;
      // Brushes and fonts come through the same record. They are neither stock pens nor in the
      // pens map, so selecting one leaves the current pen alone.
      if (s->ihObject & 0x80000000u) {
        COLORREF c = stock_pen(s->ihObject);
        if (c != 0xFFFFFFFF) p->pen = c;
      } else if (p->pens.count(s->ihObject)) {
        p->pen = p->pens[s->ihObject];
      }
      break;
    }
    case EMR_MOVETOEX: {
      const EMRMOVETOEX* m = (const EMRMOVETOEX*)r;
      p->pos = Pt{m->ptl.x, m->ptl.y};
      break;
    }
    case EMR_LINETO: {
      const EMRLINETO* l = (const EMRLINETO*)r;
      Pt to = {l->ptl.x, l->ptl.y};
      // The piece starts where the last MoveToEx or LineTo ended, and its end becomes the next
      // start.
      p->d.segs.push_back(seg(p->pos, to, p->pen));
      p->pos = to;
      break;
    }
    case EMR_POLYLINE16: {
      const EMRPOLYLINE16* l = (const EMRPOLYLINE16*)r;
      // n points give n - 1 pieces, and none for a single point. pos is not touched, because GDI's
      // Polyline neither uses nor moves the current position.
      for (DWORD i = 1; i < l->cpts; i++)
        p->d.segs.push_back(seg(Pt{l->apts[i - 1].x, l->apts[i - 1].y}, Pt{l->apts[i].x, l->apts[i].y}, p->pen));
      break;
    }
    case EMR_POLYLINE: {
      const EMRPOLYLINE* l = (const EMRPOLYLINE*)r;
      for (DWORD i = 1; i < l->cptl; i++)
        p->d.segs.push_back(seg(Pt{l->aptl[i - 1].x, l->aptl[i - 1].y}, Pt{l->aptl[i].x, l->aptl[i].y}, p->pen));
      break;
    }
    case EMR_POLYGON16: {
      const EMRPOLYGON16* g = (const EMRPOLYGON16*)r;
      std::vector<Pt> q;
      for (DWORD i = 0; i < g->cpts; i++) q.push_back(Pt{g->apts[i].x, g->apts[i].y});
      // Sorting drops the starting corner and the direction, so two polygons match when they have
      // the same corners and pen.
      std::sort(q.begin(), q.end());
      p->d.polygons.push_back(q);
      p->d.polygon_pens.push_back(p->pen);
      break;
    }
    case EMR_POLYGON: {
      const EMRPOLYGON* g = (const EMRPOLYGON*)r;
      std::vector<Pt> q;
      for (DWORD i = 0; i < g->cptl; i++) q.push_back(Pt{g->aptl[i].x, g->aptl[i].y});
      std::sort(q.begin(), q.end());
      p->d.polygons.push_back(q);
      p->d.polygon_pens.push_back(p->pen);
      break;
    }
    case EMR_SETPIXELV: {
      const EMRSETPIXELV* s = (const EMRSETPIXELV*)r;
      p->d.pixels[Pt{s->ptlPixel.x, s->ptlPixel.y}] = s->crColor;
      break;
    }
    case EMR_SETTEXTCOLOR:
      p->text_colour = ((const EMRSETTEXTCOLOR*)r)->crColor;
      break;
    case EMR_EXTTEXTOUTW: {
      const EMREXTTEXTOUTW* t = (const EMREXTTEXTOUTW*)r;
      // offString counts bytes from the start of the record, not from the text structure.
      const WCHAR* w = (const WCHAR*)((const BYTE*)r + t->emrtext.offString);
      char text[256] = "";
      // Back to the bytes the program drew (it draws with the ANSI functions).
      int n = WideCharToMultiByte(CP_ACP, 0, w, (int)t->emrtext.nChars, text, sizeof text - 1, nullptr, nullptr);
      // The conversion gives 0 when it fails, for example when the text needs more than 255 bytes;
      // an empty string is recorded then.
      p->d.texts.push_back(Text{std::string(text, n > 0 ? n : 0), p->text_colour});
      break;
    }
    case EMR_EXTTEXTOUTA: {
      const EMREXTTEXTOUTA* t = (const EMREXTTEXTOUTA*)r;
      p->d.texts.push_back(
          Text{std::string((const char*)r + t->emrtext.offString, t->emrtext.nChars), p->text_colour});
      break;
    }
  }
  return 1;
}

// Records into a metafile in memory, as no file name is given. The metafile has to be closed
// before it can be enumerated and is deleted once the replay has copied everything into the
// Drawing.
template <typename Draw>
Drawing record(Draw draw) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(dc, nullptr);
  draw(dc);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  Replay p;
  EnumEnhMetaFile(nullptr, emf, replay_record, &p, nullptr);
  DeleteEnhMetaFile(emf);
  return p.d;
}

// ---- the expected picture, built from the rules ----

const COLORREF k_white = RGB(255, 255, 255), k_holder_grey = RGB(192, 192, 192);

// s, cx and ty must be set before any conversion below is used. pos plays the part of GDI's
// current position while the expected lines are built.
struct Expect {
  double s = 0;
  int cx = 0, ty = 0;
  Pt pos = {0, 0};
  Drawing d;

  // Rounds a length of zero or more to the nearest pixel: 5 at a scale of 9.5 is 47.5 and gives
  // 48. The cast cuts toward zero, so a negative value would come out differently.
  int px(double v) const { return (int)(v * s + 0.5); }
  Pt model(double r, double z) const { return Pt{px(r), px(z)}; }  // right of the axis, up from the tip
  // Screen y grows downward, hence the minus. Lengths are rounded before cx and ty come in, which
  // makes the left half an exact mirror of the right one.
  Pt screen(Pt p) const { return Pt{cx + p.x, ty - p.y}; }
  Pt mirror(Pt p) const { return Pt{cx - p.x, ty - p.y}; }
};

// The right half in model pixels: a start, then lines and arcs; each arc ends at its given end.
struct Part {
  bool arc;
  std::vector<Pt> points;  // arc only
  // Where the next part begins. For an arc this is worked out separately and can differ from its
  // last point; no line is drawn to close such a gap.
  Pt to;
};

struct Half {
  // The tip on the axis, unless right_half moves it for the kinds that begin elsewhere.
  Pt start = {0, 0};
  std::vector<Part> parts;
};

void add_point(const Expect& e, std::vector<Pt>* out, double r, double z) {
  Pt p = e.model(r, z);
  // Neighbouring points that round to the same pixel are kept once, so no piece of zero length
  // arises. Only the last point is compared, so a full circle still returns to its start.
  if (!out->empty() && out->back() == p) return;
  out->push_back(p);
}

// The corner arc x = rc sin t + centre r, y = centre z - rc cos t, t0 to t1 in steps.
std::vector<Pt> circle_arc(const Expect& e, double t0, double t1, int steps) {
  const ActiveTool& t = g_active_tool;
  std::vector<Pt> out;
  // An empty sweep gives no points. right_half still adds the part then, and it moves the current
  // position without drawing.
  if (!(t0 < t1)) return out;
  // Both ends are included: 10 steps over 90 degrees give 11 points, 9 degrees apart, before equal
  // pixels are dropped.
  for (int i = 0; i <= steps; i++) {
    double a = t0 + (t1 - t0) * i / steps;
    add_point(e, &out, t.rc * std::sin(a) + t.corner_centre_r, t.corner_centre_z - t.rc * std::cos(a));
  }
  return out;
}

// Rounding can push a ratio just past 1, where asin has no result.
double clamp1(double v) { return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v); }

// Height of the lower half of the corner circle at radius rho; low clamps u to at least 0.
double corner_z(double rho, bool low) {
  const ActiveTool& t = g_active_tool;
  // u is the sine of the angle on the corner circle. With rc 2 and its centre at radius 3, height
  // 2, rho 5 gives u = 1 and height 2, and rho 3 gives u = 0 and height 0.
  double u = (rho - t.corner_centre_r) / t.rc;
  if (u > 1.0) u = 1.0;
  if (low && u < 0.0) u = 0.0;
  return t.corner_centre_z - t.rc * std::sqrt(1.0 - u * u);
}

// Works from the tip upward: bottom, then corner or ellipse, then flank. All radii and heights
// come from g_active_tool, so the tool must have been activated before.
Half right_half(const Expect& e) {
  const ActiveTool& t = g_active_tool;
  const ToolEntry& row = t.tool;
  Half h;
  auto line = [&](double r, double z) { h.parts.push_back(Part{false, {}, e.model(r, z)}); };
  auto arc = [&](std::vector<Pt> pts, Pt end) { h.parts.push_back(Part{true, pts, end}); };
  const double ber = t.bottom_end_r, bfr = t.bottom_flat_r;
  // This kind starts off the axis. The mirrored half ends at the mirrored start, so the bottom
  // stays open between the two.
  if (row.kind == TOOL_KIND_VERTICAL) {
    h.start = e.model(ber - row.tip_width, 0.0);
  } else if (row.kind == TOOL_KIND_RADIUS) {
    h.start = e.model(0.0, row.corner_height);
    line(row.corner_offset, row.corner_height);
  }
  if (row.kind != TOOL_KIND_OVAL && row.kind != TOOL_KIND_RADIUS && ber > 0.0) {
    // Without a flat, as on a pointed tool, the sloping line runs straight from the tip. With ber
    // 4, bfr 0 and a slope of 0.6 it ends at height 2.4.
    if (bfr > 0.0) line(bfr, 0.0);
    line(ber, (ber - bfr) * t.bottom_slope);
  }
  if (row.kind == TOOL_KIND_OVAL) {
    const double d = row.diameter, a = row.corner_offset, b = row.corner_height;
    // When a is larger than the tool's radius the ellipse is cut off at radius ber: a = 6 and ber
    // = 3 end it at asin(0.5), 30 degrees, in steps of 3. Otherwise the full quarter is drawn.
    const double end = a > d / 2.0 ? std::asin(clamp1(ber / a)) : k_pi / 2.0;
    std::vector<Pt> ellipse;
    for (int i = 0; i <= 10; i++) {
      double u = end * i / 10;
      add_point(e, &ellipse, a * std::sin(u), b - b * std::cos(u));
    }
    if (a > d / 2.0) {
      arc(ellipse, ellipse.back());
      std::vector<Pt> corner;
      // The corner starts at the angle where its circle has radius ber, which is where the ellipse
      // stopped. With rc 0 the part stays empty and just moves the position.
      if (t.rc > 0.0) corner = circle_arc(e, std::asin(clamp1((ber - t.corner_centre_r) / t.rc)), k_pi / 2.0, 10);
      arc(corner, e.model(t.flank_start_r, t.corner_centre_z));
    } else {
      arc(ellipse, e.model(ber, t.oval_bottom_z));
    }
  } else if (t.flank_start_r > 0.0 && t.flank_start_r > ber) {
    // The sign of the corner radius picks the shape: above zero the corner bulges outward,
    // otherwise the concave branch is taken.
    if (row.corner_radius > 0.0) {
      if (row.kind == TOOL_KIND_RADIUS) {
        // 40 steps over the whole circle keep the 9 degree spacing of the quarter arcs. The
        // outline goes on from the flank's start, not from the circle's last point.
        arc(circle_arc(e, 0.0, 2.0 * k_pi, 40), e.model(t.flank_start_r, t.corner_centre_z));
      } else {
        // The arc runs between the directions of the two edges: a bottom angle of 10 and a side
        // angle of 5 give 10 to 85 degrees in steps of 7.5.
        arc(circle_arc(e, row.bottom_angle * k_pi / 180.0, k_pi / 2.0 - row.side_angle * k_pi / 180.0, 10),
            e.model(t.flank_start_r, corner_z(t.flank_start_r, true)));
      }
    } else {
      Pt bottom_end = ber > 0.0 ? e.model(ber, (ber - bfr) * t.bottom_slope) : Pt{0, 0};
      Pt top = e.model(ber, corner_z(ber, true));
      // The step up to the arc is drawn only if it covers at least one pixel; otherwise the
      // expected list would hold a line of zero length.
      if (!(top == bottom_end)) line(ber, corner_z(ber, true));
      // q is the radius without its sign. The circle's centre lies outside and below: with corner
      // centre radius 3, height 2 and q = 2, the arc runs from (3,0) to (5,2) about (5,0).
      const double q = -row.corner_radius;
      std::vector<Pt> concave;
      for (int i = 0; i <= 10; i++) {
        double a = (9.0 * i) * k_pi / 180.0;
        add_point(e, &concave, t.corner_centre_r + q - q * std::cos(a), t.corner_centre_z - q + q * std::sin(a));
      }
      arc(concave, e.model(t.flank_start_r, corner_z(t.flank_start_r, false)));
    }
  }
  // A side of constant radius adds nothing here; above_blade draws it from the right half's last
  // point.
  if (t.blade_top_r > t.flank_start_r) line(t.blade_top_r, t.flank_slope * t.blade_top_r + t.flank_offset);
  return h;
}

// Works like GDI's LineTo: it starts at pos and moves pos to the end.
void line_to(Expect* e, Pt screen_point, COLORREF pen) {
  e->d.segs.push_back(seg(e->pos, screen_point, pen));
  e->pos = screen_point;
}

// Like GDI's Polyline it leaves pos alone, so the caller has to set pos after each arc.
void polyline(Expect* e, const std::vector<Pt>& screen_points, COLORREF pen) {
  for (size_t i = 1; i < screen_points.size(); i++) e->d.segs.push_back(seg(screen_points[i - 1], screen_points[i], pen));
}

// The part above the blade from the right half's last point p; ends at the left side's bottom.
void above_blade(Expect* e, Pt p, bool holder) {
  const ActiveTool& t = g_active_tool;
  const ToolLengthEntry& l = t.length;
  auto at = [&](int x, int y) { return Pt{e->cx + x, e->ty - y}; };
  const int b = e->px(t.blade_top_r), s = e->px(l.stick_out);
  // The top edge is drawn when a holder stands on it. Without a holder the position jumps across
  // and the top stays open.
  auto across = [&](Pt left_top) {
    if (holder) line_to(e, left_top, k_white);
    else e->pos = left_top;
  };
  if (l.mode == LENGTH_NONE) {
    // Six blade radii are three diameters: radius 5 gives a height of 30, the height
    // expected_picture scales for when there is no length row.
    const int top = e->px(6.0 * t.blade_top_r);
    line_to(e, at(p.x, top), k_white);
    e->pos = at(-b, top);
    line_to(e, at(-b, p.y), k_white);
    return;
  }
  if (l.mode == LENGTH_SIMPLE) {
    // The stick-out ends below the last point already drawn, so nothing stands above the blade.
    // The position jumps to the mirrored point, from where the left half goes down.
    if (p.y > s) {
      e->pos = at(-p.x, p.y);
      return;
    }
    line_to(e, at(p.x, s), k_white);
    across(at(-b, s));
    line_to(e, at(-b, p.y), k_white);
    return;
  }
  // The cast makes the sum in double; a float sum could round to another pixel.
  const int ns = e->px(l.neck_start), n1 = e->px((double)l.neck_start + l.neck_length);
  if (l.mode == LENGTH_STEP2 || l.mode == LENGTH_STEP2_AUTO) {
    const int rs = e->px(l.shank_diameter / 2.0);
    // Up from the blade to the neck's start, slanting to the shank's radius at the neck's end,
    // then straight up to the stick-out. The left side takes the same heights in reverse.
    for (Pt q : {at(p.x, ns), at(rs, n1), at(rs, s)}) line_to(e, q, k_white);
    across(at(-rs, s));
    for (Pt q : {at(-rs, n1), at(-b, ns), at(-b, p.y)}) line_to(e, q, k_white);
    return;
  }
  const double rs = l.shank_diameter / 2.0;
  const int w = e->px(t.blade_top_r >= rs ? rs : t.shank_r), nr = e->px(t.neck_r);
  // Where the cone from neck to shank ends. With the neck's end at 40, radii of 5 and 6 and a
  // slope of 2, that is 42.
  const int taper = e->px((double)l.neck_start + l.neck_length + (t.shank_r - t.neck_r) * t.taper_slope);
  for (Pt q : {at(p.x, ns), at(nr, n1), at(w, taper), at(w, s)}) line_to(e, q, k_white);
  across(at(-w, s));
  for (Pt q : {at(-w, taper), at(-nr, n1), at(-b, ns), at(-b, p.y)}) line_to(e, q, k_white);
}

// Adds one polygon per step, from the bottom up. A holder of count steps needs count + 1 heights
// in holder_z, since each step reads the next one too.
void holder(Expect* e, const ArborEntry& a) {
  const ActiveTool& t = g_active_tool;
  auto quad = [&](double z0, double z1, double bottom_w, double top_w) {
    const int hb = e->px(bottom_w / 2.0), ht = e->px(top_w / 2.0);
    const int yb = e->ty - e->px(z0), yt = e->ty - e->px(z1);
    std::vector<Pt> q = {{e->cx - hb, yb}, {e->cx + hb, yb}, {e->cx + ht, yt}, {e->cx - ht, yt}};
    std::sort(q.begin(), q.end());
    e->d.polygons.push_back(q);
    e->d.polygon_pens.push_back(k_holder_grey);
  };
  for (int i = 0; i < a.count; i++) {
    const double z0 = t.holder_z[i], z1 = t.holder_z[i + 1];
    if (a.form == ARBOR_PAIRS) {
      quad(z0, z1, a.diameters[i], a.diameters[i]);
    } else if (a.form == ARBOR_PAIRS2) {
      // Each step widens or narrows from the diameter of the step below: diameters 10 and 16 make
      // the second step go from 10 to 16. The first step has none below it and starts from the
      // tool's own width.
      double below = i > 0 ? a.diameters[i - 1]
                           : (t.length.mode == LENGTH_SIMPLE ? 2.0 * t.blade_top_r : t.length.shank_diameter);
      quad(z0, z1, below, a.diameters[i]);
    } else if (a.taper_flags[i] && a.diameters[i + 1] > 0.0f) {
      // The flag makes a step run to the next diameter. For "20, 15, 0, 30, 10, 1, 40" the first
      // step stays 20 wide and the second goes from 30 to 40.
      quad(z0, z1, a.diameters[i], a.diameters[i + 1]);
    } else {
      quad(z0, z1, a.diameters[i], a.diameters[i]);
    }
  }
  const int last = a.count - 1;
  // A diameter left over after an untapered last step shows as two flat lines at the holder's top:
  // with 30 and 40 they run from 15 to 20 on either side. The count is tested before last is used,
  // as last is -1 for an empty holder.
  if (a.form == ARBOR_TRIPLES && a.count > 0 && !a.taper_flags[last] && a.diameters[a.count] > 0.0f) {
    const int y = e->ty - e->px(t.holder_z[a.count]);
    const int corner = e->px(a.diameters[last] / 2.0), edge = e->px(a.diameters[a.count] / 2.0);
    e->d.segs.push_back(seg(Pt{e->cx + corner, y}, Pt{e->cx + edge, y}, k_holder_grey));
    e->d.segs.push_back(seg(Pt{e->cx - corner, y}, Pt{e->cx - edge, y}, k_holder_grey));
  }
}

// The width in the format is part of the expected text: "%5.2f" gives "10.00" for 10 but " 8.00",
// with a leading space, for 8.
std::string fixed(const char* format, double v) {
  char t[32];
  snprintf(t, sizeof t, format, v);
  return t;
}

// The pieces are added in the order the picture must draw them, because compare matches them by
// index. The tool's dimensions come from g_active_tool, which must already hold this tool.
Drawing expected_picture(RECT rect, int number, const ToolEntry& tool, const ArborEntry& a, float shift, int pen,
                         int mode) {
  const ActiveTool& t = g_active_tool;
  // The model's size and the scale.
  double width = 2.0 * std::max(t.blade_top_r, t.shank_r), w = width, height;
  const bool none = t.length.mode == LENGTH_NONE;
  if (mode == 2) {
    // The cutting part fills the picture; everything above it is still expected, at coordinates
    // beyond the rectangle.
    height = w;
  } else if (none) {
    height = 3.0 * w;
  } else if (mode == 1 || !a.defined) {
    // Never lower than the tool is wide, so a short stick-out does not blow up the scale.
    height = std::max((double)t.length.stick_out, w);
  } else {
    // The holder's top diameter is the only one that can widen the model. At a height of 70 and a
    // width of 40 the scale is min(290/70, 190/40), about 4.14, in a 200 by 300 rectangle.
    double last = a.diameters[a.count - 1];
    if (a.form == ARBOR_TRIPLES && a.taper_flags[a.count - 1] && a.diameters[a.count] > 0.0f) last = a.diameters[a.count];
    width = std::max(w, last);
    height = t.holder_top_z;
  }
  Expect e;
  // The 10 leaves 5 pixels free on each side. A stick-out of 40 and a width of 10 in 200 by 300
  // pixels give min(7.25, 19) = 7.25.
  e.s = std::min((rect.bottom - rect.top - 10) / height, (rect.right - rect.left - 10) / width);
  e.cx = (rect.left + rect.right) / 2;
  e.ty = rect.bottom - 5;
  // The outline: the right half up, the part above the blade, the mirror image down.
  Half h = right_half(e);
  e.pos = e.screen(h.start);
  Pt last = h.start;
  for (const Part& p : h.parts) {
    if (p.arc) {
      std::vector<Pt> sp;
      for (Pt q : p.points) sp.push_back(e.screen(q));
      polyline(&e, sp, k_white);
      e.pos = e.screen(p.to);
    } else {
      line_to(&e, e.screen(p.to), k_white);
    }
    last = p.to;
  }
  above_blade(&e, last, a.defined);
  // Counts down with an unsigned index, so the test has to come before the decrement. Each part is
  // walked from its end to the end of the part before it, the first one back to the start.
  for (size_t i = h.parts.size(); i-- > 0;) {
    const Part& p = h.parts[i];
    Pt before = i > 0 ? h.parts[i - 1].to : h.start;
    if (p.arc) {
      std::vector<Pt> sp;
      for (size_t k = p.points.size(); k-- > 0;) sp.push_back(e.mirror(p.points[k]));
      polyline(&e, sp, k_white);
      e.pos = e.mirror(before);
    } else {
      line_to(&e, e.mirror(before), k_white);
    }
  }
  if (a.defined) holder(&e, a);
  // The cross at the SHIFT in the pen's colour.
  const COLORREF pen_colour = (COLORREF)g_colors.c[COLOR_PEN1 + pen - 1];
  // Rounded down, unlike px, because a SHIFT can be negative: -0.7 at scale 7.25 is -5.075, giving
  // -6 and a cross 6 pixels below the tip.
  const int sy = e.ty - (int)std::floor(shift * e.s);
  // Two diagonals of five pixels sharing the centre, so nine entries in the map.
  for (int k = -2; k <= 2; k++) {
    e.d.pixels[Pt{e.cx + k, sy + k}] = pen_colour;
    e.d.pixels[Pt{e.cx + k, sy - k}] = pen_colour;
  }
  e.d.texts.push_back(
      Text{fixed("%5.2f", tool.kind == TOOL_KIND_TAPER_BALL ? tool.corner_radius : tool.diameter), RGB(255, 255, 0)});
  e.d.texts.push_back(Text{fixed("%5.2f", t.holder_top_z), RGB(255, 0, 255)});
  char n[16];
  snprintf(n, sizeof n, "%02d", number);
  e.d.texts.push_back(Text{n, RGB(0, 255, 255)});
  return e.d;
}

class ToolProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_colors_ = g_colors;
    // Pens of their own colours, so that the cross shows which one was taken.
    for (int i = 0; i < 7; i++) g_colors.c[COLOR_PEN1 + i] = RGB(10 + i, 20 * i, 200 - i);
    // Matches no tool number, so no contact marks from an earlier test get into the pictures.
    g_cut_contact_tool = -1;
  }
  // Runs after a failed ASSERT as well, so the colours and picture modes do not leak into other
  // tests.
  void TearDown() override {
    g_colors = saved_colors_;
    g_tool_picture_mode = 0;
    g_tmp_tool_active = 0;
  }
  // Gives false instead of asserting, so that a loop over cases can note the failure and go on
  // with the next row.
  bool load(const std::string& ttl) {
    const std::string path = scratch_dir() + "picture.TTL";
    if (!write_file(path, ttl)) return false;
    def_set_file_path(DEF_FILE_TTL, path.c_str());
    return def_load_tool_file() == DEF_DONE;
  }
  ColorTable saved_colors_;
};

void compare(const Drawing& got, const Drawing& want) {
  // The loop indexes both lists by want's size, so the sizes must agree first. A failed ASSERT
  // leaves this function only; the calling test goes on.
  ASSERT_EQ(got.segs.size(), want.segs.size());
  for (size_t i = 0; i < want.segs.size(); i++)
    EXPECT_TRUE(got.segs[i] == want.segs[i]) << i << ": " << show(got.segs[i]) << " want " << show(want.segs[i]);
  EXPECT_EQ(got.polygons, want.polygons);
  EXPECT_EQ(got.polygon_pens, want.polygon_pens);
  EXPECT_EQ(got.pixels, want.pixels);
  std::vector<Text> a = got.texts, b = want.texts;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_EQ(a[i].text, b[i].text);
    EXPECT_EQ(a[i].colour, b[i].colour) << a[i].text;
  }
}

TEST_F(ToolProfile, EveryKindLengthModeHolderFormAndPictureModeDrawsItsOutline) {
  struct Case {
    const char* row;
    int mode;
  } cases[] = {
      {"BALL 10, 25 PEN 2", 0},                                     // no length: three widths high
      {"FLAT 10, 20 LENGTH 40", 0},                                 // stick-out, no holder: open top
      {"FLAT 10, 20 LENGTH 15 SHIFT 3", 0},
      {"FLAT 10, 20 LENGTH 40 SHIFT-0.7 PEN 7", 0},                 // a SHIFT below the tip
      {"BULL 10, 2, 20 LENGTH 40 ARBOR 30, 10, 40, 20 PEN 5", 0},   // pairs holder: a closed top
      {"BULL 10, -2, 20 LENGTH2 50, 20, 10, 8 ARBOR2 10, 20, 16, 8", 0},  // concave corner, tapered pairs
      {"TAPERBALL 3, 10, 30 LENGTH3 60, 30, 10, 5, 10, 12 ARBOR3 20, 15, 0, 30, 10, 1, 40", 0},
      {"TAPERBALL 3, 10, 30 LENGTH3 60, 30, 10, 5, 10, 12 ARBOR3 20, 15, 0, 30, 10, 0, 40", 0},  // collar lines
      {"VERTICAL 10, 2, 20 LENGTH 40", 0},
      {"OVALR 10, 2, 6, 3, 20 LENGTH 40", 0},                       // E > d/2: the corner arc follows
      {"OVAL 10, 2, 4, 20", 0},                                     // E <= d/2: the ellipse alone
      {"RADIUS 10, 20, 1 LENGTH 30", 0},                            // the whole corner circle
      {"DRILL 8, 118, 30 LENGTH3A 50, 20, 4, 10, 30, 12", 0},       // a point angle
      {"CUTTER 10, 2, 0, 0, 10, 5, 20 LENGTH2A 50, 22, 10, 12", 0}, // corner between two angles
      {"BULL 10, 2, 20 LENGTH 40 ARBOR 30, 10, 40, 20", 1},         // up to the holder
      {"BALL 6, 20 LENGTH 80 ARBOR 30, 10, 40, 20", 2},             // a tall tool: its cutting part only
  };
  // Away from the origin on purpose of the check: with left 7 and top 3 the axis is at x = 107 and
  // the tip at y = 298, so a dropped offset shows.
  const RECT rect = {7, 3, 207, 303};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " mode " + std::to_string(c.mode));
    if (!load(std::string("MAGAZINE 3 ") + c.row + "\nI3\n")) {
      ADD_FAILURE() << "not read";
      continue;
    }
    const ToolTable& t = g_tool_table;
    ASSERT_TRUE(t.tools[3].defined);
    // Fills g_active_tool, from which expected_picture takes its dimensions.
    ASSERT_EQ(def_activate_tool(3, 0, 0.0), DEF_DONE);
    g_tool_picture_mode = c.mode;
    // A pen outside 1 to 7 is expected in the colour of pen 1. The picture itself gets the table's
    // value unchanged.
    const int pen = t.pens[3] >= 1 && t.pens[3] <= 7 ? t.pens[3] : 1;
    Drawing got = record([&](HDC dc) {
      def_draw_tool_picture(dc, rect, 3, t.tools[3], t.lengths[3], t.arbors[3], t.shifts[3], t.pens[3]);
    });
    Drawing want = expected_picture(rect, 3, t.tools[3], t.arbors[3], t.shifts[3], pen, c.mode);
    compare(got, want);
  }
}

TEST_F(ToolProfile, TheTemporaryToolHasNoNumberAndTheContactRecordShowsTwoPlusSigns) {
  ASSERT_TRUE(load("MAGAZINE 3 FLAT 10, 20 LENGTH 40\nI3\n"));
  ASSERT_EQ(def_activate_tool(3, 0, 0.0), DEF_DONE);
  const ToolTable& t = g_tool_table;
  const RECT rect = {0, 0, 100, 200};
  auto draw = [&](HDC dc) {
    def_draw_tool_picture(dc, rect, 3, t.tools[3], t.lengths[3], t.arbors[3], t.shifts[3], t.pens[3]);
  };
  g_tmp_tool_active = 1;
  Drawing tmp = record(draw);
  g_tmp_tool_active = 0;
  for (const Text& x : tmp.texts) EXPECT_NE(x.text, "03");
  // The diameter and the height remain; the number is the text that goes.
  EXPECT_EQ(tmp.texts.size(), 2u);
  // The engine's contact record for this tool: red plus signs at its two extremes.
  CutContactRecord saved = g_cut_contact;
  g_cut_contact.min_distance = 2.0;
  g_cut_contact.min_height = 1.0;
  g_cut_contact.max_distance = 4.5;
  g_cut_contact.max_height = 6.0;
  g_cut_contact_tool = 3;
  Drawing with = record(draw);
  // Put back before the checks, since a failing ASSERT would leave the test at once.
  g_cut_contact = saved;
  g_cut_contact_tool = -1;
  // min(4.75, 9) = 4.75. The extreme (2, 1) then lands at x = 50 + 9, y = 195 - 4, and (4.5, 6) at
  // x = 50 + 21, y = 195 - 28.
  const double s = std::min((200 - 10) / 40.0, (100 - 10) / 10.0);
  const int cx = 50, ty = 195;
  for (auto m : {std::make_pair(2.0, 1.0), std::make_pair(4.5, 6.0)}) {
    const int x = cx + (int)std::floor(m.first * s), y = ty - (int)std::floor(m.second * s);
    for (int k = -2; k <= 2; k++) {
      auto h = with.pixels.find(Pt{x + k, y});
      auto v = with.pixels.find(Pt{x, y + k});
      ASSERT_NE(h, with.pixels.end()) << x + k << "," << y;
      ASSERT_NE(v, with.pixels.end()) << x << "," << y + k;
      EXPECT_EQ(h->second, RGB(255, 0, 0));
      EXPECT_EQ(v->second, RGB(255, 0, 0));
    }
  }
  // Each plus sign is two strokes of five pixels with a common centre, so 9 pixels, and neither
  // touches the SHIFT cross or the other sign.
  EXPECT_EQ(with.pixels.size(), tmp.pixels.size() + 18u);
}

// The holder column beside the parameter lines: a D and H line per step with a diameter, at most
// four; a named tool shows its name in the caption.
TEST_F(ToolProfile, HolderColumnAndNamedToolCaption) {
  ASSERT_TRUE(load("MAGAZINE 3 FLAT 10, 20 \"MY CUTTER\" LENGTH 40 ARBOR 30, 10, 35, 5, 40, 20, 50, 8, 60, 9\nI3\n"));
  const ToolTable& t = g_tool_table;
  ASSERT_EQ(t.arbors[3].count, 5);
  // A copy, so that clearing a diameter leaves the tool table as it was loaded.
  ArborEntry holder = t.arbors[3];
  holder.diameters[1] = 0.0f;  // a step without a diameter has no lines
  const int english = g_english_ui;
  g_english_ui = 1;
  std::vector<std::string> column;
  Drawing lines = record([&](HDC dc) {
    def_draw_tool_params(dc, RECT{5, 5, 100, 150}, 3, t.tools[3], t.lengths[3], holder);
  });
  for (const Text& x : lines.texts)
    if (!x.text.empty() && (x.text[0] == 'D' || x.text[0] == 'H')) column.push_back(x.text);
  // Step 2 is skipped but the others keep their own numbers. Step 5 is missing because the column
  // ends after the fourth step.
  const std::vector<std::string> want = {"D1= 30.00", "H1= 10.00", "D3= 40.00", "H3= 20.00", "D4= 50.00", "H4=  8.00"};
  EXPECT_EQ(column, want);
  char caption[512];
  def_tool_window_caption(3, &t.tools[3], &t.arbors[3], caption, sizeof caption);
  // rfind from position 0 succeeds only at the very start, so this tests the beginning of the
  // caption and leaves the path open.
  EXPECT_EQ(std::string(caption).rfind("MY CUTTER(Arbor Exists) in ", 0), 0u) << caption;
  g_english_ui = english;
}

// Japanese texts, by their bytes in code page 932.
TEST_F(ToolProfile, JapaneseCaptionAndParameterLinesAreCodePage932) {
  ASSERT_TRUE(load("MAGAZINE 3 BALL 10, 25 LENGTH 40\nMAGAZINE 4 OVALR 10, 2, 6, 3, 20\nI3\n"));
  const ToolTable& t = g_tool_table;
  const int english = g_english_ui;
  const double pitch = g_work.move_pitch;
  g_english_ui = 0;
  g_work.move_pitch = 0.5;
  char caption[512];
  def_tool_window_caption(3, &t.tools[3], &t.arbors[3], caption, sizeof caption);
  // "ボールエンドミル(保持具定義無し) in <file> 移動ピッチ=0.50"
  const std::string ball = "\x83\x7B\x81\x5B\x83\x8B\x83\x47\x83\x93\x83\x68\x83\x7E\x83\x8B";
  const std::string none = "\x28\x95\xDB\x8E\x9D\x8B\xEF\x92\xE8\x8B\x60\x96\xB3\x82\xB5\x29";
  const std::string pitch_text = "\x20\x88\xDA\x93\xAE\x83\x73\x83\x62\x83\x60\x3D";
  EXPECT_EQ(std::string(caption),
            ball + none + " in " + g_def_files[DEF_FILE_TTL].path + pitch_text + "0.50");
  // The oval mill with E > d/2: "複合楕円ミル".
  def_tool_window_caption(4, &t.tools[4], &t.arbors[4], caption, sizeof caption);
  // Twelve bytes are six characters, as each of these takes two bytes in code page 932.
  EXPECT_EQ(std::string(caption).substr(0, 12), "\x95\xA1\x8D\x87\x91\xC8\x89\x7E\x83\x7E\x83\x8B");
  // The parameter lines with the labels the program starts with: 直径, 有効, 突出.
  Drawing lines = record([&](HDC dc) {
    def_draw_tool_params(dc, RECT{5, 5, 100, 150}, 3, t.tools[3], t.lengths[3], t.arbors[3]);
  });
  std::vector<std::string> texts;
  for (const Text& x : lines.texts)
    if (!x.text.empty()) texts.push_back(x.text);
  // The lines must come in this order. The "=" also ends the hex escape before it; a hex digit in
  // that place would be read as part of the escape.
  const std::vector<std::string> want = {"\x92\xBC\x8C\x61= 10.00", "\x97\x4C\x8C\xF8= 25.00",
                                         "\x93\xCB\x8F\x6F= 40.00"};
  EXPECT_EQ(texts, want);
  g_english_ui = english;
  g_work.move_pitch = pitch;
}

}  // namespace
