// info_panel.cpp - the panes of the info panel: their rectangles, styles and texts.
//
// Layout (client pixels, rows 15 high): the strip 0..140 holds the title, the control point
// with its jog buttons, the offset buttons, the stop modes, the measured data (rows from y 165)
// and the work box (rows from y 348); the band 140..right, 0..15 holds the NC block label and
// text. Every text is formatted into a bounded buffer: NC lines and plug-in values may be long.
#include "view/info_panel.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "definitions/controller.h"
#include "definitions/sync_partner.h"
#include "nc/interpreter.h"
#include "shell/message_file.h"
#include "view/measure.h"
#include "view/view_state.h"
#include "work/work_model.h"

// Builds the info panel as lists of panes, each a rectangle with a style and a text, out of the
// controller, NC, stroke, measure and work globals; nothing is drawn here. The view_panes_
// functions append to the caller's list, so the caller sets its count to 0 first, and the list
// order is the drawing order. view_panes_whole chains the groups for a full paint, while a run or
// the mouse can ask for one group alone and get the same rectangles. The NC block group also
// writes g_view_panel: it stores its state, line and text so that a later full paint can show the
// same block again.
ViewPanelState g_view_panel = {BLOCK_PANE_NONE, 0, "", 220, 0, 0, 0, 0, 11};

// Column edges and the top of each group in client pixels. MEASURE_TOP and WORK_TOP are the title
// rows, so data row r of a group starts r x 15 below them. NC_LABEL_RIGHT is also the least right
// edge of the label pane and of the whole band.
enum {
  PANEL_LEFT = 5, PANEL_RIGHT = 135, LABEL_RIGHT = 65,
  POSITION_TOP = 37, MEASURE_TOP = 150, WORK_TOP = 333, NC_LABEL_LEFT = 140, NC_LABEL_RIGHT = 220
};

// The language is looked up on each call, so a switch shows at the next fill. Where the result
// serves as a format string, both twins must take the same arguments.
static const char* tr(const char* english, const char* japanese) {
  return g_english_ui ? english : japanese;
}

// Appends one pane, or returns null and drops it when the list is full, so callers that go on to
// change the pane must test the result. The memset leaves ink at PANE_INK_NORMAL, which means
// plain status text unless the caller sets another ink. A null text becomes an empty one.
static ViewPane* add(ViewPaneList* l, int left, int top, int right, int bottom, int style, const char* text) {
  if (l->count >= PANE_LIST_MAX) return nullptr;
  ViewPane* p = &l->panes[l->count++];
  memset(p, 0, sizeof *p);
  p->left = left, p->top = top, p->right = right, p->bottom = bottom;
  p->style = style;
  snprintf(p->text, sizeof p->text, "%s", text ? text : "");
  return p;
}

// The decimals follow length_units: 1000 gives three, 100 gives two, any other value four. The
// field widths 9, 8 and 10 leave five places before the point in each case, sign included; 12.5 at
// 1000 reads "12.500" after three blanks.
void view_format_value(double v, char* out, int size) {
  int unit = g_controller.length_units;
  const char* f = unit == 1000 ? "\t\t%9.3f" : unit == 100 ? "\t\t%8.2f" : "\t\t%10.4f";
  snprintf(out, size, f, v);
}

static void add_value(ViewPaneList* l, int left, int top, int right, double v) {
  char t[PANE_TEXT_SIZE];
  view_format_value(v, t, sizeof t);
  add(l, left, top, right, top + PANEL_ROW, PANE_SUNK, t);
}

// ---- control point ----

static const char AXIS_LETTER[3] = {'X', 'Y', 'Z'};

// The suffix depends on machine_coords just as the values in view_panes_position do, so both
// groups have to be filled again when that switch changes.
void view_panes_position_labels(ViewPaneList* l) {
  for (int k = 0; k < 3; k++) {
    char t[8];
    snprintf(t, sizeof t, "\t%c%s", AXIS_LETTER[k], g_view_panel.machine_coords ? "m" : "");
    int y = POSITION_TOP + k * PANEL_ROW;
    add(l, 35, y, LABEL_RIGHT, y + PANEL_ROW, PANE_SUNK, t);
  }
}

