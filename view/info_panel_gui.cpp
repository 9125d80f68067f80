// info_panel_gui.cpp - draws the info panel's panes with the status-text function.
//
// The status-text function draws in the button text colour, so the coloured texts (the
// controller's title, the searched line number) are drawn with TextOut over their pane.
#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include "definitions/controller.h"
#include "view/gdi_objects_gui.h"
#include "view/info_panel.h"
#include "view/run_drawing.h"
#include "view/view.h"

// Paints the pane lists into a device context, the plain ones as status text and the inked ones
// with their own colours. A view_show_ call goes through show, which empties the shared list, lets
// one group fill it and hands it to view_draw_panes. Groups that need arguments take them from
// file-level variables set just before show. These and the list are shared, so a fill function
// must not start another show.
static int text_width(const char* text) {
  HDC dc = (HDC)view_drawing_dc();
  SIZE s = {0, 0};
  const char* t = text;
  while (*t == '\t') t++;
  // The width is that of the font selected in the context at this moment; without a context it is
  // 0, and the block label then keeps its least width.
  if (dc) GetTextExtentPoint32A(dc, t, (int)strlen(t), &s);
  return s.cx;
}

static COLORREF rgb_of(const int32_t* c) { return RGB(c[0] & 255, c[1] & 255, c[2] & 255); }

static void draw_inked(HDC dc, const ViewPane* p) {
  RECT r = {p->left, p->top, p->right, p->bottom};
  // The name pane paints its own background. The other inks write transparently over a pane drawn
  // earlier in the list.
  int old_mode = SetBkMode(dc, p->ink == PANE_INK_NAME ? OPAQUE : TRANSPARENT);
  COLORREF old_bk = GetBkColor(dc), old_text = GetTextColor(dc);
  if (p->ink == PANE_INK_NAME) {
    SetTextColor(dc, rgb_of(g_controller.name_text_color));
    SetBkColor(dc, rgb_of(g_controller.name_back_color));
    HBRUSH b = CreateSolidBrush(rgb_of(g_controller.name_back_color));
    FillRect(dc, &r, b);
    // FillRect takes the brush as an argument and it is never selected into the context, so it can
    // be deleted at once.
    DeleteObject(b);
  } else {
    SetTextColor(dc, p->ink == PANE_INK_RED ? RGB(255, 0, 0) : RGB(255, 255, 0));
  }
  UINT align = p->right_align ? DT_RIGHT : DT_CENTER;
  // DT_NOPREFIX keeps an ampersand in the text from being read as an underline mark.
  DrawTextA(dc, p->text, -1, &r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // The colours and mode are put back because the next panes are drawn into the same context.
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_bk);
  SetBkMode(dc, old_mode);
}

void view_draw_panes(void* target, const ViewPaneList* l) {
  HDC dc = (HDC)target;
  if (!dc || view_display_off()) return;
  // The panel font stays selected in the context after the call.
  if (view_panel_font()) SelectObject(dc, view_panel_font());
  for (int i = 0; i < l->count; i++) {
    const ViewPane* p = &l->panes[i];
    if (p->ink != PANE_INK_NORMAL) {
      draw_inked(dc, p);
      continue;
    }
    RECT r = {p->left, p->top, p->right, p->bottom};
    DrawStatusTextA(dc, &r, p->text, (UINT)p->style);
  }
}

// Kept static because of its size: 96 panes of 348 bytes are about 33 KB.
static ViewPaneList g_panes;

// Draws one group into the open drawing context.
static void show(void (*fill)(ViewPaneList*)) {
  HDC dc = (HDC)view_drawing_dc();
  if (!dc || view_display_off()) return;
  g_panes.count = 0;
  fill(&g_panes);
  view_draw_panes(dc, &g_panes);
}

static int g_force;
static void fill_position(ViewPaneList* l) { view_panes_position(l, g_force); }

void view_show_position_panes(int force) {
  g_force = force;
  show(fill_position);
}

// The text pointer is only borrowed for the show call that follows; view_panes_block makes the
// lasting copy.
static int g_block_state, g_block_line;
static const char* g_block_text;
static void fill_block(ViewPaneList* l) { view_panes_block(l, g_block_state, g_block_line, g_block_text); }

void view_show_block_panes(int state, int line, const char* text) {
  // Has to be set before the fill, since view_panes_block measures the label while it builds the
  // panes.
  g_view_panel_text_width = text_width;
  g_block_state = state, g_block_line = line, g_block_text = text;
  if (!view_drawing_dc() || view_display_off()) {
    ViewPaneList scratch;
    scratch.count = 0;
    view_panes_block(&scratch, state, line, text);  // the state is kept for the next paint
    return;
  }
  show(fill_block);
}

void view_draw_position_labels(void) { show(view_panes_position_labels); }
void view_draw_point_labels(void) { show(view_panes_point_labels); }
void view_show_trace_panes(void) { show(view_panes_trace); }
void view_show_measure_panes(void) { show(view_panes_measure); }
void view_show_stop_mode_panes(void) { show(view_panes_stop_mode); }
void view_show_work_extent_panes(void) { show(view_panes_work_extent); }

static int g_pair_kind;
static double g_pair_a, g_pair_b;
static void fill_pair(ViewPaneList* l) { view_panes_measure_pair(l, g_pair_kind, g_pair_a, g_pair_b); }
void view_show_measure_pair_panes(int kind, double a, double b) {
  g_pair_kind = kind, g_pair_a = a, g_pair_b = b;
  show(fill_pair);
}

void view_draw_info_panel_on(void* target) {
  HDC dc = (HDC)target;
  if (!dc || view_display_off()) return;
  // Set here as well, because a full paint may come before any view_show_block_panes call.
  g_view_panel_text_width = text_width;
  g_panes.count = 0;
  view_panes_whole(&g_panes);
  view_draw_panes(dc, &g_panes);
}

void view_draw_info_panel(void) { view_draw_info_panel_on(view_drawing_dc()); }
