// gdi_objects_gui.cpp - pens, shade ramps, the background brush and the cursors.
//
// A shade ramp is 50 solid brushes of one colour c: steps 0..24 run from 40 % to 97.6 % of c,
// steps 25..49 from c itself to white (view_ramp_color). Eleven ramps at fixed bases make the
// brush table of 550 (shading.h). Nothing here is created per paint.
#include "view/gdi_objects_gui.h"

#include "shell/plugins.h"

#include "definitions/tool_view.h"
#include "view/tool_picture.h"
#include "view/shading.h"
#include "view/view.h"

static HBRUSH g_brushes[VIEW_BRUSH_COUNT];
static HBRUSH g_background_brush;
// The pens by id; the tool-top pen, which the tool activation keeps in the current tool's colour,
// is g_tool_top_pen.
static HPEN g_pens[VIEW_PEN_COUNT];
HPEN& g_tool_top_pen = g_pens[PEN_TOOL_TOP];
// The path pens of the reader plug-ins: per reader and path colour a solid, a dotted and a
// dash-dot pen, made for the colours each reader declared when it was loaded.
static HPEN g_reader_pens[PLUGIN_MAX_SLOTS][PLUGIN_MAX_PATH_TYPES][3];
static HFONT g_panel_font;
static HCURSOR g_arrow_cursor, g_wait_cursor;
static int g_objects_made;  // pens and brushes created since start-up

HBRUSH view_ramp_brush(int index) {
  if (index < 0 || index >= VIEW_BRUSH_COUNT || !g_brushes[index]) return view_background_brush();
  return g_brushes[index];
}

HBRUSH view_background_brush(void) {
  return g_background_brush ? g_background_brush : (HBRUSH)GetStockObject(WHITE_BRUSH);
}

HPEN view_pen(int id) {
  if (id < 0 || id >= VIEW_PEN_COUNT || !g_pens[id]) return (HPEN)GetStockObject(BLACK_PEN);
  return g_pens[id];
}

HPEN view_work_pen(void) { return view_pen(PEN_WORK); }
HFONT view_panel_font(void) { return g_panel_font; }
void view_set_panel_font(void* font) { g_panel_font = (HFONT)font; }

static COLORREF color(int index) { return (COLORREF)g_view_options.colors[index]; }

// Pen table in creation order: style, width, colour (a colour index, or -1 with a fixed colour).
struct PenSpec {
  int style, width, color_index;
  COLORREF fixed;
};
static const PenSpec PEN_SPECS[VIEW_PEN_COUNT] = {
    {PS_NULL, 1, -1, 0},
    {PS_SOLID, 1, -1, RGB(255, 0, 0)},
    {PS_DOT, 1, -1, RGB(255, 0, 0)},
    {PS_DOT, 2, -1, RGB(255, 0, 0)},
    {PS_SOLID, 1, -1, RGB(0, 255, 0)},
    {PS_SOLID, 1, -1, RGB(191, 191, 191)},
    {PS_SOLID, 1, COLOR_WORK, 0},
    {PS_SOLID, 1, COLOR_TOOL_PEN, 0},
    {PS_SOLID, 1, COLOR_TOOL_SIDE, 0},
    {PS_SOLID, 1, COLOR_ARBOR, 0},
    {PS_SOLID, 1, COLOR_ATTACHMENT, 0},
    {PS_SOLID, 1, COLOR_TOP_PATH, 0},
    {PS_DOT, 1, COLOR_TOP_PATH, 0},
    {PS_DASHDOT, 1, COLOR_TOP_PATH, 0},
    {PS_SOLID, 1, COLOR_CONTROL_PATH, 0},
    {PS_DOT, 1, COLOR_CONTROL_PATH, 0},
    {PS_DASHDOT, 1, COLOR_CONTROL_PATH, 0},
    {PS_SOLID, 1, COLOR_CUT_PATH, 0},
    {PS_DOT, 1, COLOR_CUT_PATH, 0},
    {PS_DASHDOT, 1, COLOR_CUT_PATH, 0},
    {PS_SOLID, 1, COLOR_CONSTRUCTION, 0},
    {PS_SOLID, 1, COLOR_PLUS, 0},
    {PS_SOLID, 1, COLOR_MINUS, 0},
};

static void create_pen(int id) {
  const PenSpec* s = &PEN_SPECS[id];
  g_pens[id] = CreatePen(s->style, s->width, s->color_index >= 0 ? color(s->color_index) : s->fixed);
  g_objects_made++;
}

// The 50 brushes of one ramp into the table at `first`; 1 when every brush was made.
static int view_make_shade_ramp(int first, COLORREF c) {
  int ok = 1;
  for (int i = 0; i < VIEW_RAMP_STEPS; i++) {
    g_brushes[first + i] = CreateSolidBrush(view_ramp_color((uint32_t)c, i));
    g_objects_made++;
    if (!g_brushes[first + i]) ok = 0;
  }
  return ok;
}

static void delete_ramp(int first) {
  for (int i = 0; i < VIEW_RAMP_STEPS; i++) {
    if (g_brushes[first + i]) DeleteObject(g_brushes[first + i]);
    g_brushes[first + i] = nullptr;
  }
}

int view_rebuild_ramps(int first, int count) {
  int ok = 1;
  // A brush still selected into the back buffer cannot be deleted: put the background brush in.
  if (view_back_dc()) SelectObject((HDC)view_back_dc(), view_background_brush());
  for (int r = first; r < first + count && r < VIEW_RAMP_COUNT; r++) {
    if (r < 0) continue;
    delete_ramp(r * VIEW_RAMP_STEPS);
    if (!view_make_shade_ramp(r * VIEW_RAMP_STEPS, view_ramp_base_color(r))) ok = 0;
  }
  if (g_pens[PEN_WORK]) DeleteObject(g_pens[PEN_WORK]);
  create_pen(PEN_WORK);
  return ok;
}