// With force 0 only the axes that the current move changes get a pane; the others keep what is
// already on the screen. Force 1 gives all three, as a full paint needs.
void view_panes_position(ViewPaneList* l, int force) {
  const NcMove* mv = &g_nc_move;
  const NcModalState* m = &g_nc_modal;
  for (int k = 0; k < 3; k++) {
    if (!force && mv->exec_start[k] == mv->exec_end[k]) continue;
    double v = m->current_position[k];
    // current_position is counted from the work offset, so adding the offset gives the machine
    // coordinate: position 10 with offset 50 shows 60.
    if (g_view_panel.machine_coords) v += m->work_offset[k];
    add_value(l, LABEL_RIGHT, POSITION_TOP + k * PANEL_ROW, PANEL_RIGHT, v);
  }
}

// Jog fields: 2, 4, 6 the plus panes of X, Y, Z; 1, 3, 5 their minus panes.
enum { JOG_LEFT = 5, JOG_MIDDLE = 20, JOG_RIGHT = 35 };

// A sunk_field of 0 matches no pane and leaves all six raised, which is how the full paint draws
// them.
void view_panes_jog(ViewPaneList* l, int sunk_field) {
  for (int k = 0; k < 3; k++) {
    int y = POSITION_TOP + k * PANEL_ROW;
    add(l, JOG_LEFT, y, JOG_MIDDLE, y + PANEL_ROW, sunk_field == 2 * k + 2 ? PANE_SUNK : PANE_RAISED, "\t+");
    add(l, JOG_MIDDLE, y, JOG_RIGHT, y + PANEL_ROW, sunk_field == 2 * k + 1 ? PANE_SUNK : PANE_RAISED, "\t-");
  }
}

// The rectangles are those of view_panes_jog, so a change to the layout there must be made here
// too.
int view_jog_field_at(int x, int y) {
  if (x < JOG_LEFT || x >= JOG_RIGHT) return 0;
  for (int row = 1; row <= 3; row++) {
    int top = POSITION_TOP + (row - 1) * PANEL_ROW;
    // Both comparisons are strict, so y 52, the border between rows X and Y, hits nothing. The
    // point (10, 60) lies in row 2 left of JOG_MIDDLE and gives 4, the plus pane of Y.
    if (top < y && y < top + PANEL_ROW) return x >= JOG_MIDDLE ? 2 * row - 1 : 2 * row;
  }
  return 0;
}

static void add_jog_and_buttons(ViewPaneList* l) { view_panes_jog(l, 0); }

static void add_offset_buttons(ViewPaneList* l) {
  add(l, 5, 82, 70, 97, PANE_RAISED, tr("\tD-Code", "\t径補正値"));
  add(l, 70, 82, 135, 97, PANE_RAISED, tr("\tH-Code", "\t長補正値"));
  add(l, 5, 97, 70, 112, PANE_RAISED, tr("\tWorkpiece", "\tﾜｰｸ座標"));
  // Only while the synchronisation plug-in has the entry and takes part for this machine.
  if (def_sync_usable(DEF_SYNC_GET)) add(l, 71, 97, 103, 112, PANE_RAISED, "\tGET");
  if (def_sync_usable(DEF_SYNC_PUT)) add(l, 103, 97, 135, 112, PANE_RAISED, "\tPUT");
}

// ---- stop modes and pause hints ----

