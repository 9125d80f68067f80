// tool_paint_gui.cpp - painting of the tool display window (see tool_paint_gui.h).
//
// Every picture is drawn from the derived profile of the active tool, so the painter activates
// each tool it draws and activates the current tool again at the end. Slots wrap around the
// table's MAX MAGAZINE, never reading beyond it.
#include "definitions/tool_paint_gui.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <initializer_list>

#include "cutting/cut.h"
#include "definitions/def_files.h"
#include "shell/color_table.h"
#include "shell/command_line.h"
#include "shell/message_file.h"
#include "ui/ui_state.h"
#include "work/work_model.h"

// Rectangles in the dialog's client coordinates for the main picture and the slot row. The
// painting code here just reads them, so they have to be filled in before the window is painted.
ToolWindowLayout g_tool_window_layout;
// Duration in milliseconds of the last completed def_paint_tool_window. A call that returns early
// leaves the former value in place.
double g_tool_paint_ms;


namespace {

enum { PARAM_WIDTH = 80, PARAM_STEP = 15, HOLDER_COLUMN_WIDTH = 70 };

const COLORREF k_white = RGB(255, 255, 255), k_yellow = RGB(255, 255, 0), k_magenta = RGB(255, 0, 255),
               k_cyan = RGB(0, 255, 255), k_red = RGB(255, 0, 0), k_holder = RGB(192, 192, 192);

// Outline points count y upwards from the tip while the screen counts it downwards, hence the
// subtraction; x0, y0 is the tip's pixel.
POINT screen(int x0, int y0, DefPoint p) { return POINT{x0 + p.x, y0 - p.y}; }
POINT mirrored(int x0, int y0, DefPoint p) { return POINT{x0 - p.x, y0 - p.y}; }

void move_to(HDC dc, POINT p) { MoveToEx(dc, p.x, p.y, nullptr); }
void line_to(HDC dc, POINT p) { LineTo(dc, p.x, p.y); }

// Text of a value: "%6.2f" of anything a lenient reader may have accepted stays short.
void value_text(char* out, size_t size, const char* format, double v) {
  // The negated test also catches NaN, which fails both comparisons and comes out as -99999.99.
  // The bounds keep the text inside the callers' small buffers.
  if (!(v > -1e6 && v < 1e6)) v = v > 0 ? 999999.99 : -99999.99;
  snprintf(out, size, format, v);
}

// ---- the part above the blade ----

struct Frame {
  // Screen pixel of the tool axis (cx) and of the tip (ty); s below is pixels per model unit.
  int cx, ty;
  double s;
  const ActiveTool* t;  // the profile drawn
};

int px(const Frame& f, double v) { return def_picture_pixels(v, f.s); }

// Expects the pen at p, the end of the right half, and leaves it on the left side at p's height,
// where the mirrored outline takes over. The edge across the top at the stick-out is drawn when a
// holder sits there; without one the pen jumps and the shank stays open.
void draw_above_blade(HDC dc, const Frame& f, DefPoint p, int has_holder) {
  const ActiveTool& t = *f.t;
  const int b = px(f, t.blade_top_r), s = px(f, t.length.stick_out);
  const int mode = t.length.mode;
  auto at = [&](int x, int y) { return POINT{f.cx + x, f.ty - y}; };
  if (mode == LENGTH_NONE) {
    // There is no stick-out to draw to, so the shank gets a nominal height of six blade radii and
    // no top edge.
    line_to(dc, at(p.x, px(f, 6.0 * t.blade_top_r)));
    move_to(dc, at(-b, px(f, 6.0 * t.blade_top_r)));
    line_to(dc, at(-b, p.y));
    return;
  }
  if (mode == LENGTH_SIMPLE) {
    // The blade already reaches above the stick-out, so there is no shank to show. The pen just
    // crosses to the mirror point of p.
    if (p.y > s) {
      move_to(dc, at(-p.x, p.y));
      return;
    }
    line_to(dc, at(p.x, s));
    if (has_holder) line_to(dc, at(-b, s));
    else move_to(dc, at(-b, s));
    line_to(dc, at(-b, p.y));
    return;
  }
  const int ns = px(f, t.length.neck_start);
  // The sum is rounded once rather than adding two rounded pixel values, which could be a pixel
  // off.
  const int n1 = px(f, (double)t.length.neck_start + t.length.neck_length);
  if (mode == LENGTH_STEP2 || mode == LENGTH_STEP2_AUTO) {
    const int rs = px(f, t.length.shank_diameter / 2.0);
    // The first stretch widens from the blade to the shank radius between neck start and neck end,
    // then runs straight up to the stick-out.
    POINT right[] = {at(p.x, ns), at(rs, n1), at(rs, s)};
    POINT left[] = {at(-rs, s), at(-rs, n1), at(-b, ns), at(-b, p.y)};
    for (POINT q : right) line_to(dc, q);
    if (has_holder) line_to(dc, left[0]);
    else move_to(dc, left[0]);
    for (int i = 1; i < 4; i++) line_to(dc, left[i]);
    return;
  }
  const double w_model = t.blade_top_r >= t.length.shank_diameter / 2.0 ? t.length.shank_diameter / 2.0 : t.shank_r;
  const int w = px(f, w_model), nr = px(f, t.neck_r);
  // Here the slope is height per unit of radius. Neck start 20, neck length 30, radii 4 and 6 and
  // slope 5 put the top of the taper at 20 + 30 + 2 * 5 = 60.
  const int taper_top = px(f, (double)t.length.neck_start + t.length.neck_length + (t.shank_r - t.neck_r) * t.taper_slope);
  POINT right[] = {at(p.x, ns), at(nr, n1), at(w, taper_top), at(w, s)};
  POINT left[] = {at(-w, s), at(-w, taper_top), at(-nr, n1), at(-b, ns), at(-b, p.y)};
  for (POINT q : right) line_to(dc, q);
  if (has_holder) line_to(dc, left[0]);
  else move_to(dc, left[0]);
  // Starts at 1 because the first left point was reached above, with or without a visible top
  // edge.
  for (int i = 1; i < 5; i++) line_to(dc, left[i]);
}

// ---- the holder ----

void holder_polygon(HDC dc, const Frame& f, double z0, double z1, double bottom_w, double top_w) {
  const int hb = px(f, bottom_w / 2.0), ht = px(f, top_w / 2.0);
  const int yb = f.ty - px(f, z0), yt = f.ty - px(f, z1);
  POINT q[4] = {{f.cx - hb, yb}, {f.cx + hb, yb}, {f.cx + ht, yt}, {f.cx - ht, yt}};
  Polygon(dc, q, 4);
}

void draw_holder(HDC dc, const Frame& f, const ArborEntry& a) {
  const ActiveTool& t = *f.t;
  HPEN pen = CreatePen(PS_SOLID, 1, k_holder);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
  const int count = a.count < ARBOR_MAX_SECTIONS ? a.count : ARBOR_MAX_SECTIONS;
  // The second condition keeps i + 1 inside holder_z even when the section count is at its
  // maximum.
  for (int i = 0; i < count && i + 1 < HOLDER_STEPS - 1; i++) {
    double z0 = t.holder_z[i], z1 = t.holder_z[i + 1];
    double d = a.diameters[i];
    if (a.form == ARBOR_PAIRS2) {
      // In this form a diameter belongs to the top of its section, and the bottom takes over the
      // one before. The first section starts from the blade for a simple length and from the shank
      // otherwise.
      double below = i > 0 ? a.diameters[i - 1]
                           : (t.length.mode == LENGTH_SIMPLE ? 2.0 * t.blade_top_r : t.length.shank_diameter);
      holder_polygon(dc, f, z0, z1, below, d);
    } else if (a.form == ARBOR_TRIPLES && a.taper_flags[i] && a.diameters[i + 1] > 0.0f) {
      // A tapered section ends at the diameter of the next entry; the other sections are straight
      // cylinders.
      holder_polygon(dc, f, z0, z1, d, a.diameters[i + 1]);
    } else {
      holder_polygon(dc, f, z0, z1, d, d);
    }
  }
  if (a.form == ARBOR_TRIPLES && count > 0 && !a.taper_flags[count - 1] && a.diameters[count] > 0.0f &&
      count < HOLDER_STEPS - 1) {
    const int y = f.ty - px(f, t.holder_z[count]);
    // After a straight last section the extra diameter appears as a flat shoulder. From 50 to 63
    // it runs from radius 25 to 31.5 on both sides, without height.
    const int corner = px(f, a.diameters[count - 1] / 2.0), edge = px(f, a.diameters[count] / 2.0);
    move_to(dc, POINT{f.cx + corner, y});
    line_to(dc, POINT{f.cx + edge, y});
    move_to(dc, POINT{f.cx - corner, y});
    line_to(dc, POINT{f.cx - edge, y});
  }
  // The old objects go back into the device context first, because GDI does not delete a pen that
  // is still selected.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

// ---- marks and texts ----

COLORREF pen_colour(int pen) {
  // Pens outside the table mean "no pen of their own": the first pen's colour is shown.
  if (pen < 1 || pen > 7) return (COLORREF)g_colors.c[COLOR_PEN1];
  // Relies on the seven pen colours lying next to each other in the table: pen 3 reads the entry
  // two after COLOR_PEN1.
  return (COLORREF)g_colors.c[COLOR_PEN1 + pen - 1];
}

void plus_sign(HDC dc, int x, int y, COLORREF c) {
  for (int d = -2; d <= 2; d++) {
    SetPixel(dc, x + d, y, c);
    SetPixel(dc, x, y + d, c);
  }
}

// Leaves the text colour changed in the device context, so a caller has to pass the colour it
// wants.
void text_in(HDC dc, RECT r, const char* text, COLORREF c, UINT flags) {
  SetTextColor(dc, c);
  DrawTextA(dc, text, -1, &r, flags | DT_SINGLELINE | DT_NOPREFIX);
}

void draw_marks(HDC dc, RECT rect, const Frame& f, int number, const ToolEntry& tool, float shift, int pen) {
  const COLORREF pc = pen_colour(pen);
  // Whole pixels below the value (a SHIFT below the tip rounds down too, not towards the tip).
  const int sy = f.ty - (int)std::floor(shift * f.s);
  // Two diagonals of five pixels form an x on the axis at the SHIFT height, distinct from the
  // upright plus signs of the contact marks.
  for (int d = -2; d <= 2; d++) {
    SetPixel(dc, f.cx + d, sy + d, pc);
    SetPixel(dc, f.cx + d, sy - d, pc);
  }
  char text[32];
  // A taper ball mill is labelled by its corner radius because its diameter is derived from that
  // radius and the side angle.
  value_text(text, sizeof text, "%5.2f", tool.kind == TOOL_KIND_TAPER_BALL ? tool.corner_radius : tool.diameter);
  text_in(dc, rect, text, k_yellow, DT_CENTER | DT_TOP);
  value_text(text, sizeof text, "%5.2f", f.t->holder_top_z);
  // One text row lower and ten pixels wider on both sides, so a long number stays centred. The
  // clip region set by def_draw_tool_picture still cuts it at the picture's edge.
  RECT wide = {rect.left - 10, rect.top + 11, rect.right + 10, rect.bottom + 11};
  text_in(dc, wide, text, k_magenta, DT_CENTER | DT_TOP);
  // A temporary tool is not a table row, so it shows no number.
  if (!g_tmp_tool_active) {
    snprintf(text, sizeof text, "%02d", number);
    RECT box = {rect.right - 21, rect.bottom - 11, rect.right, rect.bottom};
    text_in(dc, box, text, k_cyan, DT_RIGHT | DT_TOP);
  }
  // The contact record belongs to a single tool, so its lowest and highest points are marked just
  // in that tool's picture.
  if (g_cut_contact_tool == number) {
    const CutContactRecord& c = g_cut_contact;
    plus_sign(dc, f.cx + (int)std::floor(c.min_distance * f.s), f.ty - (int)std::floor(c.min_height * f.s), k_red);
    plus_sign(dc, f.cx + (int)std::floor(c.max_distance * f.s), f.ty - (int)std::floor(c.max_height * f.s), k_red);
  }
}

// ---- parameter lines ----

struct ParamLines {
  HDC dc;
  RECT line;  // the line drawn last
  int drawn;
};

// The line is moved down before it is drawn, so p->line must start one step above the first wanted
// line and afterwards holds the last one drawn.
void param(ParamLines* p, int label, double value) {
  def_draw_tool_param_line(p->dc, label, &p->line, value);
  p->drawn++;
}

// The second argument of param is an index into g_tool_param_labels. The number of lines drawn
// here matters beyond their order, since length_lines fits its own into the room that is left.
void kind_lines(ParamLines* p, const ToolEntry& t) {
  const double d = t.diameter;
  switch (t.kind) {
    case TOOL_KIND_BALL:
    case TOOL_KIND_FLAT:
    case TOOL_KIND_KEGAKI:
      param(p, 6, t.cutting_height);
      break;
    case TOOL_KIND_BULL:
      param(p, 1, t.corner_radius);
      param(p, 6, t.cutting_height);
      break;
    case TOOL_KIND_TAPER_BALL:
      param(p, 5, t.side_angle);
      if (t.top_diameter != 0.0f) param(p, 18, t.top_diameter);
      param(p, 6, t.cutting_height);
      break;
    case TOOL_KIND_VERTICAL:
      param(p, 9, t.tip_width);
      param(p, 6, t.cutting_height);
      break;
    case TOOL_KIND_OVAL:
      param(p, 13, t.corner_height);
      param(p, 14, t.corner_offset);
      // The corner radius has an effect just when the ellipse is wider than the tool, the same
      // test that adds the corner arc to the outline.
      if (t.corner_offset > d / 2.0) param(p, 1, t.corner_radius);
      param(p, 6, t.cutting_height);
      break;
    case TOOL_KIND_RADIUS:
      param(p, 1, t.corner_radius);
      param(p, 17, t.corner_height);
      break;
    default:
      if (t.corner_radius != 0.0f) {
        param(p, 1, t.corner_radius);
        // A height is listed for the hollow corner, the one with a negative radius.
        if (t.corner_radius < 0.0f && t.corner_height > 0.0f) param(p, 3, t.corner_height);
      }
      if (t.bottom_angle > 0.0f) param(p, 4, t.bottom_angle);
      if (t.side_angle > 0.0f) {
        param(p, 5, t.side_angle);
        if (t.top_diameter != 0.0f) param(p, 18, t.top_diameter);
      }
      param(p, 6, t.cutting_height);
      break;
  }
}

void length_lines(ParamLines* p, const ToolLengthEntry& l) {
  // Measured once, before any length line is added, so the limits below all refer to the same
  // starting line. Tops go 5, 20, 35 and so on, and the limits are chosen so that the last length
  // line has its top at 110 or less.
  const int y = p->line.top;  // the top of the last line drawn before them
  if (l.mode == LENGTH_NONE) return;
  if (l.mode == LENGTH_SIMPLE) {
    if (y <= 95) param(p, 7, l.stick_out);
    return;
  }
  // From a top of 80 the neck start goes to 95 and the stick-out to 110, which leaves no room for
  // the neck length. That needs a start of 65 or less.
  if (y <= 80) {
    param(p, 10, l.neck_start);
    if (y <= 65) param(p, 11, l.neck_length);
  }
  // From 35 the five lines end at 110; the taper angle makes a sixth and therefore needs a start
  // of 20 or less. A three-step tool with less room falls through to the next branch and loses its
  // angles first.
  if (l.mode == LENGTH_STEP3 && y <= 35) {
    param(p, 15, l.neck_angle);
    if (y <= 20) param(p, 16, l.taper_angle);
    param(p, 12, l.shank_diameter);
    param(p, 7, l.stick_out);
  } else if (y <= 50) {
    param(p, 12, l.shank_diameter);
    param(p, 7, l.stick_out);
  } else if (y <= 95) {
    param(p, 7, l.stick_out);
  }
}

void holder_lines(HDC dc, RECT picture, const ArborEntry& a) {
  RECT line = {picture.right + 5 + PARAM_WIDTH, 5 - PARAM_STEP, picture.right + 5 + PARAM_WIDTH + HOLDER_COLUMN_WIDTH,
               20 - PARAM_STEP};
  // Four sections of two lines fill the column down to a top of 110, the same lowest line as in
  // the parameter column.
  const int count = a.count < 4 ? a.count : 4;
  for (int i = 0; i < count; i++) {
    // A section without a diameter is skipped before the line moves, so it leaves no gap. The
    // first section is shown even when its diameter is 0.
    if (i > 0 && !(a.diameters[i] > 0.0f)) continue;
    char text[40];
    char value[24];
    value_text(value, sizeof value, "%6.2f", a.diameters[i]);
    snprintf(text, sizeof text, "D%d=%s", i + 1, value);
    OffsetRect(&line, 0, PARAM_STEP);
    DrawStatusTextA(dc, &line, text, SBT_NOBORDERS);
    value_text(value, sizeof value, "%6.2f", a.lengths[i]);
    snprintf(text, sizeof text, "H%d=%s", i + 1, value);
    OffsetRect(&line, 0, PARAM_STEP);
    DrawStatusTextA(dc, &line, text, SBT_NOBORDERS);
  }
}

// Draws picture k of the slot row from the tool's own profile (the active tool stays as it is).
void paint_slot(HDC dc, int k, int n) {
  RECT r = g_tool_window_layout.slots[k];
  FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  const ToolTable& table = g_tool_table;
  char number[16];
  snprintf(number, sizeof number, "%02d", n);
  RECT box = {r.right - 21, r.bottom - 11, r.right, r.bottom};
  RECT label = {r.left, r.top + 15, r.right, r.bottom - 15};
  if (!table.tools[n].defined) {
    text_in(dc, box, number, k_cyan, DT_RIGHT | DT_TOP);
    return;
  }
  // The current tool already has the large picture, so its slot shows a label instead. This also
  // applies when it lands in the middle slot, which then says Used and not Ready.
  if (n == g_current_tool) {
    FillRect(dc, &r, (HBRUSH)GetStockObject(GRAY_BRUSH));
    text_in(dc, box, number, k_cyan, DT_RIGHT | DT_TOP);
    text_in(dc, label, g_english_ui ? "Used" : "使用中", k_red, DT_CENTER | DT_VCENTER);
    return;
  }
  ActiveTool profile;
  if (def_tool_profile(n, 0.0, &profile) != DEF_DONE) return;  // tested defined above
  def_draw_tool_picture(dc, r, n, table.tools[n], table.lengths[n], table.arbors[n], table.shifts[n], table.pens[n],
                        &profile);
  // The middle slot holds the tool in g_shown_tool. Its label comes after the picture so that it
  // stays on top.
  if (k == TOOL_WINDOW_MIDDLE_SLOT) {
    OffsetRect(&label, 0, 10);
    text_in(dc, label, g_english_ui ? "Ready" : "待機中", k_red, DT_CENTER | DT_VCENTER);
  }
}

void paint_slots(HDC dc) {
  if (g_tmp_tool_active) {
    // While a temporary tool is active the table's slots mean nothing, so they are greyed out and
    // the middle one says TMP.
    for (const RECT& r : g_tool_window_layout.slots) FillRect(dc, &r, (HBRUSH)GetStockObject(GRAY_BRUSH));
    RECT m = g_tool_window_layout.slots[TOOL_WINDOW_MIDDLE_SLOT];
    RECT label = {m.left, m.top + 15, m.right, m.bottom - 15};
    text_in(dc, label, "TMP", k_red, DT_CENTER | DT_VCENTER);
    return;
  }
  for (int k = 0; k < TOOL_WINDOW_SLOTS; k++) paint_slot(dc, k, def_slot_tool(g_shown_tool, k));
}

// The four quarter circles that join the middle slot to the rows.
void paint_arcs(HDC dc) {
  const RECT& mid = g_tool_window_layout.slots[TOOL_WINDOW_MIDDLE_SLOT];
  const int c = (mid.left + mid.right) / 2, l = g_tool_window_layout.slots[4].left;
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
  // Two offsets give two concentric quarters, which end 4 pixels left and right of the middle
  // slot's centre line.
  for (int side : {-4, 4}) {
    // The radius is the distance from the circle's centre at l to the end point, so the arc meets
    // the slot edge exactly at c + side.
    const int r = (c + side) - l;
    // Arc runs counterclockwise by default, so the order of the end points selects the quarter:
    // bottom to right above the slot, right to top below it. Swapping them would draw the other
    // three quarters.
    Arc(dc, l - r, mid.top - r, l + r, mid.top + r, l, mid.top + r, c + side, mid.top);
    Arc(dc, l - r, mid.bottom - r, l + r, mid.bottom + r, c + side, mid.bottom, l, mid.bottom - r);
  }
  SelectObject(dc, old);
}

}  // namespace

int def_slot_tool(int prepared, int k) {
  // At least 1, so the remainder below never divides by zero; an empty magazine gives tool 1 for
  // all slots.
  const int n_max = g_tool_table.max_magazine > 0 ? g_tool_table.max_magazine : 1;
  long n = (long)prepared + k - TOOL_WINDOW_MIDDLE_SLOT;
  // Adding n_max corrects the negative remainder C++ gives for negative numbers. With 20 tools and
  // tool 1 prepared, the slot just before the middle has n = 0, and (-1 + 20) % 20 + 1 = 20.
  n = ((n - 1) % n_max + n_max) % n_max + 1;
  return (int)n;
}

void def_draw_points(HDC dc, int x0, int y0, const DefPoint* points, int count) {
  if (count <= 0) return;
  POINT q[DEF_CIRCLE_POINTS];
  for (int i = 0; i < count && i < DEF_CIRCLE_POINTS; i++) q[i] = screen(x0, y0, points[i]);
  // Polyline neither uses nor moves the current pen position, so a caller that goes on with
  // line_to must set it again.
  Polyline(dc, q, count < DEF_CIRCLE_POINTS ? count : DEF_CIRCLE_POINTS);
}

void def_draw_points_mirrored(HDC dc, int x0, int y0, const DefPoint* points, int count) {
  if (count <= 0) return;
  if (count > DEF_CIRCLE_POINTS) count = DEF_CIRCLE_POINTS;
  POINT q[DEF_CIRCLE_POINTS];
  // Taken from the last point to the first, so that the left half is traced from the blade down to
  // the tip. The count has to be capped before this, as the index runs from the end.
  for (int i = 0; i < count; i++) q[i] = mirrored(x0, y0, points[count - 1 - i]);
  Polyline(dc, q, count);
}

// Draws one closed run: the right half upwards from the outline's parts, the part above the blade,
// then the same parts backwards and mirrored. The scale, the outline and the upper part all come
// from the one profile. The row's own values serve for the marks, the holder sections and the test
// for an undefined tool.
void def_draw_tool_picture(HDC dc, RECT rect, int number, ToolEntry tool, ToolLengthEntry length, ArborEntry arbor,
                           float shift, int pen, const ActiveTool* profile) {
  (void)length;
  if (!tool.defined) return;
  Frame f;
  f.t = profile ? profile : &g_active_tool;
  f.s = def_tool_picture_scale(*f.t, g_tool_picture_mode, rect.right - rect.left, rect.bottom - rect.top);
  f.cx = (rect.left + rect.right) / 2;
  // The tip sits 5 pixels above the lower edge, half of the 10 pixels that def_tool_picture_scale
  // keeps free.
  f.ty = rect.bottom - 5;
  // Slot pictures are small and the texts and marks may reach past them; the clip region keeps
  // them off the neighbouring slots.
  HRGN clip = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
  SelectClipRgn(dc, clip);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(WHITE_PEN));
  DefOutline o;
  def_build_tool_outline(*f.t, f.s, &o);
  move_to(dc, screen(f.cx, f.ty, o.start));
  DefPoint last = o.start;
  for (int i = 0; i < o.count; i++) {
    const DefOutlinePart& p = o.parts[i];
    if (p.arc) {
      def_draw_points(dc, f.cx, f.ty, p.points, p.count);
      // The arc did not move the pen, so it is put where the next part starts.
      move_to(dc, screen(f.cx, f.ty, p.to));
    } else {
      line_to(dc, screen(f.cx, f.ty, p.to));
    }
    last = p.to;
  }
  draw_above_blade(dc, f, last, arbor.defined);
  for (int i = o.count - 1; i >= 0; i--) {
    const DefOutlinePart& p = o.parts[i];
    // Going backwards, a part ends where it began on the way up: at the end of the part before it,
    // or at the start point for the first.
    DefPoint before = i > 0 ? o.parts[i - 1].to : o.start;
    if (p.arc) {
      def_draw_points_mirrored(dc, f.cx, f.ty, p.points, p.count);
      move_to(dc, mirrored(f.cx, f.ty, before));
    } else {
      line_to(dc, mirrored(f.cx, f.ty, before));
    }
  }
  SelectObject(dc, old_pen);
  // The holder is filled, so it comes after the profile and covers the lines behind it; the marks
  // follow to stay visible over both.
  if (arbor.defined) draw_holder(dc, f, arbor);
  draw_marks(dc, rect, f, number, tool, shift, pen);
  // A null region lifts the clipping for whatever is drawn next. Selecting copied the region, so
  // this one still has to be deleted here.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
}