// The tool activation keeps the tool-top pen in the current tool's colour through these.
static int tool_top_pen_exists(void) { return g_tool_top_pen != nullptr; }

static void recreate_tool_top_pen(uint32_t c) {
  if (g_tool_top_pen) DeleteObject(g_tool_top_pen);
  g_view_options.colors[COLOR_TOOL_PEN] = c;
  create_pen(PEN_TOOL_TOP);
}

static void create_reader_pens(void) {
  static const int STYLES[3] = {PS_SOLID, PS_DOT, PS_DASHDOT};
  for (int r = 0; r < g_plugins.reader_count && r < PLUGIN_MAX_SLOTS; r++) {
    const PluginReaderSlot* slot = &g_plugins.readers[r];
    if (!slot->handle) continue;
    for (int s = 0; s < slot->path_types && s < PLUGIN_MAX_PATH_TYPES; s++)
      for (int k = 0; k < 3; k++) {
        if (g_reader_pens[r][s][k]) continue;
        g_reader_pens[r][s][k] = CreatePen(STYLES[k], 1, (COLORREF)slot->path_colours[s]);
        g_objects_made++;
      }
  }
}

static void delete_reader_pens(void) {
  for (auto& reader : g_reader_pens)
    for (auto& colour : reader)
      for (HPEN& pen : colour) {
        if (pen) DeleteObject(pen);
        pen = nullptr;
      }
}

HPEN view_reader_pen(int reader, int type, int style) {
  if (reader < 0 || reader >= PLUGIN_MAX_SLOTS || type < 0 || type >= PLUGIN_MAX_PATH_TYPES || style < 0 || style > 2)
    return nullptr;
  return g_reader_pens[reader][type][style];
}

void view_create_gdi_objects(void* instance) {
  g_arrow_cursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  g_wait_cursor = LoadCursorA(nullptr, (LPCSTR)IDC_WAIT);
  for (int id = 0; id < VIEW_PEN_COUNT; id++)
    if (!g_pens[id]) create_pen(id);
  create_reader_pens();
  view_rebuild_ramps(0, VIEW_RAMP_COUNT);
  if (!g_background_brush) {
    g_background_brush = CreateSolidBrush(color(COLOR_VIEW_BACKGROUND));
    g_objects_made++;
  }
  if (!g_view_options.batch_mode) {
    g_tool_view.pen_exists = tool_top_pen_exists;
    g_tool_view.recreate_pen = recreate_tool_top_pen;
    g_tool_view.build_outline = view_build_tool_outline;
    g_tool_view.alloc_tables = view_alloc_tool_tables;
  }
}

void view_delete_gdi_objects(void) {
  g_tool_view.pen_exists = nullptr;
  g_tool_view.recreate_pen = nullptr;
  g_tool_view.build_outline = nullptr;
  g_tool_view.alloc_tables = nullptr;
  view_release_back_buffer();
  if (g_background_brush) DeleteObject(g_background_brush);
  g_background_brush = nullptr;
  for (int r = 0; r < VIEW_RAMP_COUNT; r++) delete_ramp(r * VIEW_RAMP_STEPS);
  for (int id = 0; id < VIEW_PEN_COUNT; id++) {
    if (g_pens[id]) DeleteObject(g_pens[id]);
    g_pens[id] = nullptr;
  }
  delete_reader_pens();
  g_panel_font = nullptr;  // the window's: it deletes it
}

void view_rebuild_pen(int id) {
  if (id <= PEN_NULL || id >= VIEW_PEN_COUNT) return;
  if (view_back_dc()) SelectObject((HDC)view_back_dc(), GetStockObject(BLACK_PEN));
  if (g_pens[id]) DeleteObject(g_pens[id]);
  create_pen(id);
}

void view_rebuild_ramp(int ramp) {
  if (ramp < 0 || ramp >= VIEW_RAMP_COUNT) return;
  if (view_back_dc()) SelectObject((HDC)view_back_dc(), view_background_brush());
  delete_ramp(ramp * VIEW_RAMP_STEPS);
  view_make_shade_ramp(ramp * VIEW_RAMP_STEPS, view_ramp_base_color(ramp));
}

void view_rebuild_background_brush(void) {
  if (view_back_dc()) SelectObject((HDC)view_back_dc(), GetStockObject(WHITE_BRUSH));
  if (g_background_brush) DeleteObject(g_background_brush);
  g_background_brush = CreateSolidBrush(color(COLOR_VIEW_BACKGROUND));
  g_objects_made++;
}

int view_gdi_objects_made(void) { return g_objects_made; }

int view_gdi_object_count(void) {
  int n = g_background_brush ? 1 : 0;
  for (int i = 0; i < VIEW_BRUSH_COUNT; i++) n += g_brushes[i] != nullptr;
  for (int i = 0; i < VIEW_PEN_COUNT; i++) n += g_pens[i] != nullptr;
  for (const auto& reader : g_reader_pens)
    for (const auto& colour : reader)
      for (HPEN pen : colour) n += pen != nullptr;
  return n;
}

void view_set_cursor(int cursor) { SetCursor(cursor == VIEW_CURSOR_WAIT ? g_wait_cursor : g_arrow_cursor); }
void view_restore_cursor(void) { SetCursor(g_arrow_cursor); }