void view_panes_stop_mode(ViewPaneList* l) {
  // The pane whose mode number equals stop_mode is drawn sunk. A stop_mode that is not in the
  // table, such as 1, leaves all four raised.
  int mode = g_controller.stop_mode;
  struct { int left, top, right, bottom, mode; const char *en, *ja; } S[4] = {
      {5, 117, 48, 132, 2, "\tM01", "\tM01"},
      {48, 117, 91, 132, 3, "\tSingle", "\tｼﾝｸﾞﾙ"},
      {91, 117, 135, 132, 4, "\tDefine", "\t指定"},
      {5, 132, 55, 147, 0, "\tNone", "\tﾉﾝｽﾄｯﾌﾟ"}};
  for (const auto& s : S)
    add(l, s.left, s.top, s.right, s.bottom, mode == s.mode ? PANE_SUNK : PANE_RAISED, tr(s.en, s.ja));
  const ViewPanelState* p = &g_view_panel;
  // The two hint panes are added in every state, blank when no run is paused, because drawing them
  // again is what wipes an earlier GO, ESC or SYNC.
  if (!p->run_paused) {
    add(l, 55, 132, 95, 147, PANE_IDLE, "\t ");
    add(l, 95, 132, 135, 147, PANE_IDLE, "\t ");
  } else if (!p->partner_wait) {
    // In the dark half of the blink the pane stays raised and only its text is empty, so each
    // redraw with blink_on changed shows or clears the word.
    add(l, 55, 132, 95, 147, PANE_RAISED, p->blink_on ? "\tGO" : "");
    add(l, 95, 132, 135, 147, PANE_RAISED, p->blink_on ? "\tESC" : "");
  } else {
    // The run waits for its synchronisation partner, not for G; ESC abandons it.
    add(l, 55, 132, 95, 147, PANE_SUNK, "\tSYNC");
    add(l, 95, 132, 135, 147, PANE_RAISED, "\tESC");
  }
}

// ---- measured data ----

static int row_top(int row) { return MEASURE_TOP + PANEL_ROW * row; }

// Row 0 is the title, so labels and values start at row 1; row 5, for example, has its top at 150
// + 75 = 225.
static void add_row_label(ViewPaneList* l, int row, const char* text) {
  add(l, PANEL_LEFT, row_top(row), LABEL_RIGHT, row_top(row) + PANEL_ROW, PANE_SUNK, text);
}

static void add_row_text(ViewPaneList* l, int row, const char* text) {
  add(l, LABEL_RIGHT, row_top(row), PANEL_RIGHT, row_top(row) + PANEL_ROW, PANE_SUNK, text);
}

// Only indexes 1 to 6 count as a selected work system; view_panes_point_labels uses this to choose
// its suffix.
static int work_system_selected(void) {
  int i = g_nc_modal.work_offset_index;
  return i >= 1 && i <= 6;
}

void view_panes_point_labels(ViewPaneList* l) {
  const char* suffix = g_view_measure.traced_as_stored && work_system_selected() ? "w" : "m";
  add_row_label(l, 1, tr("\tCount", "\t点数"));
  for (int k = 0; k < 3; k++) {
    char t[8];
    snprintf(t, sizeof t, "\t%c%s", AXIS_LETTER[k], suffix);
    add_row_label(l, 2 + k, t);
  }
  // The order is tied to view_panes_measure: rows 5 to 7 are the deltas, 8 the distance, 9 and 10
  // the radii in X and Y, 11 the three-point radius. Both language tables must keep that order.
  static const char* const EN[7] = {"\tDelta-X", "\tDelta-Y", "\tDelta-Z", "\tDis", "\tR(X)", "\tR(Y)", "\tR(3PT)"};
  static const char* const JA[7] = {"\tX増分", "\tY増分", "\tZ増分", "\t距離", "\tR値(X)", "\tR値(Y)", "\tR値(3PT)"};
  for (int r = 0; r < 7; r++) add_row_label(l, 5 + r, tr(EN[r], JA[r]));
}

void view_panes_trace(ViewPaneList* l) {
  char t[PANE_TEXT_SIZE];
  snprintf(t, sizeof t, "\t\t%5ld", (long)g_strokes.count);
  add_row_text(l, 1, t);
  // Without recorded points the traced coordinates are replaced by dashes, except with mouse tool
  // 5, which shows a traced point though no stroke was recorded.
  int shown = g_strokes.count > 0 || g_view_panel.mouse_tool == 5;
  for (int k = 0; k < 3; k++) {
    if (!shown) {
      add_row_text(l, 2 + k, "\t-");
      continue;
    }
    double v = g_view_measure.traced[k];
    if (!g_view_measure.traced_as_stored) v -= g_nc_modal.work_offset[k];
    add_value(l, LABEL_RIGHT, row_top(2 + k), PANEL_RIGHT, v);
  }
}

// A radius of VIEW_RADIUS_FLAT or more, in either sign, is shown as the word in big instead of a
// number.
static void add_radius(ViewPaneList* l, int row, double r, const char* big) {
  if (fabs(r) >= VIEW_RADIUS_FLAT) add_row_text(l, row, big);
  else add_value(l, LABEL_RIGHT, row_top(row), PANEL_RIGHT, r);
}