void def_draw_tool_param_line(HDC dc, int label, RECT* line, double value) {
  OffsetRect(line, 0, PARAM_STEP);
  char text[40], number[24];
  value_text(number, sizeof number, "=%6.2f", value);
  const char* l = label >= 0 && label < TOOL_LABEL_COUNT ? g_tool_param_labels[label] : "    ";
  // The label is cut to four characters, and an unknown label number gives four blanks, so the
  // equals signs stay in line.
  snprintf(text, sizeof text, "%.4s%s", l, number);
  DrawStatusTextA(dc, line, text, SBT_NOBORDERS);
}

void def_tool_window_caption(int number, const ToolEntry* tool, const ArborEntry* arbor, char* out, size_t size) {
  (void)number;
  char name[80];
  def_tool_kind_name(tool, name, sizeof name);
  const char* holder = arbor->defined ? (g_english_ui ? "(Arbor Exists)" : "(保持具定義有り)")
                                      : (g_english_ui ? "(None Arbor)" : "(保持具定義無し)");
  char pitch[48];
  char value[24];
  value_text(value, sizeof value, "%2.2f", g_work.move_pitch);
  // The format depends on the language, so both texts must keep exactly one %s for the value.
  snprintf(pitch, sizeof pitch, g_english_ui ? " Move Pitch=%s" : " 移動ピッチ=%s", value);
  // A temporary tool does not come from the tool table file, so no path is named.
  if (g_tmp_tool_active) snprintf(out, size, "%s%s%s", name, holder, pitch);
  else snprintf(out, size, "%s%s in %s%s", name, holder, g_def_files[DEF_FILE_TTL].path, pitch);
}