void view_panes_measure(ViewPaneList* l) {
  const ViewMeasure* m = &g_view_measure;
  // With no stroke point there is nothing to measure, so all seven rows get a dash that overwrites
  // older values.
  if (g_strokes.count == 0) {
    for (int row = 5; row <= 11; row++) add_row_text(l, row, "\t-");
    return;
  }
  for (int k = 0; k < 3; k++) add_value(l, LABEL_RIGHT, row_top(5 + k), PANEL_RIGHT, m->delta[k]);
  add_value(l, LABEL_RIGHT, row_top(8), PANEL_RIGHT, m->distance);
  add_radius(l, 9, m->radius_x, "\t*PLANE*");
  add_radius(l, 10, m->radius_y, "\t*PLANE*");
  // Exactly 0.0 stands for no three-point radius. It has to be caught before add_radius, which
  // would print it as a real value.
  if (m->radius_3pt == 0.0) add_row_text(l, 11, "\t-");
  else add_radius(l, 11, m->radius_3pt, "\t*LINE*");
}

// Fills the value panes of rows 7 and 8, which view_panes_measure also fills, so whichever is
// drawn last stays visible. Kind 0 shows a and b, kind 1 two dashes, any other kind "none" twice.
void view_panes_measure_pair(ViewPaneList* l, int kind, double a, double b) {
  if (kind == 0) {
    double v[2] = {a, b};
    for (int i = 0; i < 2; i++) {
      char t[PANE_TEXT_SIZE];
      // Five decimals are used whatever the controller's resolution. Values that would round to
      // zero are set to 0.0 first, since -0.000003 would otherwise print as -0.00000.
      snprintf(t, sizeof t, "\t\t%10.5f", fabs(v[i]) < 5e-06 ? 0.0 : v[i]);
      add_row_text(l, 7 + i, t);
    }
    return;
  }
  add_row_text(l, 7, kind == 1 ? "\t-" : "\tnone");
  add_row_text(l, 8, kind == 1 ? "\t-" : "\tnone");
}

// ---- work box ----

static void add_work_header(ViewPaneList* l) {
  char t[PANE_TEXT_SIZE];
  add(l, PANEL_LEFT, WORK_TOP, LABEL_RIGHT, WORK_TOP + PANEL_ROW, PANE_RAISED, tr("\tWork\t", "\t被切削材\t"));
  snprintf(t, sizeof t, tr("\tPitch:%5.3f\t", "\t精度:%5.3f\t"), g_work.pitch);
  add(l, LABEL_RIGHT, WORK_TOP, PANEL_RIGHT, WORK_TOP + PANEL_ROW, PANE_RAISED, t);
  // The labels must stay in the order of the array v in view_panes_work_extent, the three maxima
  // before the three minima.
  static const char* const EN[6] = {"\tMax-X", "\tMax-Y", "\tMax-Z", "\tMin-X", "\tMin-Y", "\tMin-Z"};
  static const char* const JA[6] = {"\t最大Ｘ値", "\t最大Ｙ値", "\t最大Ｚ値", "\t最小Ｘ値", "\t最小Ｙ値", "\t最小Ｚ値"};
  for (int r = 0; r < 6; r++) {
    int y = WORK_TOP + PANEL_ROW * (r + 1);
    add(l, PANEL_LEFT, y, LABEL_RIGHT, y + PANEL_ROW, PANE_SUNK, tr(EN[r], JA[r]));
  }
}

void view_panes_work_extent(ViewPaneList* l) {
  const WorkModel* w = &g_work;
  double v[6] = {w->max_x, w->max_y, w->top_z, w->origin_x, w->origin_y, w->bottom_z};
  int exists = view_model_exists();
  for (int r = 0; r < 6; r++) {
    int y = WORK_TOP + PANEL_ROW * (r + 1);
    if (exists) add_value(l, LABEL_RIGHT, y, PANEL_RIGHT, v[r]);
    else add(l, LABEL_RIGHT, y, PANEL_RIGHT, y + PANEL_ROW, PANE_SUNK, "\tundefined");
  }
}

// ---- NC block ----

static const char* const SUMMARY_RUN[5] = {
    "RAPID:%9.3f,%9.3f,%9.3f", "LINE:%9.3f,%9.3f,%9.3f , FEED=%9.3f",
    "ARC(CW):%9.3f,%9.3f,%9.3f , FEED=%9.3f", "ARC(CCW):%9.3f,%9.3f,%9.3f , FEED=%9.3f",
    "OTHER:%9.3f,%9.3f,%9.3f , FEED=%9.3f"};
// Same index order as SUMMARY_RUN, with the fallback at 4, but without a feed. summary_of still
// passes one; printf-style functions ignore surplus arguments, which the RAPID line of the other
// table relies on too.
static const char* const SUMMARY_SEARCH[5] = {
    "RAPID    %9.3f,%9.3f,%9.3f", "LINE     %9.3f,%9.3f,%9.3f", "ARC(CW)  %9.3f,%9.3f,%9.3f",
    "ARC(CCW) %9.3f,%9.3f,%9.3f", "OTHER    %9.3f,%9.3f,%9.3f"};

static void summary_of(char* out, int size, const char* const* table, int kind, const double* end, double feed) {
  // Any kind outside NC_RAPID to NC_ARC_CCW uses entry 4, so the table is never read past its end.
  int k = kind >= NC_RAPID && kind <= NC_ARC_CCW ? kind : 4;
  snprintf(out, size, table[k], end[0], end[1], end[2], feed);
}

static void move_summary(char* out, int size, const char* const* table) {
  const NcMove* mv = &g_nc_move;
  summary_of(out, size, table, mv->kind, mv->end, mv->feed);
}

// The move the NC search found through the reader; nothing when the program ended first.
static void probe_summary(char* out, int size) {
  const NcProbeMove* p = &g_nc_probe_move;
  if (!p->found) {
    out[0] = 0;
    return;
  }
  summary_of(out, size, SUMMARY_SEARCH, p->kind, p->end, 0.0);
}

int (*g_view_panel_text_width)(const char* text);

static int label_width(const char* text) {
  // The fallback counts every character, leading tabs included, at 7 pixels.
  return g_view_panel_text_width ? g_view_panel_text_width(text) : (int)strlen(text) * 7;
}