void def_draw_tool_params(HDC dc, RECT picture, int number, ToolEntry tool, ToolLengthEntry length, ArborEntry arbor) {
  RECT clear = {picture.right + 4, picture.top - 1, picture.right + 156, picture.bottom + 2};
  // The whole area is cleared first, because this tool may have fewer lines than the one shown
  // before.
  DrawStatusTextA(dc, &clear, "", SBT_NOBORDERS);
  // The top starts at -10, one step high, since param moves down before drawing; the first line
  // then lands at 5.
  ParamLines p = {dc, {picture.right + 5, 5 - PARAM_STEP, picture.right + 5 + PARAM_WIDTH, 20 - PARAM_STEP}, 0};
  if (tool.defined) {
    if (tool.kind == TOOL_KIND_TAPER_BALL) param(&p, 8, tool.corner_radius);
    else param(&p, 0, tool.diameter);
    kind_lines(&p, tool);
  }
  // Called for an undefined tool too. Its lines then start at the top, as no tool lines were
  // drawn.
  length_lines(&p, length);
  if (arbor.defined) holder_lines(dc, picture, arbor);
  char caption[DEF_PATH_SIZE + 200];
  def_tool_window_caption(number, &tool, &arbor, caption, sizeof caption);
  if (g_tool_dialog) SetWindowTextA(g_tool_dialog, caption);
}