void view_panes_block(ViewPaneList* l, int state, int line, const char* text) {
  ViewPanelState* p = &g_view_panel;
  // The band is at least as wide as the default label, so in a very narrow window its right edge
  // cannot fall left of 220.
  int right = g_view_rect.right > NC_LABEL_RIGHT ? g_view_rect.right : NC_LABEL_RIGHT;
  char label[PANE_TEXT_SIZE] = "", body[PANE_TEXT_SIZE] = "";
  p->block_state = state;
  switch (state) {
    case BLOCK_PANE_NONE:
      snprintf(label, sizeof label, "%s", tr("\tNcdata\t", "\tNCﾃﾞｰﾀ\t"));
      snprintf(body, sizeof body, "%s", tr("- Not Selected -", "- 未選択 -"));
      break;
    case BLOCK_PANE_SELECTED:
      // Takes back any widening that a run left in label_right.
      p->label_right = NC_LABEL_RIGHT;
      p->block_line = 1;
      snprintf(label, sizeof label, "%s", tr("\tNcdata\t", "\tNCﾃﾞｰﾀ\t"));
      snprintf(body, sizeof body, "%s", text ? text : "");
      break;
    case BLOCK_PANE_RUNNING: {
      p->block_line = line;
      int level = g_nc_levels.level;
      if (level > 0 && level <= NC_MAX_LEVEL) {
        char name[NC_LEVEL_NAME_SIZE + 1];
        snprintf(name, sizeof name, "%s", g_nc_levels.levels[level].name);
        snprintf(label, sizeof label, "\t\t%s", name);
        // The label pane starts at 140, so adding 150 leaves 10 pixels to spare beside the name. A
        // text 100 wide puts the edge at 250; one 50 wide gives 200, which is raised to 220.
        int w = label_width(label) + 150;
        p->label_right = w < NC_LABEL_RIGHT ? NC_LABEL_RIGHT : w;
      } else {
        snprintf(label, sizeof label, "\t\t%ld:", (long)line);
      }
      // With a reader plug-in active the body is written from the current move and the text handed
      // in is not shown, though it is still stored below.
      if (g_nc_reader_plugin_active) move_summary(body, sizeof body, SUMMARY_RUN);
      else if (level > 0) snprintf(body, sizeof body, "%s%s", label + 2, text ? text : "");
      else snprintf(body, sizeof body, "%s", text ? text : "");
      break;
    }
    case BLOCK_PANE_NOT_CUT:
      snprintf(body, sizeof body, "%s", tr("Not Cut", "そこは選択中のNCデータで切削されていません"));
      break;
    case BLOCK_PANE_DASH:
      snprintf(body, sizeof body, "-");
      break;
    case BLOCK_PANE_SEARCH:
      p->block_line = line;
      if (g_nc_reader_plugin_active) probe_summary(body, sizeof body);
      else snprintf(body, sizeof body, "%s", text ? text : "");
      break;
    default:
      break;
  }
  // Line texts arrive with their line end; the pane shows one line.
  body[strcspn(body, "\r\n")] = 0;
  // A full paint passes block_text itself as text. Copying a buffer onto itself with snprintf is
  // undefined, so the copy is skipped then; the buffer already holds the text.
  if (text != p->block_text) snprintf(p->block_text, sizeof p->block_text, "%s", text ? text : "");
  // The clamp applies to this drawing only. label_right keeps its full value, so the label regains
  // its width once the window is wide enough.
  int lr = p->label_right > right ? right : p->label_right;
  add(l, NC_LABEL_LEFT, 0, lr, PANEL_ROW, PANE_SUNK, label);
  ViewPane* b = add(l, lr, 0, right, PANEL_ROW, PANE_SUNK, body);
  if (state == BLOCK_PANE_SEARCH && b) {
    // This second pane covers the same rectangle as the empty label pane and must follow it in the
    // list, because its coloured text is drawn without a background.
    ViewPane* n = add(l, NC_LABEL_LEFT, 0, lr, PANEL_ROW, PANE_SUNK, "");
    if (n) {
      // The sign of line only picks the colour and the number is shown without it: -42 reads "42:
      // " in yellow, 42 the same in red.
      snprintf(n->text, sizeof n->text, "%ld: ", (long)(line < 0 ? -(long)line : (long)line));
      n->ink = line > 0 ? PANE_INK_RED : PANE_INK_YELLOW;
      n->right_align = 1;
    }
  }
}

// ---- the whole panel ----

void view_panes_whole(ViewPaneList* l) {
  ViewPanelState* p = &g_view_panel;
  // The background strip has to come first, since it covers the area of the panes that follow it
  // in the strip. With both plug-in buttons and a search line the list reaches 66 panes, below
  // PANE_LIST_MAX.
  add(l, 0, 0, 140, g_view_rect.bottom, PANE_RAISED, "");
  ViewPane* title = add(l, 5, 5, 135, 20, PANE_PLAIN, "");
  if (title) {
    // The name is copied by its stored length rather than up to a terminator. The length is held
    // between 0 and the smaller of the two buffers, with one byte kept for the closing zero.
    int n = g_controller.name_length;
    if (n < 0) n = 0;
    if (n > (int)sizeof g_controller.name) n = (int)sizeof g_controller.name;
    if (n > PANE_TEXT_SIZE - 1) n = PANE_TEXT_SIZE - 1;
    memcpy(title->text, g_controller.name, (size_t)n);
    title->text[n] = 0;
    title->ink = PANE_INK_NAME;
  }
  add(l, 5, 22, 135, 37, PANE_RAISED, tr("\tControl Point", "\t制御点座標値"));
  add_jog_and_buttons(l);
  view_panes_position_labels(l);
  view_panes_position(l, 1);
  add_offset_buttons(l);
  view_panes_stop_mode(l);
  add(l, 5, 150, 135, 165, PANE_PLAIN, tr("\tMeasured Data", "\t計測位置のデータ"));
  view_panes_point_labels(l);
  view_panes_trace(l);
  view_panes_measure(l);
  add_work_header(l);
  view_panes_work_extent(l);
  // Plays the stored block state back through the same function, so a repaint shows what the last
  // call showed.
  view_panes_block(l, p->block_state, p->block_line, p->block_text);
}