// Modes 1 and 3 redraw the large picture, the parameter lines and the caption; the slot row and
// its arcs are redrawn in any mode. Nothing happens in batch mode or before the window and the
// tool table exist.
void def_paint_tool_window(int mode) {
  if (g_batch_mode || !g_tool_dialog || !g_tool_table.tools) return;
  LARGE_INTEGER t0, t1, freq;
  QueryPerformanceCounter(&t0);
  HDC dc = GetDC(g_tool_dialog);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, k_cyan);
  HGDIOBJ old_font = SelectObject(dc, (HGDIOBJ)SendMessageA(g_tool_dialog, WM_GETFONT, 0, 0));
  const ToolTable& table = g_tool_table;
  // A current tool outside the table falls back to row 0, so the table arrays are not read beyond
  // max_magazine.
  const int current = g_current_tool >= 0 && g_current_tool <= table.max_magazine ? g_current_tool : 0;
  if (mode == 1 || mode == 3) {
    RECT pic = g_tool_window_layout.picture;
    FillRect(dc, &pic, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ActiveTool profile;
    if (def_tool_profile(current, 0.0, &profile) == DEF_DONE)  // an empty slot draws no picture
      def_draw_tool_picture(dc, pic, current, table.tools[current], table.lengths[current], table.arbors[current],
                            table.shifts[current], table.pens[current], &profile);
    def_draw_tool_params(dc, pic, current, table.tools[current], table.lengths[current], table.arbors[current]);
  }
  paint_slots(dc);
  paint_arcs(dc);
  // The dialog's font is only borrowed, so the former one is selected again before the device
  // context is released.
  SelectObject(dc, old_font);
  ReleaseDC(g_tool_dialog, dc);
  QueryPerformanceCounter(&t1);
  QueryPerformanceFrequency(&freq);
  g_tool_paint_ms = (double)(t1.QuadPart - t0.QuadPart) * 1000.0 / (double)freq.QuadPart;
}
